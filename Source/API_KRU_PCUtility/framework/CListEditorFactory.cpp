#include "framework/CListEditorFactory.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "framework/CSpinEditEx.h"
#include "framework/CSpinFloatEditEx.h"

QWidget* CListEditorFactory::Create(const LISTEDITORSTRUCT& setup, QWidget* parent) {
    QLineEdit* pEditor = nullptr;
    switch (setup.eKind) {
    case LIST_EDITOR_SPIN_FLOAT: {
        auto* pSpin = new CSpinFloatEditEx(parent);
        pSpin->SetParameters(setup.dMin, setup.dMax, setup.dBase, setup.dStep, setup.dGrid, setup.nDecimals);
        pEditor = pSpin;
        break;
    }
    case LIST_EDITOR_SPIN_INT: {
        auto* pSpin = new CSpinEditEx(parent);
        pSpin->SetNumbersOnly(true);
        pSpin->SetRange(static_cast<int>(std::lround(setup.dMin)), static_cast<int>(std::lround(setup.dMax)));
        pEditor = pSpin;
        break;
    }
    case LIST_EDITOR_TEXT:
        // A plain edit leaves the mouse wheel to the list, which cancels the edit on it.
        pEditor = new QLineEdit(parent);
        break;
    case LIST_EDITOR_NONE:
    default:
        return nullptr;
    }
    pEditor->setMaxLength(std::max(1, setup.nMaxLength));
    // The cell's grid lines frame the editor.
    pEditor->setFrame(false);
    return pEditor;
}
