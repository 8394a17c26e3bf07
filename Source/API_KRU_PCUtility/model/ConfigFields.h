#pragma once

// The fields of every settings record, each described once: the name people read (preview, verify,
// read-back check, command line), where the configuration file keeps it and in what format, and
// how it is shown. The diff, the file comparison, the writer and their tests walk these tables, so
// a field added here is previewed, compared and stored everywhere at once.

#include "model/CONFIGFILESTRUCT.h"
#include "model/ConfigFileLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <variant>

// How a field is shown to people; each side is formatted alike, so texts that differ are a difference.
enum EFieldShow {
    SHOW_NONE,         // not previewed: a record's key or a value no restore writes
    SHOW_DECIMAL,      // "45.0", NaN "none"
    SHOW_VOLTS,        // a decimal in volts
    SHOW_WHOLE,        // "12"
    SHOW_FLAG,         // "on"/"off"
    SHOW_TEXT,         // "(empty)" when empty
    SHOW_SECRET,       // only whether there is one
    SHOW_URL,          // its password hidden
    SHOW_SECONDS,      // "1800 s"
    SHOW_MILLISECONDS, // "500 ms"
    SHOW_UPTIME,       // seconds, or "no dial-in"
    SHOW_ENTRY,        // an index into the field's list (pList), shown as the entry
    SHOW_ADDRESS,      // a probe address: its number, or its character for a one-character address
};

// How a field is printed into its configuration file column.
enum EFieldFile {
    FILE_NONE,     // not in the file
    FILE_INT,      // the number
    FILE_FLAG,     // 1 for any non-zero value
    FILE_FIXED,    // a decimal with nDecimals places
    FILE_TEXT,     // as it stands
    FILE_URL,      // as it stands, CONFIG_EMPTY_URL when empty
    FILE_PASSWORD, // encoded
};

// When a sensor field counts; all other fields always do.
enum EFieldWhen {
    WHEN_ALWAYS,
    WHEN_SENSOR_COUNTS, // only for kinds with air and water counts
    WHEN_SENSOR_TOTAL,  // only for kinds that may be summed into total moisture
    WHEN_SENSOR_D,      // in the file only when the sensor has a fourth coefficient
};

// A list the probe stores an index into, and the text of each entry.
struct CONFIGFIELDLISTSTRUCT {
    const char* const* ppszEntries;
    std::size_t nCount;
    const char* pszUnit; // the entries are numbers in this unit ("baud"); nullptr for names
};

inline constexpr const char* MODE_NAMES[] = {"ASCII", "RTU"};
inline constexpr const char* PORT_BAUD_NAMES[] = {"300",  "600",  "1200",  "2400",
                                                  "4800", "9600", "19200", "38400"};
inline constexpr const char* MODEM_BAUD_NAMES[] = {"300",  "600",   "1200",  "2400",  "4800",
                                                   "9600", "19200", "38400", "57600", "115200"};
inline constexpr const char* PARITY_NAMES[] = {"none", "odd", "even"};
inline constexpr const char* PULSE_TYPE_NAMES[] = {"rainfall", "irrigation", "flow"};
inline constexpr const char* SENSOR_KIND_NAMES[] = {"?",           "moisture", "salinity", "temperature",
                                                    "temperature", "humidity", "kind 6"};
inline constexpr CONFIGFIELDLISTSTRUCT MODE_LIST = {MODE_NAMES, std::size(MODE_NAMES), nullptr};
inline constexpr CONFIGFIELDLISTSTRUCT PORT_BAUD_LIST = {PORT_BAUD_NAMES, std::size(PORT_BAUD_NAMES), "baud"};
inline constexpr CONFIGFIELDLISTSTRUCT MODEM_BAUD_LIST = {MODEM_BAUD_NAMES, std::size(MODEM_BAUD_NAMES),
                                                          "baud"};
inline constexpr CONFIGFIELDLISTSTRUCT PARITY_LIST = {PARITY_NAMES, std::size(PARITY_NAMES), nullptr};
inline constexpr CONFIGFIELDLISTSTRUCT PULSE_TYPE_LIST = {PULSE_TYPE_NAMES, std::size(PULSE_TYPE_NAMES),
                                                          nullptr};
inline constexpr CONFIGFIELDLISTSTRUCT SENSOR_KIND_LIST = {SENSOR_KIND_NAMES, std::size(SENSOR_KIND_NAMES),
                                                           nullptr};

template <typename R>
using CONFIGFIELDMEMBER = std::variant<std::uint8_t R::*, std::uint16_t R::*, std::int32_t R::*,
                                       std::uint32_t R::*, float R::*, std::string R::*>;

