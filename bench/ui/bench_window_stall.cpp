// How long the window's event loop is ever kept from running while it works with a probe.
//
// The main window runs unattended against the simulator (logger profile, 9600 baud): a connect with
// the read of every page and a backup, a restore of an edited copy of that backup (which writes the
// changed values and reads the probe again) and an auto-detection followed by the read of every page.
// A 1 ms timer on the window's thread notes the time between its calls; the longest gap, less the
// timer's own period, is the longest stall. Target: under 16 ms (one frame at 60 Hz).

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CChildProcess.h"
#include "app/CCommandLineParser.h"
#include "window/CMainDlg.h"

namespace {

namespace fs = std::filesystem;

struct STALLSTRUCT {
    double dLongestMs = 0;
    double dSeconds = 0;
    int nExitCode = -99;
};

// Runs the window with these options until it ends by itself (the runs use "/exit").
STALLSTRUCT RunWindow(const std::vector<std::string>& args) {
    CMainDlg dlg;
    CCommandLineParser::Parse(args, dlg.Options());

    STALLSTRUCT result;
    QElapsedTimer clock;
    qint64 nLast = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 nNow = clock.nsecsElapsed();
        const double dGapMs = static_cast<double>(nNow - nLast) / 1e6 - 1.0;
        if (dGapMs > result.dLongestMs)
            result.dLongestMs = dGapMs;
        nLast = nNow;
    });

    QEventLoop loop;
    QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(3), &loop, &QEventLoop::quit); // never wait for ever
    clock.start();
    probe.start();
    dlg.open();
    loop.exec();
    probe.stop();
    result.dSeconds = static_cast<double>(clock.elapsed()) / 1000.0;
    result.nExitCode = dlg.isVisible() ? -98 : dlg.ExitCode();
    return result;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const fs::path dir = fs::temp_directory_path() / ("vendrix-bench-stall-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    qputenv("XDG_RUNTIME_DIR", dir.string().c_str()); // a copy of its own beside any running Vendrix
    qputenv("XDG_CONFIG_HOME", dir.string().c_str());
    qputenv("XDG_DATA_HOME", dir.string().c_str()); // the automatic backups before each write
    QApplication app(argc, argv);

    CChildProcess sim;
    if (!sim.Start(VENDRIX_BIN_DIR "/vendrix-probe-sim",
                   {"--profile", VENDRIX_SOURCE_DIR "/data/sim/logger.json"}) ||
        !sim.WaitForOutput("\n", std::chrono::seconds(5), false)) {
        std::fprintf(stderr, "simulator did not start: %s\n", sim.Err().c_str());
        return 1;
    }
    const std::string port = "/port:" + sim.Out().substr(0, sim.Out().find('\n'));
    const std::string log = "/log:" + (dir / "vendrix.log").string();
    const fs::path backup = dir / "probe.cfg";
    const fs::path edited = dir / "edited.cfg";

    int nResult = 0;
    auto report = [&nResult](const char* pszName, const STALLSTRUCT& r) {
        std::printf("%-34s %7.1f ms longest stall  (%.1f s, exit %d)\n", pszName, r.dLongestMs, r.dSeconds,
                    r.nExitCode);
        if (r.nExitCode != 0 || r.dLongestMs >= 16.0)
            nResult = 1;
    };

    report("connect, read all pages, backup", RunWindow({port, "/baud:9600", "/backupcfg:probe.cfg",
                                                         "/backupdir:" + dir.string(), log, "/exit"}));

    // An edited copy: the first sensor's depth changes, so the restore writes it.
    std::string text = ReadText(backup);
    const auto line = text.find("\r\n", text.find("Addr  Type")) + 2;
    const auto depth = text.find_first_not_of(' ', line + 12);
    text.replace(depth, 1, text[depth] == '9' ? "8" : "9");
    std::ofstream(edited, std::ios::binary) << text;
    report("connect, read, restore, write, read",
           RunWindow({port, "/baud:9600", "/restorecfg:" + edited.string(), log, "/exit"}));
    report("connect, auto-detect", RunWindow({port, "/baud:9600", "/autodetect", log, "/exit"}));

    std::printf("target: longest stall under 16 ms\n");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return nResult;
}
