// The Sensor Test page: reading texts, the acceptance-range marks, the page's refusals, and live
// queries through the main window against the real simulator (logger profile), whose transcript
// shows what reached the probe.

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "UiTestSupport.h"

#include "controller/CProbeDriver.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CSensorTestList.h"
#include "pages/CSensorTestPage.h"
#include "shell/CMessageBox.h"
#include "window/CMainDlg.h"
#include "window/CWorkflowController.h"

namespace {

using namespace std::chrono_literals;
using uitest::WaitFor;

// Checks the Sensor Test page in two ways. On its own, a recording owner stands in for the main
// window and captured message-box texts replace dialogs. Inside the main window, it runs against
// the simulator's logger profile, and the request transcript shows what each query sent. The
// standalone tests feed readings and totals straight into the page's handlers, then read back cell
// texts, cell types and out-of-range marks. The window tests click or call the page's query and
// stop handlers and wait for the worker to finish. Sensor builds one list row from kind, address,
// depth and the total flag, which defaults to 0.
SENSORINFOSTRUCT Sensor(std::uint8_t byType, std::uint8_t byAddress, float fDepth, std::uint8_t bTotal = 0) {
    SENSORINFOSTRUCT sensor;
    sensor.bySensorType = byType;
    sensor.byAddress = byAddress;
    sensor.fDepth = fDepth;
    sensor.bTotal = bTotal;
    return sensor;
}

TEST(SensorTestTexts, CalibratedAndTotalValues) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float fValue;
        const char* szShown;
    } kCalibrated[] = {
        {12.345678f, "12.34567"},
        {3.5f, "3.5"},
        {100.0f, "100"},
        {0.42f, "0.42"},
        {-5.25f, "-5.25"},
        {0.0f, "0"},
        {1234567.0f, "1234567"},
        {18.56f, "18.56"},
        {0.1234567f, "0.123457"},
        {123456789.0f, "123456700"},
        {-999.9999f, "INVALID VALUE"},
        {fNaN, "INVALID VALUE"},
        {-1000.0f, "-1000"},
        {-999.9f, "-999.9"},
    };
    // Streaming the value names the failing case in the gtest output.
    for (const auto& test : kCalibrated)
        EXPECT_EQ(CSensorTestPage::CalibratedText(test.fValue).toStdString(), test.szShown) << test.fValue;

    // For NaN the second argument chooses the text: true gives NO CALC and false gives INVALID
    // VALUE. The selective-query test below sees NO CALC for its NaN total.
    EXPECT_EQ(CSensorTestPage::TotalText(fNaN, true), QStringLiteral("NO CALC"));
    EXPECT_EQ(CSensorTestPage::TotalText(fNaN, false), QStringLiteral("INVALID VALUE"));
    // A total reads like the readings it is made of, not as the float's nearest double.
    const struct {
        float fValue;
        const char* szShown;
    } kTotals[] = {{108.8f, "108.8"}, {117.0f, "117"}, {117.5f, "117.5"}, {0.0f, "0"}, {-2.25f, "-2.25"}};
    // Whole values such as 117 carry no decimal point, as with the calibrated texts.
    for (const auto& test : kTotals)
        EXPECT_EQ(CSensorTestPage::TotalText(test.fValue, false).toStdString(), test.szShown) << test.fValue;
}

// A page on its own, with an owner that only records the queries it was asked for.
class CQueryRecordingOwner : public CPageOwner {
public:
    // Returning false makes the page behave as if the window refused to start a query, as when
    // another workflow runs.
    bool MayStartQuery() const override { return bMayStart; }
    // Only the request is kept and the page pointer is ignored, so no query actually runs.
    // Readings reach the page only through the tests' direct calls.
    void StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase*) override {
        requests.push_back(request);
    }
    // Counting stops lets a test tell whether Stop reached the owner or was handled by the page
    // alone.
    void StopQuery() override { ++nStops; }

    bool bMayStart = true;
    std::vector<QUERYREQUESTSTRUCT> requests;
    int nStops = 0;
};

