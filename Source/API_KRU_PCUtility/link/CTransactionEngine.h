#pragma once

// One numbered operation against the connected probe: send its request through the link, wait for
// the final answer (hold answers restart the wait, busy answers are repeated, silence is retried),
// accept or refuse it by the operation's rule and hand the payload over in the response buffer.
// It ends at a result value; turning results into messages and questions is its caller's job, so
// the engine never waits for the window.
//
// Runs on the worker thread. The window's thread only touches it through Abort() and Wake(), and
// through the shared transaction flags.

#include "link/CTransactionFlags.h"
#include "link/CTransactionObserver.h"
#include "link/CZelp2.h"
#include "link/EZelp2Operation.h"
#include "link/TRANSACTIONRESULTSTRUCT.h"
#include "link/TRANSACTIONSETTINGSSTRUCT.h"
#include "link/Zelp2Commands.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CTransactionEngine {
public:
    using Clock = std::chrono::steady_clock;

    // Hold answers that restart the time-out; a probe that keeps holding beyond them is given up.
    static constexpr int HOLD_RESTARTS = 19;
    static constexpr int BUSY_REPEATS = 200;
    static constexpr std::chrono::milliseconds BUSY_PAUSE{500};
    static constexpr std::chrono::milliseconds LATCH_PAUSE{50};
    // Longest time between two looks at the receive list and the abort flag; answers themselves
    // wake the wait at once.
    static constexpr std::chrono::milliseconds POLL_CEILING{10};

    // Status word bits: the frame flags sit in the second byte.
    static constexpr std::uint32_t STATUS_RSP = std::uint32_t{zelp2::FLAG_RSP} << 8;
    static constexpr std::uint32_t STATUS_HLD = std::uint32_t{zelp2::FLAG_HLD} << 8;
    static constexpr std::uint32_t STATUS_REJ = std::uint32_t{zelp2::FLAG_REJ} << 8;
    static constexpr std::uint32_t STATUS_BSY = std::uint32_t{zelp2::FLAG_BSY} << 8;
    static constexpr std::uint32_t STATUS_UNS = std::uint32_t{zelp2::FLAG_UNS} << 8;
    static constexpr std::uint32_t STATUS_SET = std::uint32_t{zelp2::FLAG_SET} << 8;

    // pObserver hears of busy and hold answers (may be null).
    CTransactionEngine(CZelp2& link, CTransactionFlags& flags, CTransactionObserver* pObserver = nullptr);
    CTransactionEngine(const CTransactionEngine&) = delete;
    CTransactionEngine& operator=(const CTransactionEngine&) = delete;

    // The port handle the link was opened with (ignored by the link over UDP).
    void SetPort(int nPort) { m_nPort = nPort; }
    int Port() const { return m_nPort; }

    TRANSACTIONSETTINGSSTRUCT& Settings() { return m_settings; }
    const TRANSACTIONSETTINGSSTRUCT& Settings() const { return m_settings; }
    // Payload of the last successful transaction, in host order.
    std::vector<std::uint8_t>& ResponseBuffer() { return m_abyResponse; }
    const std::vector<std::uint8_t>& ResponseBuffer() const { return m_abyResponse; }

    void SetObserver(CTransactionObserver* pObserver) { m_pObserver = pObserver; }

    // The logger ID the user connected with (empty: none).
    void SetEnteredLoggerId(std::string strLoggerId) { m_strEnteredLoggerId = std::move(strLoggerId); }
    const std::string& EnteredLoggerId() const { return m_strEnteredLoggerId; }

    // The status word of the latest look at the receive list (the test page shows it).
    std::uint32_t LastStatus() const { return m_dwLastStatus.load(); }

    // One operation to its end. The request carries what the operation sends (see the command
    // table). On Accepted the payload is in the response buffer. Identification mode uses the
    // identification time-out. Ends at once with PortLost when the link has lost its port, and
    // with Aborted when the run flag is clear; with the abort flag set the request is sent but not
    // waited for.
    TRANSACTIONRESULTSTRUCT Transact(int nOperation, const ZELP2REQUESTSTRUCT& request,
                                     bool bIdentificationMode = false);

    // Window's thread: sets the abort flag and wakes a waiting transaction, which then ends
    // with Aborted.
    void Abort();
    // Wakes a waiting transaction so that it looks at the flags now.
    void Wake();

    // Builds the operation's request and sends it: the link's result, -1 when the operation has no
    // request, 1 when the request cannot be built (nothing is sent then).
    int SendOperation(int nOperation, const ZELP2REQUESTSTRUCT& request, std::uint16_t* pwNewTid);

private:
    enum class EWaitEnd { Final, TimedOut, Aborted, PortLost };

    // Ends with the final answer in answer (its status STATUS_NONE when there is none).
    EWaitEnd WaitForAnswer(std::uint16_t wTid, std::chrono::milliseconds timeout,
                           CZelp2::ANSWERSTRUCT& answer);
    // Fills the response buffer for an accepted answer, the payload put into host order.
    void HandOver(const ZELP2COMMANDSTRUCT& command, const ZELP2REQUESTSTRUCT& request,
                  EZelp2Handover eHandover, CZelp2::ANSWERSTRUCT& answer);
    // Sleeps unless the abort flag is or becomes set; false when aborted.
    bool PauseUnlessAborted(std::chrono::milliseconds pause);
    // What a final answer that was not accepted means.
    ETransactionResult Classify(std::uint32_t dwStatus, int nResult) const;
    void NotifyBusy();
    bool Aborted() const { return m_flags.m_bAbort.load(); }

    CZelp2& m_link;
    CTransactionFlags& m_flags;
    CTransactionObserver* m_pObserver;
    int m_nPort = CZelp2::INVALID_PORT;

    TRANSACTIONSETTINGSSTRUCT m_settings;
    std::vector<std::uint8_t> m_abyResponse;
    std::string m_strEnteredLoggerId;
    std::atomic<std::uint32_t> m_dwLastStatus{0};

    std::mutex m_mutexPause; // only for waking the busy pause
    std::condition_variable m_cvPause;
};
