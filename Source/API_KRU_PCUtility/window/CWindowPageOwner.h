#pragma once

// The main window's answers to its pages (CPageOwner): each request goes to the part of the window
// that serves it (queries and the clock to the workflows, the Modem page's work to its controller,
// deletes and tests to the pages' workers). The window derives from it and attaches itself once its
// parts exist; the answers see the window only through CMainWindowHost.

#include "framework/CPageOwner.h"

class CMainWindowHost;

class CWindowPageOwner : public CPageOwner {
public:
    bool IsProbeConnected() const override;
    void LogDiagnostic(const QString& text) override;
    bool MayStartQuery() const override;
    void StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pPage) override;
    void StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pPage) override;
    void StopQuery() override;
    std::optional<std::uint32_t> SamplingInterval() const override;
    bool LoggerWillUpload() const override;
    void StartDeleteReadings() override;
    const CProbeDriver* ProbeDriver() const override;
    bool StartTestMessage(const std::vector<std::uint8_t>& abyPayload, const std::string& strCommand,
                          CPropertyPageBase* pPage) override;
    void StartClockRefresh(CPropertyPageBase* pPage) override;
    void StopClockRefresh() override;
    bool OnApnShowPage() override;
    // The Modem page's requests go to its controller.
    bool StartModemWork(EModemWork eWork, const std::string& strCommand, CPropertyPageBase* pPage) override;
    void StopModemWork() override;
    void SetProbeCommandsEnabled(bool bEnabled) override;
    bool IsTimeoutPromptSuppressed() const override;
    QString ModemConfigFile() const override;
    bool LegacyOpenSession() const override;
    MODEMCONTEXTSTRUCT ModemContext() const override;
    bool ValidateDestinationUrl() override;
    bool CommandStringApn(APNSETTINGSSTRUCT& values) const override;
    bool WouldApnChange(const APNSETTINGSSTRUCT& values) const override;
    void UpdateCommandStringsApn(const APNSETTINGSSTRUCT& values, bool bApnNotRead) override;

protected:
    // The window whose parts answer; set once, before any page can ask.
    void AttachPageHost(CMainWindowHost& host) { m_pHost = &host; }

private:
    CMainWindowHost* m_pHost = nullptr;
};
