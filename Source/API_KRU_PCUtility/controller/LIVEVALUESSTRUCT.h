#pragma once

// Values a probe measures now, which the power and inputs pages show while they are visible, and
// the answer to a test page's request. They are readings, never settings: nothing here is written
// back to a probe.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// The inputs page's live values ("gd" 0 and "gd" 1).
struct INPUTLIVESTRUCT {
    static constexpr std::uint8_t STATUS_STUCK = 0x02;
    static constexpr std::uint8_t STATUS_ERROR = 0x80;

    bool bCountsValid = false;
    std::array<std::uint32_t, 2> adwCount{}; // 24 bits each
    std::array<std::uint8_t, 2> abyStatus{};
    bool bTemperaturesValid = false;
    std::array<float, 2> afTemperature{}; // NaN: the sensor reports an error
};

// The power page's live values: the supply ("v" 0) and, on probes that measure them, battery and
// solar ("gd" 2). NaN where the probe did not report a value.
struct POWERLIVESTRUCT {
    static constexpr float NONE = std::numeric_limits<float>::quiet_NaN();

    float fSupplyVoltage = NONE;
    float fBatteryVoltage = NONE;
    float fSolarVoltage = NONE;
    float fSolarCharge = NONE;
};

// The answer to one test request.
struct TESTRESULTSTRUCT {
    bool bSdi12 = false;
    bool bAnswered = false;            // the probe answered (ZELP2: the operation succeeded)
    std::uint32_t dwStatus = 0;        // ZELP2: the transaction's last status word
    std::vector<std::uint8_t> abyData; // ZELP2: the answer payload
    std::string strSdi12Answer;        // SDI-12: the answer line
};
