#include "framework/CListEditorFactory.h"

#include "framework/CListCellEditor.h"

QWidget* CListEditorFactory::Create(const LISTEDITORSTRUCT& setup, QWidget* parent) {
    if (setup.eKind == LIST_EDITOR_NONE)
        return nullptr;
    return new CListCellEditor(setup, parent);
}