template <typename R> struct CONFIGFIELDSTRUCT {
    const char* pszName; // the name people read; a sensor's or output's is put after "Sensor 2 "
    CONFIGFIELDMEMBER<R> member;
    EFieldShow eShow;
    int nColumn; // index of its column in the section's layout; -1 when the file does not hold it
    EFieldFile eFile;
    int nDecimals = CONFIG_DEFAULT_DECIMALS; // FILE_FIXED only
    EFieldWhen eWhen = WHEN_ALWAYS;
    const CONFIGFIELDLISTSTRUCT* pList = nullptr; // SHOW_ENTRY only
};

// One field's value, whatever its type.
struct CONFIGFIELDVALUESTRUCT {
    enum EKind { KIND_INTEGER, KIND_DECIMAL, KIND_TEXT } eKind = KIND_INTEGER;
    long long llInteger = 0;
    float fDecimal = 0.0f;
    std::string strText;
};

template <typename R> CONFIGFIELDVALUESTRUCT FieldValue(const CONFIGFIELDSTRUCT<R>& field, const R& record) {
    return std::visit(
        [&record](auto pMember) {
            using T = std::remove_cvref_t<decltype(record.*pMember)>;
            CONFIGFIELDVALUESTRUCT value;
            if constexpr (std::is_same_v<T, std::string>) {
                value.eKind = CONFIGFIELDVALUESTRUCT::KIND_TEXT;
                value.strText = record.*pMember;
            } else if constexpr (std::is_same_v<T, float>) {
                value.eKind = CONFIGFIELDVALUESTRUCT::KIND_DECIMAL;
                value.fDecimal = record.*pMember;
            } else {
                value.llInteger = static_cast<long long>(record.*pMember);
            }
            return value;
        },
        field.member);
}

// Exact equality of one field; NaN equals NaN.
bool FieldValuesEqual(const CONFIGFIELDVALUESTRUCT& a, const CONFIGFIELDVALUESTRUCT& b);

// The text a field is printed with in its file column.
std::string FieldFileText(EFieldFile eFile, int nDecimals, const CONFIGFIELDVALUESTRUCT& value);

// Whether a sensor field counts for a sensor of this kind (always for the other fields).
bool FieldCountsFor(EFieldWhen eWhen, std::uint8_t bySensorType);

// The name of the page whose settings a section holds ("Configuration", "Logger"...).
const char* ConfigSectionPage(ESection eSection);

// Whether the configuration holds the section (for the supply section: its thresholds).
bool ConfigHoldsSection(const CONFIGFILESTRUCT& config, ESection eSection);

// Copies one section's records from one configuration to another (the supply section brings its
// power-logging flags along). The sensors and the probe record are kept by row, not by section, so
// they are left to the caller.
void CopyConfigSection(ESection eSection, const CONFIGFILESTRUCT& from, CONFIGFILESTRUCT& to);

// Sensors, in preview order (the file's column order differs: the address first, D last).
inline constexpr std::array<CONFIGFIELDSTRUCT<SENSORINFOSTRUCT>, 11> SENSOR_FIELDS = {{
    {"address", &SENSORINFOSTRUCT::byAddress, SHOW_NONE, 0, FILE_INT}, // the key sensors are matched by
    {"type", &SENSORINFOSTRUCT::bySensorType, SHOW_ENTRY, 1, FILE_INT, 0, WHEN_ALWAYS, &SENSOR_KIND_LIST},
    {"depth", &SENSORINFOSTRUCT::fDepth, SHOW_DECIMAL, 2, FILE_FIXED},
    {"air count", &SENSORINFOSTRUCT::wAirCount, SHOW_WHOLE, 3, FILE_INT, 0, WHEN_SENSOR_COUNTS},
    {"water count", &SENSORINFOSTRUCT::wWaterCount, SHOW_WHOLE, 4, FILE_INT, 0, WHEN_SENSOR_COUNTS},
    {"A", &SENSORINFOSTRUCT::fA, SHOW_DECIMAL, 5, FILE_FIXED},
    {"B", &SENSORINFOSTRUCT::fB, SHOW_DECIMAL, 6, FILE_FIXED},
    {"C", &SENSORINFOSTRUCT::fC, SHOW_DECIMAL, 7, FILE_FIXED},
    {"D", &SENSORINFOSTRUCT::fD, SHOW_DECIMAL, 9, FILE_FIXED, CONFIG_DEFAULT_DECIMALS, WHEN_SENSOR_D},
    {"total", &SENSORINFOSTRUCT::bTotal, SHOW_FLAG, 8, FILE_INT, 0, WHEN_SENSOR_TOTAL},
    // The record length and the opaque byte come from the probe and are not the user's to set.
    {"record length", &SENSORINFOSTRUCT::byRecordLength, SHOW_NONE, -1, FILE_NONE},
}};

