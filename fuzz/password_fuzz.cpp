// libFuzzer target: the configuration file's password field through the decoder; and the input as
// a password: what the encoder makes of a password the file can hold decodes to it again.

#include "FuzzSupport.h"
#include "model/CPasswordCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text = fuzz::Text(pData, nSize);
    static_cast<void>(CPasswordCodec::Decode(text));
    if (text.size() <= 47 && text.find('\0') == std::string_view::npos)
        fuzz::Require(CPasswordCodec::Decode(CPasswordCodec::Encode(text)) == text);
    return 0;
}
