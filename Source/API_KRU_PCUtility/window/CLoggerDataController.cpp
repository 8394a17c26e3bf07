#include "window/CLoggerDataController.h"

#include <QString>

#include "controller/CControllerFlags.h"
#include "controller/CSessionState.h"
#include "controller/CStoredDataWorkflow.h"
#include "controller/EWindowMessage.h"
#include "pages/CLoggerPage.h"
#include "resources/CStringTable.h"
#include "window/CPageSet.h"
#include "window/CWindowEvent.h"
#include "window/CWorkflowHost.h"

CLoggerDataController::CLoggerDataController(CWorkflowHost& host)
    : m_host(host), m_pWorkflow(std::make_unique<CStoredDataWorkflow>(host.Session())) {}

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
    CStoredDataWorkflow* pWorkflow = m_pWorkflow.get();
    m_host.StartWorker([pWorkflow] { pWorkflow->DeleteWorker(); });
}

bool CLoggerDataController::HandleMessage(const CWindowEvent& event) {
    if (event.Id() == WM_LOGGER_SERVER_RESPONSE) {
        // The server's answers belong to the logger page; they are dropped once it is gone.
        if (CLoggerPage* pPage = m_host.PageSet().m_pLoggerPage)
            pPage->OnWorkerMessage(event);
        return true;
    }
    if (event.Id() != WM_DATA_DELETE_FINISHED)
        return false;
    if (!Deleting())
        return true; // a deletion ended by a disconnect
    m_host.State().Request(ESessionState::Idle);
    m_host.StopWorker(false); // the worker's last word: it is about to return; this clears the status
    m_host.SetCommandButtons(true);
    if (event.W() != 0) {
        const std::string_view text = LoadString(IDS_DATA_FILES_DELETED);
        m_host.SetProgress(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    return true;
}
