#pragma once

// Backup and restore without a window: which records a backup takes from the pages' values, what
// a loaded configuration file does to them (questions and notices included, as decisions the
// window then carries out), the default file names, and the production line's serial number and
// completeness rules. The window side (window/CBackupRestoreController) asks the user and
// moves values in and out of the pages.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "controller/PROBECONFIGSTRUCT.h"
#include "model/CAcceptanceRanges.h"
#include "model/CONFIGFILESTRUCT.h"

class CNormalisationCheck;

inline constexpr const char* BACKUP_FILE_FILTER = "Configuration files (*.cfg)";
inline constexpr const char* BACKUP_FILE_EXTENSION = "cfg";
inline constexpr const char* BACKUP_ACCESS_DENIED_TEXT =
    "Access to folder %s was denied. Please choose another folder to backup the configuration file.";
inline constexpr const char* RESTORE_OUTPUT_TYPE_TEXT =
    "The analog output type in the file you are using differs from the probe's output type.\nDo you "
    "want to use the file's output settings anyway?";
inline constexpr const char* RESTORE_SENSOR_COUNT_TEXT =
    "There are %d sensors in the configuration file and %d in the probe.";
inline constexpr const char* RESTORE_SERIAL_TEXT =
    "This backup belongs to a probe with a different serial number.\nIt is probably not valid to write "
    "the configuration to the connected Tamlet probe.";
inline constexpr const char* PRODUCTION_SERIAL_CHARACTERS_TEXT =
    "The serial number can only contain alphanumeric characters";
inline constexpr const char* PRODUCTION_NOT_COMPLETED_TEXT =
    "You have not completed all necessary steps for production. Group ID will not be written. Are you "
    "sure you want to continue?";

// What a backup takes: the values the pages show, and what the probe is.
struct BACKUPSOURCESTRUCT {
    PROBECONFIGSTRUCT values;            // a group is present when its page exists
    std::vector<SENSORINFOSTRUCT> aRows; // the sensors, in any order (the file lists them in sensor order)
    bool bTamlet = false;                // temperature equations are kept as two numbers
    bool bDuonOrKavri = false;
    bool bIntervalSupported = false;
    std::uint32_t dwOutputType = 0; // the probe's output kind, as its classification gives it
    PROBESETTINGSSTRUCT probe;      // address and serial number
};

// The probe a file is restored onto.
struct RESTORETARGETSTRUCT {
    bool bOutputsPage = false; // the analog outputs page exists and is enabled
    std::uint32_t dwOutputType = 0;
    int nProbeSensorCount = 0;
    bool bTakesBackupAddress = false; // the file's address goes to the probe, another serial warns
    int nProbeAddress = 0;
    std::string strProbeSerial;
};

// What a loaded file does to the pages.
struct RESTOREPLANSTRUCT {
    bool bLoadOutputs = false;       // without asking
    bool bAskOutputType = false;     // the outputs load only on "Yes"
    bool bSensorCountNotice = false; // RESTORE_SENSOR_COUNT_TEXT with the two counts
    int nFileSensors = 0;
    int nProbeSensors = 0;
    bool bTakeAddress = false; // the file's probe address goes into the address field
    int nAddress = 0;
    bool bAddressChanged = false;
    bool bSerialWarning = false; // RESTORE_SERIAL_TEXT
};

class CBackupRestore {
public:
    // The records of a backup file: every front end's backup (by hand, unattended, automatic) is
    // built here, so two programs backing up one probe write the same file.
    static CONFIGFILESTRUCT Collect(const BACKUPSOURCESTRUCT& source);
    // The rules of loading a file onto the connected probe.
    static RESTOREPLANSTRUCT PlanRestore(const CONFIGFILESTRUCT& file, const RESTORETARGETSTRUCT& target);

    // A logger uploads under its logger ID and answers at its address, so a file taken from another
    // probe must not carry those over: two probes with one ID mix their readings on the server.
    // When the file's serial number is not the probe's (or the file names none, so nobody can tell),
    // the file's logger ID and probe address become the probe's own, unless bIncludeIdentity.
    // True when the file's identity was replaced.
    static bool FileIsFromAnotherProbe(const CONFIGFILESTRUCT& file, const std::string& strProbeSerial);
    // Two serial numbers name the same probe: equal but for blanks around them (a probe may pad its
    // number; a file never holds the blanks).
    static bool SameSerial(const std::string& strA, const std::string& strB);
    static bool KeepProbeIdentity(CONFIGFILESTRUCT& file, const std::string& strProbeSerial,
                                  const std::string& strProbeLoggerId, int nProbeAddress,
                                  bool bIncludeIdentity);

    // The default backup name (no extension): "<identification>_<serial>", or in production
    // "<identification without the maker>-<serial>-<QA string>-<yymmdd-HHMMSS>"; slashes and
    // backslashes become "_" so the name stays one file in the chosen folder.
    static std::string DefaultName(const std::string& strIdentification, const std::string& strSerial,
                                   bool bProduction, const std::string& strQaString,
                                   const std::tm& localTime);
    // A relative backup name lands in the folder; an absolute one stays.
    static std::string InFolder(const std::string& strFolder, const std::string& strName);
    // The folder of a path (up to its last separator); empty when it has none.
    static std::string FolderOf(const std::string& strPath);

    // Production serial numbers, as typed into the production dialog.
    static bool SerialLongEnough(const std::string& strSerial); // trimmed, more than 6 characters
    static bool SerialAlphanumeric(const std::string& strSerial);
    // A seven-character "TL" serial gains the leading zero of the five-digit form: TL12345 -> TL012345.
    static std::string ProductionSerial(const std::string& strSerial);
    // The probe-type letter the SDI-12 command takes for the sensor choice.
    static char ProbeKind(bool bHalomet) { return bHalomet ? 'S' : 'M'; }

    // The production completeness check: configured sensors whose counts pass the strict range checks,
    // and a calibrated reading inside its kind's acceptance range for every sensor on the sensor test
    // page (a NaN calibrated value is a sensor that was not tested).
    struct PRODUCTIONSTATESTRUCT {
        bool bSensorTestPage = false;
        std::string strIdentification;
        std::vector<SENSORINFOSTRUCT> aRows;
        std::vector<SENSORINFOSTRUCT> aTestedSensors; // the sensor test list's sensor rows
        std::vector<float> afCalibrated;              // their calibrated values, NaN when none
    };
    static bool ProductionChecksPass(const PRODUCTIONSTATESTRUCT& state, const CNormalisationCheck& check,
                                     const std::array<CFloatRange, 7>& calibratedRanges);
};
