// vendrix-cli: the probe workflows without a window, for scripts and production lines.

#include "CCliCommands.h"
#include "CCliLog.h"
#include "CCliOptions.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

extern "C" void OnSignal(int) {
    CCliCommands::Interrupt();
}

} // namespace

int main(int argc, char** argv) {
    CLIOPTIONSSTRUCT options;
    std::string strError;
    if (!CCliOptions::Parse(argc, argv, options, strError)) {
        std::fprintf(stderr, "vendrix-cli: %s\n(vendrix-cli --help lists the commands)\n", strError.c_str());
        return CCliOptions::EXIT_USAGE;
    }
    if (options.bHelp) {
        std::fputs(CCliOptions::Usage(options.strCommand).c_str(), stdout);
        return CCliOptions::EXIT_OK;
    }

    // An interrupted run ends the probe's current step at once and still says goodbye to it.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);

    CCliLog log;
    if (!options.strLog.empty() &&
        !log.Open(options.strLog, options.bLogZelp2, options.bLogSdi12, strError)) {
        std::fprintf(stderr, "vendrix-cli: %s\n", strError.c_str());
        return CCliOptions::EXIT_USAGE;
    }
    log.Line("[vendrix-cli " + options.strCommand + "]");
    CCliCommands commands(options, log);
    const int nExit = commands.Run();
    log.Line("Exit code " + std::to_string(nExit));
    return nExit;
}
