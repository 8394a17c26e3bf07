#include "controller/CWrittenFields.h"

#include <algorithm>
#include <string_view>

namespace {

struct FIELDFLAGSTRUCT {
    std::string_view svField;
    bool WRITEREQUESTSTRUCT::*pbSent;
    bool bOvinToo; // also sent to an Ovin
};

// The logger and network fields and the flag that sends each (as the write worker sends them).
constexpr FIELDFLAGSTRUCT FIELD_FLAGS[] = {
    {"Logger ID", &WRITEREQUESTSTRUCT::bLoggerIdChanged, true},
    {"Connection time-out", &WRITEREQUESTSTRUCT::bConnectionTimeoutChanged, false},
    {"Response time-out", &WRITEREQUESTSTRUCT::bResponseTimeoutChanged, false},
    {"Upload count", &WRITEREQUESTSTRUCT::bSampleCountChanged, false},
    {"Modem baud rate", &WRITEREQUESTSTRUCT::bPortParamsChanged, false},
    {"Modem parity", &WRITEREQUESTSTRUCT::bPortParamsChanged, false},
    {"Destination URL", &WRITEREQUESTSTRUCT::bUrlChanged, false},
    {"Dial-in uptime", &WRITEREQUESTSTRUCT::bUptimeChanged, false},
    {"Username", &WRITEREQUESTSTRUCT::bUsernameChanged, false},
    {"Password", &WRITEREQUESTSTRUCT::bPasswordChanged, false},
    {"Initialization", &WRITEREQUESTSTRUCT::bInitChanged, false},
    {"Initialization response", &WRITEREQUESTSTRUCT::bInitChanged, false},
    {"Connect", &WRITEREQUESTSTRUCT::bConnectChanged, false},
    {"Connect response", &WRITEREQUESTSTRUCT::bConnectChanged, false},
    {"Disconnect", &WRITEREQUESTSTRUCT::bDisconnectChanged, false},
    {"Disconnect response", &WRITEREQUESTSTRUCT::bDisconnectChanged, false},
    {"Dial-in enable", &WRITEREQUESTSTRUCT::bDialInEnableChanged, true},
    {"Dial-in enable response", &WRITEREQUESTSTRUCT::bDialInEnableChanged, true},
    {"Dial-in disable", &WRITEREQUESTSTRUCT::bDialInDisableChanged, true},
    {"Dial-in disable response", &WRITEREQUESTSTRUCT::bDialInDisableChanged, true},
    {"Disable probe voltage", &WRITEREQUESTSTRUCT::bDisableProbeChanged, true},
    {"Enable probe voltage", &WRITEREQUESTSTRUCT::bEnableProbeChanged, true},
    {"Lower threshold", &WRITEREQUESTSTRUCT::bLowerThresholdChanged, true},
    {"Sampling interval", &WRITEREQUESTSTRUCT::bIntervalChanged, true},
};

} // namespace

bool CWrittenFields::Sent(const WRITEREQUESTSTRUCT& request, const CONFIGDIFFSTRUCT& diff) {
    switch (diff.eSection) {
    case SECTION_SENSORS: {
        const auto& aSent = request.config.sensors.aSensors;
        return request.Includes(PROBECONFIG_SENSORS) &&
               std::any_of(aSent.begin(), aSent.end(),
                           [&diff](const SENSORINFOSTRUCT& s) { return s.byAddress == diff.nItem; });
    }
    case SECTION_ANALOG_OUTPUTS: {
        const auto& aSent = request.config.outputs.aOutputs;
        return request.Includes(PROBECONFIG_OUTPUTS) &&
               std::any_of(aSent.begin(), aSent.end(),
                           [&diff](const SENSOROPINFOSTRUCT& o) { return o.byOutput == diff.nItem; });
    }
    case SECTION_MODBUS:
        return request.Includes(PROBECONFIG_MODBUS);
    case SECTION_KAVRI:
        return request.Includes(PROBECONFIG_INPUTS);
    case SECTION_PROBE:
        return request.HasNewAddress();
    case SECTION_INTERNET:
        if (!request.Includes(PROBECONFIG_LOGGER))
            return false;
        if (diff.strField == "Sample origin")
            return request.bSampleOriginChanged && request.bSampleOriginSupported;
        // "No dial-in" is nothing the worker sends.
        if (diff.strField == "Dial-in uptime" && request.config.logger.settings.nUptime < 0)
            return false;
        break;
    case SECTION_NETWORK:
        if (!request.Includes(PROBECONFIG_NETWORK))
            return false;
        break;
    case SECTION_SUPPLY:
        if (!request.Includes(PROBECONFIG_POWER))
            return false;
        if (diff.strField == "Disable telemetry voltage")
            return request.bTelemetryShown && request.bDisableTelemChanged;
        if (diff.strField == "Lower threshold")
            return request.bDuonOrKavri && request.bLowerThresholdChanged;
        // The four logging flags travel together.
        if (diff.strField.find(" logged") != std::string::npos)
            return request.bHasInputsPage && request.bLogFlagsChanged;
        break;
    case SECTION_CLOCK:
        if (!request.Includes(PROBECONFIG_CLOCK) || !request.bIntervalSupported)
            return false;
        break;
    }
    for (const FIELDFLAGSTRUCT& flag : FIELD_FLAGS)
        if (flag.svField == diff.strField)
            return request.*flag.pbSent && (flag.bOvinToo || !request.bOvin);
    return false;
}

std::vector<CONFIGDIFFSTRUCT> CWrittenFields::OnlySent(const WRITEREQUESTSTRUCT& request,
                                                       std::vector<CONFIGDIFFSTRUCT> diffs) {
    std::erase_if(diffs, [&request](const CONFIGDIFFSTRUCT& diff) { return !Sent(request, diff); });
    return diffs;
}
