#pragma once

// The small pictures of the editable lists, drawn with the painter so they follow the screen's
// scaling: the 16-pixel symbols a list may put before a cell's text, the check mark and cross of
// the total cells, the glyph of the live button and the marker line.

#include <QColor>
#include <QPoint>
#include <QRect>

class QPainter;

class CListGlyphs {
public:
    static constexpr int SYMBOL_SIZE = 16;
    static constexpr int MARK_SIZE = 7; // check mark and cross
    static constexpr int LIVE_GLYPH_WIDTH = 9;
    static constexpr int LIVE_GLYPH_HEIGHT = 8;

    enum ESymbol {
        SYMBOL_DROP,
        SYMBOL_THERMOMETER,
        SYMBOL_HOURGLASS,
        SYMBOL_RAIN_DROPS,
        SYMBOL_ARROWHEADS,
        SYMBOL_QUESTION_MARK,
    };

    // A symbol in a 16x16 square.
    static void DrawSymbol(QPainter& painter, const QRect& square, ESymbol eSymbol);

    // 7x7 pictures centred on a point.
    static void DrawCheckMark(QPainter& painter, const QPoint& centre, const QColor& colour);
    static void DrawCross(QPainter& painter, const QPoint& centre, const QColor& colour);

    // The 9x8 glyph of the live raw-count button with its top-left corner at a point.
    static void DrawLiveGlyph(QPainter& painter, const QPoint& topLeft, const QColor& colour);

    // The marker cell's short line, at the cell's vertical centre.
    static void DrawMarker(QPainter& painter, const QRect& cell, const QColor& colour);

private:
    static void DrawDrop(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& outline);
    static void DrawThermometer(QPainter& painter, const QRect& square);
    static void DrawHourglass(QPainter& painter, const QRect& square);
    static void DrawRainDrops(QPainter& painter, const QRect& square);
    static void DrawArrowheads(QPainter& painter, const QRect& square);
    static void DrawQuestionMark(QPainter& painter, const QRect& square);
};
