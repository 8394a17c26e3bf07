#include "model/CConfigFileCompare.h"

#include "model/ConfigFileLayout.h"
#include "util/CNumberText.h"

#include <cmath>
#include <cstdint>

namespace {

bool SameFloat(float fA, float fB) {
    return fA == fB || (std::isnan(fA) && std::isnan(fB));
}

std::int32_t AsFlag(std::int32_t nValue) {
    return nValue != 0 ? 1 : 0;
}

// Collects the first difference; later comparisons are skipped once one is found.
class Differences {
public:
    template <typename T> void Value(const std::string& strName, const T& expected, const T& actual) {
        if (m_strFirst.empty() && !(expected == actual))
            m_strFirst = strName;
    }
    void Decimal(const std::string& strName, float fExpected, float fActual) {
        if (m_strFirst.empty() && !SameFloat(fExpected, fActual))
            m_strFirst = strName;
    }
    template <typename T>
    bool Presence(const std::string& strName, const std::optional<T>& expected,
                  const std::optional<T>& actual) {
        Value(strName, expected.has_value(), actual.has_value());
        return m_strFirst.empty() && expected.has_value();
    }
    const std::string& First() const { return m_strFirst; }

private:
    std::string m_strFirst;
};

std::string Numbered(const char* pszWhat, std::size_t nIndex, const char* pszField) {
    return std::string(pszWhat) + " " + CNumberText::FormatInt(static_cast<long long>(nIndex + 1)) + " " +
           pszField;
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
        sensor.byRecordLength = 0;
        sensor.byOpaque = 0;
        sensor.fDepth = ClampSensorDepth(Stored(sensor.fDepth, CONFIG_DEFAULT_DECIMALS));
        sensor.fA = Stored(sensor.fA, CONFIG_DEFAULT_DECIMALS);
        sensor.fB = Stored(sensor.fB, CONFIG_DEFAULT_DECIMALS);
        sensor.fC = Stored(sensor.fC, CONFIG_DEFAULT_DECIMALS);
        if (SensorHasD(sensor))
            sensor.fD = Stored(sensor.fD, CONFIG_DEFAULT_DECIMALS);
        ApplySensorKindRules(sensor);
    }
    for (SENSOROPINFOSTRUCT& output : stored.aOutputs) {
        for (float* pfLevel : {&output.fLowerCalib, &output.fLowerValue, &output.fUpperCalib,
                               &output.fUpperValue, &output.fErrorValue})
            *pfLevel = Stored(*pfLevel, CONFIG_DEFAULT_DECIMALS);
    }
    if (stored.supply) {
        stored.supply->fDisableProbe = Stored(stored.supply->fDisableProbe, CONFIG_SUPPLY_DECIMALS);
        stored.supply->fEnableProbe = Stored(stored.supply->fEnableProbe, CONFIG_SUPPLY_DECIMALS);
        stored.supply->fDisableTelem = Stored(stored.supply->fDisableTelem, CONFIG_SUPPLY_DECIMALS);
    }
    if (stored.kavri) {
        KAVRISETTINGSSTRUCT& kavri = *stored.kavri;
        kavri.bT1Log = AsFlag(kavri.bT1Log);
        kavri.bT2Log = AsFlag(kavri.bT2Log);
        kavri.bP1Log = AsFlag(kavri.bP1Log);
        kavri.bP2Log = AsFlag(kavri.bP2Log);
        kavri.fT1Depth = Stored(kavri.fT1Depth, CONFIG_KAVRI_DEPTH_DECIMALS);
        kavri.fT2Depth = Stored(kavri.fT2Depth, CONFIG_KAVRI_DEPTH_DECIMALS);
        kavri.fP1Pulse = Stored(kavri.fP1Pulse, CONFIG_KAVRI_PULSE_DECIMALS);
        kavri.fP2Pulse = Stored(kavri.fP2Pulse, CONFIG_KAVRI_PULSE_DECIMALS);
        POWERLOGSETTINGSSTRUCT power = stored.powerLog.value_or(POWERLOGSETTINGSSTRUCT{0, 0, 0, 0});
        power.bLogSupplyVoltage = AsFlag(power.bLogSupplyVoltage);
        power.bLogBatteryVoltage = AsFlag(power.bLogBatteryVoltage);
        power.bLogSolarVoltage = AsFlag(power.bLogSolarVoltage);
        power.bLogSolarCharge = AsFlag(power.bLogSolarCharge);
        stored.powerLog = power;
    } else {
        stored.powerLog.reset();
    }
    return stored;
}

