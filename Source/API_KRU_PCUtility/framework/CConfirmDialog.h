#pragma once

// The "Confirm" dialog: lists the pages (and other items) an operation would overwrite or lose,
// lets the user leave items out where the operation allows it, and brings a listed page forward
// with "Show Page".

#include <QDialog>
#include <vector>

#include "framework/CConfirmInfo.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class CPageOwner;

class CConfirmDialog : public QDialog {
    Q_OBJECT
public:
    enum EConfirmMode {
        MODE_WRITE_PROBE = 0,
        MODE_READ_PROBE = 1,
        MODE_READ_FILE = 2,
        MODE_LOSE_CHANGES = 3,
        MODE_WINDOWS_CLOSING = 4,
        MODE_DISCONNECTING = 5,
        MODE_CLOSING_UTILITY = 6,
        MODE_AUTO_DETECT = 7,
        MODE_APN_TOO_LONG = 8,
        MODE_APN_FROM_MODEM = 9,
        MODE_APN_ENTERED = 10,
        MODE_SENSOR_TEST = 11,
    };

    CConfirmDialog(std::vector<CConfirmInfo> infos, int nMode, CPageOwner* pOwner, QWidget* parent = nullptr);

    // Modal run. Without a display nobody can answer: the dialog then logs its text, takes OK (or
    // Cancel when OK is disabled) at once and returns that answer.
    int exec() override;

    // Texts for a mode: the window caption and the message.
    static QString CaptionFor(int nMode);
    static QString MessageFor(int nMode);
    // Modes in which the user may leave items out.
    static bool HasCheckBoxes(int nMode);

    int Mode() const { return m_nMode; }
    QTreeWidget* Tree() const { return m_pTree; }
    QLabel* MessageLabel() const { return m_pMessage; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* ShowPageButton() const { return m_pShowPage; }

public slots:
    // Stores each item's check state into its include flag, then closes with OK.
    void accept() override;
    void OnShowPage();

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnFirstShow();
    void UpdateButtons();
    const CConfirmInfo* SelectedInfo() const;
    void LogText(const QString& text);

    std::vector<CConfirmInfo> m_infos;
    int m_nMode;
    CPageOwner* m_pOwner;
    bool m_bFirstShowDone = false;
    QLabel* m_pMessage = nullptr;
    QTreeWidget* m_pTree = nullptr;
    QPushButton* m_pShowPage = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