// Each test gets a fresh page fed four sensors: two of kind 1 at addresses 1 and 2 that count
// toward the total, one of kind 2 at address 5 and one of kind 4 at address 9.
class SensorTestPageAlone : public ::testing::Test {
protected:
    void SetUp() override {
        // Message-box texts go into messages instead of a dialog, so refusals can be asserted
        // without user interaction.
        CMessageBox::SetLogFunction([this](const QString& text) { messages << text; });
        page.SetOwner(&owner);
        page.SetSensors({Sensor(1, 1, 10, 1), Sensor(1, 2, 20, 1), Sensor(2, 5, 10), Sensor(4, 9, 10)});
    }
    // The logging lambda captures this, so it is reset before the fixture is destroyed and no
    // later message writes into a destroyed list.
    void TearDown() override { CMessageBox::SetLogFunction({}); }

    CSensorTestList& List() { return *page.List(); }
    QString Cell(int nRow, int nColumn) { return List().ItemText(nRow, nColumn); }
    QPushButton* Button(const char* szName) { return page.findChild<QPushButton*>(QLatin1String(szName)); }
    // Clearing first makes the given rows the whole selection, and an empty list leaves nothing
    // selected. Each index is widened to its full row, as a user's click would select it.
    void SelectRows(std::initializer_list<int> rows) {
        List().clearSelection();
        for (int nRow : rows)
            List().selectionModel()->select(List().model()->index(nRow, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // owner is declared before page, so it is built first and destroyed last, outliving the page
    // that holds its address.
    CQueryRecordingOwner owner;
    CSensorTestPage page;
    // These references alias the owner's fields so test bodies can read and set them without the
    // owner prefix.
    bool& bMayStart = owner.bMayStart;
    std::vector<QUERYREQUESTSTRUCT>& requests = owner.requests;
    int& nStops = owner.nStops;
    QStringList messages;
};

// Four sensors give six rows. Rows 0 to 3 are the sensors, row 4 is an empty spacer and row 5 is
// the Total Moisture row.
TEST_F(SensorTestPageAlone, RowsEndWithTheEmptyAndTheTotalRowWhichAreNeverSelected) {
    ASSERT_EQ(List().RowCount(), 6);
    EXPECT_EQ(Cell(0, CSensorTestList::COLUMN_ADDRESS), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, CSensorTestList::COLUMN_DEPTH), QStringLiteral("10.0"));
    // The address cell's type follows the sensor kind: kind 1 gives a moisture address and kind 2
    // a salinity one.
    EXPECT_EQ(List().CellType(0, CSensorTestList::COLUMN_ADDRESS), CELL_ADDRESS_MOISTURE);
    EXPECT_EQ(List().CellType(2, CSensorTestList::COLUMN_ADDRESS), CELL_ADDRESS_SALINITY);
    // Only sensors built with the total flag get a fixed total cell. Row 2's sensor, built without
    // it, has an empty one.
    EXPECT_EQ(List().CellType(0, CSensorTestList::COLUMN_TOTAL), CELL_TOTAL_FIXED);
    EXPECT_EQ(List().CellType(2, CSensorTestList::COLUMN_TOTAL), CELL_EMPTY);
    EXPECT_EQ(List().CellType(4, CSensorTestList::COLUMN_RAW), CELL_EMPTY); // the spacer
    EXPECT_EQ(Cell(5, CSensorTestList::COLUMN_ADDRESS), QStringLiteral("Total Moisture"));

    // Of rows 1, 4 and 5 only the sensor row stays selected, so the addresses are just {2}. The
    // spacer and total rows cannot be selected.
    SelectRows({1, 4, 5});
    EXPECT_EQ(List().SelectedAddresses(), (std::vector<std::uint8_t>{2}));
    EXPECT_FALSE(List().selectionModel()->isRowSelected(5, QModelIndex()));

    // SDI-12 probes send no raw counts: those cells are empty filler.
    page.SetDriver(CProbeDriver::For(EProbeFamily::XkreXkru));
    EXPECT_EQ(List().CellType(0, CSensorTestList::COLUMN_RAW), CELL_EMPTY);
    page.SetDriver(CProbeDriver::For(EProbeFamily::Tamlet));
    EXPECT_EQ(List().CellType(0, CSensorTestList::COLUMN_RAW), CELL_EMPTY);
    // A Zelp2 driver, unlike the two above, gives the raw column a highlighted text cell.
    page.SetDriver(CProbeDriver::For(EProbeFamily::Zelp2));
    EXPECT_EQ(List().CellType(0, CSensorTestList::COLUMN_RAW), CELL_TEXT_HIGHLIGHT_1);
}

// Each refusal is checked on both sides: no request reaches the owner, and the expected message
// was logged.
TEST_F(SensorTestPageAlone, SelectionsThatCannotBeQueriedStartNothing) {
    SelectRows({});
    page.OnQuerySelected();
    EXPECT_TRUE(requests.empty());
    // Joining the messages with '|' shows every logged text when the check fails.
    EXPECT_TRUE(messages.contains(QStringLiteral("No sensors are selected")))
        << messages.join('|').toStdString();

    // Thirty-four sensors is one more than the selective limit of 33 named in the message. Depths
    // of 10, 20 and so on keep each row distinct.
    std::vector<SENSORINFOSTRUCT> many;
    for (std::uint8_t i = 1; i <= 34; ++i)
        many.push_back(Sensor(1, i, 10.0f * i));
    page.SetSensors(many);
    // selectAll marks all 34 sensor rows, since the spacer and total rows take no selection.
    List().selectAll();
    page.OnQuerySelected();
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(
        messages.contains(QStringLiteral("You can selectively query a maximum of 33 sensors. Use Query All "
                                         "Sensors if you need to query more.")));
    // Query All stays enabled after the refusal, so the user can follow the message's advice.
    EXPECT_TRUE(Button("queryAll")->isEnabled());

    // The window refuses (another workflow runs): the page stays as it was.
    bMayStart = false;
    // With the owner refusing, OnQueryAll neither records a request nor leaves the page in its
    // querying state.
    page.OnQueryAll();
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(page.IsQuerying());

    // Without sensors the buttons do nothing.
    bMayStart = true;
    // ClearSensors leaves only the spacer and the total row, 2 in all. Query All then asks for
    // nothing even though the owner would allow it.
    page.ClearSensors();
    EXPECT_EQ(List().RowCount(), 2);
    page.OnQueryAll();
    EXPECT_TRUE(requests.empty());
}

// The range arrays hold seven entries indexed by sensor kind. Value-initialised entries have zero
// bounds and so, like the salinity entry below, count as unset.
TEST_F(SensorTestPageAlone, ReadingsOutsideTheirKindsRangeAreMarked) {
    std::array<CIntRange, 7> raw{};
    std::array<CFloatRange, 7> calibrated{};
    raw[1] = {20000, 30000};
    calibrated[1] = {25.0f, 35.0f};
    calibrated[2] = {0.0f, 1.0f}; // a 0 bound: not set
    page.SetAcceptanceRanges(raw, calibrated);
    // With no range set for kinds 2 and 4, only the two moisture rows can be marked.
    page.OnQueryAll();
    ASSERT_EQ(requests.size(), 1u);
    // Query All sends an empty selection together with every sensor address in list order.
    EXPECT_TRUE(requests[0].abySelection.empty());
    EXPECT_EQ(requests[0].abyAllSensors, (std::vector<std::uint8_t>{1, 2, 5, 9}));
    // While the query runs the Query All button is disabled; OnSensorTestEnded below brings it
    // back.
    EXPECT_FALSE(Button("queryAll")->isEnabled());

    const struct {
        std::uint8_t byAddress;
        int nRow;
        int nRaw;
        float fValue;
        bool bRawOut;
        bool bValueOut;
    } kReadings[] = {
        {1, 0, 21840, 23.4f, false, true},   // value below 25
        {2, 1, 19999, 27.9f, true, false},   // count below 20000
        {5, 2, 1, 7.0f, false, false},       // salinity: no ranges
        {9, 3, 65535, 18.56f, false, false}, // temperature: no ranges
    };
    // Each address gets its raw count first and then its calibrated value.
    for (const auto& reading : kReadings) {
        page.OnRawReading(reading.byAddress, reading.nRaw);
        page.OnSensorTestReading(reading.byAddress, reading.fValue);
    }
    // Traced through the ranges: address 1 has raw 21840, inside 20000 to 30000, but value 23.4,
    // below 25, so only its value is marked. Address 2 has raw 19999, below 20000, and value 27.9,
    // inside 25 to 35, so only its raw count is marked.
    for (const auto& reading : kReadings) {
        SCOPED_TRACE(reading.byAddress);
        // The raw cell is the count in plain decimal. The calibrated cell uses the same formatting
        // as CalibratedText.
        EXPECT_EQ(Cell(reading.nRow, CSensorTestList::COLUMN_RAW), QString::number(reading.nRaw));
        EXPECT_EQ(Cell(reading.nRow, CSensorTestList::COLUMN_CALIBRATED),
                  CSensorTestPage::CalibratedText(reading.fValue));
        EXPECT_EQ(List().RawOutOfRange(reading.nRow), reading.bRawOut);
        EXPECT_EQ(List().CalibratedOutOfRange(reading.nRow), reading.bValueOut);
    }
    // A value the probe could not calculate is outside any range; the next good one clears the mark.
    page.OnSensorTestReading(2, -999.9999f);
    EXPECT_EQ(Cell(1, CSensorTestList::COLUMN_CALIBRATED), QStringLiteral("INVALID VALUE"));
    EXPECT_TRUE(List().CalibratedOutOfRange(1));
    // 30.0 lies inside 25 to 35, so the mark on row 1 goes again.
    page.OnSensorTestReading(2, 30.0f);
    EXPECT_FALSE(List().CalibratedOutOfRange(1));

    // A NaN total during Query All reads INVALID VALUE, unlike the NO CALC of the selective query
    // below.
    page.OnSensorTestTotal(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Cell(5, CSensorTestList::COLUMN_CALIBRATED), QStringLiteral("INVALID VALUE"));

    // The ended call is what returns the page to idle and re-enables its buttons, not the last
    // reading.
    page.OnSensorTestEnded();
    EXPECT_FALSE(page.IsQuerying());
    EXPECT_TRUE(Button("queryAll")->isEnabled());

    // A new query starts from empty cells and unmarked rows.
    page.OnQueryAll();
    // Starting again clears the raw, calibrated and total cells and the marks left by the previous
    // run.
    EXPECT_EQ(Cell(0, CSensorTestList::COLUMN_RAW), QString());
    EXPECT_FALSE(List().CalibratedOutOfRange(0));
    EXPECT_EQ(Cell(5, CSensorTestList::COLUMN_CALIBRATED), QString());
}

// Rows 0 and 2 hold addresses 1 and 5, so only those go into the request's selection.
TEST_F(SensorTestPageAlone, ASelectiveQueryShowsOnlyItsSensorsAndNoTotalForThePart) {
    SelectRows({0, 2});
    page.OnQuerySelected();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].abySelection, (std::vector<std::uint8_t>{1, 5}));
    // The probe may answer with the stored readings of all sensors: the others are not live.
    for (std::uint8_t byAddress : std::vector<std::uint8_t>{1, 2, 5, 9})
        page.OnSensorTestReading(byAddress, 1.5f);
    // 1.5 is shown for addresses 1 and 5 only. Rows 1 and 3, whose sensors were not selected, stay
    // empty.
    EXPECT_EQ(Cell(0, CSensorTestList::COLUMN_CALIBRATED), QStringLiteral("1.5"));
    EXPECT_EQ(Cell(1, CSensorTestList::COLUMN_CALIBRATED), QString());
    EXPECT_EQ(Cell(2, CSensorTestList::COLUMN_CALIBRATED), QStringLiteral("1.5"));
    EXPECT_EQ(Cell(3, CSensorTestList::COLUMN_CALIBRATED), QString());
    // With only part of the sensors queried, the NaN total reads NO CALC.
    page.OnSensorTestTotal(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Cell(5, CSensorTestList::COLUMN_CALIBRATED), QStringLiteral("NO CALC"));

