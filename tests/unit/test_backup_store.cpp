// The automatic backups: where they go (the per-user data folder), that only the owner can read
// them, that the newest 50 per probe stay and nothing else in the folder is touched, and that a
// failed save leaves the earlier backups and no half file behind.

#include "controller/CSafeWrite.h"
#include "model/CAtomicFile.h"
#include "model/CBackupHistory.h"
#include "model/CBackupStore.h"
#include "model/CConfigurationReader.h"
#include "model/CForeignFile.h"

#include "CEnvScope.h"
#include "CScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds the smallest configuration a backup can hold: one temperature sensor at address 1, whose
// depth is the only value the tests vary, and a probe whose serial the failed-save test later
// replaces. Varying the depth lets a read-back tell one save from another.
CONFIGFILESTRUCT Config(float fDepth) {
    CONFIGFILESTRUCT config;
    SENSORINFOSTRUCT sensor;
    sensor.bySensorType = SENSOR_TYPE_TEMPERATURE;
    sensor.byAddress = 1;
    sensor.fDepth = fDepth;
    sensor.fB = 1.0f;
    config.aSensors = {sensor};
    config.probe = PROBESETTINGSSTRUCT{417, "LGR12A20417"};
    return config;
}

// Returns a local time nSecond after a fixed 11:00:00. It is built through mktime, so file names
// made from local time come out the same in any time zone, and tm_isdst -1 lets mktime choose
// daylight saving. Tests step it by 60 so that consecutive backups get minute stamps that differ.
std::time_t At(int nSecond) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 13;
    local.tm_hour = 11;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::mktime(&local) + nSecond;
}

// Keeps only the permission bits, including setuid, setgid and sticky, so they compare directly
// with octal modes such as 0600. A failed stat is a non-fatal failure, and the zeroed struct then
// yields 0.
mode_t ModeOf(const std::string& strPath) {
    struct stat info {};
    EXPECT_EQ(::stat(strPath.c_str(), &info), 0) << strPath;
    return info.st_mode & 07777;
}

