/*
 * Drives an SDI-12 probe over a byte transport. The transport's callbacks push received bytes into
 * a bounded queue under m_mutexRx, and reads on the caller's side take them out with a time-out
 * per byte. Each command goes through ExchangeLine: flush the input, send a wake-up break, write
 * the text, wait until it has left, then read one CR LF line, skipping lines that cannot answer
 * this command and retrying a fixed number of times. The probe operations build their command text
 * and check the answer with CSdi12Commands, and report a bad argument, no answer, a lost port or a
 * bad answer. m_cAddress addresses every command; QueryAddress and ChangeAddress are the only
 * operations here that set it.
 */
#include "sdi12/CSdi12Link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "link/CSerialTransport.h"
#include "link/CZelp2Log.h"

namespace {

// The timing used until SetTiming gives another, and again after SetTiming(nullptr), so m_pTiming
// never holds null.
const CSdi12Timing g_steadyTiming;

} // namespace

CSdi12Link::CSdi12Link() : m_pTiming(&g_steadyTiming) {}

// Close stops the transport, so its callbacks, which hold this, cannot run on a destroyed link.
CSdi12Link::~CSdi12Link() {
    Close();
}

void CSdi12Link::SetTiming(const CSdi12Timing* pTiming) {
    m_pTiming = pTiming != nullptr ? pTiming : &g_steadyTiming;
}

// Returns 0 on success and 1 on failure, with the reason in m_lastError. The link owns the
// descriptor from here on: Close closes it after stopping the transport.
int CSdi12Link::Open(const std::string& strPortName) {
    Close();
    m_lastError.Clear();
    // A command stuck in the output for this long without a byte leaving will not get out.
    std::shared_ptr<CSerialTransport> pSerial =
        CSerialTransport::OpenSdi12Line(strPortName, WRITE_TIMEOUT + WRITE_TIMEOUT_PER_BYTE, m_lastError);
    if (!pSerial) {
        return 1;
    }
    // Read before the move below, which leaves pSerial empty.
    const int nFd = pSerial->Descriptor();
    if (OpenTransport(std::move(pSerial)) != 0) {
        return 1; // the transport closed the port it could not start on
    }
    // Set only on success, so Close closes a descriptor only for a port this link started. A link
    // opened with OpenTransport alone keeps INVALID_PORT.
    m_nPort = nFd;
    return 0;
}

// Returns 0 when the transport has started and its callbacks feed this link, 1 otherwise. The
// queue and the line-lost flag are reset before Start, so no byte or loss from an earlier
// transport is seen as coming from this one.
int CSdi12Link::OpenTransport(std::shared_ptr<CByteTransport> pTransport) {
    Close();
    m_lastError.Clear();
    if (!pTransport) {
        m_lastError.strText = "No transport given";
        return 1;
    }
    {
        std::lock_guard lock(m_mutexRx);
        m_rx.clear();
        m_bLineLost = false;
    }
    CByteTransport::Callbacks callbacks;
    callbacks.onBytes = [this](std::span<const std::uint8_t> bytes) { OnBytes(bytes); };
    callbacks.onLost = [this](int nErrno) { OnLineLost(nErrno); };
    if (!pTransport->Start(std::move(callbacks), m_lastError)) {
        return 1;
    }
    // Kept only after a successful Start. Clearing m_bPortLost lets exchanges run again after a
    // port was lost.
    m_pTransport = std::move(pTransport);
    m_bPortLost = false;
    return 0;
}

// Returns 1 only when closing the descriptor fails; with nothing open it does nothing and returns
// 0.
int CSdi12Link::Close() {
    if (!m_pTransport) {
        return 0;
    }
    // No callback runs once Stop() has returned, so the queue is ours alone after it.
    m_pTransport->Stop();
    m_pTransport.reset();
    {
        std::lock_guard lock(m_mutexRx);
        m_rx.clear();
        m_bLineLost = false;
    }
    if (m_nPort == INVALID_PORT) {
        return 0;
    }
    // m_nPort is cleared before close(), so even a failed close is never retried on the same
    // number.
    const int nFd = m_nPort;
    m_nPort = INVALID_PORT;
    return ::close(nFd) == 0 ? 0 : 1;
}

