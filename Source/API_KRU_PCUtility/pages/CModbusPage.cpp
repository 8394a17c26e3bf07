/*
 * Lets the user view and edit the Modbus port settings of a probe. The constructor builds the
 * form, registers each control with its label, shows the record and takes that as the baseline. A
 * record read from the probe or taken from a file is put into the controls by ShowInControls.
 * Validate copies the controls back into a copy of the record and stores it. Snapshot and
 * PutValues hand that stored record on with bPresent set.
 */
#include "pages/CModbusPage.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CCheckDirtyBase.h"
#include "framework/CComboBoxCD.h"
#include "framework/CDurationCombo.h"
#include "framework/CEditCD.h"
#include "framework/CIntEdit.h"
#include "framework/CKeystrokeValidator.h"

namespace {
// Preset entries for the delay combo; the value itself goes in and out through SetValue and
// GetValue, limited to the range set in the constructor.
const char* const kSampleDelays[] = {"30 seconds", "1 minute", "10 minutes", "30 minutes", "1 hour",
                                     "2 hours",    "4 hours",  "6 hours",    "1 day",      "6 days"};
} // namespace

CModbusPage::CModbusPage(QWidget* parent)
    : CControlsRecordPage(
          QStringLiteral("Modbus"), kTemplateId,
          QStringLiteral("Settings for a Modbus interface probe.\nThese settings apply only to the "
                         "probe's Modbus port, not to the port this program uses."),
          parent) {
    HintLabel()->setEnabled(true);
    auto* pForm = new QFormLayout;
    pForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // Names the field, gives it a label as buddy and adds the row; the label is returned so it can
    // be registered and, for some rows, enabled along with its field.
    const auto AddRow = [&](const QString& caption, QWidget* pField, const char* szName) {
        pField->setObjectName(QLatin1String(szName));
        auto* pLabel = new QLabel(caption);
        pLabel->setBuddy(pField);
        pForm->addRow(pLabel, pField);
        return pLabel;
    };

    m_pMode = new CComboBoxCD;
    // The item index is what gets stored as byMode, so order matters: DataFormatText treats index
    // 0 as ASCII.
    m_pMode->addItems({QStringLiteral("ASCII"), QStringLiteral("RTU")});
    RegisterControl(m_pMode, nullptr, AddRow(QStringLiteral("Mode:"), m_pMode, "mode"));

    m_pBaud = new CComboBoxCD;
    // The index is stored as byBaudRate, so the list order is the encoding; index 5 is 9600.
    for (const char* szRate : {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"})
        m_pBaud->addItem(QLatin1String(szRate));
    RegisterControl(m_pBaud, nullptr, AddRow(QStringLiteral("Baud rate:"), m_pBaud, "baudRate"));

    m_pParity = new CComboBoxCD;
    // Index 0 must stay "None": DataFormatText counts any index above 0 as one parity bit.
    m_pParity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")});
    RegisterControl(m_pParity, nullptr, AddRow(QStringLiteral("Parity:"), m_pParity, "parity"));

    m_pTurnaround = new CEditCD;
    m_pTurnaround->setMaxLength(kTurnaroundChars);
    m_pTurnaround->SetRange(0, MODBUS_TURNAROUND_MAX);
    // Rejects keystrokes that would make the text anything but an integer up to the maximum.
    CKeystrokeValidator::Attach(m_pTurnaround, [](const QString& text) {
        return CIntEdit::IsIntegerText(text, MODBUS_TURNAROUND_MAX);
    });
    m_pTurnaround->setText(QStringLiteral("0"));
    // Wide enough for five digits plus a margin.
    m_pTurnaround->setFixedWidth(m_pTurnaround->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                                 16);
    m_pTurnaroundLabel = AddRow(QStringLiteral("Turn-around time (ms):"), m_pTurnaround, "turnaround");
    RegisterControl(m_pTurnaround, nullptr, m_pTurnaroundLabel);

    m_pDelay = new CDurationCombo;
    m_pDelay->SetRange(0, MODBUS_SAMPLE_DELAY_MAX);
    for (const char* szItem : kSampleDelays)
        m_pDelay->addItem(QLatin1String(szItem));
    m_pDelay->SetValue(0, false);
    m_pDelay->setMinimumContentsLength(12);
    m_pDelayLabel = AddRow(QStringLiteral("Sample Delay:"), m_pDelay, "sampleDelay");
    RegisterControl(m_pDelay, nullptr, m_pDelayLabel);

    m_pFormat = new QLabel;
    m_pFormat->setObjectName(QStringLiteral("dataFormat"));

    ContentLayout()->addLayout(pForm);
    ContentLayout()->addWidget(m_pFormat);
    ContentLayout()->addStretch(1);

    // The data-format line follows the user's choices as they happen, not only when a record is
    // shown.
    connect(m_pMode, &QComboBox::currentIndexChanged, this, [this] { UpdateDataFormat(); });
    connect(m_pParity, &QComboBox::currentIndexChanged, this, [this] { UpdateDataFormat(); });
    // Shows the initial record first, then takes that shown state as the baseline so the page
    // starts unchanged.
    ShowInControls();
    UpdateControls(true);
}

QString CModbusPage::DataFormatText(int nMode, int nParity) {
    // ASCII characters carry 7 data bits, RTU 8; without a parity bit the frame ends in 2 stop bits.
    const bool bParity = nParity > 0;
    // Mode 1 (RTU) with parity 0 gives "8 data bits,  no parity bit, and 2 stop bit(s)"; ASCII
    // with Odd gives 7 data bits, 1 parity bit and 1 stop bit.
    return QString::asprintf("Data format:   %d data bits,%s and %d stop bit(s)", nMode == 0 ? 7 : 8,
                             bParity ? "  1 parity bit, " : "  no parity bit,", bParity ? 1 : 2);
}

void CModbusPage::UpdateDataFormat() {
    m_pFormat->setText(DataFormatText(m_pMode->currentIndex(), m_pParity->currentIndex()));
}

void CModbusPage::ShowInControls() {
    const RECORD& record = Record();
    const MODBUSSETTINGSSTRUCT& settings = record.settings;
    m_pMode->SetCurSel(settings.byMode, false);
    m_pBaud->SetCurSel(settings.byBaudRate, false);
    m_pParity->SetCurSel(settings.byParity, false);
    m_pTurnaround->SetInt(settings.wTurnaroundMs, false);
    m_pDelay->SetValue(settings.dwSampleDelay, false);
    // A field the probe did not report still shows its value but cannot be edited.
    m_pTurnaround->setEnabled(record.bTurnaroundPresent);
    m_pTurnaroundLabel->setEnabled(record.bTurnaroundPresent);
    m_pDelay->setEnabled(record.bSampleDelayPresent);
    m_pDelayLabel->setEnabled(record.bSampleDelayPresent);
    UpdateDataFormat();
    MarkShown(record);
}

bool CModbusPage::ControlsBuilt() const {
    return m_pFormat != nullptr;
}

void CModbusPage::UpdateControls(bool bTakeBaseline) {
    ShowInControls();
    // Controls are refreshed before the base class runs, so a baseline taken there uses the values
    // just shown.
    CRecordPage::UpdateControls(bTakeBaseline);
}

bool CModbusPage::Validate() {
    // Works on a copy and stores it only at the end; the page never refuses, so the result is
    // always true.
    RECORD record = Record();
    MODBUSSETTINGSSTRUCT& settings = record.settings;
    // currentIndex is -1 when nothing is selected; the max stores that as 0.
    settings.byMode = static_cast<std::uint8_t>(std::max(0, m_pMode->currentIndex()));
    settings.byBaudRate = static_cast<std::uint8_t>(std::max(0, m_pBaud->currentIndex()));
    settings.byParity = static_cast<std::uint8_t>(std::max(0, m_pParity->currentIndex()));
    // An entry above the limit never leaves the page: the check puts the loaded value back.
    int nCode = 0;
    m_pTurnaround->CheckDirty(false, nCode);
    // Non-numeric text converts to 0 and anything above the limit is clamped.
    settings.wTurnaroundMs =
        static_cast<std::uint16_t>(std::min<uint>(m_pTurnaround->text().toUInt(), MODBUS_TURNAROUND_MAX));
    // Commits any typed entry before reading the value back.
    m_pDelay->Commit();
    settings.dwSampleDelay = m_pDelay->GetValue();
    MarkShown(record);
    SetRecord(record);
    return true;
}

// Values for fields the record marks absent are zeroed rather than taken from the file.
void CModbusPage::TakeFileSettings(RECORD& record, const MODBUSSETTINGSSTRUCT& settings) {
    record.settings = settings;
    if (!record.bTurnaroundPresent)
        record.settings.wTurnaroundMs = 0;
    if (!record.bSampleDelayPresent)
        record.settings.dwSampleDelay = 0;
}

void CModbusPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    // Marked present so the request carries the Modbus group whatever state it was loaded in.
    request.config.modbus = Record();
    request.config.modbus.bPresent = true;
}

void CModbusPage::Configure(const PAGECONNECTIONSTRUCT&) {}

void CModbusPage::OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) {
    // Reads of other groups do not concern this page.
    if (dwGroup == PROBECONFIG_MODBUS)
        LoadRecord(values.modbus);
}

void CModbusPage::PutValues(PROBECONFIGSTRUCT& values) const {
    values.modbus = Record();
    values.modbus.bPresent = true;
}

void CModbusPage::TakeFile(const CONFIGFILESTRUCT& file) {
    // Passes TakeFileSettings so the file's settings go through the same zeroing of absent fields.
    TakeFileValue(file.modbus, &CModbusPage::TakeFileSettings);
}
