/*
 * Runs the Test page. Two history boxes send either free text or a combination parsed by
 * CTestMessage to the probe through the owner window, and the answer comes back as a message type
 * and returned data. Start asks the owner to send, and only when the owner accepts does it set
 * m_bWaiting, which disables both send buttons until OnTestDataSent reports the result. Whether
 * the owner's probe takes command text decides how plain text is sent and whether the combination
 * button is enabled at all.
 */
#include "pages/CTestPage.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controller/CProbeDriver.h"
#include "controller/LIVEVALUESSTRUCT.h"
#include "framework/CHistoryCombo.h"
#include "framework/CPageOwner.h"
#include "model/CTestMessage.h"

namespace {
// Whether the owner's probe takes its test requests as command text rather than payload bytes.
bool SendsCommandText(const CPageOwner* pOwner) {
    // A missing owner or driver counts as a probe that takes payload bytes.
    const CProbeDriver* pDriver = pOwner ? pOwner->ProbeDriver() : nullptr;
    return pDriver && pDriver->SendsCommandText();
}
} // namespace

CTestPage::CTestPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Test"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    const auto addBox = [&](const QString& caption, const QString& entry, const QString& button,
                            CHistoryCombo*& pBox, QPushButton*& pButton) {
        auto* pCaption = new QLabel(caption);
        pCaption->setWordWrap(true);
        pBox = new CHistoryCombo;
        pBox->setObjectName(entry);
        pBox->setEditable(true);
        // NoInsert leaves the list to the saved history, so pressing Enter adds no entry.
        pBox->setInsertPolicy(QComboBox::NoInsert);
        // Each box keeps its own history under the key given by its entry name.
        pBox->SetProfile(QStringLiteral("History"), entry);
        pBox->LoadHistory();
        pBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        pCaption->setBuddy(pBox);
        pButton = new QPushButton(button);
        auto* pRow = new QHBoxLayout;
        pRow->addWidget(pBox, 1);
        pRow->addWidget(pButton);
        pLayout->addWidget(pCaption);
        pLayout->addLayout(pRow);
    };
    addBox(QStringLiteral("All entries in this box will be interpreted as text characters:"),
           QStringLiteral("TestText"), QStringLiteral("Send Text"), m_pText, m_pSendText);
    pLayout->addSpacing(8);
    addBox(
        QStringLiteral("Enter Text in the following format \"AbCd\",12,x05  (Text, decimal byte, hex byte):"),
        QStringLiteral("TestCombo"), QStringLiteral("Send Combo"), m_pCombo, m_pSendCombo);
    connect(m_pSendText, &QPushButton::clicked, this, &CTestPage::OnSendText);
    connect(m_pSendCombo, &QPushButton::clicked, this, &CTestPage::OnSendCombo);
    // A pasted entry is cut to one character over COMBINATION_MAX. OnSendCombo then refuses it,
    // rather than receiving a cut-down text it would send.
    m_pCombo->lineEdit()->setMaxLength(static_cast<int>(CTestMessage::COMBINATION_MAX) + 1);

    pLayout->addSpacing(8);
    auto* pResult = new QGridLayout;
    m_pMessageType = new QLineEdit;
    m_pMessageType->setObjectName(QStringLiteral("messageType"));
    m_pMessageType->setReadOnly(true);
    m_pMessageType->setMaximumWidth(
        m_pMessageType->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16);
    m_pData = new QPlainTextEdit;
    m_pData->setObjectName(QStringLiteral("returnedData"));
    m_pData->setReadOnly(true);
    m_pData->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Every character stands under its hexadecimal value only in a fixed-pitch font.
    m_pData->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* pTypeCaption = new QLabel(QStringLiteral("Returned message type:"));
    auto* pDataCaption = new QLabel(QStringLiteral("Returned data:"));
    pResult->addWidget(pTypeCaption, 0, 0);
    pResult->addWidget(m_pMessageType, 0, 1, Qt::AlignLeft);
    pResult->addWidget(pDataCaption, 1, 0, Qt::AlignTop);
    pResult->addWidget(m_pData, 1, 1);
    pResult->setColumnStretch(1, 1);
    pLayout->addLayout(pResult, 1);
    RefreshButtons();
}

