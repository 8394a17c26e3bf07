/*
 * Turns a checked configuration file into a write for one probe, together with the backup before
 * and after and their differences. `Prepare` copies the probe's read values into applied, then
 * runs each section the profile writes and the probe presented through its Apply helper. Each
 * helper changes applied in place and sets the request's change flags and group bits. Sensors and
 * outputs instead collect only the changed records into the request. The request's configuration
 * is then rebuilt from applied, with those two change lists put back. An address from the file is
 * set last, and the expected backup is built from applied. Notes for the user gather along the
 * way.
 */
#include "controller/CRestoreWrite.h"

#include "controller/CProbeWorkflows.h"
#include "controller/CSdi12Workflows.h"
#include "model/SensorKind.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Returns a pointer into aRows for the first row with the sensor's type and address, or nullptr;
// the pointer is only used while aRows keeps its size.
SENSORINFOSTRUCT* RowOf(std::vector<SENSORINFOSTRUCT>& aRows, const SENSORINFOSTRUCT& sensor) {
    for (SENSORINFOSTRUCT& row : aRows)
        if (row.bySensorType == sensor.bySensorType && row.byAddress == sensor.byAddress)
            return &row;
    return nullptr;
}

// Returns the probe's output with the same output number, or nullptr.
SENSOROPINFOSTRUCT* OutputOf(std::vector<SENSOROPINFOSTRUCT>& aOutputs, std::uint8_t byOutput) {
    for (SENSOROPINFOSTRUCT& output : aOutputs)
        if (output.byOutput == byOutput)
            return &output;
    return nullptr;
}

bool Contains(const std::vector<std::uint8_t>& abyList, std::uint8_t by) {
    return std::find(abyList.begin(), abyList.end(), by) != abyList.end();
}

// A Tamlet level is written through its SDI-12 commands, which carry only part of each record: the
// moisture counts and equation (its depth only where the probe reported one), the salinity counts
// and D, and the temperature's A and C. Everything else stays as the probe has it.
SENSORINFOSTRUCT TamletRow(const SENSORINFOSTRUCT& probeRow, const SENSORINFOSTRUCT& fileSensor,
                           const std::vector<std::uint8_t>& abyDepthEditable) {
    SENSORINFOSTRUCT row = probeRow;
    switch (probeRow.bySensorType) {
    case SENSOR_TYPE_MOISTURE:
        // A depth is taken only for moisture addresses in abyDepthEditable, clamped to the allowed
        // range; otherwise the probe's depth stays.
        if (Contains(abyDepthEditable, probeRow.byAddress))
            row.fDepth = ClampSensorDepth(fileSensor.fDepth);
        row.fA = fileSensor.fA;
        row.fB = fileSensor.fB;
        row.fC = fileSensor.fC;
        // A moisture row also takes the counts and D below, like salinity.
        [[fallthrough]];
    case SENSOR_TYPE_SALINITY:
        row.wAirCount = fileSensor.wAirCount;
        row.wWaterCount = fileSensor.wWaterCount;
        // A file sensor without D leaves the probe's D.
        if (SensorHasD(fileSensor))
            row.fD = fileSensor.fD;
        break;
    case SENSOR_TYPE_TEMPERATURE:
        row.fA = fileSensor.fA;
        row.fC = fileSensor.fC;
        break;
    default:
        break;
    }
    return row;
}

