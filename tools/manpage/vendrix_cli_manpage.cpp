// Writes the manual page vendrix-cli.1 to standard output; the build runs it so that the page and
// "vendrix-cli --help" come from the same tables of commands and options.

#include <cstdio>
#include <string>

#include "CCliOptions.h"

int main(int argc, char** argv) {
    const std::string strVersion = argc > 1 ? argv[1] : "";
    const std::string strPage = CCliOptions::ManPage(strVersion);
    return std::fwrite(strPage.data(), 1, strPage.size(), stdout) == strPage.size() ? 0 : 1;
}