// Bare names in sorted order, dot files included, so the contents of a folder compare as a whole
// whatever order the directory iteration gives.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A trailing slash on XDG_DATA_HOME is not doubled before the subpath. With the variable relative
// or unset, the root falls back to HOME plus .local/share.
TEST(BackupStore, RootFollowsTheDataFolderQtWouldUse) {
    CEnvScope home("HOME", "/home/tester");
    {
        CEnvScope xdg("XDG_DATA_HOME", "/data/tester/");
        EXPECT_EQ(CBackupStore::DefaultRoot(), "/data/tester/Torvak/Vendrix/backups");
    }
    {
        // A relative XDG_DATA_HOME is not taken, as the base directory rules say.
        CEnvScope xdg("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(CBackupStore::DefaultRoot(), "/home/tester/.local/share/Torvak/Vendrix/backups");
    }
    CEnvScope xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(CBackupStore::DefaultRoot(), "/home/tester/.local/share/Torvak/Vendrix/backups");
}

// The serial must become exactly one path component. Slash, blank, newline and each of the two
// non-ASCII bytes become one underscore each, while dots and letters stay. An empty name and a
// bare ".." both map to "unknown".
TEST(BackupStore, SerialNumberIsOneSafeFolderName) {
    EXPECT_EQ(CBackupStore::FolderName("LGR12A20417"), "LGR12A20417");
    EXPECT_EQ(CBackupStore::FolderName("../../etc"), ".._.._etc");
    EXPECT_EQ(CBackupStore::FolderName(".."), "unknown");
    EXPECT_EQ(CBackupStore::FolderName(""), "unknown");
    EXPECT_EQ(CBackupStore::FolderName("A B\nC\xC3\xA9"), "A_B_C__");
}

// The umask is restored right after Save and before any assert. A failing assert therefore cannot
// leave a zero umask behind for later tests.
TEST(BackupStore, SavedFileIsPrivateAndReadsBack) {
    CScratchDir scratch;
    // Even a permissive umask leaves the backups to their owner.
    const mode_t oldMask = ::umask(0);
    CBackupStore store(scratch.Path("data/Torvak/Vendrix/backups"));
    std::string strPath;
    std::string strError;
    // Save reports through its out-parameters: the full path of the new file goes in strPath, and
    // a message goes in strError when it returns false.
    const bool bSaved = store.Save("LGR12A20417", Config(12.5f), At(0), strPath, strError);
    ::umask(oldMask);
    ASSERT_TRUE(bSaved) << strError;

    // The expected name is also derived through FileName from the same local time. This ties the
    // saved name to what FileName produces.
    std::tm local{};
    const std::time_t tSaved = At(0);
    localtime_r(&tSaved, &local);
    EXPECT_EQ(fs::path(strPath).filename().string(), CBackupStore::FileName(local));
    EXPECT_EQ(fs::path(strPath).filename().string(), "20261213-110000.cfg");
    EXPECT_EQ(fs::path(strPath).parent_path(), fs::path(store.Root()) / "LGR12A20417");
    // Because the umask was 0, these modes (0600 for the file, 0700 for both folders) can only
    // come from the store setting them itself.
    EXPECT_EQ(ModeOf(strPath), 0600u);
    EXPECT_EQ(ModeOf(store.Root()), 0700u);
    EXPECT_EQ(ModeOf(store.FolderOf("LGR12A20417")), 0700u);

    // Loading the backup with the normal configuration reader shows that the file is a complete
    // configuration and that depth 12.5 survived.
    CConfigurationReader reader;
    ASSERT_TRUE(reader.Load(strPath)) << reader.ErrorText();
    ASSERT_EQ(reader.Sensors().size(), 1u);
    EXPECT_FLOAT_EQ(reader.Sensors()[0].fDepth, 12.5f);
}

// Folders that already exist with every permission bit set must be tightened to 0700 by a save,
// not left as they were found.
TEST(BackupStore, AnExistingOpenFolderIsClosedToOthers) {
    CScratchDir scratch;
    const std::string strRoot = scratch.Path("backups");
    fs::create_directories(strRoot + "/LGR12A20417");
    fs::permissions(strRoot, fs::perms::all);
    fs::permissions(strRoot + "/LGR12A20417", fs::perms::all);
    CBackupStore store(strRoot);
    std::string strPath;
    std::string strError;
    ASSERT_TRUE(store.Save("LGR12A20417", Config(1.0f), At(0), strPath, strError)) << strError;
    EXPECT_EQ(ModeOf(strRoot), 0700u);
    EXPECT_EQ(ModeOf(strRoot + "/LGR12A20417"), 0700u);
}

TEST(BackupStore, KeepsTheNewestFiftyAndNothingElseIsTouched) {
    CScratchDir scratch;
    CBackupStore store(scratch.Path("backups"));
    const fs::path folder = store.FolderOf("LGR12A20417");
    fs::create_directories(folder);
    // Files the store did not name stay, however old they look.
    std::ofstream(folder / "notes.txt") << "mine";
    std::ofstream(folder / "20000101-000000.cfg.bak") << "mine";

    std::string strPath;
    std::string strError;
    std::vector<std::string> astrSaved;
    // Fifty-three saves, each one minute after the one before, exceed the number kept by three.
    for (int i = 0; i < 53; ++i) {
        ASSERT_TRUE(store.Save("LGR12A20417", Config(static_cast<float>(i)), At(i * 60), strPath, strError))
            << strError;
        astrSaved.push_back(strPath);
    }
    // List orders newest first, so its front is the last save and its back is save 3. Saves 0 to 2
    // are the three that were pruned.
    const std::vector<std::string> astrListed = store.List("LGR12A20417");
    ASSERT_EQ(astrListed.size(), CBackupStore::MAX_PER_PROBE);
    EXPECT_EQ(astrListed.front(), astrSaved.back());
    EXPECT_EQ(astrListed.back(), astrSaved[3]);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(fs::exists(astrSaved[static_cast<std::size_t>(i)])) << i;
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder / "20000101-000000.cfg.bak"));
    EXPECT_EQ(store.Newest("LGR12A20417"), astrSaved.back());
    // Another probe's backups are its own.
    EXPECT_FALSE(store.Newest("LGR12A20999").has_value());
}

