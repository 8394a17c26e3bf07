/*
 * Ties the analog outputs record to a COutputListCtrl. Reads arrive as PrepareForNewRows and then
 * AddOutput calls, both applied through ChangeRecordAndBaseline. The user's edits come back
 * through OnCellChanged and SetRecord only. A write runs Validate (queue every row), then Snapshot
 * (send the queue), OnOutputWritten for each channel the probe took, ClearWriteList (keep the
 * rest), and after the following read ReapplyKeptEdits. m_shown holds the rows the list was built
 * from, so ShowRecord rebuilds the list only when the rows change from outside.
 */
#include "pages/CAnalogOPPage.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CPrintfText.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CDetail.h"
#include "pages/COutputListCtrl.h"
#include "shell/CMessageBox.h"

CAnalogOPPage::CAnalogOPPage(QWidget* parent)
    : CRecordPage(
          QStringLiteral("Analog Outputs"), kTemplateId,
          QStringLiteral("Each output follows one sensor: the lower and upper limits map a calibrated "
                         "value to an output level, and the error level is output while the value "
                         "cannot be produced."),
          parent) {
    m_pList = new COutputListCtrl(this);
    m_pList->setObjectName(QStringLiteral("outputs"));
    ContentLayout()->addWidget(m_pList, 1);
    m_pNote = new QLabel;
    m_pNote->setObjectName(QStringLiteral("outputNote"));
    ContentLayout()->addWidget(m_pNote);
    RegisterControl(m_pList);
    // The column is ignored because the whole row is read back from the list.
    connect(m_pList, &CListBase::CellChanged, this, [this](int nRow, int) { OnCellChanged(nRow); });
    connect(m_pList, &COutputListCtrl::DetailRequested, this, &CAnalogOPPage::ShowDetail);
    ShowRecord();
}

void CAnalogOPPage::SetOutputKind(const OUTPUTKINDSTRUCT& kind) {
    m_pList->SetOutputKind(kind);
    // For example, "Current" with 4 to 20 "mA" gives "Current outputs, range 4.00 to 20.00 mA".
    m_pNote->setText(PrintfText("%s outputs, range %.2f to %.2f %s", qPrintable(kind.strName), kind.dMinimum,
                                kind.dMaximum, qPrintable(kind.strUnit)));
}

void CAnalogOPPage::SetSensors(std::vector<std::uint8_t> abyAddresses, bool bTotalConfigured) {
    m_pList->SetSensors(std::move(abyAddresses), bTotalConfigured);
}

bool CAnalogOPPage::SameOutput(const SENSOROPINFOSTRUCT& a, const SENSOROPINFOSTRUCT& b) {
    return a.byOutput == b.byOutput && a.byAddress == b.byAddress &&
           SameFloat(a.fLowerCalib, b.fLowerCalib) && SameFloat(a.fLowerValue, b.fLowerValue) &&
           SameFloat(a.fUpperCalib, b.fUpperCalib) && SameFloat(a.fUpperValue, b.fUpperValue) &&
           SameFloat(a.fErrorValue, b.fErrorValue) && a.dwOutputType == b.dwOutputType;
}

void CAnalogOPPage::PrepareForNewRows() {
    // Only the rows are cleared; byOutputCount is kept. Any write list still pending is dropped
    // with them.
    ChangeRecordAndBaseline([](RECORD& record) { record.aOutputs.clear(); });
    m_aOutputsToWrite.clear();
    RecordChanged();
}

void CAnalogOPPage::AddOutput(const SENSOROPINFOSTRUCT& output) {
    ChangeRecordAndBaseline([&output](RECORD& record) {
        // Rows are matched by channel number, so a channel that arrives twice replaces its row and
        // rows otherwise keep their arrival order.
        const auto it =
            std::find_if(record.aOutputs.begin(), record.aOutputs.end(),
                         [&](const SENSOROPINFOSTRUCT& o) { return o.byOutput == output.byOutput; });
        if (it != record.aOutputs.end())
            *it = output;
        else
            record.aOutputs.push_back(output);
    });
    RecordChanged();
}

