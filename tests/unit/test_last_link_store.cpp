// The last link of each serial port, in the per-user state file every front end shares: where it
// lives, that it reads back exactly what was kept (odd port names and multi-line versions included),
// that anything not written here is ignored rather than trusted, and the rule of what a connect
// leaves for the next one and how the next one uses it.

#include "controller/CLastLinkMemory.h"
#include "controller/CProbeSession.h"
#include "model/CLastLinkStore.h"

#include "CEnvScope.h"
#include "CScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& strPath) {
    struct stat info {};
    EXPECT_EQ(::lstat(strPath.c_str(), &info), 0) << strPath;
    return info.st_mode & 07777;
}

ino_t InodeOf(const std::string& strPath) {
    struct stat info {};
    EXPECT_EQ(::lstat(strPath.c_str(), &info), 0) << strPath;
    return info.st_ino;
}

std::string ReadText(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const LASTLINKSTRUCT kLogger{"/dev/ttyUSB0", false, 1200, "LGR12A20417", "2.7.408\r\n1.3.0", 0x3ff};
const LASTLINKSTRUCT kSdi12{"/dev/serial/by-id/usb-FTDI_SDI-12 50%\tA-if00", true, 1200, "", "", 0};
const LASTLINKSTRUCT kFast{"/tmp/vendrix-probe", false, 38400, "ONE%TWO", "1.0.0", 0};

TEST(LastLinkStore, DefaultPathFollowsTheStateFolderRules) {
    CEnvScope home("HOME", "/home/tester");
    {
        CEnvScope xdg("XDG_STATE_HOME", "/state/tester/");
        EXPECT_EQ(CLastLinkStore::DefaultPath(), "/state/tester/Torvak/Vendrix/last-links");
    }
    {
        // A relative XDG_STATE_HOME is not taken, as the base directory rules say.
        CEnvScope xdg("XDG_STATE_HOME", "relative/state");
        EXPECT_EQ(CLastLinkStore::DefaultPath(), "/home/tester/.local/state/Torvak/Vendrix/last-links");
    }
    CEnvScope xdg("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(CLastLinkStore::DefaultPath(), "/home/tester/.local/state/Torvak/Vendrix/last-links");
}

TEST(LastLinkStore, KeepsEachPortsNewestLinkPrivatelyAndReadsItBackExactly) {
    CScratchDir scratch;
    const std::string strPath = scratch.Path("state/Torvak/Vendrix/last-links");
    const CLastLinkStore store(strPath);
    std::string strError;
    EXPECT_FALSE(store.Find(kLogger.strPort).has_value());
    for (const LASTLINKSTRUCT& link : {kLogger, kSdi12, kFast})
        ASSERT_TRUE(store.Put(link, strError)) << strError;
    EXPECT_EQ(store.Load(), (std::vector<LASTLINKSTRUCT>{kFast, kSdi12, kLogger}));
    EXPECT_EQ(store.Find(kSdi12.strPort), kSdi12);
    EXPECT_FALSE(store.Find("/dev/ttyUSB1").has_value());
    EXPECT_EQ(ModeOf(strPath), 0600u);
    EXPECT_EQ(ModeOf(scratch.Path("state/Torvak/Vendrix")), 0700u);
    // One line per port: tabs and line ends inside a field never split it.
    const std::string strText = ReadText(strPath);
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), 4) << strText;

    // The same link again leaves the file alone; a new rate on a port replaces its line.
    const ino_t inode = InodeOf(strPath);
    ASSERT_TRUE(store.Put(kFast, strError)) << strError;
    EXPECT_EQ(InodeOf(strPath), inode);
    LASTLINKSTRUCT changed = kLogger;
    changed.dwBaud = 9600;
    ASSERT_TRUE(store.Put(changed, strError)) << strError;
    EXPECT_EQ(store.Load(), (std::vector<LASTLINKSTRUCT>{changed, kFast, kSdi12}));
}

