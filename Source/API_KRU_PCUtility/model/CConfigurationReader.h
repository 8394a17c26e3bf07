#pragma once

// Reads a configuration file back into probe records. The file is line-oriented text; CR LF and LF
// line ends are both accepted. A restore writes what is read to a probe, so the reading is strict:
// the sections are known ones, in the writer's order, each at most once with its column titles and
// its line(s) of values; every column of a line reads whole as its kind of value, and as a value
// the record can hold (a depth of 0 to 9995, finite coefficients and levels, counts that fit). The
// first problem fails the whole file, naming the line and the column, and nothing is applied.
// The older forms stay readable: a file without the title lines, sensor lines without D, a Modbus
// line that ends after the parity and an Internet line that ends after the upload origin (the
// probe then keeps its dial-in uptime).
//
// The file may come from anywhere the user points at, so it is read defensively: only a regular
// file is opened, at most MAX_FILE_BYTES are read, and every failure comes back as a return value
// with a reason in ErrorText(); nothing here throws.

#include "model/CConfigLoaderSaver.h"
#include "model/CONFIGFILESTRUCT.h"
#include "model/ConfigFileLayout.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* CONFIG_NOT_ENOUGH_PARAMETERS_TEXT = "Not enough parameters on line %i";
inline constexpr const char* CONFIG_COLUMN_NOT_NUMBER_TEXT = "Line %i, column %s: \"%s\" is not a number.";
inline constexpr const char* CONFIG_COLUMN_RANGE_TEXT =
    "Line %i, column %s: %s is not a value the probe can hold (%s).";
inline constexpr const char* CONFIG_COLUMN_WIDER_TEXT =
    "Line %i, column %s: the value is wider than its column and pushes the columns after it out of place.";
inline constexpr const char* CONFIG_LINE_CUT_TEXT = "Line %i is cut short: the column %s is missing.";
inline constexpr const char* CONFIG_LINE_TOO_MANY_TEXT = "Line %i holds more columns than its section has.";
inline constexpr const char* CONFIG_PASSWORD_DAMAGED_TEXT =
    "Line %i, column %s: the text is not an encoded password; the file is damaged.";
inline constexpr const char* CONFIG_SECTION_UNKNOWN_TEXT =
    "Line %i: \"%s\" is not a section of a configuration file.";
inline constexpr const char* CONFIG_SECTION_TWICE_TEXT = "Line %i: the section %s appears a second time.";
inline constexpr const char* CONFIG_SECTION_ORDER_TEXT =
    "Line %i: the section %s is out of its place in the file.";
inline constexpr const char* CONFIG_SECTION_TITLES_TEXT = "Line %i: the column titles of %s are missing.";
inline constexpr const char* CONFIG_SECTION_EMPTY_TEXT = "Line %i: the section %s holds no line of values.";
inline constexpr const char* CONFIG_SECTION_EXTRA_TEXT =
    "Line %i: the section %s holds one line of values, and this is another; a section header may be missing.";
inline constexpr const char* CONFIG_SENSOR_TWICE_TEXT =
    "Line %i: sensor %s of type %s appears a second time.";
inline constexpr const char* CONFIG_OUTPUT_TWICE_TEXT = "Line %i: output %s appears a second time.";
inline constexpr const char* CONFIG_NOTHING_TEXT =
    "%s is not a configuration file: it holds no sensor line and no known section.";
inline constexpr const char* CONFIG_EMPTY_FILE_TEXT = "The configuration file %s is empty.";
inline constexpr const char* CONFIG_OPEN_FAILED_TEXT = "Unable to open the configuration file %s: %s";
inline constexpr const char* CONFIG_READ_FAILED_TEXT = "Unable to read the configuration file %s: %s";
inline constexpr const char* CONFIG_NOT_REGULAR_TEXT =
    "%s is not a configuration file: it is not a regular file.";
inline constexpr const char* CONFIG_TOO_LARGE_TEXT =
    "%s is not a configuration file: it is larger than 1 MiB.";
inline constexpr const char* CONFIG_READER_FAULT_TEXT = "The configuration file %s could not be read: %s";
// Written to the diagnostic log for every supply line read.
inline constexpr const char* CONFIG_LOWER_THRESHOLD_LOG_TEXT = "Value m_bLowerThreshold read from .cfg: ";

class CConfigLineCheck;

class CConfigurationReader : public CConfigLoaderSaver {
public:
    // Far beyond any real configuration (a few kilobytes); a bigger file is not one of ours.
    static constexpr std::size_t MAX_FILE_BYTES = 1024 * 1024;

