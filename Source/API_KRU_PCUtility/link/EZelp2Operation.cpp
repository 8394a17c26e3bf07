/*
 * Maps each probe operation number to its message phrase and to the rule for accepting its answer.
 * Phrases sit in an array indexed by the number, with null marking operations that have none.
 * Acceptance rules live in a short table that is searched linearly, and any operation not in it
 * gets a default that accepts only a plain response. Zelp2Accepts then applies a rule to an
 * answer's flags and payload length, and picks what is handed over.
 */
#include "link/EZelp2Operation.h"

#include "link/Zelp2Frame.h"

#include <array>

namespace {

// Indexed by operation number; null where the operation has no phrase.
constexpr std::array<const char*, ZELP2_OPERATION_LAST + 1> PHRASES = {
    "detecting sensors",                      // 0
    "getting the probe type",                 // 1
    "sending a dummy command",                // 2
    "getting sensor configuration",           // 3
    "setting sensor configuration",           // 4
    "taking and storing readings",            // 5
    "getting raw readings",                   // 6
    "getting calibrated readings",            // 7
    "setting the total moisture config",      // 8
    "getting the total moisture config",      // 9
    "getting a total moisture value",         // 10
    "getting a raw reading",                  // 11
    "getting a calibrated reading",           // 12
    "setting the baud rate",                  // 13
    "setting the address",                    // 14
    "getting the clock time",                 // 15
    "setting the clock time",                 // 16
    "getting the sampling interval",          // 17
    "setting the sampling interval",          // 18
    "getting sensor output configuration",    // 19
    "setting sensor output configuration",    // 20
    "getting Modbus settings",                // 21
    nullptr,                                  // 22
    "sending test data",                      // 23
    "getting external port parameters",       // 24
    "setting external port parameters",       // 25
    "getting external port data",             // 26
    "setting external port data",             // 27
    "getting Logger ID",                      // 28
    "setting Logger ID",                      // 29
    "setting Destination URL",                // 30
    "getting Destination URL",                // 31
    "getting last server response",           // 32
    "getting connection timeout",             // 33
    "setting connection timeout",             // 34
    "getting response timeout",               // 35
    "setting response timeout",               // 36
    "setting sample count",                   // 37
    "getting sample count",                   // 38
    "flushing or purging stored data",        // 39
    "getting telemetry power state",          // 40
    "setting telemetry power state",          // 41
    "sending cancel command",                 // 42
    "getting sample origin",                  // 43
    "setting sample origin",                  // 44
    nullptr,                                  // 45
    nullptr,                                  // 46
    "setting network username",               // 47
    "setting network password",               // 48
    "setting dial-in enable strings",         // 49
    "setting dial-in disable strings",        // 50
    "setting init string",                    // 51
    "setting connect strings",                // 52
    "setting disconnect strings",             // 53
    "getting network username",               // 54
    "getting network password",               // 55
    "getting dial-in enable strings",         // 56
    "getting dial-in disable strings",        // 57
    "getting init string",                    // 58
    "getting connect strings",                // 59
    "getting disconnect strings",             // 60
    "getting voltage settings",               // 61
    "setting voltage settings",               // 62
    "getting dial-in uptime",                 // 63
    "setting dial-in uptime",                 // 64
    "getting external sensor data",           // 65
    "requesting external sensor measurement", // 66
    "getting external sensor settings",       // 67
    "setting external sensor settings",       // 68
    nullptr,                                  // 69
    "getting soft serial number",             // 70
    "setting soft serial number",             // 71
    "getting hard serial number",             // 72
};

// The fallback starts with a colon and ends with a full stop, unlike the bare phrases. Operations
// 22, 45, 46 and 69, and any out-of-range number, end their failure message with this text.
constexpr std::string_view REASON_UNKNOWN = ": reason unknown.";

using enum EZelp2Operation;
using enum EZelp2Handover;

// One table row. It ties an operation to its rule, and can make the rule apply only to some
// arguments.
struct ACCEPTANCEROW {
    EZelp2Operation eOperation;
    // When set, the row applies only when the argument is 0 or 3. Any other argument falls through
    // to the default rule.
    bool bOptionalVoltageOnly;
    ZELP2ACCEPTANCESTRUCT rule;
};

// Combined flag masks used as byAcceptedFlags in the table. A rule accepts an answer when any one
// of its bits appears in the answer's flags.
constexpr std::uint8_t RSP = zelp2::FLAG_RSP;
constexpr std::uint8_t RSP_REJ = zelp2::FLAG_RSP | zelp2::FLAG_REJ;
constexpr std::uint8_t RSP_UNS = zelp2::FLAG_RSP | zelp2::FLAG_UNS;

// Operations that accept more than a plain response, or need a minimum length. A rejected item
// read means "no such item", so the caller learns which index it was; a rejected write tells it
// which item the probe refused. "Unsupported" marks an optional feature the probe lacks.
constexpr std::array<ACCEPTANCEROW, 12> ACCEPTANCE = {{
    {GetSensorConfig, false, {RSP_REJ, 0, Payload, ArgumentByte, Nothing}},
    {GetOutputConfig, false, {RSP_REJ, 0, Payload, ArgumentByte, Nothing}},
    {SetSensorConfig, false, {RSP_REJ, 0, Nothing, WrittenItemByte, Nothing}},
    {SetOutputConfig, false, {RSP_REJ, 0, Nothing, WrittenItemByte, Nothing}},
    {GetClock, false, {RSP_UNS, 0, Payload, Nothing, Nothing}},
    {GetSamplingInterval, false, {RSP_UNS, 0, Payload, Nothing, Nothing}},
    {GetSampleOrigin, false, {RSP_UNS, 0, Payload, Nothing, Nothing}},
    {GetNetworkUsername, false, {RSP_UNS, 0, Payload, Nothing, Nothing}},
    {GetDialInUptime, false, {RSP_UNS, 0, Payload, Nothing, Nothing}},
    {GetVoltageSettings, true, {RSP_UNS, 0, Payload, Nothing, Nothing}},
    {GetRawReading, false, {RSP, 2, Payload, Nothing, Nothing}},
    {GetCalibratedReading, false, {RSP, 4, Payload, Nothing, Nothing}},
}};

// Guards every array index. A negative number would otherwise become a huge size_t index.
bool InRange(int nOperation) {
    return nOperation >= 0 && nOperation <= ZELP2_OPERATION_LAST;
}

} // namespace

