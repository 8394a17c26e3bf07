#include "window/CLoggerDataController.h"

#include <QString>

#include "controller/CControllerFlags.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "pages/CLoggerPage.h"
#include "resources/CStringTable.h"
#include "window/CPageSet.h"
#include "window/CWorkflowHost.h"

CLoggerDataController::CLoggerDataController(CWorkflowHost& host) : m_host(host) {}

CLoggerDataController::~CLoggerDataController() = default;

bool CLoggerDataController::Deleting() const {
    return m_host.State().State() == ESessionState::DeletingData;
}

void CLoggerDataController::StartDelete() {
    if (m_host.Flags().m_bSuppressTimeoutPrompt)
        return;
    const ESessionState eState = m_host.State().State();
    if ((eState != ESessionState::Idle && eState != ESessionState::Querying) ||
        !m_host.State().Request(ESessionState::DeletingData))
        return;
    m_host.SetCommandButtons(false);
    m_host.BeforeJob();
    m_host.Service().StartDeleteStoredData();
}

void CLoggerDataController::OnServerResponse(const std::string& strText) {
    // The server's answers belong to the logger page; they are dropped once it is gone.
    if (CLoggerPage* pPage = m_host.PageSet().Get<CLoggerPage>())
        pPage->OnServerResponse(strText);
}

void CLoggerDataController::OnDataDeleteFinished(bool bDeleted) {
    if (!Deleting())
        return; // a deletion ended by a disconnect
    m_host.State().Request(ESessionState::Idle);
    m_host.StopWorker(false); // the worker's last word: it is about to return; this clears the status
    m_host.SetCommandButtons(true);
    if (bDeleted) {
        const std::string_view text = LoadString(IDS_DATA_FILES_DELETED);
        m_host.SetProgress(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}