    // The records given (any may be null) are copied and become the starting values: whatever the
    // file does not set keeps the page's value. bOvin and bVor select the probe-family rules of the
    // logger and network sections.
    explicit CConfigurationReader(const MODBUSSETTINGSSTRUCT* pModbus = nullptr,
                                  const INTERNETSETTINGSSTRUCT* pInternet = nullptr,
                                  const NETWORKSETTINGSSTRUCT* pNetwork = nullptr,
                                  const KAVRISETTINGSSTRUCT* pKavri = nullptr, bool bOvin = false,
                                  bool bVor = false);
    // The same with the starting values as one configuration (its sensors and outputs are not used).
    CConfigurationReader(const CONFIGFILESTRUCT& start, bool bOvin, bool bVor)
        : CConfigurationReader(start.modbus ? &*start.modbus : nullptr,
                               start.internet ? &*start.internet : nullptr,
                               start.network ? &*start.network : nullptr,
                               start.kavri ? &*start.kavri : nullptr, bOvin, bVor) {}

    // Opens the file and reads its lines. False, with the reason in ErrorText(), when it cannot be
    // opened or read, is not a regular file (a directory, FIFO or device) or is too large.
    bool Open(const std::string& strPath);

    // Takes the lines from text already in memory instead of a file.
    void SetText(std::string_view svText);

    // Parses the lines. On success the records are replaced by what the file holds; on failure
    // nothing changes, ErrorText() says why and ErrorLine() gives the 1-based line when one is to
    // blame.
    bool Parse();

    // Open and Parse.
    bool Load(const std::string& strPath);

    const std::vector<std::string>& Lines() const { return m_astrLines; }
    int ErrorLine() const { return m_nErrorLine; }
    // The 1-based line of a section's (first) line of values in the last parsed file; 0 when the
    // file does not hold the section.
    int DataLine(ESection eSection) const { return m_anDataLines[eSection]; }

    // Lines for the diagnostic log, produced by the last parse.
    const std::vector<std::string>& LogLines() const { return m_astrLogLines; }

    const std::vector<SENSORINFOSTRUCT>& Sensors() const { return m_aSensors; }
    const std::vector<SENSOROPINFOSTRUCT>& Outputs() const { return m_aOutputs; }
    const std::optional<MODBUSSETTINGSSTRUCT>& Modbus() const { return m_modbus; }
    const std::optional<INTERNETSETTINGSSTRUCT>& Internet() const { return m_internet; }
    const std::optional<NETWORKSETTINGSSTRUCT>& Network() const { return m_network; }
    const std::optional<KAVRISETTINGSSTRUCT>& Kavri() const { return m_kavri; }
    const std::optional<PROBESETTINGSSTRUCT>& Probe() const { return m_probe; }

    // Every record at once, the base records included.
    CONFIGFILESTRUCT Configuration() const;

    // The file's text split into lines: at each LF, one CR before it dropped; a last line without
    // a line end counts, an LF at the very end does not start another.
    static std::vector<std::string> SplitLines(std::string_view svText);

private:
    bool ParseLines();
    void ParseSensorLine(std::string_view svLine, CONFIGFILESTRUCT& config, CConfigLineCheck& check) const;
    void ParseOutputLine(std::string_view svLine, CONFIGFILESTRUCT& config, CConfigLineCheck& check) const;
    void ParseModbusLine(std::string_view svLine, CONFIGFILESTRUCT& config, CConfigLineCheck& check) const;
    void ParseInternetLine(std::string_view svLine, CONFIGFILESTRUCT& config, CConfigLineCheck& check) const;
    void ParseNetworkLine(std::string_view svLine, CONFIGFILESTRUCT& config, CConfigLineCheck& check) const;
    void ParseSupplyLine(std::string_view svLine, CONFIGFILESTRUCT& config, std::vector<std::string>& astrLog,
                         CConfigLineCheck& check) const;
    void ParseClockLine(std::string_view svLine, CONFIGFILESTRUCT& config, CConfigLineCheck& check) const;
    void ParseKavriLine(std::string_view svLine, CONFIGFILESTRUCT& config, CConfigLineCheck& check) const;
    void ParseProbeLine(std::string_view svLine, CONFIGFILESTRUCT& config, CConfigLineCheck& check) const;

    // Starting values given at construction.
    std::optional<MODBUSSETTINGSSTRUCT> m_startModbus;
    std::optional<INTERNETSETTINGSSTRUCT> m_startInternet;
    std::optional<NETWORKSETTINGSSTRUCT> m_startNetwork;
    std::optional<KAVRISETTINGSSTRUCT> m_startKavri;
    bool m_bOvin;
    bool m_bVor;

    std::map<std::string, ESection, std::less<>> m_mapSections;
    std::string m_strPath; // for messages; "" for text from memory
    std::vector<std::string> m_astrLines;
    int m_nErrorLine = 0;
    std::array<int, SECTION_COUNT> m_anDataLines{};
    std::vector<std::string> m_astrLogLines;

    std::vector<SENSORINFOSTRUCT> m_aSensors;
    std::vector<SENSOROPINFOSTRUCT> m_aOutputs;
    std::optional<MODBUSSETTINGSSTRUCT> m_modbus;
    std::optional<INTERNETSETTINGSSTRUCT> m_internet;
    std::optional<NETWORKSETTINGSSTRUCT> m_network;
    std::optional<KAVRISETTINGSSTRUCT> m_kavri;
    std::optional<PROBESETTINGSSTRUCT> m_probe;
};
