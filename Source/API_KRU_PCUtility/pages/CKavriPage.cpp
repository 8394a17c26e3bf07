/*
 * Implements the Inputs page for the auxiliary temperature and pulse inputs. The page keeps a
 * record whose settings are the logging flags, depths, pulse types and amounts per pulse. Any edit
 * in a control runs TakeControls, which reads every control into a copy of the record and sets it.
 * ShowRecord goes the other way: it writes the record into the controls with their signals blocked
 * and marks each caption whose value differs from the baseline. The live columns are outside the
 * record: OnInputValues fills them from each periodic read, and activating the page clears them.
 */
#include "pages/CKavriPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CFloatEdit.h"
#include "framework/CPageOwner.h"
#include "framework/CPrintfText.h"
#include "framework/CSpinFloatEdit.h"
#include "pages/CPageFields.h"
#include "util/CNumberText.h"

namespace {
const QString kLogged = QStringLiteral("Logged");
const QString kDepth = QStringLiteral("Depth:");
const QString kType = QStringLiteral(" Type:");
const QString kPerPulse = QStringLiteral("1 pulse =");
const QString kUnavail = QStringLiteral("Unavail");

// A NaN value shows as an empty text rather than a number.
QString Number(float fValue) {
    return std::isnan(fValue) ? QString()
                              : QString::fromStdString(CNumberText::FormatTrimmed(fValue, 2, false));
}

// Rewrites an edit only when it holds another value, so typing and spinning are never disturbed.
void ShowNumber(QLineEdit* pEdit, float fValue) {
    // Compares the value parsed from the edit's current text, not the text itself, so "1.50"
    // against 1.5 leaves the edit as typed.
    if (FloatsMatch(PageFields::EditValue(pEdit), fValue))
        return;
    // Blocking signals keeps setText from firing textChanged, which would run TakeControls from
    // inside ShowRecord.
    const QSignalBlocker block(pEdit);
    pEdit->setText(Number(fValue));
}

QLabel* Heading(const QString& text) {
    auto* pLabel = new QLabel(text);
    // A disabled label is drawn greyed, setting the headings apart from the editable rows.
    pLabel->setEnabled(false);
    return pLabel;
}

QLineEdit* LiveField(const QString& name, const QString& widest) {
    auto* pField = new QLineEdit;
    pField->setObjectName(name);
    // Read-only with no focus, so tabbing skips the live fields and the user cannot type into
    // them. The width fits the widest expected text plus 12 pixels.
    pField->setReadOnly(true);
    pField->setFocusPolicy(Qt::NoFocus);
    pField->setMinimumWidth(pField->fontMetrics().horizontalAdvance(widest) + 12);
    return pField;
}
} // namespace

CKavriPage::CKavriPage(QWidget* parent)
    : CRecordPage(QStringLiteral("Inputs"), kTemplateId,
                  QStringLiteral("The auxiliary temperature and pulse inputs."), parent) {
    // The base class showed the record before the controls existed, and ShowRecord returned early
    // then because m_bBuilt was false. This call fills the controls for the first time.
    BuildControls();
    ShowRecord();
}