TEST(LastLinkStore, HoldsABoundedNumberOfPortsDroppingTheOldest) {
    CScratchDir scratch;
    const CLastLinkStore store(scratch.Path("last-links"));
    std::string strError;
    for (std::size_t n = 0; n < CLastLinkStore::MAX_LINKS + 5; ++n) {
        LASTLINKSTRUCT link = kLogger;
        link.strPort = "/dev/ttyUSB" + std::to_string(n);
        ASSERT_TRUE(store.Put(link, strError)) << strError;
    }
    const std::vector<LASTLINKSTRUCT> links = store.Load();
    ASSERT_EQ(links.size(), CLastLinkStore::MAX_LINKS);
    EXPECT_EQ(links.front().strPort, "/dev/ttyUSB" + std::to_string(CLastLinkStore::MAX_LINKS + 4));
    EXPECT_EQ(links.back().strPort, "/dev/ttyUSB5");

    // Port names long enough to outgrow the file push the oldest out, whole lines at a time; a
    // port name at its longest, every byte of it escaped, still fits.
    std::vector<LASTLINKSTRUCT> longNames;
    for (const char ch : {'a', 'b', 'c', '%'}) {
        LASTLINKSTRUCT link = kLogger;
        link.strPort = "/" + std::string(CLastLinkStore::MAX_PORT - 1, ch);
        ASSERT_TRUE(store.Put(link, strError)) << strError;
        longNames.insert(longNames.begin(), link);
        EXPECT_LE(fs::file_size(store.Path()), CLastLinkStore::MAX_BYTES);
    }
    const std::vector<LASTLINKSTRUCT> kept = store.Load();
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), longNames.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), longNames.begin()));
}

