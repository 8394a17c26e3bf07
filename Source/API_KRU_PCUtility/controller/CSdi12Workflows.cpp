/*
 * Runs the SDI-12 read, write and query jobs of a probe session. Every worker talks through the
 * session's link, reports through its listener and checks the shared run and abort flags between
 * steps, so a stop ends the job early. A read asks each measurement group for its sensor count,
 * builds one record per sensor into m_read, posts each record and then posts the whole sensors
 * group. A write first checks the serial number on the line, then changes the address and, for a
 * Tamlet, writes each level's changed sensors. Queries either read raw counts for normalising or
 * repeat measurement cycles until stopped.
 */
#include "controller/CSdi12Workflows.h"

#include "controller/REJECTEDITEMSSTRUCT.h"
#include "controller/SDI12SENSORRECORDSTRUCT.h"
#include "model/SensorKind.h"
#include "resources/CStringTable.h"
#include "sdi12/SDI12EQUATIONSTRUCT.h"
#include "sdi12/SDI12IDENTIFICATIONSTRUCT.h"
#include "sdi12/SDI12MEASUREMENTSTRUCT.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Marks a value the probe did not give, such as no D or no salinity D. It is tested with
// std::isnan because NaN never compares equal to itself.
constexpr float ABSENT = std::numeric_limits<float>::quiet_NaN();

// Starts every record with neutral values: A and B are 1, C is 0, D is absent and there is no
// total. Callers then overwrite whatever the probe reported. nAddress is narrowed to a byte.
SENSORINFOSTRUCT Record(std::uint8_t byLength, std::uint8_t byType, int nAddress, float fDepth) {
    SENSORINFOSTRUCT sensor;
    sensor.byRecordLength = byLength;
    sensor.bySensorType = byType;
    sensor.byOpaque = CSdi12Workflows::OPAQUE_BYTE;
    sensor.byAddress = static_cast<std::uint8_t>(nAddress);
    sensor.fDepth = fDepth;
    sensor.fA = 1.0f;
    sensor.fB = 1.0f;
    sensor.fC = 0.0f;
    sensor.fD = ABSENT;
    sensor.bTotal = 0;
    return sensor;
}

// Returns the first sensor whose type and address both match, or null. The pointer points into
// sensors and holds only while that vector is unchanged.
const SENSORINFOSTRUCT* FindSensor(const std::vector<SENSORINFOSTRUCT>& sensors, std::uint8_t byType,
                                   int nAddress) {
    const auto it = std::find_if(sensors.begin(), sensors.end(), [&](const SENSORINFOSTRUCT& sensor) {
        return sensor.bySensorType == byType && sensor.byAddress == nAddress;
    });
    return it != sensors.end() ? &*it : nullptr;
}

std::uint8_t CountByte(int nCount) {
    // The sensor count is stored in a byte, so a count of 300 becomes 255 and a negative count
    // becomes 0.
    return static_cast<std::uint8_t>(std::clamp(nCount, 0, 255));
}

} // namespace

CSdi12Workflows::CSdi12Workflows(CProbeSession& session)
    : m_session(session), m_link(session.Sdi12()), m_listener(session.Listener()), m_flags(session.Flags()) {}

bool CSdi12Workflows::MayGoOn() const {
    // Both flags are atomics that are read anew on each call, so a stop set on another thread is
    // seen at the next check.
    return m_flags.m_bRun.load() && !m_flags.m_bAbort.load();
}

void CSdi12Workflows::PostProgress(unsigned nStringId) {
    m_listener.OnProgressText(nStringId);
}

bool CSdi12Workflows::Fail(ESdi12Result eResult, unsigned nStringId) {
    // A lost port is reported whatever result the step had, and it takes the place of any message.
    // An nStringId of 0 means no message. The function always clears m_bRun and returns false, so
    // callers can return its result directly.
    if (eResult == SDI12_PORT_LOST || m_link.PortLost()) {
        m_session.Runner().Reporter().ReportPortLost();
    } else if (MayGoOn() && nStringId != 0) {
        // A stop or a disconnect is no failure of the probe: nothing to tell then.
        m_listener.OnMessage(nStringId);
    }
    m_flags.m_bRun.store(false);
    return false;
}

