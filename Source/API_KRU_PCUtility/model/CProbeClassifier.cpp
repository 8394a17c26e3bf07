#include "model/CProbeClassifier.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

std::string TrimLeft(const std::string& strText) {
    std::size_t n = 0;
    while (n < strText.size() && std::isspace(static_cast<unsigned char>(strText[n])))
        ++n;
    return strText.substr(n);
}

// Whole text as a finite decimal number (blanks around it allowed). A half-numeric text such as "4mA"
// would otherwise give a range nobody wrote. from_chars ignores the C locale, which a Qt program sets
// from the environment: strtod would stop at the '.' of "0.5" under a decimal-comma locale.
bool ParseDecimal(const std::string& strText, double& dValue) {
    std::size_t nBegin = 0;
    std::size_t nEnd = strText.size();
    while (nBegin < nEnd && std::isspace(static_cast<unsigned char>(strText[nBegin])))
        ++nBegin;
    while (nEnd > nBegin && std::isspace(static_cast<unsigned char>(strText[nEnd - 1])))
        --nEnd;
    if (nBegin < nEnd && strText[nBegin] == '+')
        ++nBegin;
    const char* pBegin = strText.data() + nBegin;
    const char* pEnd = strText.data() + nEnd;
    double d = 0.0;
    const auto result = std::from_chars(pBegin, pEnd, d);
    if (result.ec != std::errc() || result.ptr != pEnd || !std::isfinite(d))
        return false;
    dValue = d;
    return true;
}

} // namespace

bool CProbeClassifier::Classify(const std::string& strMapPath, std::string& strIdentification,
                                PROBECLASSSTRUCT& probeClass, int& nLoadResult) {
    probeClass = PROBECLASSSTRUCT{};
    CMapParser parser;
    nLoadResult = parser.Load(strMapPath);
    if (nLoadResult != MAP_LOAD_OK)
        return false;
    return Classify(parser, strIdentification, probeClass);
}

bool CProbeClassifier::Classify(CMapParser& parser, std::string& strIdentification,
                                PROBECLASSSTRUCT& probeClass) {
    probeClass = PROBECLASSSTRUCT{};
    std::string strDisplayName;
    const CMapRecord* pRecord = parser.Find(strIdentification, strDisplayName);
    if (pRecord == nullptr)
        return false;
    Apply(*pRecord, strDisplayName, strIdentification, probeClass);
    return probeClass.nInterfaceClass == INTERFACE_ANALOG;
}

void CProbeClassifier::Apply(const CMapRecord& record, const std::string& strDisplayName,
                             std::string& strIdentification, PROBECLASSSTRUCT& probeClass) {
    probeClass = PROBECLASSSTRUCT{};
    probeClass.bMatched = true;
    strIdentification = TrimLeft(strDisplayName).substr(0, IDENTIFICATION_MAX);

    ApplyInterfaceCode(record.Code(), probeClass);
    if (probeClass.nInterfaceClass != INTERFACE_ANALOG)
        return;

    OUTPUTRANGESTRUCT range;
    if (!ParseOutputRange(record.Range(), record, range))
        range = DefaultOutputRange(probeClass.dwOutputType);
    range.chFormat = static_cast<char>(std::toupper(static_cast<unsigned char>(range.chFormat)));
    probeClass.outputRange = range;
    probeClass.strOutputText = record.Text();
}