// The file's sensors over the probe's rows; the rows that change go into the write list.
int ApplySensors(const CONFIGFILESTRUCT& file, const PROBEPROFILESTRUCT& profile,
                 const std::vector<std::uint8_t>& abyDepthEditable, PROBECONFIGSTRUCT& applied,
                 WRITEREQUESTSTRUCT& request) {
    // Counts the file's sensors that have no row on the probe; they are skipped, not refused.
    int nSkipped = 0;
    std::vector<SENSORINFOSTRUCT>& aRows = applied.sensors.aSensors;
    for (const SENSORINFOSTRUCT& fileSensor : file.aSensors) {
        SENSORINFOSTRUCT* pRow = RowOf(aRows, fileSensor);
        if (pRow == nullptr) {
            ++nSkipped;
            continue;
        }
        // SDI-12 path: only the command-carried fields change, and only a row that differs
        // afterwards is written.
        if (!profile.Driver().KeepsWholeSensorRecords()) {
            const SENSORINFOSTRUCT row = TamletRow(*pRow, fileSensor, abyDepthEditable);
            if (!(row == *pRow)) {
                *pRow = row;
                request.config.sensors.aSensors.push_back(row);
            }
            continue;
        }
        // Whole-record path: the row starts as the probe's, so fields the file does not set stay.
        SENSORINFOSTRUCT row = *pRow;
        // A salinity sensor keeps no depth of its own: the probe goes on reporting its place.
        if (row.bySensorType != SENSOR_TYPE_SALINITY)
            row.fDepth = ClampSensorDepth(fileSensor.fDepth);
        row.wWaterCount = fileSensor.wWaterCount;
        row.wAirCount = fileSensor.wAirCount;
        row.fA = fileSensor.fA;
        row.fB = fileSensor.fB;
        row.fC = fileSensor.fC;
        // A file without D leaves the probe's D in place; only kinds with counts carry one.
        if (SensorKindHasCounts(row.bySensorType) && SensorHasD(fileSensor))
            row.fD = fileSensor.fD;
        row.bTotal = fileSensor.bTotal;
        // The kind's rules run before the comparison, so a file value those rules override does
        // not count as a change.
        ApplySensorKindRules(row);
        // The record length follows from type and whether D is present, so gaining or losing D
        // changes the length too.
        row.byRecordLength = SensorRecordLength(row.bySensorType, SensorHasD(row));
        if (row == *pRow)
            continue;
        *pRow = row;
        SENSORINFOSTRUCT toWrite = row;
        // applied keeps the salinity row's reported depth for the expected backup, while the
        // record sent carries 0.
        if (toWrite.bySensorType == SENSOR_TYPE_SALINITY)
            toWrite.fDepth = 0.0f;
        request.config.sensors.aSensors.push_back(toWrite);
    }
    // Runs over every row after all file sensors are applied. Each moisture row's depth is copied
    // to the rows at its address plus SALINITY_OFFSET and plus TAMLET_TEMPERATURE_OFFSET. These
    // copies change applied only, not the write list, so the expected backup shows where the probe
    // will report those sensors.
    if (!profile.Driver().KeepsWholeSensorRecords()) {
        // A Tamlet level has one depth: its salinity and temperature sensors report the moisture's.
        for (const SENSORINFOSTRUCT& moisture : aRows) {
            if (moisture.bySensorType != SENSOR_TYPE_MOISTURE)
                continue;
            for (SENSORINFOSTRUCT& row : aRows)
                if (row.byAddress == moisture.byAddress + CSdi12Workflows::SALINITY_OFFSET ||
                    row.byAddress == moisture.byAddress + CSdi12Workflows::TAMLET_TEMPERATURE_OFFSET)
                    row.fDepth = moisture.fDepth;
        }
    }
    // Nothing changed means no sensors group and no total list in the write.
    if (!request.config.sensors.aSensors.empty()) {
        request.dwGroups |= PROBECONFIG_SENSORS;
        request.config.sensors.bPresent = true;
        if (!profile.Driver().KeepsWholeSensorRecords())
            return nSkipped; // no total-moisture list over SDI-12
        // The write sends the whole total-moisture list after the records.
        std::vector<std::uint8_t>& abyTotal = applied.sensors.abyTotalAddresses;
        // The list is rebuilt from all rows, changed or not, so it covers every moisture row with
        // bTotal set, in row order.
        abyTotal.clear();
        for (const SENSORINFOSTRUCT& row : aRows)
            if (row.bySensorType == SENSOR_TYPE_MOISTURE && row.bTotal != 0)
                abyTotal.push_back(row.byAddress);
        request.config.sensors.abyTotalAddresses = abyTotal;
    }
    return nSkipped;
}

// Outputs the probe lacks are skipped. An output goes into the write only when it differs from the
// probe's. The sensors group bit is set only when something changed.
void ApplyOutputs(const CONFIGFILESTRUCT& file, PROBECONFIGSTRUCT& applied, WRITEREQUESTSTRUCT& request) {
    for (const SENSOROPINFOSTRUCT& fileOutput : file.aOutputs) {
        SENSOROPINFOSTRUCT* pOutput = OutputOf(applied.outputs.aOutputs, fileOutput.byOutput);
        if (pOutput == nullptr)
            continue;
        SENSOROPINFOSTRUCT output = fileOutput;
        // Because the type is the probe's, a file from a different output type differs only where
        // settings differ.
        output.dwOutputType = pOutput->dwOutputType; // the kind is the probe's, not a setting
        if (output == *pOutput)
            continue;
        *pOutput = output;
        request.config.outputs.aOutputs.push_back(output);
    }
    if (!request.config.outputs.aOutputs.empty()) {
        request.dwGroups |= PROBECONFIG_OUTPUTS;
        request.config.outputs.bPresent = true;
    }
}

