#pragma once

// The window's connection: connect and its end, the pages and the controls that show the probe,
// a lost port, the periodic check, and what the probe reports about itself while connected (type,
// serial number, address, baud rate). It sees the window only through CMainWindowHost.

#include <QString>
#include <cstdint>
#include <string>

#include "controller/CSessionState.h"
#include "controller/PROBEIDENTITYSTRUCT.h"

class CMainWindowHost;
struct CStartupOptions;

class CConnectionController {
public:
    explicit CConnectionController(CMainWindowHost& host) : m_host(host) {}

    void OnConnect();
    void OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                           const PROBEIDENTITYSTRUCT& reported);
    void OnPortLost();
    void PresentationUpdate(bool bConnected);
    // The Modem page's configuration file: a full path as given, a name where the data files are.
    static QString ModemConfigFile(const CStartupOptions& options);

    // Timer 1: the periodic check, when nothing else runs.
    void OnTimer1();
    void OnTimeoutCancelled();
    void OnSessionStateChanged(ESessionState eOld, ESessionState eNew);

    void AskAboutNewSerial(int nMode, const std::string& strNewSerial);
    // The window came to the front: a serial-number question held back is asked now.
    void OnActivated();
    void OnTypeChanged(const PROBEIDENTITYSTRUCT& identity);
    void OnAddressResult(int nKind, int nAddress);
    void OnBaudSelected(int nIndex);
    void OnBaudChanged(std::uint32_t dwBaud);

private:
    // Auto baud tries first what last worked on the port; a connect or a baud change records it.
    void RememberLastLink();
    void CreatePages();
    void RefreshVersionField(const QString& text);

    CMainWindowHost& m_host;
    std::uint32_t m_dwBaudAsked = 0; // the rate of the running baud change
    // The serial-number question: one at a time, and held back while the window is not in front.
    bool m_bSerialMismatchPending = false;
    bool m_bSerialQuestionOpen = false;
    int m_nPendingSerialMode = -1;
    std::string m_strPendingSerial;
};
