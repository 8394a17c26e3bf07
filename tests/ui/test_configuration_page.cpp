// The configuration page: its sensor list on its own (editing rules, validation, menu commands) and
// in the main window against the real simulator (read order, raw counts, writing edited rows).

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "UiTestSupport.h"

#include "controller/CProbeDriver.h"
#include "framework/CListCellPainter.h"
#include "framework/CPropertySheetBase.h"
#include "model/CNormalisationCheck.h"
#include "model/NormalisationMessages.h"
#include "pages/CConfigurationList.h"
#include "pages/CConfigurationMenu.h"
#include "pages/CConfigurationPage.h"
#include "pages/CSensorListItem.h"
#include "pages/CSensorTestList.h"
#include "pages/CSensorTestPage.h"
#include "shell/CMessageBox.h"
#include "window/CMainDlg.h"

namespace {

using namespace std::chrono_literals;
using uitest::CShownMessages;
using uitest::WaitFor;
using L = CConfigurationList;

// The texts Validate shows, compared with what CShownMessages collects.
const QString kDepthsNotUnique = QStringLiteral(
    "The moisture sensor depths are not unique. Please assign a unique depth to each moisture sensor.");
const QString kZeroDepth =
    QStringLiteral("One or more moisture sensors have a depth of zero. Those sensors might not be logged.");

// Record length comes from the kind through SensorRecordLength(kind, false); counts are cast to 16
// bits, and every sensor gets the same three coefficients, which a list shows as "0.1957; 0.404;
// 0.02852".
SENSORINFOSTRUCT Sensor(std::uint8_t byKind, std::uint8_t byAddress, float fDepth, int nAir = 0,
                        int nWater = 0, std::uint8_t bTotal = 0) {
    SENSORINFOSTRUCT s;
    s.byRecordLength = SensorRecordLength(byKind, false);
    s.bySensorType = byKind;
    s.byAddress = byAddress;
    s.fDepth = fDepth;
    s.wAirCount = static_cast<std::uint16_t>(nAir);
    s.wWaterCount = static_cast<std::uint16_t>(nWater);
    s.fA = 0.1957f;
    s.fB = 0.404f;
    s.fC = 0.02852f;
    s.bTotal = bTotal;
    return s;
}

// Texts of one column in row order, so a test sees both the list's sort order and its number
// formatting.
QStringList Column(const CConfigurationList& list, int nColumn) {
    QStringList texts;
    for (int nRow = 0; nRow < list.RowCount(); ++nRow)
        texts << list.ItemText(nRow, nColumn);
    return texts;
}

// Mouse and keyboard on a list, as a user drives it.
struct CListDriver {
    CConfigurationList* pList;

