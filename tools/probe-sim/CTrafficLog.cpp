/*
 * Records simulator traffic in up to three places: a request log appended to across runs, a
 * transcript created afresh each run, and verbose lines on stderr. Open and OpenTranscript open
 * the files, and the destructor closes them. Request and Sdi12Command write to all three and flush
 * each file line, so a file can be read while the simulator runs. Answer, Sdi12Answer and Note
 * write only to stderr, and only in verbose mode. Hex, Describe, Printable and Stamp format the
 * bytes and times these lines show.
 */
#include "CTrafficLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Joins the names of the set bits with '|' in table order, or gives "-" when no listed bit is set.
// The returned pointer points into strOut, so it is valid only while that string lives unchanged.
const char* FlagNames(std::uint8_t byFlags, std::string& strOut) {
    static constexpr struct {
        std::uint8_t byBit;
        const char* szName;
    } NAMES[] = {{zelp2::FLAG_REQ, "REQ"},
                 {zelp2::FLAG_RSP, "RSP"},
                 {zelp2::FLAG_HLD, "HLD"},
                 {zelp2::FLAG_REJ, "REJ"},
                 {zelp2::FLAG_BSY, "BSY"},
                 {zelp2::FLAG_UNS, "UNS"},
                 {0x40, "40"},
                 {zelp2::FLAG_SET, "SET"}};
    strOut.clear();
    for (const auto& name : NAMES) {
        if ((byFlags & name.byBit) != 0) {
            if (!strOut.empty()) {
                strOut += '|';
            }
            strOut += name.szName;
        }
    }
    if (strOut.empty()) {
        strOut = "-";
    }
    return strOut.c_str();
}

} // namespace

CTrafficLog::~CTrafficLog() {
    if (m_pRequestLog != nullptr) {
        std::fclose(m_pRequestLog);
    }
    if (m_pTranscript != nullptr) {
        std::fclose(m_pTranscript);
    }
}