std::string CConfigFileCompare::FirstDifference(const CONFIGFILESTRUCT& expected,
                                                const CONFIGFILESTRUCT& actual) {
    Differences diff;

    diff.Value("Sensor count", expected.aSensors.size(), actual.aSensors.size());
    for (std::size_t i = 0; diff.First().empty() && i < expected.aSensors.size(); ++i) {
        const SENSORINFOSTRUCT& e = expected.aSensors[i];
        const SENSORINFOSTRUCT& a = actual.aSensors[i];
        diff.Value(Numbered("Sensor", i, "Addr"), e.byAddress, a.byAddress);
        diff.Value(Numbered("Sensor", i, "Type"), e.bySensorType, a.bySensorType);
        diff.Decimal(Numbered("Sensor", i, "Depth"), e.fDepth, a.fDepth);
        diff.Value(Numbered("Sensor", i, "Air"), e.wAirCount, a.wAirCount);
        diff.Value(Numbered("Sensor", i, "Water"), e.wWaterCount, a.wWaterCount);
        diff.Decimal(Numbered("Sensor", i, "A"), e.fA, a.fA);
        diff.Decimal(Numbered("Sensor", i, "B"), e.fB, a.fB);
        diff.Decimal(Numbered("Sensor", i, "C"), e.fC, a.fC);
        diff.Decimal(Numbered("Sensor", i, "D"), e.fD, a.fD);
        diff.Value(Numbered("Sensor", i, "Total"), e.bTotal, a.bTotal);
    }

    diff.Value("Output count", expected.aOutputs.size(), actual.aOutputs.size());
    for (std::size_t i = 0; diff.First().empty() && i < expected.aOutputs.size(); ++i) {
        const SENSOROPINFOSTRUCT& e = expected.aOutputs[i];
        const SENSOROPINFOSTRUCT& a = actual.aOutputs[i];
        diff.Value(Numbered("Output", i, "Output"), e.byOutput, a.byOutput);
        diff.Value(Numbered("Output", i, "Addr"), e.byAddress, a.byAddress);
        diff.Decimal(Numbered("Output", i, "Lower Calib."), e.fLowerCalib, a.fLowerCalib);
        diff.Decimal(Numbered("Output", i, "Lower Value"), e.fLowerValue, a.fLowerValue);
        diff.Decimal(Numbered("Output", i, "Upper Calib."), e.fUpperCalib, a.fUpperCalib);
        diff.Decimal(Numbered("Output", i, "Upper Value"), e.fUpperValue, a.fUpperValue);
        diff.Decimal(Numbered("Output", i, "Error Value"), e.fErrorValue, a.fErrorValue);
        diff.Value(Numbered("Output", i, "O/P Type"), e.dwOutputType, a.dwOutputType);
    }

    if (diff.Presence("Supply Settings", expected.supply, actual.supply)) {
        const SUPPLYSETTINGSSTRUCT& e = *expected.supply;
        const SUPPLYSETTINGSSTRUCT& a = *actual.supply;
        diff.Decimal("Disable Probe", e.fDisableProbe, a.fDisableProbe);
        diff.Decimal("Enable Probe", e.fEnableProbe, a.fEnableProbe);
        diff.Decimal("Disable Telem", e.fDisableTelem, a.fDisableTelem);
        diff.Value("Lower Thres", e.bLowerThreshold, a.bLowerThreshold);
    }

    if (diff.Presence("Modbus Settings", expected.modbus, actual.modbus)) {
        const MODBUSSETTINGSSTRUCT& e = *expected.modbus;
        const MODBUSSETTINGSSTRUCT& a = *actual.modbus;
        diff.Value("Mode", e.byMode, a.byMode);
        diff.Value("Baudrate", e.byBaudRate, a.byBaudRate);
        diff.Value("Parity", e.byParity, a.byParity);
        diff.Value("TaTime", e.wTurnaroundMs, a.wTurnaroundMs);
        diff.Value("SDelay", e.dwSampleDelay, a.dwSampleDelay);
    }

    if (diff.Presence("Internet Settings", expected.internet, actual.internet)) {
        const INTERNETSETTINGSSTRUCT& e = *expected.internet;
        const INTERNETSETTINGSSTRUCT& a = *actual.internet;
        diff.Value("Logger Id", e.strLoggerId, a.strLoggerId);
        diff.Value("Connection TO", e.nConnectionTimeout, a.nConnectionTimeout);
        diff.Value("Response TO", e.nResponseTimeout, a.nResponseTimeout);
        diff.Value("Upload Count", e.nUploadCount, a.nUploadCount);
        diff.Value("Baud", e.byBaudRate, a.byBaudRate);
        diff.Value("Parity", e.byParity, a.byParity);
        diff.Value("Destination URL", e.strDestinationUrl, a.strDestinationUrl);
        diff.Value("Upload Origin", e.strUploadOrigin, a.strUploadOrigin);
        diff.Value("Uptime", e.nUptime, a.nUptime);
    }

    if (diff.Presence("Network Settings", expected.network, actual.network)) {
        const NETWORKSETTINGSSTRUCT& e = *expected.network;
        const NETWORKSETTINGSSTRUCT& a = *actual.network;
        diff.Value("Username", e.strUsername, a.strUsername);
        diff.Value("Password", e.strPassword, a.strPassword);
        diff.Value("Init String", e.strInit, a.strInit);
        diff.Value("Init Response", e.strInitResponse, a.strInitResponse);
        diff.Value("Connect String", e.strConnect, a.strConnect);
        diff.Value("Connect Response", e.strConnectResponse, a.strConnectResponse);
        diff.Value("Disconnect String", e.strDisconnect, a.strDisconnect);
        diff.Value("Disconnect Response", e.strDisconnectResponse, a.strDisconnectResponse);
        diff.Value("Telem Enable String", e.strTelemEnable, a.strTelemEnable);
        diff.Value("Telem Enable Response", e.strTelemEnableResponse, a.strTelemEnableResponse);
        diff.Value("Telem Disable String", e.strTelemDisable, a.strTelemDisable);
        diff.Value("Telem Disable Response", e.strTelemDisableResponse, a.strTelemDisableResponse);
    }

    if (diff.Presence("Kavri Settings", expected.kavri, actual.kavri)) {
        const KAVRISETTINGSSTRUCT& e = *expected.kavri;
        const KAVRISETTINGSSTRUCT& a = *actual.kavri;
        diff.Value("T1 Log", e.bT1Log, a.bT1Log);
        diff.Decimal("T1 Depth", e.fT1Depth, a.fT1Depth);
        diff.Value("T2 Log", e.bT2Log, a.bT2Log);
        diff.Decimal("T2 Depth", e.fT2Depth, a.fT2Depth);
        diff.Value("P1 Log", e.bP1Log, a.bP1Log);
        diff.Value("P1 Type", e.byP1Type, a.byP1Type);
        diff.Decimal("P1 Pulse", e.fP1Pulse, a.fP1Pulse);
        diff.Value("P2 Log", e.bP2Log, a.bP2Log);
        diff.Value("P2 Type", e.byP2Type, a.byP2Type);
        diff.Decimal("P2 Pulse", e.fP2Pulse, a.fP2Pulse);
    }

    if (diff.Presence("Power logging", expected.powerLog, actual.powerLog)) {
        const POWERLOGSETTINGSSTRUCT& e = *expected.powerLog;
        const POWERLOGSETTINGSSTRUCT& a = *actual.powerLog;
        diff.Value("PV Log", e.bLogSupplyVoltage, a.bLogSupplyVoltage);
        diff.Value("BV Log", e.bLogBatteryVoltage, a.bLogBatteryVoltage);
        diff.Value("SV Log", e.bLogSolarVoltage, a.bLogSolarVoltage);
        diff.Value("SC Log", e.bLogSolarCharge, a.bLogSolarCharge);
    }

    if (diff.Presence("Clock Settings", expected.clockInterval, actual.clockInterval))
        diff.Value("Interval", expected.clockInterval->dwInterval, actual.clockInterval->dwInterval);

    if (diff.Presence("Probe Settings", expected.probe, actual.probe)) {
        diff.Value("Addr", expected.probe->nAddress, actual.probe->nAddress);
        diff.Value("Serial", expected.probe->strSerial, actual.probe->strSerial);
    }
    return diff.First();
}
