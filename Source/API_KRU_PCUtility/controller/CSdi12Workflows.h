#pragma once

// The worker side of Read From Probe, Write To Probe and the sensor queries for a probe connected
// over SDI-12. Only the configuration page and the probe address take part. Tamlet probes are read
// and written one sensor level at a time with the extended commands; XKRE/XKRU probes are only read,
// with standard measurements. Every routine runs on the worker thread, ends soon after the run flag
// is cleared or the abort flag set, and reports only through the session's listener.
//
// What the listener hears, besides what CProbeWorkflows documents:
//
//   OnSdi12SensorRecord       one sensor and whether its depth may be edited
//   OnReadingSensor           the zero-based level and the sensor count
//   OnMessage                 the string identifier of a failure that ends the read or write
//   OnReadFinished            whether the read went through, and whether the probe is of neither
//                             family, so its sensors were not read (the user has been told)
//   OnSensorWritten           the address of each sensor of a level whose commands all succeeded

#include "controller/CProbeSession.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/READREQUESTSTRUCT.h"
#include "controller/SDI12QUERYREQUESTSTRUCT.h"
#include "controller/SDI12WRITEREQUESTSTRUCT.h"
#include "sdi12/SDI12COUNTSSTRUCT.h"

#include <chrono>
#include <cstdint>
#include <vector>

class CSdi12Workflows {
public:
    // A level's air counts may not be ready at once after a normalisation: they are asked again.
    static constexpr int AIR_READ_ATTEMPTS = 25;
    static constexpr std::chrono::milliseconds AIR_READ_GAP{500};
    // The sensor test waits for a measurement in this many steps, looking at the flags after each.
    static constexpr int MEASUREMENT_WAIT_STEPS = 10;

    // Record values of the family table.
    static constexpr std::uint8_t RECORD_LENGTH_COUNTS = 24; // moisture and salinity
    static constexpr std::uint8_t RECORD_LENGTH_PLAIN = 20;  // temperature and humidity
    static constexpr std::uint8_t OPAQUE_BYTE = 4;
    static constexpr std::uint8_t SALINITY_OFFSET = 64;
    static constexpr std::uint8_t TAMLET_TEMPERATURE_OFFSET = 128;
    static constexpr std::uint8_t XKRE_TEMPERATURE_OFFSET = 160;
    static constexpr std::uint8_t HUMIDITY_OFFSET = 192;
    static constexpr std::uint16_t XKRE_AIR_COUNT = 65535;

    explicit CSdi12Workflows(CProbeSession& session);
    CSdi12Workflows(const CSdi12Workflows&) = delete;
    CSdi12Workflows& operator=(const CSdi12Workflows&) = delete;

    // --- worker thread ---

    // Reads the sensors (configuration page included) and reports the address; ends with
    // OnReadFinished. True when the read went through.
    bool ReadWorker(const READREQUESTSTRUCT& request, ESdi12Family eFamily);

    // Checks the serial number, sets a new address, writes a Tamlet probe's changed levels; ends
    // with OnWriteFinished (the sensors step, the address step). True when both succeeded.
    bool WriteWorker(const SDI12WRITEREQUESTSTRUCT& request);

    // The sensor test's measurement cycles until a stop, or a Tamlet probe's own normalisation for
    // the configuration page. Ends by telling the page that its query ended.
    void QueryWorker(const SDI12QUERYREQUESTSTRUCT& request);

    // --- before a worker starts ---

    // Tests shorten the gap between air count attempts.
    void SetAirReadGap(std::chrono::milliseconds gap) { m_airReadGap = gap; }

    // A depth the probe did not report: 10 x level + 5 (level from 0).
    static float DefaultDepth(int nLevel) { return 10.0f * static_cast<float>(nLevel) + 5.0f; }

private:
    bool ReadTamlet();
    bool ReadXkre();
    // Starts a measurement group (-1: the plain "aC!"); false when it failed.
    bool StartGroup(int nGroup, int& nSeconds, int& nValues);
    // Starts a group, waits its announced seconds and collects nExpected values. Posts the failure
    // text of the step that failed.
    bool CollectGroup(int nGroup, int nExpected, unsigned nRequestError, unsigned nReceiveError,
                      std::vector<float>& values);
    bool ReadAirCountsPatiently(int nIndex, SDI12COUNTSSTRUCT& counts);
    void PostRecord(SENSORINFOSTRUCT sensor, bool bDepthEditable);

    bool WriteTamletSensors(const SDI12WRITEREQUESTSTRUCT& request);
    bool WriteLevel(const SDI12WRITEREQUESTSTRUCT& request, int nLevel);

    void Normalise(const SDI12QUERYREQUESTSTRUCT& request);
    void MeasureCycles(const SDI12QUERYREQUESTSTRUCT& request);

    // A failed command: the port loss is reported once; any other failure shows nStringId. Clears
    // the run flag. Always false.
    bool Fail(ESdi12Result eResult, unsigned nStringId);
    void PostProgress(unsigned nStringId);
    bool MayGoOn() const;

    CProbeSession& m_session;
    CSdi12Link& m_link;
    CProbeListener& m_listener;
    CControllerFlags& m_flags;
    std::chrono::milliseconds m_airReadGap = AIR_READ_GAP;
    ESdi12Result m_lastResult = SDI12_OK; // of the latest StartGroup or air count read

    PROBECONFIGSTRUCT::SENSORSSTRUCT m_read; // what the current read has gathered
};
