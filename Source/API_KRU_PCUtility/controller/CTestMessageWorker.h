#pragma once

// The test page's request on the worker thread: over ZELP2 the bytes are the whole payload of
// operation 23; over SDI-12 the text goes out as a command of its own. Either way the worker ends
// with OnTestDataSent, also when the probe did not answer, so the page never waits for an answer that cannot
// come.

#include "controller/LIVEVALUESSTRUCT.h"

#include <cstdint>
#include <string>
#include <vector>

class CProbeSession;

class CTestMessageWorker {
public:
    explicit CTestMessageWorker(CProbeSession& session) : m_session(session) {}

    void SendZelp2(const std::vector<std::uint8_t>& abyPayload);
    void SendSdi12(const std::string& strCommand);

private:
    void Post(TESTRESULTSTRUCT result);

    CProbeSession& m_session;
};