// The logger ID always comes from the file. The change flags come from comparing the result with a
// snapshot taken first, so a copied value equal to the probe's sets no flag. The group bit is set
// only if some flag is true.
void ApplyLogger(const INTERNETSETTINGSSTRUCT& fileSettings, const PROBEPROFILESTRUCT& profile,
                 PROBECONFIGSTRUCT::LOGGERSTRUCT& logger, WRITEREQUESTSTRUCT& request) {
    const INTERNETSETTINGSSTRUCT before = logger.settings;
    INTERNETSETTINGSSTRUCT& s = logger.settings;
    s.strLoggerId = fileSettings.strLoggerId;
    // An Ovin keeps its modem settings to itself: the write leaves them out, so they stay.
    if (!profile.plan.bOvin) {
        s.nConnectionTimeout = fileSettings.nConnectionTimeout;
        s.nResponseTimeout = fileSettings.nResponseTimeout;
        s.strDestinationUrl = fileSettings.strDestinationUrl;
        s.byBaudRate = fileSettings.byBaudRate;
        s.byParity = fileSettings.byParity;
        s.nUploadCount = fileSettings.nUploadCount;
        // "No dial-in" is nothing a probe could store.
        if (fileSettings.nUptime >= 0)
            s.nUptime = fileSettings.nUptime;
    }
    request.bLoggerIdChanged = s.strLoggerId != before.strLoggerId;
    request.bConnectionTimeoutChanged = s.nConnectionTimeout != before.nConnectionTimeout;
    request.bResponseTimeoutChanged = s.nResponseTimeout != before.nResponseTimeout;
    request.bUrlChanged = s.strDestinationUrl != before.strDestinationUrl;
    request.bPortParamsChanged = s.byBaudRate != before.byBaudRate || s.byParity != before.byParity;
    request.bSampleCountChanged = s.nUploadCount != before.nUploadCount;
    request.bUptimeChanged = s.nUptime != before.nUptime;

    // The origin travels as a date; a file without a usable one leaves the probe's.
    request.bSampleOriginSupported = (profile.identity.dwCapabilities & CAP_SAMPLE_ORIGIN) != 0;
    ZELP2DATETIMESTRUCT origin;
    // The origin is taken only when the probe has the capability, the text differs, and it parses.
    // It is stored as the text SampleOriginText produces. So a file origin that differs from the
    // probe's only in how it is written comes back as the same text, and its flag stays false.
    if (request.bSampleOriginSupported && fileSettings.strUploadOrigin != before.strUploadOrigin &&
        CProbeWorkflows::SampleOriginFromText(fileSettings.strUploadOrigin, origin)) {
        std::string strOrigin;
        if (CProbeWorkflows::SampleOriginText(origin, strOrigin)) {
            s.strUploadOrigin = strOrigin;
            logger.sampleOrigin = origin;
            logger.bSampleOriginEmpty = false;
            request.bSampleOriginChanged = s.strUploadOrigin != before.strUploadOrigin;
        }
    }
    const bool bAny = request.bLoggerIdChanged || request.bConnectionTimeoutChanged ||
                      request.bResponseTimeoutChanged || request.bUrlChanged || request.bPortParamsChanged ||
                      request.bSampleCountChanged || request.bUptimeChanged || request.bSampleOriginChanged;
    if (bAny)
        request.dwGroups |= PROBECONFIG_LOGGER;
}

