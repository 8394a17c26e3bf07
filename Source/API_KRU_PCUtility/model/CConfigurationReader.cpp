#include "model/CConfigurationReader.h"

#include "model/CNumberText.h"
#include "model/CPasswordCodec.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t NO_WIDTH = std::numeric_limits<std::size_t>::max();

std::string ReplaceFirst(std::string strText, std::string_view svToken, std::string_view svValue) {
    const std::size_t nPos = strText.find(svToken);
    if (nPos != std::string::npos)
        strText.replace(nPos, svToken.size(), svValue);
    return strText;
}

std::string LineText(const char* pszFormat, int nLine) {
    return ReplaceFirst(pszFormat, "%i", CNumberText::FormatInt(nLine));
}

std::string PathText(const char* pszFormat, const std::string& strPath, std::string_view svDetail = {}) {
    return ReplaceFirst(ReplaceFirst(pszFormat, "%s", strPath), "%s", svDetail);
}

std::string ErrnoText(int nError) {
    return std::generic_category().message(nError);
}

std::string_view TrimRight(std::string_view sv) {
    while (!sv.empty() && CNumberText::IsBlank(sv.back()))
        sv.remove_suffix(1);
    return sv;
}

std::string_view Trim(std::string_view sv) {
    sv = TrimRight(sv);
    while (!sv.empty() && CNumberText::IsBlank(sv.front()))
        sv.remove_prefix(1);
    return sv;
}

// Characters nFirst to nLast (inclusive) of a line, cut to the part the line reaches.
std::string_view Columns(std::string_view svLine, std::size_t nFirst, std::size_t nLast) {
    if (nFirst >= svLine.size())
        return {};
    return svLine.substr(nFirst, nLast - nFirst + 1);
}

std::string_view From(std::string_view svLine, std::size_t nFirst) {
    return nFirst >= svLine.size() ? std::string_view{} : svLine.substr(nFirst);
}

template <std::size_t N>
std::string_view Column(std::string_view svLine, const CONFIGCOLUMNSTRUCT (&aColumns)[N],
                        std::size_t nColumn) {
    const std::size_t nStart = ConfigColumnStart(aColumns, nColumn);
    return Columns(svLine, nStart, nStart + aColumns[nColumn].nWidth - 1);
}

template <typename T> bool Fits(long long llValue) {
    return llValue >= static_cast<long long>(std::numeric_limits<T>::min()) &&
           static_cast<unsigned long long>(llValue) <=
               static_cast<unsigned long long>(std::numeric_limits<T>::max());
}

// Whitespace-separated scanning with field widths, the way the file has always been read: each
// conversion skips blanks, then reads at most its width; the first conversion that fails ends the
// scan. Conversions read in the "C" locale whatever the process locale is.
class Scanner {
public:
    explicit Scanner(std::string_view sv) : m_sv(sv) {}

    bool Word(std::size_t nWidth, std::string_view& svWord) {
        SkipBlanks();
        std::size_t nEnd = m_nPos;
        while (nEnd < m_sv.size() && nEnd - m_nPos < nWidth && !CNumberText::IsBlank(m_sv[nEnd]))
            ++nEnd;
        if (nEnd == m_nPos)
            return false;
        svWord = m_sv.substr(m_nPos, nEnd - m_nPos);
        m_nPos = nEnd;
        return true;
    }

    // The target is written only when a value was read, so a missing one keeps what was there.
    bool Integer(std::size_t nWidth, long long& llValue) {
        SkipBlanks();
        std::size_t nUsed = 0;
        long long llRead = 0;
        if (!CNumberText::ScanInteger(Window(nWidth), llRead, &nUsed))
            return false;
        llValue = llRead;
        m_nPos += nUsed;
        return true;
    }

