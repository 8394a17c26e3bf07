/*
 * Reads a configuration text file into probe records, or reports the first bad line by number.
 * Open reads a regular file of at most MAX_FILE_BYTES into lines, and SetText does the same for
 * text in memory. Parse then walks the lines and switches section at each exact header line. Each
 * data line goes to its section's parser, which fills a working copy through a CConfigLineCheck.
 * The members are replaced only when every line has passed, so a failed Parse changes nothing, and
 * Configuration returns the last successful result. The constructor's starting records supply the
 * values of columns a file does not hold.
 */
#include "model/CConfigurationReader.h"

#include "model/CPasswordCodec.h"
#include "model/ConfigFields.h"
#include "util/CNumberText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReplaceFirst(std::string strText, std::string_view svToken, std::string_view svValue) {
    // Only the first occurrence is replaced. A text without the token comes back unchanged.
    const std::size_t nPos = strText.find(svToken);
    if (nPos != std::string::npos)
        strText.replace(nPos, svToken.size(), svValue);
    return strText;
}

std::string LineText(const char* pszFormat, int nLine) {
    return ReplaceFirst(pszFormat, "%i", CNumberText::FormatInt(nLine));
}

// "%i" is the line; every "%s" takes the next of the texts.
std::string LineText(const char* pszFormat, int nLine, std::initializer_list<std::string_view> asvTexts) {
    // For example, two "%s" and the texts {"Depth", "abc"} take the two texts in order. Texts
    // beyond the last "%s" are dropped, and a "%s" left without a text stays as it is.
    std::string strText = LineText(pszFormat, nLine);
    std::size_t nFrom = 0;
    for (std::string_view sv : asvTexts) {
        const std::size_t nPos = strText.find("%s", nFrom);
        if (nPos == std::string::npos)
            break;
        strText.replace(nPos, 2, sv);
        nFrom = nPos + sv.size(); // a value holding "%s" is not filled in again
    }
    return strText;
}

std::string PathText(const char* pszFormat, const std::string& strPath, std::string_view svDetail = {}) {
    // The first "%s" takes the path and the second takes the detail. The detail is empty when none
    // is given.
    return ReplaceFirst(ReplaceFirst(pszFormat, "%s", strPath), "%s", svDetail);
}

std::string ErrnoText(int nError) {
    // Turns an errno value into its standard message, for example ENOENT into the text the C
    // library gives for a missing file.
    return std::generic_category().message(nError);
}

std::string_view TrimRight(std::string_view sv) {
    while (!sv.empty() && CNumberText::IsBlank(sv.back()))
        sv.remove_suffix(1);
    return sv;
}

std::string_view Trim(std::string_view sv) {
    // Both results are views into the caller's text, so that text must outlive them.
    sv = TrimRight(sv);
    while (!sv.empty() && CNumberText::IsBlank(sv.front()))
        sv.remove_prefix(1);
    return sv;
}

bool IsBlankLine(std::string_view svLine) {
    return Trim(svLine).empty();
}

// A damaged text can hold any byte; a message shows at most a short, printable part of it.
std::string Shown(std::string_view sv) {
    std::string strShown;
    // At most 24 characters are kept, and bytes outside printable ASCII become '?'. A 30-byte text
    // shows as its first 24 characters followed by "...".
    for (char c : sv.substr(0, 24))
        strShown += c >= ' ' && c <= '~' ? c : '?';
    if (sv.size() > 24)
        strShown += "...";
    return strShown;
}

std::vector<std::string_view> Words(std::string_view svLine) {
    // Runs of blanks separate words, so leading, trailing and repeated blanks make no empty words,
    // and a blank line gives none. The words are views into svLine.
    std::vector<std::string_view> asvWords;
    std::size_t nPos = 0;
    while (nPos < svLine.size()) {
        while (nPos < svLine.size() && CNumberText::IsBlank(svLine[nPos]))
            ++nPos;
        const std::size_t nStart = nPos;
        while (nPos < svLine.size() && !CNumberText::IsBlank(svLine[nPos]))
            ++nPos;
        if (nPos > nStart)
            asvWords.push_back(svLine.substr(nStart, nPos - nStart));
    }
    return asvWords;
}

} // namespace

// The column-by-column reading of one line: each value must be the whole of its column and one the
// record can hold. The first problem is kept, naming the line and the column.
class CConfigLineCheck {
public:
    // One check serves one line. m_nLine counts from one and goes into every message.
    explicit CConfigLineCheck(int nLine) : m_nLine(nLine) {}

    bool Ok() const { return m_strError.empty(); }
    const std::string& Error() const { return m_strError; }

    void Fail(std::string strError) {
        // Only the first problem is kept. Every column can still be read, and the parser tests Ok
        // once at the end.
        if (m_strError.empty())
            m_strError = std::move(strError);
    }

    bool Integer(std::string_view svColumn, std::string_view svText, long long llLow, long long llHigh,
                 long long& llValue) {
        // Once the line has failed, later reads do nothing and leave their targets untouched.
        if (!Ok())
            return false;
        std::size_t nUsed = 0;
        long long llRead = 0;
        // The number must take up the whole text. "12a" scans 2 of its 3 characters and is
        // reported as not a number.
        if (svText.empty() || !CNumberText::ScanInteger(svText, llRead, &nUsed) || nUsed != svText.size()) {
            Fail(LineText(CONFIG_COLUMN_NOT_NUMBER_TEXT, m_nLine, {svColumn, Shown(svText)}));
            return false;
        }
        // Both limits are inclusive. llValue is written only when the text passes.
        if (llRead < llLow || llRead > llHigh) {
            Fail(LineText(CONFIG_COLUMN_RANGE_TEXT, m_nLine,
                          {svColumn, Shown(svText),
                           CNumberText::FormatInt(llLow) + " to " + CNumberText::FormatInt(llHigh)}));
            return false;
        }
        llValue = llRead;
        return true;
    }

