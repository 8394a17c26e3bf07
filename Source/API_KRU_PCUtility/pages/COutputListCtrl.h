#pragma once

// The analog outputs list: one row per output channel with its source sensor, the two limits (a
// calibrated value and the output level it maps to) and the error level, plus a "Detail" cell that
// explains the row in words. Each row keeps the record it was loaded with; a cell that differs from
// it is drawn red and makes the list dirty. Every edit is checked against the probe's output range
// and the row's other values before it is taken; the validating change check finds the first row
// that breaks a rule and reports it with one of the EOutputCheckCode codes.

#include <vector>

#include "framework/CListBase.h"
#include "model/SENSOROPINFOSTRUCT.h"
#include "pages/OUTPUTKINDSTRUCT.h"

class COutputListItem : public CListItemBase {
public:
    explicit COutputListItem(const SENSOROPINFOSTRUCT& output);
    SENSOROPINFOSTRUCT m_output; // as loaded or last written
};

class COutputListCtrl : public CListBase {
    Q_OBJECT
public:
    enum EColumn {
        COL_OUTPUT,
        COL_SENSOR,
        COL_LOWER_VALUE,
        COL_LOWER_OUTPUT,
        COL_UPPER_VALUE,
        COL_UPPER_OUTPUT,
        COL_ERROR,
        COL_DETAIL,
        COLUMN_COUNT
    };
    enum EOutputCheckCode {
        OUTPUT_CHECK_OK = 0,
        OUTPUT_CHECK_SENSOR = 6,
        OUTPUT_CHECK_LOWER_RANGE = 8,
        OUTPUT_CHECK_UPPER_RANGE = 10,
        OUTPUT_CHECK_OUTPUT_ORDER = 11,
        OUTPUT_CHECK_ERROR_LEVEL = 12,
        OUTPUT_CHECK_VALUE_ORDER = 13,
    };
    static constexpr int DETAIL_WIDTH = 42;
    static constexpr int EDIT_MAX_LENGTH = 12;

    explicit COutputListCtrl(QWidget* parent = nullptr);

    void SetOutputKind(const OUTPUTKINDSTRUCT& kind);
    const OUTPUTKINDSTRUCT& OutputKind() const { return m_kind; }
    // The sensor addresses configured in the probe, and whether one of them counts in the total.
    void SetSensors(std::vector<std::uint8_t> abyAddresses, bool bTotalConfigured);
    bool TotalConfigured() const { return m_bTotalConfigured; }

    // Shows the outputs; each row's baseline is the output of the same number in abaseline (the
    // row itself when there is none and bNewRowsClean is set).
    void SetRows(const std::vector<SENSOROPINFOSTRUCT>& aOutputs,
                 const std::vector<SENSOROPINFOSTRUCT>& aBaseline);
    // The output a row's texts stand for.
    SENSOROPINFOSTRUCT RowOutput(int nRow) const;
    std::vector<SENSOROPINFOSTRUCT> Outputs() const;
    int RowOfOutput(int nOutput) const;
    // The probe took the row's values: they become its baseline.
    void MarkRowWritten(int nRow);

    // The rule a committed cell text must keep, with the text rewritten in the column's format; an
    // empty result accepts, otherwise it is the message to show.
    QString CellRule(int nRow, int nColumn, QString& strText) const;
    // The first rule a row breaks (EOutputCheckCode).
    int RowCheck(int nRow) const;
    // The message for a code of the validating check.
    QString CheckMessage(int nCode) const;

    // Sensor kind of a source address: 1 moisture, 2 salinity, 3 temperature, 4 other, and for the
    // total (0) 5 when a sensor counts in it, 6 otherwise.
    int SensorKind(std::uint8_t byAddress) const;

    bool CheckDirty(bool bValidate, int& nErrorCode) override;
    void SaveBaseline() override;
    QString HeaderBand(int nColumn, int& nFirst, int& nLast) const override;
    // Fits the columns to the list's width.
    void LayoutColumns();

signals:
    // The "Detail" cell of a row was clicked.
    void DetailRequested(int nRow);

protected:
    void DrawCell(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected) const override;
    bool EditorFor(int nRow, int nColumn, LISTEDITORSTRUCT& setup) const override;
    QWidget* CreateCellEditor(const LISTEDITORSTRUCT& setup, QWidget* parent) override;
    int OnValidateCell(LISTCELLEDITSTRUCT& edit) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    const COutputListItem* OutputItem(int nRow) const;
    // The loaded text of a cell, in the column's format.
    QString BaselineText(int nRow, int nColumn) const;
    QString CellText(const SENSOROPINFOSTRUCT& output, int nColumn) const;
    double CellNumber(int nRow, int nColumn) const;
    bool SensorConfigured(long long llAddress) const;

    OUTPUTKINDSTRUCT m_kind;
    std::vector<std::uint8_t> m_abyAddresses;
    bool m_bTotalConfigured = false;
    int m_nEditingColumn = -1; // column of the editor being created
};
