/*
 * Runs the probe workflows on the worker thread (reading and writing the settings groups, writing
 * the APN settings, auto-detecting sensors, live sensor queries and single raw readings) and
 * reports every result through the session's listener. Each probe request goes through the
 * session's operation runner, and the answer is then read from the runner's response. A read fills
 * m_read group by group and posts each group that completes. Rejected items are collected in
 * m_rejected for the final report. Every step checks the run and abort flags before and between
 * requests, so a failure or a stop ends a workflow at the next check instead of sending more to
 * the probe.
 */
#include "controller/CProbeWorkflows.h"

#include "controller/ProbeConfigGroups.h"

#include "link/CZelp2Decode.h"
#include "link/EZelp2Operation.h"
#include "resources/CStringTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>

namespace {

using enum EZelp2Operation;

// Turns an operation enumerator into the number the runner and the decoders expect.
constexpr int Op(EZelp2Operation eOperation) {
    return Zelp2OperationNumber(eOperation);
}

// Indexed by month minus one. SampleOriginText writes these names, and SampleOriginFromText
// matches them without regard to case.
constexpr std::array<const char*, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// How long QueryWorker sleeps between looks while the time-out latch is set.
constexpr std::chrono::milliseconds LATCH_LOOK{1};

// Keeps the wait cursor up while a workflow holds the probe.
class CBusyScope {
public:
    // Sets the busy flag for the scope's lifetime; the destructor clears it on every exit from the
    // workflow, early returns included.
    explicit CBusyScope(CControllerFlags& flags) : m_flags(flags) { m_flags.m_bBusy.store(true); }
    ~CBusyScope() { m_flags.m_bBusy.store(false); }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    CControllerFlags& m_flags;
};

// Turns seconds into milliseconds for the time-out settings. The clamp keeps the product inside 32
// bits: 30 gives 30000, -5 gives 0, and 5,000,000 is capped at 4,000,000 and gives 4,000,000,000.
std::uint32_t Milliseconds(int nSeconds) {
    return static_cast<std::uint32_t>(std::clamp(nSeconds, 0, 4'000'000)) * 1000u;
}

} // namespace

// Caches references to the session's runner, engine, listener and flags so the workflows reach
// them directly. m_localTime starts as LocalNow, and that is where a synchronised clock write gets
// its time.
CProbeWorkflows::CProbeWorkflows(CProbeSession& session)
    : m_session(session), m_runner(session.Runner()), m_engine(session.Engine()),
      m_listener(session.Listener()), m_flags(session.Flags()), m_localTime(&CProbeWorkflows::LocalNow) {}

// --- small helpers ---

bool CProbeWorkflows::MayGoOn() const {
    // The same test the session uses: the run flag is set and the abort flag is clear. Every step
    // checks it before sending more.
    return m_flags.m_bRun.load() && !m_flags.m_bAbort.load();
}

void CProbeWorkflows::PostProgress(unsigned nStringId) {
    m_listener.OnProgressText(nStringId);
}

// Returns the runner's result; on success the probe's answer is in m_runner.Response() until the
// next request.
bool CProbeWorkflows::Run(int nOperation, const ZELP2REQUESTSTRUCT& request, unsigned nStatusId) {
    return m_runner.RunWithStatus(nOperation, request, nStatusId);
}

// Looks only at the status of the latest transaction, so it has to be asked right after the Run it
// concerns.
bool CProbeWorkflows::LastRejected() const {
    // An accepted rejection carries REJ without RSP; the engine then handed over the item's byte.
    const std::uint32_t dwStatus = m_engine.LastStatus();
    return (dwStatus & CTransactionEngine::STATUS_REJ) != 0 &&
           (dwStatus & CTransactionEngine::STATUS_RSP) == 0;
}

// Records the first response byte as the rejected item's number. An empty response adds nothing,
// and once the list holds LIST_MAX entries further rejections are dropped.
void CProbeWorkflows::AddRejected(std::vector<std::uint8_t>& abyList) {
    const std::vector<std::uint8_t>& response = m_runner.Response();
    if (!response.empty() && abyList.size() < REJECTEDITEMSSTRUCT::LIST_MAX)
        abyList.push_back(response[0]);
}

// Copies only this group's fields out of m_read into a fresh structure and marks them present
// before reporting. A group without a descriptor is not reported.
void CProbeWorkflows::PostGroup(EProbeConfigGroup eGroup) {
    const PROBECONFIGGROUPSTRUCT* pGroup = ProbeConfigGroup(eGroup);
    if (pGroup == nullptr)
        return;
    PROBECONFIGSTRUCT values;
    pGroup->Copy(m_read, values);
    pGroup->MarkPresent(values);
    m_listener.OnGroupRead(eGroup, values);
}

// --- the steps of each settings group ---

std::span<const CProbeWorkflows::GROUPSTEPSSTRUCT> CProbeWorkflows::WriteOrder() {
    // The order the groups go out in. The clock goes first: it is set to the second, right after the
    // probe was identified.
    static constexpr std::array<GROUPSTEPSSTRUCT, PROBECONFIG_GROUPS.size()> STEPS = {{
        {PROBECONFIG_CLOCK, &CProbeWorkflows::ReadClock, &CProbeWorkflows::WriteClock},
        {PROBECONFIG_ADDRESS, nullptr, &CProbeWorkflows::WriteAddress},
        {PROBECONFIG_SENSORS, &CProbeWorkflows::ReadSensors, &CProbeWorkflows::WriteSensors},
        {PROBECONFIG_OUTPUTS, &CProbeWorkflows::ReadOutputs, &CProbeWorkflows::WriteOutputs},
        {PROBECONFIG_MODBUS, &CProbeWorkflows::ReadModbus, &CProbeWorkflows::WriteModbus},
        {PROBECONFIG_LOGGER, &CProbeWorkflows::ReadLogger, &CProbeWorkflows::WriteLogger},
        {PROBECONFIG_NETWORK, &CProbeWorkflows::ReadNetwork, &CProbeWorkflows::WriteNetwork},
        {PROBECONFIG_INPUTS, &CProbeWorkflows::ReadInputs, &CProbeWorkflows::WriteInputs},
        {PROBECONFIG_POWER, &CProbeWorkflows::ReadPower, &CProbeWorkflows::WritePower},
    }};
    // Every described group has exactly one row, so a read and a write cover the same groups.
    static_assert(std::ranges::all_of(PROBECONFIG_GROUPS, [](const PROBECONFIGGROUPSTRUCT& group) {
        // Checked at compile time: adding a group to PROBECONFIG_GROUPS without a row here, or
        // with two rows, fails the build.
        return std::ranges::count(STEPS, group.eGroup, &GROUPSTEPSSTRUCT::eGroup) == 1;
    }));
    // STEPS is static, so the span stays valid after the call.
    return STEPS;
}