void CSdi12Workflows::PostRecord(SENSORINFOSTRUCT sensor, bool bDepthEditable) {
    // A humidity sensor keeps no counts anywhere else in the utility; a record that carried some
    // would differ from its own row and show as an unsaved change right after the read.
    ApplySensorKindRules(sensor);
    m_read.aSensors.push_back(sensor);
    m_listener.OnSdi12SensorRecord(SDI12SENSORRECORDSTRUCT{sensor, bDepthEditable});
}

// --- read ---

bool CSdi12Workflows::ReadWorker(const READREQUESTSTRUCT& request, ESdi12Family eFamily) {
    // Cleared first so that a second read does not append to the sensors of the previous read.
    m_read = PROBECONFIGSTRUCT::SENSORSSTRUCT{};
    PostProgress(IDS_GETTING_CONFIGURATION);

    if (request.Includes(PROBECONFIG_ADDRESS)) {
        PROBECONFIGSTRUCT values;
        values.address.bPresent = true;
        // The address group is not asked of the probe. It is filled from the identity the session
        // already holds.
        values.address.probe.nAddress = m_session.Identity().wAddress;
        values.address.probe.strSerial = m_session.Identity().strSerialNumber;
        m_listener.OnGroupRead(PROBECONFIG_ADDRESS, values);
    }

    bool bRead = true;
    bool bSensorsNotRead = false;
    if (request.Includes(PROBECONFIG_SENSORS)) {
        switch (eFamily) {
        case ESdi12Family::Tamlet:
            bRead = ReadTamlet();
            break;
        case ESdi12Family::XkreXkru:
            bRead = ReadXkre();
            break;
        case ESdi12Family::Other:
            // Said plainly rather than shown as an empty page that looks like a probe without sensors.
            bSensorsNotRead = true;
            m_listener.OnMessage(IDS_SDI12_SENSORS_NOT_READ);
            break;
        }
        // The sensors group is posted only for a family that was actually read and only when the
        // read finished without failure or stop. A failed read posts none of it.
        if (bRead && MayGoOn() && !bSensorsNotRead) {
            PROBECONFIGSTRUCT values;
            values.sensors = m_read;
            values.sensors.bPresent = true;
            m_listener.OnGroupRead(PROBECONFIG_SENSORS, values);
        }
    }

    // A stop during the read makes the read unsuccessful, even if every command succeeded.
    const bool bSucceeded = bRead && MayGoOn();
    PostProgress(IDS_NONE);
    m_listener.OnReadFinished(bSucceeded, bSensorsNotRead, REJECTEDITEMSSTRUCT{});
    return bSucceeded;
}

bool CSdi12Workflows::StartGroup(int nGroup, int& nSeconds, int& nValues) {
    SDI12MEASUREMENTSTRUCT measurement;
    // The group's answer gives the wait in seconds and the number of values. The result is kept in
    // m_lastResult so that callers can pass it on to Fail.
    m_lastResult = m_link.StartMeasurement(nGroup, measurement);
    if (m_lastResult != SDI12_OK)
        return false;
    nSeconds = measurement.nSeconds;
    nValues = measurement.nValues;
    return true;
}

bool CSdi12Workflows::CollectGroup(int nGroup, int nExpected, unsigned nRequestError, unsigned nReceiveError,
                                   std::vector<float>& values) {
    int nSeconds = 0;
    int nValues = 0;
    if (!StartGroup(nGroup, nSeconds, nValues))
        return Fail(m_lastResult, nRequestError);
    // Waits the time the probe asked for before requesting its data. A stop during the pause
    // returns false without any message.
    if (!m_session.PauseWhileRunning(std::chrono::seconds(nSeconds)))
        return false;
    const ESdi12Result eResult = m_link.SendData(nExpected, values);
    if (eResult != SDI12_OK)
        return Fail(eResult, nReceiveError);
    return true;
}

