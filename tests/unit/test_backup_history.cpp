// The automatic backups as a person chooses among them: newest first, what the write after each
// changed, which a revert made, and which one a revert offers first, so that reverting twice does
// not put back the change the first revert undid.

#include "model/CBackupHistory.h"
#include "model/CBackupStore.h"

#include "CScratchDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kSerial = "LGR12A20417";

CONFIGFILESTRUCT Config(float fDepth) {
    CONFIGFILESTRUCT config;
    SENSORINFOSTRUCT sensor;
    sensor.bySensorType = SENSOR_TYPE_TEMPERATURE;
    sensor.byAddress = 1;
    sensor.fDepth = fDepth;
    sensor.fB = 1.0f;
    config.aSensors = {sensor};
    config.probe = PROBESETTINGSSTRUCT{417, kSerial};
    return config;
}

std::time_t At(int nSecond) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 13;
    local.tm_hour = 11;
    local.tm_min = 0;
    local.tm_isdst = -1;
    return std::mktime(&local) + nSecond;
}

// The probe's life as backups see it: each write saves what the probe held before it.
class BackupHistoryTest : public ::testing::Test {
protected:
    std::string Save(float fDepthBefore, int nSecond) {
        std::string strPath;
        std::string strError;
        EXPECT_TRUE(store.Save(kSerial, Config(fDepthBefore), At(nSecond), strPath, strError)) << strError;
        return strPath;
    }
    std::vector<BACKUPENTRYSTRUCT> List(float fDepthNow) {
        const CONFIGFILESTRUCT now = Config(fDepthNow);
        return CBackupHistory::List(store, kSerial, &now);
    }

    CScratchDir scratch;
    CBackupStore store{scratch.Path("backups")};
};

TEST_F(BackupHistoryTest, EachBackupSaysWhatTheWriteAfterItChangedNewestFirst) {
    Save(20.0f, 0); // then written 45
    Save(45.0f, 5); // then written 45 again: nothing changed
    Save(45.0f, 9); // then written 60, what the probe holds now
    const std::vector<BACKUPENTRYSTRUCT> entries = List(60.0f);
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        const char* szName;
        const char* szWhen;
        std::vector<std::string> changes;
    } expected[] = {
        {"20261213-110009.cfg", "2026-12-13 11:00:09", {"Sensor 1 depth 45.0 -> 60.0"}},
        {"20261213-110005.cfg", "2026-12-13 11:00:05", {}},
        {"20261213-110000.cfg", "2026-12-13 11:00:00", {"Sensor 1 depth 20.0 -> 45.0"}},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].strName, expected[i].szName);
        EXPECT_EQ(entries[i].strWhen, expected[i].szWhen);
        EXPECT_TRUE(entries[i].bReadable && entries[i].bChangesKnown);
        std::vector<std::string> changes;
        for (const CONFIGDIFFSTRUCT& diff : entries[i].changes)
            changes.push_back(CBackupHistory::ChangeText(diff));
        EXPECT_EQ(changes, expected[i].changes);
    }
    // Without the probe's values the newest one cannot say what followed it; the others still can.
    const std::vector<BACKUPENTRYSTRUCT> blind = CBackupHistory::List(store, kSerial, nullptr);
    EXPECT_FALSE(blind[0].bChangesKnown);
    EXPECT_TRUE(blind[2].bChangesKnown);
    EXPECT_EQ(CBackupHistory::Summary(blind[0]), "2026-12-13 11:00:09  changes after it unknown");
}

TEST_F(BackupHistoryTest, ARevertsOwnBackupIsMarkedAndPassedOverSoRevertingTwiceDoesNotPingPong) {
    const std::string strBefore = Save(20.0f, 0); // the probe held 20, a write made it 45
    ASSERT_EQ(CBackupHistory::DefaultChoice(List(45.0f)), 0u);

    // The revert to that backup saves the probe's 45 first, and marks that backup as its own.
    const std::string strRevert = Save(45.0f, 30);
    std::string strError;
    ASSERT_TRUE(CBackupHistory::MarkRevert(strRevert, strBefore, strError)) << strError;
    EXPECT_EQ((fs::status(CBackupHistory::NotePath(strRevert)).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);

    const std::vector<BACKUPENTRYSTRUCT> entries = List(20.0f);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].strRevertOf, "20261213-110000.cfg");
    EXPECT_EQ(entries[1].strRevertOf, "");
    EXPECT_EQ(
        CBackupHistory::Summary(entries[0]),
        "2026-12-13 11:00:30  then changed: Sensor 1 depth 45.0 -> 20.0  (Made by the revert to the backup "
        "of 2026-12-13 11:00:00.)");
    // A second revert offers the backup before the change, not the 45 the first revert undid.
    EXPECT_EQ(CBackupHistory::DefaultChoice(entries), 1u);

    // Only revert backups: nothing to offer on its own; the person still sees them all.
    fs::remove(strBefore);
    EXPECT_EQ(CBackupHistory::DefaultChoice(List(20.0f)), std::nullopt);
}

TEST_F(BackupHistoryTest, NotesAndFilesThatAreNotOursAreNotBelieved) {
    const std::string strOlder = Save(20.0f, 0);
    const std::string strNewer = Save(45.0f, 1);
    struct CASESTRUCT {
        const char* szName;
        std::string strNote; // the note's content
        const char* szRevertOf;
    } const cases[] = {
        {"a path", "../../etc/passwd\n", ""},
        {"empty", "", ""},
        {"CR LF", "20261213-110000.cfg\r\n", "20261213-110000.cfg"},
        {"no line end", "20261213-110000.cfg", "20261213-110000.cfg"},
        {"too long", std::string(300, 'x'), ""},
    };
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.szName);
        std::ofstream(CBackupHistory::NotePath(strNewer), std::ios::binary | std::ios::trunc) << c.strNote;
        EXPECT_EQ(CBackupHistory::RevertOf(strNewer), c.szRevertOf);
    }
    // A backup that cannot be read is listed with the reason, says nothing of what followed it, makes
    // its older neighbour's changes unknown, and is never offered.
    std::ofstream(strNewer, std::ios::binary | std::ios::trunc)
        << "Mirelda configuration file. File version: 9.02. Do NOT EDIT this file\r\n"
        << "======================================================================\r\n"
        << "Addr  Type  Depth      Air    Water  A         B         C         Total    D\r\n"
        << "1     1     10.000000  31250  2480\r\n";
    const std::vector<BACKUPENTRYSTRUCT> entries = List(45.0f);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].bReadable);
    EXPECT_FALSE(entries[0].strError.empty());
    EXPECT_FALSE(entries[1].bChangesKnown);
    fs::remove(CBackupHistory::NotePath(strNewer));
    EXPECT_EQ(CBackupHistory::DefaultChoice(entries), 1u);
    static_cast<void>(strOlder);
}

TEST_F(BackupHistoryTest, APrunedBackupTakesItsRevertNoteWithIt) {
    std::string strError;
    const std::string strFirst = Save(1.0f, 0);
    ASSERT_TRUE(CBackupHistory::MarkRevert(strFirst, "20261213-105900.cfg", strError));
    for (int i = 1; i <= static_cast<int>(CBackupStore::MAX_PER_PROBE); ++i)
        Save(static_cast<float>(i), i);
    EXPECT_FALSE(fs::exists(strFirst));
    EXPECT_FALSE(fs::exists(CBackupHistory::NotePath(strFirst)));
    EXPECT_EQ(store.List(kSerial).size(), CBackupStore::MAX_PER_PROBE);
}

} // namespace
