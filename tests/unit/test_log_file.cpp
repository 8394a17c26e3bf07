/*
 * Checks CLogFile, an append-only log. FormatLine puts a local-time stamp before the text and
 * folds its line breaks, and WriteLine appends each line with CRLF so a reader sees it without a
 * flush. Open refuses a second writer, FIFOs, sockets, symbolic links and other users' files, and
 * leaves a new or older log readable only by its owner. Every test gets its own directory from
 * mkdtemp in SetUp, which TearDown removes with its contents.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CScratchDir.h"
#include "app/CLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::time_t LocalTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    std::tm tmLocal{};
    tmLocal.tm_year = nYear - 1900;
    tmLocal.tm_mon = nMonth - 1;
    tmLocal.tm_mday = nDay;
    tmLocal.tm_hour = nHour;
    tmLocal.tm_min = nMinute;
    tmLocal.tm_sec = nSecond;
    // -1 lets mktime decide daylight saving, so the fixed time formats to the same stamp in
    // whatever time zone the test runs.
    tmLocal.tm_isdst = -1;
    return std::mktime(&tmLocal);
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a
        // literal.
        char szTemplate[] = "/tmp/vendrix-log-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
        m_strPath = (m_dir / "vendrix.log").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string ReadAll() const {
        std::ifstream in(m_strPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path m_dir;
    std::string m_strPath;
    const std::time_t m_now = LocalTime(2024, 3, 5, 7, 8, 9);
};

} // namespace

TEST_F(LogFileTest, FormatLineJoinsLineBreaksAndStamps) {
    // Each CRLF or lone LF becomes one space, and a CR not followed by LF stays. Only empty text
    // comes back without a stamp.
    const struct {
        const char* szText;
        const char* szExpected;
    } cases[] = {
        {"hello", "2024-03-05 07:08:09 hello"},
        {"a\r\nb", "2024-03-05 07:08:09 a b"},
        {"a\nb\n", "2024-03-05 07:08:09 a b "},
        {"a\r\n\nb", "2024-03-05 07:08:09 a  b"},
        {"a\r\r\nb", "2024-03-05 07:08:09 a\r b"}, // a lone CR stays
        {"\n", "2024-03-05 07:08:09  "},           // not empty, so stamped
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLogFile::FormatLine(c.szText, m_now), c.szExpected) << c.szText;
    }
}

TEST_F(LogFileTest, AppendsAcrossOpensWithCrLf) {
    {
        // Text from an earlier run shows that Open appends rather than truncating.
        std::ofstream seed(m_strPath, std::ios::binary);
        seed << "older run\r\n";
    }
    CLogFile log;
    ASSERT_TRUE(log.Open(m_strPath));
    log.WriteLine("first\nline", m_now);
    // Empty text is written as a bare CRLF with no stamp, as the expected text shows.
    log.WriteLine("", m_now);
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    // A write while closed is dropped silently and never reaches the file.
    log.WriteLine("dropped while closed", m_now);

    ASSERT_TRUE(log.Open(m_strPath));
    log.WriteLine("second", m_now);
    log.Flush();
    EXPECT_EQ(ReadAll(), "older run\r\n"
                         "2024-03-05 07:08:09 first line\r\n"
                         "\r\n"
                         "2024-03-05 07:08:09 second\r\n");
}

TEST_F(LogFileTest, EachLineIsInTheFileWithoutAFlush) {
    CLogFile log;
    ASSERT_TRUE(log.Open(m_strPath));
    std::string expected;
    for (const char* szText : {"first", "second", ""}) {
        log.WriteLine(szText, m_now);
        expected += CLogFile::FormatLine(szText, m_now) + "\r\n";
        EXPECT_EQ(ReadAll(), expected) << szText; // a reader (tail -f) sees every whole line
    }
    // A line longer than any stdio buffer arrives whole as well.
    const std::string strLong(20000, 'x');
    log.WriteLine(strLong, m_now);
    expected += CLogFile::FormatLine(strLong, m_now) + "\r\n";
    EXPECT_EQ(ReadAll(), expected);
}

TEST_F(LogFileTest, SecondWriterDeniedReaderNot) {
    CLogFile first;
    ASSERT_TRUE(first.Open(m_strPath));
    first.WriteLine("one", m_now);
    first.Flush();

    CLogFile second;
    // While the first object holds the file, a second is refused and the file keeps what the first
    // wrote.
    EXPECT_FALSE(second.Open(m_strPath));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(ReadAll(), "2024-03-05 07:08:09 one\r\n");

    // The same object naming its own file again keeps it open.
    EXPECT_TRUE(first.Open(m_strPath));
    EXPECT_TRUE(first.IsOpen());

    first.Close();
    EXPECT_TRUE(second.Open(m_strPath));
}

TEST_F(LogFileTest, OpenFailures) {
    CLogFile log;
    // An empty path, a missing parent folder and a directory all fail and leave the object closed.
    EXPECT_FALSE(log.Open(""));
    EXPECT_FALSE(log.Open((m_dir / "missing" / "x.log").string()));
    EXPECT_FALSE(log.Open(m_dir.string())); // a folder
    EXPECT_FALSE(log.IsOpen());
}

// What a shared folder may hold under the log's name: each is refused at once, with the reason,
// and nothing is written through it.
TEST_F(LogFileTest, RefusesWhatIsNotOurOwnRegularFileWithoutWaiting) {
    CScratchDir scratch;
    // The owner-only file a planted link points at. It is read back at the end to show that
    // nothing was written through the link.
    const std::string strVictim = scratch.File("root-only.txt", "secret\n");
    ::chmod(strVictim.c_str(), 0600);
    const std::string strFifo = scratch.Fifo("fifo.log");
    // Should the open wait for a reader, one comes after a while: the test fails instead of hanging.
    std::atomic<bool> bDone{false};
    // After about 3 s (300 sleeps of 10 ms) this opens the FIFO for reading, which would release
    // an open blocked on it; by then the 1 s limit per case has already failed. bDone ends the
    // loop early once the cases are done.
    std::thread reader([&] {
        for (int i = 0; i < 300 && !bDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!bDone) {
            const int fd = ::open(strFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (fd >= 0)
                ::close(fd);
        }
    });
    const struct {
        std::string strPath;
        const char* szReason;
    } cases[] = {
        {strFifo, "it is not a regular file"},
        {scratch.Symlink("planted.log", strVictim), "it is a symbolic link"},
        {scratch.Symlink("dangling.log", scratch.Path("nowhere.log")), "it is a symbolic link"},
        {scratch.Socket("socket.log"), "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strPath);
        CLogFile log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(log.Open(c.strPath));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(log.ErrorText(), c.szReason);
        EXPECT_FALSE(log.IsOpen());
    }
    bDone = true;
    reader.join();
    // The dangling link must not have created its target.
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("nowhere.log")));
    std::ifstream in(strVictim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "secret\n");
}

TEST_F(LogFileTest, NewLogIsTheOwnersAloneAndAnOlderOneIsClosedToOthers) {
    // Under umask 022 a plain create would give 0644, so 0600 shows that Open sets the mode
    // itself. The umask is process-wide, so it is restored right after Open.
    const mode_t oldMask = ::umask(022);
    CLogFile log;
    ASSERT_TRUE(log.Open(m_strPath));
    ::umask(oldMask);
    struct stat info {};
    ASSERT_EQ(::stat(m_strPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    log.Close();

    // An existing log opened to group and world reading is narrowed back to 0600 by Open.
    ASSERT_EQ(::chmod(m_strPath.c_str(), 0644), 0);
    ASSERT_TRUE(log.Open(m_strPath));
    ASSERT_EQ(::stat(m_strPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(LogFileTest, AFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root (chown to uid 65534)";
    { std::ofstream(m_strPath) << "theirs\n"; }
    ASSERT_EQ(::chown(m_strPath.c_str(), 65534, 65534), 0);
    // Mode 0666 lets anyone write, so the refusal rests on ownership alone.
    ASSERT_EQ(::chmod(m_strPath.c_str(), 0666), 0);
    CLogFile log;
    EXPECT_FALSE(log.Open(m_strPath));
    EXPECT_EQ(log.ErrorText(), "it belongs to another user");
    // The other user's content is left as it was.
    EXPECT_EQ(ReadAll(), "theirs\n");
}