bool CSdi12Workflows::ReadAirCountsPatiently(int nIndex, SDI12COUNTSSTRUCT& counts) {
    // Air counts are tried up to AIR_READ_ATTEMPTS times, with a pause of m_airReadGap between
    // tries but none before the first. A lost port or a stop ends the tries at once, and
    // m_lastResult keeps the last failure for Fail.
    for (int nAttempt = 0; nAttempt < AIR_READ_ATTEMPTS; ++nAttempt) {
        if (nAttempt > 0 && !m_session.PauseWhileRunning(m_airReadGap))
            return false;
        m_lastResult = m_link.ReadAirCounts(nIndex, counts);
        if (m_lastResult == SDI12_OK)
            return true;
        if (m_lastResult == SDI12_PORT_LOST || !MayGoOn())
            return false;
    }
    return false;
}

bool CSdi12Workflows::ReadTamlet() {
    int nMoisture = 0;
    int nSalinity = 0;
    int nTemperature = 0;
    int nSeconds = 0;
    // Groups 0, 1 and 2 give only the numbers of moisture, salinity and temperature sensors; no
    // data is collected from them here. Each level is then read by its index, starting at 1.
    if (!StartGroup(0, nSeconds, nMoisture))
        return Fail(m_lastResult, IDS_SDI12_MOISTURE_COUNT);
    if (!StartGroup(1, nSeconds, nSalinity))
        return Fail(m_lastResult, IDS_SDI12_SALINITY_COUNT);
    if (!StartGroup(2, nSeconds, nTemperature))
        return Fail(m_lastResult, IDS_SDI12_TEMPERATURE_COUNT);
    // Salinity and temperature sensors sit beside the moisture sensors, one per level or none.
    if (nSalinity != 0 && nSalinity != nMoisture)
        return Fail(SDI12_OK, IDS_SDI12_UNEXPECTED_SALINITY);
    if (nTemperature != 0 && nTemperature != nMoisture)
        return Fail(SDI12_OK, IDS_SDI12_UNEXPECTED_TEMPERATURE);
    // For example, 4 levels with salinity and without temperature give 4 + 4 + 0 = 8 sensors. The
    // count is set before any record is read.
    const int nCount = nMoisture + nSalinity + nTemperature;
    m_read.bySensorCount = CountByte(nCount);

    // A stop ends the loop, and the final return of MayGoOn() turns that into a failed read.
    for (int i = 0; i < nMoisture && MayGoOn(); ++i) {
        m_listener.OnReadingSensor(i, nCount);
        const int nIndex = i + 1;
        SDI12COUNTSSTRUCT air;
        if (!ReadAirCountsPatiently(nIndex, air))
            return Fail(m_lastResult, IDS_SDI12_AIR);
        SDI12COUNTSSTRUCT water;
        if (const ESdi12Result eResult = m_link.ReadWaterCounts(nIndex, water); eResult != SDI12_OK)
            return Fail(eResult, IDS_SDI12_WATER);
        SDI12EQUATIONSTRUCT equation;
        if (const ESdi12Result eResult = m_link.ReadEquation(nIndex, equation); eResult != SDI12_OK)
            return Fail(eResult, IDS_SDI12_MOISTURE_EQUATION);
        float fFirst = 0.0f;
        float fSecond = 0.0f;
        // Temperature coefficients are asked for only when the probe has temperature sensors.
        // Otherwise fFirst and fSecond stay 0 and are not used.
        if (nTemperature != 0) {
            if (const ESdi12Result eResult = m_link.ReadTemperatureCoefficients(nIndex, fFirst, fSecond);
                eResult != SDI12_OK)
                return Fail(eResult, IDS_SDI12_TEMPERATURE_EQUATION);
        }

        // A NaN depth means the probe reported none. The level's default depth is used instead,
        // and the moisture record is posted as not depth-editable.
        const bool bDepthReported = !std::isnan(equation.fDepth);
        const float fDepth = bDepthReported ? equation.fDepth : DefaultDepth(i);

        SENSORINFOSTRUCT moisture = Record(RECORD_LENGTH_COUNTS, SENSOR_TYPE_MOISTURE, nIndex, fDepth);
        moisture.wAirCount = air.wMoisture;
        moisture.wWaterCount = water.wMoisture;
        moisture.fA = equation.fA;
        moisture.fB = equation.fB;
        moisture.fC = equation.fC;
        moisture.fD = equation.fD;
        PostRecord(moisture, bDepthReported);

        if (nSalinity > 0) {
            // The salinity sensor of a level takes the salinity half of that level's counts and
            // shares its depth. Its address is the level plus SALINITY_OFFSET, and its D is the
            // equation's salinity D.
            SENSORINFOSTRUCT salinity =
                Record(RECORD_LENGTH_COUNTS, SENSOR_TYPE_SALINITY, nIndex + SALINITY_OFFSET, fDepth);
            salinity.wAirCount = air.wSalinity;
            salinity.wWaterCount = water.wSalinity;
            salinity.fD = equation.fSalinityD;
            PostRecord(salinity, false);
        }
        if (nTemperature > 0) {
            SENSORINFOSTRUCT temperature = Record(RECORD_LENGTH_PLAIN, SENSOR_TYPE_TEMPERATURE,
                                                  nIndex + TAMLET_TEMPERATURE_OFFSET, fDepth);
            // The two coefficients are kept in A and C. WriteLevel sends A and C back in the same
            // order.
            temperature.fA = fFirst;
            temperature.fC = fSecond;
            PostRecord(temperature, false);
        }
    }
    return MayGoOn();
}

