#pragma once

// Writes a probe's configuration to a configuration (".cfg") file: fixed-width, left-justified
// columns one blank apart, CR LF line ends, no line end after the last line.
//
// A backup that cannot be restored is worse than none, so a save is careful: a value too long for
// its column is refused before anything is written, the file is written to a temporary beside the
// target, flushed, read back and compared with what was saved, and only then renamed over the
// target. The file is readable by its owner only: it holds the modem credentials. Every failure
// leaves the previous file as it was and says why in ErrorText().

#include "model/CConfigLoaderSaver.h"
#include "model/CONFIGFILESTRUCT.h"

#include <string>
#include <vector>

#include <sys/types.h>

inline constexpr const char* CONFIG_TOO_LONG_TEXT =
    "Cannot save %s: it is %s characters long and the configuration file holds at most %s.";
inline constexpr const char* CONFIG_LINE_BREAK_TEXT =
    "Cannot save %s: it contains a line break or a zero character.";
inline constexpr const char* CONFIG_SERIAL_UNSTORABLE_TEXT =
    "Cannot save %s: a serial number must be one word without blanks.";
inline constexpr const char* CONFIG_READ_BACK_TEXT =
    "The configuration file was not saved: %s did not read back as written. The previous file is unchanged.";

class CConfigurationWriter : public CConfigLoaderSaver {
public:
    // Permissions of a saved file.
    static constexpr mode_t FILE_MODE = 0600;

    // Saves the sensors, the outputs (no section when empty), the records given (null ones are left
    // out) and the supply, power-logging and clock records set on this object. The file is created
    // or replaced. False, with the reason in ErrorText(), when it could not be saved.
    bool Save(const std::string& strPath, const std::vector<SENSORINFOSTRUCT>& aSensors,
              const std::vector<SENSOROPINFOSTRUCT>& aOutputs, const MODBUSSETTINGSSTRUCT* pModbus,
              const INTERNETSETTINGSSTRUCT* pInternet, const NETWORKSETTINGSSTRUCT* pNetwork,
              const KAVRISETTINGSSTRUCT* pKavri, const PROBESETTINGSSTRUCT* pProbe);

    // The same for a whole configuration; its supply, power-logging and clock records replace this
    // object's.
    bool Save(const std::string& strPath, const CONFIGFILESTRUCT& config);

    // The file's contents, byte for byte.
    static std::string Text(const CONFIGFILESTRUCT& config);

    // Empty when every value fits its column; otherwise the message naming the first field that
    // would not read back.
    static std::string CheckStorable(const CONFIGFILESTRUCT& config);

private:
    bool SaveConfiguration(const std::string& strPath, const CONFIGFILESTRUCT& config);
};
