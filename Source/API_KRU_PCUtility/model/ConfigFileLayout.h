#pragma once

// The layout of a configuration (".cfg") file: its sections, their header lines, the column widths
// the writer pads to and the fixed character positions the reader cuts the free-text sections at.
// Writer, reader and the round-trip check take their numbers from here so they cannot drift apart.

#include <cstddef>
#include <string_view>

inline constexpr const char* CONFIG_FILE_EXTENSION = ".cfg";

// The version the title line announces; readers do not examine it.
inline constexpr double CONFIG_FILE_VERSION = 9.02;
inline constexpr std::size_t CONFIG_SEPARATOR_LENGTH = 70;

// What the reader looks for in the upper-cased first line to know that the title, the separator and
// the sensor column titles come before the data.
inline constexpr std::string_view CONFIG_VERSION_MARK = "VERSION:";

enum ESection {
    SECTION_SENSORS = 0, // in force from the start; it has no header
    SECTION_ANALOG_OUTPUTS = 1,
    SECTION_MODBUS = 2,
    SECTION_INTERNET = 3,
    SECTION_NETWORK = 4,
    SECTION_SUPPLY = 5,
    SECTION_CLOCK = 6,
    SECTION_KAVRI = 7,
    SECTION_PROBE = 8,
};
inline constexpr int SECTION_COUNT = 9;

// The header line of a section (the whole line, nothing before or after it); empty for the sensors.
constexpr std::string_view ConfigSectionHeader(ESection eSection) {
    switch (eSection) {
    case SECTION_ANALOG_OUTPUTS:
        return "[Analog Outputs]";
    case SECTION_MODBUS:
        return "[Modbus Settings]";
    case SECTION_INTERNET:
        return "[Internet Settings]";
    case SECTION_NETWORK:
        return "[Network Settings]";
    case SECTION_SUPPLY:
        return "[Supply Settings]";
    case SECTION_CLOCK:
        return "[Clock Settings]";
    case SECTION_KAVRI:
        return "[Kavri Settings]";
    case SECTION_PROBE:
        return "[Probe Settings]";
    case SECTION_SENSORS:
        break;
    }
    return {};
}

// A column: its title and the width it is padded to. Columns are one blank apart, so in the
// free-text sections a column's position follows from the widths before it (ConfigColumnStart).
struct CONFIGCOLUMNSTRUCT {
    const char* pszTitle;
    std::size_t nWidth;
};

// The sensor lines are scanned as whitespace-separated fields of at most this many characters; a
// longer number would be split in two and shift every column after it.
inline constexpr std::size_t CONFIG_SENSOR_FIELD_MAX = 16;
inline constexpr std::size_t CONFIG_SENSOR_FIELD_COUNT = 10; // with D
inline constexpr std::size_t CONFIG_SENSOR_FIELDS_REQUIRED = 9;

inline constexpr CONFIGCOLUMNSTRUCT CONFIG_SENSOR_COLUMNS[] = {
    {"Addr", 5}, {"Type", 5}, {"Depth", 10}, {"Air", 6},   {"Water", 6},
    {"A", 9},    {"B", 9},    {"C", 9},      {"Total", 8},
};
inline constexpr std::size_t CONFIG_SENSOR_D_WIDTH = 9;

inline constexpr CONFIGCOLUMNSTRUCT CONFIG_SUPPLY_COLUMNS[] = {
    {"Disable Probe", 15}, {"Enable Probe", 15}, {"Disable Telem", 15}, {"Lower Thres", 15}};
inline constexpr int CONFIG_SUPPLY_DECIMALS = 1;

inline constexpr CONFIGCOLUMNSTRUCT CONFIG_OUTPUT_COLUMNS[] = {
    {"Output", 6},        {"Addr", 5},         {"Lower Calib.", 12}, {"Lower Value", 12},
    {"Upper Calib.", 12}, {"Upper Value", 12}, {"Error Value", 12},  {"O/P Type", 8},
};
// The widths the reader scans each output field with.
inline constexpr std::size_t CONFIG_OUTPUT_SCAN_WIDTHS[] = {8, 8, 15, 15, 15, 15, 15, 8};

inline constexpr CONFIGCOLUMNSTRUCT CONFIG_MODBUS_COLUMNS[] = {
    {"Mode", 6}, {"Baudrate", 9}, {"Parity", 6}, {"TaTime", 6}, {"SDelay", 6}};
