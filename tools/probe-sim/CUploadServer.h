#pragma once

// The upload server as the probe sees it. "URL" with a token (a test connection) and "upf" with a
// token (an upload) start a session; every "ure" poll then answers with the session's token and the
// server's status text: progress texts first, and from the configured poll on the final text
// (a status below 50 passes, 50 and above fails), or token 0 when the probe gives up.

#include <cstdint>
#include <string>

struct SIMUPLOADSERVERSTRUCT;

class CUploadServer {
public:
    explicit CUploadServer(const SIMUPLOADSERVERSTRUCT& settings) : m_settings(settings) {}

    void Start(std::uint16_t wToken);
    void Cancel();

    struct RESPONSESTRUCT {
        std::uint16_t wToken = 0;
        std::string strText;
    };
    // The answer to one "ure" poll.
    RESPONSESTRUCT Poll();

private:
    const SIMUPLOADSERVERSTRUCT& m_settings;
    bool m_bRunning = false;
    int m_nPolls = 0;
    std::uint16_t m_wToken = 0;
    RESPONSESTRUCT m_last; // repeated once a session has ended
};
