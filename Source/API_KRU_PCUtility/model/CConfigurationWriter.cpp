#include "model/CConfigurationWriter.h"

#include "model/CAtomicFile.h"
#include "model/CConfigFileCompare.h"
#include "model/CConfigurationReader.h"
#include "model/CPasswordCodec.h"
#include "model/ConfigFields.h"
#include "model/ConfigFileLayout.h"
#include "util/CNumberText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

namespace {

constexpr const char* LINE_END = "\r\n";

std::string ReplaceNext(std::string strText, std::string_view svValue) {
    const std::size_t nPos = strText.find("%s");
    if (nPos != std::string::npos)
        strText.replace(nPos, 2, svValue);
    return strText;
}

std::string Int(long long llValue) {
    return CNumberText::FormatInt(llValue);
}

std::string PadRight(std::string strText, std::size_t nWidth) {
    if (strText.size() < nWidth)
        strText.append(nWidth - strText.size(), ' ');
    return strText;
}

std::string PadLeft(std::string strText, std::size_t nWidth) {
    if (strText.size() < nWidth)
        strText.insert(0, nWidth - strText.size(), ' ');
    return strText;
}

// Each value left-justified in its column, one blank between columns.
template <std::size_t N>
std::string Row(const std::array<std::string, N>& astrValues, const CONFIGCOLUMNSTRUCT (&aColumns)[N]) {
    std::string strRow;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            strRow += ' ';
        strRow += PadRight(astrValues[i], aColumns[i].nWidth);
    }
    return strRow;
}

template <std::size_t N> std::string Titles(const CONFIGCOLUMNSTRUCT (&aColumns)[N]) {
    std::array<std::string, N> astrTitles;
    for (std::size_t i = 0; i < N; ++i)
        astrTitles[i] = aColumns[i].pszTitle;
    return Row(astrTitles, aColumns);
}

// Puts each field the file holds into its column, printed in the field's format.
template <std::size_t NC, typename R, std::size_t N>
void FillColumns(std::array<std::string, NC>& astrColumns, const std::array<CONFIGFIELDSTRUCT<R>, N>& aFields,
                 const R& record) {
    for (const CONFIGFIELDSTRUCT<R>& field : aFields) {
        const auto nColumn = static_cast<std::size_t>(field.nColumn);
        if (field.eFile != FILE_NONE && field.nColumn >= 0 && nColumn < NC)
            astrColumns[nColumn] = FieldFileText(field.eFile, field.nDecimals, FieldValue(field, record));
    }
}

template <std::size_t NC, typename R, std::size_t N>
std::array<std::string, NC> Columns(const std::array<CONFIGFIELDSTRUCT<R>, N>& aFields, const R& record) {
    std::array<std::string, NC> astrColumns;
    FillColumns(astrColumns, aFields, record);
    return astrColumns;
}

std::array<std::string, std::size(CONFIG_SENSOR_COLUMNS)> SensorFields(const SENSORINFOSTRUCT& sensor) {
    return Columns<std::size(CONFIG_SENSOR_COLUMNS)>(SENSOR_FIELDS, sensor);
}

// D follows the titled columns, and only on the lines of sensors that have one.
std::string SensorDField(const SENSORINFOSTRUCT& sensor) {
    for (const auto& field : SENSOR_FIELDS)
        if (field.eWhen == WHEN_SENSOR_D)
            return FieldFileText(field.eFile, field.nDecimals, FieldValue(field, sensor));
    return {};
}

std::array<std::string, std::size(CONFIG_OUTPUT_COLUMNS)> OutputFields(const SENSOROPINFOSTRUCT& output) {
    return Columns<std::size(CONFIG_OUTPUT_COLUMNS)>(OUTPUT_FIELDS, output);
}

std::array<std::string, std::size(CONFIG_SUPPLY_COLUMNS)> SupplyFields(const SUPPLYSETTINGSSTRUCT& supply) {
    return Columns<std::size(CONFIG_SUPPLY_COLUMNS)>(SUPPLY_FIELDS, supply);
}

std::array<std::string, std::size(CONFIG_MODBUS_COLUMNS)> ModbusFields(const MODBUSSETTINGSSTRUCT& modbus) {
    return Columns<std::size(CONFIG_MODBUS_COLUMNS)>(MODBUS_FIELDS, modbus);
}

