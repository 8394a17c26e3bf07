#include "pages/CConfigurationPage.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/CMessageBox.h"
#include "framework/CPropertySheetBase.h"
#include "model/CEquationText.h"
#include "model/CNumberText.h"

namespace {
enum EColumn { COL_KIND, COL_ADDRESS, COL_DEPTH, COL_WATER, COL_AIR, COL_EQUATION, COL_TOTAL, COL_COUNT };

QString KindName(std::uint8_t bySensorType) {
    switch (bySensorType) {
    case SENSOR_TYPE_MOISTURE:
        return QStringLiteral("Moisture");
    case SENSOR_TYPE_SALINITY:
        return QStringLiteral("Salinity");
    case SENSOR_TYPE_TEMPERATURE_2:
        return QStringLiteral("Temperature 2");
    case SENSOR_TYPE_TEMPERATURE:
        return QStringLiteral("Temperature");
    case SENSOR_TYPE_HUMIDITY:
        return QStringLiteral("Humidity");
    case SENSOR_TYPE_SIXTH:
        return QStringLiteral("Kind 6");
    default:
        return QStringLiteral("?");
    }
}

// 'a'..'p' sort with 'A'..'P'.
int NormalisedAddress(std::uint8_t byAddress) {
    if ((byAddress >= 33 && byAddress <= 48) || (byAddress >= 97 && byAddress <= 112))
        return byAddress - 32;
    return byAddress;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

CConfigurationPage::CConfigurationPage(QWidget* parent)
    : CRecordPageBase(QStringLiteral("Configuration"), kTemplateId,
                      QStringLiteral("Connect to a probe to see its sensors."), parent) {
    HintLabel()->setAlignment(Qt::AlignCenter);
    m_pTable = new QTableWidget(0, COL_COUNT, this);
    m_pTable->setObjectName(QStringLiteral("sensors"));
    m_pTable->setHorizontalHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Address"),
                                         QStringLiteral("Depth"), QStringLiteral("Low/Water"),
                                         QStringLiteral("High/Air"), QStringLiteral("Equation  A;B;C;D"),
                                         QStringLiteral("Total")});
    SetUpTable(m_pTable);
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pTable->horizontalHeader()->setSectionResizeMode(COL_EQUATION, QHeaderView::Stretch);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ContentLayout()->addWidget(m_pTable, 1);
    ShowRecord();
}

bool CConfigurationPage::SensorOrder(const SENSORINFOSTRUCT& a, const SENSORINFOSTRUCT& b) {
    if (a.bySensorType != b.bySensorType)
        return a.bySensorType < b.bySensorType;
    if (a.fDepth != b.fDepth)
        return a.fDepth < b.fDepth;
    return NormalisedAddress(a.byAddress) < NormalisedAddress(b.byAddress);
}

bool CConfigurationPage::SameSensor(const SENSORINFOSTRUCT& a, const SENSORINFOSTRUCT& b) {
    return a.byRecordLength == b.byRecordLength && a.bySensorType == b.bySensorType &&
           a.byOpaque == b.byOpaque && a.byAddress == b.byAddress && SameFloat(a.fDepth, b.fDepth) &&
           a.wWaterCount == b.wWaterCount && a.wAirCount == b.wAirCount && SameFloat(a.fA, b.fA) &&
           SameFloat(a.fB, b.fB) && SameFloat(a.fC, b.fC) && SameFloat(a.fD, b.fD) &&
           (a.bTotal != 0) == (b.bTotal != 0);
}

void CConfigurationPage::PrepareForNewRows() {
    m_aRows.clear();
    m_aBaseline.clear();
    ClearWriteLists();
    RecordChanged();
}

void CConfigurationPage::AddSensor(const SENSORINFOSTRUCT& sensor) {
    // A sensor from the probe is what the probe holds: row and baseline at once.
    const auto it = std::find_if(m_aRows.begin(), m_aRows.end(),
                                 [&](const SENSORINFOSTRUCT& row) { return SensorOrder(sensor, row); });
    m_aRows.insert(it, sensor);
    m_aBaseline.push_back(sensor);
    RecordChanged();
}

void CConfigurationPage::SetRows(std::vector<SENSORINFOSTRUCT> rows) {
    std::stable_sort(rows.begin(), rows.end(), SensorOrder);
    m_aRows = std::move(rows);
    RecordChanged();
}

void CConfigurationPage::ReapplyRows(const std::vector<SENSORINFOSTRUCT>& rows) {
    bool bChanged = false;
    for (const SENSORINFOSTRUCT& edited : rows) {
        for (SENSORINFOSTRUCT& row : m_aRows) {
            if (row.bySensorType == edited.bySensorType && row.byAddress == edited.byAddress) {
                row = edited;
                bChanged = true;
            }
        }
    }
    if (bChanged)
        SetRows(m_aRows);
}

int CConfigurationPage::ApplyEquationD(float fMoistureD, float fSalinityD) {
    int nChanged = 0;
    for (SENSORINFOSTRUCT& row : m_aRows) {
        float fD = 0.0f;
        if (row.bySensorType == SENSOR_TYPE_MOISTURE && !std::isnan(fMoistureD))
            fD = fMoistureD;
        else if (row.bySensorType == SENSOR_TYPE_SALINITY && !std::isnan(fMoistureD) &&
                 !std::isnan(fSalinityD))
            fD = fSalinityD;
        else
            continue;
        if (SameFloat(row.fD, fD))
            continue;
        row.fD = fD;
        row.byRecordLength = SensorRecordLength(row.bySensorType, true);
        ++nChanged;
    }
    if (nChanged > 0)
        RecordChanged();
    return nChanged;
}

