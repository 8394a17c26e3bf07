// libFuzzer target: name-mapping file contents through the parser and its error texts.

#include "FuzzSupport.h"
#include "model/CMapParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    CMapParser parser;
    const int nResult = parser.Parse(fuzz::Text(pData, nSize));
    const std::string strText = CMapParser::LoadErrorText(nResult, parser);
    fuzz::Require(strText.size() < 4096);
    return 0;
}
