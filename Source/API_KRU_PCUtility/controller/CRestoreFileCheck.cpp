/*
 * Checks a configuration file against one probe before anything is written and returns every
 * problem found as a message; an empty list means the file passes. `Problems` runs the checks in a
 * fixed order: sensor depths the probe sets itself, whole sections the probe has no page for, the
 * clock interval, the internet page and then the network page. Each section check first asks
 * whether the profile's write plan covers the section's group and whether the probe presented that
 * page. It then compares against the probe's current values, so a value equal to what the probe
 * already holds is never refused.
 */
#include "controller/CRestoreFileCheck.h"

#include "controller/ProbeConfigGroups.h"
#include "model/CConfigDiff.h"
#include "model/CLOCKINTERVALSTRUCT.h"
#include "model/ConfigFields.h"
#include "telemetry/CCommandStringApn.h"
#include "telemetry/CLoggerSchedule.h"
#include "util/CNumberText.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace {

std::string Format(const char* pszFormat, int nLine, std::initializer_list<std::string_view> asvTexts) {
    std::string strText = pszFormat;
    std::size_t nPos = strText.find("%i");
    if (nPos != std::string::npos)
        strText.replace(nPos, 2, CNumberText::FormatInt(nLine));
    std::size_t nFrom = 0;
    for (std::string_view sv : asvTexts) {
        nPos = strText.find("%s", nFrom);
        if (nPos == std::string::npos)
            break;
        strText.replace(nPos, 2, sv);
        nFrom = nPos + sv.size();
    }
    return strText;
}

