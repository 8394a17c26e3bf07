#pragma once

// The SDI-12 link: a serial port at 1200 baud, 7 data bits, even parity, to an adapter that turns
// a line break into the SDI-12 break. Each command is one exchange: wake the bus (break, then
// marking), write the command text, read one answer line ending in CR LF. The link keeps nothing
// between exchanges but the probe's address and the last answer line.
//
// The line is a byte transport (the serial one, or an in-memory pipe in tests): its reader thread
// hands received bytes to a small bounded queue here, and the exchange waits on that queue with
// its deadlines.
//
// Used from one worker thread at a time; every call blocks for its whole exchange. Only
// WakeWaiters() may be called from another thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "link/CByteTransport.h"
#include "link/LINKERRORSTRUCT.h"
#include "sdi12/CSdi12Commands.h"
#include "sdi12/CSdi12Timing.h"
#include "sdi12/ESdi12Result.h"

class CZelp2Log;

class CSdi12Link {
public:
    using Clock = CSdi12Timing::Clock;

    static constexpr int INVALID_PORT = -1;
    static constexpr std::uint32_t BAUD_RATE = 1200;
    static constexpr int ATTEMPTS = 3;
    static constexpr int WAKE_UP_TRIES = 10;
    static constexpr std::chrono::microseconds BREAK_TIME{13000};
    static constexpr std::chrono::microseconds MARKING_TIME{9000};
    static constexpr std::chrono::microseconds WAKE_UP_LIMIT{100000}; // the command must follow within this
    static constexpr std::chrono::milliseconds FALLBACK_BREAK_STEP{24};
    // One byte is read at a time, each with the port's 300 ms total and 20 ms per byte.
    static constexpr std::chrono::milliseconds READ_BYTE_TIMEOUT{320};
    static constexpr std::chrono::milliseconds WRITE_TIMEOUT{50};
    static constexpr std::chrono::milliseconds WRITE_TIMEOUT_PER_BYTE{10};
    static constexpr std::chrono::milliseconds SEND_TIME_PER_BYTE{7};
    static constexpr std::chrono::milliseconds SEND_SETTLE{16};
    static constexpr std::chrono::milliseconds WRITE_COMMAND_PAUSE{50}; // the probe stores what it was sent
    static constexpr std::chrono::milliseconds MEASURE_FIRST_WAIT{1000};
    static constexpr std::chrono::milliseconds MEASURE_POLL_GAP{1000};
    static constexpr int MEASURE_POLLS = 29;
    static constexpr std::chrono::milliseconds GROUP_ID_POLL_GAP{500};
    static constexpr std::size_t MAX_ANSWER = 129; // characters stored, CR LF included
    static constexpr std::size_t MAX_FREE_TEXT_ANSWER = 255;
    static constexpr int MAX_DATA_PARTS = 10; // "aD0!" to "aD9!"
    // A line cut short by a pause may still be on its way when the command is sent again: its
    // rest is waited for (up to its line end, while bytes keep coming no further apart than the
    // quiet time, within the limit) and dropped before the next attempt.
    static constexpr std::chrono::milliseconds LATE_REST_QUIET{1000};
    static constexpr std::chrono::milliseconds LATE_REST_LIMIT{3000};
    // Lines that cannot answer the command, read past within one attempt before it is given up.
    static constexpr int MAX_STRAY_LINES = 4;
    // Received bytes nobody has read yet, at most (a line that babbles loses the newest, as a
    // full input queue would).
    static constexpr std::size_t RECEIVE_QUEUE_LIMIT = 4096;

    CSdi12Link();
    CSdi12Link(const CSdi12Link&) = delete;
    CSdi12Link& operator=(const CSdi12Link&) = delete;
    virtual ~CSdi12Link(); // closes the port

    // "/dev/NAME" for a name without "/", the path itself otherwise; opened exclusively. 0, or 1
    // when the port cannot be opened or configured (LastError() says why; nothing stays open).
    virtual int Open(const std::string& strPortName);
    // Opens the link on a transport made elsewhere (an inherited descriptor, or a test's pipe),
    // whose descriptor, if any, stays its maker's. 0, or 1 when it did not start (LastError()).
    int OpenTransport(std::shared_ptr<CByteTransport> pTransport);
    // 0, or 1 when the system reported an error while closing. The descriptor is released either
    // way: the system frees it even then, and closing it again could hit a reused number.
    virtual int Close();
    bool IsOpen() const { return m_pTransport != nullptr; }
    // The port went away while open (a write failed, the line hung up or reported an error); every
    // command then fails at once with SDI12_PORT_LOST until the link is opened again.
    bool PortLost() const { return m_bPortLost; }
    int Port() const { return m_nPort; }
    const LINKERRORSTRUCT& LastError() const { return m_lastError; }

    // Up to ATTEMPTS times: wake-up, write, read one line. True when a complete line was read; it
    // is then Answer(). A line that cannot answer this command (another address, or not the form
    // of a measurement or data answer) is read past, and before a repeat the rest of a line the
    // last attempt got only part of is waited out, so a late answer never passes for the next.
    // False at once when the port is closed, the command is empty or the write fails.
    virtual bool Exchange(const std::string& strCommand);
    // The last answer line without CR LF (the characters read so far after a failed exchange).
    const std::string& Answer() const { return m_strAnswer; }

    char Address() const { return m_cAddress; }
    void SetAddress(char cAddress) { m_cAddress = cAddress; }

    // Protocol log shared with the ZELP2 link (may be null); lines are written when it has a target
    // and SDI-12 logging on.
    void SetLog(CZelp2Log* pLog) { m_pLog = pLog; }
    CZelp2Log* Log() const { return m_pLog; }

