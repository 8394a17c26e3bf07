/*
 * Builds the logger page's schedule sentence together with its upload and logger ID rules. Summary
 * picks a disabled message, an upload sentence or a dial-in or modem uptime sentence from the URL,
 * sample count, probe kind and dial-in capability. PeriodText supplies the time between uploads in
 * days, hours, minutes and seconds.
 */
#include "telemetry/CLoggerSchedule.h"

#include <cstdio>

namespace {
constexpr const char* kUploadingDisabled = "Uploading is disabled";
constexpr const char* kDialInDisabled = "Dial-in is disabled";

// "%d day " or "%d days ", empty for 0.
std::string Part(long long llValue, const char* pszUnit) {
    if (llValue == 0)
        return {};
    // E.g. 1 gives "1 day " and 3 gives "3 days ".
    return std::to_string(llValue) + " " + pszUnit + (llValue == 1 ? " " : "s ");
}

std::string Format(const char* pszFormat, const std::string& a, const std::string& b, const std::string& c,
                   const std::string& d) {
    // The first call only measures; the buffer gets one extra byte for the terminating zero, which
    // the final resize drops.
    const int nSize = std::snprintf(nullptr, 0, pszFormat, a.c_str(), b.c_str(), c.c_str(), d.c_str());
    std::string text(static_cast<std::size_t>(nSize) + 1, '\0');
    std::snprintf(text.data(), text.size(), pszFormat, a.c_str(), b.c_str(), c.c_str(), d.c_str());
    text.resize(static_cast<std::size_t>(nSize));
    return text;
}
} // namespace

std::string CLoggerSchedule::PeriodText(int nSampleCount, const std::optional<std::uint32_t>& interval) {
    if (!interval)
        return Part(nSampleCount, "sampling interval");
    // Multiplied in long long, so any 32-bit interval times any int count fits; e.g. 900 s times
    // 100 samples is 90000 s, "1 day 1 hour ".
    long long llSeconds = static_cast<long long>(*interval) * nSampleCount;
    const long long llDays = llSeconds / 86400;
    llSeconds %= 86400;
    const long long llHours = llSeconds / 3600;
    llSeconds %= 3600;
    return Part(llDays, "day") + Part(llHours, "hour") + Part(llSeconds / 60, "minute") +
           Part(llSeconds % 60, "second");
}

std::string CLoggerSchedule::Summary(const LOGGERSCHEDULESTRUCT& s) {
    // With no URL nothing is scheduled without samples or without dial-in; a VOR probe then
    // reports uploading disabled, any other dial-in disabled.
    if (s.bUrlEmpty) {
        if (s.nSampleCount == 0 || !s.bDialIn)
            return s.bVOR ? kUploadingDisabled : kDialInDisabled;
    } else if (s.nSampleCount == 0) {
        return kUploadingDisabled;
    }
    const std::string period = PeriodText(s.nSampleCount, s.interval);
    if (!s.bOvin && s.nSampleCount > 0 && (!s.bUrlEmpty || s.bVOR))
        return "Probe will upload " + std::to_string(s.nSampleCount) + " readings every " + period;

    // Reached for an Ovin or a non-VOR probe without a URL, with a non-zero count and dial-in when
    // the URL is empty; e.g. 5400 s gives "Dial-in will be enabled for 1 hour 30 minutes every "
    // and the period.
    if (s.nUptimeSeconds <= 0)
        return s.bVOR ? std::string() : kDialInDisabled;
    // Uptime parts take the plural from 2 on, as the picker shows at most 23:59:59.
    const auto uptimePart = [](int nValue, const char* pszUnit) -> std::string {
        if (nValue == 0)
            return {};
        return std::to_string(nValue) + " " + pszUnit + (nValue >= 2 ? "s " : " ");
    };
    // Whole days are dropped, leaving only the time of day.
    const int nUptime = s.nUptimeSeconds % 86400;
    const std::string hours = uptimePart(nUptime / 3600, "hour");
    const std::string minutes = uptimePart(nUptime % 3600 / 60, "minute");
    const std::string seconds = uptimePart(nUptime % 60, "second");
    return Format(s.bVOR ? "Modem will be enabled for %s%s%severy %s"
                         : "Dial-in will be enabled for %s%s%severy %s",
                  hours, minutes, seconds, period);
}

bool CLoggerSchedule::WillUpload(bool bOvin, bool bVOR, int nSampleCount, bool bUrlEmpty) {
    return !bOvin && nSampleCount != 0 && (!bUrlEmpty || bVOR);
}

CLoggerSchedule::EIdCheck CLoggerSchedule::CheckLoggerId(std::string_view id) {
    if (id.empty())
        return EIdCheck::Empty;
    for (const char ch : id) {
        // ASCII ranges are compared directly, so the locale cannot widen the accepted set.
        const bool bLetter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        const bool bDigit = ch >= '0' && ch <= '9';
        if (!bLetter && !bDigit && ch != '_')
            return EIdCheck::BadCharacter;
    }
    return EIdCheck::Valid;
}