// Dereferences the found row without an end check. This relies on the static_assert above, which
// holds for every group listed in PROBECONFIG_GROUPS.
const CProbeWorkflows::GROUPSTEPSSTRUCT& CProbeWorkflows::GroupSteps(EProbeConfigGroup eGroup) {
    const std::span<const GROUPSTEPSSTRUCT> steps = WriteOrder();
    return *std::ranges::find(steps, eGroup, &GROUPSTEPSSTRUCT::eGroup);
}

// --- read ---

bool CProbeWorkflows::ReadWorker(const READREQUESTSTRUCT& request) {
    // Marks the workflow busy for the whole read.
    CBusyScope busy(m_flags);
    // Both results are reset so nothing from an earlier read is posted or reported again.
    m_read = PROBECONFIGSTRUCT{};
    m_rejected = REJECTEDITEMSSTRUCT{};
    PostProgress(IDS_GETTING_CONFIGURATION);

    // A failed identification clears the run flag, so the group loop below stops at its first
    // check.
    const bool bIdentified = m_session.Identify(IDENTIFY_BEFORE_READ);
    // The address group needs no request of its own; it is taken from the identity the
    // identification just filled in.
    if (bIdentified && request.Includes(PROBECONFIG_ADDRESS)) {
        m_read.address.probe.nAddress = m_session.Identity().wAddress;
        m_read.address.probe.strSerial = m_session.Identity().strSerialNumber;
        PostGroup(PROBECONFIG_ADDRESS);
    }

    // The groups in the order the descriptors list them; the address came with the identification.
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS) {
        const GROUPSTEPSSTRUCT& steps = GroupSteps(group.eGroup);
        // Skips groups without a read step; at present that is the address, which was posted
        // above.
        if (steps.pRead == nullptr)
            continue;
        if (!MayGoOn())
            break;
        // A group is posted only when its step returns true; a step that stops half-way leaves
        // partial values in m_read that are never posted.
        if (request.Includes(group.eGroup) && (this->*steps.pRead)(request))
            PostGroup(group.eGroup);
    }

    // A failure that cleared the run flag half-way is no successful read either.
    const bool bSucceeded = bIdentified && MayGoOn();
    // The rejected items collected by the sensor and output loops travel with the final result.
    m_listener.OnReadFinished(bSucceeded, false, m_rejected);
    return bSucceeded;
}

// Asks for item 0 of the sensor configuration, which carries the sensor count. bExtended is both
// input and output. A rejected count request yields a count of 0 but still returns true; only a
// failed request returns false.
bool CProbeWorkflows::ReadSensorCount(bool& bExtended, std::uint8_t& byCount) {
    byCount = 0;
    if (!Run(Op(GetSensorConfig), ZELP2REQUESTSTRUCT(0, bExtended)))
        return false;
    // Example: with bExtended true, a rejection or an answer that is not a count leads to one more
    // request in the plain format, and bExtended stays false for the caller's per-sensor requests.
    if (bExtended && (LastRejected() || !CZelp2Decode::IsSensorCountAnswer(m_runner.Response()))) {
        // Older firmware does not know the extended format; it stays off for the later requests.
        bExtended = false;
        if (!Run(Op(GetSensorConfig), ZELP2REQUESTSTRUCT(0, bExtended)))
            return false;
    }
    // A count that does not decode also yields 0, so the caller's loop then runs no times.
    if (!LastRejected())
        byCount = CZelp2Decode::ItemCount(m_runner.Response()).value_or(0);
    return true;
}

// Reads the total-moisture configuration first, because the sensor decoder uses those addresses to
// interpret each record. Then it reads the count and the sensors 1 to count. Example: with a count
// of 3 and item 2 rejected, items 1 and 3 are stored and reported, and item 2's byte goes to
// m_rejected.abySensors.
bool CProbeWorkflows::ReadSensors(const READREQUESTSTRUCT& request) {
    PROBECONFIGSTRUCT::SENSORSSTRUCT& sensors = m_read.sensors;
    if (!Run(Op(GetTotalMoistureConfig), 0))
        return false;
    // An answer that does not decode leaves the address list empty; that is not a failure.
    sensors.abyTotalAddresses =
        CZelp2Decode::TotalMoistureConfig(m_runner.Response()).value_or(std::vector<std::uint8_t>{});

    std::uint8_t byCount = 0;
    // The request only sets the starting format; ReadSensorCount may switch it off.
    bool bExtended = request.bExtendedFormat;
    if (!ReadSensorCount(bExtended, byCount))
        return false;
    sensors.bySensorCount = byCount;

    // A stop during the loop ends it early, and the MayGoOn result below then keeps the half-read
    // group from being posted.
    for (unsigned i = 1; i <= byCount && MayGoOn(); ++i) {
        m_listener.OnReadingSensor(static_cast<int>(i), byCount);
        if (!Run(Op(GetSensorConfig), ZELP2REQUESTSTRUCT(i, bExtended)))
            return false;
        if (LastRejected()) {
            AddRejected(m_rejected.abySensors);
            continue;
        }
        // The decoder refuses a record of another count, of an unknown kind or of a length that
        // does not match its kind; such a record is neither shown nor reported.
        auto sensor = CZelp2Decode::SensorConfig(m_runner.Response(), byCount, sensors.abyTotalAddresses);
        if (!sensor)
            continue;
        sensors.aSensors.push_back(*sensor);
        m_listener.OnSensorRecord(*sensor);
    }
    return MayGoOn();
}

