#pragma once

// UDP as a datagram pipe: the socket thread of CZelp2UDPThread, bound to the client port and
// talking to one server. Every datagram is handed on whole, checksum byte included.

#include <chrono>
#include <cstdint>
#include <string>

#include "link/CByteTransport.h"
#include "link/CZelp2UDPThread.h"

class CUdpTransport : public CByteTransport {
public:
    CUdpTransport(std::string strServerHost, std::uint16_t wServerPort, std::uint16_t wClientPort,
                  std::chrono::milliseconds startLimit, CZelp2UDPThread::Resolver resolver = {});
    ~CUdpTransport() override;

    EKind Kind() const override { return EKind::Datagram; }
    // Waits at most the start limit for the socket thread. A datagram transport never reports a
    // lost line: a dead socket leaves the requests to their time-outs.
    bool Start(Callbacks callbacks, LINKERRORSTRUCT& error) override;
    bool Write(std::span<const std::uint8_t> bytes) override;
    void Stop() override;

    std::uint16_t LocalPort() const { return m_thread.LocalPort(); }

private:
    std::string m_strServerHost;
    std::uint16_t m_wServerPort;
    std::uint16_t m_wClientPort;
    std::chrono::milliseconds m_startLimit;
    CZelp2UDPThread m_thread;
};
