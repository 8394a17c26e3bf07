#pragma once

// What last worked on each serial port, kept in a small per-user state file that every front end
// reads, so a probe found once is found at once the next time, whichever program found it:
// $XDG_STATE_HOME/Torvak/Vendrix/last-links when XDG_STATE_HOME is an absolute path, otherwise
// $HOME/.local/state/Torvak/Vendrix/last-links. The folder is the owner's alone (0700), the file
// too (0600), and it is replaced atomically.
//
// It is a hint, never a fact: a file that is missing, too large, damaged in any line, not a regular
// file or not this user's own reads as empty, and the next remembered link replaces it.
//
// The file is text: a header line, then one line per port, newest first, with tab-separated fields
// (port, "zelp2" or "sdi12", baud, serial number, firmware version, capabilities in hex). Bytes
// that would break a line or a field ('%', tab, control characters, DEL) are written as %XX.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LASTLINKSTRUCT {
    std::string strPort;      // the port as it is opened ("/dev/ttyUSB0", a /dev/serial/by-id path)
    bool bSdi12 = false;      // an SDI-12 interface answered on it (always at 1200 baud)
    std::uint32_t dwBaud = 0; // the rate the probe answered at
    std::string strSerial;    // the ZELP2 probe's serial number and firmware version text, and the
    std::string strVersion;   // capability bits it had then; empty and 0 behind an SDI-12 interface
    std::uint32_t dwCapabilities = 0;

    bool operator==(const LASTLINKSTRUCT&) const = default;
};

class CLastLinkStore {
public:
    static constexpr std::size_t MAX_BYTES = 16 * 1024;
    static constexpr std::size_t MAX_LINKS = 32;
    static constexpr std::size_t MAX_PORT = 4096;
    static constexpr std::size_t MAX_SERIAL = 31;
    static constexpr std::size_t MAX_VERSION = 128;

    // Empty when neither XDG_STATE_HOME (absolute) nor a home folder can be found.
    static std::string DefaultPath();

    explicit CLastLinkStore(std::string strPath = DefaultPath()) : m_strPath(std::move(strPath)) {}

    const std::string& Path() const { return m_strPath; }

    // The port's link; nothing when none is known or the file is not to be trusted.
    std::optional<LASTLINKSTRUCT> Find(const std::string& strPort) const;

    // Every link the file holds, newest first; empty when it is not to be trusted.
    std::vector<LASTLINKSTRUCT> Load() const;

    // Makes link the newest (the port's earlier one goes) and keeps the newest MAX_LINKS. Nothing is
    // written when it already is the newest. False with the reason in strError when the link is not
    // one the file can hold or the file cannot be written; the file is then as it was.
    bool Put(const LASTLINKSTRUCT& link, std::string& strError) const;

    // The file's text for links, and the links of a text (nothing when any part is wrong).
    static std::string Format(const std::vector<LASTLINKSTRUCT>& links);
    static std::optional<std::vector<LASTLINKSTRUCT>> Parse(std::string_view svText);

    // A link the file can hold: an absolute port path, a rate a probe can run at (1200 for SDI-12,
    // which has no serial number or version), fields within their limits.
    static bool IsValid(const LASTLINKSTRUCT& link);

private:
    std::string m_strPath;
};
