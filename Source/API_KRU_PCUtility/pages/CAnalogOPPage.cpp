#include "pages/CAnalogOPPage.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controller/WRITEREQUESTSTRUCT.h"
#include "model/CNumberText.h"

namespace {
QString Number(float fValue) {
    return QString::fromStdString(CNumberText::FormatTrimmed(fValue, 3, false));
}
} // namespace

CAnalogOPPage::CAnalogOPPage(QWidget* parent)
    : CRecordPageBase(QStringLiteral("Analog Outputs"), kTemplateId,
                      QStringLiteral("The analog outputs and the sensors that drive them."), parent) {
    m_pTable = new QTableWidget(0, 7, this);
    m_pTable->setObjectName(QStringLiteral("outputs"));
    m_pTable->setHorizontalHeaderLabels({QStringLiteral("Output"), QStringLiteral("Sensor"),
                                         QStringLiteral("Lower Limit"), QStringLiteral("Lower Output"),
                                         QStringLiteral("Upper Limit"), QStringLiteral("Upper Output"),
                                         QStringLiteral("Error Output")});
    SetUpTable(m_pTable);
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ContentLayout()->addWidget(m_pTable, 1);
    ShowRecord();
}

bool CAnalogOPPage::SameOutput(const SENSOROPINFOSTRUCT& a, const SENSOROPINFOSTRUCT& b) {
    return a.byOutput == b.byOutput && a.byAddress == b.byAddress &&
           SameFloat(a.fLowerCalib, b.fLowerCalib) && SameFloat(a.fLowerValue, b.fLowerValue) &&
           SameFloat(a.fUpperCalib, b.fUpperCalib) && SameFloat(a.fUpperValue, b.fUpperValue) &&
           SameFloat(a.fErrorValue, b.fErrorValue) && a.dwOutputType == b.dwOutputType;
}

void CAnalogOPPage::PrepareForNewRows() {
    m_record.aOutputs.clear();
    m_baseline.aOutputs.clear();
    m_aOutputsToWrite.clear();
    RecordChanged();
}

void CAnalogOPPage::AddOutput(const SENSOROPINFOSTRUCT& output) {
    m_record.aOutputs.push_back(output);
    m_baseline.aOutputs.push_back(output);
    RecordChanged();
}

void CAnalogOPPage::SetOutputCount(std::uint8_t byCount) {
    m_record.byOutputCount = byCount;
    m_baseline.byOutputCount = byCount;
}

void CAnalogOPPage::SetOutputs(std::vector<SENSOROPINFOSTRUCT> outputs) {
    m_record.aOutputs = std::move(outputs);
    RecordChanged();
}

bool CAnalogOPPage::RecordDiffers() const {
    return !std::equal(m_record.aOutputs.begin(), m_record.aOutputs.end(), m_baseline.aOutputs.begin(),
                       m_baseline.aOutputs.end(), SameOutput);
}

bool CAnalogOPPage::Validate() {
    m_aOutputsToWrite = m_record.aOutputs;
    return true;
}

void CAnalogOPPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    request.config.outputs = m_record;
    request.config.outputs.bPresent = true;
    request.config.outputs.aOutputs = m_aOutputsToWrite;
}

void CAnalogOPPage::ShowRecord() {
    if (!m_pTable)
        return;
    m_pTable->setRowCount(static_cast<int>(m_record.aOutputs.size()));
    int nRow = 0;
    for (const SENSOROPINFOSTRUCT& output : m_record.aOutputs) {
        const bool bChanged = static_cast<std::size_t>(nRow) >= m_baseline.aOutputs.size() ||
                              !SameOutput(output, m_baseline.aOutputs[static_cast<std::size_t>(nRow)]);
        const QString texts[] = {QString::number(output.byOutput), QString::number(output.byAddress),
                                 Number(output.fLowerCalib),       Number(output.fLowerValue),
                                 Number(output.fUpperCalib),       Number(output.fUpperValue),
                                 Number(output.fErrorValue)};
        for (int nColumn = 0; nColumn < 7; ++nColumn) {
            auto* pItem = new QTableWidgetItem(texts[nColumn]);
            pItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (bChanged)
                pItem->setForeground(QColor(255, 0, 0));
            m_pTable->setItem(nRow, nColumn, pItem);
        }
        ++nRow;
    }
}
