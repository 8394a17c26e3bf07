// libFuzzer target: start-up options, one argument per line, through the parser. Whatever the
// arguments, the parser ends and the bounded options stay within their ranges.

#include "FuzzSupport.h"
#include "app/CCommandLineParser.h"
#include "app/CStartupOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    CStartupOptions options;
    CCommandLineParser::Parse(fuzz::Split(fuzz::Text(pData, nSize), '\n'), options);
    fuzz::Require(options.m_nRetries >= 0 && options.m_nRetries <= 9);
    return 0;
}
