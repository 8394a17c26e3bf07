#pragma once

// Modem network access and the modem command strings with their expected responses.

#include <cstddef>
#include <string>

inline constexpr std::size_t NETWORK_USERNAME_MAX = 80;
inline constexpr std::size_t NETWORK_PASSWORD_MAX = 96; // after encoding for the configuration file
inline constexpr std::size_t NETWORK_COMMAND_MAX = 80;
inline constexpr std::size_t NETWORK_RESPONSE_MAX = 40;

struct NETWORKSETTINGSSTRUCT {
    std::string strUsername;             // "Username:"
    std::string strPassword;             // "Password:"
    std::string strTelemEnable;          // "Dial-in Enable:"
    std::string strTelemEnableResponse;  // "Response:"
    std::string strTelemDisable;         // "Dial-in Disable:"
    std::string strTelemDisableResponse; // "Response:"
    std::string strInit;                 // "Initialization:"
    std::string strInitResponse;         // "Response:"
    std::string strConnect;              // "Connect:"
    std::string strConnectResponse;      // "Response:"
    std::string strDisconnect;           // "Disconnect:"
    std::string strDisconnectResponse;   // "Response:"

    bool operator==(const NETWORKSETTINGSSTRUCT&) const = default;
};
