/*
 * Builds the text of an analog output's detail pop-up and draws it. LinesFor turns the output, the
 * sensor kind and the output kind into six text lines. The constructor keeps those lines and sizes
 * the dialog to fit them and the sketch. paintEvent draws the lines in tool-tip colours with the
 * transfer line below them. A mouse press inside the pop-up closes it.
 */
#include "pages/CDetail.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "framework/CPrintfText.h"

namespace {
constexpr int kMargin = 10;
constexpr int kSketchHeight = 80; // room for the sketch below the text

// The unit of the calibrated value: kind 2 gives "Saline", kind 3 "Deg", and every other kind
// "mm/10cm".
QString ValueUnit(int nSensorKind) {
    switch (nSensorKind) {
    case 2:
        return QStringLiteral("Saline");
    case 3:
        return QStringLiteral("Deg");
    default:
        return QStringLiteral("mm/10cm");
    }
}
} // namespace

QStringList CDetail::LinesFor(const SENSOROPINFOSTRUCT& output, int nSensorKind,
                              const OUTPUTKINDSTRUCT& kind) {
    // The Latin-1 copies are held in locals because PrintfText takes them as %s through
    // constData(), and those pointers must stay valid for each call.
    const QByteArray valueUnit = ValueUnit(nSensorKind).toLatin1();
    const QByteArray unit = kind.strUnit.toLatin1();
    const QByteArray name = kind.strName.toLatin1();
    QStringList lines;
    lines << PrintfText("Output Channel: %d", output.byOutput);
    // An address of 0 stands for the total of all sensors rather than one sensor's address.
    lines << (output.byAddress == 0 ? QStringLiteral("Sensors: Total Moisture")
                                    : PrintfText("Sensor Address: %d", output.byAddress));
    const QString error = PrintfText("Error level = %5.2f %s", double{output.fErrorValue}, unit.constData());
    // The error level counts as beyond a limit only when it is strictly above or below it. A level
    // equal to a limit takes neither branch and gets the explanation line instead.
    const bool bAbove = output.fErrorValue > output.fUpperValue;
    const bool bBelow = output.fErrorValue < output.fLowerValue;
    // The upper limit is the upper line of the sketch, so it comes first; the error level sits on
    // the side of the limit it lies beyond.
    if (bAbove)
        lines << error;
    lines << PrintfText("Upper Limit: %10.3f %s = %4.2f %s", double{output.fUpperCalib},
                        valueUnit.constData(), double{output.fUpperValue}, unit.constData());
    lines << PrintfText("Lower Limit: %10.3f %s = %4.2f %s", double{output.fLowerCalib},
                        valueUnit.constData(), double{output.fLowerValue}, unit.constData());
    if (bBelow)
        lines << error;
    // Every path gives six lines. Above: channel, sensor, error, upper, lower, clip. Below:
    // channel, sensor, upper, lower, error, clip. Between: channel, sensor, upper, lower,
    // explanation, clip.
    if (!bAbove && !bBelow) {
        const QByteArray lower = kind.strName.toLower().toLatin1();
        lines << PrintfText("The  'error'  %s = %4.2f,  but must be below the lower %s, or above the upper "
                            "%s settings",
                            lower.constData(), double{output.fErrorValue}, lower.constData(),
                            lower.constData());
    }
    lines << PrintfText(" All calibrated values outside these limits will be clipped to the limit %ss",
                        name.constData());
    return lines;
}

CDetail::CDetail(const SENSOROPINFOSTRUCT& output, int nSensorKind, const OUTPUTKINDSTRUCT& kind,
                 QWidget* parent)
    : QDialog(parent, Qt::Popup), m_lines(LinesFor(output, nSensorKind, kind)) {
    setObjectName(QStringLiteral("detail"));
    setWindowTitle(QStringLiteral("Detail"));
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    const QFontMetrics metrics = fontMetrics();
    // The width is at least 360 pixels, widened to the widest line plus a margin on each side. The
    // height holds two margins, six line spacings and the sketch, e.g. 20 + 6 × 16 + 80 = 196 with
    // a 16-pixel line spacing.
    int nWidth = 360;
    for (const QString& line : m_lines)
        nWidth = std::max(nWidth, metrics.horizontalAdvance(line) + 2 * kMargin);
    setFixedSize(nWidth,
                 2 * kMargin + static_cast<int>(m_lines.size()) * metrics.lineSpacing() + kSketchHeight);
}

void CDetail::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::ToolTipBase));
    painter.setPen(colours.color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics metrics = fontMetrics();
    // The text is drawn at its baseline, so the first line starts one ascent below the top margin.
    int nY = kMargin + metrics.ascent();
    for (const QString& line : m_lines) {
        painter.drawText(kMargin, nY, line);
        nY += metrics.lineSpacing();
    }
    // The transfer line: flat at the lower limit, rising between the limits, flat at the upper.
    painter.translate(0, nY - metrics.ascent() - 40);
    painter.setPen(QPen(colours.color(QPalette::ToolTipText), 1));
    // The polyline runs flat at y 110 from x 50 to 150, rises to y 60 at x 210, then runs flat to
    // x 310. The upper flat part is the upper limit, matching the order of the text lines.
    const QPoint points[] = {{50, 110}, {150, 110}, {210, 60}, {310, 60}};
    painter.drawPolyline(points, 4);
}

void CDetail::mousePressEvent(QMouseEvent* pEvent) {
    // The press is accepted so it is not passed on to the parent once the pop-up closes.
    pEvent->accept();
    close();
}
