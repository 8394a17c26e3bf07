#pragma once

// Text for a manual page (roff): no character of it is taken for a request or an escape. Both
// programs' pages are made from their option tables with it.

#include <string>
#include <string_view>

class CRoffText {
public:
    // Backslashes and hyphens are escaped, and no line starts with a request character.
    static std::string Escape(std::string_view svText);
};
