/*
 * Runs one link to a probe over a byte transport: each Open call stops the previous transport,
 * installs an addressing strategy and starts the new transport with callbacks into this object.
 * Received bytes reach OnBytes on the transport's thread; a stream goes through the receiver, a
 * datagram straight to DeliverFrame, and each decoded frame lands newest-first in the receive list
 * unless its TID is in the ignore ring. SendRequest empties that list, picks TID and address, and
 * writes the frame, on a stream after wake-up pairs. m_mutexRx guards list, ring, wake generation
 * and strategy; m_mutexTransport only guards the transport pointer.
 */
#include "link/CZelp2.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "link/CProbeSpecifyLoggerID.h"
#include "link/CProbeSpecifyNone.h"
#include "link/CSerialTransport.h"
#include "link/CUdpTransport.h"
#include "link/CZelp2Log.h"
#include "link/CZelp2SerialPort.h"

// The receiver's callbacks pass whole frames to DeliverFrame and hand single bytes and flush
// requests to the log's text collector, only while a log is set.
CZelp2::CZelp2() {
    // -1 lies outside the 0..65535 range of a TID, so an empty slot of the ignore ring matches no
    // frame.
    m_anIgnoreRing.fill(-1);
    m_receiver.SetCallbacks({
        [this](std::span<const std::uint8_t> bytes) { DeliverFrame(bytes); },
        [this](std::uint8_t by) {
            if (m_pLog != nullptr) {
                m_pLog->CollectTextByte(by);
            }
        },
        [this] {
            if (m_pLog != nullptr) {
                m_pLog->FlushText();
            }
        },
    });
}

CZelp2::~CZelp2() {
    StopTransport();
}

int CZelp2::OpenSerial(const SERIALPARAMSSTRUCT* pParams, int* pnPort, const std::string& strLoggerId) {
    m_lastError.Clear();
    // A second open must not leave the first reader running on the old descriptor.
    StopTransport();
    // An empty logger ID gets the same strategy that OpenTransport installs when no addressing is
    // given.
    if (strLoggerId.empty()) {
        SetAddressing(std::make_unique<CProbeSpecifyNone>());
    } else {
        SetAddressing(std::make_unique<CProbeSpecifyLoggerID>(strLoggerId));
    }
    m_eKind = CByteTransport::EKind::Stream;
    m_bClosesPort = true;

    // Kind and port ownership are already set, so a null pnPort still leaves the link configured
    // as a serial link that closes its port.
    if (pnPort == nullptr) {
        m_lastError.strText = "No serial port given";
        return 1;
    }
    std::unique_ptr<CSerialTransport> pTransport;
    // With parameters the port is opened here and its descriptor written back; the stop-bit code
    // is kept for SetPreamble's reading of the port format, while an inherited port gets -1.
    if (pParams != nullptr) {
        pTransport = CSerialTransport::OpenDevice(*pParams, m_lastError);
        if (!pTransport) {
            return 1;
        }
        *pnPort = pTransport->Descriptor();
        m_nStopBitsCode = pParams->byStopBits;
    } else {
        // An inherited descriptor is used exactly as the parent set it up.
        pTransport = CSerialTransport::Inherit(*pnPort, m_lastError);
        if (!pTransport) {
            return 1;
        }
        m_nStopBitsCode = -1;
    }

    // The result is not checked: when the settings cannot be read the preamble stays at zero bytes
    // and the open goes on.
    SetPreamble(pTransport->Descriptor(), DEFAULT_PREAMBLE_MS);
    const bool bOpenedHere = pParams != nullptr;
    if (StartTransport(std::move(pTransport)) != 0) {
        // Only a descriptor opened here is reset; an inherited one stays in *pnPort for its owner.
        if (bOpenedHere) {
            *pnPort = INVALID_PORT; // the transport closed the port it could not start on
        }
        return 1;
    }
    return 0;
}

