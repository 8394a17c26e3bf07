#include "model/CConfigDiff.h"

#include "model/CUrlPassword.h"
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
template <std::size_t N> std::string Entry(const std::array<const char*, N>& aNames, unsigned nIndex) {
    return nIndex < N ? std::string(aNames[nIndex]) : "#" + Whole(nIndex);
}

constexpr std::array<const char*, 8> MODBUS_BAUDS = {"300",  "600",  "1200",  "2400",
                                                     "4800", "9600", "19200", "38400"};
constexpr std::array<const char*, 10> MODEM_BAUDS = {"300",  "600",   "1200",  "2400",  "4800",
                                                     "9600", "19200", "38400", "57600", "115200"};
constexpr std::array<const char*, 3> PARITIES = {"none", "odd", "even"};
constexpr std::array<const char*, 2> MODBUS_MODES = {"ASCII", "RTU"};
constexpr std::array<const char*, 3> PULSE_TYPES = {"rainfall", "irrigation", "flow"};
constexpr std::array<const char*, 7> SENSOR_KINDS = {"?",           "moisture", "salinity", "temperature",
                                                     "temperature", "humidity", "kind 6"};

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

// A baud rate chosen from a list; an index beyond the list has no rate.
template <std::size_t N> VALUESTRUCT BaudValue(const std::array<const char*, N>& aNames, unsigned nIndex) {
    const std::string strText = Entry(aNames, nIndex);
    return {strText, nIndex < N ? strText : std::string()};
}

std::string Numbered(const char* pszWhat, int nNumber, const char* pszField) {
    std::string strName = std::string(pszWhat) + " " + Whole(nNumber);
    if (pszField != nullptr && *pszField != '\0')
        strName += std::string(" ") + pszField;
    return strName;
}

// Adds a line for each field whose texts differ. Comparing the texts means a value is a difference
// exactly when the user could see one; both sides are formatted the same way.
class CDiffList {
public:
    explicit CDiffList(std::vector<CONFIGDIFFSTRUCT>& out) : m_out(out) {}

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
    void Floats(const std::string& strField, float fCurrent, float fFile, const char* pszUnit = "") {
        // Two values that print alike may still differ in the last bits; those are not shown.
        Values(strField, DecimalValue(fCurrent), DecimalValue(fFile), pszUnit);
    }
    void Wholes(const std::string& strField, long long llCurrent, long long llFile) {
        Values(strField, WholeValue(llCurrent), WholeValue(llFile), "");
    }

private:
    std::vector<CONFIGDIFFSTRUCT>& m_out;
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
        const SENSORINFOSTRUCT& f = *pFile;
        list.Field(Numbered("Sensor", nAddress, "type"), Entry(SENSOR_KINDS, c.bySensorType),
                   Entry(SENSOR_KINDS, f.bySensorType));
        list.Floats(Numbered("Sensor", nAddress, "depth"), c.fDepth, f.fDepth);
        if (SensorKindHasCounts(c.bySensorType) || SensorKindHasCounts(f.bySensorType)) {
            list.Wholes(Numbered("Sensor", nAddress, "air count"), c.wAirCount, f.wAirCount);
            list.Wholes(Numbered("Sensor", nAddress, "water count"), c.wWaterCount, f.wWaterCount);
        }
        list.Floats(Numbered("Sensor", nAddress, "A"), c.fA, f.fA);
        list.Floats(Numbered("Sensor", nAddress, "B"), c.fB, f.fB);
        list.Floats(Numbered("Sensor", nAddress, "C"), c.fC, f.fC);
        list.Floats(Numbered("Sensor", nAddress, "D"), c.fD, f.fD);
        if (SensorKindAllowsTotal(c.bySensorType) || SensorKindAllowsTotal(f.bySensorType))
            list.Field(Numbered("Sensor", nAddress, "total"), Flag(c.bTotal), Flag(f.bTotal));
    }
    for (const SENSORINFOSTRUCT& f : aFile) {
        if (SensorAt(aCurrent, f.byAddress) != nullptr)
            continue;
        list.Section(SECTION_SENSORS, f.byAddress);
        list.Field(Numbered("Sensor", f.byAddress, nullptr), "not on the probe",
                   Entry(SENSOR_KINDS, f.bySensorType) + " sensor");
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
        const SENSOROPINFOSTRUCT& f = *pFile;
        list.Wholes(Numbered("Output", nOutput, "sensor"), c.byAddress, f.byAddress);
        list.Floats(Numbered("Output", nOutput, "lower limit"), c.fLowerCalib, f.fLowerCalib);
        list.Floats(Numbered("Output", nOutput, "lower output"), c.fLowerValue, f.fLowerValue);
        list.Floats(Numbered("Output", nOutput, "upper limit"), c.fUpperCalib, f.fUpperCalib);
        list.Floats(Numbered("Output", nOutput, "upper output"), c.fUpperValue, f.fUpperValue);
        list.Floats(Numbered("Output", nOutput, "error output"), c.fErrorValue, f.fErrorValue);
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
    switch (eSection) {
    case SECTION_SENSORS:
        return "Configuration";
    case SECTION_ANALOG_OUTPUTS:
        return "Analog Outputs";
    case SECTION_MODBUS:
        return "Modbus";
    case SECTION_INTERNET:
        return "Logger";
    case SECTION_NETWORK:
        return "Network";
    case SECTION_SUPPLY:
        return "Power";
    case SECTION_CLOCK:
        return "Clock";
    case SECTION_KAVRI:
        return "Inputs";
    case SECTION_PROBE:
        return "Probe";
    }
    return "";
}

