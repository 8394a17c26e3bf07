#pragma once

// The data logger's upload settings.

#include <cstdint>
#include <string>

inline constexpr int INTERNET_TIMEOUT_MIN = 1;   // seconds
inline constexpr int INTERNET_TIMEOUT_MAX = 600; // seconds
inline constexpr int INTERNET_UPLOAD_COUNT_MAX = 999;
inline constexpr int INTERNET_NO_DIAL_IN = -1; // nUptime of a probe without dial-in

struct INTERNETSETTINGSSTRUCT {
    std::string strLoggerId;           // at most 16 characters survive a configuration file
    int nConnectionTimeout = 0;        // seconds, 1..600 (milliseconds on the wire)
    int nResponseTimeout = 0;          // seconds, 1..600
    int nUploadCount = 0;              // readings per upload, 0..999; 0 disables uploading
    std::uint8_t byBaudRate = 0;       // 0..9: 300 ... 115200
    std::uint8_t byParity = 0;         // 0 none, 1 odd, 2 even
    std::string strDestinationUrl;     // at most 140 characters
    std::string strUploadOrigin;       // "%d-%b-%Y_%H:%M:%S"
    int nUptime = INTERNET_NO_DIAL_IN; // daily dial-in uptime in seconds, -1 without dial-in

    bool operator==(const INTERNETSETTINGSSTRUCT&) const = default;
};
