#pragma once

#include <QDialog>

// The About box: the application title in a large font and the version.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    static QString VersionText();
};