// Bytes beyond RECEIVE_QUEUE_LIMIT are dropped: with room for 3 bytes and 10 arriving, only the
// first 3 are kept. The min() keeps nRoom from wrapping below zero.
void CSdi12Link::OnBytes(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(m_mutexRx);
        const std::size_t nRoom = RECEIVE_QUEUE_LIMIT - std::min(RECEIVE_QUEUE_LIMIT, m_rx.size());
        m_rx.insert(m_rx.end(), bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(nRoom, bytes.size())));
    }
    m_cvRx.notify_all();
}

// The errno is not used; any loss ends reading the same way.
void CSdi12Link::OnLineLost(int /*nErrno*/) {
    {
        std::lock_guard lock(m_mutexRx);
        m_bLineLost = true;
    }
    // A read waiting for the probe must hear it now, not at its time-out.
    m_cvRx.notify_all();
}

// Without the empty locked section, the notify could fall between a waiting read's check of its
// condition and its wait, and would be lost until the read timed out.
void CSdi12Link::WakeWaiters() {
    {
        // Taking the lock orders the caller's flag change before a waiting read's next look at it.
        std::lock_guard lock(m_mutexRx);
    }
    m_cvRx.notify_all();
}

// LogLine checks this too; callers check first only to avoid building strings that would not be
// logged.
bool CSdi12Link::Logging() const {
    return m_pLog != nullptr && m_pLog->Target() != nullptr && m_pLog->LogsSdi12();
}

void CSdi12Link::LogLine(const std::string& strLine) {
    if (Logging()) {
        m_pLog->PostLine(strLine);
    }
}

// Without a transport this does nothing, and the transport's result is not used.
void CSdi12Link::SetBreak(bool bOn) {
    if (m_pTransport) {
        (void)m_pTransport->SetBreak(bOn);
    }
}

// Sends the break and the marking before a command. With a high-resolution counter both are timed
// exactly by busy-waiting; otherwise each is a sleep of FALLBACK_BREAK_STEP. When the sequence
// took WAKE_UP_LIMIT or longer, it is repeated up to WAKE_UP_TRIES times in all; after the last
// try the command is sent anyway.
void CSdi12Link::WakeUp(bool bHighResolution) {
    const CSdi12Timing& timing = Timing();
    for (int nTry = 1;; ++nTry) {
        const Clock::time_point start = timing.Now();
        if (bHighResolution) {
            SetBreak(true);
            timing.BusyWaitUntil(timing.Now() + BREAK_TIME);
            SetBreak(false);
            timing.BusyWaitUntil(timing.Now() + MARKING_TIME);
        } else {
            SetBreak(true);
            timing.Sleep(FALLBACK_BREAK_STEP);
            SetBreak(false);
            timing.Sleep(FALLBACK_BREAK_STEP);
        }
        if (timing.Now() - start < WAKE_UP_LIMIT) {
            return;
        }
        // Held up between break and command: the sensors may have gone back to sleep.
        LogLine("  Overslept");
        if (nTry >= WAKE_UP_TRIES) {
            return;
        }
    }
}

// Called only from ExchangeLine, after its open check, so m_pTransport is set.
bool CSdi12Link::WriteCommand(const std::string& strCommand) {
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(strCommand.data());
    if (m_pTransport->Write(std::span<const std::uint8_t>(pBytes, strCommand.size()))) {
        return true;
    }
    // A write that only stalled leaves the port to the next command; anything else means it is gone.
    const int nErrno = errno;
    if (nErrno != ETIMEDOUT && nErrno != EAGAIN && nErrno != EWOULDBLOCK) {
        m_bPortLost = true;
    }
    return false;
}

