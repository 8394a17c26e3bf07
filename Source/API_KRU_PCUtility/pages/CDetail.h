#pragma once

// The pop-up that explains one analog output in words: its channel and sensor, the two limits with
// their units, where the error level lies, and a sketch of the clipped transfer line. Drawn in the
// tool-tip colours; a click anywhere closes it.

#include <QDialog>
#include <QStringList>

#include "model/SENSOROPINFOSTRUCT.h"
#include "pages/OUTPUTKINDSTRUCT.h"

class CDetail : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 147;

    // nSensorKind: as COutputListCtrl::SensorKind gives it.
    CDetail(const SENSOROPINFOSTRUCT& output, int nSensorKind, const OUTPUTKINDSTRUCT& kind,
            QWidget* parent = nullptr);

    // The text lines, top to bottom.
    const QStringList& Lines() const { return m_lines; }
    static QStringList LinesFor(const SENSOROPINFOSTRUCT& output, int nSensorKind,
                                const OUTPUTKINDSTRUCT& kind);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    QStringList m_lines;
};