    bool Decimal(std::size_t nWidth, float& fValue) {
        SkipBlanks();
        std::size_t nUsed = 0;
        float fRead = 0.0f;
        if (!CNumberText::ScanFloat(Window(nWidth), fRead, &nUsed))
            return false;
        fValue = fRead;
        m_nPos += nUsed;
        return true;
    }

private:
    void SkipBlanks() {
        while (m_nPos < m_sv.size() && CNumberText::IsBlank(m_sv[m_nPos]))
            ++m_nPos;
    }
    std::string_view Window(std::size_t nWidth) const { return m_sv.substr(m_nPos, nWidth); }

    std::string_view m_sv;
    std::size_t m_nPos = 0;
};

// A field converted the way atoi and atof do: no number reads as 0.
long long FieldInteger(std::string_view svField) {
    long long llValue = 0;
    CNumberText::ScanInteger(svField, llValue);
    return llValue;
}

float FieldDecimal(std::string_view svField) {
    float fValue = 0.0f;
    CNumberText::ScanFloat(svField, fValue);
    return fValue;
}

bool IsBlankLine(std::string_view svLine) {
    return Trim(svLine).empty();
}

} // namespace

CConfigurationReader::CConfigurationReader(const MODBUSSETTINGSSTRUCT* pModbus,
                                           const INTERNETSETTINGSSTRUCT* pInternet,
                                           const NETWORKSETTINGSSTRUCT* pNetwork,
                                           const KAVRISETTINGSSTRUCT* pKavri, bool bOvin, bool bVor)
    : m_bOvin(bOvin), m_bVor(bVor) {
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
    for (int i = 1; i < SECTION_COUNT; ++i) {
        const auto eSection = static_cast<ESection>(i);
        m_mapSections.emplace(std::string(ConfigSectionHeader(eSection)), eSection);
    }
}

std::vector<std::string> CConfigurationReader::SplitLines(std::string_view svText) {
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
    try {
        m_astrLines = SplitLines(svText);
    } catch (const std::exception&) {
        m_astrLines.clear(); // Parse then reports an empty file rather than half of one
    }
}

bool CConfigurationReader::Open(const std::string& strPath) {
    ClearError();
    m_nErrorLine = 0;
    m_strPath = strPath;
    m_astrLines.clear();
    try {
        // Non-blocking, so a FIFO without a writer cannot hang the open; it is refused just below.
        const int nFd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (nFd < 0)
            return Fail(PathText(CONFIG_OPEN_FAILED_TEXT, strPath, ErrnoText(errno)));
        struct FdCloser {
            int nFd;
            ~FdCloser() { ::close(nFd); }
        } closer{nFd};

        struct stat st {};
        if (::fstat(nFd, &st) != 0)
            return Fail(PathText(CONFIG_READ_FAILED_TEXT, strPath, ErrnoText(errno)));
        if (!S_ISREG(st.st_mode))
            return Fail(PathText(CONFIG_NOT_REGULAR_TEXT, strPath));
        if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > MAX_FILE_BYTES)
            return Fail(PathText(CONFIG_TOO_LARGE_TEXT, strPath));

        // Read one byte past the limit, so a file that grew since fstat is still caught.
        std::string strText(MAX_FILE_BYTES + 1, '\0');
        std::size_t nHave = 0;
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
    return Open(strPath) && Parse();
}

bool CConfigurationReader::Parse() {
    ClearError();
    m_nErrorLine = 0;
    try {
        return ParseLines();
    } catch (const std::exception& e) {
        return Fail(PathText(CONFIG_READER_FAULT_TEXT, m_strPath, e.what()));
    }
}