inline constexpr std::array<CONFIGFIELDSTRUCT<SENSOROPINFOSTRUCT>, 8> OUTPUT_FIELDS = {{
    {"number", &SENSOROPINFOSTRUCT::byOutput, SHOW_NONE, 0, FILE_INT}, // the key outputs are matched by
    {"sensor", &SENSOROPINFOSTRUCT::byAddress, SHOW_WHOLE, 1, FILE_INT},
    {"lower limit", &SENSOROPINFOSTRUCT::fLowerCalib, SHOW_DECIMAL, 2, FILE_FIXED},
    {"lower output", &SENSOROPINFOSTRUCT::fLowerValue, SHOW_DECIMAL, 3, FILE_FIXED},
    {"upper limit", &SENSOROPINFOSTRUCT::fUpperCalib, SHOW_DECIMAL, 4, FILE_FIXED},
    {"upper output", &SENSOROPINFOSTRUCT::fUpperValue, SHOW_DECIMAL, 5, FILE_FIXED},
    {"error output", &SENSOROPINFOSTRUCT::fErrorValue, SHOW_DECIMAL, 6, FILE_FIXED},
    // One kind for all channels, set by the probe's model rather than restored.
    {"type", &SENSOROPINFOSTRUCT::dwOutputType, SHOW_NONE, 7, FILE_INT},
}};

inline constexpr std::array<CONFIGFIELDSTRUCT<MODBUSSETTINGSSTRUCT>, 5> MODBUS_FIELDS = {{
    {"Mode", &MODBUSSETTINGSSTRUCT::byMode, SHOW_ENTRY, 0, FILE_INT, 0, WHEN_ALWAYS, &MODE_LIST},
    {"Baud rate", &MODBUSSETTINGSSTRUCT::byBaudRate, SHOW_ENTRY, 1, FILE_INT, 0, WHEN_ALWAYS,
     &PORT_BAUD_LIST},
    {"Parity", &MODBUSSETTINGSSTRUCT::byParity, SHOW_ENTRY, 2, FILE_INT, 0, WHEN_ALWAYS, &PARITY_LIST},
    {"Turn-around time", &MODBUSSETTINGSSTRUCT::wTurnaroundMs, SHOW_MILLISECONDS, 3, FILE_INT},
    {"Sample delay", &MODBUSSETTINGSSTRUCT::dwSampleDelay, SHOW_SECONDS, 4, FILE_INT},
}};

inline constexpr std::array<CONFIGFIELDSTRUCT<INTERNETSETTINGSSTRUCT>, 9> INTERNET_FIELDS = {{
    {"Logger ID", &INTERNETSETTINGSSTRUCT::strLoggerId, SHOW_TEXT, INTERNET_COL_LOGGER_ID, FILE_TEXT},
    {"Connection time-out", &INTERNETSETTINGSSTRUCT::nConnectionTimeout, SHOW_SECONDS,
     INTERNET_COL_CONNECTION_TO, FILE_INT},
    {"Response time-out", &INTERNETSETTINGSSTRUCT::nResponseTimeout, SHOW_SECONDS, INTERNET_COL_RESPONSE_TO,
     FILE_INT},
    {"Upload count", &INTERNETSETTINGSSTRUCT::nUploadCount, SHOW_WHOLE, INTERNET_COL_UPLOAD_COUNT, FILE_INT},
    {"Modem baud rate", &INTERNETSETTINGSSTRUCT::byBaudRate, SHOW_ENTRY, INTERNET_COL_BAUD, FILE_INT, 0,
     WHEN_ALWAYS, &MODEM_BAUD_LIST},
    {"Modem parity", &INTERNETSETTINGSSTRUCT::byParity, SHOW_ENTRY, INTERNET_COL_PARITY, FILE_INT, 0,
     WHEN_ALWAYS, &PARITY_LIST},
    {"Destination URL", &INTERNETSETTINGSSTRUCT::strDestinationUrl, SHOW_URL, INTERNET_COL_URL, FILE_URL},
    {"Sample origin", &INTERNETSETTINGSSTRUCT::strUploadOrigin, SHOW_TEXT, INTERNET_COL_ORIGIN, FILE_TEXT},
    {"Dial-in uptime", &INTERNETSETTINGSSTRUCT::nUptime, SHOW_UPTIME, INTERNET_COL_UPTIME, FILE_INT},
}};

