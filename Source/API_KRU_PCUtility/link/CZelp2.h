#pragma once

// The ZELP2 link to one probe over one byte transport (a serial port, an inherited descriptor, UDP,
// or any other pipe): frames requests for the transport's kind, writes them, and collects every
// received frame in the receive list, from which the transaction engine takes the answers. The
// engine waits on the list's condition variable, so an answer is taken the moment it has been
// inserted.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/CByteTransport.h"
#include "link/CProbeSpecifyBase.h"
#include "link/CZelp2Receiver.h"
#include "link/CZelp2UDPThread.h"
#include "link/LINKERRORSTRUCT.h"
#include "link/SERIALPARAMSSTRUCT.h"
#include "link/Zelp2Frame.h"

class CZelp2Log;

class CZelp2 {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int INVALID_PORT = -1;
    // SendRequest's result when the request could not be written to the serial port.
    static constexpr int SEND_PORT_LOST = 2;
    static constexpr int DEFAULT_PREAMBLE_MS = 18;
    static constexpr std::size_t IGNORE_RING_SIZE = 16;
    static constexpr std::chrono::milliseconds UDP_START_LIMIT{2000};

    CZelp2();
    CZelp2(const CZelp2&) = delete;
    CZelp2& operator=(const CZelp2&) = delete;
    // Stops the transport; a serial descriptor is left to its owner.
    virtual ~CZelp2();

    // With a parameters record the port is opened and its descriptor stored in *pnPort; without
    // one *pnPort is an inherited descriptor used as it is. 0 on success, 1 when the port could not
    // be opened (the reason is in LastError()).
    virtual int OpenSerial(const SERIALPARAMSSTRUCT* pParams, int* pnPort, const std::string& strLoggerId);
    // 0 once the UDP thread is ready, 1 when it could not start within UDP_START_LIMIT (LastError()).
    virtual int OpenUdp(const std::string& strServerHost, std::uint16_t wServerPort,
                        std::uint16_t wClientPort);
    // Opens the link on a transport that was made elsewhere, addressing requests by pAddressing
    // (every probe when null). 0, or 1 when the transport did not start (LastError()).
    int OpenTransport(std::shared_ptr<CByteTransport> pTransport,
                      std::unique_ptr<CProbeSpecifyBase> pAddressing);
    // Stops the transport and empties the receive list; over a descriptor (serial or inherited)
    // closes nPort unless it is INVALID_PORT. 0, or 1 when closing the descriptor failed.
    virtual int Close(int nPort);
    // Preamble for nMilliseconds at the port's current settings; 0, or 1 when they cannot be read.
    virtual int SetPreamble(int nPort, int nMilliseconds);
    // Changes only the local port's speed. 0, or 1 when the port refused it (LastError()).
    virtual int SetPortBaudRate(int nPort, std::uint32_t dwBaudRate);

    // The newest frame of a TID as the transaction engine judges it, left in the list. dwStatus is
    // STATUS_NONE when there is none and STATUS_CRC_ERROR when a CRC is wrong (no payload then),
    // else the frame's status word; nLength is the payload's length either way. The payload is as
    // received: the engine puts it into host order when it hands it over.
    struct ANSWERSTRUCT {
        std::uint32_t dwStatus = zelp2::STATUS_NONE;
        std::size_t nLength = 0;
        std::vector<std::uint8_t> abyPayload;
        std::uint16_t wAddress = 0;
    };
    ANSWERSTRUCT PeekAnswer(std::uint16_t wTid) const;
    // An answer was handed over: the addressing strategy learns the probe's address, or the address
    // just set (bSetAddress; see SetNewAddress).
    void LearnAddress(bool bSetAddress, std::uint16_t wAnswerAddress);

    // Request path: empties the receive list and the ignore ring, takes a new TID when pwNewTid is
    // given (else reuses the current one), builds the request for the strategy's address, logs and
    // sends it. Returns 0, or SEND_PORT_LOST when a stream transport refused the write (the link then
    // counts its port as lost). A datagram that cannot go out, or a request while no transport is
    // open, is left to the time-out. nPort is the caller's handle; the open transport is written.
    int SendRequest(int nPort, std::uint16_t* pwNewTid, std::span<const std::uint8_t> payload);
    // Writes one frame (stream: preamble pairs, then the stuffed frame; datagrams: one datagram).
    // False without an open transport.
    bool SendFrame(int nPort, const Zelp2Frame& frame);

    // Frame delivery from the stream receiver or a datagram less its checksum: decode, log, insert.
    void DeliverFrame(std::span<const std::uint8_t> bytes);
    // Into the receive list (newest first) unless its TID is in the ignore ring; wakes waiters.
    void InsertFrame(Zelp2Frame frame);

