// Name-mapping file: grammar, key matching, templates, classification and the shipped file.

#include "model/CDataFilePath.h"
#include "model/CDataFileReader.h"
#include "model/CMapParser.h"
#include "model/CMapRecord.h"
#include "model/CProbeClassifier.h"

#include "CScratchDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using Fields = std::array<std::string, 5>;

// Copies each record's FIELD_COUNT fields into a five-string array so that a whole parse compares
// with one EXPECT_EQ. The copy assumes FIELD_COUNT is at most five, the size of Fields.
std::vector<Fields> FieldsOf(const CMapParser& parser) {
    std::vector<Fields> vec;
    for (const CMapRecord& record : parser.Records()) {
        Fields fields;
        for (int n = 0; n < CMapRecord::FIELD_COUNT; ++n)
            fields[static_cast<std::size_t>(n)] = record.Field(n);
        vec.push_back(fields);
    }
    return vec;
}

// One grammar input with a readable name and the records it must produce. Each record is listed
// with all five fields, and absent fields are written as empty strings.
struct GrammarCase {
    const char* pszName;
    std::string strText;
    std::vector<Fields> vecExpected;
};

// Text inside '[' and ']' on a line is a field, '{' and '}' open and close nested comments that
// may span lines, and all other text is dropped. A line with at least one field yields a record.
// For example, "junk [a] more [b] tail" gives a and b followed by three empty fields. In "[a]{
// open\n close }[b]" the line end falls inside a comment, so a and b land in the same record.
TEST(NameMapGrammar, RecordsFieldsAndComments) {
    const GrammarCase cases[] = {
        {"five fields", "[k][t][c][r][x]\n", {{"k", "t", "c", "r", "x"}}},
        {"missing fields are empty, outside text ignored",
         "junk [a] more [b] tail\n",
         {{"a", "b", "", "", ""}}},
        {"no line end at the end of the file", "[a][b]", {{"a", "b", "", "", ""}}},
        {"lines without fields make no record", "\n\n  text only\n[a]\n\n", {{"a", "", "", "", ""}}},
        {"empty field still makes a record", "[]\n", {{"", "", "", "", ""}}},
        {"comment on a line", "{ note } [a]{ more }[b]\n", {{"a", "b", "", "", ""}}},
        {"comment inside a field", "[ab{xyz}c]\n", {{"abc", "", "", "", ""}}},
        {"nested comment", "{ a { b } c [x] } [k]\n", {{"k", "", "", "", ""}}},
        {"brackets in a comment do not count", "{ [ ] ]] [[ }[a]\n", {{"a", "", "", "", ""}}},
        {"comment hides the line end: two lines form one record",
         "[a]{ open\n close }[b]\n[c]\n",
         {{"a", "b", "", "", ""}, {"c", "", "", "", ""}}},
        {"line end inside a field comment is ignored too", "[ab{\n}cd]\n", {{"abcd", "", "", "", ""}}},
        {"carriage return kept inside a field, ignored outside",
         "[a\r][b]\r\n[c]\r\n",
         {{"a\r", "b", "", "", ""}, {"c", "", "", "", ""}}},
        {"field left open at the line end is closed there",
         "[ab\n[c]\n",
         {{"ab", "", "", "", ""}, {"c", "", "", "", ""}}},
        // "}}" takes the count to -2; the '{' makes it -1 and the '[' resets it to 0, so [x] is a field.
        {"stray closing braces are forgotten at the next character",
         "}}{[x]}[a]\n",
         {{"x", "a", "", "", ""}}},
        {"sixth field dropped", "[1][2][3][4][5][6]\n", {{"1", "2", "3", "4", "5"}}},
        // '}' takes the count to -1 and '{' back to 0: no comment is open at the end of the file.
        {"a stray '}' cancels the next '{'", "[a]}{\n", {{"a", "", "", "", ""}}},
        {"escapes are kept raw in fields", "[A\\*B][%v \\%]\n", {{"A\\*B", "%v \\%", "", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMapParser parser;
        // ASSERT returns from the whole test function, so one failed parse also skips the cases
        // after it.
        ASSERT_EQ(parser.Parse(c.strText), MAP_LOAD_OK);
        EXPECT_EQ(FieldsOf(parser), c.vecExpected);
    }
}

TEST(NameMapGrammar, SyntaxErrorsStopLoadingWithTheirPlace) {
    struct Case {
        const char* pszName;
        std::string strText;
        int nLine;
        int nColumn;
    };
    const Case cases[] = {
        {"'[' inside a field", "[a]\n[b[c]\n", 2, 3},
        {"']' outside a field", "[a]]\n", 1, 4},
        {"lines inside comments are counted", "{\n\n}[a]]\n", 3, 5},
        {"error after a line joined by a comment", "[a]{\n}[b]\n  ]\n", 3, 3},
        {"error before good lines", "]\n[a]\n", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMapParser parser;
        EXPECT_EQ(parser.Parse(c.strText), MAP_LOAD_SYNTAX_ERROR);
        EXPECT_EQ(parser.ErrorLine(), c.nLine);
        EXPECT_EQ(parser.ErrorColumn(), c.nColumn);
        EXPECT_TRUE(parser.Records().empty()); // nothing half-loaded is classified from
    }
    // Given only a result code, LoadErrorText returns the general message with no place or reason
    // attached.
    EXPECT_EQ(CMapParser::LoadErrorText(MAP_LOAD_SYNTAX_ERROR),
              "Failed to understand a line in the name mapping file: Mirelda.nme");
}

// A file cut short, or one that leaves nothing to classify with, would otherwise load "successfully"
// and leave every probe unclassified without a word.
TEST(NameMapGrammar, FilesEndingInsideARecordOrWithoutRecordsAreRefused) {
    // One truncated or recordless input, the result it must produce and the place and reason
    // reported for it.
    struct Case {
        const char* pszName;
        std::string strText;
        int nResult;
        int nLine; // of the '{' or '[' never closed; 0 when the fault has no place
        int nColumn;
        const char* pszReason;
    };
    const Case cases[] = {
        {"unclosed comment after the last record", "[a]\n[b] { never closed\n", MAP_LOAD_TRUNCATED, 2, 5,
         "comment not closed"},
        {"unclosed comment on its own line", "[a]\n{ never closed\n[b]\n", MAP_LOAD_TRUNCATED, 2, 1,
         "comment not closed"},
        {"the outermost of nested comments is named", "[a]{ x { y } z\n[b]\n", MAP_LOAD_TRUNCATED, 1, 4,
         "comment not closed"},
        {"comment opened inside a field", "[a]\n[b{c", MAP_LOAD_TRUNCATED, 2, 3, "comment not closed"},
        {"field open at the end of the file", "[a][b]\n[c][d", MAP_LOAD_TRUNCATED, 2, 4, "field not closed"},
        {"field open after CR LF lines", "[a]\r\n[b", MAP_LOAD_TRUNCATED, 2, 1, "field not closed"},
        {"empty file", "", MAP_LOAD_NO_RECORDS, 0, 0, "empty file"},
        {"blank lines", "\r\n\n", MAP_LOAD_NO_RECORDS, 0, 0, "no records"},
        {"everything commented out", "{ [a][b]\n[c] }\n", MAP_LOAD_NO_RECORDS, 0, 0, "no records"},
        {"text outside fields only", "probes go here\n", MAP_LOAD_NO_RECORDS, 0, 0, "no records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMapParser parser;
        EXPECT_EQ(parser.Parse(c.strText), c.nResult);
        EXPECT_EQ(parser.ErrorLine(), c.nLine);
        EXPECT_EQ(parser.ErrorColumn(), c.nColumn);
        EXPECT_EQ(parser.ErrorReason(), c.pszReason);
        // Even a truncated file that already held complete records leaves the record list empty.
        EXPECT_TRUE(parser.Records().empty());
        // Callers that know only the result still get a message to show.
        EXPECT_EQ(CMapParser::LoadErrorText(c.nResult),
                  "Failed to understand a line in the name mapping file: Mirelda.nme");
    }
}

// When the parser is passed in, LoadErrorText appends "(line L, column C)" for syntax and
// truncation errors, the reason for a file without records, and returns an empty string on
// success. In "  [b[c]" the second '[' comes after two spaces and "[b", so it sits at column 5.
// The same parser is reused for each Parse call, so each call must reset the error place and
// reason left by the one before.
TEST(NameMapGrammar, ErrorTextSaysWhereOrWhy) {
    CMapParser parser;
    ASSERT_EQ(parser.Parse("[a]\n  [b[c]\n"), MAP_LOAD_SYNTAX_ERROR);
    EXPECT_EQ(CMapParser::LoadErrorText(MAP_LOAD_SYNTAX_ERROR, parser),
              "Failed to understand a line in the name mapping file: Mirelda.nme (line 2, column 5)");
    ASSERT_EQ(parser.Parse("[a]\n{ cut"), MAP_LOAD_TRUNCATED);
    EXPECT_EQ(CMapParser::LoadErrorText(MAP_LOAD_TRUNCATED, parser),
              "Failed to understand a line in the name mapping file: Mirelda.nme (line 2, column 1)");
    ASSERT_EQ(parser.Parse("{ nothing }"), MAP_LOAD_NO_RECORDS);
    EXPECT_EQ(CMapParser::LoadErrorText(MAP_LOAD_NO_RECORDS, parser),
              "Failed to understand a line in the name mapping file: Mirelda.nme (no records)");
    ASSERT_EQ(parser.Parse("[a]"), MAP_LOAD_OK);
    EXPECT_EQ(CMapParser::LoadErrorText(MAP_LOAD_OK, parser), "");
    // A successful parse clears the "no records" reason left by the previous call.
    EXPECT_EQ(parser.ErrorReason(), "");
}

// Whatever the path turns out to be, loading ends at once with a result and a reason the user can act
// on; before, a directory threw, a FIFO blocked and /dev/zero was read until memory ran out.
TEST(NameMapGrammar, BadFilesFailFastWithAReason) {
    // Every path in the table below comes from the scratch directory. The FIFO path is kept in its
    // own variable because each iteration also hands it to a CFifoRelease.
    CScratchDir dir;
    const std::string strFifo = dir.Fifo("fifo.nme");
    struct Case {
        const char* pszName;
        std::string strPath;
        int nResult;
        const char* pszText;
    };
    const Case cases[] = {
        {"missing", dir.Path("missing.nme"), MAP_LOAD_OPEN_FAILED,
         "Unable to open name mapping file: Mirelda.nme (No such file or directory)"},
        {"directory", dir.Directory("folder.nme"), MAP_LOAD_OPEN_FAILED,
         "Unable to open name mapping file: Mirelda.nme (a directory, not a regular file)"},
        {"FIFO", strFifo, MAP_LOAD_OPEN_FAILED,
         "Unable to open name mapping file: Mirelda.nme (a FIFO, not a regular file)"},
        {"symbolic link to /dev/zero", dir.Symlink("zero.nme", "/dev/zero"), MAP_LOAD_OPEN_FAILED,
         "Unable to open name mapping file: Mirelda.nme (a device, not a regular file)"},
        {"oversized", dir.SparseFile("big.nme", CDataFileReader::DEFAULT_MAX_SIZE + 1), MAP_LOAD_OPEN_FAILED,
         "Unable to open name mapping file: Mirelda.nme (larger than 1048576 bytes)"},
        {"empty", dir.File("empty.nme", ""), MAP_LOAD_NO_RECORDS,
         "Failed to understand a line in the name mapping file: Mirelda.nme (empty file)"},
        {"truncated in a field", dir.File("field.nme", "{ probes }\r\n[P-%n][Probe %n][SDI]\r\n[Q-%n][Pro"),
         MAP_LOAD_TRUNCATED,
         "Failed to understand a line in the name mapping file: Mirelda.nme (line 3, column 7)"},
        {"truncated in a comment", dir.File("comment.nme", "[P-%n][Probe %n][SDI]\n{ analog probes: [A"),
         MAP_LOAD_TRUNCATED,
         "Failed to understand a line in the name mapping file: Mirelda.nme (line 2, column 1)"},
    };
    // Loading this good file first in each iteration lets the final check show that a failed load
    // also discards records from an earlier success.
    const std::string strGood = dir.File("good.nme", "[P-%n][Probe %n][SDI]\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // This object lives for the whole iteration with the FIFO path and three seconds, which is
        // longer than the one-second limit checked after Load.
        const CFifoRelease release(strFifo, 3s);
        CMapParser parser;
        ASSERT_EQ(parser.Load(strGood), MAP_LOAD_OK);
        // Each load is timed from here and must return within one second, whatever kind of path it
        // was given.
        const auto start = std::chrono::steady_clock::now();
        const int nResult = parser.Load(c.strPath);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(CMapParser::LoadErrorText(nResult, parser), c.pszText);
        EXPECT_TRUE(parser.Records().empty()); // the earlier file's records are gone too
    }
}

// The files are written in binary mode so that the CR LF line ends reach the parser exactly as
// written.
TEST(NameMapGrammar, LoadFromFile) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "vendrix_name_map_load";
    std::filesystem::create_directories(dir);
    const std::string strGood = (dir / "good.nme").string();
    const std::string strBad = (dir / "bad.nme").string();
    // The first line holds only a comment, so the single record comes from the second line and its
    // third field, "SDI", is the code.
    std::ofstream(strGood, std::ios::binary) << "{ probes }\r\n[P-%n][Probe %n][SDI]\r\n";
    std::ofstream(strBad, std::ios::binary) << "[P-%n][Probe %n][SDI]\n[x[\n";

    CMapParser parser;
    EXPECT_EQ(parser.Load((dir / "missing.nme").string()), MAP_LOAD_OPEN_FAILED);
    EXPECT_EQ(CMapParser::LoadErrorText(MAP_LOAD_OPEN_FAILED),
              "Unable to open name mapping file: Mirelda.nme");

    ASSERT_EQ(parser.Load(strGood), MAP_LOAD_OK);
    ASSERT_EQ(parser.Records().size(), 1u);
    EXPECT_EQ(parser.Records()[0].Code(), "SDI");

    // A failed reload must not leave the old records behind.
    EXPECT_EQ(parser.Load(strBad), MAP_LOAD_SYNTAX_ERROR);
    EXPECT_EQ(parser.ErrorLine(), 2);
    EXPECT_TRUE(parser.Records().empty());
    std::filesystem::remove_all(dir);
}

// One key and template pair checked against one text. pszName matters only when eExpected is
// MAP_MATCH.
struct MatchCase {
    const char* pszKey;
    const char* pszTemplate;
    const char* pszText;
    EMapMatch eExpected;
    const char* pszName; // expected display name on a match
};

// A key must cover the whole text and is matched case-sensitively. '?' takes one character, '\'
// makes the next character literal, and '*' takes characters up to the first occurrence of the
// next key character. A %-letter token captures text up to its terminator, or to the end if it is
// last. For "A*C" on "ABCC", '*' stops at the first C and the second C is left over, so there is
// no match. For "%a %b" on "x y z", %a takes "x" and %b takes "y z". In the escape case the
// template reads \%n is %n\\, which gives the literal "%n", then 7, then one backslash. A key
// error is reported before any comparison with the text, as "ZZ%a*" shows. A template error comes
// from a trailing '%' or a token the key does not capture.
TEST(NameMapMatching, KeysWildcardsCapturesAndTemplates) {
    const MatchCase cases[] = {
        {"ABC*", "Name", "ABCDEF", MAP_MATCH, "Name"},
        {"ABC*", "Name", "ABC", MAP_MATCH, "Name"},
        {"ABC*", "Name", "XABC", MAP_NO_MATCH, ""},
        {"ABC", "Name", "ABCD", MAP_NO_MATCH, ""},
        {"ABCD", "Name", "ABC", MAP_NO_MATCH, ""},
        {"abc", "Name", "ABC", MAP_NO_MATCH, ""},
        {"", "Empty", "", MAP_MATCH, "Empty"},
        {"", "Empty", "A", MAP_NO_MATCH, ""},
        // '*' stops at the first occurrence of the next key character; there is no backtracking.
        {"A*C", "x", "ABBC", MAP_MATCH, "x"},
        {"A*C", "x", "ABCD", MAP_NO_MATCH, ""},
        {"A*C", "x", "ABCC", MAP_NO_MATCH, ""},
        {"A*C", "x", "ABB", MAP_NO_MATCH, ""},
        {"A*\\?", "x", "AB?", MAP_MATCH, "x"},
        {"A?C", "x", "ABC", MAP_MATCH, "x"},
        {"A?C", "x", "AC", MAP_NO_MATCH, ""},
        {"A?", "x", "A", MAP_NO_MATCH, ""},
        {"A\\*B", "x", "A*B", MAP_MATCH, "x"},
        {"A\\*B", "x", "AxB", MAP_NO_MATCH, ""},
        {"XKRU-%v", "Model %v", "XKRU-12", MAP_MATCH, "Model 12"},
        {"%a-%b", "%b-%a", "12-34", MAP_MATCH, "34-12"},
        {"%a %b", "%b/%a", "x y z", MAP_MATCH, "y z/x"}, // the last capture runs to the end
        {"%a\\*x", "<%a>", "12*x", MAP_MATCH, "<12>"},   // escaped terminator
        {"%a-", "<%a>", "12", MAP_NO_MATCH, ""},         // terminator never found
        {"P%a", "[%a]", "P", MAP_MATCH, "[]"},           // empty capture at the end
        {"P%a:", "[%a]", "P:", MAP_MATCH, "[]"},
        {"%a%b", "%a|", "12%b", MAP_MATCH, "12|"}, // a '%' after a token is its terminator
        {"T-%n", "\\%n is %n\\\\", "T-7", MAP_MATCH, "%n is 7\\"},
        {"T-%n", " padded %n", "T-7", MAP_MATCH, " padded 7"},
        // Key errors: never match, whatever the text.
        {"%%", "x", "%%", MAP_KEY_ERROR, ""},
        {"A%*", "x", "A%*", MAP_KEY_ERROR, ""},
        {"%?x", "x", "ax", MAP_KEY_ERROR, ""},
        {"%\\x", "x", "ax", MAP_KEY_ERROR, ""},
        {"%a*", "x", "abc", MAP_KEY_ERROR, ""},
        {"%a?", "x", "abc", MAP_KEY_ERROR, ""},
        {"ZZ%a*", "x", "nothing alike", MAP_KEY_ERROR, ""},
        {"A%", "x", "A%", MAP_KEY_ERROR, ""},
        {"A\\", "x", "A\\", MAP_KEY_ERROR, ""},
        // Template errors.
        {"T-%n", "Name %", "T-7", MAP_TEMPLATE_ERROR, ""},
        {"T-%n", "Name %m", "T-7", MAP_TEMPLATE_ERROR, ""},
        {"T-7", "Name %n", "T-7", MAP_TEMPLATE_ERROR, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key '" << c.pszKey << "' text '" << c.pszText << "'");
        // The display name is seeded with "unchanged" to show that MatchAndBuild writes it only on
        // MAP_MATCH.
        CMapRecord record(c.pszKey, c.pszTemplate);
        std::string strName = "unchanged";
        EXPECT_EQ(record.MatchAndBuild(c.pszText, strName), c.eExpected);
        EXPECT_EQ(strName, c.eExpected == MAP_MATCH ? std::string(c.pszName) : std::string("unchanged"));
    }
}

// Find walks the records in order and returns the first one that both matches and builds a name.
// Records with key errors or template errors are passed over. For "ABCD", record 0 has a key
// error. Record 1 captures "D" in %n but its template uses %m, so it fails. Record 2 "ABC*" wins
// with "first", and "ABCD" in record 3 is never tried.
TEST(NameMapMatching, FirstUsableMatchWins) {
    CMapParser parser;
    ASSERT_EQ(parser.Parse("[ABC%x*][bad key]\n"
                           "[ABC%n][Template %m]\n"
                           "[ABC*][first]\n"
                           "[ABCD][second]\n"
                           "[Q-%n][Q %n]\n"),
              MAP_LOAD_OK);
    std::string strName;
    const CMapRecord* pRecord = parser.Find("ABCD", strName);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(strName, "first");
    EXPECT_EQ(pRecord, &parser.Records()[2]);

    pRecord = parser.Find("Q-17", strName);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(strName, "Q 17");
    // The returned record keeps the captures from its last match, keyed by the token including its
    // '%', here "%n" holding "17".
    EXPECT_EQ(pRecord->Tokens().at("%n"), "17");

    strName = "kept";
    // When nothing matches, Find returns nullptr and leaves the caller's name untouched.
    EXPECT_EQ(parser.Find("nothing", strName), nullptr);
    EXPECT_EQ(strName, "kept");
}

struct CodeCase {
    const char* pszCode;
    int nClass;
    std::uint32_t dwOutputType;
    const char* pszInterfaceName;
    bool bVOR;
};

// The table fixes how codes are read: case and leading spaces are ignored, "SDIM" gives Modbus,
// and the trailing V in "SDIV" and "WEBV" keeps their interface rather than making them voltage
// inputs. Only "VOR" sets bVOR. When several analog letters appear, the last in V, S, C, F order
// decides the output type. An empty, blank or unknown code gives INTERFACE_NONE and no name.
TEST(ProbeClassification, InterfaceCodes) {
    const CodeCase cases[] = {
        {"M", INTERFACE_MODBUS, OUTPUT_TYPE_NONE, "Modbus", false},
        {"SDI", INTERFACE_SDI12, OUTPUT_TYPE_NONE, "SDI-12", false},
        {"SDIM", INTERFACE_MODBUS, OUTPUT_TYPE_NONE, "Modbus", false},
        {"SDIV", INTERFACE_SDI12, OUTPUT_TYPE_NONE, "SDI-12", false},
        {"  web", INTERFACE_LOGGER, OUTPUT_TYPE_NONE, "Duon/Ovin", false},
        {"WEBV", INTERFACE_LOGGER, OUTPUT_TYPE_NONE, "Duon/Ovin", false},
        {"VOR", INTERFACE_LOGGER, OUTPUT_TYPE_NONE, "Duon/Ovin", true},
        {"vor", INTERFACE_LOGGER, OUTPUT_TYPE_NONE, "Duon/Ovin", true},
        {"V", INTERFACE_ANALOG, OUTPUT_TYPE_VOLTAGE, "Voltage", false},
        {"S", INTERFACE_ANALOG, OUTPUT_TYPE_VOLTAGE_2, "Voltage", false},
        {"c", INTERFACE_ANALOG, OUTPUT_TYPE_CURRENT, "Current", false},
        {"F", INTERFACE_ANALOG, OUTPUT_TYPE_FREQUENCY, "Freq", false},
        // Letters are applied in V, S, C, F order whatever their order in the code.
        {"VC", INTERFACE_ANALOG, OUTPUT_TYPE_CURRENT, "Current", false},
        {"CV", INTERFACE_ANALOG, OUTPUT_TYPE_CURRENT, "Current", false},
        {"FV", INTERFACE_ANALOG, OUTPUT_TYPE_FREQUENCY, "Freq", false},
        {"", INTERFACE_NONE, OUTPUT_TYPE_NONE, "", false},
        {"   ", INTERFACE_NONE, OUTPUT_TYPE_NONE, "", false},
        {"XYZ", INTERFACE_NONE, OUTPUT_TYPE_NONE, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code '" << c.pszCode << "'");
        // The struct is also seeded with a logger class, so the empty and unknown codes show that
        // the class is reset to none rather than kept.
        PROBECLASSSTRUCT probeClass;
        probeClass.bVOR = true; // must not survive from an earlier probe
        probeClass.nInterfaceClass = INTERFACE_LOGGER;
        CProbeClassifier::ApplyInterfaceCode(c.pszCode, probeClass);
        EXPECT_EQ(probeClass.nInterfaceClass, c.nClass);
        EXPECT_EQ(probeClass.dwOutputType, c.dwOutputType);
        EXPECT_EQ(probeClass.strInterfaceName, c.pszInterfaceName);
        EXPECT_EQ(probeClass.bVOR, c.bVOR);
    }
}

struct RangeCase {
    const char* pszCode;
    const char* pszRange;
    char chFormat;
    double dLow;
    double dHigh;
};

// The fourth field is read as "low,high", where each side is a number or a token captured by the
// key. Integer sides give format 'I' and decimal sides give 'D'. In these cases an F after a side,
// as in "0f" or "%kF", gives 'F'. A range that is missing, has no comma, uses an empty or
// uncaptured token, is not numeric, or is reversed or equal falls back to the defaults for its
// kind, with format 'D'.
TEST(ProbeClassification, OutputRanges) {
    const RangeCase cases[] = {
        {"C", "4,20", 'I', 4, 20},
        {"V", "0.5,2", 'D', 0.5, 2},
        {"F", "0f,5", 'F', 0, 5},
        {"F", "10,%kF", 'F', 10, 25}, // token value 25 from the type text
        {"V", "%k,%h", 'I', 25, 300},
        {"V", " 1 , 3 ", 'I', 1, 3},
        {"V", "-2.5,2.5", 'D', -2.5, 2.5},
        // Missing or unusable ranges fall back to the kind's defaults.
        {"C", "", 'D', 0, 20},
        {"F", "", 'D', 0.001, 20000},
        {"V", "", 'D', 0, 5},
        {"S", "", 'D', 0, 5},
        {"C", "5", 'D', 0, 20}, // no comma
        {"C", ",20", 'D', 0, 20},
        {"C", "4,", 'D', 0, 20},
        {"C", "%x,20", 'D', 0, 20}, // token the key did not capture
        {"C", "%%,20", 'D', 0, 20},
        {"C", "4,%", 'D', 0, 20},
        {"C", "%e,20", 'D', 0, 20}, // captured but empty
        {"C", "four,20", 'D', 0, 20},
        {"C", "4mA,20", 'D', 0, 20},
        {"C", "1,2,3", 'D', 0, 20}, // high text "2,3"
        {"C", "20,4", 'D', 0, 20},  // reversed
        {"C", "4,4", 'D', 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.pszCode << " range '" << c.pszRange << "'");
        CMapParser parser;
        ASSERT_EQ(
            parser.Parse(std::string("[P-%k-%h-%e][Probe][") + c.pszCode + "][" + c.pszRange + "][note]\n"),
            MAP_LOAD_OK);
        std::string strIdentification = "P-25-300-";
        PROBECLASSSTRUCT probeClass;
        EXPECT_TRUE(CProbeClassifier::Classify(parser, strIdentification, probeClass));
        EXPECT_EQ(probeClass.outputRange.chFormat, c.chFormat);
        EXPECT_DOUBLE_EQ(probeClass.outputRange.dLow, c.dLow);
        EXPECT_DOUBLE_EQ(probeClass.outputRange.dHigh, c.dHigh);
        // The fifth field becomes the output text of an analog probe.
        EXPECT_EQ(probeClass.strOutputText, "note");
    }
}

// On a match, Classify replaces the identification with the built name, after removing its leading
// spaces and tabs. Classify returns true only for analog probes. A 600-character name is cut to
// IDENTIFICATION_MAX, so the check assumes that limit is below 600.
TEST(ProbeClassification, DisplayNameReplacesIdentification) {
    CMapParser parser;
    const std::string strLong(600, 'x');
    ASSERT_EQ(parser.Parse("[MB-%n][  \tModbus unit %n][ M][1,2][ignored]\n"
                           "[LONG*][" +
                           strLong +
                           "][WEB]\n"
                           "[PLAIN][Plain probe]\n"),
              MAP_LOAD_OK);

    std::string strIdentification = "MB-3";
    PROBECLASSSTRUCT probeClass;
    // The code " M" still gives Modbus despite its leading space. Because that is not analog,
    // Classify returns false even though the record matched.
    EXPECT_FALSE(CProbeClassifier::Classify(parser, strIdentification, probeClass)); // not analog
    EXPECT_EQ(strIdentification, "Modbus unit 3");
    EXPECT_EQ(probeClass.nInterfaceClass, INTERFACE_MODBUS);
    EXPECT_TRUE(probeClass.bMatched);
    EXPECT_TRUE(probeClass.strOutputText.empty()); // range and text belong to analog probes only

    strIdentification = "LONG probe";
    EXPECT_FALSE(CProbeClassifier::Classify(parser, strIdentification, probeClass));
    EXPECT_EQ(strIdentification.size(), IDENTIFICATION_MAX);

    // Matched without a code: renamed but unclassified.
    strIdentification = "PLAIN";
    EXPECT_FALSE(CProbeClassifier::Classify(parser, strIdentification, probeClass));
    EXPECT_EQ(strIdentification, "Plain probe");
    EXPECT_TRUE(probeClass.bMatched);
    EXPECT_EQ(probeClass.nInterfaceClass, INTERFACE_NONE);

    // No match: the identification stays and an earlier classification is not kept.
    probeClass.nInterfaceClass = INTERFACE_ANALOG;
    probeClass.bVOR = true;
    strIdentification = "Unknown 9";
    EXPECT_FALSE(CProbeClassifier::Classify(parser, strIdentification, probeClass));
    EXPECT_EQ(strIdentification, "Unknown 9");
    EXPECT_FALSE(probeClass.bMatched);
    EXPECT_EQ(probeClass.nInterfaceClass, INTERFACE_NONE);
    EXPECT_FALSE(probeClass.bVOR);
}

// This overload loads the file from its path and reports the load result through nLoad, which is
// seeded with -1 to show it gets written. On failure, the identification and class keep their
// unclassified state.
TEST(ProbeClassification, MissingFileLeavesProbeUnclassified) {
    std::string strIdentification = "Mirelda LGR-12 Logger";
    PROBECLASSSTRUCT probeClass;
    int nLoad = -1;
    EXPECT_FALSE(
        CProbeClassifier::Classify("/nonexistent/Mirelda.nme", strIdentification, probeClass, nLoad));
    EXPECT_EQ(nLoad, MAP_LOAD_OPEN_FAILED);
    EXPECT_EQ(strIdentification, "Mirelda LGR-12 Logger");
    EXPECT_EQ(probeClass.nInterfaceClass, INTERFACE_NONE);
}

// VENDRIX_SOURCE_DIR must be a string literal defined by the build, because it is joined to the
// path by literal concatenation.
const std::string SHIPPED_MAP = VENDRIX_SOURCE_DIR "/data/Mirelda.nme";

// Checks every shipped key with KeyIsValid, and every template token against the text of its key.
TEST(ShippedNameMap, EveryRecordIsUsable) {
    CMapParser parser;
    ASSERT_EQ(parser.Load(SHIPPED_MAP), MAP_LOAD_OK);
    ASSERT_FALSE(parser.Records().empty());
    for (const CMapRecord& record : parser.Records()) {
        SCOPED_TRACE(record.Key());
        EXPECT_TRUE(CMapRecord::KeyIsValid(record.Key()));
        // Every token the template uses must be one the key captures, or the record never matches.
        const std::string& strTemplate = record.Template();
        // The i + 1 bound leaves a lone '%' or '\' in the last position unexamined. A backslash
        // skips the next character, so an escaped '%' is not taken for a token.
        for (std::size_t i = 0; i + 1 < strTemplate.size(); ++i) {
            if (strTemplate[i] == '\\') {
                ++i;
            } else if (strTemplate[i] == '%') {
                // substr(i, 2) is the '%' and its letter, looked up as plain text anywhere in the
                // key.
                EXPECT_NE(record.Key().find(strTemplate.substr(i, 2)), std::string::npos) << strTemplate;
                ++i;
            }
        }
    }
}

struct ShippedCase {
    const char* pszTypeText;
    const char* pszDisplayName;
    int nClass;
    std::uint32_t dwOutputType;
    bool bVOR;
    char chFormat;
    double dLow;
    double dHigh;
};

// Runs known type texts through the shipped file. The display name may differ from the type text,
// and the range is compared only for analog probes.
TEST(ShippedNameMap, ClassifiesKnownTypes) {
    const ShippedCase cases[] = {
        // The simulator's profiles.
        {"Mirelda LGR-12 Logger", "Mirelda LGR-12 Logger", INTERFACE_LOGGER, OUTPUT_TYPE_NONE, false, 0, 0,
         0},
        // A current loop's range holds its error levels (3.5 to 3.6 mA, 21 to 22 mA) with decimals.
        {"Mirelda AOC-4 Analog", "Mirelda AOC-4 Analog", INTERFACE_ANALOG, OUTPUT_TYPE_CURRENT, false, 'D',
         3.5, 22},
        {"Mirelda MBS-6 Modbus", "Mirelda MBS-6 Modbus", INTERFACE_MODBUS, OUTPUT_TYPE_NONE, false, 0, 0, 0},
        {"Mirelda BAS-1", "Mirelda BAS-1", INTERFACE_NONE, OUTPUT_TYPE_NONE, false, 0, 0, 0},
        // The other interface kinds the file covers.
        {"Mirelda VRL-3 Remote", "Mirelda VRL-3 Remote Logger", INTERFACE_LOGGER, OUTPUT_TYPE_NONE, true, 0,
         0, 0},
        {"Mirelda SDX-2 Interface", "Mirelda SDX-2 SDI-12", INTERFACE_SDI12, OUTPUT_TYPE_NONE, false, 0, 0,
         0},
        {"Mirelda AOV-2 Analog", "Mirelda AOV-2 Analog", INTERFACE_ANALOG, OUTPUT_TYPE_VOLTAGE, false, 'D', 0,
         2.5},
        {"Mirelda AOS-4 Analog", "Mirelda AOS-4 Analog", INTERFACE_ANALOG, OUTPUT_TYPE_VOLTAGE_2, false, 'I',
         0, 10},
        {"Mirelda AOF-2 kHz", "Mirelda AOF 2 kHz Frequency", INTERFACE_ANALOG, OUTPUT_TYPE_FREQUENCY, false,
         'F', 100, 2000},
        {"Mirelda AOF-D1 Analog", "Mirelda AOF Frequency", INTERFACE_ANALOG, OUTPUT_TYPE_FREQUENCY, false,
         'D', 0.001, 20000},
    };
    CMapParser parser;
    ASSERT_EQ(parser.Load(SHIPPED_MAP), MAP_LOAD_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszTypeText);
        std::string strIdentification = c.pszTypeText;
        PROBECLASSSTRUCT probeClass;
        // Classify must return true exactly when the expected class is analog.
        EXPECT_EQ(CProbeClassifier::Classify(parser, strIdentification, probeClass),
                  c.nClass == INTERFACE_ANALOG);
        EXPECT_TRUE(probeClass.bMatched);
        EXPECT_EQ(strIdentification, c.pszDisplayName);
        EXPECT_EQ(probeClass.nInterfaceClass, c.nClass);
        EXPECT_EQ(probeClass.dwOutputType, c.dwOutputType);
        EXPECT_EQ(probeClass.bVOR, c.bVOR);
        if (c.nClass == INTERFACE_ANALOG) {
            EXPECT_EQ(probeClass.outputRange.chFormat, c.chFormat);
            EXPECT_DOUBLE_EQ(probeClass.outputRange.dLow, c.dLow);
            EXPECT_DOUBLE_EQ(probeClass.outputRange.dHigh, c.dHigh);
        }
    }
}

// Locate prefers the file beside the executable, then the one in the data folder. When neither
// exists, it returns the path beside the executable so that the resulting error names it.
TEST(DataFilePath, BesideExecutableThenInstalledFolder) {
    const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "vendrix_data_path";
    // Removing the tree first keeps files left by an earlier run from changing which candidate
    // exists.
    std::filesystem::remove_all(root);
    const std::filesystem::path exeDir = root / "bin";
    const std::filesystem::path dataDir = root / "share";
    std::filesystem::create_directories(exeDir);
    std::filesystem::create_directories(dataDir);

    // Neither: the path beside the executable, so the failure names it.
    EXPECT_EQ(CDataFilePath::Locate(exeDir.string(), "Mirelda.nme", dataDir.string()),
              (exeDir / "Mirelda.nme").string());

    // Only the data folder holds the file at this point, so it is chosen.
    std::ofstream(dataDir / "Mirelda.nme") << "[a]\n";
    EXPECT_EQ(CDataFilePath::Locate(exeDir.string(), "Mirelda.nme", dataDir.string()),
              (dataDir / "Mirelda.nme").string());

    std::ofstream(exeDir / "Mirelda.nme") << "[b]\n";
    // With both copies present, the executable's copy wins, and a trailing '/' on the folder gives
    // the same path.
    EXPECT_EQ(CDataFilePath::Locate(exeDir.string() + "/", "Mirelda.nme", dataDir.string()),
              (exeDir / "Mirelda.nme").string());

    // A folder of that name is not a data file.
    std::filesystem::create_directories(exeDir / "Mirelda.ini");
    std::ofstream(dataDir / "Mirelda.ini") << "[Modem]\n";
    // The executable folder holds a directory named Mirelda.ini, which is skipped, so the regular
    // file in the data folder is chosen.
    EXPECT_EQ(CDataFilePath::Locate(exeDir.string(), "Mirelda.ini", dataDir.string()),
              (dataDir / "Mirelda.ini").string());

    // Without a data folder: "../share/vendrix" from the executable, as an installation under any
    // prefix has it.
    const std::filesystem::path shareDir = root / "share" / "vendrix";
    std::filesystem::create_directories(shareDir);
    std::ofstream(shareDir / "Mirelda.ini") << "[Modem]\n";
    // With no data folder given, the fallback is "../share/vendrix" beside the executable,
    // returned without normalising the "..".
    EXPECT_EQ(CDataFilePath::Locate(exeDir.string(), "Mirelda.ini"),
              (exeDir / "../share/vendrix/Mirelda.ini").string());

    std::filesystem::remove_all(root);

    // Both sides are canonicalised because the two strings may spell the same folder differently.
    EXPECT_EQ(std::filesystem::canonical(CDataFilePath::ExecutableFolder()),
              std::filesystem::canonical(VENDRIX_BIN_DIR));
}

} // namespace