    template <typename T> bool Integer(std::string_view svColumn, std::string_view svText, T& value) {
        long long llValue = 0;
        // The range comes from T itself. For std::uint8_t, "256" fails with "0 to 255" in the
        // message, and the target keeps its value.
        if (!Integer(svColumn, svText, static_cast<long long>(std::numeric_limits<T>::min()),
                     static_cast<long long>(std::numeric_limits<T>::max()), llValue))
            return false;
        value = static_cast<T>(llValue);
        return true;
    }

    // A finite number, within the limits when they are given.
    bool Decimal(std::string_view svColumn, std::string_view svText, float& fValue,
                 float fLow = -std::numeric_limits<float>::max(),
                 float fHigh = std::numeric_limits<float>::max(),
                 std::string_view svRange = "a finite number") {
        if (!Ok())
            return false;
        std::size_t nUsed = 0;
        float fRead = 0.0f;
        if (svText.empty() || !CNumberText::ScanFloat(svText, fRead, &nUsed) || nUsed != svText.size()) {
            Fail(LineText(CONFIG_COLUMN_NOT_NUMBER_TEXT, m_nLine, {svColumn, Shown(svText)}));
            return false;
        }
        // NaN and infinity are refused even with the default limits. svRange is the wording the
        // message gives for the allowed range.
        if (!std::isfinite(fRead) || fRead < fLow || fRead > fHigh) {
            Fail(LineText(CONFIG_COLUMN_RANGE_TEXT, m_nLine, {svColumn, Shown(svText), svRange}));
            return false;
        }
        fValue = fRead;
        return true;
    }

    int Line() const { return m_nLine; }

private:
    int m_nLine;
    std::string m_strError;
};

