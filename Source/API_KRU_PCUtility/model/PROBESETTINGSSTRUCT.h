/*
 * Holds a probe's address and serial number; ProbeAddressValid accepts 1 through 65534, so a fresh
 * record's address 0 fails until one is set.
 */
#pragma once

// The probe's identity as shown under "Probe Info".

#include <cstddef>
#include <string>

inline constexpr int PROBE_ADDRESS_MIN = 1;
inline constexpr int PROBE_ADDRESS_MAX = 65534;
// Equals the serial column width of the configuration file's probe section.
inline constexpr std::size_t PROBE_SERIAL_MAX = 32;

struct PROBESETTINGSSTRUCT {
    int nAddress = 0;
    std::string strSerial; // alphanumeric

    bool operator==(const PROBESETTINGSSTRUCT&) const = default;
};

constexpr bool ProbeAddressValid(int nAddress) {
    return nAddress >= PROBE_ADDRESS_MIN && nAddress <= PROBE_ADDRESS_MAX;
}