// Three saves stamped with the same second each get their own path. List still returns them newest
// first, so the order within one second survives in the names.
TEST(BackupStore, TwoBackupsInOneSecondBothStayInOrder) {
    CScratchDir scratch;
    CBackupStore store(scratch.Path("backups"));
    std::string strFirst;
    std::string strSecond;
    std::string strThird;
    std::string strError;
    ASSERT_TRUE(store.Save("P1", Config(1.0f), At(0), strFirst, strError));
    ASSERT_TRUE(store.Save("P1", Config(2.0f), At(0), strSecond, strError));
    ASSERT_TRUE(store.Save("P1", Config(3.0f), At(0), strThird, strError));
    EXPECT_NE(strFirst, strSecond);
    EXPECT_EQ(store.List("P1"), (std::vector<std::string>{strThird, strSecond, strFirst}));
}

// A save that fails part-way (a value the file cannot hold is found only while writing) leaves the
// earlier backups as they were and no temporary beside them.
TEST(BackupStore, FailedSaveLeavesEarlierBackupsAlone) {
    CScratchDir scratch;
    CBackupStore store(scratch.Path("backups"));
    std::string strPath;
    std::string strError;
    ASSERT_TRUE(store.Save("P1", Config(1.0f), At(0), strPath, strError));
    const std::vector<std::string> before = Names(store.FolderOf("P1"));

    // The bad serial does not affect the folder, which is named from "P1". The failure therefore
    // comes from writing the configuration itself.
    CONFIGFILESTRUCT bad = Config(2.0f);
    bad.probe->strSerial = "two words"; // a serial number the file cannot hold
    std::string strBadPath;
    // On failure strBadPath stays empty. The listing, dot files included, matches the one taken
    // before, so no temporary survives, and Newest still points at the first backup.
    EXPECT_FALSE(store.Save("P1", bad, At(60), strBadPath, strError));
    EXPECT_FALSE(strError.empty());
    EXPECT_TRUE(strBadPath.empty());
    EXPECT_EQ(Names(store.FolderOf("P1")), before);
    EXPECT_EQ(store.Newest("P1"), strPath);
}

// A probe folder that is a symbolic link makes Save fail. The link's target stays empty, so
// nothing is written through the link.
TEST(BackupStore, ProbeFolderThatIsALinkIsRefused) {
    CScratchDir scratch;
    const std::string strRoot = scratch.Path("backups");
    fs::create_directories(strRoot);
    fs::create_directories(scratch.Path("elsewhere"));
    fs::create_directory_symlink(scratch.Path("elsewhere"), strRoot + "/P1");
    CBackupStore store(strRoot);
    std::string strPath;
    std::string strError;
    EXPECT_FALSE(store.Save("P1", Config(1.0f), At(0), strPath, strError));
    EXPECT_TRUE(fs::is_empty(scratch.Path("elsewhere")));
}

// Another user plays the part of the one who planted a folder or a file; only root can make one.
class ForeignBackupsTest : public ::testing::Test {
protected:
    // The uid that GiveAway hands paths to. Ownership checks compare against it, and the warning
    // texts quote it.
    static constexpr uid_t kOther = 65534;
    // chown to another uid needs an effective uid of 0. Without it, every test of this fixture is
    // skipped rather than failed.
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "playing another user needs root (chown to uid 65534)";
    }
    // Sets owner and group first, then the mode. An ASSERT inside a void helper returns only from
    // the helper, so a failure here does not stop the calling test by itself.
    static void GiveAway(const std::string& strPath, mode_t mode) {
        ASSERT_EQ(::chown(strPath.c_str(), kOther, kOther), 0) << strPath;
        ASSERT_EQ(::chmod(strPath.c_str(), mode), 0) << strPath;
    }
};