// Two checks keep PHRASES from being read out of range and from being turned into a view from a
// null pointer. Both cases give an empty view.
std::string_view Zelp2OperationPhrase(int nOperation) {
    if (!InRange(nOperation) || PHRASES[static_cast<std::size_t>(nOperation)] == nullptr)
        return {};
    return PHRASES[static_cast<std::size_t>(nOperation)];
}

std::string_view Zelp2OperationDescription(int nOperation) {
    const std::string_view phrase = Zelp2OperationPhrase(nOperation);
    return phrase.empty() ? REASON_UNKNOWN : phrase;
}

// Only operation 2 and out-of-range numbers are excluded. Operations without a phrase, such as 22
// or 69, still count as having a request.
bool Zelp2OperationHasRequest(int nOperation) {
    return InRange(nOperation) && nOperation != Zelp2OperationNumber(EZelp2Operation::DummyCommand);
}

ZELP2ACCEPTANCESTRUCT Zelp2Acceptance(int nOperation, std::uint32_t nArgument) {
    // The first matching row wins. A second row for the same operation would only be reached when
    // the first is skipped by its argument check.
    for (const ACCEPTANCEROW& row : ACCEPTANCE) {
        if (Zelp2OperationNumber(row.eOperation) != nOperation)
            continue;
        // Only voltage indexes 0 and 3 are optional on a probe; 1 and 2 must be answered.
        if (row.bOptionalVoltageOnly && nArgument != 0 && nArgument != 3)
            continue;
        // Example: operation 61 with argument 3 gets the RSP_UNS rule. With argument 1 the row is
        // skipped, and the default below refuses an "unsupported" answer.
        return row.rule;
    }
    // Default: only a normal response is accepted, with no minimum length, and its payload is
    // handed over.
    return ZELP2ACCEPTANCESTRUCT{RSP, 0, Payload, Nothing, Nothing};
}

bool Zelp2Accepts(const ZELP2ACCEPTANCESTRUCT& rule, std::uint8_t byFlags, std::size_t nLength,
                  EZelp2Handover* pHandover) {
    // Only flags the rule lists count. Example: an answer flagged UNS under a plain RSP rule gives
    // byHit 0 and is refused. GetRawReading with a 1-byte payload fails the 2-byte minimum.
    const std::uint8_t byHit = byFlags & rule.byAcceptedFlags;
    if (byHit == 0 || nLength < rule.nMinLength)
        return false;
    // A null pHandover asks for the verdict only.
    if (pHandover != nullptr) {
        // Priority RSP, then REJ, then UNS. Example: an answer flagged RSP|REJ under the RSP_REJ
        // rule hands over eOnResponse. REJ alone hands over eOnReject.
        if ((byHit & zelp2::FLAG_RSP) != 0)
            *pHandover = rule.eOnResponse;
        else if ((byHit & zelp2::FLAG_REJ) != 0)
            *pHandover = rule.eOnReject;
        else
            *pHandover = rule.eOnUnsupported;
    }
    return true;
}
