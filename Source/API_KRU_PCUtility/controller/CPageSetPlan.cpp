/*
 * Turns a probe's identification text, classification and capability bits into a page plan in one
 * pass with no state. Capability bits decide the clock and power pages, substrings of the
 * identification set the family flags, and the interface class sets the address width and the
 * pages that belong to that class.
 */
#include "controller/CPageSetPlan.h"

#include <algorithm>
#include <cctype>

namespace {
// Each byte goes through unsigned char, so std::toupper never gets a negative value.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
} // namespace

PAGESETPLANSTRUCT CPageSetPlan::Decide(const PAGESETINPUTSTRUCT& input) {
    PAGESETPLANSTRUCT plan;
    const std::uint32_t caps = input.dwCapabilities;
    plan.bClockSupported = (caps & CAP_CLOCK) != 0;
    plan.bIntervalSupported = (caps & CAP_INTERVAL) != 0;
    plan.bClock = plan.bClockSupported || plan.bIntervalSupported;

    // Matched on the original text, so it is case-sensitive, unlike the family names below.
    plan.bXkrd = input.strIdentification.find("XKRD") != std::string::npos;
    const int nClass = input.probeClass.nInterfaceClass;
    plan.bAnalogOutputs = input.bAnalogOutputProbe && nClass == INTERFACE_ANALOG;

    const std::string upper = Upper(input.strIdentification);
    plan.bOvin = upper.find("OVIN") != std::string::npos;
    plan.bDuon = upper.find("DUON") != std::string::npos;
    // Any text containing those letters in any case counts, e.g. "Vortex" sets the flag.
    plan.bVOR = input.probeClass.bVOR || upper.find("VOR") != std::string::npos;
    plan.bKavri = upper.find("KAVRI") != std::string::npos;

    switch (nClass) {
    case INTERFACE_SDI12:
        plan.nAddressChars = 1;
        break;
    case INTERFACE_MODBUS:
        plan.nAddressChars = 3;
        plan.bModbus = true;
        break;
    case INTERFACE_LOGGER:
        plan.nAddressChars = 5;
        plan.bLogger = true;
        // Loggers get the inputs page only when they are Kavri probes.
        plan.bInputs = plan.bKavri;
        plan.bNetwork = !plan.bVOR && (caps & (CAP_NETWORK_USERNAME | CAP_DIALIN_UPTIME)) != 0;
        plan.bModem = !plan.bOvin;
        break;
    default:
        plan.nAddressChars = 5;
        break;
    }
    // Comes after the switch, so it overrides the class's width, e.g. a logger-class probe reached
    // over SDI-12 gets 1 instead of 5.
    if (input.bCharacterAddress)
        plan.nAddressChars = 1;
    plan.bPower = (caps & CAP_VOLTAGE) != 0;
    plan.bTest = input.bTestPageOption;
    return plan;
}
