/*
 * Maps each state number to its display name and picks out the failure states that leave the APN
 * to be entered by hand.
 */
#include "telemetry/ModemState.h"

#include <array>

namespace ModemState {

namespace {

// The table is indexed by state number, so its order must follow the enum. States 1 and 2 share
// the text "Waiting Port Ready".
constexpr std::array<const char*, COUNT> NAMES{
    "Unknown",
    "Waiting Port Ready",
    "Waiting Port Ready",
    "Port Ready",
    "Waiting Modem Ready",
    "Modem Ready",
    "Modem Not Available",
    "Waiting AT Command Ready",
    "No Response from Modem",
    "AT Command Ready",
    "Checking SIM Card",
    "SIM Card Not Present",
    "SIM PIN Not Supported",
    "SIM Card Plugged",
    "Waiting 0-2 seconds",
    "Waiting End",
    "Reading APN",
    "Read APN Failed",
    "No APN Result",
    "No APN Result Match",
    "APN Format Failed",
    "APN Retrieved from Modem",
    "Writing APN",
    "APN Has Been Written",
    "APN Write Failed",
    "Please enter APN for updating command strings",
};

} // namespace

const char* Name(int nState) {
    // Negative numbers and numbers of COUNT or more fall back to entry 0.
    return nState >= 0 && nState < COUNT ? NAMES[static_cast<std::size_t>(nState)] : NAMES[0];
}

bool IsManualApnState(int nState) {
    // Of these five, Read APN Failed is the only failure reached after the SIM check has passed.
    return nState == ModemNotAvailable || nState == NoResponseFromModem || nState == SimCardNotPresent ||
           nState == SimPinNotSupported || nState == ReadApnFailed;
}

} // namespace ModemState
