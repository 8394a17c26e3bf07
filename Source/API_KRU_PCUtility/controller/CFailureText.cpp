/*
 * Builds the failure texts shown to the user by loading string-table patterns and filling them
 * through Format, which replaces each placeholder with the next argument in order. The other
 * methods differ only in which pattern and arguments they pass. AddBusyIndicator grows a progress
 * line across repeated calls, and PermissionHint looks up the group that owns a serial device.
 */
#include "controller/CFailureText.h"

#include <cstdio>
#include <grp.h>
#include <sys/stat.h>

#include "link/EZelp2Operation.h"
#include "resources/CStringTable.h"

// Only a '%' directly followed by s, d, i or X is a placeholder, so a flag or width between them
// is copied as text. A placeholder with no argument left vanishes, and extra arguments are
// ignored: "%s of %d" with {"3"} gives "3 of ".
std::string CFailureText::Format(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    std::size_t nArg = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char c = pattern[i + 1];
            if (c == 's' || c == 'd' || c == 'i' || c == 'X') {
                if (nArg < args.size())
                    out += args[nArg++];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

std::string CFailureText::Timeout(int nOperation) {
    return Format(LoadString(IDS_TIMEOUT_RETRY), {std::string(Zelp2OperationDescription(nOperation))});
}

std::string CFailureText::TimeoutWhileConnecting() {
    return Format(LoadString(IDS_TIMEOUT), {std::string(LoadString(IDS_TRYING_TO_CONNECT))});
}

std::string CFailureText::Rejected(int nOperation, bool bKavriProbe) {
    // A rate change refused by a Kavri probe gets its own text, without the operation's
    // description.
    if (nOperation == static_cast<int>(EZelp2Operation::SetBaudRate) && bKavriProbe)
        return std::string(LoadString(IDS_KAVRI_BAUD));
    return std::string(LoadString(IDS_REJECTED_WHILE)) + std::string(Zelp2OperationDescription(nOperation));
}

std::string CFailureText::Unsupported(int nOperation) {
    return std::string(LoadString(IDS_UNSUPPORTED_WHILE)) +
           std::string(Zelp2OperationDescription(nOperation));
}

std::string CFailureText::CorruptData(int nOperation) {
    return std::string(LoadString(IDS_CORRUPT_WHILE)) + std::string(Zelp2OperationDescription(nOperation));
}

std::string CFailureText::DriverError(std::uint32_t dwResult) {
    char hex[16];
    // Sixteen bytes hold the at most eight hex digits of a 32-bit value plus the terminator; 0x1F
    // gives "1F".
    std::snprintf(hex, sizeof hex, "%X", dwResult);
    return Format(LoadString(IDS_DRIVER_ERROR), {hex});
}

std::string CFailureText::CouldNotOpenPort(const std::string& strPort) {
    return Format(LoadString(IDS_COULD_NOT_OPEN_PORT), {strPort});
}

std::string CFailureText::AddBusyIndicator(const std::string& strProgress) {
    const std::string busy(LoadString(IDS_PROBE_BUSY));
    std::string text = strProgress;
    if (text.find(busy) != std::string::npos)
        text += '.';
    else
        text += ' ' + busy;
    // Once the busy notice is present, each call adds a dot. When twenty dots follow the notice
    // they are cut off, so the twentieth call ends with the bare notice again. p > 0 keeps a run
    // of dots at the very start from emptying the line.
    const std::size_t p = text.find("..........");
    if (p != std::string::npos && p > 0 && text.size() - p > 19)
        text.resize(p);
    return text;
}

std::string CFailureText::RejectedItems(const std::vector<std::uint8_t>& items, bool bSensors,
                                        bool bAfterWrite) {
    if (items.empty())
        return {};
    if (items.size() == 1) {
        const char* pattern =
            bSensors
                ? (bAfterWrite ? "Sensor %d was rejected, the configuration may not be compatible."
                               : "Sensor index %d was rejected, the configuration may not be compatible.")
                : (bAfterWrite ? "Output %d was rejected, the configuration may not be compatible."
                               : "Output index %d was rejected, the configuration may not be compatible.");
        // std::to_string on the uint8_t prints its number, not a character.
        return Format(pattern, {std::to_string(items.front())});
    }
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i)
        list += std::to_string(items[i]) + (i + 1 < items.size() ? ", " : " ");
    const char* pattern =
        bSensors
            ? (bAfterWrite ? "Sensors %s were rejected, the configuration may not be compatible."
                           : "Sensor indicies %s were rejected, the configuration may not be compatible.")
            : (bAfterWrite ? "Outputs %s were rejected, the configuration may not be compatible."
                           : "Output indicies %s were rejected, the configuration may not be compatible.");
    return Format(pattern, {list});
}

std::string CFailureText::PermissionHint(const std::string& strDevicePath) {
    std::string group = "dialout";
    struct stat st {};
    // A bare name such as "ttyUSB0" is looked up as /dev/ttyUSB0. If stat fails or the group id
    // has no name, the hint keeps "dialout".
    const std::string path =
        strDevicePath.find('/') == std::string::npos ? "/dev/" + strDevicePath : strDevicePath;
    if (::stat(path.c_str(), &st) == 0) {
        if (const struct group* pGroup = ::getgrgid(st.st_gid))
            group = pGroup->gr_name;
    }
    return "Add your user to the group \"" + group + "\" that owns the port (sudo usermod -aG " + group +
           " $USER), then log out and in again.";
}