void CKavriPage::BuildControls() {
    HintLabel()->hide();
    auto* pTemperatures = new QGroupBox(QStringLiteral("Temperature Inputs"));
    auto* pTemperatureGrid = new QGridLayout(pTemperatures);
    // Column 5 is empty after the live column 4; stretching it pushes spare width to the right so
    // the fields keep their sizes.
    pTemperatureGrid->setColumnStretch(5, 1);
    // The live columns carry headings: a bare number beside the settings would say nothing.
    pTemperatureGrid->addWidget(Heading(QStringLiteral("Now")), 0, 4);
    // Row 0 holds the headings, so input i goes on grid row i + 1 and is named from 1, e.g. the
    // second input's depth is "t2Depth".
    for (std::size_t i = 0; i < m_temperatures.size(); ++i) {
        TEMPERATUREROWSTRUCT& row = m_temperatures[i];
        const QString n = QString::number(i + 1);
        const int nRow = static_cast<int>(i) + 1;
        pTemperatureGrid->addWidget(new QLabel(QStringLiteral("Temperature %1").arg(n)), nRow, 0);
        row.pLogged = new QCheckBox(kLogged);
        row.pLogged->setObjectName(QStringLiteral("t%1Logged").arg(n));
        row.pDepthCaption = new QLabel(kDepth);
        row.pDepth = new CSpinFloatEdit;
        row.pDepth->setObjectName(QStringLiteral("t%1Depth").arg(n));
        row.pDepth->SetParameters(0.0, kDepthMax, 0.0, 1.0, 0.01, 2);
        row.pDepth->setMaxLength(kDepthChars);
        // The depth edit is fixed to the width of seven digits plus 12 pixels, enough for
        // kDepthMax with its point.
        row.pDepth->setFixedWidth(row.pDepth->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) +
                                  12);
        row.pDepthCaption->setBuddy(row.pDepth);
        row.pValue = LiveField(QStringLiteral("t%1Value").arg(n), QStringLiteral("-000.0 C"));
        pTemperatureGrid->addWidget(row.pLogged, nRow, 1);
        pTemperatureGrid->addWidget(row.pDepthCaption, nRow, 2);
        pTemperatureGrid->addWidget(row.pDepth, nRow, 3);
        pTemperatureGrid->addWidget(row.pValue, nRow, 4);
        // Every control of a row feeds the same TakeControls, which rereads all rows, so it does
        // not matter which control changed.
        connect(row.pLogged, &QCheckBox::toggled, this, [this] { TakeControls(); });
        connect(row.pDepth, &QLineEdit::textChanged, this, [this] { TakeControls(); });
    }

    auto* pPulses = new QGroupBox(QStringLiteral("Pulse Inputs"));
    auto* pPulseGrid = new QGridLayout(pPulses);
    pPulseGrid->setColumnStretch(9, 1);
    pPulseGrid->addWidget(Heading(QStringLiteral("Count")), 0, 7);
    pPulseGrid->addWidget(Heading(QStringLiteral("Status")), 0, 8);
    for (std::size_t i = 0; i < m_pulses.size(); ++i) {
        PULSEROWSTRUCT& row = m_pulses[i];
        const QString n = QString::number(i + 1);
        const int nRow = static_cast<int>(i) + 1;
        pPulseGrid->addWidget(new QLabel(QStringLiteral("Pulse %1").arg(n)), nRow, 0);
        row.pLogged = new QCheckBox(kLogged);
        row.pLogged->setObjectName(QStringLiteral("p%1Logged").arg(n));
        row.pTypeCaption = new QLabel(kType);
        row.pType = new QComboBox;
        row.pType->setObjectName(QStringLiteral("p%1Type").arg(n));
        // The item order is the stored type: index 0 Rainfall, 1 Irrigation, 2 Flow. TakeControls
        // stores the index and ShowRecord selects by it.
        row.pType->addItems(
            {QStringLiteral("Rainfall"), QStringLiteral("Irrigation"), QStringLiteral("Flow")});
        row.pTypeCaption->setBuddy(row.pType);
        row.pAmountCaption = new QLabel(kPerPulse);
        row.pAmount = new CFloatEdit;
        row.pAmount->setObjectName(QStringLiteral("p%1Pulse").arg(n));
        row.pAmount->setMaxLength(kPulseChars);
        row.pAmount->setFixedWidth(row.pAmount->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) +
                                   12);
        row.pAmountCaption->setBuddy(row.pAmount);
        row.pUnit = new QLabel;
        row.pUnit->setObjectName(QStringLiteral("p%1Unit").arg(n));
        row.pUnit->setMinimumWidth(row.pUnit->fontMetrics().horizontalAdvance(QStringLiteral("mm *")));
        // The count field is sized for "16777215" and the status field for its longest text,
        // "Unavail".
        row.pCount = LiveField(QStringLiteral("p%1Count").arg(n), QStringLiteral("16777215"));
        row.pStatus = LiveField(QStringLiteral("p%1Status").arg(n), QStringLiteral("Unavail"));
        pPulseGrid->addWidget(row.pLogged, nRow, 1);
        pPulseGrid->addWidget(row.pTypeCaption, nRow, 2);
        pPulseGrid->addWidget(row.pType, nRow, 3);
        pPulseGrid->addWidget(row.pAmountCaption, nRow, 4);
        pPulseGrid->addWidget(row.pAmount, nRow, 5);
        pPulseGrid->addWidget(row.pUnit, nRow, 6);
        pPulseGrid->addWidget(row.pCount, nRow, 7);
        pPulseGrid->addWidget(row.pStatus, nRow, 8);
        connect(row.pLogged, &QCheckBox::toggled, this, [this] { TakeControls(); });
        connect(row.pType, &QComboBox::currentIndexChanged, this, [this] { TakeControls(); });
        connect(row.pAmount, &QLineEdit::textChanged, this, [this] { TakeControls(); });
    }
    ContentLayout()->addWidget(pTemperatures);
    ContentLayout()->addWidget(pPulses);
    ContentLayout()->addStretch(1);
    // Only set once every row's pointers are filled, so ShowRecord never reaches a null control.
    m_bBuilt = true;
}