TEST_F(ForeignBackupsTest, FoldersOfAnotherUserAreNeitherWrittenNorRead) {
    // Runs once with the root folder given away and once with the probe folder. Each time a
    // world-writable planted file whose name would sort as the newest backup lies inside.
    for (const bool bProbeFolder : {false, true}) {
        SCOPED_TRACE(bProbeFolder ? "probe folder" : "backups folder");
        CScratchDir scratch;
        const std::string strRoot = scratch.Path("backups");
        CBackupStore store(strRoot);
        fs::create_directories(store.FolderOf("P1"));
        // Their newest "backup", waiting to be restored by a revert.
        const std::string strPlanted = store.FolderOf("P1") + "/20991231-235959.cfg";
        std::ofstream(strPlanted) << "planted";
        GiveAway(strPlanted, 0666);
        GiveAway(bProbeFolder ? store.FolderOf("P1") : strRoot, 0777);

        // Both List and Newest ignore the whole foreign folder, not just the planted file. Save
        // fails with a message naming the foreign owner and creates nothing beside the planted
        // file.
        EXPECT_EQ(store.List("P1"), std::vector<std::string>{});
        EXPECT_FALSE(store.Newest("P1").has_value());
        std::string strPath;
        std::string strError;
        EXPECT_FALSE(store.Save("P1", Config(1.0f), At(0), strPath, strError));
        EXPECT_NE(strError.find("belongs to another user"), std::string::npos) << strError;
        EXPECT_EQ(Names(store.FolderOf("P1")), std::vector<std::string>{"20991231-235959.cfg"});
        // Nor is the folder taken over.
        struct stat info {};
        // The foreign folder keeps its owner and its 0777 mode, so the store neither takes it over
        // nor re-permissions it.
        ASSERT_EQ(::stat((bProbeFolder ? store.FolderOf("P1") : strRoot).c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kOther);
        EXPECT_EQ(info.st_mode & 0777, 0777u);
    }
}

// Here only the file is foreign and both folders belong to the store. List keeps the store's own
// backup and drops just the planted one, even though its name sorts newer.
TEST_F(ForeignBackupsTest, AFileOfAnotherUserInOurFolderIsNeverTheNewest) {
    CScratchDir scratch;
    CBackupStore store(scratch.Path("backups"));
    std::string strOwn;
    std::string strError;
    ASSERT_TRUE(store.Save("P1", Config(1.0f), At(0), strOwn, strError)) << strError;
    const std::string strPlanted = store.FolderOf("P1") + "/20991231-235959.cfg";
    std::ofstream(strPlanted) << "planted";
    GiveAway(strPlanted, 0644);
    EXPECT_EQ(store.List("P1"), std::vector<std::string>{strOwn});
    EXPECT_EQ(store.Newest("P1"), strOwn);
}

// One folder is world-writable with the sticky bit (01777) and one is private. The warning text
// differs by whether anyone can write to the foreign file's folder. Files owned by the test's own
// user, and paths that do not exist, give an empty string.
TEST_F(ForeignBackupsTest, AConfigurationFileOfAnotherUserIsNamedAsSuch) {
    CScratchDir scratch;
    const std::string strShared = scratch.Directory("shared");
    ASSERT_EQ(::chmod(strShared.c_str(), 01777), 0);
    const std::string strPrivate = scratch.Directory("private");
    const struct {
        std::string strPath;
        bool bTheirs;
        const char* pszExpected;
    } cases[] = {
        {strShared + "/theirs.cfg", true,
         " belongs to another user (uid 65534) and lies in a folder anyone can write to; make sure it is the "
         "file "
         "you mean."},
        {strPrivate + "/theirs.cfg", true,
         " belongs to another user (uid 65534); make sure it is the file you mean."},
        {strShared + "/mine.cfg", false, nullptr},
        {strShared + "/missing.cfg", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strPath);
        // Files are created for the two foreign cases and for mine.cfg only. missing.cfg is never
        // created, so Warning must return empty for a path that does not exist.
        if (c.pszExpected != nullptr || c.bTheirs) {
            std::ofstream(c.strPath) << "[Sensors]\n";
            if (c.bTheirs)
                GiveAway(c.strPath, 0644);
        } else if (c.strPath.find("mine") != std::string::npos) {
            std::ofstream(c.strPath) << "[Sensors]\n";
        }
        // The expected text is "Warning: ", then the path, then the case's suffix.
        EXPECT_EQ(CForeignFile::Warning(c.strPath),
                  c.pszExpected ? "Warning: " + c.strPath + c.pszExpected : std::string());
    }
}

// A run killed between the temporary and its rename: the next backup clears what it left, and only
// that.
TEST(BackupStore, StaleTemporariesOfAKilledRunAreCleared) {
    CScratchDir scratch;
    CBackupStore store(scratch.Path("backups"));
    std::string strPath;
    std::string strError;
    ASSERT_TRUE(store.Save("P1", Config(1.0f), At(0), strPath, strError)) << strError;
    const fs::path folder = store.FolderOf("P1");
    // Both names have a temporary's shape: a dot, a backup name (the second with a -2 suffix),
    // then a six-character tail. The next save removes both.
    std::ofstream(folder / ".20261213-110100.cfg.Ab3xYz") << "half";
    std::ofstream(folder / ".20261213-110100-2.cfg.000000") << "half";
    std::ofstream(folder / ".notes.txt.Ab3xYz") << "not ours";    // names no backup
    std::ofstream(folder / ".20261213-110100.cfg.Ab3") << "mine"; // not a temporary's name
    // One a write still holds is left alone.
    const int nHeld =
        ::open((folder / ".20261213-110200.cfg.Held00").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(nHeld, 0);
    ASSERT_EQ(::flock(nHeld, LOCK_EX), 0);

    ASSERT_TRUE(store.Save("P1", Config(2.0f), At(60), strPath, strError)) << strError;
    ::close(nHeld);
    // What remains is the too-short tail, the held file, the one naming no backup and the two real
    // backups. Neither stale temporary is left.
    EXPECT_EQ(Names(folder),
              (std::vector<std::string>{".20261213-110100.cfg.Ab3", ".20261213-110200.cfg.Held00",
                                        ".notes.txt.Ab3xYz", "20261213-110000.cfg", "20261213-110100.cfg"}));
}

// The write clears only stale temporaries built from its own target's name. A same-shaped
// temporary of another file stays.
TEST(AtomicFile, AWriteClearsTheStaleTemporariesOfItsOwnTarget) {
    CScratchDir scratch;
    const std::string strTarget = scratch.Path("probe.cfg");
    std::ofstream(scratch.Path(".probe.cfg.k1LLed")) << "half";
    std::ofstream(scratch.Path(".other.cfg.k1LLed")) << "another file's";
    std::string strError;
    ASSERT_TRUE(CAtomicFile::Write(strTarget, "whole", 0600, nullptr, strError)) << strError;
    EXPECT_EQ(Names(scratch.Path("")), (std::vector<std::string>{".other.cfg.k1LLed", "probe.cfg"}));
}

// An empty root, the store used when there is no home, makes Save fail with a message instead of
// writing anywhere.
TEST(BackupStore, NoHomeNoBackup) {
    CBackupStore store("");
    std::string strPath;
    std::string strError;
    EXPECT_FALSE(store.Save("P1", Config(1.0f), At(0), strPath, strError));
    EXPECT_FALSE(strError.empty());
}

// The backup before a write: a revert's own is marked as such (so the next revert passes over it),
// any other write's is not, and a backup that cannot be saved leaves nothing to mark.
TEST(SafeWriteBackup, ARevertsOwnBackupIsMarkedAndOnlyThat) {
    CScratchDir scratch;
    CBackupStore store(scratch.Path("backups"));
    // An empty revert target marks a plain write. The backup is still saved, but no revert is
    // recorded in it.
    const SAFEBACKUPSTRUCT plain = CSafeWrite::BackUp(store, "P1", Config(1.0f), "", At(0));
    ASSERT_TRUE(plain.bSaved) << plain.strError;
    EXPECT_FALSE(plain.bRevertMarked);
    EXPECT_EQ(CBackupHistory::RevertOf(plain.strPath), "");

    // The revert target is passed as a full path inside the probe folder, while RevertOf reports
    // only the file name.
    const std::string strRevertTo = store.FolderOf("P1") + "/" + fs::path(plain.strPath).filename().string();
    const SAFEBACKUPSTRUCT revert = CSafeWrite::BackUp(store, "P1", Config(2.0f), strRevertTo, At(60));
    ASSERT_TRUE(revert.bSaved) << revert.strError;
    EXPECT_TRUE(revert.bRevertMarked) << revert.strMarkError;
    EXPECT_EQ(CBackupHistory::RevertOf(revert.strPath), fs::path(plain.strPath).filename().string());

    CBackupStore nowhere("");
    // With an empty-root store the save fails. Nothing is marked even though a revert target is
    // given, and the path stays empty.
    const SAFEBACKUPSTRUCT failed = CSafeWrite::BackUp(nowhere, "P1", Config(3.0f), strRevertTo, At(120));
    EXPECT_FALSE(failed.bSaved);
    EXPECT_FALSE(failed.bRevertMarked);
    EXPECT_TRUE(failed.strPath.empty());
    EXPECT_FALSE(failed.strError.empty());
}

} // namespace
