#pragma once

// The one place that decides which widget class edits a list cell. The lists read and write the
// editor's text through CCheckDirtyBase::WindowText and SetWindowText and end the edit on Enter,
// Tab and Escape themselves, so any line edit or spin box can take the place of the editors made
// here.

#include "framework/LISTEDITORSTRUCT.h"

class QWidget;

class CListEditorFactory {
public:
    // A new editor for the setup, or null for LIST_EDITOR_NONE: a spin decimal edit, a spin
    // whole-number edit or a plain edit.
    static QWidget* Create(const LISTEDITORSTRUCT& setup, QWidget* parent);
};
