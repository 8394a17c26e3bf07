#pragma once

// What the connection knows about the connected probe: its identification, serial numbers, address,
// firmware versions, link kind and capability bits. The worker fills it; the window receives copies
// with the connect-finished, serial-changed and type-changed messages.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct PROBEIDENTITYSTRUCT {
    static constexpr std::size_t IDENTIFICATION_MAX = 511;
    static constexpr std::size_t SERIAL_MAX = 31;
    static constexpr std::size_t VERSION_GROUPS = 4;

    std::string strIdentification;  // type text at connect (the window may map it to a display name)
    std::string strLastTypeText;    // type text of the previous identification
    std::string strSerialNumber;    // the serial number shown
    std::string strNewSerialNumber; // serial number of the latest identification
    std::uint16_t wAddress = 0;

    // Firmware groups: major, minor, build high byte, build low byte.
    std::array<std::array<std::uint8_t, 4>, VERSION_GROUPS> abyVersion{};
    std::array<bool, VERSION_GROUPS> abVersionPresent{};

    bool bSdi12 = false;    // identified over SDI-12 rather than ZELP2
    bool bTamlet = false;   // SDI-12 identification begins with "TORVAK  Tml" or "TORVAK  TL"
    bool bXkreXkru = false; // SDI-12 identification begins with "TORVAK  XKRE" or "TORVAK  XKRU"
    bool bXkrd = false;     // the identification contains "XKRD"

    bool bUdp = false;           // connected through the UDP relay
    bool bInheritedPort = false; // connected on a descriptor handed over by a calling program
    std::uint32_t dwBaud = 0;    // baud rate in use (1200 over SDI-12; 0 for UDP)
    bool bAutoBaud = false;      // the connection was started with "Auto"

    std::uint32_t dwCapabilities = 0; // ECapability bits

    // Production mode: the probe's QA string (SDI-12) or factory serial number (ZELP2), and whether
    // the production dialog's serial number was given to the probe.
    std::string strQaString;
    bool bProductionAccepted = false;

    // The version field: "%d.%d.%d" from the first group (build = high byte * 256 + low byte), then
    // "\r\n%d.%d.%d" for each further group present. Empty when no group is present.
    std::string VersionText() const;

    // The address field. For an SDI-12 connection or interface class 2 the address is one character,
    // shown as that character when it is a printable one; any other address in decimal, also one
    // outside its kind's range (1 to 247 for interface class 3, 1 to 65534 for the others).
    static std::string AddressText(std::uint16_t wAddress, bool bSdi12, int nInterfaceClass);
    std::string AddressText(int nInterfaceClass) const {
        return AddressText(wAddress, bSdi12, nInterfaceClass);
    }

    // Of the probes behind an SDI-12 interface only a Tamlet takes settings: the others are read with
    // standard measurements, whose records carry fixed stand-ins for what the probe never reports,
    // so nothing may be loaded into them, compared with them or written to them.
    bool TakesSettings() const { return !bSdi12 || bTamlet; }
    static constexpr const char* READ_ONLY_TEXT =
        "This SDI-12 probe takes no settings: only Tamlet probes are written over SDI-12.";

    // Identification strings of the SDI-12 probe families.
    static bool IsTamletIdentification(const std::string& strIdentification);
    static bool IsXkreXkruIdentification(const std::string& strIdentification);
    static bool IsXkrdIdentification(const std::string& strIdentification);
};
