/*
 * Draws a row of blocks on a button-coloured background. In busy mode a QTimer drives StepBlock,
 * which moves one highlighted block according to the style; in progress mode paintEvent fills
 * blocks from the left using FilledBlocks. The setters clamp their values and call update(), and
 * BlockRect places each block from the current client size. Colours left invalid are read from the
 * palette at paint time, and changeEvent repaints when the palette or style changes.
 */
#include "framework/CKCBusyProgressCtrl.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

CKCBusyProgressCtrl::CKCBusyProgressCtrl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BusyProgressCtrl"));
    setAccessibleName(QStringLiteral("BusyProgressCtrl"));
    // Every pixel is painted each time, from a back buffer, so nothing flickers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &CKCBusyProgressCtrl::StepBlock);
}

void CKCBusyProgressCtrl::SetNumBlocks(int nBlocks) {
    // At least one block, so the division in BlockRect and the clamp range 0 ... blocks - 1 stay
    // valid.
    m_nBlocks = std::max(nBlocks, 1);
    if (m_eMode == MODE_BUSY)
        m_nPos = std::clamp(m_nPos, 0, m_nBlocks - 1);
    update();
}

void CKCBusyProgressCtrl::SetBlockSpacing(int nSpacing) {
    m_nSpacing = std::max(nSpacing, 0);
    update();
}

void CKCBusyProgressCtrl::SetPos(int nPos) {
    // Only busy mode clamps; a progress position may lie outside the range, because FilledBlocks
    // clamps the fraction.
    m_nPos = m_eMode == MODE_BUSY ? std::clamp(nPos, 0, m_nBlocks - 1) : nPos;
    update();
}

void CKCBusyProgressCtrl::SetRange(int nLower, int nUpper) {
    m_nLower = nLower;
    m_nUpper = nUpper;
    update();
}

void CKCBusyProgressCtrl::SetInterval(int nMilliseconds) {
    m_timer.setInterval(std::max(nMilliseconds, 1));
}

void CKCBusyProgressCtrl::SetMode(EMode eMode) {
    m_eMode = eMode;
    if (m_eMode == MODE_PROGRESS)
        Stop();
    else
        m_nPos = std::clamp(m_nPos, 0, m_nBlocks - 1);
    update();
}

void CKCBusyProgressCtrl::SetStyle(EStyle eStyle) {
    m_eStyle = eStyle;
    // Bounce and wrap-forward start moving right, wrap-backward moves left; the direction is
    // always 1 or -1.
    m_nDirection = eStyle == STYLE_WRAP_BACKWARD ? -1 : 1;
}

void CKCBusyProgressCtrl::SetColours(const QColor& normalPen, const QColor& normalBrush,
                                     const QColor& highlightPen, const QColor& highlightBrush) {
    m_clrNormalPen = normalPen;
    m_clrNormalBrush = normalBrush;
    m_clrHighlightPen = highlightPen;
    m_clrHighlightBrush = highlightBrush;
    update();
}

void CKCBusyProgressCtrl::Start() {
    if (m_eMode == MODE_BUSY)
        m_timer.start();
}

void CKCBusyProgressCtrl::Stop() {
    m_timer.stop();
}

void CKCBusyProgressCtrl::StepBlock() {
    if (m_nBlocks <= 1) {
        m_nPos = 0;
    } else if (m_eStyle == STYLE_BOUNCE) {
        // The direction turns before the step would leave the row: with 10 blocks, position 9
        // moving +1 turns to -1 and steps to 8.
        if (m_nPos + m_nDirection < 0 || m_nPos + m_nDirection >= m_nBlocks)
            m_nDirection = -m_nDirection;
        m_nPos += m_nDirection;
    } else {
        // Adding m_nBlocks keeps the left side of % non-negative: from 0 moving -1 with 10 blocks,
        // (0 - 1 + 10) % 10 = 9.
        m_nPos = (m_nPos + m_nDirection + m_nBlocks) % m_nBlocks;
    }
    update();
}

double CKCBusyProgressCtrl::FilledBlocks() const {
    // An empty range has no fraction: all blocks once the position reaches the bound, none before
    // it.
    if (m_nUpper == m_nLower)
        return m_nPos >= m_nUpper ? m_nBlocks : 0.0;
    // Example: range 0 ... 100, position 25, 10 blocks: fraction 0.25, so 2.5 blocks are filled.
    const double dFraction =
        (static_cast<double>(m_nPos) - m_nLower) / (static_cast<double>(m_nUpper) - m_nLower);
    return std::clamp(dFraction, 0.0, 1.0) * m_nBlocks;
}

QRect CKCBusyProgressCtrl::BlockRect(int nBlock) const {
    const QRect client = rect();
    // Example: width 120, 10 blocks, spacing 2: each block is (120 - 20) / 10 = 10 pixels wide,
    // and the blocks start at 1, 13, 25 and so on. Too narrow a client still gives 1 pixel.
    const int nWidth = std::max((client.width() - m_nBlocks * m_nSpacing) / m_nBlocks, 1);
    const int nLeft = client.left() + m_nSpacing / 2 + nBlock * (nWidth + m_nSpacing);
    const int nTop = client.top() + m_nSpacing / 2;
    return QRect(nLeft, nTop, nWidth, std::max(client.height() - m_nSpacing, 1));
}

QSize CKCBusyProgressCtrl::sizeHint() const {
    return QSize(m_nBlocks * (8 + m_nSpacing), 16);
}

void CKCBusyProgressCtrl::paintEvent(QPaintEvent* pEvent) {
    static_cast<void>(pEvent);
    // Colours not given follow the palette, so a change of the desktop's colours shows at once.
    const QPalette& pal = palette();
    const QColor normalPen = m_clrNormalPen.isValid() ? m_clrNormalPen : pal.color(QPalette::Mid);
    const QColor normalBrush = m_clrNormalBrush.isValid() ? m_clrNormalBrush : pal.color(QPalette::Base);
    const QColor highlightPen = m_clrHighlightPen.isValid() ? m_clrHighlightPen : pal.color(QPalette::Dark);
    const QColor highlightBrush =
        m_clrHighlightBrush.isValid() ? m_clrHighlightBrush : pal.color(QPalette::Highlight);

    QPainter painter(this);
    painter.fillRect(rect(), pal.color(QPalette::Button));
    const double dFilled = m_eMode == MODE_PROGRESS ? FilledBlocks() : 0.0;
    for (int i = 0; i < m_nBlocks; ++i) {
        const QRect block = BlockRect(i);
        painter.setPen(normalPen);
        painter.setBrush(normalBrush);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle in each
        // direction, so the outline is shrunk to stay inside the block.
        painter.drawRect(block.adjusted(0, 0, -1, -1));
        QRect lit;
        if (m_eMode == MODE_BUSY) {
            if (i == m_nPos)
                lit = block;
        } else if (dFilled >= i + 1) {
            lit = block;
        } else if (dFilled > i) {
            lit = block;
            lit.setWidth(std::max(static_cast<int>(std::lround((dFilled - i) * block.width())), 1));
        }
        // A default QRect is invalid, so blocks that were not lit keep only their normal drawing.
        if (lit.isValid()) {
            painter.setPen(highlightPen);
            painter.setBrush(highlightBrush);
            painter.drawRect(lit.adjusted(0, 0, -1, -1));
        }
    }
}

void CKCBusyProgressCtrl::changeEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(pEvent);
}
