// The initialisation-file reader: profile-function semantics, malformed lines, unreadable files.

#include "model/CDataFileReader.h"
#include "model/CIniFile.h"

#include "CScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(IniFile, ReadsValuesLikeTheProfileFunctions) {
    // 3000 characters is well past the 2047-character cut the default buffer size gives.
    const std::string strLong(3000, 'v');
    struct Case {
        const char* pszName;
        std::string strText;
        const char* pszSection;
        const char* pszKey;
        std::string strDefault;
        std::string strExpected;
        // Values keep at most nBufferSize - 1 characters: the last cases pass 10, giving
        // "012345678", and 0, giving an empty string.
        std::size_t nBufferSize = CIniFile::VALUE_BUFFER_SIZE;
    };
    // Each case parses its own text in a fresh CIniFile, so no case sees another's sections.
    const Case cases[] = {
        {"plain", "[Modem]\nAPNs=internet\n", "Modem", "APNs", "", "internet"},
        {"names ignore case", "[Modem]\nResponse Ready=OK\n", "MODEM", "response READY", "", "OK"},
        {"';' inside a value is not a comment", "[Modem]\nResponse Ready=OK;READY;+CPIN: READY\n", "Modem",
         "Response Ready", "", "OK;READY;+CPIN: READY"},
        {"white space around names and values trimmed",
         "  [ Modem ]  \n \t AT Commands \t= AT - Attention \t\n", "Modem", "AT Commands", "",
         "AT - Attention"},
        {"CR LF line ends", "[Modem]\r\nAPNs=internet\r\nX=1\r\n", "Modem", "APNs", "", "internet"},
        {"last line without a line end", "[Modem]\nAPNs=internet", "Modem", "APNs", "", "internet"},
        {"'=' inside a value kept", "[S]\nk=a=b\n", "S", "k", "", "a=b"},
        {"comment lines skipped", "; top\n[S]\n  ; k=commented\nk=v\n", "S", "k", "", "v"},
        {"a commented key is missing", "[S]\n;k=v\n", "S", "k", "dflt", "dflt"},
        {"matching quotes removed", "[S]\nk=\"  spaced  \"\n", "S", "k", "", "  spaced  "},
        {"single quotes too", "[S]\nk='x'\n", "S", "k", "", "x"},
        {"unmatched quote kept", "[S]\nk=\"open\n", "S", "k", "", "\"open"},
        {"inner quotes kept", "[S]\nk=AT+CGDCONT=1,\"IP\",\"apn\"\n", "S", "k", "",
         "AT+CGDCONT=1,\"IP\",\"apn\""},
        {"a lone quote is a value", "[S]\nk=\"\n", "S", "k", "", "\""},
        {"empty value is not missing", "[S]\nk=\n", "S", "k", "dflt", ""},
        {"first of equal keys wins", "[S]\nk=first\nK=second\n", "S", "k", "", "first"},
        {"a section written twice is one", "[S]\na=1\n[T]\nb=2\n[s]\nc=3\n", "S", "c", "", "3"},
        {"keys stay in their section", "[S]\na=1\n[T]\nb=2\n", "S", "b", "dflt", "dflt"},
        {"text after ']' ignored", "[S] ; the modem\nk=v\n", "S", "k", "", "v"},
        {"byte order mark is not part of the name", "\xEF\xBB\xBF[Modem]\nk=v\n", "Modem", "k", "", "v"},
        {"missing section gives the default", "[S]\nk=v\n", "Other", "k", "dflt", "dflt"},
        {"missing key gives the default", "[S]\nk=v\n", "S", "other", "dflt", "dflt"},
        {"trailing blanks of the default dropped", "", "S", "k", "dflt  ", "dflt"},
        {"long value cut to 2047", "[S]\nk=" + strLong + "\n", "S", "k", "", strLong.substr(0, 2047)},
        {"2047 characters fit", "[S]\nk=" + strLong.substr(0, 2047) + "\n", "S", "k", "",
         strLong.substr(0, 2047)},
        {"long default cut too", "", "S", "k", strLong, strLong.substr(0, 2047)},
        {"smaller buffer", "[S]\nk=0123456789\n", "S", "k", "", "012345678", 10},
        {"no buffer at all", "[S]\nk=0123456789\n", "S", "k", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CIniFile ini;
        // Every text here is well formed, so anything but INI_LOAD_OK fails the case, and the
        // reason is printed to show why.
        EXPECT_EQ(ini.Parse(c.strText), INI_LOAD_OK) << ini.ErrorReason();
        // The case's default is what comes back whenever the section or key is absent, after its
        // trailing blanks are dropped and it is cut like a value.
        EXPECT_EQ(ini.GetString(c.pszSection, c.pszKey, c.strDefault, c.nBufferSize), c.strExpected);
    }
}

