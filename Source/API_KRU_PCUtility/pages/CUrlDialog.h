#pragma once

// "Edit Destination URL Components": the destination URL split into server address, path, port,
// user name and password, and joined again on OK. The password is shown in clear text: the user
// is typing what the probe will use, and the URL field shows it anyway.

#include <QDialog>

#include "pages/CUrlParts.h"

class QLineEdit;

class CUrlDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 208;
    enum EControlId {
        IDC_SERVER = 1179,
        IDC_PATH = 1180,
        IDC_PORT = 1181,
        IDC_USER = 1182,
        IDC_PASSWORD = 1183,
    };
    static constexpr int kMaxServer = 64;
    static constexpr int kMaxPath = 255;
    static constexpr int kMaxUser = 64;
    static constexpr int kMaxPassword = 64;

    explicit CUrlDialog(QWidget* parent = nullptr);

    // Splits the URL into the fields; false (fields unchanged) when it is not a URL.
    bool SetUrl(const QString& url);
    // The fields joined into an FTP URL; empty when they do not make one.
    QString GetUrl() const;

    // The fields as they stand.
    URLPARTSSTRUCT Parts() const;

    void accept() override;

private:
    void ShowParts(const URLPARTSSTRUCT& parts);
    void Refuse(const QString& text, QLineEdit* pField);

    QLineEdit* m_pServer;
    QLineEdit* m_pPath;
    QLineEdit* m_pPort;
    QLineEdit* m_pUser;
    QLineEdit* m_pPassword;
};
