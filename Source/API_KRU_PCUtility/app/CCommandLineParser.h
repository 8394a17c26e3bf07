#pragma once

// Turns program arguments into start-up options, collecting one error line per bad option.

#include <string>
#include <vector>

#include "app/CStartupOptions.h"

class CCommandLineParser {
public:
    // Parses every argument (without the program name) into options. Returns false when any
    // error line was collected; options.m_strCommandLineErrors then holds "Error on command-line:"
    // followed by the lines.
    static bool Parse(const std::vector<std::string>& args, CStartupOptions& options);

    // The option list printed by "--help" and "/?".
    static std::string HelpText();
    // The manual page (roff, section 1) made from the same table of options as the help text.
    static std::string ManPage(const std::string& strVersion);
};