bool CConfigurationReader::ParseLines() {
    if (m_astrLines.empty())
        return Fail(PathText(CONFIG_EMPTY_FILE_TEXT, m_strPath));

    // Work on a copy so that a failing line leaves every record as it was.
    CONFIGFILESTRUCT config;
    config.modbus = m_startModbus;
    config.internet = m_startInternet;
    config.network = m_startNetwork;
    config.kavri = m_startKavri;
    config.supply = m_supply;
    config.powerLog = m_powerLog;
    config.clockInterval = m_clockInterval;
    std::vector<std::string> astrLog;

    std::string strFirst = m_astrLines.front();
    for (char& c : strFirst) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    // A titled file starts with the title, the separator and the sensor column titles.
    std::size_t nIndex = strFirst.find(CONFIG_VERSION_MARK) != std::string::npos ? 3 : 1;

    ESection eSection = SECTION_SENSORS;
    for (; nIndex < m_astrLines.size(); ++nIndex) {
        const std::string& strLine = m_astrLines[nIndex];
        const auto itHeader = m_mapSections.find(strLine);
        if (itHeader != m_mapSections.end()) {
            eSection = itHeader->second;
            ++nIndex; // the column titles
            continue;
        }
        // Every line of the analog output block must be an output. Elsewhere a blank line carries
        // nothing: reading it as data would reset a tolerant section's values to their defaults.
        if (eSection != SECTION_ANALOG_OUTPUTS && IsBlankLine(strLine))
            continue;

        ELineResult eResult = LINE_OK;
        switch (eSection) {
        case SECTION_SENSORS:
            eResult = ParseSensorLine(strLine, config);
            break;
        case SECTION_ANALOG_OUTPUTS:
            eResult = ParseOutputLine(strLine, config);
            break;
        case SECTION_MODBUS:
            ParseModbusLine(strLine, config);
            break;
        case SECTION_INTERNET:
            ParseInternetLine(strLine, config);
            break;
        case SECTION_NETWORK:
            ParseNetworkLine(strLine, config);
            break;
        case SECTION_SUPPLY:
            ParseSupplyLine(strLine, config, astrLog);
            break;
        case SECTION_CLOCK:
            ParseClockLine(strLine, config);
            break;
        case SECTION_KAVRI:
            ParseKavriLine(strLine, config);
            break;
        case SECTION_PROBE:
            ParseProbeLine(strLine, config);
            break;
        }
        if (eResult != LINE_OK) {
            m_nErrorLine = static_cast<int>(nIndex + 1);
            return Fail(LineText(eResult == LINE_OUT_OF_RANGE ? CONFIG_VALUE_OUT_OF_RANGE_TEXT
                                                              : CONFIG_NOT_ENOUGH_PARAMETERS_TEXT,
                                 m_nErrorLine));
        }
    }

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
    return true;
}

CConfigurationReader::ELineResult CConfigurationReader::ParseSensorLine(std::string_view svLine,
                                                                        CONFIGFILESTRUCT& config) const {
    Scanner scanner(Trim(svLine));
    std::string_view asvFields[CONFIG_SENSOR_FIELD_COUNT];
    std::size_t nFields = 0;
    while (nFields < CONFIG_SENSOR_FIELD_COUNT && scanner.Word(CONFIG_SENSOR_FIELD_MAX, asvFields[nFields]))
        ++nFields;
    if (nFields < CONFIG_SENSOR_FIELDS_REQUIRED)
        return LINE_NOT_ENOUGH_PARAMETERS;

    // Columns: address, type, depth, air, water, A, B, C, total [, D]. Air comes before water here
    // although the record holds water first.
    const long long llAddress = FieldInteger(asvFields[0]);
    const long long llType = FieldInteger(asvFields[1]);
    const long long llAir = FieldInteger(asvFields[3]);
    const long long llWater = FieldInteger(asvFields[4]);
    // Narrowing 300 to a byte would silently make it sensor 44; refuse the file instead.
    if (!Fits<std::uint8_t>(llAddress) || !Fits<std::uint8_t>(llType) || !Fits<std::uint16_t>(llAir) ||
        !Fits<std::uint16_t>(llWater))
        return LINE_OUT_OF_RANGE;

    SENSORINFOSTRUCT sensor;
    sensor.byAddress = static_cast<std::uint8_t>(llAddress);
    sensor.bySensorType = static_cast<std::uint8_t>(llType);
    sensor.fDepth = ClampSensorDepth(FieldDecimal(asvFields[2]));
    sensor.wAirCount = static_cast<std::uint16_t>(llAir);
    sensor.wWaterCount = static_cast<std::uint16_t>(llWater);
    sensor.fA = FieldDecimal(asvFields[5]);
    sensor.fB = FieldDecimal(asvFields[6]);
    sensor.fC = FieldDecimal(asvFields[7]);
    sensor.bTotal = FieldInteger(asvFields[8]) != 0 ? 1 : 0;
    if (nFields > CONFIG_SENSOR_FIELDS_REQUIRED)
        sensor.fD = FieldDecimal(asvFields[9]);
    ApplySensorKindRules(sensor);
    config.aSensors.push_back(sensor);
    return LINE_OK;
}

