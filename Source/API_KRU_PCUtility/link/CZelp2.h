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
#include "link/ZELP2DATETIMESTRUCT.h"
#include "link/Zelp2Frame.h"
#include "model/MODBUSSETTINGSSTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"
#include "model/SENSOROPINFOSTRUCT.h"

class CZelp2Log;

class CZelp2 {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int INVALID_PORT = -1;
    // A request operation's result when the request could not be written to the serial port.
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

    // Request operations, one per probe command. Each builds its payload, sends it through
    // SendRequest with a new TID when pwNewTid is given (else the current one) and returns at once
    // with 0; only SetExtSensorSettings can refuse (1, for a type the probe has no layout for).
    using Indexes = std::span<const std::uint8_t>;

    virtual int Identify(int nPort, std::uint16_t* pwNewTid); // the strategy's logger ID, if any
    virtual int GetExtSensorData(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex);
    virtual int RequestExtSensorMeasurement(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex);
    virtual int GetExtSensorSettings(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex);
    // data: the read layout of the type with its 32-bit values in host order.
    virtual int SetExtSensorSettings(int nPort, std::uint16_t* pwNewTid, std::uint8_t byType,
                                     std::span<const std::uint8_t> data);
    virtual int SetModbusSettings(int nPort, std::uint16_t* pwNewTid, const MODBUSSETTINGSSTRUCT& settings);
    virtual int SetDialInUptime(int nPort, std::uint16_t* pwNewTid, std::uint32_t dwSeconds);
    virtual int GetDialInUptime(int nPort, std::uint16_t* pwNewTid);
    virtual int SetDialInEnableStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                                       std::string_view strResponse);
    virtual int SetDialInDisableStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                                        std::string_view strResponse);
    virtual int GetDialInEnableStrings(int nPort, std::uint16_t* pwNewTid);
    virtual int GetDialInDisableStrings(int nPort, std::uint16_t* pwNewTid);
    virtual int SetInitStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                               std::string_view strResponse);
    virtual int GetVoltageSettings(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex);
    virtual int SetVoltageSettings(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex, float fVolts);
    virtual int SetTransferMethod(int nPort, std::uint16_t* pwNewTid, std::uint8_t byTransferMethod);
    virtual int GetTransferMethod(int nPort, std::uint16_t* pwNewTid);
    virtual int SetNetworkUsername(int nPort, std::uint16_t* pwNewTid, std::string_view strUsername);
    virtual int SetNetworkPassword(int nPort, std::uint16_t* pwNewTid, std::string_view strPassword);
    virtual int SetConnectStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                                  std::string_view strResponse);
    virtual int SetDisconnectStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                                     std::string_view strResponse);
    virtual int GetNetworkUsername(int nPort, std::uint16_t* pwNewTid);
    virtual int GetNetworkPassword(int nPort, std::uint16_t* pwNewTid);
    virtual int GetInitStrings(int nPort, std::uint16_t* pwNewTid);
    virtual int GetConnectStrings(int nPort, std::uint16_t* pwNewTid);
    virtual int GetDisconnectStrings(int nPort, std::uint16_t* pwNewTid);
    // Without a date every field goes out as all ones.
    virtual int SetSampleOrigin(int nPort, std::uint16_t* pwNewTid,
                                const std::optional<ZELP2DATETIMESTRUCT>& origin);
    virtual int GetSampleOrigin(int nPort, std::uint16_t* pwNewTid);
    virtual int GetExtPortParameters(int nPort, std::uint16_t* pwNewTid);
    virtual int SetExtPortParameters(int nPort, std::uint16_t* pwNewTid, std::uint8_t byBaudRate,
                                     std::uint8_t byParity);
    virtual int GetExtPortData(int nPort, std::uint16_t* pwNewTid);
    virtual int SetExtPortData(int nPort, std::uint16_t* pwNewTid, std::span<const std::uint8_t> data);
    virtual int GetLoggerId(int nPort, std::uint16_t* pwNewTid);
    virtual int SetLoggerId(int nPort, std::uint16_t* pwNewTid, std::string_view strLoggerId);
    virtual int SetDestinationUrl(int nPort, std::uint16_t* pwNewTid, std::uint16_t wToken,
                                  std::string_view strUrl);
    virtual int GetDestinationUrl(int nPort, std::uint16_t* pwNewTid);
    virtual int GetServerResponse(int nPort, std::uint16_t* pwNewTid);
    // byWhich: CZelp2Payload::TIMEOUT_CONNECTION or TIMEOUT_RESPONSE.
    virtual int GetTimeout(int nPort, std::uint16_t* pwNewTid, std::uint8_t byWhich);
    virtual int SetTimeout(int nPort, std::uint16_t* pwNewTid, std::uint8_t byWhich,
                           std::uint32_t dwMilliseconds);
    virtual int SetSampleCount(int nPort, std::uint16_t* pwNewTid, std::uint16_t wCount);
    virtual int GetSampleCount(int nPort, std::uint16_t* pwNewTid);
    virtual int FlushStoredData(int nPort, std::uint16_t* pwNewTid, std::uint16_t wToken);
    virtual int GetTelemetryPower(int nPort, std::uint16_t* pwNewTid);
    virtual int SetTelemetryPower(int nPort, std::uint16_t* pwNewTid, std::uint8_t byState);
    virtual int SendTestData(int nPort, std::uint16_t* pwNewTid, std::span<const std::uint8_t> data);
    virtual int GetModbusSettings(int nPort, std::uint16_t* pwNewTid);
    virtual int SendEst(int nPort, std::uint16_t* pwNewTid);
    virtual int SetOutputConfig(int nPort, std::uint16_t* pwNewTid, std::uint8_t byOutputCount,
                                const SENSOROPINFOSTRUCT& output);
    virtual int GetOutputConfig(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex);
    virtual int TakeReadingsAll(int nPort, std::uint16_t* pwNewTid, std::uint8_t byMeasurement);
    virtual int SetSamplingInterval(int nPort, std::uint16_t* pwNewTid, std::uint32_t dwSeconds);
    virtual int SetClock(int nPort, std::uint16_t* pwNewTid, const ZELP2DATETIMESTRUCT& clock);
    virtual int GetSamplingInterval(int nPort, std::uint16_t* pwNewTid);
    virtual int GetClock(int nPort, std::uint16_t* pwNewTid);
    virtual int SetSensorConfig(int nPort, std::uint16_t* pwNewTid, std::uint8_t bySensorCount,
                                const SENSORINFOSTRUCT& sensor);
    // Remembers the address, so that the strategy can move to it with the successful answer.
    virtual int SetAddress(int nPort, std::uint16_t* pwNewTid, std::uint16_t wAddress);
    virtual int Cancel(int nPort, std::uint16_t* pwNewTid);
    virtual int SetBaudRate(int nPort, std::uint16_t* pwNewTid, std::uint32_t dwBaudRate);
    virtual int GetCalibratedReading(int nPort, std::uint16_t* pwNewTid, std::uint8_t bySensor);
    virtual int GetRawReading(int nPort, std::uint16_t* pwNewTid, std::uint8_t bySensor);
    virtual int GetTotalMoisture(int nPort, std::uint16_t* pwNewTid);
    // config: a count byte followed by the addresses.
    virtual int SetTotalMoistureConfig(int nPort, std::uint16_t* pwNewTid,
                                       std::span<const std::uint8_t> config);
    virtual int GetTotalMoistureConfig(int nPort, std::uint16_t* pwNewTid);
    virtual int GetCalibratedReadingsAll(int nPort, std::uint16_t* pwNewTid);
    virtual int GetCalibratedReadingsSelected(int nPort, std::uint16_t* pwNewTid, Indexes sensors);
    virtual int GetRawReadingsAll(int nPort, std::uint16_t* pwNewTid);
    virtual int GetRawReadingsSelected(int nPort, std::uint16_t* pwNewTid, Indexes sensors);
    virtual int TakeReadingsSelected(int nPort, std::uint16_t* pwNewTid, std::uint8_t byMeasurement,
                                     Indexes sensors);
    virtual int GetSensorConfig(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex,
                                bool bExtendedFormat);
    virtual int DetectSensors(int nPort, std::uint16_t* pwNewTid);
    virtual int Disconnect(int nPort, std::uint16_t* pwNewTid);
    virtual int GetSoftSerialNumber(int nPort, std::uint16_t* pwNewTid);
    // byKind: CZelp2Payload::SOFT_SERIAL_SENSOR or SOFT_SERIAL_MODULE.
    virtual int SetSoftSerialNumber(int nPort, std::uint16_t* pwNewTid, std::uint8_t byKind,
                                    std::string_view strSerial);
    virtual int GetHardSerialNumber(int nPort, std::uint16_t* pwNewTid);

    // Response operations for the transaction engine; all return 0.
    // Looks at the newest frame of the TID and leaves it in the list: *pdwStatus is 0 when there is
    // none, STATUS_CRC_ERROR when a CRC is wrong, else the frame's status word; *pnLength is the
    // payload length. With a destination and good CRCs the payload is copied into it (resized to
    // the payload, so a newer frame can never overrun it), put into host order for the operation,
    // and the addressing strategy learns the probe's address, or the address just set by
    // operation 14.
    virtual int TakeResponse(int nPort, int nOperation, std::uint16_t wTid, std::uint32_t* pdwStatus,
                             std::size_t* pnLength, std::vector<std::uint8_t>* pDestination);
    // Removes the TID's frames whose status word shares a bit with dwMask.
    virtual int DiscardFrames(int nPort, std::uint16_t wTid, std::uint32_t dwMask);
    // Removes the TID's frames; when there were none, its late answers are dropped on arrival.
    virtual int FinishTransaction(int nPort, std::uint16_t wTid);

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