namespace {

using LineCheck = CConfigLineCheck;

// A line of blank-separated columns: exactly the titles' count, or between nRequired and it.
bool CountWords(LineCheck& check, const std::vector<std::string_view>& asvWords, std::size_t nRequired,
                std::size_t nMost, const char* pszFirstMissing) {
    // Sensor and output lines report a short line before calling CountWords. For them the cut
    // branch is never reached, and their empty column name is never shown.
    if (asvWords.size() < nRequired) {
        check.Fail(LineText(CONFIG_LINE_CUT_TEXT, check.Line(), {pszFirstMissing}));
        return false;
    }
    if (asvWords.size() > nMost) {
        check.Fail(LineText(CONFIG_LINE_TOO_MANY_TEXT, check.Line()));
        return false;
    }
    return true;
}

// A fixed-position line: each column is cut at its place, and the blank that parts it from the next
// must be there, or a value wider than its column has pushed the rest out of place.
template <std::size_t N> class FixedColumns {
public:
    // Holds references to the line, the column table and the check, so all three must outlive the
    // FixedColumns.
    FixedColumns(std::string_view svLine, const CONFIGCOLUMNSTRUCT (&aColumns)[N], LineCheck& check)
        : m_svLine(svLine), m_aColumns(aColumns), m_check(check) {}

    // The column's text, trimmed on the right; the line must reach the column's start.
    std::string_view Text(std::size_t nColumn) {
        const std::size_t nStart = ConfigColumnStart(m_aColumns, nColumn);
        // nEnd is the position just past the column's width, where the next column's blank or the
        // line's end should be.
        const std::size_t nEnd = nStart + m_aColumns[nColumn].nWidth; // the separating blank
        // A line that ends before the column starts has been cut. A non-blank just before the
        // start means the previous column ran over its width. A line ending exactly at the start
        // gives an empty column rather than a failure.
        if (m_svLine.size() < nStart || (nStart > 0 && !CNumberText::IsBlank(m_svLine[nStart - 1]))) {
            if (m_svLine.size() < nStart)
                m_check.Fail(LineText(CONFIG_LINE_CUT_TEXT, m_check.Line(), {m_aColumns[nColumn].pszTitle}));
            else
                m_check.Fail(
                    LineText(CONFIG_COLUMN_WIDER_TEXT, m_check.Line(), {m_aColumns[nColumn - 1].pszTitle}));
            return {};
        }
        // Only the last column looks past its width, because text there would be an extra column.
        // An inner column's overflow is caught by the next column's own check.
        if (nEnd < m_svLine.size() && !CNumberText::IsBlank(m_svLine[nEnd]) && nColumn + 1 == N) {
            m_check.Fail(LineText(CONFIG_LINE_TOO_MANY_TEXT, m_check.Line()));
            return {};
        }
        // The cut stops at the width even when the line ends earlier. Leading blanks stay, and
        // only Number removes them.
        return TrimRight(
            m_svLine.substr(nStart, std::min(m_aColumns[nColumn].nWidth, m_svLine.size() - nStart)));
    }

    std::string_view Number(std::size_t nColumn) { return Trim(Text(nColumn)); }

private:
    std::string_view m_svLine;
    const CONFIGCOLUMNSTRUCT (&m_aColumns)[N];
    LineCheck& m_check;
};

bool Printable(std::string_view sv) {
    // Allows bytes from space to '~' only. An empty text counts as printable.
    return std::all_of(sv.begin(), sv.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// The order the writer puts the sections in; a file holds them in this order, each at most once.
constexpr ESection SECTION_ORDER[] = {SECTION_SENSORS, SECTION_SUPPLY,   SECTION_ANALOG_OUTPUTS,
                                      SECTION_MODBUS,  SECTION_INTERNET, SECTION_NETWORK,
                                      SECTION_KAVRI,   SECTION_CLOCK,    SECTION_PROBE};

int PlaceOf(ESection eSection) {
    // Gives the section's place in SECTION_ORDER, or -1 for a section not listed there. The
    // sensors come first, so any listed section may follow the sensor rows.
    for (std::size_t i = 0; i < std::size(SECTION_ORDER); ++i)
        if (SECTION_ORDER[i] == eSection)
            return static_cast<int>(i);
    return -1;
}

// The first column title of a section: its title line starts with it.
std::string_view FirstTitle(ESection eSection) {
    switch (eSection) {
    case SECTION_ANALOG_OUTPUTS:
        return CONFIG_OUTPUT_COLUMNS[0].pszTitle;
    case SECTION_MODBUS:
        return CONFIG_MODBUS_COLUMNS[0].pszTitle;
    case SECTION_INTERNET:
        return CONFIG_INTERNET_COLUMNS[0].pszTitle;
    case SECTION_NETWORK:
        return CONFIG_NETWORK_COLUMNS[0].pszTitle;
    case SECTION_SUPPLY:
        return CONFIG_SUPPLY_COLUMNS[0].pszTitle;
    case SECTION_CLOCK:
        return CONFIG_CLOCK_TITLE;
    case SECTION_KAVRI:
        return CONFIG_KAVRI_COLUMNS[0].pszTitle;
    case SECTION_PROBE:
        return "Addr";
    case SECTION_SENSORS:
        break;
    }
    return {};
}

// Reads the file columns a plain-columns section's field table names, each into its member; columns
// beyond the line's words keep the record's value (older files end early). An entry of a list is
// an index (0 to 254), any other field takes what its member can hold.
template <typename R, std::size_t N, std::size_t M>
void ReadIntegerColumns(LineCheck& check, const std::array<CONFIGFIELDSTRUCT<R>, N>& aFields,
                        const CONFIGCOLUMNSTRUCT (&aColumns)[M],
                        const std::vector<std::string_view>& asvWords, R& record) {
    // A negative column marks a field the file does not hold. A column beyond the line's words is
    // one an older file lacks, and its member keeps the record's value.
    for (const CONFIGFIELDSTRUCT<R>& field : aFields) {
        if (field.nColumn < 0 || static_cast<std::size_t>(field.nColumn) >= asvWords.size())
            continue;
        const std::string_view svTitle = aColumns[field.nColumn].pszTitle;
        const std::string_view svText = asvWords[static_cast<std::size_t>(field.nColumn)];
        std::visit(
            [&](auto pMember) {
                using T = std::remove_cvref_t<decltype(record.*pMember)>;
                // Members that are not integers are skipped here. ParseModbusLine statically
                // asserts that its table has none.
                if constexpr (std::is_integral_v<T>) {
                    long long llIndex = 0;
                    // A list entry is stored as its index and must lie between 0 and 254. Any
                    // other integer takes the full range of its member's type.
                    if (field.pList == nullptr)
                        check.Integer(svTitle, svText, record.*pMember);
                    else if (check.Integer(svTitle, svText, 0, 254, llIndex))
                        record.*pMember = static_cast<T>(llIndex);
                }
            },
            field.member);
    }
}

// Whether every field of a table is a whole number (what ReadIntegerColumns reads).
template <typename R, std::size_t N>
constexpr bool AllIntegerFields(const std::array<CONFIGFIELDSTRUCT<R>, N>& aFields) {
    // Because this is constexpr it can be used in a static_assert, so a table with a member
    // outside these four types fails to compile instead of being skipped silently.
    return std::ranges::all_of(aFields, [](const CONFIGFIELDSTRUCT<R>& field) {
        return std::holds_alternative<std::uint8_t R::*>(field.member) ||
               std::holds_alternative<std::uint16_t R::*>(field.member) ||
               std::holds_alternative<std::int32_t R::*>(field.member) ||
               std::holds_alternative<std::uint32_t R::*>(field.member);
    });
}

} // namespace

CConfigurationReader::CConfigurationReader(const MODBUSSETTINGSSTRUCT* pModbus,
                                           const INTERNETSETTINGSSTRUCT* pInternet,
                                           const NETWORKSETTINGSSTRUCT* pNetwork,
                                           const KAVRISETTINGSSTRUCT* pKavri, bool bOvin, bool bVor)
    : m_bOvin(bOvin), m_bVor(bVor) {
    // A null pointer means the probe has no such page, and that record stays absent. The copies
    // are kept as m_start* so that every Parse starts again from them.
    if (pModbus != nullptr)
        m_startModbus = *pModbus;
    if (pInternet != nullptr)
        m_startInternet = *pInternet;
    if (pNetwork != nullptr)
        m_startNetwork = *pNetwork;
    if (pKavri != nullptr)
        m_startKavri = *pKavri;
    m_modbus = m_startModbus;
    m_internet = m_startInternet;
    m_network = m_startNetwork;
    m_kavri = m_startKavri;
    // Maps each section's exact header text, from section 1 onward, to its section. The lookup in
    // ParseLines compares whole lines, so a header with blanks around it is not recognised as one.
    for (int i = 1; i < SECTION_COUNT; ++i) {
        const auto eSection = static_cast<ESection>(i);
        m_mapSections.emplace(std::string(ConfigSectionHeader(eSection)), eSection);
    }
}

std::vector<std::string> CConfigurationReader::SplitLines(std::string_view svText) {
    // Splits at '\n' and drops one '\r' before it. "a\r\nb\n" gives {"a", "b"}, with no empty line
    // after the final newline, while "a\n\nb" keeps its empty middle line. An empty text gives no
    // lines.
    std::vector<std::string> astrLines;
    std::size_t nStart = 0;
    while (nStart < svText.size()) {
        std::size_t nEnd = svText.find('\n', nStart);
        const std::size_t nNext = nEnd == std::string_view::npos ? svText.size() : nEnd + 1;
        if (nEnd == std::string_view::npos)
            nEnd = svText.size();
        else if (nEnd > nStart && svText[nEnd - 1] == '\r')
            --nEnd;
        astrLines.emplace_back(svText.substr(nStart, nEnd - nStart));
        nStart = nNext;
    }
    return astrLines;
}

void CConfigurationReader::SetText(std::string_view svText) {
    // The text replaces whatever lines were held before. m_strPath is left as it was, and messages
    // name it.
    try {
        m_astrLines = SplitLines(svText);
    } catch (const std::exception&) {
        m_astrLines.clear(); // Parse then reports an empty file rather than half of one
    }
}

bool CConfigurationReader::Open(const std::string& strPath) {
    // The error, the path and the lines are reset first, so a failed open leaves no lines from an
    // earlier file for Parse to use.
    ClearError();
    m_nErrorLine = 0;
    m_strPath = strPath;
    m_astrLines.clear();
    try {
        // Non-blocking, so a FIFO without a writer cannot hang the open; it is refused just below.
        const int nFd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (nFd < 0)
            return Fail(PathText(CONFIG_OPEN_FAILED_TEXT, strPath, ErrnoText(errno)));
        // Closes the descriptor on every return below, including when an exception leaves the
        // block.
        struct FdCloser {
            int nFd;
            ~FdCloser() { ::close(nFd); }
        } closer{nFd};

        struct stat st {};
        if (::fstat(nFd, &st) != 0)
            return Fail(PathText(CONFIG_READ_FAILED_TEXT, strPath, ErrnoText(errno)));
        // Directories, devices and FIFOs are refused here, before anything is read from them.
        if (!S_ISREG(st.st_mode))
            return Fail(PathText(CONFIG_NOT_REGULAR_TEXT, strPath));
        // The size from fstat is checked before the buffer is allocated, so an oversized file
        // allocates nothing.
        if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > MAX_FILE_BYTES)
            return Fail(PathText(CONFIG_TOO_LARGE_TEXT, strPath));

        // Read one byte past the limit, so a file that grew since fstat is still caught.
        std::string strText(MAX_FILE_BYTES + 1, '\0');
        std::size_t nHave = 0;
        // Reads until the buffer is full or end of file. A read interrupted by a signal (EINTR) is
        // retried.
        while (nHave < strText.size()) {
            const ssize_t nRead = ::read(nFd, strText.data() + nHave, strText.size() - nHave);
            if (nRead < 0) {
                if (errno == EINTR)
                    continue;
                return Fail(PathText(CONFIG_READ_FAILED_TEXT, strPath, ErrnoText(errno)));
            }
            if (nRead == 0)
                break;
            nHave += static_cast<std::size_t>(nRead);
        }
        // Getting more than MAX_FILE_BYTES means the file grew after fstat. It is refused, not cut
        // short.
        if (nHave > MAX_FILE_BYTES)
            return Fail(PathText(CONFIG_TOO_LARGE_TEXT, strPath));
        strText.resize(nHave);
        SetText(strText);
        return true;
    } catch (const std::exception& e) {
        m_astrLines.clear();
        return Fail(PathText(CONFIG_READER_FAULT_TEXT, strPath, e.what()));
    }
}

bool CConfigurationReader::Load(const std::string& strPath) {
    // Parse runs only when Open succeeded.
    return Open(strPath) && Parse();
}

bool CConfigurationReader::Parse() {
    ClearError();
    m_nErrorLine = 0;
    // ParseLines assigns the members only at its end, so any exception caught here leaves them all
    // as they were.
    try {
        return ParseLines();
    } catch (const std::exception& e) {
        return Fail(PathText(CONFIG_READER_FAULT_TEXT, m_strPath, e.what()));
    }
}

bool CConfigurationReader::ParseLines() {
    // Only a text with no lines at all fails here. A single blank line gets past this and is
    // refused later as holding nothing.
    if (m_astrLines.empty())
        return Fail(PathText(CONFIG_EMPTY_FILE_TEXT, m_strPath));

    // Work on a copy so that a failing line leaves every record as it was.
    CONFIGFILESTRUCT config;
    // The four page records start from the constructor's copies. The supply, power-logging and
    // clock records start from the current members, which may hold a value a caller set or the
    // result of an earlier Parse.
    config.modbus = m_startModbus;
    config.internet = m_startInternet;
    config.network = m_startNetwork;
    config.kavri = m_startKavri;
    config.supply = m_supply;
    config.powerLog = m_powerLog;
    config.clockInterval = m_clockInterval;
    std::vector<std::string> astrLog;
    // For each section, the line number of its first data line, or 0 while it has none. The
    // one-line sections use it to refuse a second data line.
    std::array<int, SECTION_COUNT> anDataLines{};

    // Only the first line is upper-cased, in ASCII, so the version mark is found whatever its
    // case.
    std::string strFirst = m_astrLines.front();
    for (char& c : strFirst) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    // A titled file starts with the title, the separator and the sensor column titles.
    std::size_t nIndex = strFirst.find(CONFIG_VERSION_MARK) != std::string::npos ? 3 : 1;

    // Records the failing line for the caller as well as the message.
    auto fail = [this](int nLine, std::string strError) {
        m_nErrorLine = nLine;
        return Fail(std::move(strError));
    };
    auto header = [](ESection eSection) { return std::string(ConfigSectionHeader(eSection)); };
    // A section of one line of values that has none is a damaged file, not an empty setting.
    auto sectionDone = [&](ESection eSection, int nHeaderLine) {
        // Sensors and outputs may have no rows. Any other section with a header but no data line
        // fails at its header line.
        return eSection == SECTION_SENSORS || eSection == SECTION_ANALOG_OUTPUTS ||
               anDataLines[eSection] != 0 ||
               fail(nHeaderLine, LineText(CONFIG_SECTION_EMPTY_TEXT, nHeaderLine, {header(eSection)}));
    };

    // Lines before the first header are sensor rows. nSectionLine is 0 because that part has no
    // header line.
    ESection eSection = SECTION_SENSORS;
    int nSectionLine = 0;
    std::array<bool, SECTION_COUNT> abSeen{};
    for (; nIndex < m_astrLines.size(); ++nIndex) {
        const std::string& strLine = m_astrLines[nIndex];
        const int nLine = static_cast<int>(nIndex + 1);
        const auto itHeader = m_mapSections.find(strLine);
        if (itHeader != m_mapSections.end()) {
            const ESection eNext = itHeader->second;
            // The section being left must be complete before the next one starts.
            if (!sectionDone(eSection, nSectionLine))
                return false;
            if (abSeen[eNext])
                return fail(nLine, LineText(CONFIG_SECTION_TWICE_TEXT, nLine, {header(eNext)}));
            // Sections must follow SECTION_ORDER. A Modbus header (place 3) after a network header
            // (place 5) fails.
            if (PlaceOf(eNext) < PlaceOf(eSection))
                return fail(nLine, LineText(CONFIG_SECTION_ORDER_TEXT, nLine, {header(eNext)}));
            // The column titles follow the header; without them the header's lines are out of step.
            const std::string_view svTitle = FirstTitle(eNext);
            // The next line, trimmed, must begin with the section's first column title. A header
            // on the last line has no titles and fails on the line after it.
            const bool bTitles = nIndex + 1 < m_astrLines.size() &&
                                 Trim(m_astrLines[nIndex + 1]).substr(0, svTitle.size()) == svTitle;
            if (!bTitles)
                return fail(nLine + 1, LineText(CONFIG_SECTION_TITLES_TEXT, nLine + 1, {header(eNext)}));
            abSeen[eNext] = true;
            eSection = eNext;
            nSectionLine = nLine;
            // Together with the loop's own increment, this skips the column titles line.
            ++nIndex; // the column titles
            continue;
        }
        // Every line of the analog output block must be an output. Elsewhere a blank line carries
        // nothing: reading it as data would reset a section's values to their defaults.
        if (eSection != SECTION_ANALOG_OUTPUTS && IsBlankLine(strLine))
            continue;
        // A header this reader does not know (or one with something around it) is a damaged file:
        // its lines would otherwise be taken as values of the section before it.
        if (Trim(strLine).substr(0, 1) == "[")
            return fail(nLine, LineText(CONFIG_SECTION_UNKNOWN_TEXT, nLine, {Shown(Trim(strLine))}));
        // The one-line sections take a single data line. A second one fails instead of replacing
        // the first.
        if (eSection != SECTION_SENSORS && eSection != SECTION_ANALOG_OUTPUTS && anDataLines[eSection] != 0)
            return fail(nLine, LineText(CONFIG_SECTION_EXTRA_TEXT, nLine, {header(eSection)}));
        // Only the first data line of a section is recorded.
        if (anDataLines[eSection] == 0)
            anDataLines[eSection] = nLine;

        // A new check for every line, so each line's first problem is reported with its own line
        // number.
        LineCheck check(nLine);
        switch (eSection) {
        case SECTION_SENSORS:
            ParseSensorLine(strLine, config, check);
            break;
        case SECTION_ANALOG_OUTPUTS:
            ParseOutputLine(strLine, config, check);
            break;
        case SECTION_MODBUS:
            ParseModbusLine(strLine, config, check);
            break;
        case SECTION_INTERNET:
            ParseInternetLine(strLine, config, check);
            break;
        case SECTION_NETWORK:
            ParseNetworkLine(strLine, config, check);
            break;
        case SECTION_SUPPLY:
            ParseSupplyLine(strLine, config, astrLog, check);
            break;
        case SECTION_CLOCK:
            ParseClockLine(strLine, config, check);
            break;
        case SECTION_KAVRI:
            ParseKavriLine(strLine, config, check);
            break;
        case SECTION_PROBE:
            ParseProbeLine(strLine, config, check);
            break;
        }
        // The parsers change config only when their line passes. Stopping here also discards the
        // working copy as a whole.
        if (!check.Ok())
            return fail(nLine, check.Error());
    }
    // The last section must be complete too, since no header follows it to trigger the check.
    if (!sectionDone(eSection, nSectionLine))
        return false;
    // A title, a few blank lines or any other text holds nothing to restore.
    if (config.aSensors.empty() && std::none_of(abSeen.begin(), abSeen.end(), [](bool b) { return b; }))
        return Fail(PathText(CONFIG_NOTHING_TEXT, m_strPath.empty() ? std::string("The text") : m_strPath));

    // All members are replaced together, and only here, so the records, log lines and data line
    // numbers always come from the same file.
    m_aSensors = std::move(config.aSensors);
    m_aOutputs = std::move(config.aOutputs);
    m_modbus = std::move(config.modbus);
    m_internet = std::move(config.internet);
    m_network = std::move(config.network);
    m_kavri = std::move(config.kavri);
    m_supply = std::move(config.supply);
    m_powerLog = std::move(config.powerLog);
    m_clockInterval = std::move(config.clockInterval);
    m_probe = std::move(config.probe);
    m_astrLogLines = std::move(astrLog);
    m_anDataLines = anDataLines;
    return true;
}

void CConfigurationReader::ParseSensorLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                           LineCheck& check) const {
    const std::vector<std::string_view> asvFields = Words(svLine);
    // A short line is reported as missing parameters before CountWords runs. CountWords still
    // refuses more than CONFIG_SENSOR_FIELD_COUNT words.
    if (asvFields.size() < CONFIG_SENSOR_FIELDS_REQUIRED)
        return check.Fail(LineText(CONFIG_NOT_ENOUGH_PARAMETERS_TEXT, check.Line()));
    if (!CountWords(check, asvFields, CONFIG_SENSOR_FIELDS_REQUIRED, CONFIG_SENSOR_FIELD_COUNT, ""))
        return;

    // Columns: address, type, depth, air, water, A, B, C, total [, D]. Air comes before water here
    // although the record holds water first.
    const auto title = [](std::size_t nColumn) { return CONFIG_SENSOR_COLUMNS[nColumn].pszTitle; };
    SENSORINFOSTRUCT sensor;
    long long llTotal = 0;
    check.Integer(title(0), asvFields[0], sensor.byAddress);
    check.Integer(title(1), asvFields[1], sensor.bySensorType);
    // The depth must lie between 0 and SENSOR_DEPTH_MAX. The text after it is the wording the
    // message shows for that range.
    check.Decimal(title(2), asvFields[2], sensor.fDepth, 0.0f, SENSOR_DEPTH_MAX, "0 to 9995");
    check.Integer(title(3), asvFields[3], sensor.wAirCount);
    check.Integer(title(4), asvFields[4], sensor.wWaterCount);
    check.Decimal(title(5), asvFields[5], sensor.fA);
    check.Decimal(title(6), asvFields[6], sensor.fB);
    check.Decimal(title(7), asvFields[7], sensor.fC);
    // The total column takes only 0 or 1.
    check.Integer(title(8), asvFields[8], 0, 1, llTotal);
    // D is read only when its tenth column is present. Otherwise the record keeps its default D.
    if (asvFields.size() > CONFIG_SENSOR_FIELDS_REQUIRED)
        check.Decimal("D", asvFields[9], sensor.fD);
    if (!check.Ok())
        return;
    sensor.bTotal = llTotal != 0 ? 1 : 0;
    // One row per kind and address: a second one would silently overwrite the first.
    for (const SENSORINFOSTRUCT& earlier : config.aSensors)
        if (earlier.byAddress == sensor.byAddress && earlier.bySensorType == sensor.bySensorType)
            return check.Fail(LineText(
                CONFIG_SENSOR_TWICE_TEXT, check.Line(),
                {CNumberText::FormatInt(sensor.byAddress), CNumberText::FormatInt(sensor.bySensorType)}));
    // The same rules CConfigFileCompare::AsStored applies to the expected side of a write check.
    ApplySensorKindRules(sensor);
    config.aSensors.push_back(sensor);
}

