#include "model/CConfigDiff.h"

#include "model/CUrlPassword.h"
#include "model/ConfigFields.h"
#include "util/CNumberText.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace {

std::string Decimal(float fValue) {
    if (std::isnan(fValue))
        return "none";
    return CNumberText::FormatTrimmed(fValue, CONFIG_DEFAULT_DECIMALS, true);
}

std::string Whole(long long llValue) {
    return CNumberText::FormatInt(llValue);
}

std::string Flag(std::int32_t nValue) {
    return nValue != 0 ? "on" : "off";
}

std::string Text(const std::string& strValue) {
    return strValue.empty() ? "(empty)" : strValue;
}

// A secret is shown only as whether there is one; the preview may be on a shared screen or in a log.
std::string Secret(const std::string& strValue) {
    return strValue.empty() ? "(empty)" : "(hidden)";
}

// A list index as its entry's text; an index beyond the list as the number.
std::string Entry(const CONFIGFIELDLISTSTRUCT& list, unsigned nIndex) {
    return nIndex < list.nCount ? std::string(list.ppszEntries[nIndex]) : "#" + Whole(nIndex);
}

std::string Seconds(long long llSeconds) {
    return Whole(llSeconds) + " s";
}

// A value as shown, and as a bare number when it is one.
struct VALUESTRUCT {
    std::string strText;
    std::string strNumber;
};

VALUESTRUCT DecimalValue(float fValue) {
    const std::string strText = Decimal(fValue);
    return {strText, std::isnan(fValue) ? std::string() : strText};
}

VALUESTRUCT WholeValue(long long llValue) {
    return {Whole(llValue), Whole(llValue)};
}

VALUESTRUCT SecondsValue(long long llSeconds) {
    return {Seconds(llSeconds), Whole(llSeconds)};
}

VALUESTRUCT MillisecondsValue(long long llMs) {
    return {Whole(llMs) + " ms", Whole(llMs)};
}

VALUESTRUCT UptimeValue(int nUptime) {
    return nUptime < 0 ? VALUESTRUCT{"no dial-in", {}} : SecondsValue(nUptime);
}

// An entry that is a number (a baud rate); an index beyond the list has none.
VALUESTRUCT NumberEntryValue(const CONFIGFIELDLISTSTRUCT& list, unsigned nIndex) {
    const std::string strText = Entry(list, nIndex);
    return {strText, nIndex < list.nCount ? strText : std::string()};
}

std::string Numbered(const char* pszWhat, int nNumber, const char* pszField) {
    std::string strName = std::string(pszWhat) + " " + Whole(nNumber);
    if (pszField != nullptr && *pszField != '\0')
        strName += std::string(" ") + pszField;
    return strName;
}

// One side's value as shown, and the unit of its number.
VALUESTRUCT Shown(EFieldShow eShow, const CONFIGFIELDLISTSTRUCT* pList, const CONFIGFIELDVALUESTRUCT& value,
                  const char*& pszUnit) {
    pszUnit = "";
    const auto nIndex = static_cast<unsigned>(value.llInteger);
    switch (eShow) {
    case SHOW_VOLTS:
        pszUnit = "V";
        [[fallthrough]];
    case SHOW_DECIMAL:
        return DecimalValue(value.fDecimal);
    case SHOW_WHOLE:
    case SHOW_ADDRESS:
        return WholeValue(value.llInteger);
    case SHOW_FLAG:
        return {Flag(static_cast<std::int32_t>(value.llInteger)), {}};
    case SHOW_TEXT:
        return {Text(value.strText), {}};
    case SHOW_SECONDS:
        pszUnit = "s";
        return SecondsValue(value.llInteger);
    case SHOW_MILLISECONDS:
        pszUnit = "ms";
        return MillisecondsValue(value.llInteger);
    case SHOW_UPTIME:
        pszUnit = "s";
        return UptimeValue(static_cast<int>(value.llInteger));
    case SHOW_ENTRY:
        if (pList == nullptr)
            break;
        if (pList->pszUnit == nullptr)
            return {Entry(*pList, nIndex), {}};
        pszUnit = pList->pszUnit;
        return NumberEntryValue(*pList, nIndex);
    case SHOW_SECRET:
    case SHOW_URL:
    case SHOW_NONE:
        break;
    }
    return {};
}

