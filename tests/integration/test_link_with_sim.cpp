// The utility's own link against the real simulator: what the probe receives on the line and what
// comes back into the receive list, over a pseudo-terminal and over the UDP relay.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "CSimProcess.h"
#include "SimTestProfile.h"
#include "link/CZelp2.h"

namespace {

using namespace simtest;
namespace fs = std::filesystem;

// Fixture giving each test its own scratch directory, simulator process and link; TearDown
// releases whatever a failed assertion left open.
class LinkWithSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps directories apart across parallel test binaries and
        // across tests in one binary.
        m_dir = fs::temp_directory_path() / ("vendrix-linksim-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // The port is closed before the simulator stops, and only if a port number is still held
        // or the link reports open, so a test that already closed and reset m_nPort is not closed
        // twice.
        if (m_nPort != CZelp2::INVALID_PORT || m_link.IsOpen())
            m_link.Close(m_nPort);
        m_sim.Stop();
        fs::remove_all(m_dir);
    }

    // The simulator with a probe at dwBaud; returns its first output line.
    std::string StartSim(std::uint32_t dwBaud, std::vector<std::string> extra = {}) {
        const fs::path profile = m_dir / "probe.json";
        // The profile must be on disk before Start, since the simulator reads it by path; every
        // request it hears is appended to Log().
        std::ofstream(profile) << TestProfile(dwBaud);
        std::vector<std::string> args = {"--profile", profile.string(), "--log-requests", Log().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; on failure
        // this returns an empty string and the caller's open fails instead.
        EXPECT_TRUE(m_sim.Start(args));
        // The first output line is the pseudo-terminal path, or, with --udp, text ending in
        // ":port".
        const auto line = m_sim.ReadLine();
        EXPECT_TRUE(line.has_value());
        return line.value_or("");
    }

    fs::path Log() const { return m_dir / "requests.log"; }

    std::vector<std::string> LogLines() const {
        std::ifstream in(Log());
        std::vector<std::string> lines;
        // Reads the whole log afresh on each call, one entry per request the probe heard.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Sends "e" and waits for its answer; the TID used.
    std::uint16_t SendIdentify(std::chrono::milliseconds wait, bool& bAnswered) {
        std::uint16_t wTid = 0;
        // The single byte 'e' is 0x65, which is why the log checks look for payload=65.
        const std::uint8_t e = 'e';
        m_link.SendRequest(m_nPort, &wTid, std::span<const std::uint8_t>(&e, 1));
        // SendRequest fills wTid; the wait is bounded by an absolute deadline, and false means no
        // matching frame arrived in time.
        bAnswered = m_link.WaitForFrame(wTid, CZelp2::Clock::now() + wait);
        return wTid;
    }

    fs::path m_dir;
    CSimProcess m_sim;
    CZelp2 m_link;
    int m_nPort = CZelp2::INVALID_PORT;
};

TEST_F(LinkWithSimTest, PreambleArrivesWholeAndTheAnswerEntersTheReceiveList) {
    // 18 ms of wake-up bytes: 3 at 1200 baud (2.16 rounded up, sent as two pairs), 18 at 9600, and at
    // 115200 timed as if at 38400 (69.1, so 70 in pairs).
    const struct {
        std::uint32_t dwBaud;
        int nPreambleOnWire;
    } cases[] = {{1200, 4}, {9600, 18}, {115200, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwBaud);
        const std::string pty = StartSim(c.dwBaud);
        SERIALPARAMSSTRUCT params;
        params.strPortName = pty;
        params.dwBaudRate = c.dwBaud;
        ASSERT_EQ(m_link.OpenSerial(&params, &m_nPort, ""), 0) << m_link.LastError().strText;
        // 18 ms of preamble; the per-baud byte counts on the wire are the ones worked out above.
        ASSERT_EQ(m_link.SetPreamble(m_nPort, 18), 0);

        bool bAnswered = false;
        const std::uint16_t wTid = SendIdentify(std::chrono::seconds(3), bAnswered);
        ASSERT_TRUE(bAnswered);
        const auto frame = m_link.FindFrame(wTid);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->flags, zelp2::FLAG_RSP);
        EXPECT_EQ(frame->address, TEST_ADDRESS);
        EXPECT_TRUE(Zelp2CheckCrcs(*frame));

        const auto lines = LogLines();
        // Exactly one entry, because each case removes the log and restarts the simulator at its
        // end.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(" preamble=" + std::to_string(c.nPreambleOnWire) + " "), std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find(" baud=" + std::to_string(c.dwBaud) + " "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("payload=65"), std::string::npos) << lines[0];

        m_link.Close(m_nPort);
        // Resetting the number keeps TearDown from closing this port again.
        m_nPort = CZelp2::INVALID_PORT;
        m_sim.Stop();
        fs::remove(Log());
    }
}

TEST_F(LinkWithSimTest, AtTheWrongBaudNothingComesBack) {
    const std::string pty = StartSim(9600);
    SERIALPARAMSSTRUCT params;
    params.strPortName = pty;
    // The port runs at 19200 while the probe listens at 9600.
    params.dwBaudRate = 19200;
    ASSERT_EQ(m_link.OpenSerial(&params, &m_nPort, ""), 0) << m_link.LastError().strText;
    // Starts true so the check below proves the wait really reported no answer.
    bool bAnswered = true;
    SendIdentify(std::chrono::milliseconds(800), bAnswered);
    EXPECT_FALSE(bAnswered);
    // Nothing garbled entered the receive list either.
    EXPECT_EQ(m_link.ReceiveListSize(), 0u);
    // The probe did hear it, at the port's speed, and stayed silent.
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" baud=19200 "), std::string::npos) << lines[0];

    // Switching the port to the probe's rate brings the answers.
    ASSERT_EQ(m_link.SetPortBaudRate(m_nPort, 9600), 0);
    SendIdentify(std::chrono::seconds(3), bAnswered);
    EXPECT_TRUE(bAnswered);
}

TEST_F(LinkWithSimTest, UdpRelayExchange) {
    // Port 0 lets the simulator pick a free UDP port and print it after the last colon of its
    // first line.
    const std::string line = StartSim(9600, {"--udp", "0"});
    const auto colon = line.rfind(':');
    ASSERT_NE(colon, std::string::npos) << line;
    // std::stoi throws if the text after the colon is not a number, failing the test.
    const auto wServerPort = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    ASSERT_EQ(m_link.OpenUdp("127.0.0.1", wServerPort, 0), 0) << m_link.LastError().strText;
    for (int i = 0; i < 3; ++i) {
        bool bAnswered = false;
        const std::uint16_t wTid = SendIdentify(std::chrono::seconds(3), bAnswered);
        ASSERT_TRUE(bAnswered);
        const auto frame = m_link.FindFrame(wTid);
        ASSERT_TRUE(frame.has_value());
        EXPECT_TRUE(Zelp2CheckCrcs(*frame));
        EXPECT_EQ(frame->address, TEST_ADDRESS);
    }
    const auto lines = LogLines();
    // Three exchanges, three logged requests: the relay neither drops nor duplicates them.
    ASSERT_EQ(lines.size(), 3u);
    // rfind at position 0 is a prefix test, so each logged request over the relay starts with "udp
    // ".
    EXPECT_EQ(lines[0].rfind("udp ", 0), 0u) << lines[0];
}

} // namespace