// The preamble is left as it was, since WriteFrame sends datagrams without one; m_bClosesPort
// false means Close never closes the caller's handle.
int CZelp2::OpenUdp(const std::string& strServerHost, std::uint16_t wServerPort, std::uint16_t wClientPort) {
    m_lastError.Clear();
    StopTransport();
    m_eKind = CByteTransport::EKind::Datagram;
    m_bClosesPort = false;
    SetAddressing(std::make_unique<CProbeSpecifyLoggerID>(std::string()));
    return StartTransport(std::make_shared<CUdpTransport>(strServerHost, wServerPort, wClientPort,
                                                          m_udpStartLimit, m_udpResolver));
}

int CZelp2::OpenTransport(std::shared_ptr<CByteTransport> pTransport,
                          std::unique_ptr<CProbeSpecifyBase> pAddressing) {
    m_lastError.Clear();
    StopTransport();
    SetAddressing(pAddressing ? std::move(pAddressing) : std::make_unique<CProbeSpecifyNone>());
    m_bClosesPort = false;
    m_nPreambleBytes.store(0); // no line speed to time a preamble by
    // A null transport fails only after the previous one has been stopped, so the link ends up
    // closed.
    if (!pTransport) {
        m_lastError.strText = "No transport given";
        return 1;
    }
    m_eKind = pTransport->Kind();
    return StartTransport(std::move(pTransport));
}

// Taken under m_mutexRx because SendRequest and LearnAddress use the strategy under it; resetting
// the ring keeps TIDs ignored under the previous addressing from blocking later answers.
void CZelp2::SetAddressing(std::unique_ptr<CProbeSpecifyBase> pAddressing) {
    std::lock_guard lock(m_mutexRx);
    m_pProbeSpecify = std::move(pAddressing);
    ResetIgnoreRingLocked();
}

int CZelp2::StartTransport(std::shared_ptr<CByteTransport> pTransport) {
    // Resets the receiver so bytes left from an earlier transport are not joined to the new one.
    m_receiver.Reset();
    CByteTransport::Callbacks callbacks;
    callbacks.onBytes = [this](std::span<const std::uint8_t> bytes) { OnBytes(bytes); };
    callbacks.onLost = [this](int nErrno) { OnPortLost(nErrno); };
    // Only a stream gets the text callbacks, letting the transport ask whether the log holds
    // collected text and flush it when the line goes quiet.
    if (pTransport->Kind() == CByteTransport::EKind::Stream) {
        callbacks.hasPendingText = [this] { return m_pLog != nullptr && m_pLog->HasCollectedText(); };
        callbacks.onQuiet = [this] {
            if (m_pLog != nullptr) {
                m_pLog->FlushText();
            }
        };
    }
    if (!pTransport->Start(std::move(callbacks), m_lastError)) {
        return 1;
    }
    {
        // The pointer is stored only after Start succeeds, so a failed start leaves no transport
        // and IsOpen() false.
        std::lock_guard lock(m_mutexTransport);
        m_pTransport = std::move(pTransport);
    }
    m_bRunning.store(true);
    return 0;
}

// StopTransport runs first so the reader has ended before the log and list are touched.
int CZelp2::Close(int nPort) {
    StopTransport();
    const bool bStream = m_eKind == CByteTransport::EKind::Stream;
    // The reader has ended, so its text collector may be emptied from here.
    if (m_pLog != nullptr && bStream && m_pLog->HasCollectedText()) {
        m_pLog->FlushText();
    }
    {
        std::lock_guard lock(m_mutexRx);
        m_listRx.clear();
        // Bumping the generation ends any WaitForFrame at once; it returns false because the list
        // is now empty.
        ++m_nWakeGeneration;
    }
    m_cvRx.notify_all();
    // After OpenUdp or OpenTransport m_bClosesPort is false, so nPort is never closed there.
    if (m_bClosesPort && nPort != INVALID_PORT) {
        if (::close(nPort) != 0) {
            m_lastError.nErrno = errno;
            m_lastError.strText = std::string("Cannot close the serial port: ") + std::strerror(errno);
            return 1;
        }
    }
    return 0;
}

void CZelp2::OnPortLost(int nErrno) {
    // The errno is stored before the flag, so a reader that sees PortLost() true then reads that
    // errno.
    m_nPortLostErrno.store(nErrno);
    m_bPortLost.store(true);
    // A transaction waiting for its answer must hear it now, not at its time-out.
    WakeWaiters();
}