// Adds a line for each field whose texts differ. Comparing the texts means a value is a difference
// exactly when the user could see one; both sides are formatted the same way.
class CDiffList {
public:
    CDiffList(std::vector<CONFIGDIFFSTRUCT>& out, bool bCharacterAddress)
        : m_out(out), m_bCharacterAddress(bCharacterAddress) {}

    void Section(ESection eSection, int nItem = 0) {
        m_eSection = eSection;
        m_nItem = nItem;
    }
    void Field(const std::string& strField, const std::string& strCurrent, const std::string& strFile) {
        Values(strField, {strCurrent, {}}, {strFile, {}}, "");
    }
    void Values(const std::string& strField, const VALUESTRUCT& current, const VALUESTRUCT& file,
                const char* pszUnit) {
        if (current.strText != file.strText)
            m_out.push_back({m_eSection, CConfigDiff::PageName(m_eSection), m_nItem, strField,
                             current.strText, file.strText, current.strNumber, file.strNumber, pszUnit});
    }

    // Every previewed field of a record; strPrefix names the sensor or output ("Sensor 2").
    template <typename R, std::size_t N>
    void Record(const std::array<CONFIGFIELDSTRUCT<R>, N>& aFields, const R& c, const R& f,
                const std::string& strPrefix = {}, std::uint8_t byCurrentKind = 0,
                std::uint8_t byFileKind = 0) {
        for (const CONFIGFIELDSTRUCT<R>& field : aFields) {
            if (field.eShow == SHOW_NONE)
                continue;
            if (!FieldCountsFor(field.eWhen, byCurrentKind) && !FieldCountsFor(field.eWhen, byFileKind))
                continue;
            const std::string strName = strPrefix.empty() ? field.pszName : strPrefix + " " + field.pszName;
            Pair(strName, field.eShow, field.pList, FieldValue(field, c), FieldValue(field, f));
        }
    }

private:
    void Pair(const std::string& strName, EFieldShow eShow, const CONFIGFIELDLISTSTRUCT* pList,
              const CONFIGFIELDVALUESTRUCT& c, const CONFIGFIELDVALUESTRUCT& f) {
        if (eShow == SHOW_SECRET) {
            // A secret is shown only as whether there is one, and whether the other side's is another.
            Field(strName, Secret(c.strText),
                  c.strText == f.strText ? Secret(c.strText)
                  : f.strText.empty()    ? Secret(f.strText)
                                         : "(hidden, another)");
            return;
        }
        if (eShow == SHOW_URL) {
            // The URL's password is shown like the network password: never, only whether it differs.
            const std::string strCurrentUrl = CUrlPassword::Mask(c.strText);
            std::string strFileUrl = CUrlPassword::Mask(f.strText);
            if (strFileUrl == strCurrentUrl && f.strText != c.strText)
                strFileUrl = CUrlPassword::Mask(f.strText, "(hidden, another)");
            Field(strName, Text(strCurrentUrl), Text(strFileUrl));
            return;
        }
        if (eShow == SHOW_ADDRESS && m_bCharacterAddress) {
            // An SDI-12 address is a character; a ZELP2 address is a number scripts can compare.
            Field(strName, CConfigDiff::AddressText(static_cast<int>(c.llInteger), true),
                  CConfigDiff::AddressText(static_cast<int>(f.llInteger), true));
            return;
        }
        const char* pszUnit = "";
        const VALUESTRUCT current = Shown(eShow, pList, c, pszUnit);
        const VALUESTRUCT file = Shown(eShow, pList, f, pszUnit);
        // Two floats that print alike may still differ in the last bits; those are not shown.
        Values(strName, current, file, pszUnit);
    }

    std::vector<CONFIGDIFFSTRUCT>& m_out;
    bool m_bCharacterAddress = false;
    ESection m_eSection = SECTION_SENSORS;
    int m_nItem = 0;
};

const SENSORINFOSTRUCT* SensorAt(const std::vector<SENSORINFOSTRUCT>& aSensors, std::uint8_t byAddress) {
    for (const SENSORINFOSTRUCT& sensor : aSensors)
        if (sensor.byAddress == byAddress)
            return &sensor;
    return nullptr;
}