// Mode "w" empties an existing file, so each run's transcript starts blank. Start calls this only
// when a transcript path was given.
bool CTrafficLog::OpenTranscript(const std::string& strTranscript, std::string& strError) {
    m_pTranscript = std::fopen(strTranscript.c_str(), "w");
    if (m_pTranscript == nullptr) {
        strError = strTranscript + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The verbose flag is stored before the file is opened, so it holds even when opening fails. Mode
// "a" keeps the lines of earlier runs. An empty path opens no request log.
bool CTrafficLog::Open(bool bVerbose, const std::string& strRequestLog, std::string& strError) {
    m_bVerbose = bVerbose;
    if (!strRequestLog.empty()) {
        m_pRequestLog = std::fopen(strRequestLog.c_str(), "a");
        if (m_pRequestLog == nullptr) {
            strError = strRequestLog + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Two upper-case digits per byte, separated by single spaces when bSpaced is set. For example,
// {0x0A, 0xFF} gives "0A FF" or "0AFF". Three characters per byte covers the spaced form.
std::string CTrafficLog::Hex(const std::vector<std::uint8_t>& bytes, bool bSpaced) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string str;
    str.reserve(bytes.size() * 3);
    for (const std::uint8_t by : bytes) {
        if (bSpaced && !str.empty()) {
            str += ' ';
        }
        str += DIGITS[by >> 4];
        str += DIGITS[by & 0x0F];
    }
    return str;
}

std::string CTrafficLog::Describe(const Zelp2Frame& frame) {
    std::string strFlags;
    char szHead[96];
    // snprintf truncates a head longer than the buffer instead of overflowing it. Both tid and
    // address always print as four hex digits.
    std::snprintf(szHead, sizeof(szHead), "%s tid=%04X adr=%04X oem=%02X len=%u",
                  FlagNames(frame.flags, strFlags), frame.tid, frame.address, frame.oem,
                  static_cast<unsigned>(frame.payload.size()));
    std::string str = szHead;
    if (!frame.payload.empty()) {
        // The hex for the bytes, and the printable characters beside it since most commands and
        // many answers are text.
        str += "  " + Hex(frame.payload, true) + "  \"";
        // Bytes outside 0x20 to 0x7E show as '.'. For example, the payload {0x41, 0x42, 0x0D}
        // prints as 41 42 0D  "AB.".
        for (const std::uint8_t by : frame.payload) {
            str += (by >= 0x20 && by < 0x7F) ? static_cast<char>(by) : '.';
        }
        str += '"';
    }
    return str;
}

// Uses the steady clock, not wall time, so only differences between stamps mean anything. For
// example, 123456 ms prints as "123.456".
std::string CTrafficLog::Stamp() const {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return sz;
}

// Logs the frame whether or not its CRC checked out, and the CRC result shows only in the request
// log and on stderr. The transcript line keeps only tid, address and payload.
void CTrafficLog::Request(const char* szSource, const Zelp2Frame& frame, std::size_t nPreamble,
                          std::uint32_t dwBaud, bool bCrcOk) {
    if (m_pRequestLog != nullptr) {
        std::fprintf(m_pRequestLog, "%s tid=%04X address=%04X preamble=%zu baud=%u crc=%s payload=%s\n",
                     szSource, frame.tid, frame.address, nPreamble, static_cast<unsigned>(dwBaud),
                     bCrcOk ? "ok" : "bad", Hex(frame.payload, false).c_str());
        std::fflush(m_pRequestLog);
    }
    if (m_pTranscript != nullptr) {
        std::fprintf(m_pTranscript, "tid=%04X address=%04X payload=%s\n", frame.tid, frame.address,
                     Hex(frame.payload, false).c_str());
        std::fflush(m_pTranscript);
    }
    if (m_bVerbose) {
        std::fprintf(stderr, "[sim %s] %s rx %s  (preamble %zu, %u baud%s)\n", Stamp().c_str(), szSource,
                     Describe(frame).c_str(), nPreamble, static_cast<unsigned>(dwBaud),
                     bCrcOk ? "" : ", BAD CRC");
    }
}

void CTrafficLog::Answer(const char* szSource, const Zelp2Frame& frame, const char* szNote) {
    if (m_bVerbose) {
        std::fprintf(stderr, "[sim %s] %s tx %s%s%s\n", Stamp().c_str(), szSource, Describe(frame).c_str(),
                     szNote != nullptr ? "  " : "", szNote != nullptr ? szNote : "");
    }
}

// The backslash is escaped too, so every "\x" in the output starts an escape. For example, CR LF
// becomes "\x0D\x0A" and a\b becomes "a\x5Cb".
std::string CTrafficLog::Printable(const std::string& str) {
    std::string strOut;
    for (const char c : str) {
        const auto by = static_cast<unsigned char>(c);
        if (by >= 0x20 && by < 0x7F && c != '\\') {
            strOut += c;
        } else {
            char sz[8];
            std::snprintf(sz, sizeof(sz), "\\x%02X", static_cast<unsigned>(by));
            strOut += sz;
        }
    }
    return strOut;
}

// Follows Request's three outputs for SDI-12. The command passes through Printable first, so
// control characters such as the terminator stay readable on one line.
void CTrafficLog::Sdi12Command(const std::string& strCommand, std::uint32_t dwBaud) {
    const std::string strText = Printable(strCommand);
    if (m_pRequestLog != nullptr) {
        std::fprintf(m_pRequestLog, "sdi12 baud=%u command=%s\n", static_cast<unsigned>(dwBaud),
                     strText.c_str());
        std::fflush(m_pRequestLog);
    }
    if (m_pTranscript != nullptr) {
        std::fprintf(m_pTranscript, "command=%s\n", strText.c_str());
        std::fflush(m_pTranscript);
    }
    if (m_bVerbose) {
        std::fprintf(stderr, "[sim %s] sdi12 rx \"%s\"  (%u baud)\n", Stamp().c_str(), strText.c_str(),
                     static_cast<unsigned>(dwBaud));
    }
}

// Only on stderr in verbose mode. The note, when given, follows two spaces after the quoted line.
void CTrafficLog::Sdi12Answer(const std::string& strLine, const char* szNote) {
    if (m_bVerbose) {
        std::fprintf(stderr, "[sim %s] sdi12 tx \"%s\"%s%s\n", Stamp().c_str(), Printable(strLine).c_str(),
                     szNote != nullptr ? "  " : "", szNote != nullptr ? szNote : "");
    }
}

// Notes such as "terminating" or the state-file message appear only in verbose mode.
void CTrafficLog::Note(const std::string& strText) {
    if (m_bVerbose) {
        std::fprintf(stderr, "[sim %s] %s\n", Stamp().c_str(), strText.c_str());
    }
}
