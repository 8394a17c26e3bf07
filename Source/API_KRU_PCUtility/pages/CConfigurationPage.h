#pragma once

#include <QWidget>

// The sensors page; always present in the settings sheet.
class CConfigurationPage : public QWidget {
    Q_OBJECT
public:
    explicit CConfigurationPage(QWidget* parent = nullptr);
    QString Caption() const { return QStringLiteral("Configuration"); }
};