void CConfigurationPage::SetTamlet(bool bTamlet) {
    m_bTamlet = bTamlet;
    ShowRecord();
}

void CConfigurationPage::ClearWriteLists() {
    m_aSensorsToWrite.clear();
    m_abyTotalAddresses.clear();
}

void CConfigurationPage::OnTotalNotWritten() {
    if (IsPageEnabled())
        CMessageBox::Show(this, QStringLiteral("Unable to set the  'Total'  settings in the probe"),
                          QStringLiteral("Vendrix"), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
}

const SENSORINFOSTRUCT* CConfigurationPage::BaselineRow(const SENSORINFOSTRUCT& row) const {
    for (const SENSORINFOSTRUCT& base : m_aBaseline)
        if (base.bySensorType == row.bySensorType && base.byAddress == row.byAddress)
            return &base;
    return nullptr;
}

bool CConfigurationPage::RowChanged(const SENSORINFOSTRUCT& row) const {
    const SENSORINFOSTRUCT* pBase = BaselineRow(row);
    return !pBase || !SameSensor(*pBase, row);
}

bool CConfigurationPage::RecordDiffers() const {
    if (m_aRows.size() != m_aBaseline.size())
        return true;
    return std::any_of(m_aRows.begin(), m_aRows.end(),
                       [this](const SENSORINFOSTRUCT& row) { return RowChanged(row); });
}

void CConfigurationPage::TakeBaseline() {
    m_aBaseline = m_aRows;
}

int CConfigurationPage::CheckRows() const {
    // Only problems a changed row takes part in stop a write: rows as the probe holds them are its
    // own business.
    for (std::size_t i = 0; i < m_aRows.size(); ++i) {
        const SENSORINFOSTRUCT& row = m_aRows[i];
        if (row.bySensorType != SENSOR_TYPE_MOISTURE || row.fDepth == 0.0f)
            continue;
        for (std::size_t j = i + 1; j < m_aRows.size(); ++j) {
            const SENSORINFOSTRUCT& other = m_aRows[j];
            if (other.bySensorType == SENSOR_TYPE_MOISTURE && other.fDepth == row.fDepth &&
                (RowChanged(row) || RowChanged(other)))
                return kErrorDepthsNotUnique;
        }
    }
    for (const SENSORINFOSTRUCT& row : m_aRows)
        if (SensorKindHasCounts(row.bySensorType) && row.wWaterCount >= row.wAirCount && RowChanged(row))
            return kErrorWaterNotBelowAir;
    return 0;
}

bool CConfigurationPage::Validate() {
    if (!m_aRows.empty() && !IsClean()) {
        const int nError = CheckRows();
        if (nError != 0) {
            if (CPropertySheetBase* pSheet = Sheet())
                pSheet->SetActivePage(this);
            const QString text =
                nError == kErrorDepthsNotUnique
                    ? QStringLiteral(
                          "The moisture sensor depths are not unique. Please assign a unique depth to "
                          "each moisture sensor.")
                    : QStringLiteral(
                          "A water normalization value is greater than\nor equal to the corresponding air "
                          "normalization value.\n");
            CMessageBox::Show(this, text, QStringLiteral("Vendrix"), QMessageBox::Ok, QMessageBox::Ok,
                              QMessageBox::Warning);
            return false;
        }
        SetRows(m_aRows);
    }
    ClearWriteLists();
    for (const SENSORINFOSTRUCT& row : m_aRows) {
        if (row.bySensorType == SENSOR_TYPE_MOISTURE && row.bTotal != 0)
            m_abyTotalAddresses.push_back(row.byAddress);
        if (!RowChanged(row))
            continue;
        SENSORINFOSTRUCT record = row;
        if (record.bySensorType == SENSOR_TYPE_SALINITY)
            record.fDepth = 0.0f;
        ApplySensorKindRules(record);
        m_aSensorsToWrite.push_back(record);
    }
    return true;
}

void CConfigurationPage::ShowRecord() {
    if (!m_pTable)
        return;
    HintLabel()->setVisible(m_aRows.empty());
    m_pTable->setRowCount(static_cast<int>(m_aRows.size()));
    int nRow = 0;
    for (const SENSORINFOSTRUCT& row : m_aRows) {
        const bool bCounts = SensorKindHasCounts(row.bySensorType);
        const bool bTwoNumbers = CEquationText::UsesTwoNumberForm(row.bySensorType, m_bTamlet);
        const QString texts[COL_COUNT] = {
            KindName(row.bySensorType),
            QString::number(row.byAddress),
            Q(CNumberText::FormatTrimmed(row.fDepth, 3, false)),
            bCounts ? QString::number(row.wWaterCount) : QString(),
            bCounts ? QString::number(row.wAirCount) : QString(),
            Q(CEquationText::Format(row, bTwoNumbers)),
            SensorKindAllowsTotal(row.bySensorType) ? QString::number(row.bTotal != 0 ? 1 : 0) : QString(),
        };
        const bool bChanged = RowChanged(row);
        for (int nColumn = 0; nColumn < COL_COUNT; ++nColumn) {
            auto* pItem = new QTableWidgetItem(texts[nColumn]);
            pItem->setTextAlignment(nColumn == COL_KIND || nColumn == COL_EQUATION
                                        ? Qt::AlignLeft | Qt::AlignVCenter
                                        : Qt::AlignRight | Qt::AlignVCenter);
            if (bChanged)
                pItem->setForeground(QColor(255, 0, 0));
            m_pTable->setItem(nRow, nColumn, pItem);
        }
        ++nRow;
    }
}