    // The first Stop while querying calls the owner's StopQuery once and re-enables the selective
    // query button.
    page.OnStop();
    EXPECT_EQ(nStops, 1);
    EXPECT_TRUE(Button("querySelected")->isEnabled());
    // Stop while nothing runs only gives the buttons back.
    page.OnStop();
    // The count stays at 1 because the second Stop did not reach the owner.
    EXPECT_EQ(nStops, 1);
}

// ---- through the main window, against the simulator ----

using uitest::REQUESTSTRUCT;

// Drives the real main window connected to the simulator and inspects its request transcript.
class SensorQueryTest : public uitest::CWindowTestBase {
protected:
    // Queries need the worker free and the page listing the logger's twelve sensors.
    bool ReadSettled() override {
        // TestPage() may be null, so it is tested before List() is called on it.
        return !dlg->WorkerRunning() && TestPage() && TestPage()->List()->SensorRowCount() == 12;
    }

    // The page is fetched on every call instead of stored, because a disconnect deletes it and
    // later calls must then see null.
    CSensorTestPage* TestPage() const { return Page<CSensorTestPage>(); }
    QString Cell(int nRow, int nColumn) { return TestPage()->List()->ItemText(nRow, nColumn); }
    // Looking rows up by address keeps the checks independent of the order in which the profile
    // lists its sensors.
    int Row(std::uint8_t byAddress) { return TestPage()->List()->RowOfAddress(byAddress); }