void CZelp2::StopTransport() {
    // Both loss flags are cleared here, so a loss only lasts until the next close or open.
    m_bRunning.store(false);
    m_bPortLost.store(false);
    m_nPortLostErrno.store(0);
    std::shared_ptr<CByteTransport> pTransport;
    {
        // The pointer is moved out under the lock and stopped outside it; a request holding its
        // own copy keeps the object alive until it has written.
        std::lock_guard lock(m_mutexTransport);
        pTransport = std::move(m_pTransport);
    }
    if (pTransport) {
        pTransport->Stop();
    }
}

std::uint16_t CZelp2::UdpLocalPort() const {
    std::lock_guard lock(m_mutexTransport);
    // 0 while no transport is open or the open one is not a CUdpTransport, such as a serial port
    // or a datagram transport given to OpenTransport.
    const auto* pUdp = dynamic_cast<const CUdpTransport*>(m_pTransport.get());
    return pUdp != nullptr ? pUdp->LocalPort() : 0;
}

int CZelp2::SetPreamble(int nPort, int nMilliseconds) {
    // Zeroed first, so a negative duration or a failure leaves no preamble; a negative duration
    // counts as success.
    m_nPreambleBytes.store(0);
    if (nMilliseconds < 0) {
        return 0;
    }
    const auto format = CZelp2SerialPort::ReadFormat(nPort, m_nStopBitsCode);
    // A baud rate of 0 is treated as unknown; errno is recorded only when the format itself could
    // not be read.
    if (!format || format->dwBaudRate == 0) {
        m_lastError.nErrno = format ? 0 : errno;
        m_lastError.strText = format ? std::string("The port's baud rate is unknown")
                                     : std::string("Cannot read the port settings: ") + std::strerror(errno);
        return 1;
    }
    m_nPreambleBytes.store(CZelp2SerialPort::PreambleBytes(
        format->dwBaudRate, format->nDataBits, format->bParity, format->nStopBitsCode, nMilliseconds));
    return 0;
}

int CZelp2::SetPortBaudRate(int nPort, std::uint32_t dwBaudRate) {
    // Maps the helper's bool to 0 on success and 1 on failure, with the reason in m_lastError.
    return CZelp2SerialPort::SetBaudRate(nPort, dwBaudRate, m_lastError) ? 0 : 1;
}

int CZelp2::SendRequest(int /*nPort*/, std::uint16_t* pwNewTid, std::span<const std::uint8_t> payload) {
    // Answers to earlier transactions must never be taken for answers to this one.
    ClearReceiveList();
    // Without pwNewTid the frame carries the TID already in use, so a repeat is answered under the
    // same TID.
    std::uint16_t wTid = m_tidCounter.Current();
    if (pwNewTid != nullptr) {
        wTid = m_tidCounter.Next();
        *pwNewTid = wTid;
    }
    // Address 0 is sent when no strategy is installed.
    std::uint16_t wAddress = 0;
    {
        std::lock_guard lock(m_mutexRx);
        if (m_pProbeSpecify) {
            wAddress = m_pProbeSpecify->GetRequestAddress();
        }
    }
    const Zelp2Frame frame = Zelp2BuildRequest(wAddress, wTid, payload);
    if (m_pLog != nullptr) {
        m_pLog->LogFrame(frame);
    }
    std::shared_ptr<CByteTransport> pTransport;
    {
        std::lock_guard lock(m_mutexTransport);
        pTransport = m_pTransport;
    }
    // A failed write counts as a lost port only on a stream; a failed datagram, or no transport at
    // all, still returns 0 and leaves the wait to its time-out.
    if (pTransport && !WriteFrame(*pTransport, frame) &&
        pTransport->Kind() == CByteTransport::EKind::Stream) {
        // An unplugged adapter or a closed line: waiting for an answer would only end in time-outs.
        OnPortLost(errno);
        return SEND_PORT_LOST;
    }
    return 0;
}

// Unlike SendRequest, neither the receive list nor the TID counter is touched; the frame goes out
// as given.
bool CZelp2::SendFrame(int /*nPort*/, const Zelp2Frame& frame) {
    std::shared_ptr<CByteTransport> pTransport;
    {
        std::lock_guard lock(m_mutexTransport);
        pTransport = m_pTransport;
    }
    return pTransport && WriteFrame(*pTransport, frame);
}