    // Six pixels in from the cell's left edge at its vertical centre, a point over the cell's
    // text.
    QPoint TextPoint(int nRow, int nColumn) const {
        const QRect cell = pList->CellRect(nRow, nColumn);
        return QPoint(cell.left() + 6, cell.center().y());
    }
    // The editor is either a QLineEdit itself or a widget holding one; null when no editor is
    // open.
    QLineEdit* Editor() const {
        QWidget* pEditor = pList->Editor();
        auto* pLine = qobject_cast<QLineEdit*>(pEditor);
        return pLine ? pLine : (pEditor ? pEditor->findChild<QLineEdit*>() : nullptr);
    }
    // The first press and release go to the viewport; the double click then goes to whatever child
    // widget lies under the point, in that widget's own coordinates, as a real double click would.
    void DoubleClick(int nRow, int nColumn) const {
        QWidget* pArea = pList->viewport();
        const QPoint pos = TextPoint(nRow, nColumn);
        QTest::mousePress(pArea, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(pArea, Qt::LeftButton, Qt::NoModifier, pos);
        QWidget* pTarget = pArea->childAt(pos);
        if (!pTarget)
            pTarget = pArea;
        const QPoint local = pTarget->mapFrom(pArea, pos);
        QTest::mouseDClick(pTarget, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mouseRelease(pTarget, Qt::LeftButton, Qt::NoModifier, local);
    }
    // Opens the cell's editor, replaces its text by typing and presses Return.
    void Type(int nRow, int nColumn, const QString& text) const {
        DoubleClick(nRow, nColumn);
        QLineEdit* pLine = Editor();
        ASSERT_NE(pLine, nullptr) << "no editor at " << nRow << "," << nColumn;
        pLine->selectAll();
        QTest::keyClick(pLine, Qt::Key_Delete);
        QTest::keyClicks(pLine, text);
        QTest::keyClick(pLine, Qt::Key_Return);
    }
};

// ---- The page on its own ------------------------------------------------------------------------

class ConfigurationPageTest : public ::testing::Test {
protected:
    // The page sits in a real sheet that is shown and exposed, because the mouse driver needs
    // laid-out cell geometry.
    void SetUp() override {
        sheet.resize(640, 360);
        page = new CConfigurationPage;
        sheet.AddPage(page);
        list = page->List();
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    }
    // The page is taken out of the sheet before it is deleted, so the sheet is not left holding
    // it.
    void TearDown() override {
        sheet.RemovePage(page);
        delete page;
    }
    // Moisture at 10, 20 and 30, salinity at 10, a temperature sensor: as a probe reports them.
    void LoadProbe() {
        page->PrepareForNewRows();
        for (const SENSORINFOSTRUCT& s :
             {Sensor(4, 9, 10), Sensor(1, 3, 30, 3200, 1400), Sensor(2, 5, 10, 2800, 1100),
              Sensor(1, 1, 10, 3000, 1200, 1), Sensor(1, 2, 20, 3100, 1300, 1)})
            page->AddSensor(s);
        page->UpdateControls(true);
    }
    // The tab text gains " *" while the page has unsaved changes.
    QString Tab() const { return sheet.tabText(0); }

    CPropertySheetBase sheet;
    CConfigurationPage* page = nullptr;
    CConfigurationList* list = nullptr;
    // Collects the text of each message box shown during a test; Take hands them over and empties
    // it.
    CShownMessages messages;
};

// Moisture comes first by depth (addresses 1, 2, 3), then salinity (5), then temperature (9); the
// total column shows 1 only for the two with bTotal set.
TEST_F(ConfigurationPageTest, SensorsArriveInAnyOrderAndAreListedByKindDepthAndAddress) {
    LoadProbe();
    EXPECT_EQ(Column(*list, L::COL_ADDRESS), (QStringList{"1", "2", "3", "5", "9"}));
    EXPECT_EQ(Column(*list, L::COL_DEPTH), (QStringList{"10.0", "20.0", "30.0", "10.0", "10.0"}));
    EXPECT_EQ(Column(*list, L::COL_TOTAL), (QStringList{"1", "1", "0", "0", "0"}));
    EXPECT_EQ(Tab(), QStringLiteral("Configuration"));

    // Lower-case letter addresses sort with their capitals; equal depths go by address.
    page->PrepareForNewRows();
    // All three are at depth 10; 98 is 'b', which sorts with 'B', so the order is 65 ('A'), 98, 67
    // ('C').
    for (int nAddress : {98, 67, 65})
        page->AddSensor(Sensor(1, static_cast<std::uint8_t>(nAddress), 10));
    EXPECT_EQ(Column(*list, L::COL_ADDRESS), (QStringList{"65", "98", "67"}));
}

// The columns are address, depth, air, water, equation and total; each case sets the probe's
// driver, adds one sensor of the kind and compares the cell types of the whole row.
TEST_F(ConfigurationPageTest, CellKindsFollowTheSensorAndTheProbe) {
    struct Case {
        const char* probe;
        EProbeFamily eFamily;
        std::uint8_t byKind;
        std::vector<ECellType> kinds;
    } const cases[] = {
        {"ZELP2",
         EProbeFamily::Zelp2,
         1,
         {CELL_ADDRESS_MOISTURE, CELL_DEPTH, CELL_AIR_COUNT, CELL_WATER_COUNT, CELL_EQUATION, CELL_TOTAL}},
        {"ZELP2",
         EProbeFamily::Zelp2,
         2,
         {CELL_ADDRESS_SALINITY, CELL_DEPTH, CELL_AIR_COUNT, CELL_WATER_COUNT, CELL_EQUATION, CELL_EMPTY}},
        {"SDI-12",
         EProbeFamily::XkreXkru,
         1,
         {CELL_ADDRESS_MOISTURE, CELL_DEPTH, CELL_EMPTY, CELL_EMPTY, CELL_EQUATION, CELL_EMPTY}},
        {"SDI-12",
         EProbeFamily::XkreXkru,
         2,
         {CELL_ADDRESS_SALINITY, CELL_DEPTH, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY}},
        {"SDI-12",
         EProbeFamily::XkreXkru,
         4,
         {CELL_ADDRESS_TEMPERATURE, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY}},
        {"Tamlet",
         EProbeFamily::Tamlet,
         4,
         {CELL_ADDRESS_TEMPERATURE, CELL_DEPTH, CELL_EMPTY, CELL_EMPTY, CELL_EQUATION_TWO_NUMBER,
          CELL_EMPTY}},
        {"SDI-12",
         EProbeFamily::XkreXkru,
         6,
         {CELL_ADDRESS_SIXTH, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY}},
        {"Tamlet",
         EProbeFamily::Tamlet,
         1,
         {CELL_ADDRESS_MOISTURE, CELL_DEPTH, CELL_AIR_COUNT, CELL_WATER_COUNT, CELL_EQUATION, CELL_EMPTY}},
        {"other SDI-12",
         EProbeFamily::Sdi12Other,
         1,
         {CELL_ADDRESS_MOISTURE, CELL_DEPTH, CELL_EMPTY, CELL_EMPTY, CELL_EQUATION, CELL_EMPTY}},
        {"ZELP2",
         EProbeFamily::Zelp2,
         4,
         {CELL_ADDRESS_TEMPERATURE, CELL_DEPTH, CELL_EMPTY, CELL_EMPTY, CELL_EQUATION, CELL_EMPTY}},
        {"ZELP2",
         EProbeFamily::Zelp2,
         6,
         {CELL_ADDRESS_SIXTH, CELL_DEPTH, CELL_EMPTY, CELL_EMPTY, CELL_EQUATION, CELL_EMPTY}},
        {"ZELP2",
         EProbeFamily::Zelp2,
         9,
         {CELL_ADDRESS_UNKNOWN, CELL_TEXT, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY}},
    };
    // Each case clears the rows and sets the driver before adding its sensor, so only that
    // sensor's row 0 is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.probe) + " kind " + std::to_string(c.byKind));
        page->PrepareForNewRows();
        page->SetDriver(CProbeDriver::For(c.eFamily));
        page->AddSensor(Sensor(c.byKind, 1, 10));
        std::vector<ECellType> kinds;
        for (int nColumn = 0; nColumn < L::COL_COUNT; ++nColumn)
            kinds.push_back(list->CellType(0, nColumn));
        EXPECT_EQ(kinds, c.kinds);
    }
    // A Tamlet probe's temperature equation is shown and kept in the two-number form.
    EXPECT_EQ(list->ItemText(0, L::COL_EQUATION), QStringLiteral("0.1957; 0.404; 0.02852"));
    // A fresh Tamlet temperature row shows only A and C of its three coefficients.
    page->PrepareForNewRows();
    page->SetDriver(CProbeDriver::For(EProbeFamily::Tamlet));
    page->AddSensor(Sensor(4, 1, 10));
    EXPECT_EQ(list->ItemText(0, L::COL_EQUATION), QStringLiteral("0.1957; 0.02852"));
    // Display aside, B keeps its loaded 0.404 in the row data while the equation is not edited.
    EXPECT_EQ(page->Rows().at(0).fB, 0.404f) << "an unchanged equation keeps its loaded coefficients";
}

// Depth 12000 is clamped to 9995 and air 70000 to 65535; trailing zeros are dropped; an empty
// coefficient becomes 0.0; past four numbers the rest are dropped and 0.00012 shows as 0.0001; two
// numbers are refused.
TEST_F(ConfigurationPageTest, CommittedCellsAreRewrittenOrRefusedWithTheirMessages) {
    LoadProbe();
    const CListDriver drive{list};
    struct Case {
        int nRow;
        int nColumn;
        const char* typed;
        const char* shown; // null: refused, the editor stays open
        const char* message;
    } const cases[] = {
        {0, L::COL_DEPTH, "12000", "9995", nullptr},
        {0, L::COL_DEPTH, "25.50", "25.5", nullptr},
        {0, L::COL_DEPTH, "30.0", "30", nullptr},
        {0, L::COL_AIR, "70000", "65535", nullptr},
        {1, L::COL_EQUATION, "0.1957;0.404;0.02852", "0.1957; 0.404; 0.02852", nullptr},
        {1, L::COL_EQUATION, "1;2;", "1.0; 2.0; 0.0", nullptr},
        {1, L::COL_EQUATION, "1;2;3;0.00012;5", "1.0; 2.0; 3.0; 0.0001", nullptr},
        {1, L::COL_EQUATION, "1;2", nullptr, MSG_INVALID_EQUATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Kept so a refused case can show that the cell's text did not change.
        const QString before = list->ItemText(c.nRow, c.nColumn);
        ASSERT_NO_FATAL_FAILURE(drive.Type(c.nRow, c.nColumn, QString::fromLatin1(c.typed)));
        if (c.shown) {
            EXPECT_FALSE(list->IsEditing());
            EXPECT_EQ(list->ItemText(c.nRow, c.nColumn), QString::fromLatin1(c.shown));
        } else {
            EXPECT_TRUE(list->IsEditing());
            EXPECT_EQ(list->ItemText(c.nRow, c.nColumn), before);
            // Closes the refused editor so the next case's double click opens a fresh one.
            list->CancelEditing();
        }
        // Only the refused equation shows a message; clamped values are taken without one.
        EXPECT_EQ(messages.Take(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
    }
}

// Row 1 is address 2; each edit marks the tab and the page, and typing the loaded text back must
// clear the page, the list and the row's change marks.
TEST_F(ConfigurationPageTest, TypingTheLoadedValueBackClearsTheMarkers) {
    LoadProbe();
    const CListDriver drive{list};
    struct Case {
        int nColumn;
        const char* typed;
    } const cases[] = {
        {L::COL_DEPTH, "35"},
        {L::COL_AIR, "40000"},
        {L::COL_EQUATION, "1;2;3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The text as the list shows it, such as "20.0", is what gets typed back.
        const QString loaded = list->ItemText(1, c.nColumn);
        ASSERT_NO_FATAL_FAILURE(drive.Type(1, c.nColumn, QString::fromLatin1(c.typed)));
        EXPECT_EQ(Tab(), QStringLiteral("Configuration *"));
        EXPECT_TRUE(page->IsPageDirty());
        ASSERT_NO_FATAL_FAILURE(drive.Type(1, c.nColumn, loaded));
        EXPECT_EQ(Tab(), QStringLiteral("Configuration"));
        EXPECT_FALSE(page->IsPageDirty());
        EXPECT_FALSE(list->IsDirty());
        EXPECT_EQ(list->SensorItem(1)->m_byRowChanged, 0);
    }
}

// Rows 0 and 1 are addresses 1 and 2: equal depths are refused, two zero depths are only asked
// about and pass on the question's default answer, distinct depths pass silently.
TEST_F(ConfigurationPageTest, ValidateRefusesDuplicateMoistureDepthsAndWritesOnlyChangedRows) {
    struct Case {
        const char* depth1;
        const char* depth2;
        bool bAccepted;
        QStringList shown;
    } const cases[] = {
        {"20", "20", false, {kDepthsNotUnique}},
        {"0", "0", true, {kZeroDepth}}, // zero depths are only asked about
        {"15", "25", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.depth1) + "/" + c.depth2);
        // Reloaded in each case, so the edits of one case do not carry into the next.
        LoadProbe();
        const CListDriver drive{list};
        ASSERT_NO_FATAL_FAILURE(drive.Type(0, L::COL_DEPTH, QString::fromLatin1(c.depth1)));
        ASSERT_NO_FATAL_FAILURE(drive.Type(1, L::COL_DEPTH, QString::fromLatin1(c.depth2)));
        // Drops any messages from typing, so only those of Validate are compared.
        messages.Take();
        EXPECT_EQ(page->Validate(), c.bAccepted);
        EXPECT_EQ(messages.Take(), c.shown);
        if (!c.bAccepted)
            continue;
        std::vector<int> written;
        for (const SENSORINFOSTRUCT& s : page->SensorsToWrite())
            written.push_back(s.byAddress);
        // Only the two edited rows are written; TotalAddresses gives 1 and 2 because those sensors
        // have bTotal set.
        EXPECT_EQ(written, (std::vector<int>{1, 2}));
        EXPECT_EQ(page->TotalAddresses(), (std::vector<std::uint8_t>{1, 2}));
    }

    // A salinity row goes out with depth 0; an unchanged page questions nothing and writes nothing.
    LoadProbe();
    EXPECT_TRUE(page->Validate());
    EXPECT_TRUE(page->SensorsToWrite().empty());
    ASSERT_NO_FATAL_FAILURE(CListDriver{list}.Type(3, L::COL_AIR, QStringLiteral("2900")));
    EXPECT_TRUE(page->Validate());
    ASSERT_EQ(page->SensorsToWrite().size(), 1u);
    EXPECT_EQ(page->SensorsToWrite()[0].byAddress, 5);
    EXPECT_EQ(page->SensorsToWrite()[0].fDepth, 0.0f);
    EXPECT_EQ(page->SensorsToWrite()[0].wAirCount, 2900);
}

// Address 1 has air 3000, so water 3000 is not below air and Validate refuses the page.
TEST_F(ConfigurationPageTest, WaterAtOrAboveAirStopsTheWriteAndRangesTintTheHeader) {
    LoadProbe();
    ASSERT_NO_FATAL_FAILURE(CListDriver{list}.Type(0, L::COL_WATER, QStringLiteral("3000")));
    EXPECT_FALSE(page->Validate());
    EXPECT_EQ(messages.Take(), QStringList{QString::fromLatin1(MSG_WATER_NOT_BELOW_AIR)});

    // With air expected between 3050 and 3500, address 1's air of 3000 is out of range.
    CAddressRangeMap<CNormalRanges> ranges;
    // Only air bounds are set, so the water header is expected to keep the base colour.
    ranges.moistureDefault = {3050, 3500, 0, 0};
    page->SetNormalisationCheck(CNormalisationCheck(ranges, {}, {}));
    // Water goes back to 1200, so the counts are valid again before the header tints are checked.
    ASSERT_NO_FATAL_FAILURE(CListDriver{list}.Type(0, L::COL_WATER, QStringLiteral("1200")));
    EXPECT_EQ(list->HeaderColour(L::COL_AIR), QColor(CListCellPainter::RGB_LIGHT_YELLOW));
    EXPECT_EQ(list->HeaderColour(L::COL_WATER), list->palette().color(QPalette::Base));
    // 3100 lies between 3050 and 3500, which removes the air header's tint.
    ASSERT_NO_FATAL_FAILURE(CListDriver{list}.Type(0, L::COL_AIR, QStringLiteral("3100")));
    EXPECT_EQ(list->HeaderColour(L::COL_AIR), list->palette().color(QPalette::Base));
    // 3600 is above 3500, so Validate asks MSG_COUNTS_OUT_OF_RANGE instead of refusing.
    ASSERT_NO_FATAL_FAILURE(CListDriver{list}.Type(0, L::COL_AIR, QStringLiteral("3600")));
    messages.Take();
    EXPECT_TRUE(page->Validate()); // the question's default answer is OK
    EXPECT_EQ(messages.Take(), QStringList{QString::fromLatin1(MSG_COUNTS_OUT_OF_RANGE)});
}

// Row 0 is a moisture sensor and gets the presets, a separator and the copy commands; row 4, the
// temperature sensor, gets the copy commands only.
TEST_F(ConfigurationPageTest, MenuOffersPresetsForMoistureAndCopiesWithinTheKind) {
    LoadProbe();
    using C = EConfigMenuCommand;
    EXPECT_EQ(CConfigurationMenu::Commands(*list, 0),
              (std::vector<C>{CONFIG_MENU_PRESET_1, CONFIG_MENU_PRESET_2, CONFIG_MENU_PRESET_3,
                              CONFIG_MENU_SEPARATOR, CONFIG_MENU_COPY_ABCD, CONFIG_MENU_COPY_ABC,
                              CONFIG_MENU_COPY_D}));
    EXPECT_EQ(CConfigurationMenu::Commands(*list, 4),
              (std::vector<C>{CONFIG_MENU_COPY_ABCD, CONFIG_MENU_COPY_ABC, CONFIG_MENU_COPY_D}));
    EXPECT_EQ(CConfigurationMenu::Text(CONFIG_MENU_PRESET_3), QStringLiteral("Tamlet Combined Soils Torvak"));

    const CListDriver drive{list};
    // Gives row 0 a fourth number, D = 4, so the preset's keeping of D can be seen.
    ASSERT_NO_FATAL_FAILURE(drive.Type(0, L::COL_EQUATION, QStringLiteral("1;2;3;4")));
    // A preset replaces A, B and C and keeps D.
    EXPECT_EQ(CConfigurationMenu::Apply(*list, 0, CONFIG_MENU_PRESET_3), 1);
    EXPECT_EQ(list->ItemText(0, L::COL_EQUATION), QStringLiteral("0.232; 0.41; -0.021; 4.0"));
    // D copied from a row without D takes D away from every moisture row, and only there.
    EXPECT_EQ(CConfigurationMenu::Apply(*list, 1, CONFIG_MENU_COPY_D), 3);
    EXPECT_EQ(list->ItemText(0, L::COL_EQUATION), QStringLiteral("0.232; 0.41; -0.021"));
    // Copying A, B and C from row 0 changes all three moisture rows, row 0 counted among them.
    EXPECT_EQ(CConfigurationMenu::Apply(*list, 0, CONFIG_MENU_COPY_ABC), 3);
    EXPECT_EQ(Column(*list, L::COL_EQUATION),
              (QStringList{"0.232; 0.41; -0.021", "0.232; 0.41; -0.021", "0.232; 0.41; -0.021",
                           "0.1957; 0.404; 0.02852", "0.1957; 0.404; 0.02852"}));
    EXPECT_EQ(Tab(), QStringLiteral("Configuration *"));

    // An SDI-12 probe that is not a Tamlet probe offers nothing.
    page->SetDriver(CProbeDriver::For(EProbeFamily::XkreXkru));
    EXPECT_TRUE(CConfigurationMenu::Commands(*list, 0).empty());
}

// ---- In the main window, against the simulator -------------------------------------------------

using uitest::REQUESTSTRUCT;

// Runs a check when the window is about to handle a message of one kind, so that a test sees the
// window as it stood between two worker messages.
// Runs a check when the window receives a report of one kind, before it handles it.
class CAtMessage : public testsupport::CRecordingListener {
public:
    // React hands every report to the lambda, which owns the moved check and runs it only for
    // reports whose nId matches.
    CAtMessage(unsigned nId, std::function<void()> check) {
        React([nId, check = std::move(check)](const testsupport::REPORTSTRUCT& report) {
            if (report.nId == nId)
                check();
        });
    }
};

class ConfigurationWindowTest : public uitest::CWindowTestBase {
protected:
    // Shown, as the page's mouse and keyboard tests need.
    void BeforeConnect() override {
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    void AfterRead() override {
        // Called after the read; the page is made active so its list is laid out for the mouse
        // driver.
        page = Page<CConfigurationPage>();
        ASSERT_NE(page, nullptr);
        list = page->List();
        Sheet()->SetActivePage(page);
    }

    QPushButton* Button(int nId) const { return Control<QPushButton>(nId); }
    // Read From Probe and Auto-detect Sensors (Write To Probe also needs unsaved changes).
    bool CommandsEnabled() const {
        return Button(CMainDlg::IDC_READ)->isEnabled() && Button(CMainDlg::IDC_AUTODETECT)->isEnabled();
    }
    // Unlike CommandsEnabled, this also requires Write To Probe to be disabled.
    bool CommandsDisabled() const {
        return !Button(CMainDlg::IDC_READ)->isEnabled() && !Button(CMainDlg::IDC_AUTODETECT)->isEnabled() &&
               !Button(CMainDlg::IDC_WRITE)->isEnabled();
    }
    CSensorTestPage* TestPage() const { return Page<CSensorTestPage>(); }

    CPropertySheetBase* Sheet() const { return Control<CPropertySheetBase>(CMainDlg::IDC_SHEET); }
    QString Tab() const { return Sheet()->tabText(Sheet()->indexOf(page)); }

    // The four bytes are taken most significant first and their bits copied into a float; for
    // example 0x42 0x48 0x00 0x00 gives 50.0f. memcpy reuses the bits without aliasing a float
    // through an integer pointer.
    static float FloatAt(const std::vector<std::uint8_t>& payload, std::size_t nPos) {
        const std::uint32_t dwBits = (std::uint32_t{payload.at(nPos)} << 24) |
                                     (std::uint32_t{payload.at(nPos + 1)} << 16) |
                                     (std::uint32_t{payload.at(nPos + 2)} << 8) | payload.at(nPos + 3);
        float fValue = 0.0f;
        std::memcpy(&fValue, &dwBits, sizeof fValue);
        return fValue;
    }

    CConfigurationPage* page = nullptr;
    CConfigurationList* list = nullptr;
};

// K requests carry the sensor address in payload byte 5; starting at nFrom skips requests sent
// before the edit.
std::vector<int> WrittenAddresses(const std::vector<REQUESTSTRUCT>& requests, std::size_t nFrom) {
    std::vector<int> addresses;
    for (std::size_t i = nFrom; i < requests.size(); ++i)
        if (requests[i].strCommand == "K")
            addresses.push_back(requests[i].payload.at(5));
    return addresses;
}

TEST_F(ConfigurationWindowTest, ReadListsTheLoggerSensorsAndRawCountsFillTheCountColumns) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    EXPECT_EQ(Column(*list, L::COL_ADDRESS),
              (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "12", "9", "10", "11"}));
    EXPECT_EQ(Column(*list, L::COL_DEPTH).mid(0, 4), (QStringList{"10.0", "20.0", "40.0", "60.0"}));
    EXPECT_EQ(list->ItemText(2, L::COL_EQUATION), QStringLiteral("0.1098; 0.5148; 0.2095; 0.0012"));
    EXPECT_EQ(list->ItemText(9, L::COL_EQUATION), QStringLiteral("0.0625; 1.0; -40.0"));
    EXPECT_EQ(Tab(), QStringLiteral("Configuration"));

    // While a reading runs the window's commands wait for it; every reading is checked as it arrives.
    ASSERT_TRUE(CommandsEnabled());
    int nReadings = 0;
    int nReadingsWhileEnabled = 0;
    // Counts every raw reading and those that arrived while any command was still enabled.
    CAtMessage atReading(EV_CONFIG_RAW_READING, [&] {
        ++nReadings;
        nReadingsWhileEnabled += !CommandsDisabled();
    });
    // The watcher is unregistered at the end, before atReading goes out of scope.
    dlg->WatchReports(&atReading);

    // The live button of one count cell: one reading of that sensor, a change to write.
    const QRect button = list->LiveButtonRect(0, L::COL_AIR);
    // The live button of row 0's air cell takes a single reading of address 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    ASSERT_TRUE(WaitFor([&] { return list->ItemText(0, L::COL_AIR) == QLatin1String("21840"); }))
        << LogText();
    // Enabled commands are checked only after both live mode and the worker have ended.
    ASSERT_TRUE(WaitFor([&] { return !list->IsLiveActive() && !dlg->WorkerRunning(); }));
    EXPECT_TRUE(CommandsEnabled());
    EXPECT_TRUE(Button(CMainDlg::IDC_WRITE)->isEnabled()); // the count is an unsaved change
    EXPECT_EQ(Tab(), QStringLiteral("Configuration *"));
    EXPECT_NE(LogText().find("[Raw Count]"), std::string::npos);

    // A click on the "Low/Water" header: one reading cycle of every moisture and salinity sensor.
    QHeaderView* pHeader = list->horizontalHeader();
    // Ten pixels into the water section at half the header's height, so the click lands on the
    // caption.
    const QPoint caption(pHeader->sectionViewportPosition(L::COL_WATER) + 10, pHeader->height() / 2);
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, Qt::NoModifier, caption);
    const QStringList raws{"21840", "20410", "19575", "18820", "9120", "9560", "10240", "10710"};
    ASSERT_TRUE(WaitFor([&] { return Column(*list, L::COL_WATER).mid(0, 8) == raws; }))
        << Column(*list, L::COL_WATER).join(' ').toStdString() << LogText();
    // Rows 8 to 11 keep 0, since the cycle reads only moisture and salinity sensors.
    EXPECT_EQ(Column(*list, L::COL_WATER).mid(8), (QStringList{"0", "0", "0", "0"}));
    EXPECT_NE(LogText().find("[Low/Water]"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return !dlg->WorkerRunning(); }));
    EXPECT_TRUE(WaitFor([&] { return CommandsEnabled(); }));
    // At least nine: one live reading plus one reading per moisture and salinity sensor; more may
    // arrive.
    EXPECT_GE(nReadings, 9); // the live one and a cycle of the eight moisture and salinity sensors
    // No reading arrived while any of the three commands was enabled.
    EXPECT_EQ(nReadingsWhileEnabled, 0);
    dlg->UnwatchReports(&atReading);
}

TEST_F(ConfigurationWindowTest, EditedDepthAndEquationAreWrittenAloneAndReadBackClean) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    const CListDriver drive{list};
    ASSERT_NO_FATAL_FAILURE(drive.Type(1, L::COL_DEPTH, QStringLiteral("50")));              // address 2
    ASSERT_NO_FATAL_FAILURE(drive.Type(3, L::COL_EQUATION, QStringLiteral("0.2;0.4;0.03"))); // address 4
    EXPECT_EQ(list->ItemText(3, L::COL_EQUATION), QStringLiteral("0.2; 0.4; 0.03"));
    EXPECT_EQ(Tab(), QStringLiteral("Configuration *"));
    // The screenshot goes to the parent of VENDRIX_BIN_DIR as config-page.png.
    const QString shot =
        QDir(QStringLiteral(VENDRIX_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("config-page.png"));
    list->clearSelection(); // changed cells show red on rows that are not selected
    EXPECT_TRUE(page->grab().save(shot));

    // The sensor test page shows what the probe took before the read that follows the write.
    CSensorTestPage* pTest = TestPage();
    ASSERT_NE(pTest, nullptr);
    const CSensorTestList& testList = *pTest->List();
    // Before the write, the sensor test page shows address 2 at its loaded depth.
    ASSERT_EQ(testList.ItemText(testList.RowOfAddress(2), CSensorTestList::COLUMN_DEPTH),
              QStringLiteral("20.0"));
    QString testDepthAtWriteEnd;
    // Runs when the write finished report arrives, before the read that follows the write has
    // replaced any list contents.
    CAtMessage atWriteEnd(EV_WRITE_FINISHED, [&] {
        testDepthAtWriteEnd = testList.ItemText(testList.RowOfAddress(2), CSensorTestList::COLUMN_DEPTH);
    });
    dlg->WatchReports(&atWriteEnd);

    // Requests from here on are the ones the write sends.
    const std::size_t nBefore = Transcript().size();
    auto* pWrite = dlg->findChild<QPushButton*>(QStringLiteral("idc%1").arg(CMainDlg::IDC_WRITE));
    ASSERT_TRUE(pWrite->isEnabled());
    pWrite->click();
    // Waits until two reads have finished, the second being the read that follows the write.
    ASSERT_TRUE(WaitForReads(2)) << LogText();
    dlg->UnwatchReports(&atWriteEnd);
    EXPECT_EQ(testDepthAtWriteEnd, QStringLiteral("50.0"));

    // Exactly the two edited sensors, sorted into place before they went out.
    const auto requests = Transcript();
    // Address 2 goes out before address 4, with each edited sensor written once and no other K
    // request.
    EXPECT_EQ(WrittenAddresses(requests, nBefore), (std::vector<int>{2, 4}));
    for (std::size_t i = nBefore; i < requests.size(); ++i) {
        if (requests[i].strCommand != "K")
            continue;
        const auto& payload = requests[i].payload;
        if (payload.at(5) == 2) {
            // The test reads the depth at payload byte 6 and two of the equation's floats at bytes
            // 14 and 22.
            EXPECT_EQ(FloatAt(payload, 6), 50.0f);
        } else {
            EXPECT_EQ(FloatAt(payload, 14), 0.2f);
            EXPECT_EQ(FloatAt(payload, 22), 0.03f);
        }
    }
    EXPECT_EQ(Tab(), QStringLiteral("Configuration"));
    // After the read-back, address 2 at 50.0 sorts after address 3 at 40.0, giving 1, 3, 2, 4.
    EXPECT_EQ(Column(*list, L::COL_ADDRESS).mid(0, 4), (QStringList{"1", "3", "2", "4"}));
    EXPECT_EQ(list->ItemText(2, L::COL_DEPTH), QStringLiteral("50.0"));
    EXPECT_EQ(list->ItemText(3, L::COL_EQUATION), QStringLiteral("0.2; 0.4; 0.03"));
}

} // namespace
