#pragma once

// A row of equal blocks that shows either that something is going on (busy mode: one highlighted
// block travels along the row) or how far it has got (progress mode: the blocks fill from the left
// in proportion to the position within the range, the block at the boundary partly).

#include <QColor>
#include <QTimer>
#include <QWidget>

class CKCBusyProgressCtrl : public QWidget {
    Q_OBJECT
public:
    enum EMode : int { MODE_BUSY = 0, MODE_PROGRESS = 1 };
    // How the highlighted block moves: back and forth, from the last block round to the first, or
    // backwards from the first round to the last.
    enum EStyle : int { STYLE_BOUNCE = 0, STYLE_WRAP_FORWARD = 1, STYLE_WRAP_BACKWARD = 2 };

    explicit CKCBusyProgressCtrl(QWidget* parent = nullptr);

    void SetNumBlocks(int nBlocks);
    int NumBlocks() const { return m_nBlocks; }
    void SetBlockSpacing(int nSpacing);
    int BlockSpacing() const { return m_nSpacing; }
    // Busy mode: the highlighted block (0 ... blocks - 1). Progress mode: a value within the range.
    void SetPos(int nPos);
    int Pos() const { return m_nPos; }
    void SetRange(int nLower, int nUpper);
    int RangeLower() const { return m_nLower; }
    int RangeUpper() const { return m_nUpper; }
    // Milliseconds between two moves of the highlighted block.
    void SetInterval(int nMilliseconds);
    int Interval() const { return m_timer.interval(); }
    void SetMode(EMode eMode);
    EMode Mode() const { return m_eMode; }
    void SetStyle(EStyle eStyle);
    EStyle Style() const { return m_eStyle; }
    // Pen and brush of ordinary and highlighted blocks; an invalid colour follows the palette.
    void SetColours(const QColor& normalPen, const QColor& normalBrush, const QColor& highlightPen,
                    const QColor& highlightBrush);

    // Starts and stops the travelling block (busy mode).
    void Start();
    void Stop();
    bool IsRunning() const { return m_timer.isActive(); }
    // One move of the highlighted block, as the timer makes it.
    void StepBlock();

    // Progress mode: how many blocks are filled, the last one possibly in part.
    double FilledBlocks() const;
    // Where block nBlock is drawn: the client width less the spacings, shared out equally.
    QRect BlockRect(int nBlock) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    int m_nBlocks = 10;
    int m_nSpacing = 2;
    int m_nPos = 0;
    int m_nDirection = 1;
    int m_nLower = 0;
    int m_nUpper = 100;
    EMode m_eMode = MODE_BUSY;
    EStyle m_eStyle = STYLE_BOUNCE;
    QColor m_clrNormalPen;
    QColor m_clrNormalBrush;
    QColor m_clrHighlightPen;
    QColor m_clrHighlightBrush;
    QTimer m_timer;
};
