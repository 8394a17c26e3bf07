/*
 * Turns the probe service's listener notices into what the window shows: text in the progress
 * label, message boxes, and the Retry/Cancel time-out question. Choices that depend on the window
 * go through the SHooks callbacks. Each callback may be empty and is checked before it is called.
 * Where the service expects a reply, the presenter answers it through CProbeService::Answer. A
 * notice that ends an operation calls abortOperation only after its message box closes.
 */
#include "window/CNoticePresenter.h"

#include <QLabel>
#include <QMessageBox>

#include "controller/CFailureText.h"
#include "controller/PORTOPENFAILURESTRUCT.h"
#include "resources/CStringTable.h"
#include "shell/CMessageBox.h"

namespace {
// Converts a std::string with fromStdString, which reads it as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
// The view may have no terminator, so its length is passed explicitly.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
} // namespace

// Parent and progress label are kept as raw pointers and used on every notice, so both must
// outlive the presenter.
CNoticePresenter::CNoticePresenter(QWidget* pParent, QLabel* pProgress, CProbeService& service, SHooks hooks)
    : m_pParent(pParent), m_pProgress(pProgress), m_service(service), m_hooks(std::move(hooks)) {}

void CNoticePresenter::SetProgress(const QString& text) {
    m_pProgress->setText(text);
}
QString CNoticePresenter::Progress() const {
    return m_pProgress->text();
}

void CNoticePresenter::ShowOk(const QString& text, int nIcon) {
    CMessageBox::Show(m_pParent, text, QStringLiteral("Vendrix"), QMessageBox::Ok, QMessageBox::Ok,
                      static_cast<QMessageBox::Icon>(nIcon));
}

void CNoticePresenter::OnProbeBusy() {
    // Passes the current label text through AddBusyIndicator, so each busy notice builds on what
    // the previous one left.
    SetProgress(Q(CFailureText::AddBusyIndicator(Progress().toStdString())));
}

void CNoticePresenter::OnProgressText(unsigned nStringId) {
    // A string id of 0 clears the progress line.
    SetProgress(nStringId ? Q(LoadString(nStringId)) : QString());
}

void CNoticePresenter::OnProgressBaud(std::uint32_t dwBaud) {
    SetProgress(Q(CFailureText::Format(LoadString(IDS_ATTEMPTING_BAUD), {std::to_string(dwBaud)})));
}

// Each path answers exactly once. It answers false with no box when prompts are suppressed or the
// isConnected hook says not connected; otherwise it answers true only for Retry. A missing
// isConnected hook counts as connected.
void CNoticePresenter::OnTimeoutQuestion(int nOperation) {
    if (m_service.Flags().m_bSuppressTimeoutPrompt || (m_hooks.isConnected && !m_hooks.isConnected())) {
        // Nobody is asked: the operation ends as with Cancel.
        m_service.Answer(false);
        return;
    }
    const auto answer = CMessageBox::Show(m_pParent, Q(CFailureText::Timeout(nOperation)),
                                          QStringLiteral("Vendrix"), QMessageBox::Retry | QMessageBox::Cancel,
                                          QMessageBox::Cancel, QMessageBox::Warning);
    m_service.Answer(answer == QMessageBox::Retry);
    // Cancel or closing the box: the service is answered first, then the page is told and the
    // timeout-cancel hook runs.
    if (answer != QMessageBox::Retry) {
        if (m_hooks.abortOperation)
            m_hooks.abortOperation(nOperation);
        if (m_hooks.onTimeoutCancel)
            m_hooks.onTimeoutCancel();
    }
}

void CNoticePresenter::OnRejected(int nOperation) {
    // A missing probe-kind hook selects the text for false.
    ShowOk(Q(CFailureText::Rejected(nOperation, m_hooks.isKavriProbe && m_hooks.isKavriProbe())),
           QMessageBox::Warning);
    if (m_hooks.abortOperation)
        m_hooks.abortOperation(nOperation);
}

void CNoticePresenter::OnUnsupported(int nOperation) {
    ShowOk(Q(CFailureText::Unsupported(nOperation)), QMessageBox::Warning);
    if (m_hooks.abortOperation)
        m_hooks.abortOperation(nOperation);
}

void CNoticePresenter::OnCorruptData(int nOperation) {
    // Only when the user is looking at this window.
    if (!m_hooks.isForeground || m_hooks.isForeground())
        ShowOk(Q(CFailureText::CorruptData(nOperation)), QMessageBox::Warning);
}

void CNoticePresenter::OnDriverError(int nDriverResult, int nOperation) {
    ShowOk(Q(CFailureText::DriverError(static_cast<std::uint32_t>(nDriverResult))), QMessageBox::Critical);
    if (m_hooks.abortOperation)
        m_hooks.abortOperation(nOperation);
}

void CNoticePresenter::OnBlankIdRequired() {
    ShowOk(Q(LoadString(IDS_BLANK_ID_REQUIRED)), QMessageBox::Warning);
}

void CNoticePresenter::OnConnectTimedOut() {
    ShowOk(Q(CFailureText::TimeoutWhileConnecting()), QMessageBox::Warning);
    // The service gets false only after the user has closed the box.
    m_service.Answer(false);
}

void CNoticePresenter::OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) {
    QString text = Q(CFailureText::CouldNotOpenPort(failure.strPortName));
    // Port text, the reason's text and the permission hint each go on their own line, and any part
    // may be left out.
    if (!failure.reason.strText.empty())
        text += QLatin1Char('\n') + Q(failure.reason.strText);
    if (failure.reason.bPermission)
        text += QLatin1Char('\n') + Q(CFailureText::PermissionHint(failure.strPortName));
    ShowOk(text, QMessageBox::Warning);
}

void CNoticePresenter::OnMessage(unsigned nStringId) {
    if (nStringId) {
        // The SDI-12 texts each end a read or a write that failed: shown as the warnings they
        // are, they also become the reason an unattended run gives.
        const bool bFailure =
            nStringId >= IDS_SDI12_MOISTURE_COUNT && nStringId <= IDS_SDI12_SENSORS_NOT_READ;
        ShowOk(Q(LoadString(nStringId)), bFailure ? QMessageBox::Warning : QMessageBox::Information);
    }
    // The progress line is cleared even when no box is shown for id 0.
    SetProgress(QString());
}

void CNoticePresenter::OnMessageText(const std::string& strText) {
    ShowOk(Q(strText), QMessageBox::Information);
    SetProgress(QString());
}