void CConfigurationReader::ParseOutputLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                           LineCheck& check) const {
    const std::vector<std::string_view> asvFields = Words(svLine);
    constexpr std::size_t nCount = std::size(CONFIG_OUTPUT_COLUMNS);
    // The line needs exactly one word per column. A blank line inside the output block fails here
    // as missing parameters.
    if (asvFields.size() < nCount)
        return check.Fail(LineText(CONFIG_NOT_ENOUGH_PARAMETERS_TEXT, check.Line()));
    if (!CountWords(check, asvFields, nCount, nCount, ""))
        return;
    const auto title = [](std::size_t nColumn) { return CONFIG_OUTPUT_COLUMNS[nColumn].pszTitle; };
    SENSOROPINFOSTRUCT output;
    check.Integer(title(0), asvFields[0], output.byOutput);
    check.Integer(title(1), asvFields[1], output.byAddress);
    check.Decimal(title(2), asvFields[2], output.fLowerCalib);
    check.Decimal(title(3), asvFields[3], output.fLowerValue);
    check.Decimal(title(4), asvFields[4], output.fUpperCalib);
    check.Decimal(title(5), asvFields[5], output.fUpperValue);
    check.Decimal(title(6), asvFields[6], output.fErrorValue);
    check.Integer(title(7), asvFields[7], output.dwOutputType);
    if (!check.Ok())
        return;
    // Outputs are unique by output number, whatever their address.
    for (const SENSOROPINFOSTRUCT& earlier : config.aOutputs)
        if (earlier.byOutput == output.byOutput)
            return check.Fail(
                LineText(CONFIG_OUTPUT_TWICE_TEXT, check.Line(), {CNumberText::FormatInt(output.byOutput)}));
    config.aOutputs.push_back(output);
}