// True when every character lies between space and tilde; an empty string passes.
bool Printable(const std::string& str) {
    return std::all_of(str.begin(), str.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// The network page's fields in the order its rules count them, by their file column titles.
constexpr ENetworkColumn NETWORK_RULE_COLUMNS[CNetworkFieldRules::FIELD_COUNT] = {
    NETWORK_COL_USERNAME,      NETWORK_COL_PASSWORD,
    NETWORK_COL_TELEM_ENABLE,  NETWORK_COL_TELEM_ENABLE_RESPONSE,
    NETWORK_COL_TELEM_DISABLE, NETWORK_COL_TELEM_DISABLE_RESPONSE,
    NETWORK_COL_INIT,          NETWORK_COL_INIT_RESPONSE,
    NETWORK_COL_CONNECT,       NETWORK_COL_CONNECT_RESPONSE,
    NETWORK_COL_DISCONNECT,    NETWORK_COL_DISCONNECT_RESPONSE,
};

// Returns the first sensor matching both type and address, or nullptr when none does; the pointer
// points into aSensors.
const SENSORINFOSTRUCT* Find(const std::vector<SENSORINFOSTRUCT>& aSensors, std::uint8_t byType,
                             std::uint8_t byAddress) {
    for (const SENSORINFOSTRUCT& sensor : aSensors)
        if (sensor.bySensorType == byType && sensor.byAddress == byAddress)
            return &sensor;
    return nullptr;
}

// Depths are compared through this text, so two floats that format alike count as the same depth.
std::string DepthText(float fDepth) {
    return CNumberText::FormatTrimmed(fDepth, CONFIG_DEFAULT_DECIMALS, true);
}

// The depth a sensor keeps whatever the file says, where the probe decides it: a ZELP2 salinity
// sensor reports its own place (a write sends it no depth), and over SDI-12 a moisture depth the
// probe did not report cannot be written. Empty: the file's depth is written, or (an SDI-12
// level's salinity and temperature sensors) follows the level's moisture depth, which the preview
// shows as a change of its own.
std::optional<float> DepthKept(const PROBEPROFILESTRUCT& profile, const SENSORINFOSTRUCT& row,
                               const std::vector<std::uint8_t>& abyDepthEditable) {
    // On a driver keeping whole sensor records, only a salinity row keeps the probe's depth.
    if (profile.Driver().KeepsWholeSensorRecords())
        return row.bySensorType == SENSOR_TYPE_SALINITY ? std::optional<float>(row.fDepth) : std::nullopt;
    // Over SDI-12, a non-moisture row, or a moisture row whose address the probe reported a depth
    // for, returns empty.
    if (row.bySensorType != SENSOR_TYPE_MOISTURE ||
        std::find(abyDepthEditable.begin(), abyDepthEditable.end(), row.byAddress) != abyDepthEditable.end())
        return std::nullopt;
    return row.fDepth;
}

} // namespace

// Problems are collected rather than stopping at the first, so one call can report several;
// messages carry the section's data line from anDataLines.
std::vector<std::string> CRestoreFileCheck::Problems(const CONFIGFILESTRUCT& file,
                                                     const std::array<int, SECTION_COUNT>& anDataLines,
                                                     const PROBEPROFILESTRUCT& profile,
                                                     const PROBECONFIGSTRUCT& values,
                                                     const std::vector<std::uint8_t>& abyDepthEditable) {
    std::vector<std::string> astrProblems;
    // A depth the file cannot set would otherwise be left out without a word.
    if (values.sensors.bPresent)
        for (const SENSORINFOSTRUCT& fileSensor : file.aSensors) {
            // Matches the file's sensor to the probe's row by type and address.
            const SENSORINFOSTRUCT* pRow =
                Find(values.sensors.aSensors, fileSensor.bySensorType, fileSensor.byAddress);
            // A sensor the probe lacks is the window's information message, not a refusal: a
            // template for a larger probe still restores what fits.
            if (pRow == nullptr)
                continue;
            const std::optional<float> depth = DepthKept(profile, *pRow, abyDepthEditable);
            // Only a kept depth that formats differently is reported. Example: a kept depth
            // formatting as 10 against a file depth of 12.5 names the sensor's address, 10 and
            // 12.5. The 0 line number is unused, since this text has no "%i".
            if (depth && DepthText(*depth) != DepthText(fileSensor.fDepth))
                astrProblems.push_back(Format(RESTORE_DEPTH_NOT_TAKEN_TEXT, 0,
                                              {CNumberText::FormatInt(fileSensor.byAddress),
                                               DepthText(*depth), DepthText(fileSensor.fDepth)}));
        }
    // takes needs both the group bit in the profile's plan and the page being present in what was
    // read from the probe.
    const std::uint32_t dwGroups = CProbeConfigPlan::Groups(profile);
    const auto takes = [dwGroups](EProbeConfigGroup eGroup, bool bPresent) {
        return (dwGroups & eGroup) != 0 && bPresent;
    };
    const auto notTaken = [&](ESection eSection) {
        astrProblems.push_back(Format(RESTORE_SECTION_NOT_TAKEN_TEXT, anDataLines[eSection],
                                      {CConfigDiff::PageName(eSection), ConfigSectionHeader(eSection)}));
    };
    const auto refuse = [&](ESection eSection, std::string_view svColumn, std::string_view svWhy) {
        astrProblems.push_back(Format(RESTORE_COLUMN_REFUSED_TEXT, anDataLines[eSection], {svColumn, svWhy}));
    };

    // The sections restored as they are; the others are checked field by field below.
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS) {
        // These five groups are skipped by this loop; every other group is refused whole when the
        // file holds its section and the probe does not take it.
        const bool bCheckedBelow = group.eGroup == PROBECONFIG_SENSORS || group.eGroup == PROBECONFIG_CLOCK ||
                                   group.eGroup == PROBECONFIG_LOGGER ||
                                   group.eGroup == PROBECONFIG_NETWORK || group.eGroup == PROBECONFIG_ADDRESS;
        if (!bCheckedBelow && ConfigHoldsSection(file, group.eSection) &&
            !takes(group.eGroup, group.Present(values)))
            notTaken(group.eSection);
    }

    if (file.clockInterval) {
        const std::uint32_t dwInterval = file.clockInterval->dwInterval;
        // The interval is refused whole when the clock page is not taken, the profile has no
        // interval, or the probe's interval was not read.
        if (!takes(PROBECONFIG_CLOCK, values.clock.bPresent) || !profile.plan.bIntervalSupported ||
            !values.clock.bIntervalRead)
            astrProblems.push_back(Format(RESTORE_INTERVAL_NOT_TAKEN_TEXT, anDataLines[SECTION_CLOCK], {}));
        else if (!ClockIntervalValid(dwInterval) && dwInterval != values.clock.interval.dwInterval)
            refuse(SECTION_CLOCK, CONFIG_CLOCK_TITLE,
                   CNumberText::FormatInt(dwInterval) + " is not an interval the probe takes (" +
                       CNumberText::FormatInt(CLOCK_INTERVAL_MIN) + " to " +
                       CNumberText::FormatInt(CLOCK_INTERVAL_MAX) + " seconds).");
    }

    if (file.internet) {
        if (!takes(PROBECONFIG_LOGGER, values.logger.bPresent)) {
            notTaken(SECTION_INTERNET);
        } else {
            // As on the page, a value is checked when it would change what the probe holds.
            const INTERNETSETTINGSSTRUCT& internet = *file.internet;
            const INTERNETSETTINGSSTRUCT& probe = values.logger.settings;
            const char* pszLoggerId = CONFIG_INTERNET_COLUMNS[INTERNET_COL_LOGGER_ID].pszTitle;
            const bool bIdChanged = internet.strLoggerId != probe.strLoggerId;
            // An unchanged logger ID is treated as valid without checking, so a probe's own ID,
            // whatever its characters, never refuses the file.
            switch (bIdChanged ? CLoggerSchedule::CheckLoggerId(internet.strLoggerId)
                               : CLoggerSchedule::EIdCheck::Valid) {
            case CLoggerSchedule::EIdCheck::Empty:
                refuse(SECTION_INTERNET, pszLoggerId, "Please enter a Logger Id");
                break;
            case CLoggerSchedule::EIdCheck::BadCharacter:
                refuse(SECTION_INTERNET, pszLoggerId,
                       "Logger Id can only contain alpha-numeric characters and underscore");
                break;
            case CLoggerSchedule::EIdCheck::Valid:
                break;
            }
            // The URL is refused only when it differs from the probe's and holds a character
            // outside space to tilde.
            if (internet.strDestinationUrl != probe.strDestinationUrl &&
                !Printable(internet.strDestinationUrl))
                refuse(SECTION_INTERNET, CONFIG_INTERNET_COLUMNS[INTERNET_COL_URL].pszTitle,
                       "Only printable, non-extended ASCII characters may be entered");
        }
    }

    if (file.network) {
        if (!takes(PROBECONFIG_NETWORK, values.network.bPresent)) {
            notTaken(SECTION_NETWORK);
        } else if (!(*file.network == values.network.settings)) {
            // An Ovin takes only the dial-in strings; the reader has emptied the others.
            NETWORKSETTINGSSTRUCT settings = *file.network;
            // Both checks run on the same settings, but at most one refusal is reported per
            // network section: too long first, then not printable, then a command with a blank
            // partner.
            const CNetworkFieldRules::PROBLEMSTRUCT length = CNetworkFieldRules::CheckLengths(settings);
            const CNetworkFieldRules::PROBLEMSTRUCT problem = CNetworkFieldRules::Validate(settings);
            // Maps a rule's field index to its column title through NETWORK_RULE_COLUMNS.
            const auto column = [](std::size_t nField) {
                return CONFIG_NETWORK_COLUMNS[NETWORK_RULE_COLUMNS[nField]].pszTitle;
            };
            if (length.eProblem == CNetworkFieldRules::EProblem::TooLong)
                refuse(SECTION_NETWORK, column(length.nField),
                       "Enter no more than " +
                           CNumberText::FormatInt(static_cast<long long>(length.nMaximum)) + " characters.");
            else if (problem.eProblem == CNetworkFieldRules::EProblem::NotPrintable)
                refuse(SECTION_NETWORK, column(problem.nField),
                       "Only printable, non-extended ASCII characters may be entered");
            else if (problem.eProblem == CNetworkFieldRules::EProblem::BlankPartner)
                refuse(SECTION_NETWORK, column(problem.nField),
                       "This field cannot be blank when its corresponding field contains information");
        }
    }
    return astrProblems;
}
