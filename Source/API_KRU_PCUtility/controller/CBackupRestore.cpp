/*
 * Turns probe values into a backup file's records and decides what a loaded file does to a probe.
 * Collect builds the file from the pages' values. PlanRestore and KeepProbeIdentity decide which
 * outputs, address and identity a restore takes, with serial numbers compared by SameSerial, which
 * ignores blanks around them. The remaining static helpers build file names and paths and check
 * production serial numbers and test results. None of them keeps state.
 */
#include "controller/CBackupRestore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "controller/ProbeConfigGroups.h"
#include "model/CNormalisationCheck.h"
#include "model/SensorOrder.h"

namespace {
std::string Trimmed(const std::string& text) {
    // Only blank, tab, CR and LF count as space; text made of them alone gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

void ReplaceAll(std::string& text, const std::string& strFrom, const std::string& strTo) {
    for (std::size_t nPos = text.find(strFrom); nPos != std::string::npos;
         nPos = text.find(strFrom, nPos + strTo.size()))
        text.replace(nPos, strFrom.size(), strTo);
}
} // namespace

CONFIGFILESTRUCT CBackupRestore::Collect(const BACKUPSOURCESTRUCT& source) {
    // The groups whose settings the file stores as they are; the rest follow.
    CONFIGFILESTRUCT config = ProbeSettingsAsFile(source.values);
    // The window hands its rows as the list shows them, the command line as the probe sent them:
    // the file takes the list's order from either, so one probe gives one file.
    config.aSensors = InSensorOrder(source.aRows);
    for (SENSORINFOSTRUCT& sensor : config.aSensors) {
        // A Tamlet temperature sensor shows A;C only: the probe's B is always 1 and there is no D.
        if (source.bTamlet && sensor.bySensorType == SENSOR_TYPE_TEMPERATURE) {
            sensor.fB = 1.0f;
            sensor.fD = std::numeric_limits<float>::quiet_NaN();
        }
    }
    const PROBECONFIGSTRUCT& values = source.values;
    if (values.outputs.bPresent) {
        config.aOutputs = values.outputs.aOutputs;
        // The outputs carry the probe's kind, so that the file restores onto this probe (or one like
        // it) without the output-type question.
        if (source.dwOutputType != OUTPUT_TYPE_NONE)
            for (SENSOROPINFOSTRUCT& output : config.aOutputs)
                output.dwOutputType = source.dwOutputType;
    }
    if (values.power.bPresent) {
        SUPPLYSETTINGSSTRUCT supply = values.power.supply;
        // Only Duon and Kavri probes have the lower threshold; others store it off.
        if (!source.bDuonOrKavri)
            supply.bLowerThreshold = SUPPLYSETTINGSSTRUCT{}.bLowerThreshold;
        config.supply = supply;
        config.powerLog = values.power.logFlags;
    }
    // A probe without interval support leaves the config's clock interval at its default.
    if (values.clock.bPresent && source.bIntervalSupported)
        config.clockInterval = values.clock.interval;
    config.probe = source.probe;
    return config;
}

RESTOREPLANSTRUCT CBackupRestore::PlanRestore(const CONFIGFILESTRUCT& file,
                                              const RESTORETARGETSTRUCT& target) {
    RESTOREPLANSTRUCT plan;
    if (target.bOutputsPage) {
        // Outputs load without asking when the file's first output matches the probe's type.
        // Example: file type 2 and probe type 3 ask the question, while a file with no outputs
        // neither loads nor asks.
        if (file.aOutputs.empty() || file.aOutputs.front().dwOutputType == target.dwOutputType)
            plan.bLoadOutputs = !file.aOutputs.empty();
        else
            plan.bAskOutputType = true;
    }
    plan.nFileSensors = static_cast<int>(file.aSensors.size());
    plan.nProbeSensors = target.nProbeSensorCount;
    // A file with 4 sensors on a 6-sensor probe raises the notice; a file with no sensors never
    // does.
    plan.bSensorCountNotice = !file.aSensors.empty() && plan.nFileSensors != plan.nProbeSensors;
    if (target.bTakesBackupAddress && file.probe) {
        plan.bTakeAddress = true;
        plan.nAddress = file.probe->nAddress;
        plan.bAddressChanged = file.probe->nAddress != target.nProbeAddress;
        // Compared with blanks trimmed, so "TL012345 " and "TL012345" count as one probe.
        plan.bSerialWarning = !SameSerial(file.probe->strSerial, target.strProbeSerial);
    }
    return plan;
}

bool CBackupRestore::FileIsFromAnotherProbe(const CONFIGFILESTRUCT& file, const std::string& strProbeSerial) {
    // A file with no probe record, or with a blank serial, counts as another probe's.
    if (!file.probe || Trimmed(file.probe->strSerial).empty())
        return true;
    return !SameSerial(file.probe->strSerial, strProbeSerial);
}

bool CBackupRestore::SameSerial(const std::string& strA, const std::string& strB) {
    return Trimmed(strA) == Trimmed(strB);
}

bool CBackupRestore::KeepProbeIdentity(CONFIGFILESTRUCT& file, const std::string& strProbeSerial,
                                       const std::string& strProbeLoggerId, int nProbeAddress,
                                       bool bIncludeIdentity) {
    // Returns false without touching the file when identity was asked for, or when the serials
    // match.
    if (bIncludeIdentity || !FileIsFromAnotherProbe(file, strProbeSerial))
        return false;
    bool bReplaced = false;
    // Each field is replaced only when it differs, so the result is true only when something
    // actually changed.
    if (file.internet && file.internet->strLoggerId != strProbeLoggerId) {
        file.internet->strLoggerId = strProbeLoggerId;
        bReplaced = true;
    }
    if (file.probe && file.probe->nAddress != nProbeAddress) {
        file.probe->nAddress = nProbeAddress;
        bReplaced = true;
    }
    return bReplaced;
}

std::string CBackupRestore::DefaultName(const std::string& strIdentification, const std::string& strSerial,
                                        bool bProduction, const std::string& strQaString,
                                        const std::tm& localTime) {
    std::string name;
    if (bProduction) {
        std::string id = strIdentification;
        // Every "TORVAK" followed by two blanks is removed, for example "TORVAK  TL12" becomes
        // "TL12".
        ReplaceAll(id, "TORVAK  ", "");
        char achTime[32] = {};
        // The two-digit year leads the stamp, so names from one probe sort by time.
        std::strftime(achTime, sizeof achTime, "%y%m%d-%H%M%S", &localTime);
        name = id + "-" + strSerial + "-" + strQaString + "-" + achTime;
    } else {
        name = strIdentification + "_" + strSerial;
    }
    // Applies to both forms, so a serial or identification that contains "/" cannot reach a
    // subfolder.
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name;
}

std::string CBackupRestore::InFolder(const std::string& strFolder, const std::string& strName) {
    // An empty name, an absolute name or an empty folder returns the name as it is.
    if (strName.empty() || strName.front() == '/' || strFolder.empty())
        return strName;
    // Both "/data" and "/data/" with "a.cfg" give "/data/a.cfg".
    return strFolder.back() == '/' ? strFolder + strName : strFolder + "/" + strName;
}

std::string CBackupRestore::FolderOf(const std::string& strPath) {
    const auto nPos = strPath.find_last_of('/');
    if (nPos == std::string::npos)
        return {};
    // "/a.cfg" gives "/", "/data/x/a.cfg" gives "/data/x", and "a.cfg" gives "".
    return nPos == 0 ? std::string("/") : strPath.substr(0, nPos);
}

bool CBackupRestore::SerialLongEnough(const std::string& strSerial) {
    // At least 7 characters once trimmed: "TL12345" passes and "TL1234" does not.
    return Trimmed(strSerial).size() > 6;
}

bool CBackupRestore::SerialAlphanumeric(const std::string& strSerial) {
    // The extra check below 0x80 rejects letters that a locale might count as alphanumeric. An
    // empty serial passes here; SerialLongEnough rejects it.
    return std::all_of(strSerial.begin(), strSerial.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) != 0 && static_cast<unsigned char>(ch) < 0x80;
    });
}

