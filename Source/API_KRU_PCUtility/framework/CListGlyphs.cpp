/*
 * Draws the lists' small pictures from paths, polygons and lines placed relative to the given
 * square, point or cell. Every public call wraps its work in a CPainterState, so the caller gets
 * the painter back as it was. DrawSymbol picks a private routine by kind, and DrawDrop serves both
 * the single drop and the three rain drops.
 */
#include "framework/CListGlyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {
// Keeps the painter's pen, brush, font and hints as the caller left them.
class CPainterState {
public:
    // save() comes before the hint so that restore() also switches antialiasing back; DrawMarker
    // turns it off again inside the saved state.
    explicit CPainterState(QPainter& painter) : m_painter(painter) {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing, true);
    }
    ~CPainterState() { m_painter.restore(); }
    CPainterState(const CPainterState&) = delete;
    CPainterState& operator=(const CPainterState&) = delete;

private:
    QPainter& m_painter;
};
} // namespace

void CListGlyphs::DrawSymbol(QPainter& painter, const QRect& square, ESymbol eSymbol) {
    CPainterState state(painter);
    // A value outside the listed kinds matches no case and draws nothing.
    switch (eSymbol) {
    case SYMBOL_DROP:
        // For a 16x16 square at (0, 0) the box becomes x 3 to 13 and y 0.5 to 15.5, a drop 10
        // wide.
        DrawDrop(painter, QRectF(square).adjusted(3.0, 0.5, -3.0, -0.5), QColor(40, 120, 230),
                 QColor(20, 70, 160));
        break;
    case SYMBOL_THERMOMETER:
        DrawThermometer(painter, square);
        break;
    case SYMBOL_HOURGLASS:
        DrawHourglass(painter, square);
        break;
    case SYMBOL_RAIN_DROPS:
        DrawRainDrops(painter, square);
        break;
    case SYMBOL_ARROWHEADS:
        DrawArrowheads(painter, square);
        break;
    case SYMBOL_QUESTION_MARK:
        DrawQuestionMark(painter, square);
        break;
    }
}

void CListGlyphs::DrawDrop(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& outline) {
    // A tear: a point at the top, a round belly below.
    const double dRadius = box.width() / 2.0;
    // With that box (width 10, bottom 15.5), dRadius is 5 and the belly's centre sits at y 10.5,
    // so the lower half circle touches the box's bottom.
    const QPointF belly(box.center().x(), box.bottom() - dRadius);
    QPainterPath path;
    path.moveTo(box.center().x(), box.top());
    path.cubicTo(QPointF(box.center().x() + dRadius * 0.35, box.top() + dRadius * 0.9),
                 QPointF(box.right(), belly.y() - dRadius * 0.35), QPointF(box.right(), belly.y()));
    // Starting at 0 degrees and sweeping -180 runs clockwise on screen, under the belly to its
    // left point, where the left flank climbs back to the tip.
    path.arcTo(QRectF(box.left(), belly.y() - dRadius, 2 * dRadius, 2 * dRadius), 0.0, -180.0);
    path.cubicTo(QPointF(box.left(), belly.y() - dRadius * 0.35),
                 QPointF(box.center().x() - dRadius * 0.35, box.top() + dRadius * 0.9),
                 QPointF(box.center().x(), box.top()));
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(fill);
    painter.drawPath(path);
    // Only drops at least 8 wide get the white shine: the 10-wide single drop has it, the 5-wide
    // rain drops do not.
    if (box.width() >= 8.0) {
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1.2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, so the shine spans 160 to 220 degrees, a short
        // stroke on the belly's left, 2 pixels inside the outline.
        painter.drawArc(
            QRectF(box.left() + 2.0, belly.y() - dRadius + 2.0, 2 * dRadius - 4.0, 2 * dRadius - 4.0),
            160 * 16, 60 * 16);
    }
}

void CListGlyphs::DrawThermometer(QPainter& painter, const QRect& square) {
    const QPointF origin = square.topLeft();
    const QColor glass(90, 90, 90);
    const QColor mercury(220, 30, 30);
    // Stem and bulb outline as one shape.
    QPainterPath body;
    body.addRoundedRect(QRectF(origin + QPointF(6.0, 0.5), QSizeF(4.0, 11.0)), 2.0, 2.0);
    body.addEllipse(QRectF(origin + QPointF(4.5, 9.0), QSizeF(7.0, 6.5)));
    painter.setPen(QPen(glass, 1.0));
    painter.setBrush(Qt::white);
    // simplified() merges stem and bulb into one outline, so no line shows where they overlap.
    painter.drawPath(body.simplified());
    painter.setPen(Qt::NoPen);
    painter.setBrush(mercury);
    painter.drawEllipse(QRectF(origin + QPointF(5.7, 10.2), QSizeF(4.6, 4.1)));
    painter.drawRect(QRectF(origin + QPointF(7.2, 4.5), QSizeF(1.6, 6.5)));
    painter.setPen(QPen(glass, 1.0));
    for (double y : {3.0, 5.5, 8.0})
        painter.drawLine(origin + QPointF(11.0, y), origin + QPointF(13.0, y));
}

