#pragma once

// Reads a configuration file back into probe records. The file is line-oriented text; CR LF and LF
// line ends are both accepted. The sensor and analog output lines must be complete (a bad one fails
// the whole file, naming its line); the other sections are tolerant and fall back to defaults or to
// the starting values the caller gave, so a file from an older or hand-edited backup still restores
// what it can.
//
// The file may come from anywhere the user points at, so it is read defensively: only a regular
// file is opened, at most MAX_FILE_BYTES are read, and every failure comes back as a return value
// with a reason in ErrorText(); nothing here throws.

#include "model/CConfigLoaderSaver.h"
#include "model/CONFIGFILESTRUCT.h"
#include "model/ConfigFileLayout.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* CONFIG_NOT_ENOUGH_PARAMETERS_TEXT = "Not enough parameters on line %i";
inline constexpr const char* CONFIG_VALUE_OUT_OF_RANGE_TEXT = "Value out of range on line %i";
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
    enum ELineResult { LINE_OK, LINE_NOT_ENOUGH_PARAMETERS, LINE_OUT_OF_RANGE };

    bool ParseLines();
    ELineResult ParseSensorLine(std::string_view svLine, CONFIGFILESTRUCT& config) const;
    ELineResult ParseOutputLine(std::string_view svLine, CONFIGFILESTRUCT& config) const;
    void ParseModbusLine(std::string_view svLine, CONFIGFILESTRUCT& config) const;
    void ParseInternetLine(std::string_view svLine, CONFIGFILESTRUCT& config) const;
    void ParseNetworkLine(std::string_view svLine, CONFIGFILESTRUCT& config) const;
    void ParseSupplyLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                         std::vector<std::string>& astrLog) const;
    void ParseClockLine(std::string_view svLine, CONFIGFILESTRUCT& config) const;
    void ParseKavriLine(std::string_view svLine, CONFIGFILESTRUCT& config) const;
    void ParseProbeLine(std::string_view svLine, CONFIGFILESTRUCT& config) const;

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
    std::vector<std::string> m_astrLogLines;

    std::vector<SENSORINFOSTRUCT> m_aSensors;
    std::vector<SENSOROPINFOSTRUCT> m_aOutputs;
    std::optional<MODBUSSETTINGSSTRUCT> m_modbus;
    std::optional<INTERNETSETTINGSSTRUCT> m_internet;
    std::optional<NETWORKSETTINGSSTRUCT> m_network;
    std::optional<KAVRISETTINGSSTRUCT> m_kavri;
    std::optional<PROBESETTINGSSTRUCT> m_probe;
};
