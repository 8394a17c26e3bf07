#pragma once

// Numbers in the window's texts are printed the way C prints them (ties to even on the exact value,
// a point for the decimal point), not by Qt's own formatter, so a value reads the same in the window,
// the configuration file and the log.

#include <QString>
#include <cstdarg>

#include "util/CNumberText.h"

inline QString PrintfText(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

inline QString PrintfText(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const std::string strText = CNumberText::VPrintf(pszFormat, args);
    va_end(args);
    return QString::fromStdString(strText);
}
