/*
 * Forwards each CPageOwner request to the part of the host that serves it: the workflow
 * controller, the modem controller, the page workers, the logger-data controller, the page set,
 * the options or the flags. Every method dereferences m_pHost, so AttachPageHost must run before
 * any page calls in. No method holds state of its own beyond that pointer.
 */
#include "window/CWindowPageOwner.h"

#include "app/CStartupOptions.h"
#include "controller/CControllerFlags.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "pages/CClockPage.h"
#include "pages/CLoggerPage.h"
#include "window/CClockController.h"
#include "window/CConnectionController.h"
#include "window/CLoggerDataController.h"
#include "window/CMainWindowHost.h"
#include "window/CModemController.h"
#include "window/CPageSet.h"
#include "window/CPageWorkerController.h"
#include "window/CWorkflowController.h"

bool CWindowPageOwner::IsProbeConnected() const {
    return m_pHost->State().IsConnected();
}
void CWindowPageOwner::LogDiagnostic(const QString& text) {
    m_pHost->Log(text);
}
bool CWindowPageOwner::MayStartQuery() const {
    return m_pHost->Workflow().MayStartQuery();
}
void CWindowPageOwner::StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pPage) {
    m_pHost->Workflow().StartQuery(request, pPage);
}
void CWindowPageOwner::StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pPage) {
    m_pHost->Workflow().StartRawReading(byAddress, pPage);
}
void CWindowPageOwner::StopQuery() {
    m_pHost->Workflow().StopQuery();
}
std::optional<std::uint32_t> CWindowPageOwner::SamplingInterval() const {
    // The interval as the Clock page shows it: the schedule is the one the user is about to write.
    const CClockPage* pClock = m_pHost->PageSet().Get<CClockPage>();
    // nullopt both when there is no Clock page and when that page has no edited interval.
    return pClock ? pClock->EditedInterval() : std::nullopt;
}
bool CWindowPageOwner::LoggerWillUpload() const {
    // False when the page set has no Logger page.
    const CLoggerPage* pLogger = m_pHost->PageSet().Get<CLoggerPage>();
    return pLogger && pLogger->WillUpload();
}
void CWindowPageOwner::StartDeleteReadings() {
    m_pHost->LoggerData().StartDelete();
}
// Returns the address of the service's driver reference, so the result is not null.
const CProbeDriver* CWindowPageOwner::ProbeDriver() const {
    // The one picked when the probe connected.
    return &m_pHost->Service().Driver();
}
bool CWindowPageOwner::StartTestMessage(const std::vector<std::uint8_t>& abyPayload,
                                        const std::string& strCommand, CPropertyPageBase* pPage) {
    return m_pHost->PageWorkers().StartTest(abyPayload, strCommand, pPage);
}
void CWindowPageOwner::StartClockRefresh(CPropertyPageBase* pPage) {
    m_pHost->Workflow().Clock().Start(pPage);
}
void CWindowPageOwner::StopClockRefresh() {
    m_pHost->Workflow().Clock().Stop();
}
// The modem controller's answer is passed back to the page unchanged.
bool CWindowPageOwner::OnApnShowPage() {
    return m_pHost->Modem().CloseSessionForShowPage();
}
bool CWindowPageOwner::StartModemWork(EModemWork eWork, const std::string& strCommand, CPropertyPageBase*) {
    return m_pHost->Modem().StartWork(eWork, strCommand);
}
void CWindowPageOwner::StopModemWork() {
    m_pHost->Modem().StopWork();
}
void CWindowPageOwner::SetProbeCommandsEnabled(bool bEnabled) {
    m_pHost->Modem().SetProbeCommandsEnabled(bEnabled);
}
// The flag lives in the host's shared controller flags, so once it is set (as on the way out with
// a probe connected) every page sees it.
bool CWindowPageOwner::IsTimeoutPromptSuppressed() const {
    return m_pHost->Flags().m_bSuppressTimeoutPrompt;
}
QString CWindowPageOwner::ModemConfigFile() const {
    // The modem configuration file's path is derived from the startup options by the connection
    // controller.
    return CConnectionController::ModemConfigFile(m_pHost->Options());
}
bool CWindowPageOwner::LegacyOpenSession() const {
    // Read straight from the startup options.
    return m_pHost->Options().m_bLegacyOpenSession;
}
CPageOwner::MODEMCONTEXTSTRUCT CWindowPageOwner::ModemContext() const {
    return m_pHost->Modem().Context();
}
bool CWindowPageOwner::ValidateDestinationUrl() {
    return m_pHost->Modem().ValidateDestinationUrl();
}
bool CWindowPageOwner::CommandStringApn(APNSETTINGSSTRUCT& values) const {
    return m_pHost->Modem().CommandStringApn(values);
}
bool CWindowPageOwner::WouldApnChange(const APNSETTINGSSTRUCT& values) const {
    return m_pHost->Modem().WouldApnChange(values);
}
void CWindowPageOwner::UpdateCommandStringsApn(const APNSETTINGSSTRUCT& values, bool bApnNotRead) {
    m_pHost->Modem().UpdateCommandStringsApn(values, bApnNotRead);
}
