// Reading a data file: only regular files, a size cap, every failure a reason and never a hang.

#include "model/CDataFileReader.h"

#include "CScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(DataFileReader, RefusesWhatIsNotASmallRegularFileQuickly) {
    CScratchDir dir;
    const std::string strFifo = dir.Fifo("fifo");
    struct Case {
        const char* pszName;
        std::string strPath;
        std::size_t nMaxSize;
        bool bOk;
        std::string strExpected; // the contents on success, the reason on failure
    };
    const Case cases[] = {
        {"regular file", dir.File("good", "[a]\r\n[b]"), 64, true, "[a]\r\n[b]"},
        {"empty file: judging contents is the caller's job", dir.File("empty", ""), 64, true, ""},
        {"symbolic link to a regular file", dir.Symlink("link", dir.Path("good")), 64, true, "[a]\r\n[b]"},
        {"exactly the cap", dir.File("cap", std::string(64, 'x')), 64, true, std::string(64, 'x')},
        {"one byte past the cap", dir.File("over", std::string(65, 'x')), 64, false, "larger than 64 bytes"},
        {"huge sparse file", dir.SparseFile("huge", off_t{1} << 32), CDataFileReader::DEFAULT_MAX_SIZE, false,
         "larger than 1048576 bytes"},
        // Files under /proc report a size of 0: the size is a hint, the end of the data is what counts.
        {"size reported as 0 but larger than the cap", "/proc/self/status", 16, false,
         "larger than 16 bytes"},
        {"missing file", dir.Path("missing"), 64, false, "No such file or directory"},
        {"dangling symbolic link", dir.Symlink("dangling", dir.Path("nowhere")), 64, false,
         "No such file or directory"},
        {"empty path", "", 64, false, "no file name"},
        {"directory", dir.Directory("folder"), 64, false, "a directory, not a regular file"},
        {"FIFO without a writer", strFifo, 64, false, "a FIFO, not a regular file"},
        {"socket", dir.Socket("socket"), 64, false, "a socket, not a regular file"},
        {"symbolic link to /dev/zero", dir.Symlink("zero", "/dev/zero"), CDataFileReader::DEFAULT_MAX_SIZE,
         false, "a device, not a regular file"},
        {"/dev/null", "/dev/null", 64, false, "a device, not a regular file"},
        // A regular file whose read fails: the process's own memory at address 0 is never mapped.
        {"read error", "/proc/self/mem", 64, false, "read failed: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CFifoRelease release(strFifo, 3s);
        CDataFileReader reader(c.nMaxSize);
        std::string strContents = "left from before";
        const auto start = std::chrono::steady_clock::now();
        const bool bOk = reader.Read(c.strPath, strContents);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(bOk, c.bOk);
        if (c.bOk) {
            EXPECT_EQ(strContents, c.strExpected);
            EXPECT_EQ(reader.Reason(), "");
        } else {
            EXPECT_EQ(reader.Reason(), c.strExpected);
            EXPECT_EQ(strContents, ""); // nothing half-read is handed on
        }
    }
}

TEST(DataFileReader, ReadsFilesWhoseSizeIsOnlyAHint) {
    // /proc/self/status reports 0 bytes yet holds text; a reader trusting the size would see nothing.
    CDataFileReader reader;
    std::string strContents;
    ASSERT_TRUE(reader.Read("/proc/self/status", strContents)) << reader.Reason();
    EXPECT_NE(strContents.find("Name:"), std::string::npos);
}

} // namespace