CConfigurationReader::ELineResult CConfigurationReader::ParseOutputLine(std::string_view svLine,
                                                                        CONFIGFILESTRUCT& config) const {
    Scanner scanner(svLine);
    constexpr std::size_t nCount = std::size(CONFIG_OUTPUT_SCAN_WIDTHS);
    std::string_view asvFields[nCount];
    for (std::size_t i = 0; i < nCount; ++i) {
        if (!scanner.Word(CONFIG_OUTPUT_SCAN_WIDTHS[i], asvFields[i]))
            return LINE_NOT_ENOUGH_PARAMETERS;
    }
    const long long llOutput = FieldInteger(asvFields[0]);
    const long long llAddress = FieldInteger(asvFields[1]);
    const long long llType = FieldInteger(asvFields[7]);
    if (!Fits<std::uint8_t>(llOutput) || !Fits<std::uint8_t>(llAddress) || !Fits<std::uint32_t>(llType))
        return LINE_OUT_OF_RANGE;

    SENSOROPINFOSTRUCT output;
    output.byOutput = static_cast<std::uint8_t>(llOutput);
    output.byAddress = static_cast<std::uint8_t>(llAddress);
    output.fLowerCalib = FieldDecimal(asvFields[2]);
    output.fLowerValue = FieldDecimal(asvFields[3]);
    output.fUpperCalib = FieldDecimal(asvFields[4]);
    output.fUpperValue = FieldDecimal(asvFields[5]);
    output.fErrorValue = FieldDecimal(asvFields[6]);
    output.dwOutputType = static_cast<std::uint32_t>(llType);
    config.aOutputs.push_back(output);
    return LINE_OK;
}

void CConfigurationReader::ParseModbusLine(std::string_view svLine, CONFIGFILESTRUCT& config) const {
    Scanner scanner(svLine);
    long long allValues[CONFIG_MODBUS_FIELD_COUNT] = {};
    std::size_t nValues = 0;
    std::string_view svField;
    while (nValues < CONFIG_MODBUS_FIELD_COUNT && scanner.Word(CONFIG_MODBUS_SCAN_WIDTH, svField))
        allValues[nValues++] = FieldInteger(svField);

    MODBUSSETTINGSSTRUCT& modbus = config.modbus ? *config.modbus : config.modbus.emplace();
    // Mode, baud rate and parity come as a group, or not at all.
    auto isIndex = [](long long llValue) { return llValue >= 0 && llValue < 255; };
    if (nValues >= 3 && isIndex(allValues[0]) && isIndex(allValues[1]) && isIndex(allValues[2])) {
        modbus.byMode = static_cast<std::uint8_t>(allValues[0]);
        modbus.byBaudRate = static_cast<std::uint8_t>(allValues[1]);
        modbus.byParity = static_cast<std::uint8_t>(allValues[2]);
    }
    modbus.wTurnaroundMs = nValues >= 4 && Fits<std::uint16_t>(allValues[3])
                               ? static_cast<std::uint16_t>(allValues[3])
                               : MODBUS_TURNAROUND_FILE_DEFAULT;
    modbus.dwSampleDelay =
        nValues >= 5 && Fits<std::uint32_t>(allValues[4]) ? static_cast<std::uint32_t>(allValues[4]) : 0;
}

