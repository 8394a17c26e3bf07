// libFuzzer target: an SDI-12 answer line through every answer parser. The first byte picks the
// address and the index the parsers expect.

#include "FuzzSupport.h"
#include "sdi12/CSdi12Commands.h"
#include "sdi12/SDI12COUNTSSTRUCT.h"
#include "sdi12/SDI12EQUATIONSTRUCT.h"
#include "sdi12/SDI12IDENTIFICATIONSTRUCT.h"
#include "sdi12/SDI12MEASUREMENTSTRUCT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0)
        return 0;
    const char cAddress = static_cast<char>('0' + pData[0] % 10);
    const int nIndex = pData[0] % 100;
    const std::string_view answer = fuzz::Text(pData + 1, nSize - 1);
    char cFound = 0;
    CSdi12Commands::ParseAddressAnswer(answer, cFound);
    CSdi12Commands::CheckChangeAddressAnswer(answer, cAddress);
    SDI12IDENTIFICATIONSTRUCT identification;
    CSdi12Commands::ParseIdentification(answer, cAddress, identification);
    std::string strQa;
    if (CSdi12Commands::ParseQAString(answer, cAddress, strQa))
        fuzz::Require(strQa.size() <= CSdi12Commands::QA_STRING_MAX_LENGTH);
    CSdi12Commands::CheckProbeTypeAnswer(answer, cAddress, 'M');
    SDI12COUNTSSTRUCT counts;
    CSdi12Commands::ParseCounts(answer, cAddress, nIndex, counts);
    CSdi12Commands::CheckWriteAnswer(answer, cAddress, nIndex);
    CSdi12Commands::CheckMeasureCountsAnswer(answer, cAddress);
    SDI12EQUATIONSTRUCT equation;
    CSdi12Commands::ParseEquation(answer, cAddress, nIndex, equation);
    float fFirst = 0;
    float fSecond = 0;
    CSdi12Commands::ParseTemperature(answer, cAddress, nIndex, fFirst, fSecond);
    SDI12MEASUREMENTSTRUCT measurement;
    CSdi12Commands::ParseMeasurement(answer, cAddress, measurement);
    std::vector<float> values;
    CSdi12Commands::ParseData(answer, cAddress, values);
    int nSeconds = 0;
    CSdi12Commands::ParseGroupIdAnswer(answer, cAddress, nSeconds);
    return 0;
}
