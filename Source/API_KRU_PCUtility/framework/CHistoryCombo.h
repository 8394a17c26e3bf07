#pragma once

// Editable combo box that remembers what was entered in it. Saving puts the current entry on top of
// the list, drops older copies of it and entries beyond the maximum, keeps the list in the per-user
// settings (one entry per line under a section and value name) and shows it again.

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <deque>

class CHistoryCombo : public QComboBox {
    Q_OBJECT
public:
    // Save-and-reload as a private message: w is the maximum number of entries.
    static constexpr unsigned kSaveAndReloadMessage = 32891;

    explicit CHistoryCombo(QWidget* parent = nullptr);
    ~CHistoryCombo() override;

    void SetProfile(const QString& strSection, const QString& strEntry);
    const QString& ProfileSection() const { return m_strSection; }
    const QString& ProfileEntry() const { return m_strEntry; }

    // Fills the list from the settings; the edit field is left empty.
    void LoadHistory();
    // Saves the current entry (trimmed on the right) with at most nMaxEntries entries in all, then
    // fills the list again from what was saved. An empty entry is not added.
    void SaveAndReload(int nMaxEntries);
    // The same, later: for use while the combo box is busy with its own signals. A request still
    // waiting when the box is destroyed is carried out first.
    void PostSaveAndReload(int nMaxEntries);

protected:
    bool event(QEvent* pEvent) override;
    // The list items that form the history (all of them here; a box that adds fixed items after the
    // history returns fewer).
    virtual QStringList HistoryItems() const;
    // Puts the saved history in the list.
    virtual void FillHistory(const QStringList& entries);
    // Carries out the waiting requests now. A subclass that overrides the hooks above calls this in
    // its own destructor, while its overrides still apply.
    void ProcessPendingSaves();

private:
    QString m_strSection = QStringLiteral("History");
    QString m_strEntry;
    std::deque<int> m_pendingSaves;
};
