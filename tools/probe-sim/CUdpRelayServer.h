#pragma once

// The UDP relay server in front of the virtual probe: every datagram from a client is one request
// frame followed by a checksum byte; every answer frame goes back to the sender's address and port
// as one datagram with its own checksum byte.

#include <chrono>
#include <cstdint>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

class CProbeResponder;
class CTrafficLog;

class CUdpRelayServer {
public:
    using Clock = std::chrono::steady_clock;

    CUdpRelayServer(CProbeResponder& responder, CTrafficLog& log);
    CUdpRelayServer(const CUdpRelayServer&) = delete;
    CUdpRelayServer& operator=(const CUdpRelayServer&) = delete;
    ~CUdpRelayServer();

    // Binds 127.0.0.1:nPort (0 picks a free port; Port() tells which).
    bool Open(int nPort, std::string& strError);
    std::uint16_t Port() const { return m_wPort; }

    pollfd PollFd() const;
    void OnReadable(Clock::time_point tNow);
    // Sends the answer datagrams that are due.
    void Service(Clock::time_point tNow);
    std::optional<Clock::time_point> NextDeadline() const;

    // True when the datagram's bytes sum to 0 modulo 256.
    static bool ChecksumOk(const std::uint8_t* pBytes, std::size_t nLength);

private:
    struct OUTGOINGSTRUCT {
        std::vector<std::uint8_t> bytes;
        sockaddr_in to{};
    };

    void HandleDatagram(const std::uint8_t* pBytes, std::size_t nLength, const sockaddr_in& from,
                        Clock::time_point tNow);

    CProbeResponder& m_responder;
    CTrafficLog& m_log;
    int m_nFd = -1;
    std::uint16_t m_wPort = 0;
    std::multimap<Clock::time_point, OUTGOINGSTRUCT> m_outgoing; // equal times keep their order
    // Room for the largest frame a 16-bit length allows, plus header, CRC and checksum.
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(65536 + 32);
};
