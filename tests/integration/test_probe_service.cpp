// CProbeService against the real simulator on a pseudo-terminal: the driver it picks at connect
// decides where a read goes, the answer to the time-out question retries or ends the job, and a job
// started while another runs replaces it. The front end is a listener that records every report.

#include "CRecordingListener.h"
#include "CSimProcess.h"

#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CProbeService.h"
#include "controller/SDI12SENSORRECORDSTRUCT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using simtest::CSimProcess;
using testsupport::CRecordingListener;
using namespace testsupport; // the report kinds
using testsupport::REPORTSTRUCT;

// Records every report, and which driver the service had picked when the connect was reported.
class CDriverAtConnect : public CRecordingListener {
public:
    void Watch(const CProbeService& service) { m_pService = &service; }
    void OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                           const PROBEIDENTITYSTRUCT& identity) override {
        if (m_pService)
            m_eHeard = m_pService->Driver().Family();
        CRecordingListener::OnConnectFinished(bSucceeded, dwCapabilities, identity);
    }
    EProbeFamily Heard() const { return m_eHeard; }

private:
    const CProbeService* m_pService = nullptr;
    std::atomic<EProbeFamily> m_eHeard{EProbeFamily::Zelp2};
};

std::string SimProfile(const std::string& strName) {
    return std::string(VENDRIX_SOURCE_DIR "/data/sim/") + strName + ".json";
}

class ProbeServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/vendrix-probe-service-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
        m_listener.Watch(m_service);
    }
    void TearDown() override {
        m_service.Abort();
        m_service.Stop(false);
        m_service.Close();
        m_sim.Signal(SIGCONT);
        m_sim.Stop();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Starts the simulator and connects through the service (auto baud: SDI-12 first).
    void Connect(const std::string& strProfile) {
        ASSERT_TRUE(m_sim.Start({"--profile", strProfile, "--log-requests", RequestLog()}));
        const auto pty = m_sim.ReadLine();
        ASSERT_TRUE(pty);
        CONNECTREQUESTSTRUCT request;
        request.strPortName = *pty;
        request.dwBaud = 0;
        request.bIdEmpty = true;
        request.settings.nRetries = 0;
        request.settings.nIdentTimeoutMs = 400;
        request.settings.nTimeoutMs = 600;
        m_service.Flags().m_bSuppressTimeoutPrompt = true;
        ASSERT_TRUE(m_service.Connect(request));
        m_service.Flags().m_bSuppressTimeoutPrompt = false;
        m_listener.Clear();
        m_nLinesAtConnect = Lines().size();
    }

    // Waits for the end report of job nJob.
    bool WaitForEnd(int nJob, std::chrono::milliseconds timeout = 20s) {
        for (const auto tEnd = std::chrono::steady_clock::now() + timeout;
             std::chrono::steady_clock::now() < tEnd;) {
            const std::vector<std::intptr_t> ended = m_listener.Ws(EV_WORKER_ENDED);
            if (std::find(ended.begin(), ended.end(), nJob) != ended.end())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    std::string RequestLog() const { return (m_dir / "requests.log").string(); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(RequestLog());
        for (std::string strLine; std::getline(in, strLine);)
            lines.push_back(strLine);
        return lines;
    }
    // What reached the simulator since the connect: SDI-12 command lines and ZELP2 requests.
    long CountLines(const std::string& strPart) const {
        const std::vector<std::string> lines = Lines();
        return std::count_if(
            lines.begin() + static_cast<std::ptrdiff_t>(std::min(m_nLinesAtConnect, lines.size())),
            lines.end(),
            [&](const std::string& strLine) { return strLine.find(strPart) != std::string::npos; });
    }

    static READREQUESTSTRUCT SensorsAndAddress() {
        READREQUESTSTRUCT request;
        request.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_ADDRESS;
        return request;
    }

    fs::path m_dir;
    std::size_t m_nLinesAtConnect = 0;
    CSimProcess m_sim;
    CDriverAtConnect m_listener;
    CProbeService m_service{m_listener, nullptr};
};

// The connect picks the driver; the read then goes to the workflow of that family and reports its
// records. An SDI-12 probe never gets a ZELP2 request, a ZELP2 probe never an SDI-12 command.
TEST_F(ProbeServiceTest, TheDriverPickedAtConnectTakesTheReadToItsFamilysWorkflow) {
    struct CASE {
        const char* pszProfile;
        EProbeFamily eFamily;
        bool bSdi12Records; // the records come as SDI-12 sensor records
    };
    const CASE cases[] = {
        {"tamlet", EProbeFamily::Tamlet, true},
        {"xkre", EProbeFamily::XkreXkru, true},
        {"basic", EProbeFamily::Zelp2, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pszProfile);
        ASSERT_EQ(m_service.Driver().Family(), EProbeFamily::Zelp2) << "no probe yet: ZELP2 attempts first";
        Connect(SimProfile(c.pszProfile));
        if (HasFatalFailure())
            return;
        EXPECT_EQ(m_service.Driver().Family(), c.eFamily);
        // A front end starts its first job on hearing of the connect: the driver is there by then.
        EXPECT_EQ(m_listener.Heard(), c.eFamily);

        const int nJob = m_service.StartRead(SensorsAndAddress());
        ASSERT_TRUE(WaitForEnd(nJob));
        const auto finished = m_listener.Last(EV_READ_FINISHED);
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->w, 1) << "the read succeeded";
        const std::vector<REPORTSTRUCT> records = m_listener.All(EV_SENSOR_RECORD);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front().ValueAs<SDI12SENSORRECORDSTRUCT>() != nullptr, c.bSdi12Records);
        EXPECT_GT(CountLines(c.bSdi12Records ? " command=" : "payload="), 0);
        if (c.bSdi12Records)
            EXPECT_EQ(CountLines("payload="), 0) << "no ZELP2 request reached an SDI-12 interface";
        else
            EXPECT_EQ(CountLines(" command="), 0) << "no SDI-12 command reached a ZELP2 probe";

        // The driver stays until the link closes, then the next connect starts over.
        m_service.Stop(false);
        m_service.Close();
        EXPECT_EQ(m_service.Driver().Family(), EProbeFamily::Zelp2);
        m_sim.Stop();
        std::error_code ec;
        fs::remove(RequestLog(), ec);
        m_listener.Clear();
    }
}