// Two requests. A failed request fails the step, but an answer that does not decode only leaves
// bClockRead or bIntervalRead false.
bool CProbeWorkflows::ReadClock(const READREQUESTSTRUCT& /*request*/) {
    PROBECONFIGSTRUCT::CLOCKSTRUCT& clock = m_read.clock;
    PostProgress(IDS_READING_CLOCK);
    if (!Run(Op(GetClock), 0, IDS_READING_CLOCK))
        return false;
    if (const auto dateTime = CZelp2Decode::DateTime(m_runner.Response())) {
        clock.dateTime = *dateTime;
        clock.bClockRead = true;
    }
    if (!Run(Op(GetSamplingInterval), 0, IDS_READING_CLOCK))
        return false;
    if (const auto dwInterval = CZelp2Decode::Value32(m_runner.Response())) {
        clock.interval.dwInterval = *dwInterval;
        clock.bIntervalRead = true;
    }
    return MayGoOn();
}

// Item 0 carries the output count; items 1 to count carry the records. A rejected count means no
// outputs, the loop does not run, and the step still succeeds.
bool CProbeWorkflows::ReadOutputs(const READREQUESTSTRUCT& /*request*/) {
    PROBECONFIGSTRUCT::OUTPUTSSTRUCT& outputs = m_read.outputs;
    PostProgress(IDS_GETTING_OUTPUTS);
    if (!Run(Op(GetOutputConfig), 0, IDS_GETTING_OUTPUTS))
        return false;
    const std::uint8_t byCount =
        LastRejected() ? 0 : CZelp2Decode::ItemCount(m_runner.Response()).value_or(0);
    outputs.byOutputCount = byCount;
    for (unsigned i = 1; i <= byCount && MayGoOn(); ++i) {
        m_listener.OnReadingOutput(static_cast<int>(i), byCount);
        if (!Run(Op(GetOutputConfig), i))
            return false;
        if (LastRejected()) {
            // As with the sensors, a rejected output keeps the loop going and adds its byte to the
            // rejected list.
            AddRejected(m_rejected.abyOutputs);
            continue;
        }
        auto output = CZelp2Decode::OutputConfig(m_runner.Response(), byCount);
        if (!output)
            continue;
        outputs.aOutputs.push_back(*output);
        m_listener.OnOutputRecord(*output);
    }
    return MayGoOn();
}

// An answer that does not decode leaves the Modbus values at the defaults they got when m_read was
// reset.
bool CProbeWorkflows::ReadModbus(const READREQUESTSTRUCT& /*request*/) {
    if (!Run(Op(GetModbusSettings), 0, IDS_GETTING_MODBUS))
        return false;
    if (const auto modbus = CZelp2Decode::ModbusSettings(m_runner.Response())) {
        m_read.modbus.settings = modbus->settings;
        m_read.modbus.bTurnaroundPresent = modbus->bTurnaroundPresent;
        m_read.modbus.bSampleDelayPresent = modbus->bSampleDelayPresent;
    }
    return MayGoOn();
}

bool CProbeWorkflows::ReadLogger(const READREQUESTSTRUCT& /*request*/) {
    PROBECONFIGSTRUCT::LOGGERSTRUCT& logger = m_read.logger;
    // The modem must be idle and off before its settings are read.
    if (!Run(Op(Cancel), 0) || !Run(Op(SetTelemetryPower), 0))
        return false;
    PostProgress(IDS_READING_LOGGER);
    if (!Run(Op(GetServerResponse), 0, IDS_READING_LOGGER))
        return false;
    // An undecodable server response leaves the text empty.
    if (const auto response = CZelp2Decode::ServerResponse(m_runner.Response()))
        logger.strLastResponse = response->strText;

    // LoggerValue picks the field to fill from the operation number. The loop therefore needs no
    // per-operation code except for the dial-in case below.
    for (const EZelp2Operation eOperation :
         {GetLoggerId, GetConnectionTimeout, GetResponseTimeout, GetDestinationUrl, GetExtPortParameters,
          GetSampleCount, GetDialInUptime}) {
        if (!Run(Op(eOperation), 0, IDS_READING_LOGGER))
            return false;
        const bool bDecoded = CZelp2Decode::LoggerValue(Op(eOperation), m_runner.Response(), logger.settings);
        // A probe without dial-in answers "unsupported": its uptime is "none", not zero.
        if (eOperation == GetDialInUptime && !bDecoded)
            logger.settings.nUptime = INTERNET_NO_DIAL_IN;
    }

    // The origin is stored as read. bSampleOriginValid is true only when its date and time pass
    // SampleOriginText's checks, and that call also fills strUploadOrigin. An impossible date such
    // as 31 April is read but not valid.
    if (!Run(Op(GetSampleOrigin), 0, IDS_READING_LOGGER))
        return false;
    if (const auto origin = CZelp2Decode::DateTime(m_runner.Response())) {
        logger.sampleOrigin = *origin;
        logger.bSampleOriginRead = true;
        logger.bSampleOriginValid = SampleOriginText(*origin, logger.settings.strUploadOrigin);
    }
    return MayGoOn();
}

// The decoder's result is not checked: a value that does not decode is left as it was after the
// reset of m_read.
bool CProbeWorkflows::ReadNetwork(const READREQUESTSTRUCT& /*request*/) {
    PostProgress(IDS_READING_NETWORK);
    for (const EZelp2Operation eOperation :
         {GetNetworkUsername, GetNetworkPassword, GetInitStrings, GetConnectStrings, GetDisconnectStrings,
          GetDialInEnableStrings, GetDialInDisableStrings}) {
        if (!Run(Op(eOperation), 0, IDS_READING_NETWORK))
            return false;
        CZelp2Decode::NetworkValue(Op(eOperation), m_runner.Response(), m_read.network.settings);
    }
    return MayGoOn();
}

// Argument 0 returns the pulse input settings and argument 1 the temperature input settings;
// WriteInputs uses the same numbers.
bool CProbeWorkflows::ReadInputs(const READREQUESTSTRUCT& /*request*/) {
    PROBECONFIGSTRUCT::INPUTSSTRUCT& inputs = m_read.inputs;
    PostProgress(IDS_READING_INPUTS);
    if (!Run(Op(GetExtSensorSettings), 0, IDS_READING_INPUTS))
        return false;
    inputs.bPulseRead = CZelp2Decode::PulseSettings(m_runner.Response(), inputs.settings);
    if (!Run(Op(GetExtSensorSettings), 1, IDS_READING_INPUTS))
        return false;
    inputs.bTemperatureRead = CZelp2Decode::TemperatureSettings(m_runner.Response(), inputs.settings);
    return MayGoOn();
}