    // Counts requests with exactly this command from index nFrom on, each match adding the bool as
    // 1. The transcript is fetched anew on each call, so waits see requests as they arrive.
    std::size_t Count(const std::string& strCommand, std::size_t nFrom = 0) const {
        const auto requests = Transcript();
        std::size_t n = 0;
        for (std::size_t i = nFrom; i < requests.size(); ++i)
            n += requests[i].strCommand == strCommand;
        return n;
    }
};

// The probe's readings come from the logger profile, so that profile fixes every expected text
// below.
TEST_F(SensorQueryTest, QueryAllShowsLiveValuesUntilStopped) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    CSensorTestPage* pPage = TestPage();
    EXPECT_EQ(pPage->SensorCountText(), QStringLiteral("12 sensors"));
    // Requests before this index belong to the connect and read and are left out of every count
    // below.
    const std::size_t nBefore = Transcript().size();

    dlg->findChild<CPropertySheetBase*>()->SetActivePage(pPage);
    QTest::mouseClick(pPage->findChild<QPushButton*>(QStringLiteral("queryAll")), Qt::LeftButton);
    EXPECT_TRUE(pPage->IsQuerying());
    // Values of the profile: raw counts, calibrated values and the total of sensors 1 to 4.
    ASSERT_TRUE(WaitFor(
        [&] { return !Cell(TestPage()->List()->TotalRow(), CSensorTestList::COLUMN_CALIBRATED).isEmpty(); }));
    // The wait above ensures at least one cycle has delivered its total before these texts are
    // read.
    const struct {
        std::uint8_t byAddress;
        const char* szRaw;
        const char* szValue;
    } kExpected[] = {{1, "21840", "23.4"},
                     {4, "18820", "34.5"},
                     {5, "9120", "0.42"},
                     {9, "937", "18.56"},
                     {12, "3125", "21.25"}};
    for (const auto& expected : kExpected) {
        SCOPED_TRACE(expected.byAddress);
        EXPECT_EQ(Cell(Row(expected.byAddress), CSensorTestList::COLUMN_RAW).toStdString(), expected.szRaw);
        EXPECT_EQ(Cell(Row(expected.byAddress), CSensorTestList::COLUMN_CALIBRATED).toStdString(),
                  expected.szValue);
    }
    // The total is the sum of the four moisture values, 23.4 + 27.9 + 31.2 + 34.5 = 117.0. It is
    // compared as a parsed number within 0.001.
    EXPECT_NEAR(Cell(TestPage()->List()->TotalRow(), CSensorTestList::COLUMN_CALIBRATED).toDouble(), 117.0,
                1e-3);

    // Cycle after cycle: "Mt" with a new measurement number, then the readings by address.
    ASSERT_TRUE(WaitFor([&] { return Count("Mt", nBefore) >= 3; }));
    // Three Mt requests after the click mean three cycles have started. The transcript is then
    // copied once for the scan.
    const auto requests = Transcript();
    std::vector<std::uint8_t> abyMeasurements;
    for (std::size_t i = nBefore; i < requests.size(); ++i) {
        // After the two command letters, byte 2 of Mt is the measurement number.
        if (requests[i].strCommand == "Mt")
            abyMeasurements.push_back(requests[i].payload.at(2));
        // drs and dcs carry their three command letters followed by the addresses to read.
        if (requests[i].strCommand == "drs" || requests[i].strCommand == "dcs") {
            // Every sensor in one group of addresses, in the list's order (kind 3 after kind 2).
            const std::vector<std::uint8_t> expected = {12, 1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10, 11};
            EXPECT_EQ(std::vector<std::uint8_t>(requests[i].payload.begin() + 3, requests[i].payload.end()),
                      expected);
        }
    }
    // Measurement numbers start at 0 and go up by one each cycle.
    ASSERT_GE(abyMeasurements.size(), 3u);
    EXPECT_EQ(abyMeasurements[0], 0);
    EXPECT_EQ(abyMeasurements[1], 1);
    EXPECT_EQ(abyMeasurements[2], 2);

    QTest::mouseClick(pPage->findChild<QPushButton*>(QStringLiteral("stopQuerying")), Qt::LeftButton);
    // The button comes back as soon as it is clicked, before the running cycle has finished.
    EXPECT_TRUE(pPage->findChild<QPushButton*>(QStringLiteral("queryAll"))->isEnabled());
    // The cycle that was running ends; nothing is sent after it.
    ASSERT_TRUE(WaitFor([&] { return !dlg->WorkerRunning() && !dlg->Workflow().QueryRunning(); }, 5s));
    const std::size_t nAfterStop = Transcript().size();
    // The wait above allows up to 5 s for the running cycle to end. No request then arrives during
    // a further 600 ms, so nothing was sent after that cycle.
    QTest::qWait(600);
    EXPECT_EQ(Transcript().size(), nAfterStop);
    const std::string log = LogText();
    // The log records both the query and the stop under their bracketed names.
    EXPECT_NE(log.find("[Query All Sensors]"), std::string::npos);
    EXPECT_NE(log.find("[Stop Sensor Querying]"), std::string::npos);
}