bool CTestPage::OnSetActive() {
    // The owner's probe can change while the page is hidden, so the send buttons are refreshed
    // each time the page becomes active.
    RefreshButtons();
    return CPropertyPageBase::OnSetActive();
}

void CTestPage::RefreshButtons() {
    const CPageOwner* pOwner = Owner();
    m_pSendText->setEnabled(!m_bWaiting);
    // The combination's bytes are a ZELP2 payload; an SDI-12 probe takes commands as text only.
    m_pSendCombo->setEnabled(!m_bWaiting && !SendsCommandText(pOwner));
}

QString CTestPage::TakeEntry(CHistoryCombo* pBox) {
    // The text is read before SaveAndReload refills the box.
    const QString entry = pBox->currentText();
    pBox->SaveAndReload(kHistoryEntries);
    // The box shows what was sent, so it can be sent again or changed a little.
    pBox->setEditText(entry);
    return entry;
}

void CTestPage::OnSendText() {
    CPageOwner* pOwner = Owner();
    if (pOwner)
        pOwner->LogDiagnostic(QStringLiteral("[Send Text]"));
    const QString text = TakeEntry(m_pText);
    // TakeEntry has already run, so the history is updated before this check drops an empty entry.
    if (text.isEmpty())
        return;
    const std::string strText = text.toStdString();
    // A command-text probe gets the text as it is; any other probe gets CTestMessage::TextBytes of
    // it as payload.
    if (SendsCommandText(pOwner))
        Start({}, strText);
    else
        Start(CTestMessage::TextBytes(strText), {});
}

void CTestPage::OnSendCombo() {
    CPageOwner* pOwner = Owner();
    if (pOwner)
        pOwner->LogDiagnostic(QStringLiteral("[Send Combo]"));
    // The combination is refused for command-text probes even if this slot runs while the button
    // is enabled.
    if (SendsCommandText(pOwner))
        return;
    const QString entry = m_pCombo->currentText();
    // An over-long entry is refused before TakeEntry, so it never reaches the history.
    if (static_cast<std::size_t>(entry.size()) > CTestMessage::COMBINATION_MAX)
        return;
    TakeEntry(m_pCombo);
    const std::vector<std::uint8_t> bytes = CTestMessage::ParseCombination(entry.toStdString());
    // Nothing is sent when the parse yields no bytes.
    if (!bytes.empty())
        Start(bytes, {});
}

void CTestPage::Start(const std::vector<std::uint8_t>& abyPayload, const std::string& strCommand) {
    CPageOwner* pOwner = Owner();
    // When the owner is missing or refuses, the previous result and the buttons stay as they were.
    if (!pOwner || !pOwner->StartTestMessage(abyPayload, strCommand, this))
        return;
    m_bWaiting = true;
    m_pMessageType->clear();
    m_pData->clear();
    RefreshButtons();
}

void CTestPage::OnTestDataSent(const TESTRESULTSTRUCT& result) {
    m_bWaiting = false;
    RefreshButtons();
    const TESTRESULTSTRUCT* pResult = &result;
    // An SDI-12 answer has no message type: its text goes to the data box with the type box
    // emptied.
    if (pResult->bSdi12) {
        m_pMessageType->clear();
        m_pData->setPlainText(QString::fromLatin1(pResult->strSdi12Answer));
        return;
    }
    m_pMessageType->setText(QString::fromStdString(CTestMessage::StatusText(pResult->dwStatus)));
    // Otherwise the status becomes the message type, and AnswerText renders the returned bytes,
    // each byte becoming one Latin-1 character.
    m_pData->setPlainText(QString::fromLatin1(CTestMessage::AnswerText(pResult->abyData)));
}