bool CProbeWorkflows::ReadPower(const READREQUESTSTRUCT& request) {
    PROBECONFIGSTRUCT::POWERSTRUCT& power = m_read.power;
    PostProgress(IDS_READING_POWER);

    // Measurement 2 is requested first and then fetched with the same argument, so the supply data
    // is fresh.
    if (request.bBatterySolar) {
        // The battery and solar values are measured on request, before the supply is read.
        if (!Run(Op(RequestExtSensorMeasurement), 2, IDS_READING_POWER) ||
            !Run(Op(GetExtSensorData), 2, IDS_READING_POWER))
            return false;
        if (const auto supply = CZelp2Decode::SupplyData(m_runner.Response())) {
            power.fBatteryVoltage = supply->fBattery;
            power.fSolarVoltage = supply->fSolarVoltage;
            power.fSolarCharge = supply->fSolarCharge;
        }
    }

    // Index 0 is always read. Indexes 1 and 2 are read only with the probe supply option, and 3
    // only with the telemetry option. Example: both options give 0, 1, 2, 3; neither gives only 0.
    std::vector<std::uint8_t> abyIndexes = {0};
    if (request.bProbeSupplyOption) {
        abyIndexes.push_back(1);
        abyIndexes.push_back(2);
    }
    if (request.bTelemetryOption)
        abyIndexes.push_back(3);
    for (const std::uint8_t byIndex : abyIndexes) {
        if (!Run(Op(GetVoltageSettings), byIndex, IDS_READING_POWER))
            return false;
        const auto voltage = CZelp2Decode::VoltageSetting(m_runner.Response());
        if (!voltage)
            continue;
        // A setting that does not decode leaves its slot as it was and skips the copy into the
        // named fields.
        power.aVoltages[byIndex] = {true, voltage->fValue, voltage->fMinimum, voltage->fMaximum};
        switch (byIndex) {
        case 0:
            power.fSupplyVoltage = voltage->fValue;
            break;
        case 1:
            power.supply.fDisableProbe = voltage->fValue;
            break;
        case 2:
            power.supply.fEnableProbe = voltage->fValue;
            break;
        // Index 3, the telemetry threshold.
        default:
            power.supply.fDisableTelem = voltage->fValue;
            break;
        }
    }

    // Argument 2 of the external sensor settings holds the power log flags; WritePower writes the
    // same group.
    if (request.bHasInputsPage) {
        if (!Run(Op(GetExtSensorSettings), 2, IDS_READING_POWER))
            return false;
        power.bLogFlagsRead = CZelp2Decode::PowerLogFlags(m_runner.Response(), power.logFlags);
    }
    if (request.bDuonOrKavri) {
        if (!Run(Op(GetTransferMethod), 0, IDS_READING_POWER))
            return false;
        if (const auto byMethod = CZelp2Decode::TransferMethod(m_runner.Response())) {
            power.byTransferMethod = *byMethod;
            power.bTransferMethodRead = true;
            // Only one bit becomes bLowerThreshold. The whole byte is kept in byTransferMethod so
            // WritePower can send the other bits back unchanged.
            power.supply.bLowerThreshold = CZelp2Decode::LowerThreshold(*byMethod) ? 1 : 0;
        }
    }
    return MayGoOn();
}

// --- write ---

bool CProbeWorkflows::WriteWorker(const WRITEREQUESTSTRUCT& request) {
    // Marks the workflow busy for the whole write.
    CBusyScope busy(m_flags);
    // Clears the rejected items of an earlier run before this write starts collecting them.
    m_rejected = REJECTEDITEMSSTRUCT{};
    m_session.Identify(IDENTIFY_BEFORE_WRITE); // a failure clears the run flag: nothing below is sent

    // Each step looks itself whether its group takes part; every step is tried, as a failure clears
    // the run flag and the later steps then send nothing.
    std::uint32_t dwFailed = PROBECONFIG_NONE;
    // Group values serve as bits, so dwFailed ends up with one bit for each step that returned
    // false.
    for (const GROUPSTEPSSTRUCT& steps : WriteOrder())
        if (!(this->*steps.pWrite)(request))
            dwFailed |= steps.eGroup;
    // Only the address, sensor and output results are reported separately; failures of the other
    // groups show only through bCutShort.
    const bool bAddressOk = (dwFailed & PROBECONFIG_ADDRESS) == 0;
    const bool bSensorsOk = (dwFailed & PROBECONFIG_SENSORS) == 0;
    const bool bOutputsOk = (dwFailed & PROBECONFIG_OUTPUTS) == 0;

    // Every failure that stops a step clears the run flag; the page steps report no result of their own.
    m_rejected.bCutShort = !MayGoOn();
    // The outputs result is reported only when the request included outputs, and it comes before
    // the overall result.
    if (request.Includes(PROBECONFIG_OUTPUTS))
        m_listener.OnOutputsWritten(bOutputsOk, m_rejected);
    m_listener.OnWriteFinished(bSensorsOk, bAddressOk, m_rejected);
    // The other groups' failures do not change the return value.
    return bSensorsOk && bAddressOk;
}

// Writes only the network group and then reads it back, so the listener gets what the probe now
// holds rather than what was sent. m_read.network is reset first, so a failed read-back reports
// empty values with bPresent false.
bool CProbeWorkflows::ApnWriteWorker(const WRITEREQUESTSTRUCT& request) {
    CBusyScope busy(m_flags);
    m_read.network = PROBECONFIGSTRUCT::NETWORKSTRUCT{};
    // A failed identification clears the run flag: nothing is written to another probe.
    bool bRead = m_session.Identify(IDENTIFY_BEFORE_WRITE);
    // The write's result is not used; a failure clears the run flag, and that skips the read-back.
    if (bRead)
        WriteNetwork(request);
    // True only when the identification passed, the flags still allow work, and the read-back
    // succeeded.
    bRead = bRead && MayGoOn() && ReadNetwork(READREQUESTSTRUCT{});
    PROBECONFIGSTRUCT::NETWORKSTRUCT network = m_read.network;
    network.bPresent = bRead;
    m_listener.OnApnWritten(bRead, network);
    return bRead;
}