std::array<std::string, INTERNET_COL_COUNT> InternetFields(const INTERNETSETTINGSSTRUCT& internet) {
    auto astrColumns = Columns<INTERNET_COL_COUNT>(INTERNET_FIELDS, internet);
    astrColumns[INTERNET_COL_TYPE] = Int(0); // the type column is no longer used
    return astrColumns;
}

// In file order, the password encoded.
std::array<std::string, NETWORK_COL_COUNT> NetworkFields(const NETWORKSETTINGSSTRUCT& network) {
    return Columns<NETWORK_COL_COUNT>(NETWORK_FIELDS, network);
}

std::array<std::string, std::size(CONFIG_KAVRI_COLUMNS)> KavriFields(const KAVRISETTINGSSTRUCT& kavri,
                                                                     const POWERLOGSETTINGSSTRUCT* pPower) {
    const POWERLOGSETTINGSSTRUCT none{0, 0, 0, 0};
    auto astrColumns = Columns<std::size(CONFIG_KAVRI_COLUMNS)>(KAVRI_FIELDS, kavri);
    FillColumns(astrColumns, POWERLOG_FIELDS, pPower != nullptr ? *pPower : none);
    // The supply voltage has two columns.
    astrColumns[CONFIG_KAVRI_SECOND_SUPPLY_COLUMN] = astrColumns[POWERLOG_FIELDS[0].nColumn];
    return astrColumns;
}

// Finds the first value that could not come back from the file.
class StorableCheck {
public:
    // A text stored in a column of nWidth characters.
    void Text(const std::string& strName, std::string_view svValue, std::size_t nWidth) {
        if (!m_strProblem.empty())
            return;
        if (svValue.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
            m_strProblem = ReplaceNext(CONFIG_LINE_BREAK_TEXT, strName);
        else
            Width(strName, svValue, nWidth);
    }
    // A printed value that the reader takes from at most nWidth characters.
    void Width(const std::string& strName, std::string_view svPrinted, std::size_t nWidth) {
        if (m_strProblem.empty() && svPrinted.size() > nWidth)
            TooLong(strName, svPrinted.size(), nWidth);
    }
    void TooLong(const std::string& strName, std::size_t nLength, std::size_t nLimit) {
        if (m_strProblem.empty())
            m_strProblem = ReplaceNext(
                ReplaceNext(ReplaceNext(CONFIG_TOO_LONG_TEXT, strName), Int(static_cast<long long>(nLength))),
                Int(static_cast<long long>(nLimit)));
    }
    void Problem(const char* pszFormat, const std::string& strName) {
        if (m_strProblem.empty())
            m_strProblem = ReplaceNext(pszFormat, strName);
    }
    const std::string& Result() const { return m_strProblem; }

private:
    std::string m_strProblem;
};

std::string Numbered(const char* pszWhat, std::size_t nIndex, const char* pszField) {
    return std::string(pszWhat) + " " + Int(static_cast<long long>(nIndex + 1)) + " " + pszField;
}

} // namespace

