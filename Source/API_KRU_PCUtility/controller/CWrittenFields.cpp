/*
 * Decides, for each difference between the page values and the probe, whether the write request
 * actually sends that field, so OnlySent can drop the differences a write leaves untouched. Sensor
 * and output differences are matched by item number against the sent lists, and probe differences
 * depend on a new address. Logger, network, supply and clock differences first need their group
 * included; special fields are then decided by their own flags, and the rest by the FIELD_FLAGS
 * table. Any other section counts as sent when its group is included.
 */
#include "controller/CWrittenFields.h"

#include "controller/ProbeConfigGroups.h"
#include "model/ConfigFields.h"

#include <algorithm>
#include <string_view>

namespace {

// One row holds a field name, a pointer to the request's bool member that says it was sent (read
// as request.*pbSent), and whether an Ovin probe gets the field too.
struct FIELDFLAGSTRUCT {
    std::string_view svField;
    bool WRITEREQUESTSTRUCT::*pbSent;
    bool bOvinToo; // also sent to an Ovin
};

// The logger and network fields and the flag that sends each (as the write worker sends them).
// Filled at start-up: looking the names up is not a constant expression under the sanitizers.
const FIELDFLAGSTRUCT FIELD_FLAGS[] = {
    {ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::strLoggerId),
     &WRITEREQUESTSTRUCT::bLoggerIdChanged, true},
    {ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::nConnectionTimeout),
     &WRITEREQUESTSTRUCT::bConnectionTimeoutChanged, false},
    {ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::nResponseTimeout),
     &WRITEREQUESTSTRUCT::bResponseTimeoutChanged, false},
    {ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::nUploadCount),
     &WRITEREQUESTSTRUCT::bSampleCountChanged, false},
    {ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::byBaudRate),
     &WRITEREQUESTSTRUCT::bPortParamsChanged, false},
    {ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::byParity),
     &WRITEREQUESTSTRUCT::bPortParamsChanged, false},
    {ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::strDestinationUrl),
     &WRITEREQUESTSTRUCT::bUrlChanged, false},
    {ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::nUptime), &WRITEREQUESTSTRUCT::bUptimeChanged,
     false},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strUsername),
     &WRITEREQUESTSTRUCT::bUsernameChanged, false},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strPassword),
     &WRITEREQUESTSTRUCT::bPasswordChanged, false},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strInit), &WRITEREQUESTSTRUCT::bInitChanged,
     false},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strInitResponse),
     &WRITEREQUESTSTRUCT::bInitChanged, false},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strConnect),
     &WRITEREQUESTSTRUCT::bConnectChanged, false},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strConnectResponse),
     &WRITEREQUESTSTRUCT::bConnectChanged, false},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strDisconnect),
     &WRITEREQUESTSTRUCT::bDisconnectChanged, false},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strDisconnectResponse),
     &WRITEREQUESTSTRUCT::bDisconnectChanged, false},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strTelemEnable),
     &WRITEREQUESTSTRUCT::bDialInEnableChanged, true},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strTelemEnableResponse),
     &WRITEREQUESTSTRUCT::bDialInEnableChanged, true},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strTelemDisable),
     &WRITEREQUESTSTRUCT::bDialInDisableChanged, true},
    {ConfigFieldName(NETWORK_FIELDS, &NETWORKSETTINGSSTRUCT::strTelemDisableResponse),
     &WRITEREQUESTSTRUCT::bDialInDisableChanged, true},
    {ConfigFieldName(SUPPLY_FIELDS, &SUPPLYSETTINGSSTRUCT::fDisableProbe),
     &WRITEREQUESTSTRUCT::bDisableProbeChanged, true},
    {ConfigFieldName(SUPPLY_FIELDS, &SUPPLYSETTINGSSTRUCT::fEnableProbe),
     &WRITEREQUESTSTRUCT::bEnableProbeChanged, true},
    {ConfigFieldName(SUPPLY_FIELDS, &SUPPLYSETTINGSSTRUCT::bLowerThreshold),
     &WRITEREQUESTSTRUCT::bLowerThresholdChanged, true},
    {ConfigFieldName(CLOCK_FIELDS, &CLOCKINTERVALSTRUCT::dwInterval), &WRITEREQUESTSTRUCT::bIntervalChanged,
     true},
};

} // namespace

