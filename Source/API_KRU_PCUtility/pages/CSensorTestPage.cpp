/*
 * Runs the sensor test page. It builds the count label, the test list and three buttons, turns the
 * query buttons into requests to the owner window, and files the readings reported back into the
 * list. StartQuery records the asked-for addresses in m_abyQueried and disables the query buttons,
 * and OnSensorTestEnded or OnStop enable them again. Each raw count and calibrated value is turned
 * into text, judged against the acceptance range of its row's sensor kind, and written only to a
 * row whose address the latest query asked for. The total's text also depends on whether that
 * query covered every sensor row.
 */
#include "pages/CSensorTestPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CSensorTestList.h"
#include "shell/CMessageBox.h"
#include "util/CNumberText.h"

namespace {
constexpr int kSignificantDigits = 7;
} // namespace

CSensorTestPage::CSensorTestPage(QWidget* parent)
    : CPropertyPageBase(QStringLiteral("Sensor Test"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    m_pCount = new QLabel;
    m_pCount->setObjectName(QStringLiteral("sensorCount"));
    pLayout->addWidget(m_pCount);

    m_pList = new CSensorTestList;
    // Stretch factor 1 gives the list all the height the label and the button row do not need.
    pLayout->addWidget(m_pList, 1);

    auto* pButtons = new QHBoxLayout;
    m_pQueryAll = new QPushButton(QStringLiteral("&Query All Sensors"));
    m_pQueryAll->setObjectName(QStringLiteral("queryAll"));
    m_pQuerySelected = new QPushButton(QStringLiteral("Query Selected Sensors"));
    m_pQuerySelected->setObjectName(QStringLiteral("querySelected"));
    m_pStop = new QPushButton(QStringLiteral("&Stop Sensor Querying"));
    m_pStop->setObjectName(QStringLiteral("stopQuerying"));
    pButtons->addWidget(m_pQueryAll);
    pButtons->addWidget(m_pQuerySelected);
    // The stretch pushes the stop button to the right edge, apart from the two query buttons.
    pButtons->addStretch(1);
    pButtons->addWidget(m_pStop);
    pLayout->addLayout(pButtons);

    connect(m_pQueryAll, &QPushButton::clicked, this, &CSensorTestPage::OnQueryAll);
    connect(m_pQuerySelected, &QPushButton::clicked, this, &CSensorTestPage::OnQuerySelected);
    connect(m_pStop, &QPushButton::clicked, this, &CSensorTestPage::OnStop);
    SetSensorCount(0);
}

void CSensorTestPage::SetAcceptanceRanges(const std::array<CIntRange, 7>& rawRanges,
                                          const std::array<CFloatRange, 7>& calibratedRanges) {
    // Both arrays are indexed by sensor kind; index 0 is never read, because the range checks
    // reject kind 0.
    m_rawRanges = rawRanges;
    m_calibratedRanges = calibratedRanges;
}

void CSensorTestPage::SetDriver(const CProbeDriver& driver) {
    m_pList->SetDriver(driver);
}

void CSensorTestPage::SetSensorCount(int nCount) {
    m_pCount->setText(
        QStringLiteral("%1 sensor%2").arg(nCount).arg(nCount == 1 ? QString() : QStringLiteral("s")));
}

QString CSensorTestPage::SensorCountText() const {
    return m_pCount->text();
}

void CSensorTestPage::SetSensors(const std::vector<SENSORINFOSTRUCT>& sensors) {
    m_pList->SetSensors(sensors);
}

void CSensorTestPage::AddSensor(const SENSORINFOSTRUCT& sensor) {
    m_pList->AddSensor(sensor);
}

void CSensorTestPage::UpdateSensor(const SENSORINFOSTRUCT& sensor) {
    m_pList->UpdateSensor(sensor);
}

void CSensorTestPage::SwapRows(int nRowA, int nRowB) {
    m_pList->SwapSensorRows(nRowA, nRowB);
}

void CSensorTestPage::ClearSensors() {
    m_pList->RemoveSensors();
}

void CSensorTestPage::ClearReadings() {
    m_pList->ClearReadings();
}

// ---- texts and ranges ----

QString CSensorTestPage::RawCountText(std::intptr_t nCount) {
    return QString::number(static_cast<long long>(nCount));
}

namespace {
// "%f" of the float as the probe meant it: its shortest exact decimal form, so that 18.56 does not
// come out as 18.559999 through the wider double.
QString FloatText(float fValue) {
    std::string strText;
    char szBuffer[64];
    // Without a precision, to_chars writes the shortest fixed text that reads back as the same
    // float, such as "18.56"; a failure shows up in result.ec and takes the fallback below.
    const auto result = std::to_chars(szBuffer, szBuffer + sizeof szBuffer, fValue, std::chars_format::fixed);
    const std::string strShortest(szBuffer, result.ptr);
    const std::size_t nPoint = strShortest.find('.');
    const std::size_t nDecimals = nPoint == std::string::npos ? 0 : strShortest.size() - nPoint - 1;
    // Infinity, NaN, a failed conversion or a shortest form with more than six decimals all fall
    // back to six fixed decimals. Otherwise the shortest form is padded to six decimals, so "100"
    // becomes "100." followed by "000000".
    if (!std::isfinite(fValue) || result.ec != std::errc{} || nDecimals > 6) {
        strText = CNumberText::FormatFixed(fValue, 6);
    } else {
        strText = strShortest + (nPoint == std::string::npos ? "." : "");
        strText.append(6 - nDecimals, '0');
    }
    // Digits past the seventh are beyond a float's precision: they become zeros and are trimmed.
    int nDigits = 0;
    // Every digit character counts here, leading zeros and those after the point included, while
    // the sign and the point are skipped. A padded "1234.567800" keeps 1234567 and turns the 8
    // into 0, ending as "1234.567", so digits are cut, not rounded.
    for (char& c : strText) {
        if (c < '0' || c > '9')
            continue;
        if (++nDigits > kSignificantDigits)
            c = '0';
    }
    return QString::fromStdString(CNumberText::TrimTrailingZeros(strText, false));
}
} // namespace

QString CSensorTestPage::CalibratedText(float fValue) {
    // The probe marks a value it could not calculate with -999.9999.
    if (std::isnan(fValue) || (fValue <= -999.9998f && fValue > -1000.0f))
        return QStringLiteral("INVALID VALUE");
    return FloatText(fValue);
}

QString CSensorTestPage::TotalText(float fValue, bool bPartial) {
    if (std::isnan(fValue))
        return bPartial ? QStringLiteral("NO CALC") : QStringLiteral("INVALID VALUE");
    // The total is a float like every reading: 108.8, not the 108.799995 of its nearest double.
    return FloatText(fValue);
}

bool CSensorTestPage::RawOutOfRange(std::uint8_t bySensorType, std::intptr_t nCount) const {
    // With seven entries in the array, kinds outside 1..6 are never flagged.
    if (bySensorType < 1 || bySensorType >= m_rawRanges.size())
        return false;
    const CIntRange& range = m_rawRanges[bySensorType];
    // Both bounds are inclusive, so a count equal to nLow or nHigh is accepted.
    return range.IsSet() && (nCount < range.nLow || nCount > range.nHigh);
}

bool CSensorTestPage::CalibratedOutOfRange(std::uint8_t bySensorType, float fValue) const {
    if (bySensorType < 1 || bySensorType >= m_calibratedRanges.size())
        return false;
    const CFloatRange& range = m_calibratedRanges[bySensorType];
    // A value the probe could not calculate is no acceptable reading either.
    return range.IsSet() && !(fValue >= range.fLow && fValue <= range.fHigh);
}

// ---- commands ----

void CSensorTestPage::Log(const QString& text) {
    if (Owner())
        Owner()->LogDiagnostic(text);
}

void CSensorTestPage::ShowMessage(const QString& text) {
    CMessageBox::Show(this, text, window()->windowTitle(), QMessageBox::Ok, QMessageBox::Ok,
                      QMessageBox::Warning);
}

void CSensorTestPage::SetQueryButtons(bool bEnabled) {
    m_pQueryAll->setEnabled(bEnabled);
    m_pQuerySelected->setEnabled(bEnabled);
}

bool CSensorTestPage::StartQuery(QUERYREQUESTSTRUCT request, std::vector<std::uint8_t> abyQueried) {
    CPageOwner* pOwner = Owner();
    // When the window refuses, the page keeps its readings, its queried list and its buttons
    // untouched.
    if (!pOwner || !pOwner->MayStartQuery())
        return false;
    // This state is set before the owner's call, so an end reported during that call through
    // OnSensorTestEnded comes last and enables the buttons again.
    m_pList->ClearReadings();
    m_abyQueried = std::move(abyQueried);
    m_bQuerying = true;
    m_pStop->setFocus();
    SetQueryButtons(false);
    // The request always names the sensor test page as its target, whatever the caller left in it.
    request.eTarget = EQueryTarget::SensorTestPage;
    // May end at once (the window then reports the end of the query).
    pOwner->StartQuery(request, this);
    return true;
}

void CSensorTestPage::OnQueryAll() {
    Log(QStringLiteral("[Query All Sensors]"));
    // With no sensor rows nothing is sent, though the log line has already been written.
    if (m_pList->SensorRowCount() == 0)
        return;
    m_pList->clearSelection();
    QUERYREQUESTSTRUCT request;
    request.abyAllSensors = m_pList->AllAddresses();
    // A query-all counts every row as queried, so OnSensorTestTotal never sees it as partial.
    std::vector<std::uint8_t> abyQueried = request.abyAllSensors;
    StartQuery(std::move(request), std::move(abyQueried));
}

void CSensorTestPage::OnQuerySelected() {
    Log(QStringLiteral("[Query Selected Sensors]"));
    if (m_pList->SensorRowCount() == 0)
        return;
    QUERYREQUESTSTRUCT request;
    request.abySelection = m_pList->SelectedAddresses();
    if (request.abySelection.empty()) {
        ShowMessage(QStringLiteral("No sensors are selected"));
        return;
    }
    // A selection larger than SELECTION_MAX is refused with a message, not trimmed.
    if (request.abySelection.size() > QUERYREQUESTSTRUCT::SELECTION_MAX) {
        ShowMessage(QStringLiteral("You can selectively query a maximum of 33 sensors. Use Query All "
                                   "Sensors if you need to query more."));
        return;
    }
    // The request carries the full address list alongside the selection.
    request.abyAllSensors = m_pList->AllAddresses();
    std::vector<std::uint8_t> abyQueried = request.abySelection;
    StartQuery(std::move(request), std::move(abyQueried));
}

void CSensorTestPage::OnStop() {
    Log(QStringLiteral("[Stop Sensor Querying]"));
    // StopQuery is asked for only while a query runs, but the flag and buttons are reset in every
    // case.
    if (CPageOwner* pOwner = Owner(); m_bQuerying && pOwner)
        pOwner->StopQuery();
    m_bQuerying = false;
    SetQueryButtons(true);
    if (CPropertySheetBase* pSheet = Sheet())
        pSheet->setFocus();
}

// ---- readings ----

int CSensorTestPage::QueriedRow(std::intptr_t nAddress) const {
    // The range test comes before the narrowing cast; otherwise an address of 256 would become 0
    // and match sensor address 0.
    if (nAddress < 0 || nAddress > 255 ||
        std::find(m_abyQueried.begin(), m_abyQueried.end(), static_cast<std::uint8_t>(nAddress)) ==
            m_abyQueried.end())
        return -1;
    // Among the queried addresses, the row is found by address alone; an address without a row
    // gives -1.
    return m_pList->RowOfAddress(static_cast<std::uint8_t>(nAddress));
}

void CSensorTestPage::OnRawReading(int nAddress, int nCount) {
    const int nRow = QueriedRow(nAddress);
    // The reading is shown only when Sensor yields a sensor for the row, and that sensor's kind
    // picks the acceptance range.
    if (const SENSORINFOSTRUCT* pSensor = m_pList->Sensor(nRow))
        m_pList->SetRawCount(nRow, RawCountText(nCount), RawOutOfRange(pSensor->bySensorType, nCount));
}

void CSensorTestPage::OnSensorTestReading(int nAddress, float fValue) {
    const int nRow = QueriedRow(nAddress);
    if (const SENSORINFOSTRUCT* pSensor = m_pList->Sensor(nRow))
        m_pList->SetCalibratedValue(nRow, CalibratedText(fValue),
                                    CalibratedOutOfRange(pSensor->bySensorType, fValue));
}

void CSensorTestPage::OnSensorTestTotal(float fTotal) {
    // The total is partial when fewer addresses were asked for than there are sensor rows. With 3
    // of 8 rows selected, a NaN total shows "NO CALC"; after a query of all 8 it shows "INVALID
    // VALUE".
    const bool bPartial = m_abyQueried.size() < static_cast<std::size_t>(m_pList->SensorRowCount());
    m_pList->SetTotalValue(TotalText(fTotal, bPartial));
}

void CSensorTestPage::OnSensorTestEnded() {
    // This is the same reset as OnStop, without asking the owner to stop or moving the focus.
    m_bQuerying = false;
    SetQueryButtons(true);
}