inline constexpr std::array<CONFIGFIELDSTRUCT<NETWORKSETTINGSSTRUCT>, 12> NETWORK_FIELDS = {{
    {"Username", &NETWORKSETTINGSSTRUCT::strUsername, SHOW_TEXT, NETWORK_COL_USERNAME, FILE_TEXT},
    {"Password", &NETWORKSETTINGSSTRUCT::strPassword, SHOW_SECRET, NETWORK_COL_PASSWORD, FILE_PASSWORD},
    {"Initialization", &NETWORKSETTINGSSTRUCT::strInit, SHOW_TEXT, NETWORK_COL_INIT, FILE_TEXT},
    {"Initialization response", &NETWORKSETTINGSSTRUCT::strInitResponse, SHOW_TEXT, NETWORK_COL_INIT_RESPONSE,
     FILE_TEXT},
    {"Connect", &NETWORKSETTINGSSTRUCT::strConnect, SHOW_TEXT, NETWORK_COL_CONNECT, FILE_TEXT},
    {"Connect response", &NETWORKSETTINGSSTRUCT::strConnectResponse, SHOW_TEXT, NETWORK_COL_CONNECT_RESPONSE,
     FILE_TEXT},
    {"Disconnect", &NETWORKSETTINGSSTRUCT::strDisconnect, SHOW_TEXT, NETWORK_COL_DISCONNECT, FILE_TEXT},
    {"Disconnect response", &NETWORKSETTINGSSTRUCT::strDisconnectResponse, SHOW_TEXT,
     NETWORK_COL_DISCONNECT_RESPONSE, FILE_TEXT},
    {"Dial-in enable", &NETWORKSETTINGSSTRUCT::strTelemEnable, SHOW_TEXT, NETWORK_COL_TELEM_ENABLE,
     FILE_TEXT},
    {"Dial-in enable response", &NETWORKSETTINGSSTRUCT::strTelemEnableResponse, SHOW_TEXT,
     NETWORK_COL_TELEM_ENABLE_RESPONSE, FILE_TEXT},
    {"Dial-in disable", &NETWORKSETTINGSSTRUCT::strTelemDisable, SHOW_TEXT, NETWORK_COL_TELEM_DISABLE,
     FILE_TEXT},
    {"Dial-in disable response", &NETWORKSETTINGSSTRUCT::strTelemDisableResponse, SHOW_TEXT,
     NETWORK_COL_TELEM_DISABLE_RESPONSE, FILE_TEXT},
}};

inline constexpr std::array<CONFIGFIELDSTRUCT<KAVRISETTINGSSTRUCT>, 10> KAVRI_FIELDS = {{
    {"T1 logged", &KAVRISETTINGSSTRUCT::bT1Log, SHOW_FLAG, 0, FILE_FLAG},
    {"T1 depth", &KAVRISETTINGSSTRUCT::fT1Depth, SHOW_DECIMAL, 1, FILE_FIXED, CONFIG_KAVRI_DEPTH_DECIMALS},
    {"T2 logged", &KAVRISETTINGSSTRUCT::bT2Log, SHOW_FLAG, 2, FILE_FLAG},
    {"T2 depth", &KAVRISETTINGSSTRUCT::fT2Depth, SHOW_DECIMAL, 3, FILE_FIXED, CONFIG_KAVRI_DEPTH_DECIMALS},
    {"P1 logged", &KAVRISETTINGSSTRUCT::bP1Log, SHOW_FLAG, 4, FILE_FLAG},
    {"P1 type", &KAVRISETTINGSSTRUCT::byP1Type, SHOW_ENTRY, 5, FILE_INT, 0, WHEN_ALWAYS, &PULSE_TYPE_LIST},
    {"P1 amount per pulse", &KAVRISETTINGSSTRUCT::fP1Pulse, SHOW_DECIMAL, 6, FILE_FIXED,
     CONFIG_KAVRI_PULSE_DECIMALS},
    {"P2 logged", &KAVRISETTINGSSTRUCT::bP2Log, SHOW_FLAG, 7, FILE_FLAG},
    {"P2 type", &KAVRISETTINGSSTRUCT::byP2Type, SHOW_ENTRY, 8, FILE_INT, 0, WHEN_ALWAYS, &PULSE_TYPE_LIST},
    {"P2 amount per pulse", &KAVRISETTINGSSTRUCT::fP2Pulse, SHOW_DECIMAL, 9, FILE_FIXED,
     CONFIG_KAVRI_PULSE_DECIMALS},
}};