bool CSdi12Workflows::ReadXkre() {
    int nSeconds = 0;
    int nMoisture = 0;
    // Unlike the Tamlet, this family gives its moisture count through the plain measurement (-1).
    // Depths, A, B and C are then each collected as a group of nMoisture values, so aValues[0] to
    // aValues[3] hold depths, A, B and C in that order.
    if (!StartGroup(-1, nSeconds, nMoisture))
        return Fail(m_lastResult, IDS_SDI12_MOISTURE_COUNT);

    struct GROUPSTRUCT {
        int nGroup;
        unsigned nRequestError;
        unsigned nReceiveError;
    };
    static constexpr GROUPSTRUCT MOISTURE_GROUPS[] = {
        {9, IDS_SDI12_REQUEST_DEPTHS, IDS_SDI12_RECEIVE_DEPTHS},
        {6, IDS_SDI12_REQUEST_A, IDS_SDI12_RECEIVE_A},
        {5, IDS_SDI12_REQUEST_B, IDS_SDI12_RECEIVE_B},
        {4, IDS_SDI12_REQUEST_C, IDS_SDI12_RECEIVE_C},
    };
    std::vector<float> aValues[std::size(MOISTURE_GROUPS)];
    for (std::size_t g = 0; g < std::size(MOISTURE_GROUPS); ++g) {
        const GROUPSTRUCT& group = MOISTURE_GROUPS[g];
        if (!CollectGroup(group.nGroup, nMoisture, group.nRequestError, group.nReceiveError, aValues[g]))
            return false;
    }
    int nCount = 0;
    const auto DepthAt = [](const std::vector<float>& depths, int i) {
        // A NaN depth falls back to DefaultDepth(i) for that position.
        return std::isnan(depths[static_cast<std::size_t>(i)]) ? DefaultDepth(i)
                                                               : depths[static_cast<std::size_t>(i)];
    };
    for (int i = 0; i < nMoisture; ++i) {
        const auto n = static_cast<std::size_t>(i);
        SENSORINFOSTRUCT moisture =
            Record(RECORD_LENGTH_COUNTS, SENSOR_TYPE_MOISTURE, i + 1, DepthAt(aValues[0], i));
        // This family reports no counts. Water is set to 0 and air to the fixed XKRE_AIR_COUNT,
        // and the same is done for salinity and humidity.
        moisture.wWaterCount = 0;
        moisture.wAirCount = XKRE_AIR_COUNT;
        moisture.fA = aValues[1][n];
        moisture.fB = aValues[2][n];
        moisture.fC = aValues[3][n];
        PostRecord(moisture, false);
        ++nCount;
    }

    int nSalinity = 0;
    if (!StartGroup(1, nSeconds, nSalinity))
        return Fail(m_lastResult, IDS_SDI12_SALINITY_COUNT);
    // Salinity depths are collected from group 8 only when group 1 reports salinity sensors.
    if (nSalinity != 0) {
        std::vector<float> depths;
        if (!CollectGroup(8, nSalinity, IDS_SDI12_SALINITY_DEPTHS, IDS_SDI12_RECEIVE_SALINITY_DEPTHS, depths))
            return false;
        for (int i = 0; i < nSalinity; ++i) {
            SENSORINFOSTRUCT salinity = Record(RECORD_LENGTH_COUNTS, SENSOR_TYPE_SALINITY,
                                               i + 1 + SALINITY_OFFSET, DepthAt(depths, i));
            salinity.wWaterCount = 0;
            salinity.wAirCount = XKRE_AIR_COUNT;
            PostRecord(salinity, false);
            ++nCount;
        }
    }

    int nTemperature = 0;
    if (!StartGroup(2, nSeconds, nTemperature))
        return Fail(m_lastResult, IDS_SDI12_TEMPERATURE_COUNT);
    // Temperature sensors are only counted. No data is collected for them, and each takes the
    // default depth for its position.
    for (int i = 0; i < nTemperature; ++i) {
        PostRecord(Record(RECORD_LENGTH_PLAIN, SENSOR_TYPE_TEMPERATURE, i + 1 + XKRE_TEMPERATURE_OFFSET,
                          DefaultDepth(i)),
                   false);
        ++nCount;
    }
    int nHumidity = 0;
    if (!StartGroup(3, nSeconds, nHumidity))
        return Fail(m_lastResult, IDS_SDI12_HUMIDITY_COUNT);
    for (int i = 0; i < nHumidity; ++i) {
        SENSORINFOSTRUCT humidity =
            Record(RECORD_LENGTH_PLAIN, SENSOR_TYPE_HUMIDITY, i + 1 + HUMIDITY_OFFSET, DefaultDepth(i));
        humidity.wWaterCount = 0;
        humidity.wAirCount = XKRE_AIR_COUNT;
        PostRecord(humidity, false);
        ++nCount;
    }
    // The count is taken from the records actually posted, whereas the Tamlet read sets its count
    // before reading any records.
    m_read.bySensorCount = CountByte(nCount);
    return MayGoOn();
}

