/*
 * Maps fixed text identifiers to their English texts. A compile-time array pairs each identifier
 * with a string literal, and LoadString searches it in order. The returned views point at
 * literals, so they stay valid for the whole run. Placeholders such as %i and %s stay in the text
 * unchanged; the lookup does no formatting.
 */
#include "resources/CStringTable.h"

#include <array>
#include <utility>

namespace {
// The array type must count at least as many elements as there are entries, or the initializer
// does not compile. Identifiers in the enum that have no entry here, such as the SDI-12 and modem
// texts, have no text in this table.
constexpr std::array<std::pair<unsigned, std::string_view>, 48> kStrings{{
    {IDS_CONNECTING_TO_PROBE, "Connecting to probe"},
    {IDS_ATTEMPTING_BAUD, "Attempting baud %i..."},
    {IDS_READING_CAPABILITIES, "Reading probe capabilities"},
    {IDS_CHECKING_SERIAL, "Checking probe serial number"},
    {IDS_CHANGING_BAUD, "Changing baud rate"},
    {IDS_READING_SENSOR_N_OF, "Reading sensor configuration %i of %i"},
    {IDS_WRITING_SENSOR_N_OF, "Writing sensor configuration %i of %i"},
    {IDS_READING_OUTPUT_N_OF, "Reading output configuration %i of %i"},
    {IDS_WRITING_OUTPUT_N_OF, "Writing output configuration %i of %i"},
    {IDS_DELETING_DATA_FILES, "Deleting stored data files"},
    {IDS_DATA_FILES_DELETED, "Data files deleted"},
    {IDS_COULD_NOT_OPEN_PORT, "Could not open the port %s"},
    {IDS_TIMEOUT_RETRY, "Timeout occurred while %s\nDo you want to retry?"},
    {IDS_TIMEOUT, "Timeout occurred while %s"},
    {IDS_TRYING_TO_CONNECT, "trying to connect to the probe"},
    {IDS_REJECTED_WHILE, "The probe rejected a command while "},
    {IDS_KAVRI_BAUD, "Cannot change baud rate from KAVRI front panel"},
    {IDS_UNSUPPORTED_WHILE, "An unsupported command was sent to the probe while "},
    {IDS_CORRUPT_WHILE, "Corrupt data was received while "},
    {IDS_DRIVER_ERROR, "KRU1Drv.exe driver call failed (Error code: %X).\nPlease reinstall the utility."},
    {IDS_BLANK_ID_REQUIRED, "The probe requires that you connect using a blank ID."},
    {IDS_PROBE_BUSY, "(Probe Busy)"},
    {IDS_NOT_CONNECTED, "Not Connected"},
    {IDS_CONNECTED, "Connected"},
    {IDS_TAMLET_MISCONFIGURED, "This Tamlet probe is incorrectly configured"},
    {IDS_UNABLE_TO_SET_ADDRESS, "Unable to set the probe address"},
    {IDS_GETTING_CONFIGURATION, "Getting configuration"},
    {IDS_READING_CLOCK, "Reading clock settings"},
    {IDS_GETTING_OUTPUTS, "Getting output configuration"},
    {IDS_GETTING_MODBUS, "Getting Modbus settings."},
    {IDS_READING_LOGGER, "Reading Logger settings"},
    {IDS_READING_NETWORK, "Reading network settings"},
    {IDS_READING_INPUTS, "Reading Inputs settings"},
    {IDS_READING_POWER, "Reading power settings"},
    {IDS_SETTING_ADDRESS, "Setting probe address"},
    {IDS_WRITING_CONFIGURATION, "Writing configuration"},
    {IDS_WRITING_OUTPUTS, "Writing output configuration"},
    {IDS_WRITING_CLOCK, "Writing clock settings"},
    {IDS_WRITING_MODBUS, "Writing Modbus settings"},
    {IDS_WRITING_LOGGER, "Writing Logger settings"},
    {IDS_SETTING_URL, "Setting destination URL"},
    {IDS_WRITING_NETWORK, "Writing network settings"},
    {IDS_WRITING_INPUTS, "Writing Inputs settings"},
    {IDS_WRITING_POWER, "Writing power settings"},
    {IDS_DETECTING_SENSORS, "Detecting sensors"},
    {IDS_QUERYING_SENSORS, "Querying sensors"},
    {IDS_GETTING_RAW_READING, "Getting raw reading"},
    {IDS_NONE, ""},
}};
} // namespace

// The search is linear over the pairs and returns the first match. If an identifier appeared
// twice, its later entry would never be found.
std::string_view LoadString(unsigned nId) {
    for (const auto& [nKey, text] : kStrings)
        if (nKey == nId)
            return text;
    // Unlisted identifiers, such as IDS_SDI12_AIR or IDS_LAST, get an empty view.
    return {};
}