inline constexpr std::array<CONFIGFIELDSTRUCT<SUPPLYSETTINGSSTRUCT>, 4> SUPPLY_FIELDS = {{
    {"Disable probe voltage", &SUPPLYSETTINGSSTRUCT::fDisableProbe, SHOW_VOLTS, 0, FILE_FIXED,
     CONFIG_SUPPLY_DECIMALS},
    {"Enable probe voltage", &SUPPLYSETTINGSSTRUCT::fEnableProbe, SHOW_VOLTS, 1, FILE_FIXED,
     CONFIG_SUPPLY_DECIMALS},
    {"Disable telemetry voltage", &SUPPLYSETTINGSSTRUCT::fDisableTelem, SHOW_VOLTS, 2, FILE_FIXED,
     CONFIG_SUPPLY_DECIMALS},
    {"Lower threshold", &SUPPLYSETTINGSSTRUCT::bLowerThreshold, SHOW_FLAG, 3, FILE_INT},
}};

// Kept on the inputs' line (columns of CONFIG_KAVRI_COLUMNS); the supply voltage fills two columns.
inline constexpr int CONFIG_KAVRI_SECOND_SUPPLY_COLUMN = 11;
inline constexpr std::array<CONFIGFIELDSTRUCT<POWERLOGSETTINGSSTRUCT>, 4> POWERLOG_FIELDS = {{
    {"Probe supply voltage logged", &POWERLOGSETTINGSSTRUCT::bLogSupplyVoltage, SHOW_FLAG, 10, FILE_FLAG},
    {"Battery voltage logged", &POWERLOGSETTINGSSTRUCT::bLogBatteryVoltage, SHOW_FLAG, 12, FILE_FLAG},
    {"Solar voltage logged", &POWERLOGSETTINGSSTRUCT::bLogSolarVoltage, SHOW_FLAG, 13, FILE_FLAG},
    {"Solar charge logged", &POWERLOGSETTINGSSTRUCT::bLogSolarCharge, SHOW_FLAG, 14, FILE_FLAG},
}};

inline constexpr std::array<CONFIGFIELDSTRUCT<CLOCKINTERVALSTRUCT>, 1> CLOCK_FIELDS = {{
    {"Sampling interval", &CLOCKINTERVALSTRUCT::dwInterval, SHOW_SECONDS, 0, FILE_INT},
}};

inline constexpr std::array<CONFIGFIELDSTRUCT<PROBESETTINGSSTRUCT>, 2> PROBE_FIELDS = {{
    {"Probe address", &PROBESETTINGSSTRUCT::nAddress, SHOW_ADDRESS, 0, FILE_INT},
    // The serial number names the probe a backup came from; a restore never writes it.
    {"Serial number", &PROBESETTINGSSTRUCT::strSerial, SHOW_NONE, 1, FILE_TEXT},
}};

// The name people read for a record's field.
template <typename R, std::size_t N, typename T>
constexpr const char* ConfigFieldName(const std::array<CONFIGFIELDSTRUCT<R>, N>& aFields, T R::*pMember) {
    for (const CONFIGFIELDSTRUCT<R>& field : aFields)
        if (const auto* pField = std::get_if<T R::*>(&field.member); pField != nullptr && *pField == pMember)
            return field.pszName;
    return "";
}

// The optional records of a configuration, each with its section and fields, in preview
// order: visit(eSection, pRecord, fields), pRecord pointing at the optional member.
template <typename F> void ForEachConfigRecord(F&& visit) {
    visit(SECTION_MODBUS, &CONFIGFILESTRUCT::modbus, MODBUS_FIELDS);
    visit(SECTION_INTERNET, &CONFIGFILESTRUCT::internet, INTERNET_FIELDS);
    visit(SECTION_NETWORK, &CONFIGFILESTRUCT::network, NETWORK_FIELDS);
    visit(SECTION_KAVRI, &CONFIGFILESTRUCT::kavri, KAVRI_FIELDS);
    visit(SECTION_SUPPLY, &CONFIGFILESTRUCT::supply, SUPPLY_FIELDS);
    visit(SECTION_SUPPLY, &CONFIGFILESTRUCT::powerLog, POWERLOG_FIELDS); // the power page's check boxes
    visit(SECTION_CLOCK, &CONFIGFILESTRUCT::clockInterval, CLOCK_FIELDS);
    visit(SECTION_PROBE, &CONFIGFILESTRUCT::probe, PROBE_FIELDS);
}
