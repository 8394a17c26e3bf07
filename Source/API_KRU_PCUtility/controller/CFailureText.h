#pragma once

// The words of every probe-conversation failure: the fixed part from the string table followed
// directly by the operation's description, so the two read as one sentence.

#include <cstdint>
#include <string>
#include <vector>

class CFailureText {
public:
    static std::string Timeout(int nOperation); // with the retry question
    static std::string TimeoutWhileConnecting();
    static std::string Rejected(int nOperation, bool bKavriProbe);
    static std::string Unsupported(int nOperation);
    static std::string CorruptData(int nOperation);
    static std::string DriverError(std::uint32_t dwResult);
    static std::string CouldNotOpenPort(const std::string& strPort);
    // What a Linux user does about a device they may not open: join the group that owns it.
    static std::string PermissionHint(const std::string& strDevicePath);

    // The progress line after one more probe-busy notice: "(Probe Busy)" once, then one dot per
    // notice, restarting after twenty.
    static std::string AddBusyIndicator(const std::string& strProgress);

    // Report of rejected sensors or outputs after a read or a write; empty when none.
    static std::string RejectedItems(const std::vector<std::uint8_t>& items, bool bSensors, bool bAfterWrite);

    // printf-style "%i"/"%d"/"%s"/"%X" substitution of a string-table text.
    static std::string Format(std::string_view pattern, const std::vector<std::string>& args);
};