bool CProbeWorkflows::WriteClock(const WRITEREQUESTSTRUCT& request) {
    if (!request.Includes(PROBECONFIG_CLOCK))
        return true;
    // The clock is set to the second, so the probe is checked right before it.
    if (!m_session.Identify(IDENTIFY_BEFORE_WRITE))
        return false;
    // The clock and the interval are each written only when supported and changed, and each result
    // is reported separately.
    PostProgress(IDS_WRITING_CLOCK);
    if (request.bClockSupported && request.bClockChanged) {
        // When synchronising, the time is taken at this moment, just before the request, rather
        // than when the request was built.
        const ZELP2DATETIMESTRUCT clock =
            request.bSynchronise ? m_localTime() : request.config.clock.dateTime;
        const bool bSet = Run(Op(SetClock), ZELP2REQUESTSTRUCT(0, clock), IDS_WRITING_CLOCK);
        m_listener.OnClockSet(bSet);
    }
    if (request.bIntervalSupported && request.bIntervalChanged) {
        const bool bSet =
            Run(Op(SetSamplingInterval), request.config.clock.interval.dwInterval, IDS_WRITING_CLOCK);
        m_listener.OnIntervalSet(bSet);
    }
    return MayGoOn();
}

bool CProbeWorkflows::WriteAddress(const WRITEREQUESTSTRUCT& request) {
    if (!request.HasNewAddress())
        return true;
    // A false result marks the address group failed in WriteWorker, and WriteWorker then returns
    // false.
    const bool bSet = Run(Op(SetAddress), request.wNewAddress, IDS_SETTING_ADDRESS);
    m_listener.OnAddressResult(bSet ? 1 : 0, request.wNewAddress);
    return bSet;
}

// An empty sensor list means nothing to write and counts as success. A count of 0, or a failed
// count request, fails the sensor group.
bool CProbeWorkflows::WriteSensors(const WRITEREQUESTSTRUCT& request) {
    const std::vector<SENSORINFOSTRUCT>& aSensors = request.config.sensors.aSensors;
    if (!request.Includes(PROBECONFIG_SENSORS) || aSensors.empty())
        return true;
    PostProgress(IDS_WRITING_CONFIGURATION);
    // Every "K" repeats the probe's sensor count; without it nothing can be written.
    std::uint8_t byCount = 0;
    // Always starts with the extended format whatever the request says; ReadSensorCount falls back
    // to the plain format if the probe refuses it.
    bool bExtended = true;
    if (!ReadSensorCount(bExtended, byCount) || byCount == 0)
        return false;

    const std::size_t nRecords = aSensors.size();
    bool bAllAccepted = true;
    // Record i goes out as item i+1 along with the probe's count. Example: with 4 records and item
    // 2 rejected, all 4 are sent, item 2's byte is recorded, and the step returns false. A failed
    // request ends the loop at once.
    for (std::size_t i = 0; i < nRecords; ++i) {
        if (!MayGoOn()) {
            bAllAccepted = false;
            break;
        }
        const SENSORINFOSTRUCT& sensor = aSensors[i];
        m_listener.OnWritingSensor(static_cast<int>(i + 1), static_cast<int>(nRecords));
        const ZELP2REQUESTSTRUCT write(static_cast<std::uint32_t>(i + 1),
                                       ZELP2SENSORWRITESTRUCT{byCount, sensor});
        if (!Run(Op(SetSensorConfig), write)) {
            bAllAccepted = false;
            break;
        }
        if (LastRejected()) {
            AddRejected(m_rejected.abySensors);
            bAllAccepted = false;
        } else {
            m_listener.OnSensorWritten(sensor.byAddress);
        }
    }

    // The total-moisture configuration is sent whatever happened in the loop. Its result is
    // reported on its own and does not change the step's result.
    const ZELP2REQUESTSTRUCT total(
        0, CZelp2Decode::EncodeTotalMoistureConfig(request.config.sensors.abyTotalAddresses));
    const bool bTotalWritten = Run(Op(SetTotalMoistureConfig), total);
    m_listener.OnTotalWritten(bTotalWritten);
    return bAllAccepted;
}

// Like the sensors: item 0 gives the probe's output count, and a rejected or undecodable count of
// 0 fails the outputs group before anything is written.
bool CProbeWorkflows::WriteOutputs(const WRITEREQUESTSTRUCT& request) {
    const std::vector<SENSOROPINFOSTRUCT>& aOutputs = request.config.outputs.aOutputs;
    if (!request.Includes(PROBECONFIG_OUTPUTS) || aOutputs.empty())
        return true;
    PostProgress(IDS_WRITING_OUTPUTS);
    if (!Run(Op(GetOutputConfig), 0, IDS_WRITING_OUTPUTS))
        return false;
    const std::uint8_t byCount =
        LastRejected() ? 0 : CZelp2Decode::ItemCount(m_runner.Response()).value_or(0);
    if (byCount == 0)
        return false;

    const std::size_t nRecords = aOutputs.size();
    bool bAllAccepted = true;
    for (std::size_t i = 0; i < nRecords; ++i) {
        if (!MayGoOn()) {
            bAllAccepted = false;
            break;
        }
        const SENSOROPINFOSTRUCT& output = aOutputs[i];
        m_listener.OnWritingOutput(static_cast<int>(i + 1), static_cast<int>(nRecords));
        const ZELP2REQUESTSTRUCT write(static_cast<std::uint32_t>(i + 1),
                                       ZELP2OUTPUTWRITESTRUCT{byCount, output});
        if (!Run(Op(SetOutputConfig), write)) {
            bAllAccepted = false;
            break;
        }
        if (LastRejected()) {
            AddRejected(m_rejected.abyOutputs);
            bAllAccepted = false;
        } else {
            m_listener.OnOutputWritten(output.byOutput, output.byAddress);
        }
    }
    return bAllAccepted;
}

bool CProbeWorkflows::WriteModbus(const WRITEREQUESTSTRUCT& request) {
    if (!request.Includes(PROBECONFIG_MODBUS))
        return true;
    PostProgress(IDS_WRITING_MODBUS);
    // The result is ignored: a rejection does not fail the step, only a cleared run flag does.
    Run(Op(SetModbusSettings), ZELP2REQUESTSTRUCT(0, request.config.modbus.settings), IDS_WRITING_MODBUS);
    return MayGoOn();
}

