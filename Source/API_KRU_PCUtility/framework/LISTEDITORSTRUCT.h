#pragma once

// Which in-place editor a cell opens and how it is set up.

enum EListEditor {
    LIST_EDITOR_NONE = 0,
    LIST_EDITOR_TEXT,       // plain text
    LIST_EDITOR_SPIN_INT,   // digits only, stepped by 1 within nMin..nMax
    LIST_EDITOR_SPIN_FLOAT, // decimal number, stepped and snapped to a grid
};

struct LISTEDITORSTRUCT {
    EListEditor eKind = LIST_EDITOR_NONE;
    int nMaxLength = 80;
    // Spin editors: range and stepping. A float step moves by dStep and snaps to base + n * grid.
    double dMin = 0.0;
    double dMax = 100.0;
    double dBase = 0.0;
    double dStep = 1.0;
    double dGrid = 1.0;
    int nDecimals = 0;
};
