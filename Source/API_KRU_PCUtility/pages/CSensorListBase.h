#pragma once

// The editable sensor list: the editable list with one CSensorListItem per sensor row (the sensor as
// last loaded or written). It draws and edits the sensor cell kinds (ESensorCellType), compares the
// cell texts with the loaded sensor to mark changed cells and rows, runs the live raw-count button
// of the count cells and, as a tracked control, reports dirty when any row differs from its item,
// with the validation codes of ESensorListCheckCode.

#include <QColor>
#include <QString>

#include "framework/CListBase.h"
#include "pages/ESensorCellType.h"
#include "pages/ESensorListCheckCode.h"

class CProbeDriver;
class CSensorListItem;

class CSensorListBase : public CListBase {
    Q_OBJECT
public:
    static constexpr int DEPTH_MAX_LENGTH = 6;
    static constexpr int COUNT_MAX_LENGTH = 6;
    static constexpr int EQUATION_MAX_LENGTH = 80;
    static constexpr double DEPTH_MAX = 9995.0;

    explicit CSensorListBase(QWidget* parent = nullptr);

    CSensorListItem* SensorItem(int nRow) const;

    // The connected probe's driver decides what the list edits, whether counts have a live button
    // and the temperature equation's form. Until one is set the list behaves as for ZELP2.
    virtual void SetDriver(const CProbeDriver& driver);
    const CProbeDriver& Driver() const { return *m_pDriver; }
    void SetDepthDecimals(int nDecimals);
    int DepthDecimals() const { return m_nDepthDecimals; }

    // The columns the change check reads (-1: none). A list without them never reports changes.
    void SetSensorColumns(int nDepth, int nAir, int nWater, int nEquation, int nTotal);
    int DepthColumn() const { return m_nDepthColumn; }
    int AirColumn() const { return m_nAirColumn; }
    int WaterColumn() const { return m_nWaterColumn; }
    int EquationColumn() const { return m_nEquationColumn; }
    int TotalColumn() const { return m_nTotalColumn; }

    void ClearLiveFlags() override;

    // Whether a cell's text differs from its item's loaded value, as the drawing marks it.
    bool CellTextChanged(int nRow, int nColumn) const override;
    bool CellLoadedChecked(int nRow, int nColumn) const override;
    bool DepthTextChanged(int nRow, int nColumn) const;
    bool CountTextChanged(int nRow, int nColumn) const;
    bool EquationTextChanged(int nRow, int nColumn) const;
    bool TotalTextChanged(int nRow, int nColumn) const;
    // The equation of a sensor row as loaded, in the row's form.
    QString BaselineEquationText(int nRow, int nColumn) const;

    // A committed depth: a number (not finite: 9995) clamped to 0..9995, printed with the decimals,
    // stripped of trailing zeros and a bare point, cut to 6 characters.
    static QString CommittedDepthText(const QString& text, int nDecimals);

protected:
    void DrawCell(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected) const override;
    bool EditorFor(int nRow, int nColumn, LISTEDITORSTRUCT& setup) const override;
    QString EditorStartText(int nRow, int nColumn, const QString& text) const override;
    bool NormaliseCommittedText(int nRow, int nColumn, QString& text) const override;
    int AutoSizeExtra(int nColumn) const override;
    bool RunChangeCheck(bool bValidate, int& nErrorCode) override;
    void ForgetRowChanges() override;
    bool CellHasLiveButton(int nRow, int nColumn) const override;
    bool IsRowLive(int nRow) const override;
    bool IsCellLive(int nRow, int nColumn) const override;
    void SetCellLive(int nRow, int nColumn, bool bLive) override;
    bool LoadedText(int nRow, int nColumn, QString& text) const override;

    // The zero-depth question of the validating change check; false means Cancel.
    virtual bool ConfirmZeroDepth();
    // The header tint of the count columns by the rows' range flags: light yellow for a column with
    // a row out of its range, else orange for a span error, else light violet for an SF error.
    QColor CountHeaderColour(int nColumn) const;

private:
    int m_nDepthDecimals = 1;
    const CProbeDriver* m_pDriver;
    int m_nDepthColumn = -1;
    int m_nAirColumn = -1;
    int m_nWaterColumn = -1;
    int m_nEquationColumn = -1;
    int m_nTotalColumn = -1;
};
