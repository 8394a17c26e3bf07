#pragma once

// The simulated SDI-12 probe behind its interface: answers one command text at a time, the way a
// probe on the bus would, and keeps what it is told (address, serial number, normalisation counts,
// equations, temperature coefficients, group ID). Commands that are not for this probe, that it
// does not know, or whose arguments do not fit get no answer at all, as on a real SDI-12 bus.

#include "SDI12SIMSTATESTRUCT.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

struct SDI12SIMANSWERSTRUCT {
    bool bAnswer = false;
    std::string strLine; // without CR LF
    // A line the probe sends later on its own (group ID stored, measurement ready).
    bool bLater = false;
    std::string strLaterLine;
    std::chrono::milliseconds laterDelay{0};
};

class CSdi12Probe {
public:
    using Clock = std::chrono::steady_clock;

    // Value text of a standard data answer holds at most this many characters per "aDn!" answer.
    static constexpr std::size_t DATA_PART_LENGTH_C = 75;
    static constexpr std::size_t DATA_PART_LENGTH_M = 35;
    static constexpr std::size_t MAX_M_VALUES = 9;

    explicit CSdi12Probe(const SDI12SIMSTATESTRUCT& initial);

    // The equation read answers four values (A, B, C and the moisture D) instead of 3, 5 or 6.
    void SetBadEquation(bool bBadEquation) { m_bBadEquation = bBadEquation; }
    // Air count reads of this level (from 1) answer the index without counts, nTimes times or (-1)
    // always: a probe that has no air counts ready for that level.
    void SetFailAir(int nLevel, long nTimes) {
        m_nFailAirLevel = nLevel;
        m_nFailAirTimes = nTimes;
    }
    // From the (N+1)th command on the identification reports the swap serial number; -1: never.
    void SetSwapSerialAfter(long nCommands) { m_nSwapSerialAfter = nCommands; }

    // "?!" or a command that starts with this probe's address.
    bool IsAddressed(std::string_view command) const;
    // Answers a complete command (ending in "!") that arrived at tArrived.
    SDI12SIMANSWERSTRUCT Respond(std::string_view command, Clock::time_point tArrived);

    const SDI12SIMSTATESTRUCT& State() const { return m_state; }
    char Address() const { return m_state.cAddress; }

    // "+" or "-", then the value as a plain decimal (no exponent).
    static std::string FormatValue(float f);
    // Signed plain decimals one after the other ("+1.5-2+.25"); false for anything else.
    static bool ParseValues(std::string_view text, std::vector<float>& values);

private:
    SDI12SIMANSWERSTRUCT Line(std::string strText) const;
    SDI12SIMLEVELSTRUCT* Level(std::string_view index);

    SDI12SIMANSWERSTRUCT Identification() const;
    SDI12SIMANSWERSTRUCT ChangeAddress(char cNewAddress);
    SDI12SIMANSWERSTRUCT SetProbeType(std::string_view args);
    SDI12SIMANSWERSTRUCT MeasureCounts(char cKind, Clock::time_point tArrived);
    SDI12SIMANSWERSTRUCT Counts(char cKind, std::string_view args);
    SDI12SIMANSWERSTRUCT Equation(std::string_view args);
    SDI12SIMANSWERSTRUCT Temperature(std::string_view args);
    SDI12SIMANSWERSTRUCT GroupId(std::string_view args);
    SDI12SIMANSWERSTRUCT StartMeasurement(char cKind, std::string_view group, Clock::time_point tArrived);
    SDI12SIMANSWERSTRUCT Data(int nPart, Clock::time_point tArrived) const;

    SDI12SIMSTATESTRUCT m_state;
    bool m_bBadEquation = false;
    long m_nSwapSerialAfter = -1;
    int m_nFailAirLevel = 0;
    long m_nFailAirTimes = -1;
    long m_nCommands = 0;
    Clock::time_point m_tBusyUntil{}; // measuring air or water counts: deaf until then
    std::vector<std::string> m_dataParts;
    Clock::time_point m_tDataReady{};
};