bool CZelp2::WriteFrame(CByteTransport& transport, const Zelp2Frame& frame) {
    if (transport.Kind() == CByteTransport::EKind::Datagram) {
        return transport.Write(Zelp2EncodeUdp(frame));
    }
    // Wake-up pairs go out one per write so that a sleeping probe sees them spread over the preamble.
    static constexpr std::uint8_t PAIR[2] = {zelp2::START_1, zelp2::START_2};
    // Pairs are sent while i is below the count, so an odd count rounds up: 5 preamble bytes give
    // i = 0, 2, 4, three pairs, six bytes.
    const int nPreamble = m_nPreambleBytes.load();
    for (int i = 0; i < nPreamble; i += 2) {
        if (!transport.Write(PAIR)) {
            return false;
        }
    }
    return transport.Write(Zelp2EncodeSerial(frame));
}

void CZelp2::OnBytes(std::span<const std::uint8_t> bytes) {
    if (m_eKind == CByteTransport::EKind::Stream) {
        // Only a stream needs the receiver to find frame boundaries; a datagram is one frame.
        m_receiver.Feed(bytes);
    } else if (!bytes.empty()) {
        // One frame per datagram; its last byte is the checksum, which is not checked.
        DeliverFrame(bytes.first(bytes.size() - 1));
    }
}

// A frame that does not decode is dropped without being logged or inserted.
void CZelp2::DeliverFrame(std::span<const std::uint8_t> bytes) {
    auto frame = Zelp2DecodeFrame(bytes);
    if (!frame) {
        return;
    }
    if (m_pLog != nullptr) {
        m_pLog->LogFrame(*frame);
    }
    InsertFrame(std::move(*frame));
}