void CConfigurationReader::ParseModbusLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                           LineCheck& check) const {
    const std::vector<std::string_view> asvFields = Words(svLine);
    // Older files end after the parity: the turn-around and sample delay they do not hold stay as
    // the page has them (without a page, at the defaults such a file always read as).
    if (!CountWords(check, asvFields, 3, CONFIG_MODBUS_FIELD_COUNT,
                    CONFIG_MODBUS_COLUMNS[std::min<std::size_t>(asvFields.size(), 2)].pszTitle))
        return;
    MODBUSSETTINGSSTRUCT modbus = config.modbus.value_or(MODBUSSETTINGSSTRUCT{});
    // These defaults are used only when no Modbus page existed. With a page, a short line leaves
    // the page's own values.
    if (!config.modbus) {
        modbus.wTurnaroundMs = MODBUS_TURNAROUND_FILE_DEFAULT;
        modbus.dwSampleDelay = 0;
    }
    static_assert(AllIntegerFields(MODBUS_FIELDS));
    ReadIntegerColumns(check, MODBUS_FIELDS, CONFIG_MODBUS_COLUMNS, asvFields, modbus);
    if (!check.Ok())
        return;
    // The record changes only when the whole line passed.
    config.modbus = modbus;
}

void CConfigurationReader::ParseInternetLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                             LineCheck& check) const {
    FixedColumns columns(svLine, CONFIG_INTERNET_COLUMNS, check);
    const auto title = [](std::size_t nColumn) { return CONFIG_INTERNET_COLUMNS[nColumn].pszTitle; };
    // The logger ID is taken as text, trimmed on the right only.
    const std::string_view svLoggerId = columns.Text(INTERNET_COL_LOGGER_ID);
    int anNumbers[3] = {};
    // The three numbers sit in the three columns that start at INTERNET_COL_CONNECTION_TO, and
    // each is read as an int.
    for (std::size_t i = 0; i < 3; ++i)
        check.Integer(title(INTERNET_COL_CONNECTION_TO + i), columns.Number(INTERNET_COL_CONNECTION_TO + i),
                      anNumbers[i]);
    std::uint8_t byBaud = 0;
    std::uint8_t byParity = 0;
    check.Integer(title(INTERNET_COL_BAUD), columns.Number(INTERNET_COL_BAUD), byBaud);
    check.Integer(title(INTERNET_COL_PARITY), columns.Number(INTERNET_COL_PARITY), byParity);
    const std::string_view svUrl = columns.Text(INTERNET_COL_URL);
    const std::string_view svOrigin = columns.Text(INTERNET_COL_ORIGIN);
    // The writer pads the origin to its width, so a line ending before that was cut.
    const std::size_t nOriginEnd = ConfigColumnStart(CONFIG_INTERNET_COLUMNS, INTERNET_COL_ORIGIN) +
                                   CONFIG_INTERNET_COLUMNS[INTERNET_COL_ORIGIN].nWidth;
    // Checked only when no earlier column has failed, so the first problem stays the one reported.
    if (check.Ok() && svLine.size() < nOriginEnd)
        check.Fail(LineText(CONFIG_LINE_CUT_TEXT, check.Line(), {title(INTERNET_COL_ORIGIN)}));
    // Older files end after the origin: they hold no dial-in uptime, and the probe keeps its own.
    const bool bUptimeHeld = !IsBlankLine(svLine.substr(std::min(svLine.size(), nOriginEnd)));
    std::optional<int> nUptime;
    if (bUptimeHeld) {
        long long llType = 0;
        long long llUptime = 0;
        // The type column must hold 0. The uptime goes from INTERNET_NO_DIAL_IN up to the largest
        // int.
        check.Integer(title(INTERNET_COL_TYPE), columns.Number(INTERNET_COL_TYPE), 0, 0, llType);
        if (check.Integer(title(INTERNET_COL_UPTIME), columns.Number(INTERNET_COL_UPTIME),
                          INTERNET_NO_DIAL_IN, std::numeric_limits<int>::max(), llUptime))
            nUptime = static_cast<int>(llUptime);
    }
    if (!check.Ok())
        return;

    const bool bHadRecord = config.internet.has_value();
    // The line edits the existing record, or a new one with default values.
    INTERNETSETTINGSSTRUCT& internet = bHadRecord ? *config.internet : config.internet.emplace();
    internet.strLoggerId = svLoggerId;
    // For an Ovin probe the two timeouts and the upload count are always 0, whatever the file
    // holds.
    internet.nConnectionTimeout = m_bOvin ? 0 : anNumbers[0];
    internet.nResponseTimeout = m_bOvin ? 0 : anNumbers[1];
    internet.nUploadCount = m_bOvin ? 0 : anNumbers[2];
    // These probe families keep the modem line settings and the destination of the page.
    if (!m_bOvin && !m_bVor) {
        internet.byBaudRate = byBaud;
        internet.byParity = byParity;
        // The file's CONFIG_EMPTY_URL marker reads back as an empty URL.
        internet.strDestinationUrl = svUrl == CONFIG_EMPTY_URL ? std::string_view{} : svUrl;
    }
    internet.strUploadOrigin = svOrigin;
    // An Ovin probe gets 0. Otherwise the file's uptime is used, a new record without one gets no
    // dial-in, and an existing record keeps its own.
    if (m_bOvin)
        internet.nUptime = 0;
    else if (nUptime)
        internet.nUptime = *nUptime;
    else if (!bHadRecord)
        internet.nUptime = INTERNET_NO_DIAL_IN;
}