// Waits at most READ_BYTE_TIMEOUT from a deadline fixed before the wait, so spurious wake-ups do
// not lengthen it. Bytes still queued are returned even after the line was lost; the port counts
// as lost only once the queue is empty.
bool CSdi12Link::ReadByte(std::uint8_t& by) {
    const auto deadline = Clock::now() + READ_BYTE_TIMEOUT;
    std::unique_lock lock(m_mutexRx);
    m_cvRx.wait_until(lock, deadline, [&] { return !m_rx.empty() || m_bLineLost || Aborted(); });
    if (!m_rx.empty()) {
        by = m_rx.front() & 0x7F;
        m_rx.pop_front();
        return true;
    }
    if (m_bLineLost) {
        m_bPortLost = true; // everything it delivered has been read; nothing more will come
    }
    return false;
}

void CSdi12Link::FlushInput() {
    // The transport first: what its reader had in hand when the line was flushed is then in the
    // queue, and goes with it.
    m_pTransport->FlushInput();
    std::lock_guard lock(m_mutexRx);
    m_rx.clear();
}

// Reads until CR LF, MAX_ANSWER bytes or a failed ReadByte; true only when CR LF ended the line,
// which is then removed. A partial line stays in m_strAnswer, where ExchangeLine looks at its
// length.
bool CSdi12Link::ReadAnswerLine() {
    m_strAnswer.clear();
    bool bComplete = false;
    std::uint8_t by = 0;
    // CR LF counts towards MAX_ANSWER, so a complete line holds at most MAX_ANSWER - 2 characters.
    while (m_strAnswer.size() < MAX_ANSWER && ReadByte(by)) {
        m_strAnswer.push_back(static_cast<char>(by));
        const std::size_t nSize = m_strAnswer.size();
        if (nSize >= 2 && m_strAnswer[nSize - 2] == '\r' && m_strAnswer[nSize - 1] == '\n') {
            m_strAnswer.resize(nSize - 2);
            bComplete = true;
            break;
        }
    }
    if (Logging()) {
        if (bComplete) {
            LogLine("  " + m_strAnswer);
        } else if (m_strAnswer.empty()) {
            LogLine("  No response");
        } else {
            LogLine("  " + m_strAnswer + " (incomplete)");
        }
    }
    return bComplete;
}

// Reads up to MAX_STRAY_LINES complete lines and returns true at the first one AnswerBelongs
// accepts, or at the first complete line when bOwnAnswerOnly is false.
bool CSdi12Link::ReadOwnAnswerLine(const std::string& strCommand, bool bOwnAnswerOnly) {
    for (int nStray = 0;; ++nStray) {
        if (!ReadAnswerLine()) {
            return false;
        }
        if (!bOwnAnswerOnly || CSdi12Commands::AnswerBelongs(strCommand, m_strAnswer)) {
            return true;
        }
        // Not this command's answer (the late rest of an earlier one): its own may still follow.
        if (nStray + 1 >= MAX_STRAY_LINES || m_bPortLost || Aborted()) {
            // Emptied so ExchangeLine does not take a complete stray line for a cut-short one and
            // wait for its rest.
            m_strAnswer.clear();
            return false;
        }
    }
}

// Each ReadByte may wait up to READ_BYTE_TIMEOUT, so the quiet window and the overall
// LATE_REST_LIMIT can each run over by up to that much. The dropped text is logged up to its first
// CR.
void CSdi12Link::DropLateRest() {
    // The rest of a line cut short by a pause: wait for its end, or for the line to stay quiet.
    const Clock::time_point start = Clock::now();
    std::uint8_t by = 0;
    std::string strDropped;
    while (Clock::now() - start < LATE_REST_LIMIT && !Aborted()) {
        // The quiet window starts again after every byte received.
        const Clock::time_point quietSince = Clock::now();
        bool bGot = false;
        while (Clock::now() - quietSince < LATE_REST_QUIET && !bGot && !Aborted()) {
            bGot = ReadByte(by);
            if (m_bPortLost) {
                return;
            }
        }
        if (!bGot) {
            break;
        }
        strDropped.push_back(static_cast<char>(by));
        if (by == '\n') {
            break;
        }
    }
    if (!strDropped.empty()) {
        LogLine("  " +
                std::string(strDropped.begin(), std::find(strDropped.begin(), strDropped.end(), '\r')) +
                " (late, dropped)");
    }
}