// --- write ---

bool CSdi12Workflows::WriteWorker(const SDI12WRITEREQUESTSTRUCT& request) {
    PostProgress(IDS_CHECKING_SERIAL);
    SDI12IDENTIFICATIONSTRUCT identification;
    // Identification comes first, so nothing is written unless the probe on the line has the
    // serial number the request was made for.
    const ESdi12Result eIdentified = m_link.Identify(identification);
    if (eIdentified != SDI12_OK) {
        // Fail's result is ignored here because the write must still post its progress end and its
        // finish notice.
        Fail(eIdentified, IDS_SDI12_COMMUNICATION);
        PostProgress(IDS_NONE);
        m_listener.OnWriteFinished(false, false, REJECTEDITEMSSTRUCT{});
        return false;
    }
    if (identification.strSerialNumber != request.strSerialNumber) {
        // Another probe is on the line: nothing is written to it unasked.
        PROBEIDENTITYSTRUCT& identity = m_session.Identity();
        // The serial found on the line is recorded in the identity for the listener. The run flag
        // is cleared directly, since this case shows no failure message.
        identity.strNewSerialNumber = identification.strSerialNumber;
        m_listener.OnSerialChanged(IDENTIFY_BEFORE_WRITE, identity);
        m_flags.m_bRun.store(false);
        PostProgress(IDS_NONE);
        m_listener.OnWriteFinished(false, false, REJECTEDITEMSSTRUCT{});
        return false;
    }

    PostProgress(IDS_WRITING_CONFIGURATION);
    bool bAddressOk = true;
    if (request.write.HasNewAddress()) {
        const auto cNew = static_cast<char>(request.write.wNewAddress);
        // An address of 128 or more is treated as failed without sending anything. The session
        // identity takes the link's address only when the change succeeded.
        bAddressOk = request.write.wNewAddress < 128 && m_link.ChangeAddress(cNew) == SDI12_OK;
        if (bAddressOk)
            m_session.Identity().wAddress = static_cast<std::uint8_t>(m_link.Address());
        m_listener.OnAddressResult(bAddressOk ? 1 : 0, request.write.wNewAddress);
    }
    bool bSensorsOk = true;
    // Only a Tamlet gets sensor writes over SDI-12, and only when the request carries changed
    // sensors. For other families bSensorsOk stays true.
    if (request.eFamily == ESdi12Family::Tamlet && request.write.Includes(PROBECONFIG_SENSORS) &&
        !request.write.config.sensors.aSensors.empty())
        bSensorsOk = WriteTamletSensors(request);
    if (m_link.PortLost())
        m_session.Runner().Reporter().ReportPortLost();

    PostProgress(IDS_NONE);
    m_listener.OnWriteFinished(bSensorsOk, bAddressOk, REJECTEDITEMSSTRUCT{});
    return bSensorsOk && bAddressOk;
}