void CConfigurationReader::ParseInternetLine(std::string_view svLine, CONFIGFILESTRUCT& config) const {
    INTERNETSETTINGSSTRUCT& internet = config.internet ? *config.internet : config.internet.emplace();
    internet.strLoggerId = TrimRight(Column(svLine, CONFIG_INTERNET_COLUMNS, INTERNET_COL_LOGGER_ID));

    // Connection timeout, response timeout, upload count, baud and parity; absent values read as 0.
    long long allNumbers[5] = {};
    {
        Scanner scanner(From(svLine, ConfigColumnStart(CONFIG_INTERNET_COLUMNS, INTERNET_COL_CONNECTION_TO)));
        for (std::size_t i = 0; i < std::size(allNumbers); ++i) {
            if (!scanner.Integer(CONFIG_INTERNET_COLUMNS[INTERNET_COL_CONNECTION_TO + i].nWidth,
                                 allNumbers[i]))
                break;
        }
    }
    auto asInt = [](long long llValue) { return Fits<int>(llValue) ? static_cast<int>(llValue) : 0; };
    auto asByte = [](long long llValue) {
        return Fits<std::uint8_t>(llValue) ? static_cast<std::uint8_t>(llValue) : std::uint8_t{0};
    };
    internet.nConnectionTimeout = m_bOvin ? 0 : asInt(allNumbers[0]);
    internet.nResponseTimeout = m_bOvin ? 0 : asInt(allNumbers[1]);
    internet.nUploadCount = m_bOvin ? 0 : asInt(allNumbers[2]);
    // These probe families keep the modem line settings and the destination of the page.
    if (!m_bOvin && !m_bVor) {
        internet.byBaudRate = asByte(allNumbers[3]);
        internet.byParity = asByte(allNumbers[4]);
        const std::string_view svUrl = TrimRight(Column(svLine, CONFIG_INTERNET_COLUMNS, INTERNET_COL_URL));
        internet.strDestinationUrl = svUrl == CONFIG_EMPTY_URL ? std::string_view{} : svUrl;
    }
    internet.strUploadOrigin = TrimRight(Column(svLine, CONFIG_INTERNET_COLUMNS, INTERNET_COL_ORIGIN));

    // The type column is read past and ignored; without an uptime the probe has no dial-in.
    int nUptime = INTERNET_NO_DIAL_IN;
    {
        Scanner scanner(From(svLine, ConfigColumnStart(CONFIG_INTERNET_COLUMNS, INTERNET_COL_TYPE)));
        long long llType = 0;
        long long llUptime = 0;
        if (scanner.Integer(CONFIG_INTERNET_COLUMNS[INTERNET_COL_TYPE].nWidth, llType) &&
            scanner.Integer(CONFIG_INTERNET_COLUMNS[INTERNET_COL_UPTIME].nWidth, llUptime) &&
            Fits<int>(llUptime))
            nUptime = static_cast<int>(llUptime);
    }
    internet.nUptime = m_bOvin ? 0 : nUptime;
}

void CConfigurationReader::ParseNetworkLine(std::string_view svLine, CONFIGFILESTRUCT& config) const {
    NETWORKSETTINGSSTRUCT& network = config.network ? *config.network : config.network.emplace();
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
            *apstrFields[i] = TrimRight(Column(svLine, CONFIG_NETWORK_COLUMNS, static_cast<std::size_t>(i)));
    }
    network.strPassword = CPasswordCodec::Decode(network.strPassword);
}