std::string CConfigurationWriter::CheckStorable(const CONFIGFILESTRUCT& config) {
    StorableCheck check;
    // Sensor and output lines are read as blank-separated fields of limited width: a longer number
    // would be split and shift the columns after it.
    for (std::size_t i = 0; i < config.aSensors.size(); ++i) {
        const SENSORINFOSTRUCT& sensor = config.aSensors[i];
        const auto astrFields = SensorFields(sensor);
        for (std::size_t nColumn = 0; nColumn < astrFields.size(); ++nColumn)
            check.Width(Numbered("Sensor", i, CONFIG_SENSOR_COLUMNS[nColumn].pszTitle), astrFields[nColumn],
                        CONFIG_SENSOR_FIELD_MAX);
        if (SensorHasD(sensor))
            check.Width(Numbered("Sensor", i, "D"), SensorDField(sensor), CONFIG_SENSOR_FIELD_MAX);
    }
    for (std::size_t i = 0; i < config.aOutputs.size(); ++i) {
        const auto astrFields = OutputFields(config.aOutputs[i]);
        for (std::size_t nColumn = 0; nColumn < astrFields.size(); ++nColumn)
            check.Width(Numbered("Output", i, CONFIG_OUTPUT_COLUMNS[nColumn].pszTitle), astrFields[nColumn],
                        CONFIG_OUTPUT_SCAN_WIDTHS[nColumn]);
    }
    if (config.modbus) {
        const auto astrFields = ModbusFields(*config.modbus);
        for (std::size_t nColumn = 0; nColumn < astrFields.size(); ++nColumn)
            check.Width(CONFIG_MODBUS_COLUMNS[nColumn].pszTitle, astrFields[nColumn],
                        CONFIG_MODBUS_SCAN_WIDTH);
    }
    // The logger and network lines are cut at fixed positions: every column must keep its width.
    if (config.internet) {
        const auto astrFields = InternetFields(*config.internet);
        for (std::size_t nColumn = 0; nColumn < astrFields.size(); ++nColumn)
            check.Text(CONFIG_INTERNET_COLUMNS[nColumn].pszTitle, astrFields[nColumn],
                       CONFIG_INTERNET_COLUMNS[nColumn].nWidth);
    }
    if (config.network) {
        for (const auto& field : NETWORK_FIELDS) {
            const std::string strValue = FieldValue(field, *config.network).strText; // in clear
            const char* pszName = CONFIG_NETWORK_COLUMNS[field.nColumn].pszTitle;
            const std::size_t nWidth = CONFIG_NETWORK_COLUMNS[field.nColumn].nWidth;
            if (field.eFile == FILE_PASSWORD) {
                check.Text(pszName, strValue, strValue.size());
                // The limit the user can act on is the password's own length, not its encoding's.
                if (CPasswordCodec::EncodedLength(strValue.size()) > nWidth)
                    check.TooLong(pszName, strValue.size(), CPasswordCodec::LongestPassword(nWidth));
            } else {
                check.Text(pszName, strValue, nWidth);
            }
        }
    }
    if (config.probe) {
        const std::string& strSerial = config.probe->strSerial;
        check.Width("Addr", Int(config.probe->nAddress), CONFIG_PROBE_ADDRESS_WIDTH);
        check.Text("Serial", strSerial, CONFIG_PROBE_SERIAL_WIDTH);
        // The serial is read as one word, and a line without it restores nothing.
        const bool bOneWord =
            !strSerial.empty() && std::none_of(strSerial.begin(), strSerial.end(), CNumberText::IsBlank);
        if (!bOneWord)
            check.Problem(CONFIG_SERIAL_UNSTORABLE_TEXT, "Serial");
    }
    return check.Result();
}

std::string CConfigurationWriter::Text(const CONFIGFILESTRUCT& config) {
    std::string strText;
    auto line = [&strText](const std::string& strLine) {
        strText += strLine;
        strText += LINE_END;
    };
    auto header = [&line](ESection eSection) { line(std::string(ConfigSectionHeader(eSection))); };

    line("Mirelda configuration file. File version:" +
         PadLeft(CNumberText::FormatFixed(CONFIG_FILE_VERSION, 2), 5) + ". Do NOT EDIT this file");
    line(std::string(CONFIG_SEPARATOR_LENGTH, '='));
    line(Titles(CONFIG_SENSOR_COLUMNS) + " D");
    for (const SENSORINFOSTRUCT& sensor : config.aSensors) {
        std::string strLine = Row(SensorFields(sensor), CONFIG_SENSOR_COLUMNS);
        if (SensorHasD(sensor))
            strLine += " " + PadRight(SensorDField(sensor), CONFIG_SENSOR_D_WIDTH);
        line(strLine);
    }
    if (config.supply) {
        header(SECTION_SUPPLY);
        line(Titles(CONFIG_SUPPLY_COLUMNS));
        line(Row(SupplyFields(*config.supply), CONFIG_SUPPLY_COLUMNS));
    }
    if (!config.aOutputs.empty()) {
        header(SECTION_ANALOG_OUTPUTS);
        line(Titles(CONFIG_OUTPUT_COLUMNS));
        for (const SENSOROPINFOSTRUCT& output : config.aOutputs)
            line(Row(OutputFields(output), CONFIG_OUTPUT_COLUMNS) + " ");
    }
    if (config.modbus) {
        header(SECTION_MODBUS);
        line(Titles(CONFIG_MODBUS_COLUMNS));
        line(Row(ModbusFields(*config.modbus), CONFIG_MODBUS_COLUMNS));
    }
    if (config.internet) {
        header(SECTION_INTERNET);
        line(Titles(CONFIG_INTERNET_COLUMNS));
        line(Row(InternetFields(*config.internet), CONFIG_INTERNET_COLUMNS));
    }
    if (config.network) {
        header(SECTION_NETWORK);
        line(Titles(CONFIG_NETWORK_COLUMNS));
        line(Row(NetworkFields(*config.network), CONFIG_NETWORK_COLUMNS));
    }
    if (config.kavri) {
        header(SECTION_KAVRI);
        line(Titles(CONFIG_KAVRI_COLUMNS));
        line(Row(KavriFields(*config.kavri, config.powerLog ? &*config.powerLog : nullptr),
                 CONFIG_KAVRI_COLUMNS));
    }
    if (config.clockInterval) {
        header(SECTION_CLOCK);
        line(CONFIG_CLOCK_TITLE);
        line(Int(config.clockInterval->dwInterval));
    }
    if (config.probe) {
        header(SECTION_PROBE);
        line(CONFIG_PROBE_TITLE);
        // The file ends with the serial number, without a line end.
        strText += PadRight(Int(config.probe->nAddress), CONFIG_PROBE_ADDRESS_WIDTH) + " " +
                   PadRight(config.probe->strSerial, CONFIG_PROBE_SERIAL_WIDTH);
    }
    return strText;
}

