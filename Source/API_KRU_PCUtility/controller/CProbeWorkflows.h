#pragma once

// The worker side of Read From Probe, Write To Probe, Auto-detect Sensors and the sensor queries
// over ZELP2. Every routine runs on the worker thread, uses the session's operation wrappers (so it
// ends at once when the run flag is cleared or the abort flag is set) and reports only through the
// session's listener. Nothing here waits for the window's thread.
//
// What the listener hears:
//
//   progress                  OnProgressText, and OnReadingSensor/OnReadingOutput (item from 1,
//                             the probe's count) and OnWritingSensor/OnWritingOutput (item from 1,
//                             the number of records being written)
//   OnSensorRecord            one sensor for the configuration page, in reading order; only the
//                             records the page takes (kind 1 or 2 with length 24 or 28, kinds 3 to
//                             6 with 20)
//   OnOutputRecord            one accepted output, in reading order
//   OnGroupRead               one EProbeConfigGroup bit with that group present. Once per group
//                             when the group has been read completely (a group cut short by a
//                             failure is not reported). The sensors group repeats the records
//                             already reported one by one and adds the sensor count and the
//                             total-moisture list; pages take their rows from the records only.
//                             The address group carries the probe address of the identification
//                             that began the read. The logger group carries the logger ID that
//                             becomes the controller's ID and the last server response. The power
//                             group carries every voltage answer; the window decides the battery
//                             warning from it (BatteryWarning below).
//   OnReadFinished            succeeded when the identification succeeded and nothing cleared the
//                             run flag. A rejected read index is the item's index; a rejected write
//                             is named by the sensor address or output number the probe refused.
//   OnSensorWritten, OnTotalWritten, OnOutputWritten (output number, its sensor address),
//   OnClockSet, OnIntervalSet, OnAddressResult (1 success / 0 failure, the address asked for)
//   OnOutputsWritten          every output accepted (only when the outputs page took part)
//   OnWriteFinished           the sensors step and the address step. A step with nothing to do
//                             counts as succeeded, so the sensors step is also true when the
//                             configuration page did not take part: only an included page may be
//                             marked clean. The rejected items' bCutShort tells that a step ended
//                             early.
//   OnAutoDetectFinished, OnApnWritten (the network settings were read back, and them)
//   OnRawReading              sensor address and raw count (both query targets)
//   OnSensorTestReading, OnSensorTestTotal, OnSensorTestEnded (the sensor test page's query ended),
//   OnRawReadingEnded         (the configuration page's reading request ended)
//
// The engine's own notices (time-out question, rejected, unsupported...) arrive as before.

#include "controller/CProbeSession.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/QUERYREQUESTSTRUCT.h"
#include "controller/READREQUESTSTRUCT.h"
#include "controller/REJECTEDITEMSSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "link/ZELP2DATETIMESTRUCT.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CProbeWorkflows {
public:
    // The computer's local date and time; replaceable so tests can pin the clock.
    using LocalTimeSource = std::function<ZELP2DATETIMESTRUCT()>;

    explicit CProbeWorkflows(CProbeSession& session);
    CProbeWorkflows(const CProbeWorkflows&) = delete;
    CProbeWorkflows& operator=(const CProbeWorkflows&) = delete;

    // --- worker thread ---

    // Reads the included pages; ends with OnReadFinished. True when the read went through.
    bool ReadWorker(const READREQUESTSTRUCT& request);

    // Writes the included pages; ends with OnOutputsWritten (outputs included) and
    // OnWriteFinished. True when the sensors step and the address step succeeded.
    bool WriteWorker(const WRITEREQUESTSTRUCT& request);

    // Operation 0 with "Detecting sensors"; ends with OnAutoDetectFinished.
    bool AutoDetectWorker();

    // Reading cycles until a stop request or a failure (one cycle for the configuration page);
    // ends by telling the target page that the query ended and emptying the progress line.
    void QueryWorker(const QUERYREQUESTSTRUCT& request);

    // One raw count of one sensor for the configuration page (operation 11, "Getting raw
    // reading"), then OnRawReadingEnded so the page clears its live flags.
    void RawReadingWorker(std::uint8_t byAddress);

    // The network command strings after an APN session rewrote them: identify as before a write,
    // write the network values that changed, and read the network settings back, so the page
    // shows what the probe now holds. Ends with OnApnWritten (whether the values were read
    // back, and them).
    bool ApnWriteWorker(const WRITEREQUESTSTRUCT& request);

    // --- any thread ---

    void SetLocalTimeSource(LocalTimeSource source) { m_localTime = std::move(source); }

    // The rejected indexes of the latest read or write.
    const REJECTEDITEMSSTRUCT& Rejected() const { return m_rejected; }

    // The battery warning the window shows after a read of the power page, or an empty text.
    // bDuon: a Duon probe (its supply is judged against 8.0 V); bProbeSupplyOption: the power page
    // shows the probe thresholds.
    static std::string BatteryWarning(const PROBECONFIGSTRUCT::POWERSTRUCT& power, bool bDuon,
                                      bool bProbeSupplyOption);

    // The sample origin as the logger record keeps it ("%d-%b-%Y_%H:%M:%S"); false (and an empty
    // text) when the date and time do not survive a calendar round trip.
    static bool SampleOriginText(const ZELP2DATETIMESTRUCT& origin, std::string& strText);

    // The reverse, for a logger page that holds the origin as text; also takes a blank instead of
    // the underscore (as a configuration file may hold it). False when the text is no date.
    static bool SampleOriginFromText(const std::string& strText, ZELP2DATETIMESTRUCT& origin);

    // The computer's local date and time now.
    static ZELP2DATETIMESTRUCT LocalNow();