// Returns true only when the request includes the field's group and the field itself is sent.
bool CWrittenFields::Sent(const WRITEREQUESTSTRUCT& request, const CONFIGDIFFSTRUCT& diff) {
    switch (diff.eSection) {
    case SECTION_SENSORS: {
        // A sensor difference counts when any sent sensor has the difference's item as its
        // address; for example, item 3 is sent when a sensor with byAddress 3 is in the list.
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
    // A probe section difference, whatever its field, counts as sent only when the request carries
    // a new address.
    case SECTION_PROBE:
        return request.HasNewAddress();
    case SECTION_INTERNET:
        if (!request.Includes(PROBECONFIG_LOGGER))
            return false;
        // The upload origin needs both the change and the probe's support for it, and it is
        // decided here rather than by the table.
        if (diff.strField == ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::strUploadOrigin))
            return request.bSampleOriginChanged && request.bSampleOriginSupported;
        // "No dial-in" is nothing the worker sends.
        if (diff.strField == ConfigFieldName(INTERNET_FIELDS, &INTERNETSETTINGSSTRUCT::nUptime) &&
            request.config.logger.settings.nUptime < 0)
            return false;
        // The remaining logger fields fall through to the table lookup after the switch.
        break;
    case SECTION_NETWORK:
        if (!request.Includes(PROBECONFIG_NETWORK))
            return false;
        break;
    case SECTION_SUPPLY:
        if (!request.Includes(PROBECONFIG_POWER))
            return false;
        // These supply fields are decided here and return before the table is consulted.
        if (diff.strField == ConfigFieldName(SUPPLY_FIELDS, &SUPPLYSETTINGSSTRUCT::fDisableTelem))
            return request.bTelemetryShown && request.bDisableTelemChanged;
        if (diff.strField == ConfigFieldName(SUPPLY_FIELDS, &SUPPLYSETTINGSSTRUCT::bLowerThreshold))
            return request.bDuonOrKavri && request.bLowerThresholdChanged;
        // The four logging flags travel together.
        if (std::any_of(POWERLOG_FIELDS.begin(), POWERLOG_FIELDS.end(),
                        [&diff](const auto& field) { return diff.strField == field.pszName; }))
            return request.bHasInputsPage && request.bLogFlagsChanged;
        break;
    case SECTION_CLOCK:
        // The clock interval needs the probe to support intervals as well as the clock group being
        // included.
        if (!request.Includes(PROBECONFIG_CLOCK) || !request.bIntervalSupported)
            return false;
        break;
    // Sections not listed above are decided by their group alone, with no check on the field.
    default:
        // The other pages are written whole.
        return request.Includes(ProbeConfigGroupOf(diff.eSection));
    }
    // Several names share one flag; for example, baud rate and parity both follow
    // bPortParamsChanged, so either counts as sent when the port parameters changed.
    for (const FIELDFLAGSTRUCT& flag : FIELD_FLAGS)
        if (flag.svField == diff.strField)
            return request.*flag.pbSent && (flag.bOvinToo || !request.bOvin);
    // A field that matches no row is taken as not sent.
    return false;
}

std::vector<CONFIGDIFFSTRUCT> CWrittenFields::OnlySent(const WRITEREQUESTSTRUCT& request,
                                                       std::vector<CONFIGDIFFSTRUCT> diffs) {
    // Removes the unsent differences in place, keeps the order of the rest, and returns the copy
    // that was taken by value.
    std::erase_if(diffs, [&request](const CONFIGDIFFSTRUCT& diff) { return !Sent(request, diff); });
    return diffs;
}
