/*
 * Keeps an editable combo box's entries as a most-recent-first list in the per-user settings.
 * SaveAndReload builds the new list from the right-trimmed edit text followed by HistoryItems,
 * writes it when a value name is set, and refills the list through FillHistory. PostSaveAndReload
 * queues the maximum in m_pendingSaves and posts an event; the handler removes one matching queue
 * entry before saving. ProcessPendingSaves, run by the destructor, carries out what is still
 * queued and then drops the posted events, so no request runs twice.
 */
#include "framework/CHistoryCombo.h"

#include <QCoreApplication>
#include <algorithm>

#include "framework/CPageEvent.h"
#include "shell/CSettingsStore.h"

CHistoryCombo::CHistoryCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The list changes only by saving; Enter must not add entries of its own, and inline completion
    // would put text the user did not type into the field.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

CHistoryCombo::~CHistoryCombo() {
    ProcessPendingSaves();
}

void CHistoryCombo::SetProfile(const QString& strSection, const QString& strEntry) {
    m_strSection = strSection;
    m_strEntry = strEntry;
}

void CHistoryCombo::LoadHistory() {
    FillHistory(CSettingsStore::ProfileLines(m_strSection, m_strEntry));
    setCurrentIndex(-1);
    setEditText(QString());
}

QStringList CHistoryCombo::HistoryItems() const {
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void CHistoryCombo::FillHistory(const QStringList& entries) {
    clear();
    addItems(entries);
}

void CHistoryCombo::SaveAndReload(int nMaxEntries) {
    const QString strShown = currentText();
    QString strCurrent = strShown;
    // Only trailing whitespace is cut, so "abc  " is saved as "abc" while leading spaces stay;
    // strShown keeps the untrimmed text for the field.
    while (!strCurrent.isEmpty() && strCurrent.back().isSpace())
        strCurrent.chop(1);

    QStringList entries;
    if (!strCurrent.isEmpty())
        entries << strCurrent;
    for (const QString& item : HistoryItems()) {
        if (item != strCurrent)
            entries << item;
    }
    // A negative maximum keeps nothing. Example: field "b", items a, b, c, maximum 2: entries
    // become b, a, c, then b, a.
    entries = entries.mid(0, std::max(nMaxEntries, 0));
    // With no value name nothing is written, and the list below is filled straight from the built
    // entries.
    if (!m_strEntry.isEmpty())
        CSettingsStore::WriteProfileLines(m_strSection, m_strEntry, entries);

    // The list shows what the settings now hold; the field keeps what the user sees.
    FillHistory(m_strEntry.isEmpty() ? entries : CSettingsStore::ProfileLines(m_strSection, m_strEntry));
    // Index -1 first, so the text set next is not replaced by the first item's.
    setCurrentIndex(-1);
    setEditText(strShown);
}

void CHistoryCombo::PostSaveAndReload(int nMaxEntries) {
    m_pendingSaves.push_back(nMaxEntries);
    QCoreApplication::postEvent(this, new CPageEvent(kSaveAndReloadMessage, nMaxEntries));
}

void CHistoryCombo::ProcessPendingSaves() {
    while (!m_pendingSaves.empty()) {
        const int nMaxEntries = m_pendingSaves.front();
        m_pendingSaves.pop_front();
        SaveAndReload(nMaxEntries);
    }
    // Every queued request has just run, so events still waiting in the queue would repeat them.
    QCoreApplication::removePostedEvents(this, static_cast<int>(kSaveAndReloadMessage));
}

bool CHistoryCombo::event(QEvent* pEvent) {
    if (static_cast<unsigned>(pEvent->type()) == kSaveAndReloadMessage) {
        if (auto* pMessage = dynamic_cast<CPageEvent*>(pEvent)) {
            const int nMaxEntries = static_cast<int>(pMessage->W());
            // A posted request is done now; a sent one was never waiting.
            for (auto it = m_pendingSaves.begin(); it != m_pendingSaves.end(); ++it) {
                // Only the first entry with the same maximum is removed; entries with equal values
                // are interchangeable.
                if (*it == nMaxEntries) {
                    m_pendingSaves.erase(it);
                    break;
                }
            }
            SaveAndReload(nMaxEntries);
        }
        return true;
    }
    return QComboBox::event(pEvent);
}