bool CProbeWorkflows::WriteLogger(const WRITEREQUESTSTRUCT& request) {
    if (!request.Includes(PROBECONFIG_LOGGER))
        return true;
    const INTERNETSETTINGSSTRUCT& settings = request.config.logger.settings;
    PostProgress(IDS_WRITING_LOGGER);

    // The logger ID and the text that was sent are recorded in m_rejected only when that request
    // succeeded, so the final report can tell whether it went through.
    if (request.bLoggerIdChanged &&
        Run(Op(SetLoggerId), ZELP2REQUESTSTRUCT(0, settings.strLoggerId), IDS_WRITING_LOGGER)) {
        m_rejected.bLoggerIdWritten = true;
        m_rejected.strLoggerId = settings.strLoggerId;
    }
    // An Ovin keeps its modem settings to itself.
    if (!request.bOvin) {
        // The logger ID and the sample origin are still sent to an Ovin; only this block is
        // skipped.
        if (request.bConnectionTimeoutChanged)
            Run(Op(SetConnectionTimeout), Milliseconds(settings.nConnectionTimeout), IDS_WRITING_LOGGER);
        if (request.bResponseTimeoutChanged)
            Run(Op(SetResponseTimeout), Milliseconds(settings.nResponseTimeout), IDS_WRITING_LOGGER);
        if (request.bUrlChanged) {
            PostProgress(IDS_SETTING_URL);
            // Token 0 stores the URL.
            Run(Op(SetDestinationUrl), ZELP2REQUESTSTRUCT(0, settings.strDestinationUrl), IDS_SETTING_URL);
        }
        if (request.bPortParamsChanged)
            Run(Op(SetExtPortParameters),
                ZELP2REQUESTSTRUCT(0, ZELP2PORTPARAMSSTRUCT{settings.byBaudRate, settings.byParity}),
                IDS_WRITING_LOGGER);
        // The count is clamped to 16 bits: 70000 goes out as 65535 and a negative count as 0.
        if (request.bSampleCountChanged)
            Run(Op(SetSampleCount), static_cast<std::uint32_t>(std::clamp(settings.nUploadCount, 0, 0xFFFF)),
                IDS_WRITING_LOGGER);
        // -1 means "no dial-in"; there is nothing the probe could store for it.
        if (request.bUptimeChanged && settings.nUptime >= 0)
            Run(Op(SetDialInUptime), static_cast<std::uint32_t>(settings.nUptime), IDS_WRITING_LOGGER);
    }
    if (request.bSampleOriginChanged && request.bSampleOriginSupported) {
        // An empty origin goes out as all ones.
        ZELP2REQUESTSTRUCT origin;
        // Without this assignment the request keeps its default record.
        if (!request.config.logger.bSampleOriginEmpty)
            origin.record = request.config.logger.sampleOrigin;
        Run(Op(SetSampleOrigin), origin, IDS_WRITING_LOGGER);
    }
    return MayGoOn();
}

bool CProbeWorkflows::WriteNetwork(const WRITEREQUESTSTRUCT& request) {
    if (!request.Includes(PROBECONFIG_NETWORK))
        return true;
    PostProgress(IDS_WRITING_NETWORK);
    struct NETWORKWRITESTRUCT {
        bool WRITEREQUESTSTRUCT::*pbChanged;
        EZelp2Operation eOperation;
        bool bOvinToo;
    };
    // Each row pairs a change flag with its set operation. Only the two dial-in rows are also sent
    // to an Ovin; this matches the operations ReadNetwork reads.
    static constexpr std::array<NETWORKWRITESTRUCT, 7> WRITES = {{
        {&WRITEREQUESTSTRUCT::bUsernameChanged, SetNetworkUsername, false},
        {&WRITEREQUESTSTRUCT::bPasswordChanged, SetNetworkPassword, false},
        {&WRITEREQUESTSTRUCT::bInitChanged, SetInitStrings, false},
        {&WRITEREQUESTSTRUCT::bConnectChanged, SetConnectStrings, false},
        {&WRITEREQUESTSTRUCT::bDisconnectChanged, SetDisconnectStrings, false},
        {&WRITEREQUESTSTRUCT::bDialInEnableChanged, SetDialInEnableStrings, true},
        {&WRITEREQUESTSTRUCT::bDialInDisableChanged, SetDialInDisableStrings, true},
    }};
    for (const NETWORKWRITESTRUCT& write : WRITES) {
        // Unchanged values are not sent at all, and the result of each request is ignored; the
        // step's result comes from MayGoOn.
        if (request.*write.pbChanged && (write.bOvinToo || !request.bOvin))
            Run(Op(write.eOperation),
                *Zelp2NetworkRequest(Op(write.eOperation), request.config.network.settings),
                IDS_WRITING_NETWORK);
    }
    return MayGoOn();
}

bool CProbeWorkflows::WriteInputs(const WRITEREQUESTSTRUCT& request) {
    if (!request.Includes(PROBECONFIG_INPUTS))
        return true;
    const KAVRISETTINGSSTRUCT& settings = request.config.inputs.settings;
    PostProgress(IDS_WRITING_INPUTS);
    // The argument is the input group.
    Run(Op(SetExtSensorSettings), ZELP2REQUESTSTRUCT(0, CZelp2Decode::EncodePulseSettings(settings)),
        IDS_WRITING_INPUTS);
    // Both input groups are sent whenever the group is included, with no change flags.
    Run(Op(SetExtSensorSettings), ZELP2REQUESTSTRUCT(1, CZelp2Decode::EncodeTemperatureSettings(settings)),
        IDS_WRITING_INPUTS);
    return MayGoOn();
}

bool CProbeWorkflows::WritePower(const WRITEREQUESTSTRUCT& request) {
    if (!request.Includes(PROBECONFIG_POWER))
        return true;
    const PROBECONFIGSTRUCT::POWERSTRUCT& power = request.config.power;
    PostProgress(IDS_WRITING_POWER);
    // Array position i goes out as voltage index i+1, so 1, 2 and 3 are the same indexes ReadPower
    // reads into these fields. The telemetry threshold is sent only when it is both shown and
    // changed.
    const std::array<std::pair<bool, float>, 3> thresholds = {{
        {request.bDisableProbeChanged, power.supply.fDisableProbe},
        {request.bEnableProbeChanged, power.supply.fEnableProbe},
        {request.bTelemetryShown && request.bDisableTelemChanged, power.supply.fDisableTelem},
    }};
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        if (!thresholds[i].first)
            continue;
        Run(Op(SetVoltageSettings),
            ZELP2REQUESTSTRUCT(static_cast<std::uint32_t>(i + 1), thresholds[i].second), IDS_WRITING_POWER);
    }
    if (request.bDuonOrKavri && request.bLowerThresholdChanged) {
        // Only the lower-threshold bit is ours; the rest of the byte goes back as it was read.
        const std::uint8_t byMethod =
            CZelp2Decode::WithLowerThreshold(power.byTransferMethod, power.supply.bLowerThreshold != 0);
        // Needs byTransferMethod as read by ReadPower; only the lower-threshold bit differs from
        // what was read.
        Run(Op(SetTransferMethod), byMethod, IDS_WRITING_POWER);
    }
    if (request.bHasInputsPage && request.bLogFlagsChanged) {
        // Argument 2 is the power log flags group, the same one ReadPower reads.
        Run(Op(SetExtSensorSettings),
            ZELP2REQUESTSTRUCT(2, CZelp2Decode::EncodePowerLogFlags(power.logFlags)), IDS_WRITING_POWER);
    }
    return MayGoOn();
}

