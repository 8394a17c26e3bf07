// libFuzzer target: the test page's combination entry through its parser.

#include "FuzzSupport.h"
#include "model/CTestMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::vector<std::uint8_t> abyPayload = CTestMessage::ParseCombination(fuzz::Text(pData, nSize));
    fuzz::Require(abyPayload.size() <= CTestMessage::PAYLOAD_MAX);
    static_cast<void>(CTestMessage::AnswerText(abyPayload));
    return 0;
}