bool CSdi12Workflows::WriteTamletSensors(const SDI12WRITEREQUESTSTRUCT& request) {
    const auto& rows = request.aListRows;
    // The number of levels is the number of moisture rows on the list, numbered from 1. A failing
    // level does not stop the others, but a stop ends the loop and returns false.
    const int nLevels =
        static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const SENSORINFOSTRUCT& row) {
            return row.bySensorType == SENSOR_TYPE_MOISTURE;
        }));
    bool bAllWritten = true;
    for (int nLevel = 1; nLevel <= nLevels; ++nLevel) {
        if (!MayGoOn())
            return false;
        m_listener.OnWritingSensor(nLevel, nLevels);
        if (!WriteLevel(request, nLevel))
            bAllWritten = false; // the other levels are still written
    }
    return bAllWritten;
}

bool CSdi12Workflows::WriteLevel(const SDI12WRITEREQUESTSTRUCT& request, int nLevel) {
    const auto& changed = request.write.config.sensors.aSensors;
    const SENSORINFOSTRUCT* pMoisture = FindSensor(changed, SENSOR_TYPE_MOISTURE, nLevel);
    const SENSORINFOSTRUCT* pSalinity = FindSensor(changed, SENSOR_TYPE_SALINITY, nLevel + SALINITY_OFFSET);
    const SENSORINFOSTRUCT* pTemperature =
        FindSensor(changed, SENSOR_TYPE_TEMPERATURE, nLevel + TAMLET_TEMPERATURE_OFFSET);
    // A level with no changed sensor sends nothing and counts as written.
    if (!pMoisture && !pSalinity && !pTemperature)
        return true;

    // A level's commands carry both sensors' values: the one that did not change goes back as shown.
    // Rows are found by address, so any mix of kinds on the probe writes each sensor's own counts.
    const SENSORINFOSTRUCT* pMoistureRow = FindSensor(request.aListRows, SENSOR_TYPE_MOISTURE, nLevel);
    const SENSORINFOSTRUCT* pSalinityRow =
        FindSensor(request.aListRows, SENSOR_TYPE_SALINITY, nLevel + SALINITY_OFFSET);
    const SENSORINFOSTRUCT* pMoistureValues = pMoisture ? pMoisture : pMoistureRow;
    const SENSORINFOSTRUCT* pSalinityValues = pSalinity ? pSalinity : pSalinityRow;

    bool bOk = true;
    if (pMoisture || pSalinity) {
        // Counts always go out as a moisture and salinity pair, and a sensor without a row on the
        // list sends 0. The equation follows only when there are moisture values and either
        // moisture changed or salinity has a D, so a salinity change without a D writes the counts
        // alone.
        const std::uint16_t wMoistureAir = pMoistureRow ? pMoistureRow->wAirCount : 0;
        const std::uint16_t wMoistureWater = pMoistureRow ? pMoistureRow->wWaterCount : 0;
        const std::uint16_t wSalinityAir = pSalinityRow ? pSalinityRow->wAirCount : 0;
        const std::uint16_t wSalinityWater = pSalinityRow ? pSalinityRow->wWaterCount : 0;
        bOk = m_link.WriteAirCounts(nLevel, wMoistureAir, wSalinityAir) == SDI12_OK &&
              m_link.WriteWaterCounts(nLevel, wMoistureWater, wSalinityWater) == SDI12_OK;
        const float fSalinityD = pSalinityValues ? pSalinityValues->fD : ABSENT;
        if (bOk && pMoistureValues && (pMoisture || !std::isnan(fSalinityD))) {
            SDI12EQUATIONSTRUCT equation;
            equation.fA = pMoistureValues->fA;
            equation.fB = pMoistureValues->fB;
            equation.fC = pMoistureValues->fC;
            equation.fD = pMoistureValues->fD;
            equation.fSalinityD = fSalinityD;
            const auto& editable = request.abyDepthEditable;
            // The depth is sent only for levels listed in abyDepthEditable. For the other levels
            // equation.fDepth is left as constructed.
            if (std::find(editable.begin(), editable.end(), nLevel) != editable.end())
                equation.fDepth = pMoistureValues->fDepth;
            bOk = m_link.WriteEquation(nLevel, equation) == SDI12_OK;
        }
    }
    // The temperature coefficients are sent only after the counts and equation, if any were sent,
    // succeeded.
    if (bOk && pTemperature)
        bOk = m_link.WriteTemperatureCoefficients(nLevel, pTemperature->fA, pTemperature->fC) == SDI12_OK;
    if (!bOk)
        return false;
    // Sensors are reported as written only when every command of the level succeeded, and each
    // changed sensor is reported by its own address.
    for (const SENSORINFOSTRUCT* pWritten : {pMoisture, pSalinity, pTemperature})
        if (pWritten)
            m_listener.OnSensorWritten(pWritten->byAddress);
    return true;
}

