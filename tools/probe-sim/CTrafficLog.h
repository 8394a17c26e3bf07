#pragma once

// What the simulator tells the people and tests watching it: with --verbose one readable line per
// request and per answer frame on stderr; with --log-requests one machine-readable line per
// decoded request (or SDI-12 command, "sdi12 baud=N command=TEXT") appended to a file:
//
//   <source> tid=XXXX address=XXXX preamble=N baud=N crc=ok|bad payload=HEX
//
// source is "pty" or "udp"; tid and address are 4 hex digits; preamble counts the bytes that came
// before the frame's start marker in its burst (0 over UDP); baud is the port's speed when the
// request arrived (0 over UDP); payload is the unstuffed payload in hex without separators.

#include "link/Zelp2Frame.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CTrafficLog {
public:
    CTrafficLog() = default;
    CTrafficLog(const CTrafficLog&) = delete;
    CTrafficLog& operator=(const CTrafficLog&) = delete;
    ~CTrafficLog();

    bool Open(bool bVerbose, const std::string& strRequestLog, std::string& strError);
    // Truncates or creates the transcript file.
    bool OpenTranscript(const std::string& strTranscript, std::string& strError);

    void Request(const char* szSource, const Zelp2Frame& frame, std::size_t nPreamble, std::uint32_t dwBaud,
                 bool bCrcOk);
    void Answer(const char* szSource, const Zelp2Frame& frame, const char* szNote = nullptr);
    // An SDI-12 command text as it arrived: "sdi12 baud=N command=TEXT" in the request log,
    // "command=TEXT" in the transcript (bytes outside printable ASCII as \xNN).
    void Sdi12Command(const std::string& strCommand, std::uint32_t dwBaud);
    // An SDI-12 answer line (without CR LF) for the verbose stream.
    void Sdi12Answer(const std::string& strLine, const char* szNote = nullptr);
    // A free remark for the verbose stream only.
    void Note(const std::string& strText);

    bool Verbose() const { return m_bVerbose; }

    static std::string Describe(const Zelp2Frame& frame);
    static std::string Hex(const std::vector<std::uint8_t>& bytes, bool bSpaced);
    static std::string Printable(const std::string& str);

private:
    std::string Stamp() const;

    bool m_bVerbose = false;
    std::FILE* m_pRequestLog = nullptr;
    std::FILE* m_pTranscript = nullptr;
};
