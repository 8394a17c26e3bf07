// libFuzzer target: configuration (.cfg) file contents through the reader, with and without the
// Ovin and VOR rules. A file the reader accepts is written again and must read back, unless the
// writer refuses it: a value the reader took in a short form (1908e8) can print too wide for its
// column, and a backup names that field instead of writing a file that would not read back.

#include "FuzzSupport.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0)
        return 0;
    const bool bOvin = (pData[0] & 1) != 0;
    const bool bVor = (pData[0] & 2) != 0;
    CConfigurationReader reader(nullptr, nullptr, nullptr, nullptr, bOvin, bVor);
    reader.SetText(fuzz::Text(pData + 1, nSize - 1));
    if (!reader.Parse() || !CConfigurationWriter::CheckStorable(reader.Configuration()).empty())
        return 0;
    const std::string strWritten = CConfigurationWriter::Text(reader.Configuration());
    CConfigurationReader again(nullptr, nullptr, nullptr, nullptr, bOvin, bVor);
    again.SetText(strWritten);
    fuzz::Require(again.Parse());
    return 0;
}
