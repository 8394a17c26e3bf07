/*
 * Turns a configuration into the form its file reads back as, and finds the first field where two
 * configurations disagree. AsStored sends each fixed decimal through Stored's print-and-scan,
 * turns flags into 0 or 1, and applies the sensor rules the reader applies. A write can then be
 * checked by comparing AsStored of what was written with what the reader returned. FirstDifference
 * walks the sensors, then the outputs, then every optional record, and stops at the first mismatch
 * through Differences.
 */
#include "model/CConfigFileCompare.h"

#include "model/CConfigDiff.h"
#include "model/ConfigFields.h"
#include "util/CNumberText.h"

#include <cmath>
#include <cstdint>

namespace {

// Collects the first difference; later comparisons are skipped once one is found.
class Differences {
public:
    template <typename T> void Value(const std::string& strName, const T& expected, const T& actual) {
        // Values are compared with operator==. Once a name is kept, no later mismatch replaces it.
        if (m_strFirst.empty() && !(expected == actual))
            m_strFirst = strName;
    }
    template <typename R, std::size_t N>
    void Record(const std::array<CONFIGFIELDSTRUCT<R>, N>& aFields, const R& expected, const R& actual,
                const std::string& strPrefix = {}) {
        for (const CONFIGFIELDSTRUCT<R>& field : aFields) {
            if (!m_strFirst.empty())
                return;
            // A field marked FILE_NONE is not written to the file, so its value never counts as a
            // difference.
            if (field.eFile != FILE_NONE &&
                !FieldValuesEqual(FieldValue(field, expected), FieldValue(field, actual)))
                m_strFirst = strPrefix.empty() ? field.pszName : strPrefix + " " + field.pszName;
        }
    }
    template <typename T>
    bool Presence(const std::string& strName, const std::optional<T>& expected,
                  const std::optional<T>& actual) {
        // A page that only one side holds is itself the difference. The result says whether both
        // records exist and can be compared field by field.
        Value(strName, expected.has_value(), actual.has_value());
        return m_strFirst.empty() && expected.has_value();
    }
    const std::string& First() const { return m_strFirst; }

private:
    std::string m_strFirst;
};

std::string Numbered(const char* pszWhat, std::size_t nIndex) {
    // Positions count from one, so index 1 gives "Sensor 2".
    return std::string(pszWhat) + " " + CNumberText::FormatInt(static_cast<long long>(nIndex + 1));
}

// Gives every field the value its column reads back as: decimals at their precision, flags as 0 or 1.
template <typename R, std::size_t N>
void StoreFields(const std::array<CONFIGFIELDSTRUCT<R>, N>& aFields, R& record) {
    for (const CONFIGFIELDSTRUCT<R>& field : aFields) {
        std::visit(
            [&](auto pMember) {
                auto& value = record.*pMember;
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<T, float>) {
                    // For example, 45.04 in a one-decimal column prints as 45.0 and reads back as
                    // 45.0, which is the value the reader would return.
                    if (field.eFile == FILE_FIXED)
                        value = CConfigFileCompare::Stored(value, field.nDecimals);
                } else if constexpr (!std::is_same_v<T, std::string>) {
                    if (field.eFile == FILE_FLAG)
                        value = value != 0 ? 1 : 0;
                }
            },
            field.member);
    }
}

} // namespace

float CConfigFileCompare::Stored(float fValue, int nDecimals) {
    float fRead = 0.0f;
    CNumberText::ScanFloat(CNumberText::FormatFixed(fValue, nDecimals), fRead);
    return fRead;
}

CONFIGFILESTRUCT CConfigFileCompare::AsStored(const CONFIGFILESTRUCT& config) {
    CONFIGFILESTRUCT stored = config;
    for (SENSORINFOSTRUCT& sensor : stored.aSensors) {
        // The file carries neither field, so both are zeroed and only what the file holds is left.
        sensor.byRecordLength = 0;
        sensor.byOpaque = 0;
        const float fD = sensor.fD; // a sensor without D keeps its NaN
        StoreFields(SENSOR_FIELDS, sensor);
        if (std::isnan(fD))
            sensor.fD = fD;
        sensor.fDepth = ClampSensorDepth(sensor.fDepth);
        // The reader applies the kind rules to every sensor row, so the expected side needs them
        // too.
        ApplySensorKindRules(sensor);
    }
    for (SENSOROPINFOSTRUCT& output : stored.aOutputs)
        StoreFields(OUTPUT_FIELDS, output);
    // The reader sets the power-logging record together with the inputs' record, from one line.
    // The expected side must therefore hold one exactly when it holds the other.
    if (stored.kavri) {
        // The power-logging flags share the inputs' line: without a record of their own it carries zeros.
        if (!stored.powerLog)
            stored.powerLog = POWERLOGSETTINGSSTRUCT{0, 0, 0, 0};
    } else {
        stored.powerLog.reset();
    }
    ForEachConfigRecord([&stored](ESection, const auto pRecord, const auto& aFields) {
        if ((stored.*pRecord).has_value())
            StoreFields(aFields, *(stored.*pRecord));
    });
    return stored;
}

std::string CConfigFileCompare::FirstDifference(const CONFIGFILESTRUCT& expected,
                                                const CONFIGFILESTRUCT& actual) {
    Differences diff;

    diff.Value("Sensor count", expected.aSensors.size(), actual.aSensors.size());
    // Sensors are matched by position, not by address. The loop runs only when the counts agreed,
    // so actual[i] exists.
    for (std::size_t i = 0; diff.First().empty() && i < expected.aSensors.size(); ++i)
        diff.Record(SENSOR_FIELDS, expected.aSensors[i], actual.aSensors[i], Numbered("Sensor", i));

    diff.Value("Output count", expected.aOutputs.size(), actual.aOutputs.size());
    for (std::size_t i = 0; diff.First().empty() && i < expected.aOutputs.size(); ++i)
        diff.Record(OUTPUT_FIELDS, expected.aOutputs[i], actual.aOutputs[i], Numbered("Output", i));

    ForEachConfigRecord([&](ESection eSection, const auto pRecord, const auto& aFields) {
        // A record that neither side holds is skipped.
        if (diff.Presence(CConfigDiff::PageName(eSection), expected.*pRecord, actual.*pRecord))
            diff.Record(aFields, *(expected.*pRecord), *(actual.*pRecord));
    });
    return diff.First();
}