// Only lines that AnswerBelongs accepts for this command count as its answer.
bool CSdi12Link::Exchange(const std::string& strCommand) {
    return ExchangeLine(strCommand, true);
}

// True leaves the answer line without CR LF in m_strAnswer. A failed write ends the exchange
// without another attempt; only a lost port, not a stall, also blocks later exchanges.
bool CSdi12Link::ExchangeLine(const std::string& strCommand, bool bOwnAnswerOnly) {
    m_strAnswer.clear();
    if (!IsOpen() || strCommand.empty() || m_bPortLost) {
        return false;
    }
    const CSdi12Timing& timing = Timing();
    const bool bHighResolution = timing.HasHighResolutionCounter();
    // A four-character command such as "0XA!" needs 4 * SEND_TIME_PER_BYTE on the wire.
    const auto sendTime = SEND_TIME_PER_BYTE * static_cast<std::int64_t>(strCommand.size());
    bool bCutShort = false; // the last attempt read part of a line
    for (int nAttempt = 0; nAttempt < ATTEMPTS && !Aborted(); ++nAttempt) {
        if (bCutShort) {
            DropLateRest();
            if (m_bPortLost) {
                return false;
            }
        }
        // Emptied before every attempt, not only the first: the rest of an over-long or late
        // answer to the previous attempt must not be taken for this attempt's answer.
        FlushInput();
        LogLine("  " + strCommand);
        WakeUp(bHighResolution);
        const Clock::time_point writeStart = timing.Now();
        if (!WriteCommand(strCommand)) {
            return false;
        }
        // The adapter needs the whole command on the wire before the probe's turn-around starts.
        const auto elapsed = timing.Now() - writeStart;
        // A write that already took sendTime or longer is not followed by a wait.
        if (elapsed < sendTime) {
            timing.Sleep(sendTime - elapsed + SEND_SETTLE);
        }
        if (ReadOwnAnswerLine(strCommand, bOwnAnswerOnly)) {
            return true;
        }
        if (m_bPortLost) {
            return false;
        }
        // A line that reached MAX_ANSWER is not waited for; the next FlushInput removes its rest.
        bCutShort = !m_strAnswer.empty() && m_strAnswer.size() < MAX_ANSWER;
    }
    return false;
}

// Tells a port gone for good from a probe that stayed silent.
ESdi12Result CSdi12Link::NoAnswer() const {
    return m_bPortLost ? SDI12_PORT_LOST : SDI12_NO_ANSWER;
}

// On success m_cAddress becomes the address that answered, used by every later command.
ESdi12Result CSdi12Link::QueryAddress() {
    if (!Exchange(CSdi12Commands::AddressQuery())) {
        return NoAnswer();
    }
    return CSdi12Commands::ParseAddressAnswer(m_strAnswer, m_cAddress) ? SDI12_OK : SDI12_BAD_ANSWER;
}

// m_cAddress follows only once the probe has answered from the new address; on any failure it
// stays at the old one.
ESdi12Result CSdi12Link::ChangeAddress(char cNewAddress) {
    const auto strCommand = CSdi12Commands::ChangeAddress(m_cAddress, cNewAddress);
    if (!strCommand) {
        return SDI12_BAD_ARGUMENT;
    }
    if (!Exchange(*strCommand)) {
        return NoAnswer();
    }
    if (!CSdi12Commands::CheckChangeAddressAnswer(m_strAnswer, cNewAddress)) {
        return SDI12_BAD_ANSWER;
    }
    m_cAddress = cNewAddress;
    return SDI12_OK;
}

