#pragma once

// Private messages of the editable lists. Between the list and its page they travel as the list's
// signals of the same name; the in-place editors may also post the commit and cancel ids to the list
// as window events. The numbers are kept so that logs and tests can name them.

enum EListMessage : unsigned {
    LM_VALIDATE_CELL = 32769, // list -> page: {row, column, text}; the page may rewrite the text; 1 accepts
    LM_CANCEL_EDIT = 32770,   // editor -> list: Escape
    LM_COMMIT_EDIT = 32771,   // editor -> list: Enter or Tab
    LM_START_LIVE = 32776,    // list -> page: start a live raw reading of (row, column)
    LM_STOP_LIVE = 32777,     // list -> page: stop the live raw reading; 1 re-enables the main window
    LM_CELL_CHANGED = 32797,  // list -> page: the user changed (row, column)
};