void CKavriPage::TakeControls() {
    // Starts from the current record, so fields the page has no control for are carried over
    // unchanged.
    RECORD record = Record();
    KAVRISETTINGSSTRUCT& s = record.settings;
    s.bT1Log = m_temperatures[0].pLogged->isChecked() ? 1 : 0;
    s.fT1Depth = PageFields::EditValue(m_temperatures[0].pDepth);
    s.bT2Log = m_temperatures[1].pLogged->isChecked() ? 1 : 0;
    s.fT2Depth = PageFields::EditValue(m_temperatures[1].pDepth);
    s.bP1Log = m_pulses[0].pLogged->isChecked() ? 1 : 0;
    // An index of -1 (no selection, as ShowRecord leaves it for an unknown type) keeps the
    // record's type, so an unknown type is not overwritten merely because another control was
    // edited.
    if (const int nType = m_pulses[0].pType->currentIndex(); nType >= 0)
        s.byP1Type = static_cast<std::uint8_t>(nType);
    s.fP1Pulse = PageFields::EditValue(m_pulses[0].pAmount);
    s.bP2Log = m_pulses[1].pLogged->isChecked() ? 1 : 0;
    if (const int nType = m_pulses[1].pType->currentIndex(); nType >= 0)
        s.byP2Type = static_cast<std::uint8_t>(nType);
    s.fP2Pulse = PageFields::EditValue(m_pulses[1].pAmount);
    SetRecord(record);
}

void CKavriPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    // The whole record is written, with bPresent marking the inputs group as part of the request.
    request.config.inputs = Record();
    request.config.inputs.bPresent = true;
}

QString CKavriPage::UnitText(std::uint8_t byType) {
    return byType == PULSE_TYPE_FLOW ? QStringLiteral("L") : QStringLiteral("mm");
}

QString CKavriPage::TemperatureText(const INPUTLIVESTRUCT& values, std::size_t nInput) {
    // Without a valid temperature set every input shows "Unavail". A NaN reading shows "Error",
    // and any other value gets one decimal, e.g. 21.34 shows "21.3 C".
    if (!values.bTemperaturesValid)
        return kUnavail;
    const float fValue = values.afTemperature[nInput];
    return std::isnan(fValue) ? QStringLiteral("Error") : PrintfText("%.1f C", static_cast<double>(fValue));
}

QString CKavriPage::CountText(const INPUTLIVESTRUCT& values, std::size_t nInput) {
    // The count is cast to int for "%d"; counts are only shown when the probe marked them valid.
    return values.bCountsValid ? PrintfText("%d", static_cast<int>(values.adwCount[nInput])) : kUnavail;
}

QString CKavriPage::StatusText(const INPUTLIVESTRUCT& values, std::size_t nInput) {
    if (!values.bCountsValid)
        return {};
    const std::uint8_t byStatus = values.abyStatus[nInput];
    // Error is tested before stuck, so a status with both bits set shows "Error".
    if (byStatus & INPUTLIVESTRUCT::STATUS_ERROR)
        return QStringLiteral("Error");
    if (byStatus & INPUTLIVESTRUCT::STATUS_STUCK)
        return QStringLiteral("Stuck");
    return {};
}

void CKavriPage::ShowLiveValues(const INPUTLIVESTRUCT& values) {
    // Two fixed inputs of each kind, matching the sizes of m_temperatures and m_pulses.
    for (std::size_t i = 0; i < 2; ++i) {
        PageFields::ShowText(m_temperatures[i].pValue, TemperatureText(values, i));
        PageFields::ShowText(m_pulses[i].pCount, CountText(values, i));
        PageFields::ShowText(m_pulses[i].pStatus, StatusText(values, i));
    }
}

void CKavriPage::ClearLiveValues() {
    for (std::size_t i = 0; i < 2; ++i) {
        m_temperatures[i].pValue->clear();
        m_pulses[i].pCount->clear();
        m_pulses[i].pStatus->clear();
    }
}

bool CKavriPage::OnSetActive() {
    // Values from an earlier visit are cleared so they do not show until the next periodic read
    // fills them in.
    ClearLiveValues();
    // A diagnostic line naming the tab is logged only while a probe is connected.
    if (CPageOwner* pOwner = Owner(); pOwner && pOwner->IsProbeConnected())
        pOwner->LogDiagnostic(QStringLiteral("[%1 Tab]").arg(Caption()));
    return CRecordPage::OnSetActive();
}