ESdi12Result CSdi12Link::Identify(SDI12IDENTIFICATIONSTRUCT& identification) {
    if (!Exchange(CSdi12Commands::Identification(m_cAddress))) {
        return NoAnswer();
    }
    return CSdi12Commands::ParseIdentification(m_strAnswer, m_cAddress, identification) ? SDI12_OK
                                                                                        : SDI12_BAD_ANSWER;
}

ESdi12Result CSdi12Link::ReadQAString(std::string& strQAString) {
    if (!Exchange(CSdi12Commands::QAString(m_cAddress))) {
        return NoAnswer();
    }
    return CSdi12Commands::ParseQAString(m_strAnswer, m_cAddress, strQAString) ? SDI12_OK : SDI12_BAD_ANSWER;
}

ESdi12Result CSdi12Link::SetProbeType(char cKind, const std::string& strSerialNumber) {
    const auto strCommand = CSdi12Commands::SetProbeType(m_cAddress, cKind, strSerialNumber);
    if (!strCommand) {
        return SDI12_BAD_ARGUMENT;
    }
    if (!Exchange(*strCommand)) {
        return NoAnswer();
    }
    return CSdi12Commands::CheckProbeTypeAnswer(m_strAnswer, m_cAddress, cKind) ? SDI12_OK : SDI12_BAD_ANSWER;
}

ESdi12Result CSdi12Link::ReadCounts(CSdi12Commands::ECounts eCounts, int nIndex, SDI12COUNTSSTRUCT& counts) {
    const auto strCommand = CSdi12Commands::ReadCounts(m_cAddress, eCounts, nIndex);
    if (!strCommand) {
        return SDI12_BAD_ARGUMENT;
    }
    if (!Exchange(*strCommand)) {
        return NoAnswer();
    }
    return CSdi12Commands::ParseCounts(m_strAnswer, m_cAddress, nIndex, counts) ? SDI12_OK : SDI12_BAD_ANSWER;
}

// Shared tail of the write commands. The WRITE_COMMAND_PAUSE comes only after an accepted answer,
// before the caller can send the next command.
ESdi12Result CSdi12Link::SendWrite(const std::string& strCommand, int nIndex) {
    if (!Exchange(strCommand)) {
        return NoAnswer();
    }
    if (!CSdi12Commands::CheckWriteAnswer(m_strAnswer, m_cAddress, nIndex)) {
        return SDI12_BAD_ANSWER;
    }
    Timing().Sleep(WRITE_COMMAND_PAUSE);
    return SDI12_OK;
}

ESdi12Result CSdi12Link::WriteCounts(CSdi12Commands::ECounts eCounts, int nIndex, std::uint16_t wMoisture,
                                     std::uint16_t wSalinity) {
    const auto strCommand = CSdi12Commands::WriteCounts(m_cAddress, eCounts, nIndex, wMoisture, wSalinity);
    return strCommand ? SendWrite(*strCommand, nIndex) : SDI12_BAD_ARGUMENT;
}

// After the accepted start, waits MEASURE_FIRST_WAIT, then sends "a!" up to MEASURE_POLLS times,
// MEASURE_POLL_GAP apart. Each poll is a full exchange with its own attempts; once the port is
// lost the remaining polls fail at once and the result is SDI12_PORT_LOST.
ESdi12Result CSdi12Link::MeasureCounts(CSdi12Commands::ECounts eCounts) {
    if (!Exchange(CSdi12Commands::MeasureCounts(m_cAddress, eCounts))) {
        return NoAnswer();
    }
    if (!CSdi12Commands::CheckMeasureCountsAnswer(m_strAnswer, m_cAddress)) {
        return SDI12_BAD_ANSWER;
    }
    // The probe stays silent while it measures; the first plain acknowledge it answers says done.
    const CSdi12Timing& timing = Timing();
    timing.Sleep(MEASURE_FIRST_WAIT);
    const std::string strAcknowledge = CSdi12Commands::Acknowledge(m_cAddress);
    for (int nPoll = 0; nPoll < MEASURE_POLLS && !Aborted(); ++nPoll) {
        if (nPoll > 0) {
            timing.Sleep(MEASURE_POLL_GAP);
        }
        // Only the first character is checked; any line from the probe's address ends the wait.
        if (Exchange(strAcknowledge) && !m_strAnswer.empty() && m_strAnswer[0] == m_cAddress) {
            return SDI12_OK;
        }
    }
    return NoAnswer();
}

