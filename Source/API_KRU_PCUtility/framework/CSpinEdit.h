#pragma once

// Edit field with spin arrows at its right. The base accepts any text and leaves the meaning of a
// step to its owner (SpinDelta) or to a subclass (OnSpinDelta); with numbers only set, only digits
// may be typed and other keystrokes are refused with a beep.

#include <QLineEdit>

class CBuddySpinCtrl;

class CSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CSpinEdit(QWidget* parent = nullptr);

    CBuddySpinCtrl* Spin() const { return m_pSpin; }

    void SetNumbersOnly(bool bNumbersOnly) { m_bNumbersOnly = bNumbersOnly; }
    bool IsNumbersOnly() const { return m_bNumbersOnly; }

    // The rule every edit of the text must keep; subclasses may narrow it.
    virtual bool IsValidText(const QString& strText) const;

signals:
    void SpinDelta(int nDelta);

protected:
    // One step up (+1) or down (-1) from the arrows or the arrow keys.
    virtual void OnSpinDelta(int nDelta);

private:
    CBuddySpinCtrl* m_pSpin;
    bool m_bNumbersOnly = false;
};
