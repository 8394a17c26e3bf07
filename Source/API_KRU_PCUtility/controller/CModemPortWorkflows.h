#pragma once

// The probe traffic of a modem session, run on the worker: opening (polling the external port),
// sending one command and polling for the answer, and closing (telemetry off, cancel). A whole
// session runs on one worker: the window queues each command and the close, and the polling loop
// takes them in order between polls, so a command costs no thread of its own. The
// session itself lives on the window's thread; everything the modem says reaches it as a reported
// text (OnModemReceivedText), progress lines for the page as OnModemResponseText, and an
// unanswered operation ends the session with OnModemSessionFailed.

#include "controller/CControllerFlags.h"
#include "controller/COperationRunner.h"
#include "telemetry/CModemPortFilter.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>

class CModemPortWorkflows {
public:
    // Status-line texts of the string table.
    static constexpr unsigned IDS_GETTING_PORT_DATA = 57538;
    static constexpr unsigned IDS_SETTING_PORT_DATA = 57539;
    static constexpr unsigned IDS_OPENING_MODEM_SESSION = 57541;
    static constexpr unsigned IDS_CLOSING_MODEM_SESSION = 57542;
    static constexpr std::chrono::milliseconds POLL_PAUSE{250};

    CModemPortWorkflows(COperationRunner& runner, CControllerFlags& flags, CProbeListener& listener);

    // The worker procedures; each runs until the worker is stopped (run flag cleared).
    void Open();
    void Send(const std::string& strCommand);
    void Close();
    // A session on one worker: Open, then each queued command as Send, until a queued close (run
    // as Close) or the worker's stop.
    void Session();

    // Window's thread. Before a session's worker starts: from now on requests are queued for it.
    void BeginSession();
    // Queue a command or the close for the running session; false when no session takes requests
    // any more (it ended), so the caller runs the work on a worker of its own.
    bool QueueSend(const std::string& strCommand);
    bool QueueClose();

    // One poll of the external port: the filtered text (possibly empty); false when the probe did
    // not answer. Reports the text when there is any.
    bool PollOnce(std::string& strText);
    // Writes one command to the modem; false when the probe did not take it.
    bool WriteCommand(const std::string& strCommand);

private:
    void ReceiveLoop();
    void PostStatus(unsigned nStringId);
    void PostFailedIfLatched();

    struct SESSIONREQUESTSTRUCT {
        bool bClose = false;
        std::string strCommand;
    };
    bool Queue(SESSIONREQUESTSTRUCT request);
    // The next request; false when none is waiting, and from then on the session takes none.
    bool TakeRequest(SESSIONREQUESTSTRUCT& request);

    COperationRunner& m_runner;
    CControllerFlags& m_flags;
    CProbeListener& m_listener;
    CModemPortFilter m_filter;
    std::mutex m_mutexRequests;
    std::deque<SESSIONREQUESTSTRUCT> m_requests; // guarded by m_mutexRequests
    bool m_bTakesRequests = false;               // guarded by m_mutexRequests
    std::atomic<bool> m_bRequestWaiting{false};  // ends the polling loop's wait early
};
