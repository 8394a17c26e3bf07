#pragma once

// The two server commands of the Modem page, run on the worker: an upload of the stored readings
// and a test of the connection to the destination server. Both hand the probe a token and then
// poll its last server response until an answer with that token carries a final status (40 or
// more; below 50 is a pass). Every matching answer goes to the logger page and the Modem page as
// it arrives; the end is reported as OnUploadFinished or OnServerTestFinished.

#include "controller/CControllerFlags.h"
#include "controller/COperationRunner.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class CServerCommandWorkflows {
public:
    static constexpr unsigned IDS_TESTING_SERVER = 57540;
    static constexpr unsigned IDS_CLOSING_MODEM_SESSION = 57542;
    static constexpr unsigned IDS_UPLOADING_FILES = 57543;
    static constexpr std::chrono::milliseconds POLL_PAUSE{250};

    // Results of a test (OnServerTestFinished).
    enum ETestResult : int { TestFailed = 0, TestPassed = 1, ProbeResetOrSwapped = 2 };

    CServerCommandWorkflows(COperationRunner& runner, CControllerFlags& flags, CProbeListener& listener);

    // The token for a command started at this time: the low 16 bits of the seconds, never 0,
    // because token 0 means "store the URL" or "delete the stored data" to the probe.
    static std::uint16_t TokenAt(std::time_t tNow);

    // tStarted gives the token. strUrl is the destination to test (the logger page's URL).
    void Upload(std::time_t tStarted);
    void Test(std::time_t tStarted, const std::string& strUrl);
    // After the user cancelled: telemetry off, the probe's cancel, and its last response once.
    void Cancel();

private:
    // The poll; a test result when it ended on a final status or a reset probe, none otherwise.
    std::optional<int> PollResponse(std::uint16_t wToken);
    // One server response for the logger page and the Modem page.
    void PostResponse(const std::string& strText);
    void PostStatus(unsigned nStringId);

    COperationRunner& m_runner;
    CControllerFlags& m_flags;
    CProbeListener& m_listener;
};