private:
    // Read steps, one per page; each returns false when the run flag went (the group is then
    // not reported).
    bool ReadSensors(const READREQUESTSTRUCT& request);
    bool ReadClock(const READREQUESTSTRUCT& request);
    bool ReadOutputs(const READREQUESTSTRUCT& request);
    bool ReadModbus(const READREQUESTSTRUCT& request);
    bool ReadLogger(const READREQUESTSTRUCT& request);
    bool ReadNetwork(const READREQUESTSTRUCT& request);
    bool ReadInputs(const READREQUESTSTRUCT& request);
    bool ReadPower(const READREQUESTSTRUCT& request);
    // "k" 0, in the extended format first when bExtended is set; bExtended then tells whether the
    // probe takes it. byCount is 0 after a rejection.
    bool ReadSensorCount(bool& bExtended, std::uint8_t& byCount);

    // Write steps, one per page. Each looks itself whether its group takes part (true when not)
    // and returns false when its group did not go through.
    bool WriteClock(const WRITEREQUESTSTRUCT& request);
    bool WriteAddress(const WRITEREQUESTSTRUCT& request);
    bool WriteSensors(const WRITEREQUESTSTRUCT& request);
    bool WriteOutputs(const WRITEREQUESTSTRUCT& request);
    bool WriteModbus(const WRITEREQUESTSTRUCT& request);
    bool WriteLogger(const WRITEREQUESTSTRUCT& request);
    bool WriteNetwork(const WRITEREQUESTSTRUCT& request);
    bool WriteInputs(const WRITEREQUESTSTRUCT& request);
    bool WritePower(const WRITEREQUESTSTRUCT& request);

    // The steps of one settings group. The table lists them in the order a write sends the
    // groups; a read visits them in the order of the group descriptors (ProbeConfigGroups.h).
    struct GROUPSTEPSSTRUCT {
        EProbeConfigGroup eGroup;
        // nullptr: the group comes with the identification (the address).
        bool (CProbeWorkflows::*pRead)(const READREQUESTSTRUCT&);
        bool (CProbeWorkflows::*pWrite)(const WRITEREQUESTSTRUCT&);
    };
    static std::span<const GROUPSTEPSSTRUCT> WriteOrder();
    // The steps of a group that has a descriptor.
    static const GROUPSTEPSSTRUCT& GroupSteps(EProbeConfigGroup eGroup);

    // One query cycle's reads after the readings were taken; false when they stopped early.
    bool ReadQueryGroup(const QUERYREQUESTSTRUCT& request, std::uint8_t byMeasurement,
                        const std::vector<std::uint8_t>& abyReadingSelection);

    // The wrapper every step uses: repeats until success or until the run flag goes.
    bool Run(int nOperation, const ZELP2REQUESTSTRUCT& request, unsigned nStatusId = 0);
    // The operation just run was answered with a rejection (its item byte is in the response).
    bool LastRejected() const;
    void AddRejected(std::vector<std::uint8_t>& abyList);
    void PostProgress(unsigned nStringId);
    // Reports the group of m_read.
    void PostGroup(EProbeConfigGroup eGroup);
    bool MayGoOn() const;

    CProbeSession& m_session;
    COperationRunner& m_runner;
    CTransactionEngine& m_engine;
    CProbeListener& m_listener;
    CControllerFlags& m_flags;
    LocalTimeSource m_localTime;

    REJECTEDITEMSSTRUCT m_rejected;
    PROBECONFIGSTRUCT m_read; // what the current read has gathered
};
