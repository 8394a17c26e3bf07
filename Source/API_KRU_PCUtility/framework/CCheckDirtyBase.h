#pragma once

// Mix-in of every tracked input control. The control remembers the text it showed when its value
// was last loaded (the baseline) and reports whether the text on screen now differs. A dirty
// control's caption label ends in " *" and is drawn in red.

#include <QString>

class QWidget;
class CPropertyPageBase;

class CCheckDirtyBase {
public:
    static constexpr const char* kMarker = " *";

    explicit CCheckDirtyBase(QWidget* pControl = nullptr, QWidget* pLabel = nullptr);
    virtual ~CCheckDirtyBase();

    CCheckDirtyBase(const CCheckDirtyBase&) = delete;
    CCheckDirtyBase& operator=(const CCheckDirtyBase&) = delete;

    // Compares the control's text with the baseline and updates the label's marker. nErrorCode is
    // for controls that validate (lists); plain controls set it to 0.
    virtual bool CheckDirty(bool bValidate, int& nErrorCode);
    // The result of the last check, without checking again.
    virtual bool IsDirty();
    // The current text becomes the baseline; the control is clean.
    virtual void SaveBaseline();

    QWidget* Control() const { return m_pControl; }
    QWidget* Label() const { return m_pLabel; }
    void SetControl(QWidget* pControl) { m_pControl = pControl; }
    void SetLabel(QWidget* pLabel) { m_pLabel = pLabel; }
    const QString& SavedText() const { return m_strSavedText; }

    // The text a window shows, whatever its kind: edit text, combo text, picker text, caption.
    static QString WindowText(const QWidget* pWindow);
    static void SetWindowText(QWidget* pWindow, const QString& text);

protected:
    // Shows the marker and the colour of the label for the stored dirty flag.
    void UpdateLabel();
    // A derived control calls this when its value changed, so that its page checks itself again.
    void NotifyChanged();

    bool m_bDirty = false;
    QString m_strSavedText;
    QWidget* m_pControl;
    QWidget* m_pLabel;

private:
    friend class CPropertyPageBase;
    // The page this control is registered with; it forgets the control when the control goes.
    CPropertyPageBase* m_pPage = nullptr;
};
