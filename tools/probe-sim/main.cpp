// vendrix-probe-sim: the world outside Vendrix in one process. A virtual probe answers ZELP2 on a
// pseudo-terminal (and/or behind a UDP relay), with the line rate, baud rate and faults of a real
// installation, so the utility and its tests run against something that behaves like the field.

#include "CSimOptions.h"
#include "CSimProfile.h"
#include "CSimServer.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    CSimOptions parser;
    if (!parser.Parse(argc, argv)) {
        std::fprintf(stderr, "vendrix-probe-sim: %s\n%s", parser.Error().c_str(),
                     CSimOptions::Usage().c_str());
        return 2;
    }
    const SIMOPTIONSSTRUCT& options = parser.Options();
    if (options.bHelp) {
        std::fputs(CSimOptions::Usage().c_str(), stdout);
        return 0;
    }

    std::string strError;
    CSimProfile profile;
    if (!profile.Load(options.strProfile, strError)) {
        std::fprintf(stderr, "vendrix-probe-sim: %s\n", strError.c_str());
        return 1;
    }

    CSimServer server(options, profile);
    if (!server.Start(strError)) {
        std::fprintf(stderr, "vendrix-probe-sim: %s\n", strError.c_str());
        return 1;
    }
    // Whoever started us waits for these lines: print them only once everything listens.
    for (const std::string& strLine : server.AnnouncementLines()) {
        std::printf("%s\n", strLine.c_str());
    }
    std::fflush(stdout);
    return server.Run();
}
