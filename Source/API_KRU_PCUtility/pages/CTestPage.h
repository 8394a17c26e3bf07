#pragma once

#include "controller/LIVEVALUESSTRUCT.h"
#include "framework/CPropertyPageBase.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class CHistoryCombo;

// The "Test" page of the settings sheet: a hand-made request to the probe and its raw answer. The
// text box sends its characters as they are (over SDI-12: as a command); the combination box mixes
// quoted text, decimal and hexadecimal bytes. Both boxes remember their last entries.
class CTestPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 152;
    static constexpr int kHistoryEntries = 20;

    explicit CTestPage(QWidget* parent = nullptr);

    void OnSendText();
    void OnSendCombo();
    // The end of the page's request (also when the probe did not answer).
    void OnTestDataSent(const TESTRESULTSTRUCT& result);
    bool OnSetActive() override;

    CHistoryCombo* TextBox() const { return m_pText; }
    CHistoryCombo* ComboBox() const { return m_pCombo; }
    // True from the start of a request until its answer (or its failure) arrived.
    bool Waiting() const { return m_bWaiting; }

private:
    // Takes the entry and puts it at the top of the box's history.
    static QString TakeEntry(CHistoryCombo* pBox);
    void Start(const std::vector<std::uint8_t>& abyPayload, const std::string& strCommand);
    void RefreshButtons();

    CHistoryCombo* m_pText = nullptr;
    CHistoryCombo* m_pCombo = nullptr;
    QPushButton* m_pSendText = nullptr;
    QPushButton* m_pSendCombo = nullptr;
    QLineEdit* m_pMessageType = nullptr;
    QPlainTextEdit* m_pData = nullptr;
    bool m_bWaiting = false;
};
