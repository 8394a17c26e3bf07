#pragma once

// The cell text being committed from an in-place editor, handed to the page for validation. The page
// may rewrite strText (a number clamped, a text put in its canonical form) and refuses the text
// by setting nResult to anything but 1.

#include <QString>

struct LISTCELLEDITSTRUCT {
    int nRow = -1;
    int nColumn = -1;
    QString strText;
    int nResult = 1;
};