void CConfigurationReader::ParseSupplyLine(std::string_view svLine, CONFIGFILESTRUCT& config,
                                           std::vector<std::string>& astrLog) const {
    SUPPLYSETTINGSSTRUCT& supply = config.supply ? *config.supply : config.supply.emplace();
    Scanner scanner(svLine);
    long long llThreshold = 0;
    if (scanner.Decimal(NO_WIDTH, supply.fDisableProbe) && scanner.Decimal(NO_WIDTH, supply.fEnableProbe) &&
        scanner.Decimal(NO_WIDTH, supply.fDisableTelem) && scanner.Integer(NO_WIDTH, llThreshold) &&
        Fits<std::int32_t>(llThreshold))
        supply.bLowerThreshold = static_cast<std::int32_t>(llThreshold);
    astrLog.push_back(CONFIG_LOWER_THRESHOLD_LOG_TEXT + CNumberText::FormatInt(supply.bLowerThreshold));
}

void CConfigurationReader::ParseClockLine(std::string_view svLine, CONFIGFILESTRUCT& config) const {
    CLOCKINTERVALSTRUCT& clock =
        config.clockInterval ? *config.clockInterval : config.clockInterval.emplace();
    Scanner scanner(svLine);
    long long llInterval = 0;
    if (scanner.Integer(NO_WIDTH, llInterval) && Fits<std::uint32_t>(llInterval))
        clock.dwInterval = static_cast<std::uint32_t>(llInterval);
}

void CConfigurationReader::ParseKavriLine(std::string_view svLine, CONFIGFILESTRUCT& config) const {
    KAVRISETTINGSSTRUCT& kavri = config.kavri ? *config.kavri : config.kavri.emplace();
    POWERLOGSETTINGSSTRUCT& power = config.powerLog ? *config.powerLog : config.powerLog.emplace();
    Scanner scanner(svLine);
    auto flag = [&scanner](std::int32_t& nTarget) {
        long long llValue = 0;
        if (!scanner.Integer(NO_WIDTH, llValue))
            return false;
        if (Fits<std::int32_t>(llValue))
            nTarget = static_cast<std::int32_t>(llValue);
        return true;
    };
    auto decimal = [&scanner](float& fTarget) { return scanner.Decimal(NO_WIDTH, fTarget); };
    auto integer = [&scanner](long long& llTarget) { return scanner.Integer(NO_WIDTH, llTarget); };

    long long llP1Type = 0;
    long long llP2Type = 0;
    std::int32_t nUnused = 0; // the second supply-voltage flag repeats the first
    (void)(flag(kavri.bT1Log) && decimal(kavri.fT1Depth) && flag(kavri.bT2Log) && decimal(kavri.fT2Depth) &&
           flag(kavri.bP1Log) && integer(llP1Type) && decimal(kavri.fP1Pulse) && flag(kavri.bP2Log) &&
           integer(llP2Type) && decimal(kavri.fP2Pulse) && flag(power.bLogSupplyVoltage) && flag(nUnused) &&
           flag(power.bLogBatteryVoltage) && flag(power.bLogSolarVoltage) && flag(power.bLogSolarCharge));
    kavri.byP1Type = Fits<std::uint8_t>(llP1Type) ? static_cast<std::uint8_t>(llP1Type) : PULSE_TYPE_RAINFALL;
    kavri.byP2Type = Fits<std::uint8_t>(llP2Type) ? static_cast<std::uint8_t>(llP2Type) : PULSE_TYPE_RAINFALL;
}

void CConfigurationReader::ParseProbeLine(std::string_view svLine, CONFIGFILESTRUCT& config) const {
    Scanner scanner(svLine);
    long long llAddress = 0;
    std::string_view svSerial;
    if (!scanner.Integer(CONFIG_PROBE_ADDRESS_WIDTH, llAddress) ||
        !scanner.Word(CONFIG_PROBE_SERIAL_WIDTH, svSerial))
        return;
    PROBESETTINGSSTRUCT& probe = config.probe ? *config.probe : config.probe.emplace();
    probe.nAddress = static_cast<int>(llAddress); // five characters always fit
    probe.strSerial = TrimRight(svSerial);
}

CONFIGFILESTRUCT CConfigurationReader::Configuration() const {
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