void CAnalogOPPage::SetOutputCount(std::uint8_t byCount) {
    // Unlike AddOutput, this does not call RecordChanged.
    ChangeRecordAndBaseline([byCount](RECORD& record) { record.byOutputCount = byCount; });
}

void CAnalogOPPage::SetOutputs(std::vector<SENSOROPINFOSTRUCT> outputs) {
    RECORD record = Record();
    record.aOutputs = std::move(outputs);
    // This goes through SetRecord alone, not the baseline, so restored rows count as edits that
    // are not yet written.
    SetRecord(record);
}

void CAnalogOPPage::OnCellChanged(int nRow) {
    // List row n is taken as record.aOutputs[n], so the list must show the rows in record order.
    if (nRow < 0 || static_cast<std::size_t>(nRow) >= Record().aOutputs.size())
        return;
    RECORD record = Record();
    record.aOutputs[static_cast<std::size_t>(nRow)] = m_pList->RowOutput(nRow);
    // The list shows this edit already: it is not rebuilt for it.
    m_shown = record;
    SetRecord(record);
}

void CAnalogOPPage::ClearWriteList() {
    m_aKeptEdits.clear();
    // If channels 1, 2 and 3 were queued and the probe confirmed 1 and 3, only channel 2 becomes a
    // kept edit.
    for (const SENSOROPINFOSTRUCT& output : m_aOutputsToWrite)
        if (std::find(m_anWritten.begin(), m_anWritten.end(), output.byOutput) == m_anWritten.end())
            m_aKeptEdits.push_back(output);
    m_aOutputsToWrite.clear();
    m_anWritten.clear();
}

void CAnalogOPPage::ReapplyKeptEdits() {
    if (m_aKeptEdits.empty())
        return;
    RECORD record = Record();
    // A kept edit whose channel is no longer among the rows is dropped.
    for (const SENSOROPINFOSTRUCT& kept : m_aKeptEdits)
        for (SENSOROPINFOSTRUCT& output : record.aOutputs)
            if (output.byOutput == kept.byOutput)
                output = kept;
    m_aKeptEdits.clear();
    SetRecord(record);
}

void CAnalogOPPage::OnOutputWritten(int nOutput) {
    // The channel is recorded even when no row shows it, so ClearWriteList still counts it as
    // taken.
    m_anWritten.push_back(nOutput);
    const int nRow = m_pList->RowOfOutput(nOutput);
    if (nRow < 0)
        return;
    m_pList->MarkRowWritten(nRow);
    const SENSOROPINFOSTRUCT written = m_pList->RowOutput(nRow);
    // The row's value goes into both the record and the baseline, so that channel counts as clean.
    // m_shown follows, so the list is not rebuilt for it.
    ChangeRecordAndBaseline([&written, nOutput](RECORD& record) {
        for (SENSOROPINFOSTRUCT& output : record.aOutputs)
            if (output.byOutput == nOutput)
                output = written;
    });
    m_shown = Record();
    RecordChanged();
}

bool CAnalogOPPage::SameSettings(const RECORD& a, const RECORD& b) const {
    // Only the rows are compared, in order and with lengths included; byOutputCount plays no part.
    return std::equal(a.aOutputs.begin(), a.aOutputs.end(), b.aOutputs.begin(), b.aOutputs.end(), SameOutput);
}

void CAnalogOPPage::SetDirty(bool bDirty) {
    // Clean means the probe holds what the rows show: the rows' own baselines follow.
    if (!bDirty && m_pList && m_pList->IsDirty())
        m_pList->SaveBaseline();
    CRecordPage::SetDirty(bDirty);
}