// A line that cannot be understood is reported where it stands, and the rest of the file still reads,
// as it would for the profile functions: one stray line must not empty the modem page's lists.
TEST(IniFile, MalformedLinesAreReportedWithTheirPlace) {
    struct Case {
        const char* pszName;
        std::string strText;
        // Line and column are 1-based, and the column counts leading white space: "  [Modem" gives
        // column 3, a leading tab gives column 2.
        int nLine;
        int nColumn;
        const char* pszReason;
        // An empty expected value means the key must not be found, since GetString without a
        // default gives "".
        const char* pszSection; // a key that must still (or no longer) be found
        const char* pszKey;
        const char* pszExpected;
    };
    const Case cases[] = {
        {"section name without ']'", "[Good]\nx=1\n  [Modem\nk=v\n", 3, 3, "section name without ']'", "Good",
         "x", "1"},
        // The keys under a broken header must not land in the section before it.
        {"keys under a broken header belong nowhere", "[Good]\nx=1\n[Modem\nk=v\n", 3, 1,
         "section name without ']'", "Good", "k", ""},
        {"a good header after a broken one counts", "[Modem\nk=v\n[Good]\nx=1\n", 1, 1,
         "section name without ']'", "Good", "x", "1"},
        {"line without '='", "[S]\nk=v\n\tjust text\n", 3, 2, "line without '='", "S", "k", "v"},
        {"'=' without a key", "[S]\n  = v\nk=v\n", 2, 3, "'=' without a key", "S", "k", "v"},
        {"key before any section", "k=v\n[S]\nk=w\n", 1, 1, "key outside any section", "S", "k", "w"},
        {"the first fault is reported", "[S]\nk=v\nbad\n[T\n", 3, 1, "line without '='", "S", "k", "v"},
        {"CR LF lines counted", "[S]\r\nk=v\r\n  [T\r\n", 3, 3, "section name without ']'", "S", "k", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CIniFile ini;
        // Parse reports the fault yet keeps the good lines, which the GetString check below relies
        // on.
        EXPECT_EQ(ini.Parse(c.strText), INI_LOAD_MALFORMED);
        // Only the first fault is kept; later broken lines leave the reported place unchanged.
        EXPECT_EQ(ini.ErrorLine(), c.nLine);
        EXPECT_EQ(ini.ErrorColumn(), c.nColumn);
        EXPECT_EQ(ini.ErrorReason(), c.pszReason);
        EXPECT_EQ(ini.GetString(c.pszSection, c.pszKey), c.pszExpected);
    }
}

TEST(IniFile, UnreadableFilesFailFastAndDropEarlierValues) {
    CScratchDir dir;
    // The FIFO has no writer, so a reader that opened and read it would block rather than fail.
    const std::string strFifo = dir.Fifo("fifo.ini");
    const std::string strGood = dir.File("good.ini", "[Modem]\nAPNs=internet\n");
    struct Case {
        const char* pszName;
        std::string strPath;
        const char* pszReason;
    };
    const Case cases[] = {
        {"missing", dir.Path("missing.ini"), "No such file or directory"},
        {"directory", dir.Directory("folder.ini"), "a directory, not a regular file"},
        {"FIFO", strFifo, "a FIFO, not a regular file"},
        {"symbolic link to /dev/zero", dir.Symlink("zero.ini", "/dev/zero"), "a device, not a regular file"},
        {"oversized", dir.SparseFile("big.ini", CDataFileReader::DEFAULT_MAX_SIZE + 1),
         "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CFifoRelease release(strFifo, 3s);
        CIniFile ini;
        // A good load first gives the failed load below earlier values it must discard.
        ASSERT_EQ(ini.Load(strGood), INI_LOAD_OK);
        ASSERT_EQ(ini.GetString("Modem", "APNs"), "internet");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ini.Load(c.strPath), INI_LOAD_OPEN_FAILED);
        // Under a second means refusal comes before any blocking read of the FIFO or the device.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(ini.ErrorReason(), c.pszReason);
        EXPECT_EQ(ini.ErrorLine(), 0);
        // The default coming back proves the earlier "internet" value was dropped, not kept
        // alongside the failure.
        EXPECT_EQ(ini.GetString("Modem", "APNs", "none"), "none");
    }
}

TEST(IniFile, ShippedModemFileReads) {
    CIniFile ini;
    // VENDRIX_SOURCE_DIR is joined to the path by string-literal concatenation, so the file read
    // is the one in the source tree; on failure the message gives the reason and where parsing
    // stopped.
    ASSERT_EQ(ini.Load(VENDRIX_SOURCE_DIR "/data/Mirelda.ini"), INI_LOAD_OK)
        << ini.ErrorReason() << " at line " << ini.ErrorLine() << ", column " << ini.ErrorColumn();
    EXPECT_EQ(ini.GetString("Modem", "Response Ready"), "OK;READY;+CPIN: READY");
    // rfind at position 0 checks that the list starts with this entry, whatever follows it.
    EXPECT_EQ(ini.GetString("Modem", "APNs").rfind("internet,Generic,Most networks;", 0), 0u);
    // Searching with the ';' on both sides makes sure the entry is matched whole, not as part of a
    // longer one.
    EXPECT_NE(ini.GetString("Modem", "AT Commands").find(";AT+CSQ - Signal quality;"), std::string::npos);
}

} // namespace