    // A flag that, once set, ends every exchange at once (no answer) and every wait for the probe,
    // so a disconnect or exit need not sit out a measurement. Null: nothing cancels.
    void SetAbortFlag(const std::atomic<bool>* pbAbort) { m_pbAbort = pbAbort; }
    bool Aborted() const { return m_pbAbort != nullptr && m_pbAbort->load(); }
    // Any thread: a wait for the probe's bytes looks at the abort flag now instead of at its
    // deadline. Call it after setting the flag.
    void WakeWaiters();

    // Time source; null restores the steady clock. The object must outlive its use here.
    void SetTiming(const CSdi12Timing* pTiming);
    const CSdi12Timing& Timing() const { return *m_pTiming; }

    // Commands. Each is one exchange (the measure and group-ID commands wait for the probe after
    // it); SDI12_OK on success.
    virtual ESdi12Result QueryAddress();
    virtual ESdi12Result ChangeAddress(char cNewAddress);
    virtual ESdi12Result Identify(SDI12IDENTIFICATIONSTRUCT& identification);
    virtual ESdi12Result ReadQAString(std::string& strQAString);
    // cKind "S" or "M".
    virtual ESdi12Result SetProbeType(char cKind, const std::string& strSerialNumber);
    virtual ESdi12Result ReadAirCounts(int nIndex, SDI12COUNTSSTRUCT& counts);
    virtual ESdi12Result ReadWaterCounts(int nIndex, SDI12COUNTSSTRUCT& counts);
    virtual ESdi12Result WriteAirCounts(int nIndex, std::uint16_t wMoisture, std::uint16_t wSalinity);
    virtual ESdi12Result WriteWaterCounts(int nIndex, std::uint16_t wMoisture, std::uint16_t wSalinity);
    // Makes the probe take air (or water) readings of all its sensors and waits until it is done.
    virtual ESdi12Result MeasureAirCounts();
    virtual ESdi12Result MeasureWaterCounts();
    virtual ESdi12Result ReadEquation(int nIndex, SDI12EQUATIONSTRUCT& equation);
    virtual ESdi12Result WriteEquation(int nIndex, const SDI12EQUATIONSTRUCT& equation);
    virtual ESdi12Result ReadTemperatureCoefficients(int nIndex, float& fFirst, float& fSecond);
    virtual ESdi12Result WriteTemperatureCoefficients(int nIndex, float fFirst, float fSecond);
    // nGroup 0 to 9, or -1 for the plain "aC!".
    virtual ESdi12Result StartMeasurement(int nGroup, SDI12MEASUREMENTSTRUCT& measurement);
    // Collects values from "aD0!", "aD1!", ... until nExpected have come; fails unless exactly
    // that many came.
    virtual ESdi12Result SendData(int nExpected, std::vector<float>& values);
    virtual ESdi12Result SetGroupId(std::uint64_t qwGroupId);
    // The text as typed; any line is an answer (at most MAX_FREE_TEXT_ANSWER characters).
    virtual ESdi12Result SendFreeText(const std::string& strText, std::string& strAnswer);

protected:
    // Line break on or off. A failure is not fatal: pseudo-terminals and some adapters have no
    // break, and the command is worth sending anyway.
    virtual void SetBreak(bool bOn);
    // Break and marking, repeated while the thread was held up too long. Always ends ready to send.
    virtual void WakeUp(bool bHighResolution);
    // Reads one line into the answer buffer; true when it ended with CR LF.
    virtual bool ReadAnswerLine();

private:
    // Exchange; with bOwnAnswerOnly a line that cannot be the command's answer is read past.
    bool ExchangeLine(const std::string& strCommand, bool bOwnAnswerOnly);
    bool ReadOwnAnswerLine(const std::string& strCommand, bool bOwnAnswerOnly);
    void DropLateRest();
    bool WriteCommand(const std::string& strCommand);
    bool ReadByte(std::uint8_t& by);
    // Empties the line's input and the receive queue before a command.
    void FlushInput();
    // Reader thread of the transport.
    void OnBytes(std::span<const std::uint8_t> bytes);
    void OnLineLost(int nErrno);
    // The result of an exchange that brought no answer.
    ESdi12Result NoAnswer() const;
    bool Logging() const;
    void LogLine(const std::string& strLine);

    ESdi12Result ReadCounts(CSdi12Commands::ECounts eCounts, int nIndex, SDI12COUNTSSTRUCT& counts);
    ESdi12Result WriteCounts(CSdi12Commands::ECounts eCounts, int nIndex, std::uint16_t wMoisture,
                             std::uint16_t wSalinity);
    ESdi12Result MeasureCounts(CSdi12Commands::ECounts eCounts);
    // Sends a write command whose answer is the address and the index, then gives the probe time.
    ESdi12Result SendWrite(const std::string& strCommand, int nIndex);

    std::shared_ptr<CByteTransport> m_pTransport;
    int m_nPort = INVALID_PORT; // a port opened here, closed by Close()
    bool m_bPortLost = false;

    std::mutex m_mutexRx;
    std::condition_variable m_cvRx;
    std::deque<std::uint8_t> m_rx;
    bool m_bLineLost = false; // the transport said so; read bytes are still taken first
    char m_cAddress = '0';
    std::string m_strAnswer;
    LINKERRORSTRUCT m_lastError;
    CZelp2Log* m_pLog = nullptr;
    const std::atomic<bool>* m_pbAbort = nullptr;
    const CSdi12Timing* m_pTiming;
};