const SENSOROPINFOSTRUCT* OutputAt(const std::vector<SENSOROPINFOSTRUCT>& aOutputs, std::uint8_t byOutput) {
    for (const SENSOROPINFOSTRUCT& output : aOutputs)
        if (output.byOutput == byOutput)
            return &output;
    return nullptr;
}

void CompareSensors(CDiffList& list, const std::vector<SENSORINFOSTRUCT>& aCurrent,
                    const std::vector<SENSORINFOSTRUCT>& aFile) {
    for (const SENSORINFOSTRUCT& c : aCurrent) {
        const int nAddress = c.byAddress;
        list.Section(SECTION_SENSORS, nAddress);
        const SENSORINFOSTRUCT* pFile = SensorAt(aFile, c.byAddress);
        if (pFile == nullptr) {
            // A file need not list every sensor; only a second full configuration is told.
            continue;
        }
        list.Record(SENSOR_FIELDS, c, *pFile, Numbered("Sensor", nAddress, nullptr), c.bySensorType,
                    pFile->bySensorType);
    }
    for (const SENSORINFOSTRUCT& f : aFile) {
        if (SensorAt(aCurrent, f.byAddress) != nullptr)
            continue;
        list.Section(SECTION_SENSORS, f.byAddress);
        list.Field(Numbered("Sensor", f.byAddress, nullptr), "not on the probe",
                   Entry(SENSOR_KIND_LIST, f.bySensorType) + " sensor");
    }
}

void CompareOutputs(CDiffList& list, const std::vector<SENSOROPINFOSTRUCT>& aCurrent,
                    const std::vector<SENSOROPINFOSTRUCT>& aFile) {
    if (aFile.empty())
        return; // a file without outputs leaves them alone
    for (const SENSOROPINFOSTRUCT& c : aCurrent) {
        const int nOutput = c.byOutput;
        list.Section(SECTION_ANALOG_OUTPUTS, nOutput);
        const SENSOROPINFOSTRUCT* pFile = OutputAt(aFile, c.byOutput);
        if (pFile == nullptr)
            continue;
        list.Record(OUTPUT_FIELDS, c, *pFile, Numbered("Output", nOutput, nullptr));
    }
    if (aCurrent.empty())
        return; // the probe has no outputs page
    for (const SENSOROPINFOSTRUCT& f : aFile) {
        if (OutputAt(aCurrent, f.byOutput) != nullptr)
            continue;
        list.Section(SECTION_ANALOG_OUTPUTS, f.byOutput);
        list.Field(Numbered("Output", f.byOutput, nullptr), "not on the probe", "in the file");
    }
}

} // namespace

const char* CConfigDiff::PageName(ESection eSection) {
    return ConfigSectionPage(eSection);
}

std::string CConfigDiff::AddressText(int nAddress, bool bCharacterAddress) {
    if (bCharacterAddress && nAddress > ' ' && nAddress < 0x7F)
        return std::string(1, static_cast<char>(nAddress));
    return Whole(nAddress);
}

std::vector<CONFIGDIFFSTRUCT> CConfigDiff::Compare(const CONFIGFILESTRUCT& current,
                                                   const CONFIGFILESTRUCT& file, bool bCharacterAddress) {
    std::vector<CONFIGDIFFSTRUCT> out;
    CDiffList list(out, bCharacterAddress);

    CompareSensors(list, current.aSensors, file.aSensors);
    CompareOutputs(list, current.aOutputs, file.aOutputs);
    // Only sections both sides hold are compared.
    ForEachConfigRecord([&](ESection eSection, const auto pRecord, const auto& aFields) {
        if ((current.*pRecord).has_value() && (file.*pRecord).has_value()) {
            list.Section(eSection);
            list.Record(aFields, *(current.*pRecord), *(file.*pRecord));
        }
    });
    return out;
}

std::string CConfigDiff::PreviewLine(const CONFIGDIFFSTRUCT& diff) {
    return diff.strPage + ", " + diff.strField + ": probe " + diff.strCurrent + ", file " + diff.strFile;
}

std::string CConfigDiff::NotKeptLine(const CONFIGDIFFSTRUCT& diff) {
    return diff.strField + ": wrote " + diff.strCurrent + ", the probe kept " + diff.strFile;
}
