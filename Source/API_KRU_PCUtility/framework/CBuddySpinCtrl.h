#pragma once

// The up and down arrows of a spin edit. The control sits inside the right edge of its buddy edit
// (whose text keeps clear of it) and follows the buddy's size. Each arrow press, each repeat while
// an arrow is held, the Up and Down keys in the buddy and, unless switched off, a wheel turn over
// the arrows report a step of +1 or -1; the buddy decides what a step means.

#include <QWidget>

class QLineEdit;
class QToolButton;

class CBuddySpinCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 16;

    explicit CBuddySpinCtrl(QLineEdit* pBuddy);

    QLineEdit* Buddy() const { return m_pBuddy; }
    // An in-place editor leaves the wheel to the list it sits in.
    void SetWheelEnabled(bool bEnabled) { m_bWheelEnabled = bEnabled; }
    bool IsWheelEnabled() const { return m_bWheelEnabled; }

    QToolButton* UpButton() const { return m_pUp; }
    QToolButton* DownButton() const { return m_pDown; }

signals:
    void DeltaPos(int nDelta);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    void Place();

    QLineEdit* m_pBuddy;
    QToolButton* m_pUp;
    QToolButton* m_pDown;
    bool m_bWheelEnabled = true;
    int m_nWheelRemainder = 0;
};