// Pair copies a command and its response from the file and reports whether either differed. On an
// Ovin, the username, password, init, connect and disconnect flags are not set here.
void ApplyNetwork(const NETWORKSETTINGSSTRUCT& fileSettings, bool bOvin, NETWORKSETTINGSSTRUCT& s,
                  WRITEREQUESTSTRUCT& request) {
    const NETWORKSETTINGSSTRUCT before = s;
    const auto Pair = [](std::string& strCommand, std::string& strResponse, const std::string& strFileCommand,
                         const std::string& strFileResponse) {
        const bool bChanged = strCommand != strFileCommand || strResponse != strFileResponse;
        strCommand = strFileCommand;
        strResponse = strFileResponse;
        return bChanged;
    };
    // The dial-in strings are written to every family; the rest not to an Ovin.
    if (!bOvin) {
        request.bUsernameChanged = before.strUsername != fileSettings.strUsername;
        request.bPasswordChanged = before.strPassword != fileSettings.strPassword;
        s.strUsername = fileSettings.strUsername;
        s.strPassword = fileSettings.strPassword;
        request.bInitChanged =
            Pair(s.strInit, s.strInitResponse, fileSettings.strInit, fileSettings.strInitResponse);
        request.bConnectChanged = Pair(s.strConnect, s.strConnectResponse, fileSettings.strConnect,
                                       fileSettings.strConnectResponse);
        request.bDisconnectChanged = Pair(s.strDisconnect, s.strDisconnectResponse,
                                          fileSettings.strDisconnect, fileSettings.strDisconnectResponse);
    }
    // The dial-in enable and disable pairs are applied for every family, Ovin included.
    request.bDialInEnableChanged = Pair(s.strTelemEnable, s.strTelemEnableResponse,
                                        fileSettings.strTelemEnable, fileSettings.strTelemEnableResponse);
    request.bDialInDisableChanged = Pair(s.strTelemDisable, s.strTelemDisableResponse,
                                         fileSettings.strTelemDisable, fileSettings.strTelemDisableResponse);
    if (request.bUsernameChanged || request.bPasswordChanged || request.bInitChanged ||
        request.bConnectChanged || request.bDisconnectChanged || request.bDialInEnableChanged ||
        request.bDialInDisableChanged)
        request.dwGroups |= PROBECONFIG_NETWORK;
}

// Each value is written only where the probe showed it. Flags come from comparing against the
// snapshot, so a file repeating the probe's values sets no power group. `Prepare` must set
// bDuonOrKavri and bHasInputsPage before this runs.
void ApplyPower(const CONFIGFILESTRUCT& file, const PROBEPROFILESTRUCT& profile,
                PROBECONFIGSTRUCT::POWERSTRUCT& power, WRITEREQUESTSTRUCT& request) {
    const std::uint32_t dwCaps = profile.identity.dwCapabilities;
    const PROBECONFIGSTRUCT::POWERSTRUCT before = power;
    if (file.supply) {
        // Only the thresholds the probe showed can be written; the others stay as read.
        if ((dwCaps & CAP_VOLTAGE_1) != 0 && power.aVoltages[1].bRead)
            power.supply.fDisableProbe = file.supply->fDisableProbe;
        if ((dwCaps & CAP_VOLTAGE_1) != 0 && power.aVoltages[2].bRead)
            power.supply.fEnableProbe = file.supply->fEnableProbe;
        // bTelemetryShown is set only when the file has a supply section.
        request.bTelemetryShown = (dwCaps & CAP_VOLTAGE_3) != 0;
        if (request.bTelemetryShown && power.aVoltages[3].bRead)
            power.supply.fDisableTelem = file.supply->fDisableTelem;
        if (request.bDuonOrKavri && power.bTransferMethodRead)
            power.supply.bLowerThreshold = file.supply->bLowerThreshold != 0 ? 1 : 0;
    }
    // The log flags are replaced whole, and only when the probe has an inputs page and its flags
    // were read.
    if (file.powerLog && request.bHasInputsPage && power.bLogFlagsRead)
        power.logFlags = *file.powerLog;
    request.bDisableProbeChanged = !FloatsMatch(power.supply.fDisableProbe, before.supply.fDisableProbe);
    request.bEnableProbeChanged = !FloatsMatch(power.supply.fEnableProbe, before.supply.fEnableProbe);
    request.bDisableTelemChanged = !FloatsMatch(power.supply.fDisableTelem, before.supply.fDisableTelem);
    request.bLowerThresholdChanged = !FlagsMatch(power.supply.bLowerThreshold, before.supply.bLowerThreshold);
    request.bLogFlagsChanged = !(power.logFlags == before.logFlags);
    if (request.bDisableProbeChanged || request.bEnableProbeChanged || request.bDisableTelemChanged ||
        request.bLowerThresholdChanged || request.bLogFlagsChanged)
        request.dwGroups |= PROBECONFIG_POWER;
}