void CConfigurationReader::ParseNetworkLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                            LineCheck& check) const {
    FixedColumns columns(svLine, CONFIG_NETWORK_COLUMNS, check);
    std::string_view asvColumns[NETWORK_COL_COUNT];
    for (std::size_t i = 0; i < NETWORK_COL_COUNT; ++i)
        asvColumns[i] = columns.Text(i);
    if (!check.Ok())
        return;
    const std::string_view svEncoded = asvColumns[NETWORK_COL_PASSWORD];
    // The password column holds an encoded text, which is decoded here.
    const std::string strPassword = CPasswordCodec::Decode(svEncoded);
    // A damaged encoding decodes to nothing or to bytes no one could have typed.
    if ((!svEncoded.empty() && strPassword.empty()) || !Printable(strPassword))
        return check.Fail(LineText(CONFIG_PASSWORD_DAMAGED_TEXT, check.Line(),
                                   {CONFIG_NETWORK_COLUMNS[NETWORK_COL_PASSWORD].pszTitle}));

    NETWORKSETTINGSSTRUCT& network = config.network ? *config.network : config.network.emplace();
    // The pointers follow the NETWORK_COL_ column order. The password slot first receives the
    // encoded text, and the decoded password replaces it below.
    std::string* const apstrFields[NETWORK_COL_COUNT] = {
        &network.strUsername,     &network.strPassword,
        &network.strInit,         &network.strInitResponse,
        &network.strConnect,      &network.strConnectResponse,
        &network.strDisconnect,   &network.strDisconnectResponse,
        &network.strTelemEnable,  &network.strTelemEnableResponse,
        &network.strTelemDisable, &network.strTelemDisableResponse,
    };
    for (int i = 0; i < NETWORK_COL_COUNT; ++i) {
        // An Ovin probe has no credentials or modem strings of its own; only the dial-in strings count.
        if (m_bOvin && i < NETWORK_COL_FIRST_ALWAYS_TAKEN)
            apstrFields[i]->clear();
        else
            *apstrFields[i] = asvColumns[i];
    }
    if (!m_bOvin)
        network.strPassword = strPassword;
}