// The two sensors are picked through the selection model, as a user's row clicks would pick them,
// before the selective query starts.
TEST_F(SensorQueryTest, ASelectionOfTwoQueriesOnlyThose) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    CSensorTestPage* pPage = TestPage();
    CSensorTestList& list = *pPage->List();
    for (std::uint8_t byAddress : std::vector<std::uint8_t>{2, 9})
        list.selectionModel()->select(list.model()->index(Row(byAddress), 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::size_t nBefore = Transcript().size();
    pPage->OnQuerySelected();
    // Two dct requests after the start are awaited before the query is stopped.
    ASSERT_TRUE(WaitFor([&] { return Count("dct", nBefore) >= 2; }));
    pPage->OnStop();
    ASSERT_TRUE(WaitFor([&] { return !dlg->WorkerRunning(); }, 5s));

    const auto requests = Transcript();
    bool bTook = false;
    for (std::size_t i = nBefore; i < requests.size(); ++i) {
        const REQUESTSTRUCT& request = requests[i];
        // No Mt is sent during the selective query.
        EXPECT_NE(request.strCommand, "Mt");
        if (request.strCommand == "m") {
            bTook = true;
            // "m", the measurement number, then the count and the addresses.
            ASSERT_EQ(request.payload.size(), 5u);
            // With addresses 2 and 9 the payload is five bytes: byte 2 is the count, 2, and bytes
            // 3 and 4 are the addresses.
            EXPECT_EQ(request.payload[2], 2);
            EXPECT_EQ(request.payload[3], 2);
            EXPECT_EQ(request.payload[4], 9);
        }
        // Sensors taken selectively are read back with the plain commands.
        if (request.strCommand == "drs" || request.strCommand == "dcs") {
            // Three bytes means the command letters alone, without the address list that Query All
            // appends.
            EXPECT_EQ(request.payload.size(), 3u);
        }
    }
    // bTook fails the test if no m request was seen, since the checks inside the loop would then
    // never have run.
    EXPECT_TRUE(bTook);
    // Address 2's raw count and address 9's value come from the logger profile.
    EXPECT_EQ(Cell(Row(2), CSensorTestList::COLUMN_RAW), QStringLiteral("20410"));
    EXPECT_EQ(Cell(Row(9), CSensorTestList::COLUMN_CALIBRATED), QStringLiteral("18.56"));
    // The simulator answers with every sensor's stored reading; only the two queried are shown.
    EXPECT_EQ(Cell(Row(1), CSensorTestList::COLUMN_RAW), QString());
    EXPECT_EQ(Cell(Row(12), CSensorTestList::COLUMN_CALIBRATED), QString());
}

// The three command-line switches set the acceptance ranges that the marks below are checked
// against.
TEST_F(SensorQueryTest, ValuesOutsideTheCommandLineRangesAreMarked) {
    ASSERT_NO_FATAL_FAILURE(
        ConnectAndRead(SimProfile("logger"), {"/vra:20000,30000", "/vca:25,35", "/vrt2:900,1000"}));
    CSensorTestPage* pPage = TestPage();
    pPage->OnQueryAll();
    // The query is stopped once address 12 shows a value, and the marks are read only after the
    // worker has finished.
    ASSERT_TRUE(WaitFor([&] { return !Cell(Row(12), CSensorTestList::COLUMN_CALIBRATED).isEmpty(); }));
    pPage->OnStop();
    ASSERT_TRUE(WaitFor([&] { return !dlg->WorkerRunning(); }, 5s));
    const CSensorTestList& list = *pPage->List();
    // Moisture raw 21840, 20410 in; 19575, 18820 out. Values 23.4 out; 27.9, 31.2, 34.5 in.
    EXPECT_FALSE(list.RawOutOfRange(Row(1)));
    EXPECT_FALSE(list.RawOutOfRange(Row(2)));
    EXPECT_TRUE(list.RawOutOfRange(Row(3)));
    EXPECT_TRUE(list.RawOutOfRange(Row(4)));
    EXPECT_TRUE(list.CalibratedOutOfRange(Row(1)));
    EXPECT_FALSE(list.CalibratedOutOfRange(Row(2)));
    EXPECT_FALSE(list.CalibratedOutOfRange(Row(4)));
    // Temperature (kind 4) raw 937 and 905 in, 892 out; salinity has no range.
    EXPECT_FALSE(list.RawOutOfRange(Row(9)));
    EXPECT_TRUE(list.RawOutOfRange(Row(11)));
    EXPECT_FALSE(list.RawOutOfRange(Row(5)));

    // The page as a technician sees it, marks included.
    dlg->findChild<CPropertySheetBase*>()->SetActivePage(pPage);
    // The window's height is doubled before it is shown, and the test waits until it is exposed so
    // the grab has content.
    dlg->resize(dlg->width(), dlg->height() * 2);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // The screenshot is saved one directory above the binary directory, and the save must succeed.
    EXPECT_TRUE(pPage->grab().save(QStringLiteral(VENDRIX_BIN_DIR "/../sensor-test-page.png")));
}

// Measures how long a disconnect takes while a query is running.
TEST_F(SensorQueryTest, DisconnectWhileQueryingEndsPromptly) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    TestPage()->OnQueryAll();
    // Waiting for the first raw reading makes the disconnect land during a running query.
    ASSERT_TRUE(WaitFor([&] { return !Cell(Row(1), CSensorTestList::COLUMN_RAW).isEmpty(); }));
    QElapsedTimer timer;
    timer.start();
    dlg->OnConnectButton(); // disconnect: the page goes away with its readings still queued
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsDisconnecting(); }));
    // The whole disconnect must finish in under 2 s.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(dlg->IsConnected());
    EXPECT_FALSE(dlg->WorkerRunning());
    EXPECT_FALSE(dlg->Workflow().QueryRunning());
    // The page was deleted with the connection, so TestPage now returns null.
    EXPECT_EQ(TestPage(), nullptr);
    QTest::qWait(100); // what was queued for the deleted page is dropped
}