// These six wrappers only fix which counts, air or water, the shared method works on.
ESdi12Result CSdi12Link::ReadAirCounts(int nIndex, SDI12COUNTSSTRUCT& counts) {
    return ReadCounts(CSdi12Commands::COUNTS_AIR, nIndex, counts);
}

ESdi12Result CSdi12Link::ReadWaterCounts(int nIndex, SDI12COUNTSSTRUCT& counts) {
    return ReadCounts(CSdi12Commands::COUNTS_WATER, nIndex, counts);
}

ESdi12Result CSdi12Link::WriteAirCounts(int nIndex, std::uint16_t wMoisture, std::uint16_t wSalinity) {
    return WriteCounts(CSdi12Commands::COUNTS_AIR, nIndex, wMoisture, wSalinity);
}

ESdi12Result CSdi12Link::WriteWaterCounts(int nIndex, std::uint16_t wMoisture, std::uint16_t wSalinity) {
    return WriteCounts(CSdi12Commands::COUNTS_WATER, nIndex, wMoisture, wSalinity);
}

ESdi12Result CSdi12Link::MeasureAirCounts() {
    return MeasureCounts(CSdi12Commands::COUNTS_AIR);
}

ESdi12Result CSdi12Link::MeasureWaterCounts() {
    return MeasureCounts(CSdi12Commands::COUNTS_WATER);
}

ESdi12Result CSdi12Link::ReadEquation(int nIndex, SDI12EQUATIONSTRUCT& equation) {
    const auto strCommand = CSdi12Commands::ReadEquation(m_cAddress, nIndex);
    if (!strCommand) {
        return SDI12_BAD_ARGUMENT;
    }
    if (!Exchange(*strCommand)) {
        return NoAnswer();
    }
    return CSdi12Commands::ParseEquation(m_strAnswer, m_cAddress, nIndex, equation) ? SDI12_OK
                                                                                    : SDI12_BAD_ANSWER;
}

ESdi12Result CSdi12Link::WriteEquation(int nIndex, const SDI12EQUATIONSTRUCT& equation) {
    const auto strCommand = CSdi12Commands::WriteEquation(m_cAddress, nIndex, equation);
    return strCommand ? SendWrite(*strCommand, nIndex) : SDI12_BAD_ARGUMENT;
}

ESdi12Result CSdi12Link::ReadTemperatureCoefficients(int nIndex, float& fFirst, float& fSecond) {
    const auto strCommand = CSdi12Commands::ReadTemperature(m_cAddress, nIndex);
    if (!strCommand) {
        return SDI12_BAD_ARGUMENT;
    }
    if (!Exchange(*strCommand)) {
        return NoAnswer();
    }
    return CSdi12Commands::ParseTemperature(m_strAnswer, m_cAddress, nIndex, fFirst, fSecond)
               ? SDI12_OK
               : SDI12_BAD_ANSWER;
}

ESdi12Result CSdi12Link::WriteTemperatureCoefficients(int nIndex, float fFirst, float fSecond) {
    const auto strCommand = CSdi12Commands::WriteTemperature(m_cAddress, nIndex, fFirst, fSecond);
    return strCommand ? SendWrite(*strCommand, nIndex) : SDI12_BAD_ARGUMENT;
}

