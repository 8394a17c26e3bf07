#pragma once

// What the logger page says about its settings without drawing anything: the one-line schedule
// summary, whether the probe will upload (the clock page warns about short intervals then) and
// the logger ID rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct LOGGERSCHEDULESTRUCT {
    bool bUrlEmpty = true;
    int nSampleCount = 0;
    // The clock page's sampling interval in seconds; none when the probe has no clock page.
    std::optional<std::uint32_t> interval;
    bool bOvin = false;
    bool bVOR = false;
    bool bDialIn = false;   // capability 0x200
    int nUptimeSeconds = 0; // the dial-in uptime picker, 0 for 0:00:00
};

class CLoggerSchedule {
public:
    static constexpr std::size_t kMaxLoggerId = 16;

    enum class EIdCheck { Valid, Empty, BadCharacter };

    // "1 day 2 hours " ...: the non-zero parts, each followed by a blank. Without an interval the
    // period is counted in sampling intervals.
    static std::string PeriodText(int nSampleCount, const std::optional<std::uint32_t>& interval);

    // The summary line; empty when there is nothing to say (a VOR probe without dial-in uptime).
    static std::string Summary(const LOGGERSCHEDULESTRUCT& schedule);

    // False for an Ovin; otherwise a non-zero count with a URL (or a VOR probe, which has its own).
    static bool WillUpload(bool bOvin, bool bVOR, int nSampleCount, bool bUrlEmpty);

    // Letters, digits and underscores, at least one of them.
    static EIdCheck CheckLoggerId(std::string_view id);
};