std::string CConfigDiff::AddressText(int nAddress, bool bCharacterAddress) {
    if (bCharacterAddress && nAddress > ' ' && nAddress < 0x7F)
        return std::string(1, static_cast<char>(nAddress));
    return Whole(nAddress);
}

std::vector<CONFIGDIFFSTRUCT> CConfigDiff::Compare(const CONFIGFILESTRUCT& current,
                                                   const CONFIGFILESTRUCT& file, bool bCharacterAddress) {
    std::vector<CONFIGDIFFSTRUCT> out;
    CDiffList list(out);

    CompareSensors(list, current.aSensors, file.aSensors);
    CompareOutputs(list, current.aOutputs, file.aOutputs);

    if (current.modbus && file.modbus) {
        const MODBUSSETTINGSSTRUCT& c = *current.modbus;
        const MODBUSSETTINGSSTRUCT& f = *file.modbus;
        list.Section(SECTION_MODBUS);
        list.Field("Mode", Entry(MODBUS_MODES, c.byMode), Entry(MODBUS_MODES, f.byMode));
        list.Values("Baud rate", BaudValue(MODBUS_BAUDS, c.byBaudRate), BaudValue(MODBUS_BAUDS, f.byBaudRate),
                    "baud");
        list.Field("Parity", Entry(PARITIES, c.byParity), Entry(PARITIES, f.byParity));
        list.Values("Turn-around time", MillisecondsValue(c.wTurnaroundMs),
                    MillisecondsValue(f.wTurnaroundMs), "ms");
        list.Values("Sample delay", SecondsValue(c.dwSampleDelay), SecondsValue(f.dwSampleDelay), "s");
    }

    if (current.internet && file.internet) {
        const INTERNETSETTINGSSTRUCT& c = *current.internet;
        const INTERNETSETTINGSSTRUCT& f = *file.internet;
        list.Section(SECTION_INTERNET);
        list.Field("Logger ID", Text(c.strLoggerId), Text(f.strLoggerId));
        list.Values("Connection time-out", SecondsValue(c.nConnectionTimeout),
                    SecondsValue(f.nConnectionTimeout), "s");
        list.Values("Response time-out", SecondsValue(c.nResponseTimeout), SecondsValue(f.nResponseTimeout),
                    "s");
        list.Wholes("Upload count", c.nUploadCount, f.nUploadCount);
        list.Values("Modem baud rate", BaudValue(MODEM_BAUDS, c.byBaudRate),
                    BaudValue(MODEM_BAUDS, f.byBaudRate), "baud");
        list.Field("Modem parity", Entry(PARITIES, c.byParity), Entry(PARITIES, f.byParity));
        // The URL's password is shown like the network password: never, only whether it differs.
        const std::string strCurrentUrl = CUrlPassword::Mask(c.strDestinationUrl);
        std::string strFileUrl = CUrlPassword::Mask(f.strDestinationUrl);
        if (strFileUrl == strCurrentUrl && f.strDestinationUrl != c.strDestinationUrl)
            strFileUrl = CUrlPassword::Mask(f.strDestinationUrl, "(hidden, another)");
        list.Field("Destination URL", Text(strCurrentUrl), Text(strFileUrl));
        list.Field("Sample origin", Text(c.strUploadOrigin), Text(f.strUploadOrigin));
        list.Values("Dial-in uptime", UptimeValue(c.nUptime), UptimeValue(f.nUptime), "s");
    }

    if (current.network && file.network) {
        const NETWORKSETTINGSSTRUCT& c = *current.network;
        const NETWORKSETTINGSSTRUCT& f = *file.network;
        list.Section(SECTION_NETWORK);
        list.Field("Username", Text(c.strUsername), Text(f.strUsername));
        list.Field("Password", Secret(c.strPassword),
                   c.strPassword == f.strPassword ? Secret(c.strPassword)
                   : f.strPassword.empty()        ? Secret(f.strPassword)
                                                  : "(hidden, another)");
        list.Field("Initialization", Text(c.strInit), Text(f.strInit));
        list.Field("Initialization response", Text(c.strInitResponse), Text(f.strInitResponse));
        list.Field("Connect", Text(c.strConnect), Text(f.strConnect));
        list.Field("Connect response", Text(c.strConnectResponse), Text(f.strConnectResponse));
        list.Field("Disconnect", Text(c.strDisconnect), Text(f.strDisconnect));
        list.Field("Disconnect response", Text(c.strDisconnectResponse), Text(f.strDisconnectResponse));
        list.Field("Dial-in enable", Text(c.strTelemEnable), Text(f.strTelemEnable));
        list.Field("Dial-in enable response", Text(c.strTelemEnableResponse), Text(f.strTelemEnableResponse));
        list.Field("Dial-in disable", Text(c.strTelemDisable), Text(f.strTelemDisable));
        list.Field("Dial-in disable response", Text(c.strTelemDisableResponse),
                   Text(f.strTelemDisableResponse));
    }

    if (current.kavri && file.kavri) {
        const KAVRISETTINGSSTRUCT& c = *current.kavri;
        const KAVRISETTINGSSTRUCT& f = *file.kavri;
        list.Section(SECTION_KAVRI);
        list.Field("T1 logged", Flag(c.bT1Log), Flag(f.bT1Log));
        list.Floats("T1 depth", c.fT1Depth, f.fT1Depth);
        list.Field("T2 logged", Flag(c.bT2Log), Flag(f.bT2Log));
        list.Floats("T2 depth", c.fT2Depth, f.fT2Depth);
        list.Field("P1 logged", Flag(c.bP1Log), Flag(f.bP1Log));
        list.Field("P1 type", Entry(PULSE_TYPES, c.byP1Type), Entry(PULSE_TYPES, f.byP1Type));
        list.Floats("P1 amount per pulse", c.fP1Pulse, f.fP1Pulse);
        list.Field("P2 logged", Flag(c.bP2Log), Flag(f.bP2Log));
        list.Field("P2 type", Entry(PULSE_TYPES, c.byP2Type), Entry(PULSE_TYPES, f.byP2Type));
        list.Floats("P2 amount per pulse", c.fP2Pulse, f.fP2Pulse);
    }

    if (current.supply && file.supply) {
        const SUPPLYSETTINGSSTRUCT& c = *current.supply;
        const SUPPLYSETTINGSSTRUCT& f = *file.supply;
        list.Section(SECTION_SUPPLY);
        list.Floats("Disable probe voltage", c.fDisableProbe, f.fDisableProbe, "V");
        list.Floats("Enable probe voltage", c.fEnableProbe, f.fEnableProbe, "V");
        list.Floats("Disable telemetry voltage", c.fDisableTelem, f.fDisableTelem, "V");
        list.Field("Lower threshold", Flag(c.bLowerThreshold), Flag(f.bLowerThreshold));
    }
    if (current.powerLog && file.powerLog) {
        const POWERLOGSETTINGSSTRUCT& c = *current.powerLog;
        const POWERLOGSETTINGSSTRUCT& f = *file.powerLog;
        list.Section(SECTION_SUPPLY);
        list.Field("Probe supply voltage logged", Flag(c.bLogSupplyVoltage), Flag(f.bLogSupplyVoltage));
        list.Field("Battery voltage logged", Flag(c.bLogBatteryVoltage), Flag(f.bLogBatteryVoltage));
        list.Field("Solar voltage logged", Flag(c.bLogSolarVoltage), Flag(f.bLogSolarVoltage));
        list.Field("Solar charge logged", Flag(c.bLogSolarCharge), Flag(f.bLogSolarCharge));
    }

    if (current.clockInterval && file.clockInterval) {
        list.Section(SECTION_CLOCK);
        list.Values("Sampling interval", SecondsValue(current.clockInterval->dwInterval),
                    SecondsValue(file.clockInterval->dwInterval), "s");
    }

    if (current.probe && file.probe) {
        list.Section(SECTION_PROBE);
        // An SDI-12 address is a character; a ZELP2 address is a number scripts can compare.
        if (bCharacterAddress)
            list.Field("Probe address", AddressText(current.probe->nAddress, true),
                       AddressText(file.probe->nAddress, true));
        else
            list.Wholes("Probe address", current.probe->nAddress, file.probe->nAddress);
    }
    return out;
}

std::string CConfigDiff::PreviewLine(const CONFIGDIFFSTRUCT& diff) {
    return diff.strPage + ", " + diff.strField + ": probe " + diff.strCurrent + ", file " + diff.strFile;
}

std::string CConfigDiff::NotKeptLine(const CONFIGDIFFSTRUCT& diff) {
    return diff.strField + ": wrote " + diff.strCurrent + ", the probe kept " + diff.strFile;
}
