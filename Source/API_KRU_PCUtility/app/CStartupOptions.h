#pragma once

// Start-up options: what the command line sets before the main window runs. Defaults are the
// member initialisers; the parser (CCommandLineParser) overwrites them option by option.

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/CLogFile.h"
#include "model/CAcceptanceRanges.h"

struct CStartupOptions {
    int m_nRetries = 1;
    int m_nIdentPreamble = 18; // ms, before identification
    int m_nPreamble = 18;      // ms, afterwards
    std::string m_strPortName;
    std::string m_strBaud;
    std::string m_strProbeId;
    int m_hInheritedPort = 0; // inherited file descriptor, 0 = none
    bool m_bConnectAtStart = false;
    bool m_bLegacyOpenSession = false;
    bool m_bNoBatteryWarning = false;
    std::string m_strMireldaIni = "Mirelda.ini";
    bool m_bTestPage = false;
    std::shared_ptr<CLogFile> m_pLogFile; // open log file or null
    bool m_bLogZelp2 = false;
    bool m_bLogSdi12 = false;
    int m_nIdentTimeout = 2000; // ms
    int m_nTimeout = 5000;      // ms
    CAddressRangeMap<CNormalRanges> m_normalRanges;
    CAddressRangeMap<CNormalSpan> m_normalSpans;
    CAddressRangeMap<CSFRange> m_sfRanges;
    bool m_bProductionMode = false;
    std::uint64_t m_qwProductionGroupId = ~std::uint64_t{0};
    bool m_bBackupAtStart = false;
    bool m_bAutoDetectAtStart = false;
    bool m_bRestoreAtStart = false;
    // A restore of another probe's file takes its logger ID and probe address too.
    bool m_bWithIdentity = false;
    bool m_bExitAfterRun = false;
    std::string m_strBackupRestoreFile;
    bool m_bRestoreAfterConnect = false;
    std::string m_strConnectRestoreFile;
    std::string m_strBackupDir;
    std::string m_strRestoreDir;
    std::array<CIntRange, 7> m_rawRanges{};          // index = sensor kind 1..6; 0 unused
    std::array<CFloatRange, 7> m_calibratedRanges{}; // index = sensor kind 1..6; 0 unused
    std::string m_strUdpClientPort;
    std::string m_strUdpServerPort;
    std::string m_strUdpServer;
    float m_fMoistureD = std::nanf("");
    float m_fSalinityD = std::nanf("");
    bool m_bPortLocked = false;
    bool m_bBaudLocked = false;
    bool m_bIdLocked = false;
    std::string m_strCommandLineErrors; // "Error on command-line:" + lines, or empty
    bool m_bShowHelp = false;           // "--help" or "/?": print the option list and exit
};
