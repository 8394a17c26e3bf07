#pragma once

// The command line of vendrix-cli: a command, its arguments and the options every command takes
// (anywhere on the line).

#include "controller/CONNECTREQUESTSTRUCT.h"
#include "link/TRANSACTIONSETTINGSSTRUCT.h"

#include <cstdint>
#include <string>
#include <vector>

struct CLIOPTIONSSTRUCT {
    std::string strCommand;
    std::vector<std::string> astrArgs;
    bool bHelp = false;
    bool bJson = false;
    bool bDryRun = false;
    bool bWithIdentity = false;
    bool bList = false;       // revert: list the probe's automatic backups only
    std::string strBackup;    // revert: the backup to go back to (a path, or a name in the probe's folder)
    std::uint32_t dwBaud = 0; // 0: auto baud
    std::string strId;        // the logger ID to connect with
    std::string strLog;
    bool bLogZelp2 = false;
    bool bLogSdi12 = false;
    TRANSACTIONSETTINGSSTRUCT settings;
};

class CCliOptions {
public:
    static constexpr int EXIT_OK = 0;
    static constexpr int EXIT_FAILED = 1;
    static constexpr int EXIT_USAGE = 2;
    // diff answers as diff(1) does.
    static constexpr int EXIT_SAME = 0;
    static constexpr int EXIT_DIFFERENT = 1;
    static constexpr int EXIT_TROUBLE = 2;

    // False with the reason on a bad command line (unknown option or command, missing or extra
    // arguments, a value out of range).
    static bool Parse(int argc, const char* const* argv, CLIOPTIONSSTRUCT& options, std::string& strError);

    // The general help, or one command's.
    static std::string Usage(const std::string& strCommand = std::string());

    // The manual page vendrix-cli.1, from the same tables as the help.
    static std::string ManPage(const std::string& strVersion);

    // "udp:HOST:PORT" reaches the probe through the UDP relay; anything else names a serial port.
    static bool ConnectRequest(const std::string& strPort, const CLIOPTIONSSTRUCT& options,
                               CONNECTREQUESTSTRUCT& request, std::string& strError);
};
