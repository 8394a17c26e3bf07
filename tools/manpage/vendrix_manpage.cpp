// Writes the manual page vendrix.1 to standard output; the build runs it so that the page and
// "vendrix --help" come from the same table of options.

#include <cstdio>
#include <string>

#include "app/CCommandLineParser.h"

int main(int argc, char** argv) {
    const std::string strVersion = argc > 1 ? argv[1] : "";
    const std::string strPage = CCommandLineParser::ManPage(strVersion);
    return std::fwrite(strPage.data(), 1, strPage.size(), stdout) == strPage.size() ? 0 : 1;
}