// Checks that the window's probe commands stay disabled for the whole query and come back only
// after it ends.
TEST_F(SensorQueryTest, WindowCommandsWaitForTheQueryToEnd) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    // Buttons are found by the object name "idc" followed by the command id.
    const auto button = [&](int nId) {
        return dlg->findChild<QPushButton*>(QStringLiteral("idc%1").arg(nId))->isEnabled();
    };
    const int aCommands[] = {CMainDlg::IDC_READ, CMainDlg::IDC_WRITE, CMainDlg::IDC_AUTODETECT,
                             CMainDlg::IDC_BACKUP, CMainDlg::IDC_RESTORE};
    const auto anyCommandEnabled = [&] {
        return std::any_of(std::begin(aCommands), std::end(aCommands), button);
    };
    ASSERT_TRUE(button(CMainDlg::IDC_READ));

    TestPage()->OnQueryAll();
    // The commands are disabled as soon as the query starts, before any reading arrives.
    EXPECT_FALSE(anyCommandEnabled());
    ASSERT_TRUE(WaitFor([&] { return !Cell(Row(1), CSensorTestList::COLUMN_RAW).isEmpty(); }));
    EXPECT_FALSE(anyCommandEnabled()); // still, cycle after cycle

    // Stop ends the query after its cycle: the commands come back with the worker's end only.
    TestPage()->OnStop();
    // Right after Stop the query is still running its cycle, so Read stays disabled.
    EXPECT_TRUE(dlg->Workflow().QueryRunning());
    EXPECT_FALSE(button(CMainDlg::IDC_READ));
    ASSERT_TRUE(WaitFor([&] { return !dlg->Workflow().QueryRunning() && !dlg->WorkerRunning(); }));
    // Once both the query and the worker have ended, Read and Autodetect are enabled again.
    EXPECT_TRUE(button(CMainDlg::IDC_READ));
    EXPECT_TRUE(button(CMainDlg::IDC_AUTODETECT));
    EXPECT_FALSE(button(CMainDlg::IDC_WRITE)); // nothing unsaved
}

// A Read From Probe started during a query is not refused; it ends the query instead.
TEST_F(SensorQueryTest, AnotherWorkflowEndsTheQueryAndTellsThePage) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    CSensorTestPage* pPage = TestPage();
    pPage->OnQueryAll();
    ASSERT_TRUE(WaitFor([&] { return !Cell(Row(1), CSensorTestList::COLUMN_RAW).isEmpty(); }));
    // A query refuses no Read From Probe: the read takes over and the page's buttons come back.
    dlg->OnReadButton();
    // The read request ends the query at once, not after its cycle.
    EXPECT_FALSE(dlg->Workflow().QueryRunning());
    // Waits until no workflow runs and the worker is idle, that is, until the read has also
    // finished.
    ASSERT_TRUE(WaitFor([&] {
        return dlg->Workflow().Running() == CWorkflowController::WORKFLOW_NONE && !dlg->WorkerRunning();
    }));
    // The page survives the read and is told that the query ended, so it is idle with its buttons
    // back.
    ASSERT_TRUE(TestPage());
    EXPECT_FALSE(TestPage()->IsQuerying());
    EXPECT_TRUE(TestPage()->findChild<QPushButton*>(QStringLiteral("queryAll"))->isEnabled());
}

} // namespace
