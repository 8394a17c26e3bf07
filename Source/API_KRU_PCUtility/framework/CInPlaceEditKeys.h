#pragma once

// Keys that end an in-place edit. Enter and Tab commit the edit, Escape cancels it; the editor tells
// its owner (normally the list it edits a cell of) with a private message instead of acting itself.

class QKeyEvent;
class QObject;

class CInPlaceEditKeys {
public:
    static constexpr unsigned kCancelMessage = 32770; // Escape
    static constexpr unsigned kCommitMessage = 32771; // Enter or Tab; w carries the Qt key

    // When the key is Enter, Return, Tab, Backtab or Escape, sends (bPost false) or posts the matching
    // message to pTarget and returns true; the editor must then not touch itself any more, because
    // the owner may have deleted it while handling a sent message (owners should use deleteLater).
    // Other keys, or no target, give false.
    static bool Forward(QObject* pTarget, const QKeyEvent* pKey, bool bPost);
};