    // Receive list access for the transaction engine; every call takes the receive-list mutex.
    std::optional<Zelp2Frame> FindFrame(std::uint16_t wTid) const; // newest of the TID, left in place
    std::optional<Zelp2Frame> TakeFrame(std::uint16_t wTid);       // newest of the TID, removed
    // Waits until a frame of the TID is in the list, the deadline passes or WakeWaiters() is
    // called; true when a frame is there.
    bool WaitForFrame(std::uint16_t wTid, Clock::time_point deadline) const;
    void WakeWaiters();
    // Removes the TID's frames whose status word shares a bit with dwMask; returns how many.
    std::size_t DiscardFrames(std::uint16_t wTid, std::uint32_t dwMask);
    std::size_t RemoveFrames(std::uint16_t wTid);
    // Removes the TID's frames; when there were none, late answers of the TID are ignored from now on.
    void FinishTransaction(std::uint16_t wTid);
    void IgnoreTid(std::uint16_t wTid);
    bool IsTidIgnored(std::uint16_t wTid) const;
    void ClearReceiveList(); // frames and ignore ring
    std::size_t ReceiveListSize() const;

    // Runs fn(strategy) under the receive-list mutex, so address updates taken with an answer do not
    // race a request being built.
    template <typename Fn> auto WithProbeSpecify(Fn fn) {
        std::lock_guard lock(m_mutexRx);
        return fn(m_pProbeSpecify.get());
    }

    CZelp2TidCounter& TidCounter() { return m_tidCounter; }
    std::uint16_t NewAddress() const { return m_wNewAddress; }
    void SetNewAddress(std::uint16_t wAddress) { m_wNewAddress = wAddress; }
    int PreambleBytes() const { return m_nPreambleBytes.load(); }
    // The link carries datagrams (one frame each) rather than a byte stream.
    bool IsUdp() const { return m_eKind == CByteTransport::EKind::Datagram; }
    bool IsOpen() const { return m_bRunning.load(); }
    // The port went away while open (a write failed, or the reader saw a hang-up or a device
    // error); stays set until the link is closed or opened again.
    bool PortLost() const { return m_bPortLost.load(); }
    int PortLostErrno() const { return m_nPortLostErrno.load(); }
    std::uint16_t UdpLocalPort() const;

    // Why the last open, baud change or preamble failed.
    const LINKERRORSTRUCT& LastError() const { return m_lastError; }

    // Protocol log (may be null). Set it while the link is closed.
    void SetLog(CZelp2Log* pLog) { m_pLog = pLog; }
    CZelp2Log* Log() const { return m_pLog; }

    // Waits at most this long for the UDP thread (tests shorten it).
    void SetUdpStartLimit(std::chrono::milliseconds limit) { m_udpStartLimit = limit; }
    void SetUdpResolver(CZelp2UDPThread::Resolver resolver) { m_udpResolver = std::move(resolver); }

private:
    // Starts pTransport with the link's callbacks; 0, or 1 with the reason in LastError().
    int StartTransport(std::shared_ptr<CByteTransport> pTransport);
    void StopTransport();
    void SetAddressing(std::unique_ptr<CProbeSpecifyBase> pAddressing);
    void OnBytes(std::span<const std::uint8_t> bytes);
    bool WriteFrame(CByteTransport& transport, const Zelp2Frame& frame);
    void ResetIgnoreRingLocked();
    void IgnoreTidLocked(std::uint16_t wTid);
    bool IsTidIgnoredLocked(std::uint16_t wTid) const;
    bool HasFrameLocked(std::uint16_t wTid) const;
    void OnPortLost(int nErrno);

    CZelp2Log* m_pLog = nullptr;

    std::uint16_t m_wNewAddress = zelp2::ADDRESS_ALL;
    CZelp2TidCounter m_tidCounter;
    std::atomic<int> m_nPreambleBytes{0};
    int m_nStopBitsCode = -1; // stop-bit code the port was opened with, -1 for an inherited port
    // Kind of the last transport opened; a stream until one says otherwise.
    CByteTransport::EKind m_eKind = CByteTransport::EKind::Stream;
    // Close(nPort) closes the caller's descriptor: false only after a transport without one.
    bool m_bClosesPort = true;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bPortLost{false};
    std::atomic<int> m_nPortLostErrno{0};
    std::unique_ptr<CProbeSpecifyBase> m_pProbeSpecify;

    CZelp2Receiver m_receiver; // reader thread only while open
    // A request copies the pointer, so a close meanwhile cannot pull the transport from under it.
    mutable std::mutex m_mutexTransport;
    std::shared_ptr<CByteTransport> m_pTransport;
    CZelp2UDPThread::Resolver m_udpResolver;
    std::chrono::milliseconds m_udpStartLimit = UDP_START_LIMIT;

    mutable std::mutex m_mutexRx; // receive list, ignore ring, wake generation, strategy
    mutable std::condition_variable m_cvRx;
    std::list<Zelp2Frame> m_listRx; // newest first
    std::array<int, IGNORE_RING_SIZE> m_anIgnoreRing{};
    std::size_t m_nIgnoreIndex = 0;
    std::uint64_t m_nWakeGeneration = 0;

    LINKERRORSTRUCT m_lastError;
};