// The probe goes quiet under a read: the service asks, and its answer decides. Retry sends the
// operation again (the probe is back) and the read ends well; giving up ends the read at once as
// failed, although the probe would answer.
TEST_F(ProbeServiceTest, TheAnswerToTheTimeoutQuestionRetriesOrEndsTheJob) {
    for (const bool bRetry : {true, false}) {
        SCOPED_TRACE(bRetry ? "retry" : "give up");
        Connect(SimProfile("basic"));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_sim.Signal(SIGSTOP));
        const int nJob = m_service.StartRead(SensorsAndAddress());
        ASSERT_TRUE(m_listener.WaitFor(EV_TIMEOUT_QUESTION, 10s));
        ASSERT_TRUE(m_sim.Signal(SIGCONT));
        // Unanswered, the job waits for the answer however long it takes.
        std::this_thread::sleep_for(800ms);
        EXPECT_FALSE(m_listener.Last(EV_READ_FINISHED)) << "the job waits for the answer";
        EXPECT_TRUE(m_service.WorkerRunning());

        m_service.Answer(bRetry);
        ASSERT_TRUE(WaitForEnd(nJob));
        const auto finished = m_listener.Last(EV_READ_FINISHED);
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->w, bRetry ? 1 : 0);
        EXPECT_EQ(m_listener.Count(EV_TIMEOUT_QUESTION), 1U) << "asked once";

        m_service.Stop(false);
        m_service.Close();
        m_sim.Stop();
        m_listener.Clear();
    }
}

// A running sensor query is stopped by the job that follows it: the query reports its end before
// the read's, and both jobs report their own end with their own number.
TEST_F(ProbeServiceTest, AJobStartedWhileAnotherRunsEndsTheFirstBeforeItRuns) {
    Connect(SimProfile("basic"));
    if (HasFatalFailure())
        return;
    const int nQuery = m_service.StartQuery(QUERYREQUESTSTRUCT{}, SDI12QUERYREQUESTSTRUCT{});
    ASSERT_TRUE(m_listener.WaitFor(EV_SENSORTEST_READING, 10s)) << "the query runs";
    EXPECT_TRUE(m_service.WorkerRunning());
    const unsigned nStarts = m_service.WorkerStarts();

    const int nRead = m_service.StartRead(SensorsAndAddress());
    EXPECT_NE(nRead, nQuery);
    ASSERT_TRUE(WaitForEnd(nRead));
    EXPECT_EQ(m_service.WorkerStarts(), nStarts + 1);

    const std::vector<REPORTSTRUCT> all = m_listener.Posted();
    const auto at = [&](unsigned nId, std::intptr_t w) {
        return std::find_if(all.begin(), all.end(),
                            [&](const REPORTSTRUCT& r) { return r.nId == nId && r.w == w; });
    };
    const auto queryEnded = at(EV_WORKER_ENDED, nQuery);
    const auto readFinished = at(EV_READ_FINISHED, 1);
    ASSERT_NE(queryEnded, all.end()) << "the query's job reported its end";
    ASSERT_NE(readFinished, all.end());
    EXPECT_LT(queryEnded, readFinished) << "the query ended before the read ran";
}

// A stop that follows a start at once ends the job at once: the job does not take the run flag
// back when its thread gets going, whether the stop came before that or after.
TEST_F(ProbeServiceTest, AStopRightAfterAStartEndsTheJobAtOnce) {
    Connect(SimProfile("tamlet")); // a read of every level takes seconds
    if (HasFatalFailure())
        return;
    for (int nTry = 0; nTry < 5; ++nTry) {
        SCOPED_TRACE(nTry);
        const auto tStart = std::chrono::steady_clock::now();
        const int nJob = m_service.StartRead(SensorsAndAddress());
        m_service.Stop(false);
        EXPECT_LT(std::chrono::steady_clock::now() - tStart, 1500ms) << "the read went on after its stop";
        EXPECT_FALSE(m_service.WorkerRunning());
        ASSERT_TRUE(WaitForEnd(nJob, 2s));
        const auto finished = m_listener.Last(EV_READ_FINISHED);
        EXPECT_TRUE(!finished || finished->w == 0) << "a stopped read did not succeed";
        m_listener.Clear();
    }
}

} // namespace