bool CConfigurationWriter::Save(const std::string& strPath, const std::vector<SENSORINFOSTRUCT>& aSensors,
                                const std::vector<SENSOROPINFOSTRUCT>& aOutputs,
                                const MODBUSSETTINGSSTRUCT* pModbus, const INTERNETSETTINGSSTRUCT* pInternet,
                                const NETWORKSETTINGSSTRUCT* pNetwork, const KAVRISETTINGSSTRUCT* pKavri,
                                const PROBESETTINGSSTRUCT* pProbe) {
    ClearError();
    try {
        CONFIGFILESTRUCT config;
        config.aSensors = aSensors;
        config.aOutputs = aOutputs;
        if (pModbus != nullptr)
            config.modbus = *pModbus;
        if (pInternet != nullptr)
            config.internet = *pInternet;
        if (pNetwork != nullptr)
            config.network = *pNetwork;
        if (pKavri != nullptr)
            config.kavri = *pKavri;
        if (pProbe != nullptr)
            config.probe = *pProbe;
        config.supply = m_supply;
        config.powerLog = m_powerLog;
        config.clockInterval = m_clockInterval;
        return SaveConfiguration(strPath, config);
    } catch (const std::exception& e) {
        return Fail("Unable to save " + strPath + ": " + e.what());
    }
}

bool CConfigurationWriter::Save(const std::string& strPath, const CONFIGFILESTRUCT& config) {
    ClearError();
    m_supply = config.supply;
    m_powerLog = config.powerLog;
    m_clockInterval = config.clockInterval;
    try {
        return SaveConfiguration(strPath, config);
    } catch (const std::exception& e) {
        return Fail("Unable to save " + strPath + ": " + e.what());
    }
}

bool CConfigurationWriter::SaveConfiguration(const std::string& strPath, const CONFIGFILESTRUCT& config) {
    std::string strProblem = CheckStorable(config);
    if (!strProblem.empty())
        return Fail(std::move(strProblem));

    // Proves the temporary reads back as what was saved before it may replace the old file.
    auto verify = [&config](const std::string& strTempPath, std::string& strError) {
        CConfigurationReader reader;
        if (!reader.Load(strTempPath)) {
            strError = ReplaceNext(CONFIG_READ_BACK_TEXT, "the file") + " " + reader.ErrorText();
            return false;
        }
        const std::string strField =
            CConfigFileCompare::FirstDifference(CConfigFileCompare::AsStored(config), reader.Configuration());
        if (!strField.empty()) {
            strError = ReplaceNext(CONFIG_READ_BACK_TEXT, strField);
            return false;
        }
        return true;
    };
    std::string strError;
    if (!CAtomicFile::Write(strPath, Text(config), FILE_MODE, verify, strError))
        return Fail(std::move(strError));
    return true;
}
