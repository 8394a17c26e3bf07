/*
 * Escapes text for a roff manual page in one pass, carrying a flag that says whether the next
 * character starts a line.
 */
#include "app/CRoffText.h"

std::string CRoffText::Escape(std::string_view svText) {
    std::string strOut;
    bool bLineStart = true;
    for (const char ch : svText) {
        // A leading "\&" (a zero-width character) keeps a dot or quote at a line start from being
        // read as a request.
        if (bLineStart && (ch == '.' || ch == '\''))
            strOut += "\\&";
        if (ch == '\\')
            strOut += "\\e";
        else if (ch == '-')
            strOut += "\\-";
        else
            strOut += ch;
        bLineStart = ch == '\n';
    }
    return strOut;
}