void CListGlyphs::DrawHourglass(QPainter& painter, const QRect& square) {
    const QPointF origin = square.topLeft();
    const QColor frame(110, 80, 40);
    const QColor sand(225, 185, 90);
    QPolygonF glass;
    // The waist runs from x 7.4 to 8.6 at y 8, leaving a 1.2-pixel neck between the two bulbs.
    glass << origin + QPointF(4.0, 2.0) << origin + QPointF(12.0, 2.0) << origin + QPointF(8.6, 8.0)
          << origin + QPointF(12.0, 14.0) << origin + QPointF(4.0, 14.0) << origin + QPointF(7.4, 8.0);
    painter.setPen(QPen(frame, 1.0));
    painter.setBrush(QColor(240, 248, 255));
    painter.drawPolygon(glass);
    // Sand: a little left on top, a heap below.
    painter.setPen(Qt::NoPen);
    painter.setBrush(sand);
    QPolygonF top;
    top << origin + QPointF(6.2, 5.5) << origin + QPointF(9.8, 5.5) << origin + QPointF(8.0, 8.0);
    painter.drawPolygon(top);
    QPolygonF heap;
    heap << origin + QPointF(5.0, 13.5) << origin + QPointF(8.0, 10.0) << origin + QPointF(11.0, 13.5);
    painter.drawPolygon(heap);
    // The caps reach from x 3 to 13, a pixel past the glass on each side, and are drawn last so
    // they cover its top and bottom edges.
    painter.setPen(QPen(frame, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(origin + QPointF(3.0, 1.5), origin + QPointF(13.0, 1.5));
    painter.drawLine(origin + QPointF(3.0, 14.5), origin + QPointF(13.0, 14.5));
}

void CListGlyphs::DrawRainDrops(QPainter& painter, const QRect& square) {
    const QPointF origin = square.topLeft();
    const QColor fill(90, 170, 240);
    const QColor outline(30, 90, 170);
    DrawDrop(painter, QRectF(origin + QPointF(1.0, 1.0), QSizeF(5.0, 7.0)), fill, outline);
    DrawDrop(painter, QRectF(origin + QPointF(9.5, 2.5), QSizeF(5.0, 7.0)), fill, outline);
    DrawDrop(painter, QRectF(origin + QPointF(5.0, 8.0), QSizeF(5.0, 7.0)), fill, outline);
}

void CListGlyphs::DrawArrowheads(QPainter& painter, const QRect& square) {
    const QPointF origin = square.topLeft();
    painter.setPen(QPen(QColor(20, 100, 45), 1.0));
    painter.setBrush(QColor(50, 160, 80));
    // Two triangles 6.5 wide, the second starting at x 8, so they end at 14.5 inside the square.
    for (double x : {1.5, 8.0}) {
        QPolygonF head;
        head << origin + QPointF(x, 3.0) << origin + QPointF(x + 6.5, 8.0) << origin + QPointF(x, 13.0);
        painter.drawPolygon(head);
    }
}

void CListGlyphs::DrawQuestionMark(QPainter& painter, const QRect& square) {
    const QRectF circle = QRectF(square).adjusted(1.0, 1.0, -1.0, -1.0);
    painter.setPen(QPen(QColor(120, 120, 120), 1.0));
    painter.setBrush(QColor(255, 245, 200));
    painter.drawEllipse(circle);
    // The bold font is set on the painter itself; DrawSymbol's saved state gives the caller's font
    // back.
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
}

void CListGlyphs::DrawCheckMark(QPainter& painter, const QPoint& centre, const QColor& colour) {
    CPainterState state(painter);
    // MARK_SIZE / 2.0 is 3.5, so a centre of (10, 10) starts the box at (6.5, 6.5) and the
    // polyline runs (7, 10), (9, 12.3), (13, 7.5).
    const QPointF origin = QPointF(centre) - QPointF(MARK_SIZE / 2.0, MARK_SIZE / 2.0);
    painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF points[] = {origin + QPointF(0.5, 3.5), origin + QPointF(2.5, 5.8),
                              origin + QPointF(6.5, 1.0)};
    painter.drawPolyline(points, 3);
}

void CListGlyphs::DrawCross(QPainter& painter, const QPoint& centre, const QColor& colour) {
    CPainterState state(painter);
    const QPointF origin = QPointF(centre) - QPointF(MARK_SIZE / 2.0, MARK_SIZE / 2.0);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(origin + QPointF(0.8, 0.8), origin + QPointF(6.2, 6.2));
    painter.drawLine(origin + QPointF(0.8, 6.2), origin + QPointF(6.2, 0.8));
}

void CListGlyphs::DrawLiveGlyph(QPainter& painter, const QPoint& topLeft, const QColor& colour) {
    // A "play" head with a bar behind it: start a live reading.
    CPainterState state(painter);
    const QPointF origin = topLeft;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRect(QRectF(origin + QPointF(0.5, 0.5), QSizeF(1.5, 7.0)));
    QPolygonF head;
    head << origin + QPointF(3.0, 0.0) << origin + QPointF(9.0, 4.0) << origin + QPointF(3.0, 8.0);
    painter.drawPolygon(head);
}

void CListGlyphs::DrawMarker(QPainter& painter, const QRect& cell, const QColor& colour) {
    CPainterState state(painter);
    // Without antialiasing the 1-pixel line stays one sharp pixel row instead of blurring over
    // two.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 1));
    const int nY = cell.center().y();
    // The line is the cell's width less 4, kept between 2 and 8: a 20-wide cell gives 8, a 10-wide
    // cell 6, a 5-wide cell 2.
    const int nLength = qMin(8, qMax(2, cell.width() - 4));
    painter.drawLine(cell.left() + 2, nY, cell.left() + 2 + nLength, nY);
}