TEST(LastLinkStore, RefusesLinksNoProbeRunsAt) {
    struct Case {
        const char* name;
        LASTLINKSTRUCT link;
    } const cases[] = {
        {"relative port", {"ttyUSB0", false, 9600, "S", "1.0.0", 0}},
        {"empty port", {"", false, 9600, "S", "1.0.0", 0}},
        {"no rate", {"/dev/ttyUSB0", false, 0, "S", "1.0.0", 0}},
        {"odd rate", {"/dev/ttyUSB0", false, 4800, "S", "1.0.0", 0}},
        {"SDI-12 not at 1200", {"/dev/ttyUSB0", true, 9600, "", "", 0}},
        {"SDI-12 with a serial number", {"/dev/ttyUSB0", true, 1200, "S", "", 0}},
        {"serial number too long", {"/dev/ttyUSB0", false, 9600, std::string(32, 'S'), "1.0.0", 0}},
    };
    CScratchDir scratch;
    const CLastLinkStore store(scratch.Path("last-links"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string strError;
        EXPECT_FALSE(store.Put(c.link, strError));
        EXPECT_FALSE(strError.empty());
        EXPECT_FALSE(fs::exists(store.Path()));
    }
}

// Whatever this program did not write reads as nothing known, and the next link replaces it.
TEST(LastLinkStore, ADamagedFileIsIgnoredAndReplaced) {
    const std::string strHeader = "Vendrix last links 1\n";
    const std::string strGood = "/dev/ttyUSB0\tzelp2\t1200\tLGR12A20417\t2.7.408%0D%0A1.3.0\t3ff\n";
    std::string strTooMany = strHeader;
    for (std::size_t n = 0; n <= CLastLinkStore::MAX_LINKS; ++n)
        strTooMany += "/dev/ttyS" + std::to_string(n) + "\tzelp2\t9600\t\t\t0\n";
    struct Case {
        const char* name;
        std::string text;
    } const cases[] = {
        {"empty", ""},
        {"another header", "Vendrix last links 2\n" + strGood},
        {"no line end at the end", strHeader + strGood.substr(0, strGood.size() - 1)},
        {"a field missing", strHeader + "/dev/ttyUSB0\tzelp2\t1200\tLGR12A20417\t3ff\n"},
        {"a field too many", strHeader + "/dev/ttyUSB0\tzelp2\t1200\tS\t1.0.0\t3ff\tx\n"},
        {"unknown link kind", strHeader + "/dev/ttyUSB0\tmodbus\t1200\tS\t1.0.0\t3ff\n"},
        {"odd rate", strHeader + "/dev/ttyUSB0\tzelp2\t1234\tS\t1.0.0\t3ff\n"},
        {"rate with a leading zero", strHeader + "/dev/ttyUSB0\tzelp2\t09600\tS\t1.0.0\t3ff\n"},
        {"rate too large", strHeader + "/dev/ttyUSB0\tzelp2\t99999999999\tS\t1.0.0\t3ff\n"},
        {"capabilities not hex", strHeader + "/dev/ttyUSB0\tzelp2\t1200\tS\t1.0.0\txyz\n"},
        {"capabilities beyond 32 bits", strHeader + "/dev/ttyUSB0\tzelp2\t1200\tS\t1.0.0\t100000000\n"},
        {"raw carriage return in a field", strHeader + "/dev/ttyUSB0\tzelp2\t1200\tS\t2.7.408\r1.3.0\t3ff\n"},
        {"lone percent sign", strHeader + "/dev/ttyUSB0\tzelp2\t1200\tS%\t1.0.0\t3ff\n"},
        {"escape of a plain letter", strHeader + "/dev/ttyUSB0\tzelp2\t1200\t%41\t1.0.0\t3ff\n"},
        {"relative port", strHeader + "ttyUSB0\tzelp2\t1200\tS\t1.0.0\t3ff\n"},
        {"SDI-12 with a version", strHeader + "/dev/ttyUSB0\tsdi12\t1200\t\t1.0.0\t0\n"},
        {"a port twice", strHeader + strGood + strGood},
        {"a good line and a broken one", strHeader + strGood + "/dev/ttyUSB1\tzelp2\n"},
        {"too many ports", strTooMany},
        {"past the size limit", strHeader + strGood + std::string(CLastLinkStore::MAX_BYTES, '#') + "\n"},
        {"binary", std::string("\0\x01\xff\xfe", 4)},
    };
    CScratchDir scratch;
    // The good line alone reads, so each case fails by its damage only.
    const std::string strPath = scratch.Path("last-links");
    const CLastLinkStore store(strPath);
    {
        std::ofstream(strPath, std::ios::binary | std::ios::trunc) << strHeader + strGood;
        ::chmod(strPath.c_str(), 0600);
        ASSERT_EQ(store.Find("/dev/ttyUSB0"), kLogger);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(strPath, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(store.Load(), std::vector<LASTLINKSTRUCT>{});
        EXPECT_FALSE(store.Find("/dev/ttyUSB0").has_value());
        std::string strError;
        ASSERT_TRUE(store.Put(kFast, strError)) << strError;
        EXPECT_EQ(store.Load(), std::vector<LASTLINKSTRUCT>{kFast});
    }
}

TEST(LastLinkStore, OnlyARegularFileIsRead) {
    CScratchDir scratch;
    const std::string strGood = CLastLinkStore::Format({kLogger});
    const std::string strTarget = scratch.File("elsewhere", strGood);
    struct Case {
        const char* name;
        std::string path;
    } const cases[] = {
        {"symbolic link to a good file", scratch.Symlink("link", strTarget)},
        {"directory", scratch.Directory("folder")},
        {"FIFO", scratch.Fifo("fifo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_EQ(CLastLinkStore(c.path).Load(), std::vector<LASTLINKSTRUCT>{});
        EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(1));
    }
    EXPECT_EQ(CLastLinkStore(strTarget).Load(), std::vector<LASTLINKSTRUCT>{kLogger});
}

// Another user plays the part of the one who planted a file or a folder; only root can make one.
TEST(LastLinkStore, AnotherUsersFileOrFolderIsNeitherReadNorWritten) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root (chown to uid 65534)";
    constexpr uid_t kOther = 65534;
    for (const bool bFolder : {false, true}) {
        SCOPED_TRACE(bFolder ? "their folder" : "their file");
        CScratchDir scratch;
        const std::string strFolder = scratch.Directory("Vendrix");
        const std::string strPath = strFolder + "/last-links";
        // Their link would send our next connect to a rate and capabilities of their choosing.
        std::ofstream(strPath) << CLastLinkStore::Format({kLogger});
        ASSERT_EQ(::chown(strPath.c_str(), kOther, kOther), 0);
        ASSERT_EQ(::chmod(strPath.c_str(), 0644), 0);
        if (bFolder) {
            ASSERT_EQ(::chown(strFolder.c_str(), kOther, kOther), 0);
            ASSERT_EQ(::chmod(strFolder.c_str(), 0777), 0);
        }
        const CLastLinkStore store(strPath);
        EXPECT_FALSE(store.Find(kLogger.strPort).has_value());
        std::string strError;
        if (bFolder) {
            EXPECT_FALSE(store.Put(kFast, strError));
            EXPECT_NE(strError.find("not a folder of your own"), std::string::npos) << strError;
            EXPECT_EQ(ReadText(strPath), CLastLinkStore::Format({kLogger}));
            struct stat info {};
            ASSERT_EQ(::stat(strFolder.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, kOther);
        } else {
            // In a folder of our own their file is simply replaced by ours.
            ASSERT_TRUE(store.Put(kFast, strError)) << strError;
            EXPECT_EQ(store.Load(), std::vector<LASTLINKSTRUCT>{kFast});
        }
    }
}

// --- the rule: what a connect leaves behind and how the next connect uses it ---

PROBEIDENTITYSTRUCT Zelp2Identity(std::uint32_t dwBaud) {
    PROBEIDENTITYSTRUCT identity;
    identity.strSerialNumber = "LGR12A20417";
    identity.abyVersion[0] = {2, 7, 1, 152};
    identity.abyVersion[1] = {1, 3, 0, 0};
    identity.abVersionPresent = {true, true, false, false};
    identity.dwBaud = dwBaud;
    identity.dwCapabilities = 0x3ff;
    return identity;
}

CONNECTREQUESTSTRUCT SerialRequest(const std::string& strPort) {
    CONNECTREQUESTSTRUCT request;
    request.strPortName = strPort;
    return request;
}

TEST(LastLinkMemory, OnlyASerialPortsLinkIsRememberedAndOnlyAutoBaudRecallsIt) {
    CScratchDir scratch;
    const CLastLinkMemory memory(CLastLinkStore(scratch.Path("last-links")));
    CONNECTREQUESTSTRUCT udp = SerialRequest("udp");
    udp.bUdp = true;
    CONNECTREQUESTSTRUCT inherited = SerialRequest("");
    inherited.hInheritedPort = 7;
    PROBEIDENTITYSTRUCT udpIdentity = Zelp2Identity(0);
    udpIdentity.bUdp = true;
    PROBEIDENTITYSTRUCT inheritedIdentity = Zelp2Identity(9600);
    inheritedIdentity.bInheritedPort = true;
    struct Case {
        const char* name;
        CONNECTREQUESTSTRUCT request;
        PROBEIDENTITYSTRUCT identity;
    } const nothing[] = {
        {"UDP relay", udp, udpIdentity},
        {"inherited descriptor", inherited, inheritedIdentity},
        {"no port name", SerialRequest(""), Zelp2Identity(9600)},
        {"no rate found", SerialRequest("ttyUSB0"), Zelp2Identity(0)},
    };
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.name);
        std::string strError;
        EXPECT_TRUE(memory.Remember(c.request, c.identity, strError)) << strError;
        EXPECT_FALSE(fs::exists(scratch.Path("last-links")));
    }

    // A bare device name and its /dev path are one port.
    std::string strError;
    ASSERT_TRUE(memory.Remember(SerialRequest("ttyUSB0"), Zelp2Identity(1200), strError)) << strError;
    CONNECTREQUESTSTRUCT recalled = SerialRequest("/dev/ttyUSB0");
    memory.Recall(recalled);
    EXPECT_EQ(recalled.dwLastBaud, 1200u);
    EXPECT_FALSE(recalled.bLastSdi12);
    EXPECT_EQ(recalled.strLastSerial, "LGR12A20417");
    EXPECT_EQ(recalled.strLastVersion, "2.7.408\r\n1.3.0");
    EXPECT_EQ(recalled.dwLastCapabilities, 0x3ffu);
    EXPECT_EQ(CProbeSession::AttemptSequence(recalled).front(),
              (CProbeSession::LINKATTEMPTSTRUCT{false, 1200}));

    // A chosen rate is tried as chosen; another port, UDP and an inherited port know nothing.
    CONNECTREQUESTSTRUCT chosen = SerialRequest("ttyUSB0");
    chosen.dwBaud = 9600;
    udp.strPortName = "ttyUSB0";
    for (CONNECTREQUESTSTRUCT request : {chosen, SerialRequest("ttyUSB1"), udp}) {
        memory.Recall(request);
        EXPECT_EQ(request.dwLastBaud, 0u) << request.strPortName;
        EXPECT_TRUE(request.strLastSerial.empty()) << request.strPortName;
    }

    // An SDI-12 interface found later on the port is what the next auto baud tries first, with no
    // ZELP2 probe's serial number left over to skip its capabilities.
    PROBEIDENTITYSTRUCT sdi12 = Zelp2Identity(1200);
    sdi12.bSdi12 = true;
    ASSERT_TRUE(memory.Remember(SerialRequest("/dev/ttyUSB0"), sdi12, strError)) << strError;
    CONNECTREQUESTSTRUCT again = SerialRequest("ttyUSB0");
    memory.Recall(again);
    EXPECT_TRUE(again.bLastSdi12);
    EXPECT_TRUE(again.strLastSerial.empty());
    EXPECT_EQ(CProbeSession::AttemptSequence(again).front(), (CProbeSession::LINKATTEMPTSTRUCT{true, 1200}));
}

} // namespace