void CConfigurationReader::ParseSupplyLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                           std::vector<std::string>& astrLog, LineCheck& check) const {
    const std::vector<std::string_view> asvFields = Words(svLine);
    constexpr std::size_t nCount = std::size(CONFIG_SUPPLY_COLUMNS);
    // Exactly one word per column. The name reported is that of the first column missing.
    if (!CountWords(check, asvFields, nCount, nCount,
                    CONFIG_SUPPLY_COLUMNS[std::min(asvFields.size(), nCount - 1)].pszTitle))
        return;
    SUPPLYSETTINGSSTRUCT supply = config.supply.value_or(SUPPLYSETTINGSSTRUCT{});
    check.Decimal(CONFIG_SUPPLY_COLUMNS[0].pszTitle, asvFields[0], supply.fDisableProbe);
    check.Decimal(CONFIG_SUPPLY_COLUMNS[1].pszTitle, asvFields[1], supply.fEnableProbe);
    check.Decimal(CONFIG_SUPPLY_COLUMNS[2].pszTitle, asvFields[2], supply.fDisableTelem);
    check.Integer(CONFIG_SUPPLY_COLUMNS[3].pszTitle, asvFields[3], supply.bLowerThreshold);
    if (!check.Ok())
        return;
    config.supply = supply;
    // A log line is added only for a line that passed. The log is kept only when the whole file
    // parses.
    astrLog.push_back(CONFIG_LOWER_THRESHOLD_LOG_TEXT + CNumberText::FormatInt(supply.bLowerThreshold));
}