void CKavriPage::OnInputValues(const INPUTLIVESTRUCT& values) {
    ShowLiveValues(values);
}

void CKavriPage::ShowRecord() {
    if (!m_bBuilt)
        return; // the base shows the record before the controls exist
    const KAVRISETTINGSSTRUCT& a = Record().settings;
    const KAVRISETTINGSSTRUCT& b = Baseline().settings;
    // Pairs each input's current and baseline values in a small table so one loop serves both
    // inputs.
    struct TEMPERATURESTRUCT {
        std::int32_t bLog, bBaseLog;
        float fDepth, fBaseDepth;
    };
    const std::array<TEMPERATURESTRUCT, 2> temperatures = {
        {{a.bT1Log, b.bT1Log, a.fT1Depth, b.fT1Depth}, {a.bT2Log, b.bT2Log, a.fT2Depth, b.fT2Depth}}};
    for (std::size_t i = 0; i < m_temperatures.size(); ++i) {
        const TEMPERATURESTRUCT& t = temperatures[i];
        TEMPERATUREROWSTRUCT& row = m_temperatures[i];
        {
            const QSignalBlocker block(row.pLogged);
            // Signals are blocked so that setting the box does not fire toggled and run
            // TakeControls.
            row.pLogged->setChecked(t.bLog != 0);
        }
        // The caption is marked when the record's flag differs from the baseline's, showing the
        // user which settings they changed.
        PageFields::MarkButton(row.pLogged, kLogged, !FlagsMatch(t.bLog, t.bBaseLog));
        ShowNumber(row.pDepth, t.fDepth);
        PageFields::MarkLabel(row.pDepthCaption, kDepth, !FloatsMatch(t.fDepth, t.fBaseDepth));
    }
    struct PULSESTRUCT {
        std::int32_t bLog, bBaseLog;
        std::uint8_t byType, byBaseType;
        float fPulse, fBasePulse;
    };
    const std::array<PULSESTRUCT, 2> pulses = {
        {{a.bP1Log, b.bP1Log, a.byP1Type, b.byP1Type, a.fP1Pulse, b.fP1Pulse},
         {a.bP2Log, b.bP2Log, a.byP2Type, b.byP2Type, a.fP2Pulse, b.fP2Pulse}}};
    for (std::size_t i = 0; i < m_pulses.size(); ++i) {
        const PULSESTRUCT& p = pulses[i];
        PULSEROWSTRUCT& row = m_pulses[i];
        {
            const QSignalBlocker blockLogged(row.pLogged);
            row.pLogged->setChecked(p.bLog != 0);
            const QSignalBlocker blockType(row.pType);
            // A type this page does not know shows no selection rather than another type.
            row.pType->setCurrentIndex(p.byType < row.pType->count() ? p.byType : -1);
        }
        PageFields::MarkButton(row.pLogged, kLogged, !FlagsMatch(p.bLog, p.bBaseLog));
        // Types are compared exactly, byte for byte, unlike the amounts, which are compared with
        // FloatsMatch.
        PageFields::MarkLabel(row.pTypeCaption, kType, p.byType != p.byBaseType);
        ShowNumber(row.pAmount, p.fPulse);
        PageFields::MarkLabel(row.pAmountCaption, kPerPulse, !FloatsMatch(p.fPulse, p.fBasePulse));
        // The unit follows the record's type, so picking Flow turns "mm" into "L" at once.
        PageFields::ShowText(row.pUnit, UnitText(p.byType));
    }
}

// Nothing on this page depends on the connected probe's capabilities.
void CKavriPage::Configure(const PAGECONNECTIONSTRUCT&) {}

void CKavriPage::OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) {
    // Reads of any other group are ignored; only the inputs group becomes this page's record.
    if (dwGroup == PROBECONFIG_INPUTS)
        LoadRecord(values.inputs);
}

void CKavriPage::PutValues(PROBECONFIGSTRUCT& values) const {
    // Same content as Snapshot: the current record, marked present.
    values.inputs = Record();
    values.inputs.bPresent = true;
}

void CKavriPage::TakeFile(const CONFIGFILESTRUCT& file) {
    // Only the settings part is replaced from the file; the rest of the record is left as it was.
    TakeFileValue(file.kavri,
                  [](RECORD& record, const KAVRISETTINGSSTRUCT& value) { record.settings = value; });
}
