/*
 * Compares each sensor row's cell texts with its loaded sensor and, when validating, checks the
 * counts and depths for errors. Run walks the rows that have a sensor item, lets RowChanged parse
 * and compare the cells, stores each result in the item's row-changed mark, and stops at the first
 * row whose water count is not below its air count. After the rows, a validating run with a depth
 * column calls DepthCode, which asks the zero-depth question at most once and then requires unique
 * nonzero moisture depths, keyed by DepthKey so equal numbers written differently collide. The row
 * marks are changed through the item pointers the list returns.
 */
#include "pages/CSensorListChangeCheck.h"

#include <map>
#include <string>

#include "pages/CSensorListBase.h"
#include "pages/CSensorListItem.h"
#include "pages/ESensorListCheckCode.h"
#include "util/CNumberText.h"

namespace {
// The number a whole text stands for; false when the text is no number or has more after it.
bool WholeNumber(const QString& text, double& dValue) {
    // Trimmed first, so spaces around the number are allowed; "12abc" fails because nUsed stops
    // short of the end.
    const std::string strText = text.trimmed().toStdString();
    std::size_t nUsed = 0;
    return CNumberText::ScanDouble(strText, dValue, &nUsed) && nUsed == strText.size();
}

// "%4.2f" of a depth, read back as a number: depths count as changed only in the first two decimals.
double DepthAtTwoDecimals(double dValue) {
    double dRounded = 0.0;
    // 30.004 and 30.0 both read back as 30.00 and count as the same depth, while 30.01 differs.
    CNumberText::ScanDouble(CNumberText::FormatFixed(dValue, 2), dRounded);
    return dRounded;
}

long long IntegerOf(const QString& text) {
    long long llValue = 0;
    CNumberText::ScanInteger(text.toStdString(), llValue);
    return llValue;
}
} // namespace

CSensorListChangeCheck::CSensorListChangeCheck(const CSensorListBase& list) : m_list(list) {}

// A text that is not a whole number is its own key; "30", "30.0" and " 30.000 " share one key.
QString CSensorListChangeCheck::DepthKey(const QString& text) {
    double dValue = 0.0;
    if (!WholeNumber(text, dValue))
        return text;
    return QString::fromStdString(CNumberText::FormatTrimmed(dValue, 3));
}

bool CSensorListChangeCheck::IsZeroDepth(const QString& text) {
    double dValue = 0.0;
    return WholeNumber(text, dValue) && dValue == 0.0;
}

bool CSensorListChangeCheck::HasColumn(int nColumn) const {
    return nColumn >= 0 && nColumn < m_list.ColumnCount();
}

bool CSensorListChangeCheck::RowChanged(int nRow, long long& llAir, long long& llWater) const {
    // The row must have a sensor item; Run skips rows without one before calling.
    const SENSORINFOSTRUCT& sensor = m_list.SensorItem(nRow)->m_sensor;
    bool bChanged = false;
    if (HasColumn(m_list.DepthColumn())) {
        double dDepth = 0.0;
        CNumberText::ScanDouble(m_list.ItemText(nRow, m_list.DepthColumn()).toStdString(), dDepth);
        bChanged |= DepthAtTwoDecimals(dDepth) != DepthAtTwoDecimals(sensor.fDepth);
    }
    // Kind 3 rows carry no counts, whatever their cells show.
    const bool bReadCounts = sensor.bySensorType != SENSOR_TYPE_TEMPERATURE_2;
    // For temperature-2 rows both counts come out 0, which the water check in Run accepts, yet
    // they are still compared as 0 with the loaded counts below.
    llAir = bReadCounts && HasColumn(m_list.AirColumn())
                ? IntegerOf(m_list.ItemText(nRow, m_list.AirColumn()))
                : 0;
    llWater = bReadCounts && HasColumn(m_list.WaterColumn())
                  ? IntegerOf(m_list.ItemText(nRow, m_list.WaterColumn()))
                  : 0;
    if (HasColumn(m_list.AirColumn()))
        bChanged |= llAir != sensor.wAirCount;
    if (HasColumn(m_list.WaterColumn()))
        bChanged |= llWater != sensor.wWaterCount;
    // The equation is compared in the row's own form, through BaselineEquationText.
    if (const int nColumn = m_list.EquationColumn(); HasColumn(nColumn))
        bChanged |= m_list.ItemText(nRow, nColumn) != m_list.BaselineEquationText(nRow, nColumn);
    if (const int nColumn = m_list.TotalColumn(); HasColumn(nColumn))
        bChanged |= (m_list.ItemText(nRow, nColumn) == QLatin1String("1")) != (sensor.bTotal != 0);
    return bChanged;
}

int CSensorListChangeCheck::DepthCode(const std::function<bool()>& confirmZeroDepth) const {
    const int nDepthColumn = m_list.DepthColumn();
    auto isMoisture = [this](int nRow) {
        const CSensorListItem* pItem = m_list.SensorItem(nRow);
        return pItem && pItem->m_sensor.bySensorType == SENSOR_TYPE_MOISTURE;
    };
    bool bZeroDepth = false;
    // The loop stops at the first moisture row with a zero depth, so the question is asked at most
    // once per run.
    for (int nRow = 0; nRow < m_list.RowCount() && !bZeroDepth; ++nRow)
        bZeroDepth = isMoisture(nRow) && IsZeroDepth(m_list.ItemText(nRow, nDepthColumn));
    // An empty function skips the question and goes on as if Ok.
    if (bZeroDepth && confirmZeroDepth && !confirmZeroDepth())
        return LIST_CHECK_ZERO_DEPTH_CANCELLED;

    // Zero depths are the question's business; any other depth may occur once, however it is written.
    std::map<QString, int> depths;
    for (int nRow = 0; nRow < m_list.RowCount(); ++nRow) {
        const QString text = m_list.ItemText(nRow, nDepthColumn);
        // Only moisture rows with a nonzero depth are counted, and the first repeat ends the
        // check: "20" and "20.0" give not-unique.
        if (isMoisture(nRow) && !IsZeroDepth(text) && ++depths[DepthKey(text)] > 1)
            return LIST_CHECK_DEPTHS_NOT_UNIQUE;
    }
    return LIST_CHECK_OK;
}

bool CSensorListChangeCheck::Run(bool bValidate, int& nErrorCode,
                                 const std::function<bool()>& confirmZeroDepth) const {
    // Reset first, so a run that finds nothing reports OK.
    nErrorCode = LIST_CHECK_OK;
    bool bDirty = false;
    for (int nRow = 0; nRow < m_list.RowCount(); ++nRow) {
        CSensorListItem* pItem = m_list.SensorItem(nRow);
        if (!pItem)
            continue;
        long long llAir = 0;
        long long llWater = 0;
        const bool bChanged = RowChanged(nRow, llAir, llWater);
        // Not normalised yet (both 0) is allowed; a water count at or above the air count is not.
        if (bValidate && llWater >= llAir && !(llWater == 0 && llAir == 0)) {
            nErrorCode = LIST_CHECK_WATER_NOT_BELOW_AIR;
            return true;
        }
        pItem->m_byRowChanged = bChanged ? 1 : 0;
        bDirty |= bChanged;
    }
    // Depths are validated only with a depth column; any error code also makes the list dirty, so
    // the caller sees it.
    if (bValidate && HasColumn(m_list.DepthColumn())) {
        nErrorCode = DepthCode(confirmZeroDepth);
        bDirty |= nErrorCode != LIST_CHECK_OK;
    }
    return bDirty;
}
