#pragma once

// The fixed user-visible texts that workers refer to by number, so that a worker never builds a
// text: it posts the identifier and the window's thread looks the text up.

#include <string_view>

enum EStringId : unsigned {
    IDS_NONE = 0,
    IDS_FIRST = 57344,
    IDS_CONNECTING_TO_PROBE = IDS_FIRST,
    IDS_ATTEMPTING_BAUD, // "Attempting baud %i..."
    IDS_READING_CAPABILITIES,
    IDS_CHECKING_SERIAL,
    IDS_CHANGING_BAUD,
    IDS_READING_SENSOR_N_OF, // "Reading sensor configuration %i of %i"
    IDS_WRITING_SENSOR_N_OF, // "Writing sensor configuration %i of %i"
    IDS_READING_OUTPUT_N_OF, // "Reading output configuration %i of %i"
    IDS_WRITING_OUTPUT_N_OF, // "Writing output configuration %i of %i"
    IDS_DELETING_DATA_FILES,
    IDS_DATA_FILES_DELETED,
    IDS_COULD_NOT_OPEN_PORT, // "Could not open the port %s"
    IDS_TIMEOUT_RETRY,       // "Timeout occurred while %s\nDo you want to retry?"
    IDS_TIMEOUT,             // "Timeout occurred while %s"
    IDS_TRYING_TO_CONNECT,
    IDS_REJECTED_WHILE,
    IDS_KAVRI_BAUD,
    IDS_UNSUPPORTED_WHILE,
    IDS_CORRUPT_WHILE,
    IDS_DRIVER_ERROR, // "... (Error code: %X)..."
    IDS_BLANK_ID_REQUIRED,
    IDS_PROBE_BUSY,
    IDS_NOT_CONNECTED,
    IDS_CONNECTED,
    IDS_TAMLET_MISCONFIGURED,
    IDS_UNABLE_TO_SET_ADDRESS,
    IDS_GETTING_CONFIGURATION,
    IDS_READING_CLOCK,
    IDS_GETTING_OUTPUTS,
    IDS_GETTING_MODBUS,
    IDS_READING_LOGGER,
    IDS_READING_NETWORK,
    IDS_READING_INPUTS,
    IDS_READING_POWER,
    IDS_SETTING_ADDRESS,
    IDS_WRITING_CONFIGURATION,
    IDS_WRITING_OUTPUTS,
    IDS_WRITING_CLOCK,
    IDS_WRITING_MODBUS,
    IDS_WRITING_LOGGER,
    IDS_SETTING_URL,
    IDS_WRITING_NETWORK,
    IDS_WRITING_INPUTS,
    IDS_WRITING_POWER,
    IDS_DETECTING_SENSORS,
    IDS_QUERYING_SENSORS,
    IDS_GETTING_RAW_READING,
    IDS_SDI12_MOISTURE_COUNT,
    IDS_SDI12_SALINITY_COUNT,
    IDS_SDI12_TEMPERATURE_COUNT,
    IDS_SDI12_HUMIDITY_COUNT,
    IDS_SDI12_UNEXPECTED_SALINITY,
    IDS_SDI12_UNEXPECTED_TEMPERATURE,
    IDS_SDI12_AIR,
    IDS_SDI12_WATER,
    IDS_SDI12_MOISTURE_EQUATION,
    IDS_SDI12_TEMPERATURE_EQUATION,
    IDS_SDI12_REQUEST_DEPTHS,
    IDS_SDI12_RECEIVE_DEPTHS,
    IDS_SDI12_REQUEST_A,
    IDS_SDI12_RECEIVE_A,
    IDS_SDI12_REQUEST_B,
    IDS_SDI12_RECEIVE_B,
    IDS_SDI12_REQUEST_C,
    IDS_SDI12_RECEIVE_C,
    IDS_SDI12_SALINITY_DEPTHS,
    IDS_SDI12_RECEIVE_SALINITY_DEPTHS,
    IDS_SDI12_COMMUNICATION,
    IDS_SDI12_SENSORS_NOT_READ,
    // The clock page's question when a logger that uploads gets a short interval.
    IDS_SHORT_SAMPLE_INTERVAL = 57532,
    // The modem page and its workers.
    IDS_GETTING_PORT_DATA = 57538,
    IDS_SETTING_PORT_DATA = 57539,
    IDS_TESTING_SERVER = 57540,
    IDS_OPENING_MODEM_SESSION = 57541,
    IDS_CLOSING_MODEM_SESSION = 57542,
    IDS_UPLOADING_FILES = 57543,
    IDS_UPLOAD_PROBLEM_LAST_RESPONSE = 57547, // followed by the last response on the next line
    IDS_UPLOAD_PROBLEM = 57548,
    IDS_PROBE_SWAPPED_LAST_RESPONSE = 57549, // followed by the last response on the next line
    IDS_PROBE_SWAPPED = 57550,
    IDS_ONLY_PRINTABLE_ASCII = 57561,
    IDS_LAST = 57598,
};

// The text of an identifier; empty for an unknown one.
std::string_view LoadString(unsigned nId);