std::string CBackupRestore::ProductionSerial(const std::string& strSerial) {
    // Only exactly 7 characters with "TL" first are padded: "TL12345" becomes "TL012345", while
    // "TL012345" and "XX12345" stay as they are.
    if (strSerial.size() == 7 && strSerial.compare(0, 2, "TL") == 0)
        return "TL0" + strSerial.substr(2);
    return strSerial;
}

bool CBackupRestore::ProductionChecksPass(const PRODUCTIONSTATESTRUCT& state,
                                          const CNormalisationCheck& check,
                                          const std::array<CFloatRange, 7>& calibratedRanges) {
    // A probe that still carries only the family name was never given its model.
    if (!state.bSensorTestPage || Trimmed(state.strIdentification) == "TORVAK  TL" || state.aRows.empty())
        return false;
    for (const SENSORINFOSTRUCT& row : state.aRows)
        if (!check.PassesProductionCheck(row.byAddress, row.bySensorType, row.wAirCount, row.wWaterCount))
            return false;
    // Every tested sensor needs its own calibrated value; unequal list sizes fail the check.
    if (state.aTestedSensors.empty() || state.afCalibrated.size() != state.aTestedSensors.size())
        return false;
    for (std::size_t i = 0; i < state.aTestedSensors.size(); ++i) {
        const std::uint8_t byKind = state.aTestedSensors[i].bySensorType;
        const float fValue = state.afCalibrated[i];
        // Sensor kinds index the seven-entry range array; a kind of 7 or more fails rather than
        // reading past it.
        if (byKind >= calibratedRanges.size() || std::isnan(fValue))
            return false;
        const CFloatRange& range = calibratedRanges[byKind];
        // A kind with no range set fails, and the bounds are inclusive: a value equal to fLow or
        // fHigh passes.
        if (!range.IsSet() || fValue < range.fLow || fValue > range.fHigh)
            return false;
    }
    return true;
}