// Measures first with a null buffer, then writes into a string of exactly that length. The size
// passed is one more, for the terminator. A negative measure gives an empty string.
std::string Printf2(const char* pszFormat, const std::string& strA, const std::string& strB) {
    const int nSize = std::snprintf(nullptr, 0, pszFormat, strA.c_str(), strB.c_str());
    std::string strOut(static_cast<std::size_t>(nSize > 0 ? nSize : 0), '\0');
    std::snprintf(strOut.data(), strOut.size() + 1, pszFormat, strA.c_str(), strB.c_str());
    return strOut;
}

} // namespace

// Passes the probe's serial number, logger ID and address to CBackupRestore, which may change file
// (taken by reference); returns whether the probe's identity was kept.
bool CRestoreWrite::KeepIdentity(const PROBEPROFILESTRUCT& profile, const PROBECONFIGSTRUCT& values,
                                 CONFIGFILESTRUCT& file, bool bIncludeIdentity) {
    return CBackupRestore::KeepProbeIdentity(file, profile.identity.strSerialNumber,
                                             CProbeConfigPlan::LoggerId(values), profile.identity.wAddress,
                                             bIncludeIdentity);
}

// Empty when the file is not from another probe; otherwise names the file's serial, or "(unknown)"
// when it has none, and this probe's serial.
std::string CRestoreWrite::IdentityNote(const PROBEIDENTITYSTRUCT& identity, const CONFIGFILESTRUCT& file) {
    if (!CBackupRestore::FileIsFromAnotherProbe(file, identity.strSerialNumber))
        return std::string();
    const std::string strFileSerial = file.probe ? file.probe->strSerial : std::string();
    return Printf2(IDENTITY_KEPT_TEXT, strFileSerial.empty() ? "(unknown)" : strFileSerial,
                   identity.strSerialNumber);
}