void CConfigurationReader::ParseClockLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                          LineCheck& check) const {
    const std::vector<std::string_view> asvFields = Words(svLine);
    // Exactly one word, the interval, within the range of dwInterval's type.
    if (!CountWords(check, asvFields, 1, 1, CONFIG_CLOCK_TITLE))
        return;
    CLOCKINTERVALSTRUCT clock;
    if (check.Integer(CONFIG_CLOCK_TITLE, asvFields[0], clock.dwInterval))
        config.clockInterval = clock;
}

void CConfigurationReader::ParseKavriLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                          LineCheck& check) const {
    const std::vector<std::string_view> asvFields = Words(svLine);
    constexpr std::size_t nCount = std::size(CONFIG_KAVRI_COLUMNS);
    if (!CountWords(check, asvFields, nCount, nCount,
                    CONFIG_KAVRI_COLUMNS[std::min(asvFields.size(), nCount - 1)].pszTitle))
        return;
    KAVRISETTINGSSTRUCT kavri = config.kavri.value_or(KAVRISETTINGSSTRUCT{});
    POWERLOGSETTINGSSTRUCT power = config.powerLog.value_or(POWERLOGSETTINGSSTRUCT{});
    std::size_t nColumn = 0;
    // Each lambda reads the next column and moves on by one, so the calls below must stay in the
    // file's column order.
    auto flag = [&](std::int32_t& nTarget) {
        check.Integer(CONFIG_KAVRI_COLUMNS[nColumn].pszTitle, asvFields[nColumn], nTarget);
        ++nColumn;
    };
    auto decimal = [&](float& fTarget) {
        check.Decimal(CONFIG_KAVRI_COLUMNS[nColumn].pszTitle, asvFields[nColumn], fTarget);
        ++nColumn;
    };
    auto type = [&](std::uint8_t& byTarget) {
        check.Integer(CONFIG_KAVRI_COLUMNS[nColumn].pszTitle, asvFields[nColumn], byTarget);
        ++nColumn;
    };
    std::int32_t nUnused = 0; // the second supply-voltage flag repeats the first
    flag(kavri.bT1Log);
    decimal(kavri.fT1Depth);
    flag(kavri.bT2Log);
    decimal(kavri.fT2Depth);
    flag(kavri.bP1Log);
    type(kavri.byP1Type);
    decimal(kavri.fP1Pulse);
    flag(kavri.bP2Log);
    type(kavri.byP2Type);
    decimal(kavri.fP2Pulse);
    flag(power.bLogSupplyVoltage);
    // This column is read and checked like the others, but its value is not kept.
    flag(nUnused);
    flag(power.bLogBatteryVoltage);
    flag(power.bLogSolarVoltage);
    flag(power.bLogSolarCharge);
    if (!check.Ok())
        return;
    // Both records are stored together from one line, matching CConfigFileCompare::AsStored, which
    // expects power-logging settings exactly when the inputs' record is present.
    config.kavri = kavri;
    config.powerLog = power;
}

void CConfigurationReader::ParseProbeLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                          LineCheck& check) const {
    const std::vector<std::string_view> asvFields = Words(svLine);
    // Exactly two words, address and serial. With blank lines skipped, a short line always names
    // "Serial" as missing.
    if (!CountWords(check, asvFields, 2, 2, asvFields.empty() ? "Addr" : "Serial"))
        return;
    PROBESETTINGSSTRUCT probe;
    // A serial wider than its column is refused before the address is read.
    if (asvFields[1].size() > CONFIG_PROBE_SERIAL_WIDTH)
        return check.Fail(LineText(CONFIG_COLUMN_WIDER_TEXT, check.Line(), {"Serial"}));
    // The writer gives the address five characters.
    long long llAddress = 0;
    if (!check.Integer("Addr", asvFields[0], -9999, 99999, llAddress))
        return;
    probe.nAddress = static_cast<int>(llAddress);
    probe.strSerial = asvFields[1];
    // The probe record is replaced as a whole. It has no starting value from the constructor.
    config.probe = probe;
}

CONFIGFILESTRUCT CConfigurationReader::Configuration() const {
    // A copy of the last successful Parse. Before any Parse, it holds the constructor's page
    // records, with empty sensor and output lists.
    CONFIGFILESTRUCT config;
    config.aSensors = m_aSensors;
    config.aOutputs = m_aOutputs;
    config.modbus = m_modbus;
    config.internet = m_internet;
    config.network = m_network;
    config.kavri = m_kavri;
    config.supply = m_supply;
    config.powerLog = m_powerLog;
    config.clockInterval = m_clockInterval;
    config.probe = m_probe;
    return config;
}
