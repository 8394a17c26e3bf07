/*
 * Converts between calendar fields and seconds since 1970 reckoned as UTC, and reads the host's
 * local wall time through the injected Now function. The probe's clock is that local time, taken
 * as if it were UTC, plus a stored offset. Read and OffsetFor both go through HostLocalSeconds, so
 * a time set with OffsetFor reads back as set, advanced only by the seconds that have passed
 * since.
 */
#include "CSimClock.h"

#include <ctime>

namespace {

bool IsLeap(int nYear) {
    // Gregorian rule: 2000 is a leap year, 2100 is not.
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int DaysInMonth(int nYear, int nMonth) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // nMonth must be 1 to 12; ToSeconds checks the month before it asks for the days.
    return nMonth == 2 && IsLeap(nYear) ? 29 : DAYS[nMonth - 1];
}

} // namespace

CSimClock::CSimClock() : m_now([] { return std::chrono::system_clock::now(); }) {}

CSimClock::CSimClock(Now now) : m_now(std::move(now)) {}

std::optional<long long> CSimClock::ToSeconds(const SIMDATETIMESTRUCT& time) {
    // The probe keeps a 16-bit year, but dates before 1970 or after 2105 are not clock settings.
    if (time.wYear < 1970 || time.wYear > 2105 || time.byMonth < 1 || time.byMonth > 12 || time.byDay < 1 ||
        time.byDay > DaysInMonth(time.wYear, time.byMonth) || time.byHour > 23 || time.byMinute > 59 ||
        time.bySecond > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{std::chrono::year(time.wYear), std::chrono::month(time.byMonth),
                                          std::chrono::day(time.byDay)};
    // Days since 1970-01-01, e.g. 1970-01-02 10:00:00 gives 1 × 86400 + 36000 = 122400.
    const long long nDays = std::chrono::sys_days(ymd).time_since_epoch().count();
    return nDays * 86400 + time.byHour * 3600LL + time.byMinute * 60LL + time.bySecond;
}

SIMDATETIMESTRUCT CSimClock::FromSeconds(long long nSeconds) {
    // Floors toward minus infinity for negative input: -1 gives nDays -1 and nRest 86399, that is
    // 1969-12-31 23:59:59.
    long long nDays = nSeconds / 86400;
    long long nRest = nSeconds % 86400;
    if (nRest < 0) {
        nRest += 86400;
        --nDays;
    }
    const std::chrono::year_month_day ymd{std::chrono::sys_days(std::chrono::days(nDays))};
    SIMDATETIMESTRUCT time;
    time.wYear = static_cast<std::uint16_t>(static_cast<int>(ymd.year()));
    time.byMonth = static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month()));
    time.byDay = static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day()));
    time.byHour = static_cast<std::uint8_t>(nRest / 3600);
    time.byMinute = static_cast<std::uint8_t>(nRest % 3600 / 60);
    time.bySecond = static_cast<std::uint8_t>(nRest % 60);
    return time;
}

long long CSimClock::HostLocalSeconds() const {
    // The local wall-clock fields are converted as if they were UTC, so the offset is measured
    // against what the host shows locally; a local year outside 1970 to 2105 falls back to the
    // plain epoch seconds.
    const std::time_t tNow = std::chrono::system_clock::to_time_t(m_now());
    std::tm local{};
    ::localtime_r(&tNow, &local);
    SIMDATETIMESTRUCT time;
    time.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
    time.byMonth = static_cast<std::uint8_t>(local.tm_mon + 1);
    time.byDay = static_cast<std::uint8_t>(local.tm_mday);
    time.byHour = static_cast<std::uint8_t>(local.tm_hour);
    time.byMinute = static_cast<std::uint8_t>(local.tm_min);
    // A leap second shows as 60; the probe's clock has no such second.
    time.bySecond = static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    return ToSeconds(time).value_or(static_cast<long long>(tNow));
}

SIMDATETIMESTRUCT CSimClock::Read(long long nOffsetSeconds) const {
    return FromSeconds(HostLocalSeconds() + nOffsetSeconds);
}

std::optional<long long> CSimClock::OffsetFor(const SIMDATETIMESTRUCT& time) const {
    const auto nSeconds = ToSeconds(time);
    if (!nSeconds) {
        return std::nullopt;
    }
    // E.g. with the host at 12:00:00 and a requested 12:05:00 the same day, the offset is +300.
    return *nSeconds - HostLocalSeconds();
}