void CProbeClassifier::ApplyInterfaceCode(const std::string& strCode, PROBECLASSSTRUCT& probeClass) {
    std::string strUpper = TrimLeft(strCode);
    std::transform(strUpper.begin(), strUpper.end(), strUpper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    auto has = [&](const char* pszPart) { return strUpper.find(pszPart) != std::string::npos; };

    probeClass.nInterfaceClass = INTERFACE_NONE;
    probeClass.dwOutputType = OUTPUT_TYPE_NONE;
    probeClass.strInterfaceName.clear();
    probeClass.bVOR = false;

    // Tested in this order; the first hit decides ("SDIM" is Modbus, "VOR" is not a voltage code).
    if (has("M")) {
        probeClass.nInterfaceClass = INTERFACE_MODBUS;
        probeClass.strInterfaceName = "Modbus";
        return;
    }
    if (has("SDI")) {
        probeClass.nInterfaceClass = INTERFACE_SDI12;
        probeClass.strInterfaceName = "SDI-12";
        return;
    }
    if (has("WEB")) {
        probeClass.nInterfaceClass = INTERFACE_LOGGER;
        probeClass.strInterfaceName = "Duon/Ovin";
        return;
    }
    if (has("VOR")) {
        probeClass.nInterfaceClass = INTERFACE_LOGGER;
        probeClass.strInterfaceName = "Duon/Ovin";
        probeClass.bVOR = true;
        return;
    }
    // Output letters are all applied in this order, so a later one overrides ("VC" is current).
    struct OutputLetter {
        const char* pszLetter;
        std::uint32_t dwOutputType;
        const char* pszName;
    };
    static const OutputLetter s_aLetters[] = {
        {"V", OUTPUT_TYPE_VOLTAGE, "Voltage"},
        {"S", OUTPUT_TYPE_VOLTAGE_2, "Voltage"},
        {"C", OUTPUT_TYPE_CURRENT, "Current"},
        {"F", OUTPUT_TYPE_FREQUENCY, "Freq"},
    };
    for (const OutputLetter& letter : s_aLetters) {
        if (has(letter.pszLetter)) {
            probeClass.nInterfaceClass = INTERFACE_ANALOG;
            probeClass.dwOutputType = letter.dwOutputType;
            probeClass.strInterfaceName = letter.pszName;
        }
    }
}

bool CProbeClassifier::ParseOutputRange(const std::string& strRange, const CMapRecord& record,
                                        OUTPUTRANGESTRUCT& range) {
    const std::size_t nComma = strRange.find(',');
    if (nComma == std::string::npos)
        return false;
    std::string strLow;
    std::string strHigh;
    if (!record.ExpandTokens(strRange.substr(0, nComma), strLow) ||
        !record.ExpandTokens(strRange.substr(nComma + 1), strHigh))
        return false;
    if (strLow.empty() || strHigh.empty())
        return false;

    char chFormat = 'i';
    const bool bDecimalPoint =
        strLow.find('.') != std::string::npos || strHigh.find('.') != std::string::npos;
    bool bFrequencyMark = false;
    for (std::string* pText : {&strLow, &strHigh}) {
        const auto itEnd =
            std::remove_if(pText->begin(), pText->end(), [](char ch) { return ch == 'f' || ch == 'F'; });
        if (itEnd != pText->end()) {
            bFrequencyMark = true;
            pText->erase(itEnd, pText->end());
        }
    }
    if (bDecimalPoint)
        chFormat = 'd';
    else if (bFrequencyMark)
        chFormat = 'f';

    double dLow = 0.0;
    double dHigh = 0.0;
    if (!ParseDecimal(strLow, dLow) || !ParseDecimal(strHigh, dHigh))
        return false;
    // Every output level would be refused against an empty or reversed range.
    if (!(dLow < dHigh))
        return false;
    range.chFormat = chFormat;
    range.dLow = dLow;
    range.dHigh = dHigh;
    return true;
}

OUTPUTRANGESTRUCT CProbeClassifier::DefaultOutputRange(std::uint32_t dwOutputType) {
    OUTPUTRANGESTRUCT range;
    range.chFormat = 'D';
    if (dwOutputType == OUTPUT_TYPE_CURRENT) {
        range.dLow = 0.0;
        range.dHigh = 20.0;
    } else if (dwOutputType == OUTPUT_TYPE_FREQUENCY) {
        range.dLow = 0.001;
        range.dHigh = 20000.0;
    } else {
        range.dLow = 0.0;
        range.dHigh = 5.0;
    }
    return range;
}