// file is a copy, so KeepIdentity's changes stay within this call.
RESTOREWRITESTRUCT CRestoreWrite::Prepare(const PROBEPROFILESTRUCT& profile, const PROBECONFIGSTRUCT& values,
                                          CONFIGFILESTRUCT file, bool bIncludeIdentity,
                                          bool bTakeOtherOutputType,
                                          const std::vector<std::uint8_t>& abyDepthEditable) {
    RESTOREWRITESTRUCT out;
    const PROBEIDENTITYSTRUCT& identity = profile.identity;
    const std::uint32_t dwGroups = CProbeConfigPlan::Groups(profile);
    // The current backup is taken from the unmodified values, before anything is applied.
    out.current = CProbeConfigPlan::Backup(profile, values);

    out.bIdentityKept = KeepIdentity(profile, values, file, bIncludeIdentity);
    if (out.bIdentityKept)
        out.astrNotes.push_back(IdentityNote(identity, file));

    PROBECONFIGSTRUCT& applied = out.applied;
    applied = values;
    WRITEREQUESTSTRUCT& request = out.request;
    // These request fields are set before the Apply helpers, which read them (ApplyPower reads
    // bDuonOrKavri and bHasInputsPage).
    request.bOvin = profile.plan.bOvin;
    request.bDuonOrKavri = profile.plan.bDuon || profile.plan.bKavri;
    request.bHasInputsPage = profile.plan.bInputs;
    request.bClockSupported = profile.plan.bClockSupported;
    request.bIntervalSupported = profile.plan.bIntervalSupported;

    if ((dwGroups & PROBECONFIG_SENSORS) != 0 && values.sensors.bPresent) {
        out.nFileSensorsSkipped = ApplySensors(file, profile, abyDepthEditable, applied, request);
        if (out.nFileSensorsSkipped > 0)
            out.astrNotes.push_back(std::to_string(out.nFileSensorsSkipped) +
                                    " sensor(s) of the file are not on the probe and were left out.");
    }

    if ((dwGroups & PROBECONFIG_OUTPUTS) != 0 && values.outputs.bPresent && !file.aOutputs.empty()) {
        RESTORETARGETSTRUCT target;
        target.bOutputsPage = true;
        target.dwOutputType = profile.probeClass.dwOutputType;
        const RESTOREPLANSTRUCT plan = CBackupRestore::PlanRestore(file, target);
        // Outputs load when the plan allows it, or when it asks about the output type and the
        // caller agreed. When it asks without consent, they are skipped with a note; otherwise
        // nothing happens and no note is added.
        if (plan.bLoadOutputs || (plan.bAskOutputType && bTakeOtherOutputType)) {
            ApplyOutputs(file, applied, request);
        } else if (plan.bAskOutputType) {
            out.bOutputsSkipped = true;
            out.astrNotes.push_back(OUTPUTS_SKIPPED_TEXT);
        }
    }

    // An invalid or unreadable interval is left out silently here; CRestoreFileCheck reports it.
    if ((dwGroups & PROBECONFIG_CLOCK) != 0 && values.clock.bPresent && file.clockInterval &&
        request.bIntervalSupported && values.clock.bIntervalRead &&
        ClockIntervalValid(file.clockInterval->dwInterval)) {
        request.bIntervalChanged = file.clockInterval->dwInterval != values.clock.interval.dwInterval;
        applied.clock.interval = *file.clockInterval;
        if (request.bIntervalChanged)
            request.dwGroups |= PROBECONFIG_CLOCK;
    }

    if ((dwGroups & PROBECONFIG_MODBUS) != 0 && values.modbus.bPresent && file.modbus) {
        MODBUSSETTINGSSTRUCT settings = *file.modbus;
        // Fields the probe did not present are zeroed before the comparison and the applied copy.
        if (!values.modbus.bTurnaroundPresent)
            settings.wTurnaroundMs = 0;
        if (!values.modbus.bSampleDelayPresent)
            settings.dwSampleDelay = 0;
        if (!(settings == values.modbus.settings))
            request.dwGroups |= PROBECONFIG_MODBUS;
        applied.modbus.settings = settings;
    }

    if ((dwGroups & PROBECONFIG_LOGGER) != 0 && values.logger.bPresent && file.internet)
        ApplyLogger(*file.internet, profile, applied.logger, request);

    if ((dwGroups & PROBECONFIG_NETWORK) != 0 && values.network.bPresent && file.network)
        ApplyNetwork(*file.network, profile.plan.bOvin, applied.network.settings, request);

    if ((dwGroups & PROBECONFIG_INPUTS) != 0 && values.inputs.bPresent && file.kavri) {
        if (!(*file.kavri == values.inputs.settings))
            request.dwGroups |= PROBECONFIG_INPUTS;
        applied.inputs.settings = *file.kavri;
    }

    // No file-section test here: ApplyPower checks supply and powerLog itself.
    if ((dwGroups & PROBECONFIG_POWER) != 0 && values.power.bPresent)
        ApplyPower(file, profile, applied.power, request);

    // The write takes its values from the applied records; the flags above say which go out.
    const PROBECONFIGSTRUCT::SENSORSSTRUCT sensorsToWrite = request.config.sensors;
    const PROBECONFIGSTRUCT::OUTPUTSSTRUCT outputsToWrite = request.config.outputs;
    // Every other group is written from applied as a whole, gated by dwGroups and the change
    // flags. Sensors and outputs get back the change-only lists built above.
    request.config = applied;
    request.config.sensors = sensorsToWrite;
    request.config.outputs = outputsToWrite;

    // Tamlet and XKRD probes take their address from the file (as the window's restore does),
    // unless the identity rule above kept this probe's own.
    PROBEPROFILESTRUCT expectedProfile = profile;
    // The address is considered only when the file's probe section gives a different one. If
    // KeepIdentity already set the probe's own address, this test fails.
    if (profile.TakesBackupAddress() && file.probe && file.probe->nAddress != identity.wAddress) {
        const int nAddress = file.probe->nAddress;
        // A character address must be 1 to 127 and alphanumeric. For example, 65 passes and 0 does
        // not; other drivers use ProbeAddressValid.
        const bool bValid = profile.Driver().CharacterAddress()
                                ? nAddress > 0 && nAddress < 128 && std::isalnum(nAddress) != 0
                                : ProbeAddressValid(nAddress);
        if (bValid) {
            request.wNewAddress = static_cast<std::uint16_t>(nAddress);
            expectedProfile.identity.wAddress = static_cast<std::uint16_t>(nAddress);
        } else {
            out.astrNotes.push_back("The file's probe address " +
                                    CConfigDiff::AddressText(nAddress, profile.Driver().CharacterAddress()) +
                                    " is not one this probe can take; the address stays.");
        }
    }

    // expected uses the new address as well as applied, so the differences include an address
    // change.
    out.expected = CProbeConfigPlan::Backup(expectedProfile, applied);
    out.changes = CConfigDiff::Compare(out.current, out.expected, profile.CharacterAddress());
    return out;
}