void CZelp2::InsertFrame(Zelp2Frame frame) {
    {
        std::lock_guard lock(m_mutexRx);
        // An ignored TID's frame is dropped before it reaches the list, so no waiter is woken for
        // it.
        if (IsTidIgnoredLocked(frame.tid)) {
            return;
        }
        m_listRx.push_front(std::move(frame));
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    m_cvRx.notify_all();
}

std::optional<Zelp2Frame> CZelp2::FindFrame(std::uint16_t wTid) const {
    std::lock_guard lock(m_mutexRx);
    // Searching from the front finds the newest frame of the TID, since frames are pushed to the
    // front.
    const auto it =
        std::find_if(m_listRx.begin(), m_listRx.end(), [wTid](const Zelp2Frame& f) { return f.tid == wTid; });
    if (it == m_listRx.end()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<Zelp2Frame> CZelp2::TakeFrame(std::uint16_t wTid) {
    std::lock_guard lock(m_mutexRx);
    const auto it =
        std::find_if(m_listRx.begin(), m_listRx.end(), [wTid](const Zelp2Frame& f) { return f.tid == wTid; });
    if (it == m_listRx.end()) {
        return std::nullopt;
    }
    Zelp2Frame frame = std::move(*it);
    // Only the newest frame is removed; older frames of the same TID stay in the list.
    m_listRx.erase(it);
    return frame;
}

bool CZelp2::WaitForFrame(std::uint16_t wTid, Clock::time_point deadline) const {
    std::unique_lock lock(m_mutexRx);
    // Taken under the same lock as the wait, so a WakeWaiters call made after this line always
    // ends the wait; the predicate also guards against spurious wake-ups.
    const std::uint64_t nGeneration = m_nWakeGeneration;
    m_cvRx.wait_until(lock, deadline,
                      [&] { return HasFrameLocked(wTid) || m_nWakeGeneration != nGeneration; });
    // After a wake-up or the deadline this is false unless a frame of the TID arrived meanwhile.
    return HasFrameLocked(wTid);
}

void CZelp2::WakeWaiters() {
    {
        std::lock_guard lock(m_mutexRx);
        ++m_nWakeGeneration;
    }
    m_cvRx.notify_all();
}

std::size_t CZelp2::DiscardFrames(std::uint16_t wTid, std::uint32_t dwMask) {
    std::lock_guard lock(m_mutexRx);
    // A frame is removed when its status shares any bit with the mask: with only the hold bit set,
    // a hold answer goes and a final answer stays.
    return m_listRx.remove_if(
        [wTid, dwMask](const Zelp2Frame& f) { return f.tid == wTid && (f.StatusWord() & dwMask) != 0; });
}

std::size_t CZelp2::RemoveFrames(std::uint16_t wTid) {
    std::lock_guard lock(m_mutexRx);
    return m_listRx.remove_if([wTid](const Zelp2Frame& f) { return f.tid == wTid; });
}

void CZelp2::FinishTransaction(std::uint16_t wTid) {
    std::lock_guard lock(m_mutexRx);
    // When frames were there they are simply removed; only a TID with no answer yet goes into the
    // ring, so its late answer is dropped on arrival.
    if (m_listRx.remove_if([wTid](const Zelp2Frame& f) { return f.tid == wTid; }) == 0) {
        IgnoreTidLocked(wTid);
    }
}

void CZelp2::IgnoreTid(std::uint16_t wTid) {
    std::lock_guard lock(m_mutexRx);
    IgnoreTidLocked(wTid);
}

void CZelp2::IgnoreTidLocked(std::uint16_t wTid) {
    // Sixteen slots used in turn: the seventeenth ignored TID overwrites the first. The same TID
    // ignored twice takes two slots.
    m_anIgnoreRing[m_nIgnoreIndex] = wTid;
    m_nIgnoreIndex = (m_nIgnoreIndex + 1) % IGNORE_RING_SIZE;
}

bool CZelp2::IsTidIgnored(std::uint16_t wTid) const {
    std::lock_guard lock(m_mutexRx);
    return IsTidIgnoredLocked(wTid);
}

void CZelp2::ClearReceiveList() {
    std::lock_guard lock(m_mutexRx);
    m_listRx.clear();
    ResetIgnoreRingLocked();
}

std::size_t CZelp2::ReceiveListSize() const {
    std::lock_guard lock(m_mutexRx);
    return m_listRx.size();
}

void CZelp2::ResetIgnoreRingLocked() {
    m_anIgnoreRing.fill(-1);
    m_nIgnoreIndex = 0;
}

bool CZelp2::IsTidIgnoredLocked(std::uint16_t wTid) const {
    // The TID is widened to int to match the ring's slots, so the -1 of an empty slot never
    // matches.
    return std::find(m_anIgnoreRing.begin(), m_anIgnoreRing.end(), static_cast<int>(wTid)) !=
           m_anIgnoreRing.end();
}

bool CZelp2::HasFrameLocked(std::uint16_t wTid) const {
    return std::any_of(m_listRx.begin(), m_listRx.end(),
                       [wTid](const Zelp2Frame& f) { return f.tid == wTid; });
}

CZelp2::ANSWERSTRUCT CZelp2::PeekAnswer(std::uint16_t wTid) const {
    // The default answer carries STATUS_NONE, returned when no frame of the TID is in the list.
    ANSWERSTRUCT answer;
    std::lock_guard lock(m_mutexRx);
    // The list holds the newest frame first.
    const auto it =
        std::find_if(m_listRx.begin(), m_listRx.end(), [wTid](const Zelp2Frame& f) { return f.tid == wTid; });
    if (it == m_listRx.end()) {
        return answer;
    }
    // The length is set before the CRC check, so an answer with a bad CRC still reports its length
    // but has no payload.
    answer.nLength = it->payload.size();
    if (!Zelp2CheckCrcs(*it)) {
        answer.dwStatus = zelp2::STATUS_CRC_ERROR;
        return answer;
    }
    answer.dwStatus = it->StatusWord();
    answer.abyPayload = it->payload;
    answer.wAddress = it->address;
    return answer;
}

void CZelp2::LearnAddress(bool bSetAddress, std::uint16_t wAnswerAddress) {
    std::lock_guard lock(m_mutexRx);
    if (m_pProbeSpecify) {
        // With bSetAddress the strategy gets the address stored by SetNewAddress, otherwise the
        // one the answer came from; nothing happens without a strategy.
        m_pProbeSpecify->UpdateAddress(bSetAddress, bSetAddress ? m_wNewAddress : wAnswerAddress);
    }
}