// --- auto-detect ---

bool CProbeWorkflows::AutoDetectWorker() {
    // One request; its result is both reported and returned.
    const bool bDetected = Run(Op(DetectSensors), 0, IDS_DETECTING_SENSORS);
    m_listener.OnAutoDetectFinished(bDetected);
    return bDetected;
}

// --- sensor queries ---

bool CProbeWorkflows::ReadQueryGroup(const QUERYREQUESTSTRUCT& request, std::uint8_t byMeasurement,
                                     const std::vector<std::uint8_t>& abyReadingSelection) {
    // Values without a sensor list follow the order of the sensors that were asked for.
    const auto AddressAt = [&](const std::vector<std::uint8_t>& abyListed, std::size_t i) -> int {
        // Example: listed sensors [5, 7] give 5 for i=0. An empty list with a selection [3, 9]
        // gives 9 for i=1. With both empty the position counts from 1.
        if (i < abyListed.size())
            return abyListed[i];
        if (abyListed.empty() && i < abyReadingSelection.size())
            return abyReadingSelection[i];
        return static_cast<int>(i + 1);
    };

    // An empty selection reads every sensor.
    const ZELP2REQUESTSTRUCT reading(0, abyReadingSelection);
    // Values are reported only when the answer's measurement number matches this cycle's, so an
    // answer left over from an earlier cycle is not shown.
    if (!Run(Op(GetRawReadings), reading))
        return false;
    if (const auto raw = CZelp2Decode::RawReadings(m_runner.Response());
        raw && raw->byMeasurement == byMeasurement) {
        for (std::size_t i = 0; i < raw->awCounts.size(); ++i)
            m_listener.OnRawReading(AddressAt(raw->abySensors, i), raw->awCounts[i]);
    }
    // The configuration page wants raw counts only, so calibrated values and the total are not
    // requested.
    if (request.eTarget == EQueryTarget::ConfigurationPage)
        return true;

    if (!Run(Op(GetCalibratedReadings), reading))
        return false;
    if (const auto values = CZelp2Decode::CalibratedReadings(m_runner.Response());
        values && values->byMeasurement == byMeasurement) {
        for (std::size_t i = 0; i < values->afValues.size(); ++i) {
            const float fValue = values->afValues[i];
            m_listener.OnSensorTestReading(AddressAt(values->abySensors, i), fValue);
        }
    }

    // The total is requested without a selection.
    if (!Run(Op(GetTotalMoisture), 0))
        return false;
    if (const auto total = CZelp2Decode::TotalMoisture(m_runner.Response());
        total && total->byMeasurement == byMeasurement)
        m_listener.OnSensorTestTotal(total->fTotal);
    return true;
}

// Loops over reading cycles until the flags stop it, or for exactly one cycle on the configuration
// page. Each cycle takes readings and then reads the results back group by group. A failed group
// read ends that cycle's group loop but not the outer loop, so the next cycle starts with new
// readings.
void CProbeWorkflows::QueryWorker(const QUERYREQUESTSTRUCT& request) {
    std::vector<std::uint8_t> abySelection = request.abySelection;
    // Longer selections are cut to SELECTION_MAX.
    if (abySelection.size() > QUERYREQUESTSTRUCT::SELECTION_MAX)
        abySelection.resize(QUERYREQUESTSTRUCT::SELECTION_MAX);

    // Without a selection every sensor is taken at once and read back in groups of addresses.
    std::vector<std::vector<std::uint8_t>> groups;
    if (abySelection.empty()) {
        const std::vector<std::uint8_t>& all = request.abyAllSensors;
        // Splits the known sensors into chunks of GROUP_ADDRESSES. Example: with a group size of
        // 4, ten sensors give groups of 4, 4 and 2.
        for (std::size_t i = 0; i < all.size(); i += QUERYREQUESTSTRUCT::GROUP_ADDRESSES) {
            const std::size_t nEnd = std::min(all.size(), i + QUERYREQUESTSTRUCT::GROUP_ADDRESSES);
            groups.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(i),
                                all.begin() + static_cast<std::ptrdiff_t>(nEnd));
        }
        if (groups.empty())
            groups.emplace_back(); // the plain commands: all sensors in one answer
    } else {
        groups.emplace_back(); // sensors taken selectively are read back with the plain commands
    }

    // Starts at 255 so the first increment gives 0. After cycle 255 the number wraps back to 0.
    std::uint8_t byMeasurement = 255;
    while (MayGoOn()) {
        // While the time-out latch is set, no request is sent; the loop only looks again every
        // LATCH_LOOK, and a stop or abort still ends it.
        if (m_flags.m_bTimeoutLatch.load()) {
            std::this_thread::sleep_for(LATCH_LOOK);
            continue;
        }
        ++byMeasurement; // wraps to 0 for the first cycle
        // The argument is the reading cycle's number; without a selection every sensor is taken.
        if (!Run(Op(TakeReadings), ZELP2REQUESTSTRUCT(byMeasurement, abySelection), IDS_QUERYING_SENSORS))
            break;
        // Reached only when the take-readings request succeeded; a failure there ends the whole
        // loop.
        for (const std::vector<std::uint8_t>& group : groups) {
            if (!MayGoOn() || m_flags.m_bTimeoutLatch.load())
                break;
            if (!ReadQueryGroup(request, byMeasurement, group))
                break;
            // The configuration page reads a single group once.
            if (request.eTarget == EQueryTarget::ConfigurationPage)
                break;
        }
        if (request.eTarget == EQueryTarget::ConfigurationPage)
            break;
        // A stop request takes effect only here, after a cycle has finished. Clearing the run flag
        // then ends the loop at its next check.
        if (m_flags.m_bStopRequest.load())
            m_flags.m_bRun.store(false);
    }

    // The end notice depends on which page asked, and it is sent however the loop ended.
    if (request.eTarget == EQueryTarget::ConfigurationPage)
        m_listener.OnRawReadingEnded();
    else
        m_listener.OnSensorTestEnded();
    // Clears the progress text.
    PostProgress(IDS_NONE);
}