// --- queries ---

void CSdi12Workflows::QueryWorker(const SDI12QUERYREQUESTSTRUCT& request) {
    if (request.eTarget == EQueryTarget::ConfigurationPage) {
        // Raw counts are read only for a Tamlet. For other families the configuration page still
        // receives its end notice.
        if (request.eFamily == ESdi12Family::Tamlet)
            Normalise(request);
        m_listener.OnRawReadingEnded();
    } else {
        MeasureCycles(request);
        m_listener.OnSensorTestEnded();
    }
    if (m_link.PortLost())
        m_session.Runner().Reporter().ReportPortLost();
    PostProgress(IDS_NONE);
}

void CSdi12Workflows::Normalise(const SDI12QUERYREQUESTSTRUCT& request) {
    PostProgress(IDS_QUERYING_SENSORS);
    // A single measure command covers both moisture and salinity counts, and each level is then
    // read by its index. Any failed command ends the reading with no message.
    const ESdi12Result eMeasured = request.bWater ? m_link.MeasureWaterCounts() : m_link.MeasureAirCounts();
    if (eMeasured != SDI12_OK)
        return;
    for (int k = 1; k <= request.nMoisture && MayGoOn(); ++k) {
        SDI12COUNTSSTRUCT counts;
        const ESdi12Result eResult =
            request.bWater ? m_link.ReadWaterCounts(k, counts) : m_link.ReadAirCounts(k, counts);
        if (eResult != SDI12_OK)
            return;
        m_listener.OnRawReading(k, counts.wMoisture);
        if (request.nSalinity > 0)
            m_listener.OnRawReading(k + SALINITY_OFFSET, counts.wSalinity);
    }
}

