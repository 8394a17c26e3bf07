#include "window/CNoticePresenter.h"

#include <QLabel>
#include <QMessageBox>

#include "controller/CFailureText.h"
#include "controller/EWindowMessage.h"
#include "controller/PORTOPENFAILURESTRUCT.h"
#include "resources/CStringTable.h"
#include "shell/CMessageBox.h"
#include "window/CWindowEvent.h"

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
} // namespace

CNoticePresenter::CNoticePresenter(QWidget* pParent, QLabel* pProgress, CControllerFlags& flags, SHooks hooks)
    : m_pParent(pParent), m_pProgress(pProgress), m_flags(flags), m_hooks(std::move(hooks)) {}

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

bool CNoticePresenter::Handle(const CWindowEvent& event) {
    const int nOperation = static_cast<int>(event.W());
    switch (event.Id()) {
    case WM_PROBE_BUSY:
        SetProgress(Q(CFailureText::AddBusyIndicator(Progress().toStdString())));
        return true;
    case WM_PROGRESS_TEXT:
        SetProgress(event.W() ? Q(LoadString(static_cast<unsigned>(event.W()))) : QString());
        return true;
    case WM_PROGRESS_BAUD:
        SetProgress(Q(CFailureText::Format(LoadString(IDS_ATTEMPTING_BAUD), {std::to_string(event.W())})));
        return true;
    case WM_TIMEOUT_QUESTION: {
        if (m_flags.m_bSuppressTimeoutPrompt || (m_hooks.isConnected && !m_hooks.isConnected())) {
            // Nobody is asked: the operation ends as with Cancel.
            m_flags.m_bRun = false;
            return true;
        }
        const auto answer = CMessageBox::Show(
            m_pParent, Q(CFailureText::Timeout(nOperation)), QStringLiteral("Vendrix"),
            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Warning);
        if (answer == QMessageBox::Retry) {
            m_flags.m_bTimeoutLatch = false;
        } else {
            if (m_hooks.abortOperation)
                m_hooks.abortOperation(nOperation);
            if (m_hooks.onTimeoutCancel)
                m_hooks.onTimeoutCancel();
        }
        return true;
    }
    case WM_REJECTED:
        ShowOk(Q(CFailureText::Rejected(nOperation, m_hooks.isKavriProbe && m_hooks.isKavriProbe())),
               QMessageBox::Warning);
        if (m_hooks.abortOperation)
            m_hooks.abortOperation(nOperation);
        return true;
    case WM_UNSUPPORTED:
        ShowOk(Q(CFailureText::Unsupported(nOperation)), QMessageBox::Warning);
        if (m_hooks.abortOperation)
            m_hooks.abortOperation(nOperation);
        return true;
    case WM_CORRUPT_DATA:
        // Only when the user is looking at this window.
        if (!m_hooks.isForeground || m_hooks.isForeground())
            ShowOk(Q(CFailureText::CorruptData(nOperation)), QMessageBox::Warning);
        return true;
    case WM_DRIVER_ERROR:
        ShowOk(Q(CFailureText::DriverError(static_cast<std::uint32_t>(event.W()))), QMessageBox::Critical);
        if (m_hooks.abortOperation)
            m_hooks.abortOperation(static_cast<int>(event.L()));
        return true;
    case WM_BLANK_ID_REQUIRED:
        ShowOk(Q(LoadString(IDS_BLANK_ID_REQUIRED)), QMessageBox::Warning);
        return true;
    case WM_TIMEOUT_CONNECTING:
        ShowOk(Q(CFailureText::TimeoutWhileConnecting()), QMessageBox::Warning);
        m_flags.m_bRun = false;
        return true;
    case WM_PORT_OPEN_FAILED: {
        QString text;
        if (const auto* pFailure = event.PayloadAs<PORTOPENFAILURESTRUCT>()) {
            text = Q(CFailureText::CouldNotOpenPort(pFailure->strPortName));
            if (!pFailure->reason.strText.empty())
                text += QLatin1Char('\n') + Q(pFailure->reason.strText);
            if (pFailure->reason.bPermission)
                text += QLatin1Char('\n') + Q(CFailureText::PermissionHint(pFailure->strPortName));
        } else {
            text = Q(CFailureText::CouldNotOpenPort(""));
        }
        ShowOk(text, QMessageBox::Warning);
        return true;
    }
    case WM_MESSAGE_BOX: {
        if (event.W()) {
            // The SDI-12 texts each end a read or a write that failed: shown as the warnings they
            // are, they also become the reason an unattended run gives.
            const auto nId = static_cast<unsigned>(event.W());
            const bool bFailure = nId >= IDS_SDI12_MOISTURE_COUNT && nId <= IDS_SDI12_SENSORS_NOT_READ;
            ShowOk(Q(LoadString(nId)), bFailure ? QMessageBox::Warning : QMessageBox::Information);
        }
        if (const auto* pText = event.PayloadAs<std::string>())
            ShowOk(Q(*pText), QMessageBox::Information);
        SetProgress(QString());
        return true;
    }
    default:
        return false;
    }
}
