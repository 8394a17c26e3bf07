/*
 * Receives request datagrams on a loopback socket, checks the trailing sum byte, decodes the frame
 * without it, logs it and asks the responder for replies. Each reply is encoded and queued with
 * its due time and the sender's address. Service sends queued datagrams whose time has come,
 * earliest first, and NextDeadline gives the caller's poll loop the next time it must wake. Open
 * must succeed before the other methods use the descriptor.
 */
#include "CUdpRelayServer.h"

#include "CProbeResponder.h"
#include "CTrafficLog.h"
#include "link/Zelp2Frame.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t MAX_OUTGOING = 1024;
// Bounds one wake-up so a flooding sender cannot starve the rest of the loop; unread datagrams
// stay in the socket and poll reports it readable again.
constexpr int MAX_DATAGRAMS_PER_WAKE = 64;

} // namespace

CUdpRelayServer::CUdpRelayServer(CProbeResponder& responder, CTrafficLog& log)
    : m_responder(responder), m_log(log) {}

CUdpRelayServer::~CUdpRelayServer() {
    if (m_nFd >= 0) {
        ::close(m_nFd);
    }
}

bool CUdpRelayServer::Open(int nPort, std::string& strError) {
    m_nFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_nFd < 0) {
        strError = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(nPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_nFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        strError = "udp 127.0.0.1:" + std::to_string(nPort) + ": " + std::strerror(errno);
        return false;
    }
    // Reads back the bound address, because with nPort 0 the kernel chose the port and Port() must
    // report it.
    socklen_t nSize = sizeof(address);
    if (::getsockname(m_nFd, reinterpret_cast<sockaddr*>(&address), &nSize) != 0) {
        strError = std::string("getsockname: ") + std::strerror(errno);
        return false;
    }
    m_wPort = ntohs(address.sin_port);
    return true;
}

pollfd CUdpRelayServer::PollFd() const {
    pollfd fd{};
    fd.fd = m_nFd;
    fd.events = POLLIN;
    return fd;
}

bool CUdpRelayServer::ChecksumOk(const std::uint8_t* pBytes, std::size_t nLength) {
    std::uint8_t bySum = 0;
    for (std::size_t i = 0; i < nLength; ++i) {
        bySum = static_cast<std::uint8_t>(bySum + pBytes[i]);
    }
    // Example: bytes 0x10, 0x20, 0xD0 sum to 0x100, which wraps to 0 in eight bits, so the
    // datagram passes.
    return bySum == 0;
}

void CUdpRelayServer::OnReadable(Clock::time_point tNow) {
    for (int i = 0; i < MAX_DATAGRAMS_PER_WAKE; ++i) {
        sockaddr_in from{};
        socklen_t nFromSize = sizeof(from);
        const ssize_t n = ::recvfrom(m_nFd, m_buffer.data(), m_buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &nFromSize);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break; // EAGAIN, or an error report from an earlier send: nothing more to read now
        }
        if (from.sin_family != AF_INET) {
            continue;
        }
        HandleDatagram(m_buffer.data(), static_cast<std::size_t>(n), from, tNow);
    }
}

void CUdpRelayServer::HandleDatagram(const std::uint8_t* pBytes, std::size_t nLength, const sockaddr_in& from,
                                     Clock::time_point tNow) {
    // Needs at least a header plus the checksum byte; the checksum covers every byte, itself
    // included.
    if (nLength < zelp2::HEADER_SIZE + 1 || !ChecksumOk(pBytes, nLength)) {
        m_log.Note("udp: datagram of " + std::to_string(nLength) + " bytes dropped (short or bad checksum)");
        return;
    }
    // The last byte is the checksum, so it is left out of what the frame decoder sees.
    const auto frame = Zelp2DecodeFrame(std::span(pBytes, nLength - 1));
    if (!frame || (frame->flags & zelp2::FLAG_REQ) == 0) {
        m_log.Note("udp: datagram is not a request frame; dropped");
        return;
    }
    // Over UDP there is no preamble and no line speed, so both are logged as 0; a bad CRC is
    // logged but the request is still answered.
    m_log.Request("udp", *frame, 0, 0, Zelp2CheckCrcs(*frame));

    const auto replies = m_responder.Respond(*frame);
    if (replies.empty()) {
        m_log.Note("udp: no answer");
    }
    for (const SIMREPLYFRAMESTRUCT& reply : replies) {
        if (m_outgoing.size() >= MAX_OUTGOING) {
            m_log.Note("udp: too many answers waiting; one dropped");
            break;
        }
        m_log.Answer("udp", reply.frame, reply.bCorrupted ? "(CRC broken on purpose)" : nullptr);
        // Due time is now plus the reply's delay; the multimap keeps replies sorted by that time.
        m_outgoing.emplace(tNow + reply.delay, OUTGOINGSTRUCT{Zelp2EncodeUdp(reply.frame), from});
    }
}

void CUdpRelayServer::Service(Clock::time_point tNow) {
    while (!m_outgoing.empty() && m_outgoing.begin()->first <= tNow) {
        const OUTGOINGSTRUCT& outgoing = m_outgoing.begin()->second;
        // A lost datagram is what UDP is allowed to do; the client's time-out covers it.
        ::sendto(m_nFd, outgoing.bytes.data(), outgoing.bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(&outgoing.to), sizeof(outgoing.to));
        // The entry is removed whether or not sendto succeeded, so a failing send is never
        // retried.
        m_outgoing.erase(m_outgoing.begin());
    }
}

std::optional<CUdpRelayServer::Clock::time_point> CUdpRelayServer::NextDeadline() const {
    if (m_outgoing.empty()) {
        return std::nullopt;
    }
    return m_outgoing.begin()->first;
}