inline constexpr std::size_t CONFIG_MODBUS_SCAN_WIDTH = 8;
inline constexpr std::size_t CONFIG_MODBUS_FIELD_COUNT = 5;

enum EInternetColumn {
    INTERNET_COL_LOGGER_ID,
    INTERNET_COL_CONNECTION_TO,
    INTERNET_COL_RESPONSE_TO,
    INTERNET_COL_UPLOAD_COUNT,
    INTERNET_COL_BAUD,
    INTERNET_COL_PARITY,
    INTERNET_COL_URL,
    INTERNET_COL_ORIGIN,
    INTERNET_COL_TYPE,
    INTERNET_COL_UPTIME,
    INTERNET_COL_COUNT
};
inline constexpr CONFIGCOLUMNSTRUCT CONFIG_INTERNET_COLUMNS[INTERNET_COL_COUNT] = {
    {"Logger Id", 16}, {"Connection TO", 13},    {"Response TO", 11},   {"Upload Count", 12}, {"Baud", 4},
    {"Parity", 6},     {"Destination URL", 140}, {"Upload Origin", 35}, {"Type", 8},          {"Uptime", 8},
};
// An empty URL is written as this, so the column is never blank.
inline constexpr std::string_view CONFIG_EMPTY_URL = "--";

// Network columns in file order, which is not the record's field order.
enum ENetworkColumn {
    NETWORK_COL_USERNAME,
    NETWORK_COL_PASSWORD,
    NETWORK_COL_INIT,
    NETWORK_COL_INIT_RESPONSE,
    NETWORK_COL_CONNECT,
    NETWORK_COL_CONNECT_RESPONSE,
    NETWORK_COL_DISCONNECT,
    NETWORK_COL_DISCONNECT_RESPONSE,
    NETWORK_COL_TELEM_ENABLE,
    NETWORK_COL_TELEM_ENABLE_RESPONSE,
    NETWORK_COL_TELEM_DISABLE,
    NETWORK_COL_TELEM_DISABLE_RESPONSE,
    NETWORK_COL_COUNT
};
inline constexpr CONFIGCOLUMNSTRUCT CONFIG_NETWORK_COLUMNS[NETWORK_COL_COUNT] = {
    {"Username", 80},
    {"Password", 96},
    {"Init String", 80},
    {"Init Response", 40},
    {"Connect String", 80},
    {"Connect Response", 40},
    {"Disconnect String", 80},
    {"Disconnect Response", 40},
    {"Telem Enable String", 80},
    {"Telem Enable Response", 40},
    {"Telem Disable String", 80},
    {"Telem Disable Response", 40},
};
// Columns before this one are cleared for an Ovin probe; the dial-in strings after it always count.
inline constexpr int NETWORK_COL_FIRST_ALWAYS_TAKEN = NETWORK_COL_TELEM_ENABLE;

inline constexpr CONFIGCOLUMNSTRUCT CONFIG_KAVRI_COLUMNS[] = {
    {"T1 Log", 8},  {"T1 Depth", 10}, {"T2 Log", 8}, {"T2 Depth", 10}, {"P1 Log", 8},
    {"P1 Type", 9}, {"P1 Pulse", 12}, {"P2 Log", 8}, {"P2 Type", 9},   {"P2 Pulse", 12},
    {"PV Log", 8},  {"UV Log", 8},    {"BV Log", 8}, {"SV Log", 8},    {"SC Log", 8},
};
inline constexpr int CONFIG_KAVRI_DEPTH_DECIMALS = 1;
inline constexpr int CONFIG_KAVRI_PULSE_DECIMALS = 6;

inline constexpr const char* CONFIG_CLOCK_TITLE = "Interval";

inline constexpr const char* CONFIG_PROBE_TITLE = "Addr  Serial";
inline constexpr std::size_t CONFIG_PROBE_ADDRESS_WIDTH = 5;
inline constexpr std::size_t CONFIG_PROBE_SERIAL_WIDTH = 32;

// "%f": what every unqualified decimal column is printed with.
inline constexpr int CONFIG_DEFAULT_DECIMALS = 6;

// Start of column nColumn in a line whose columns have the given widths and are one blank apart.
template <std::size_t N>
constexpr std::size_t ConfigColumnStart(const CONFIGCOLUMNSTRUCT (&aColumns)[N], std::size_t nColumn) {
    std::size_t nStart = 0;
    for (std::size_t i = 0; i < nColumn && i < N; ++i)
        nStart += aColumns[i].nWidth + 1;
    return nStart;
}