void CSdi12Workflows::MeasureCycles(const SDI12QUERYREQUESTSTRUCT& request) {
    struct GROUPSTRUCT {
        int nGroup; // -1: the plain "aC!"
        int nSensors;
        int nFirstAddress;
    };
    // Each family's groups are listed with the address of their first sensor, and groups without
    // sensors are dropped. The cycle repeats over every group until a stop or a stop request, and
    // any failed command ends it.
    std::vector<GROUPSTRUCT> groups;
    if (request.eFamily == ESdi12Family::Tamlet) {
        groups = {{0, request.nMoisture, 1},
                  {1, request.nSalinity, 1 + SALINITY_OFFSET},
                  {2, request.nTemperature, 1 + TAMLET_TEMPERATURE_OFFSET}};
    } else if (request.eFamily == ESdi12Family::XkreXkru) {
        groups = {{-1, request.nMoisture, 1},
                  {1, request.nSalinity, 1 + SALINITY_OFFSET},
                  {2, request.nTemperature, 1 + XKRE_TEMPERATURE_OFFSET},
                  {3, request.nHumidity, 1 + HUMIDITY_OFFSET}};
    }
    std::erase_if(groups, [](const GROUPSTRUCT& group) { return group.nSensors <= 0; });
    if (groups.empty())
        return; // nothing to measure: no cycle, and no loop that asks for nothing

    PostProgress(IDS_QUERYING_SENSORS);
    const auto& selection = request.abySelection;
    while (MayGoOn() && !m_flags.m_bStopRequest.load()) {
        for (const GROUPSTRUCT& group : groups) {
            if (!MayGoOn() || m_flags.m_bStopRequest.load())
                return;
            int nSeconds = 0;
            int nValues = 0;
            if (!StartGroup(group.nGroup, nSeconds, nValues))
                return;
            // The probe's wait is split into MEASUREMENT_WAIT_STEPS pauses so that a stop is
            // noticed between them. For example, a wait of 2 s split into 10 steps gives 2000 ms /
            // 10 = 200 ms per pause.
            const auto step = std::chrono::milliseconds(nSeconds) * 1000 / MEASUREMENT_WAIT_STEPS;
            for (int nStep = 0; nStep < MEASUREMENT_WAIT_STEPS; ++nStep)
                if (!m_session.PauseWhileRunning(step))
                    return;
            std::vector<float> values;
            if (m_link.SendData(nValues, values) != SDI12_OK)
                return;
            // Value l belongs to address nFirstAddress + l. An address past 255 ends the group,
            // and a non-empty selection lets only the chosen addresses through.
            for (std::size_t l = 0; l < values.size(); ++l) {
                const int nAddress = group.nFirstAddress + static_cast<int>(l);
                if (nAddress > 255)
                    break;
                const auto byAddress = static_cast<std::uint8_t>(nAddress);
                if (!selection.empty() &&
                    std::find(selection.begin(), selection.end(), byAddress) == selection.end())
                    continue;
                m_listener.OnSensorTestReading(nAddress, values[l]);
            }
        }
    }
}