QString CAnalogOPPage::CheckRows() {
    if (m_pList->RowCount() == 0)
        return {};
    int nCode = 0;
    const bool bDirty = m_pList->CheckDirty(true, nCode) || RecordDiffers();
    // A rule broken by rows that match the probe and have no edits does not stop the user.
    if (!bDirty || nCode == COutputListCtrl::OUTPUT_CHECK_OK)
        return {};
    return m_pList->CheckMessage(nCode);
}

bool CAnalogOPPage::EndEditing() {
    return m_pList->EndEditing();
}

bool CAnalogOPPage::OnKillActive() {
    // The open cell editor is ended first, so the checks see its value; if it cannot end, the page
    // stays.
    if (!m_pList->EndEditing())
        return false;
    const QString message = CheckRows();
    if (!message.isEmpty()) {
        CMessageBox::Show(this, message, window()->windowTitle(), QMessageBox::Ok, QMessageBox::Ok,
                          QMessageBox::Warning);
        return false; // the sheet keeps this page in front
    }
    return CRecordPage::OnKillActive();
}

bool CAnalogOPPage::Validate() {
    if (!m_pList->EndEditing())
        return false;
    const QString message = CheckRows();
    if (!message.isEmpty()) {
        if (CPropertySheetBase* pSheet = Sheet())
            pSheet->SetActivePage(this);
        CMessageBox::Show(this, message, window()->windowTitle(), QMessageBox::Ok, QMessageBox::Ok,
                          QMessageBox::Warning);
        return false;
    }
    // Every row is queued, changed or not, and the channels taken by the previous write are
    // forgotten.
    m_aOutputsToWrite = Record().aOutputs;
    m_anWritten.clear();
    return true;
}

void CAnalogOPPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    request.config.outputs = Record();
    request.config.outputs.bPresent = true;
    // The queue from Validate replaces the rows, so edits made after Validate are not sent.
    request.config.outputs.aOutputs = m_aOutputsToWrite;
}

void CAnalogOPPage::ShowRecord() {
    if (!m_pList)
        return;
    // The list is rebuilt only when the rows changed under it (a read, a restored file), never
    // for the user's own edits, which it already shows.
    if (m_bShown && SameSettings(m_shown, Record()))
        return;
    // The baseline rows are passed along with the current rows.
    m_pList->SetRows(Record().aOutputs, Baseline().aOutputs);
    m_shown = Record();
    m_bShown = true;
}

void CAnalogOPPage::ShowDetail(int nRow) {
    if (nRow < 0 || nRow >= m_pList->RowCount())
        return;
    const SENSOROPINFOSTRUCT output = m_pList->RowOutput(nRow);
    auto* pDetail = new CDetail(output, m_pList->SensorKind(output.byAddress), m_pList->OutputKind(), this);
    // The pop-up deletes itself on close and opens 40 px right of and below the page's top-left
    // corner.
    pDetail->setAttribute(Qt::WA_DeleteOnClose);
    pDetail->move(mapToGlobal(QPoint(40, 40)));
    pDetail->show();
}

void CAnalogOPPage::Configure(const PAGECONNECTIONSTRUCT& connection) {
    SetOutputKind(connection.outputKind);
}

void CAnalogOPPage::OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) {
    switch (dwGroup) {
    case PROBECONFIG_SENSORS: {
        // The rows' sensor addresses are checked against the sensors the probe has.
        std::vector<std::uint8_t> abyAddresses;
        for (const SENSORINFOSTRUCT& sensor : values.sensors.aSensors)
            abyAddresses.push_back(sensor.byAddress);
        // A total counts as configured when the probe lists any total address.
        SetSensors(std::move(abyAddresses), !values.sensors.abyTotalAddresses.empty());
        break;
    }
    case PROBECONFIG_OUTPUTS:
        // The outputs group carries only the count here; the rows themselves arrive through
        // AddOutput.
        SetOutputCount(values.outputs.byOutputCount);
        break;
    default:
        break;
    }
}

void CAnalogOPPage::PutValues(PROBECONFIGSTRUCT& values) const {
    values.outputs = Record();
    values.outputs.bPresent = true;
}
