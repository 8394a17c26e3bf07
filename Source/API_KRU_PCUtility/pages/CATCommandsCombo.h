#pragma once

// The Modem page's AT command box: the commands the user sent (newest first, kept in the per-user
// settings) followed by the prepared commands of the modem configuration file. Prepared commands
// are drawn in bold with their description beside them; only the sent commands form the history.

#include <QMap>
#include <QStringList>
#include <vector>

#include "framework/CHistoryCombo.h"
#include "telemetry/CModemConfig.h"

class CATCommandsCombo : public CHistoryCombo {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 80;
    static constexpr int kHistoryMax = 20;
    // Marks a prepared command among the items.
    static constexpr int kIniCommandRole = Qt::UserRole + 1;

    explicit CATCommandsCombo(QWidget* parent = nullptr);
    ~CATCommandsCombo() override;

    // The prepared commands; they follow the history in the list.
    void SetIniCommands(const std::vector<ATCOMMANDSTRUCT>& commands);
    const QStringList& IniCommands() const { return m_iniCommands; }
    QString Description(const QString& strCommand) const { return m_descriptions.value(strCommand); }
    int HistoryCount() const { return m_nHistory; }

protected:
    QStringList HistoryItems() const override;
    void FillHistory(const QStringList& entries) override;

private:
    QStringList m_iniCommands;
    QMap<QString, QString> m_descriptions;
    int m_nHistory = 0;
};
