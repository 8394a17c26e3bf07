#pragma once

// Durations as the user reads and types them: "45 seconds", "1.5 hours", "6 days", or a number
// with any abbreviation of a unit ("15 m", "2h"). Independent of the C library locale.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CDurationText {
public:
    enum EUnit : int { UNIT_SECONDS = 0, UNIT_MINUTES = 1, UNIT_HOURS = 2, UNIT_DAYS = 3 };
    static constexpr std::uint32_t kMaxSeconds = 4294967295u;

    static std::uint32_t UnitSeconds(EUnit eUnit);

    // The largest of days, hours and minutes in which the duration is whole, or more than 1 and
    // exactly half-way (5400 -> "1.5 hours", 1800 -> "30 minutes"); otherwise seconds.
    static std::string Format(std::uint32_t dwSeconds);

    // Reads the leading number and the word after it (up to the next blank), as "%lf%s" would.
    // False when the text holds no number (dNumber is then 0). The word lies at
    // [nWordStart, nWordEnd); it is empty when nothing but blanks follows the number.
    static bool Scan(std::string_view strText, double& dNumber, std::size_t& nWordStart,
                     std::size_t& nWordEnd);

    // The unit a word names by its first letter (d, h, m, s in either case), or eDefault.
    static EUnit UnitOfWord(std::string_view strWord, EUnit eDefault);

    // Number x unit length, not yet rounded; 0 when there is no number.
    static double Seconds(std::string_view strText, EUnit eDefault);

    // Rounds down to a whole number of steps (no rounding with step 0), brings the result into
    // dwMin...dwMax (not a number gives dwMin) and returns it.
    static std::uint32_t ToSteps(double dSeconds, std::uint32_t dwStep, std::uint32_t dwMin = 0,
                                 std::uint32_t dwMax = kMaxSeconds);

    // The typing rule: a text without a number is emptied; a word after the number loses characters
    // from its end until it starts one of "seconds", "minutes", "hours" or "days" (any case). True
    // when the text was changed.
    static bool FixTyped(std::string& strText);
};
