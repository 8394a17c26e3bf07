#pragma once

// UDP side of the ZELP2 link: one thread owns a datagram socket bound to the client port, waits in
// poll() and hands on every non-empty datagram that comes from the configured server, whole. Sends
// go out from the caller's thread through the same socket, resolving the server for every datagram. Datagrams
// from any other address or port are dropped: on an open port anyone on the network could otherwise inject
// answers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/LINKERRORSTRUCT.h"

class CZelp2UDPThread {
public:
    static constexpr std::size_t RECEIVE_SIZE = 4096;

    using DatagramSink = std::function<void(std::span<const std::uint8_t>)>;
    // Resolves host and port to IPv4 addresses; false with a reason when it cannot.
    using Resolver = std::function<bool(const std::string& strHost, std::uint16_t wPort,
                                        std::vector<sockaddr_in>& addresses, std::string& strError)>;

    explicit CZelp2UDPThread(Resolver resolver = {});
    CZelp2UDPThread(const CZelp2UDPThread&) = delete;
    CZelp2UDPThread& operator=(const CZelp2UDPThread&) = delete;
    ~CZelp2UDPThread();

    // Starts the thread and waits at most startLimit until its socket is bound and the server
    // resolved. False with the reason in error otherwise; the thread is then gone or abandoned.
    bool Start(const std::string& strHost, std::uint16_t wServerPort, std::uint16_t wClientPort,
               DatagramSink sink, std::chrono::milliseconds startLimit, LINKERRORSTRUCT& error);
    // One datagram to the server; true when all bytes were sent.
    bool Send(std::span<const std::uint8_t> datagram);
    // After Stop() returns the sink is never called again.
    void Stop();

    bool IsRunning() const;
    std::uint16_t LocalPort() const; // the bound client port, 0 when not running

    static bool ResolveIPv4(const std::string& strHost, std::uint16_t wPort,
                            std::vector<sockaddr_in>& addresses, std::string& strError);

private:
    struct CONTEXTSTRUCT;
    static void Run(const std::shared_ptr<CONTEXTSTRUCT>& pContext);
    void StopWithin(std::chrono::milliseconds limit);

    Resolver m_resolver;
    mutable std::mutex m_mutex; // guards m_pContext against a send racing a stop
    std::shared_ptr<CONTEXTSTRUCT> m_pContext;
    std::thread m_thread;
};