// Only checks the probe's reply to the start; the values themselves are fetched with SendData.
ESdi12Result CSdi12Link::StartMeasurement(int nGroup, SDI12MEASUREMENTSTRUCT& measurement) {
    const auto strCommand = CSdi12Commands::StartMeasurement(m_cAddress, nGroup);
    if (!strCommand) {
        return SDI12_BAD_ARGUMENT;
    }
    if (!Exchange(*strCommand)) {
        return NoAnswer();
    }
    return CSdi12Commands::ParseMeasurement(m_strAnswer, m_cAddress, measurement) ? SDI12_OK
                                                                                  : SDI12_BAD_ANSWER;
}

// Asks for parts 0, 1, … until nExpected values are in or MAX_DATA_PARTS parts were asked. With
// nExpected 5, parts giving 3 and 2 values succeed; parts giving 3 and 3 give 6 values and a bad
// answer. With nExpected 0 nothing is sent and the result is SDI12_OK.
ESdi12Result CSdi12Link::SendData(int nExpected, std::vector<float>& values) {
    values.clear();
    if (nExpected < 0) {
        return SDI12_BAD_ARGUMENT;
    }
    for (int nPart = 0; nPart < MAX_DATA_PARTS && values.size() < static_cast<std::size_t>(nExpected);
         ++nPart) {
        if (!Exchange(*CSdi12Commands::SendData(m_cAddress, nPart))) {
            return NoAnswer();
        }
        if (!CSdi12Commands::ParseData(m_strAnswer, m_cAddress, values)) {
            return SDI12_BAD_ANSWER;
        }
    }
    return values.size() == static_cast<std::size_t>(nExpected) ? SDI12_OK : SDI12_BAD_ANSWER;
}

// After the accepted command, listens without sending for the probe's own line: 2 * nSeconds
// reads, GROUP_ID_POLL_GAP apart, so nSeconds 3 gives 6 reads and 0 gives 1. The first complete
// line decides: the address alone is success, anything else a bad answer.
ESdi12Result CSdi12Link::SetGroupId(std::uint64_t qwGroupId) {
    const auto strCommand = CSdi12Commands::SetGroupId(m_cAddress, qwGroupId);
    if (!strCommand) {
        return SDI12_BAD_ARGUMENT;
    }
    if (!Exchange(*strCommand)) {
        return NoAnswer();
    }
    int nSeconds = 0;
    if (!CSdi12Commands::ParseGroupIdAnswer(m_strAnswer, m_cAddress, nSeconds)) {
        return SDI12_BAD_ANSWER;
    }
    // The probe announces itself with its address alone when the ID is stored. A probe that
    // promises 0 seconds still gets one look.
    const CSdi12Timing& timing = Timing();
    const int nPolls = std::max(1, 2 * nSeconds);
    for (int nPoll = 0; nPoll < nPolls && !Aborted(); ++nPoll) {
        const Clock::time_point pollStart = timing.Now();
        if (ReadAnswerLine()) {
            return m_strAnswer.size() == 1 && m_strAnswer[0] == m_cAddress ? SDI12_OK : SDI12_BAD_ANSWER;
        }
        const auto elapsed = timing.Now() - pollStart;
        // No sleep after the last read, and none when the read itself already took the gap.
        if (nPoll + 1 < nPolls && elapsed < GROUP_ID_POLL_GAP) {
            timing.Sleep(GROUP_ID_POLL_GAP - elapsed);
        }
    }
    return NoAnswer();
}

// Empty text is refused here because ExchangeLine would turn it into no answer instead of a bad
// argument. The answer is cut to MAX_FREE_TEXT_ANSWER characters.
ESdi12Result CSdi12Link::SendFreeText(const std::string& strText, std::string& strAnswer) {
    if (strText.empty()) {
        return SDI12_BAD_ARGUMENT;
    }
    // Whatever was typed, the probe's line is the answer: there is no form to hold it to.
    if (!ExchangeLine(strText, false)) {
        return NoAnswer();
    }
    strAnswer = m_strAnswer.substr(0, MAX_FREE_TEXT_ANSWER);
    return SDI12_OK;
}