void CProbeWorkflows::RawReadingWorker(std::uint8_t byAddress) {
    // A reading that fails or does not decode is not reported, but the end notice below is still
    // sent.
    if (Run(Op(GetRawReading), byAddress, IDS_GETTING_RAW_READING)) {
        if (const auto wCount = CZelp2Decode::RawReading(m_runner.Response()))
            m_listener.OnRawReading(byAddress, *wCount);
    }
    // One press, one reading: the page clears its live flags either way.
    m_listener.OnRawReadingEnded();
    PostProgress(IDS_NONE);
}

// --- values for the window ---

std::string CProbeWorkflows::BatteryWarning(const PROBECONFIGSTRUCT::POWERSTRUCT& power, bool bDuon,
                                            bool bProbeSupplyOption) {
    // A supply that was not read (NaN) compares false everywhere: no warning.
    if (bDuon)
        return power.fSupplyVoltage < 8.0f
                   ? "The battery voltage is lower than the recommended operating voltage "
                     "of 8.0. Please disconnect immediately and replace the battery."
                   : std::string();
    // Example: a disable threshold of 11.5 with a supply of 11.2 gives this warning. For a Duon,
    // only the fixed 8.0 limit applies: 7.9 warns and 8.0 does not.
    if (bProbeSupplyOption && power.supply.fDisableProbe > power.fSupplyVoltage)
        return "The battery voltage is lower than the disable threshold. Please replace the battery.";
    return {};
}

// Clears strText first, so it stays empty on failure. Validates before formatting:
// year_month_day::ok checks the day against the month, leap years included, so 29 Feb 2023 fails
// and 29 Feb 2024 passes. Example: day 5, month 3, 2024, 10:04:09 gives "05-Mar-2024_10:04:09".
bool CProbeWorkflows::SampleOriginText(const ZELP2DATETIMESTRUCT& origin, std::string& strText) {
    strText.clear();
    const std::chrono::year_month_day date{
        std::chrono::year{origin.wYear}, std::chrono::month{origin.byMonth}, std::chrono::day{origin.byDay}};
    if (!date.ok() || origin.byHour > 23 || origin.byMinute > 59 || origin.bySecond > 59)
        return false;
    char szText[40];
    // The month index is within 0 to 11 here because date.ok() has already checked the month.
    std::snprintf(szText, sizeof szText, "%02u-%s-%04u_%02u:%02u:%02u", static_cast<unsigned>(origin.byDay),
                  MONTHS[static_cast<std::size_t>(origin.byMonth - 1)], static_cast<unsigned>(origin.wYear),
                  static_cast<unsigned>(origin.byHour), static_cast<unsigned>(origin.byMinute),
                  static_cast<unsigned>(origin.bySecond));
    strText = szText;
    return true;
}

// Parses the text SampleOriginText writes, but also accepts a space for the underscore and a month
// in any case. Example: "5-mar-2024 10:04:09" gives 5 March 2024. origin is left untouched on any
// failure.
bool CProbeWorkflows::SampleOriginFromText(const std::string& strText, ZELP2DATETIMESTRUCT& origin) {
    unsigned nDay = 0, nYear = 0, nHour = 0, nMinute = 0, nSecond = 0;
    char szMonth[4] = {};
    char chSeparator = 0;
    int nUsed = 0;
    // Seven conversions must succeed, and %n must reach the end of the text, so trailing
    // characters are refused. %n is not counted in the return value.
    if (std::sscanf(strText.c_str(), "%2u-%3[A-Za-z]-%4u%c%2u:%2u:%2u%n", &nDay, szMonth, &nYear,
                    &chSeparator, &nHour, &nMinute, &nSecond, &nUsed) != 7 ||
        static_cast<std::size_t>(nUsed) != strText.size() || (chSeparator != '_' && chSeparator != ' '))
        return false;
    // Compares the length first so that a one- or two-letter month cannot match; the three-letter
    // compare then ignores case.
    const auto it = std::find_if(MONTHS.begin(), MONTHS.end(), [&](const char* szName) {
        return std::string_view(szName).size() == std::string_view(szMonth).size() &&
               std::equal(szMonth, szMonth + 3, szName,
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    });
    if (it == MONTHS.end())
        return false;
    ZELP2DATETIMESTRUCT parsed;
    parsed.wYear = static_cast<std::uint16_t>(nYear);
    parsed.byMonth = static_cast<std::uint8_t>(it - MONTHS.begin() + 1);
    parsed.byDay = static_cast<std::uint8_t>(nDay);
    parsed.byHour = static_cast<std::uint8_t>(nHour);
    parsed.byMinute = static_cast<std::uint8_t>(nMinute);
    parsed.bySecond = static_cast<std::uint8_t>(nSecond);
    // Formatting the parsed value again applies the same date and time checks as SampleOriginText,
    // for example 31-Apr or 24:00:00 is refused.
    std::string strCheck;
    if (!SampleOriginText(parsed, strCheck))
        return false;
    origin = parsed;
    return true;
}

// Converts the current local time with POSIX localtime_r.
ZELP2DATETIMESTRUCT CProbeWorkflows::LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    ZELP2DATETIMESTRUCT dateTime;
    // std::tm counts years from 1900 and months from 0, hence the offsets.
    dateTime.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
    dateTime.byMonth = static_cast<std::uint8_t>(local.tm_mon + 1);
    dateTime.byDay = static_cast<std::uint8_t>(local.tm_mday);
    dateTime.byHour = static_cast<std::uint8_t>(local.tm_hour);
    dateTime.byMinute = static_cast<std::uint8_t>(local.tm_min);
    dateTime.bySecond = static_cast<std::uint8_t>(std::min(local.tm_sec, 59)); // no leap second on the probe
    return dateTime;
}
