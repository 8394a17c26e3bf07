// The editable sensor list: drawing by cell kind, in-place editors with their commit and cancel
// rules, the live raw-count button, the header tint and divider, and the change check as a tracked
// control of a page.

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/CProbeDriver.h"
#include "framework/CHeaderBase.h"
#include "framework/CListCellPainter.h"
#include "framework/CPropertyPageBase.h"
#include "framework/CSpinEditEx.h"
#include "framework/CSpinFloatEditEx.h"
#include "model/CEquationText.h"
#include "model/CNormalisationCheck.h"
#include "pages/CSensorListBase.h"
#include "pages/CSensorListItem.h"
#include "util/CNumberText.h"

namespace {

// Quiet NaN put in each built sensor's fD. The tests treat such a record as having no D term: its
// loaded equation text lists only A, B and C, or A and C in the two-number form.
constexpr float kNoD = std::numeric_limits<float>::quiet_NaN();

// Runs the event loop three times. Events posted while earlier ones are handled, such as deferred
// repaints or queued editor commits, are then delivered before the test looks at the list.
void Settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Turns the std::string texts from the model and formatting helpers into QString; fromStdString
// reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Builds one sensor record. The record length comes from SensorRecordLength for the kind. The
// counts are narrowed to 16 bits by static_cast, so a value above 65535 wraps. A, B and C are the
// same for every sensor, and D is left NaN. For example, Sensor(1, 1, 10.0f, 3000, 1200, 1)
// becomes fixture row 0, a kind-1 sensor with its total checked.
SENSORINFOSTRUCT Sensor(std::uint8_t byKind, std::uint8_t byAddress, float fDepth, int nAir = 0,
                        int nWater = 0, std::uint8_t bTotal = 0) {
    SENSORINFOSTRUCT sensor;
    sensor.bySensorType = byKind;
    sensor.byAddress = byAddress;
    sensor.byRecordLength = SensorRecordLength(byKind, false);
    sensor.fDepth = fDepth;
    sensor.wAirCount = static_cast<std::uint16_t>(nAir);
    sensor.wWaterCount = static_cast<std::uint16_t>(nWater);
    sensor.fA = 0.1957f;
    sensor.fB = 0.404f;
    sensor.fC = 0.02852f;
    sensor.fD = kNoD;
    sensor.bTotal = bTotal;
    return sensor;
}

// A list laid out like the configuration page's: address, depth, air, water, equation, total.
class CTestList : public CSensorListBase {
public:
    // Column indices. They must follow the InsertColumn order below and the order of the six
    // entries KindsFor returns per row.
    enum { ADDRESS, DEPTH, AIR, WATER, EQUATION, TOTAL };

    // Columns are inserted with their base pixel widths. ColumnWidthsScaleWithTheScreenAndFont
    // expects each section to end up at least as wide as ScaledWidth of this number and as wide as
    // its caption. SetSensorColumns tells the base which columns hold depth, air, water, equation
    // and total. The change check, the live buttons and the header tint find their columns only
    // through it, so the address column is not among them.
    CTestList() {
        InsertColumn(ADDRESS, QStringLiteral("Address"), 54);
        InsertColumn(DEPTH, QStringLiteral("Depth"), 49);
        InsertColumn(AIR, QStringLiteral("High/Air"), 68);
        InsertColumn(WATER, QStringLiteral("Low/Water"), 68);
        InsertColumn(EQUATION, QStringLiteral("Equation  A;B;C;D"), 157);
        InsertColumn(TOTAL, QStringLiteral("Total"), 39);
        SetSensorColumns(DEPTH, AIR, WATER, EQUATION, TOTAL);
    }

    // The cell kinds the configuration page gives a sensor on this probe.
    std::vector<ECellType> KindsFor(std::uint8_t byKind) const {
        // bE decides whether the count cells exist at all. bS is true when the driver does not
        // keep whole sensor records; it blanks the total cell and, for kinds other than 1, the
        // equation cell.
        const bool bE = Driver().EditsSensorValues();
        const bool bS = !Driver().KeepsWholeSensorRecords();
        // Kind 1 gets every cell the driver allows. Kind 2 never has a total. Kind 4 takes the
        // two-number equation only on a Tamlet driver that does not keep whole records. Any other
        // kind gets its address symbol from AddressCellType and no counts, which is why
        // ChangeCheckComparesCellsWithTheLoadedValues sees no change on the kind-3 row.
        switch (byKind) {
        case 1:
            return {CELL_ADDRESS_MOISTURE,
                    CELL_DEPTH,
                    bE ? CELL_AIR_COUNT : CELL_EMPTY,
                    bE ? CELL_WATER_COUNT : CELL_EMPTY,
                    CELL_EQUATION,
                    bS ? CELL_EMPTY : CELL_TOTAL};
        case 2:
            return {CELL_ADDRESS_SALINITY,
                    CELL_DEPTH,
                    bE ? CELL_AIR_COUNT : CELL_EMPTY,
                    bE ? CELL_WATER_COUNT : CELL_EMPTY,
                    bS ? CELL_EMPTY : CELL_EQUATION,
                    CELL_EMPTY};
        case 4:
            return {CELL_ADDRESS_TEMPERATURE,
                    bE ? CELL_DEPTH : CELL_EMPTY,
                    CELL_EMPTY,
                    CELL_EMPTY,
                    !bS ? CELL_EQUATION : (Driver().IsTamlet() ? CELL_EQUATION_TWO_NUMBER : CELL_EMPTY),
                    CELL_EMPTY};
        default:
            return {AddressCellType(byKind),
                    bE ? CELL_DEPTH : CELL_EMPTY,
                    CELL_EMPTY,
                    CELL_EMPTY,
                    bS ? CELL_EMPTY : CELL_EQUATION,
                    CELL_EMPTY};
        }
    }

    // Appends the sensor as a new last row and fills all six texts from its record. The returned
    // row index is what the tests use afterwards. The depth-editable flag is kept as a byte;
    // EditorsOpenByCellKindRowAndProbe expects no depth editor when it is 0.
    int AddSensor(const SENSORINFOSTRUCT& sensor, bool bDepthEditable = true) {
        auto pItem = std::make_unique<CSensorListItem>(sensor, KindsFor(sensor.bySensorType));
        pItem->m_byDepthEditable = bDepthEditable ? 1 : 0;
        const int nRow = InsertRow(RowCount(), std::move(pItem));
        // The equation form is chosen from the driver current at insertion time. A row added
        // before SetDriver keeps the form it was given.
        const bool bTwo = CEquationText::UsesTwoNumberForm(sensor.bySensorType, Driver().IsTamlet());
        SetItemText(nRow, ADDRESS, QString::number(sensor.byAddress));
        SetItemText(nRow, DEPTH, Q(CNumberText::FormatTrimmed(sensor.fDepth, 3)));
        SetItemText(nRow, AIR, QString::number(sensor.wAirCount));
        SetItemText(nRow, WATER, QString::number(sensor.wWaterCount));
        SetItemText(nRow, EQUATION, Q(CEquationText::Format(sensor, bTwo)));
        SetItemText(nRow, TOTAL, sensor.bTotal ? QStringLiteral("1") : QStringLiteral("0"));
        return nRow;
    }

    // Tints header sections by the rows' range flags. The plain CSensorListBase returns the Base
    // palette colour instead, as the last part of HeaderTintFollowsTheRowsRangeFlags checks.
    QColor HeaderColour(int nColumn) const override { return CountHeaderColour(nColumn); }
    // Counts each zero-depth question the base asks during a validating check and answers it with
    // m_bZeroAnswer. In ValidatingCheckReportsItsCodes, false yields
    // LIST_CHECK_ZERO_DEPTH_CANCELLED and true lets the check go on.
    bool ConfirmZeroDepth() override {
        ++m_nZeroQuestions;
        return m_bZeroAnswer;
    }

    int m_nZeroQuestions = 0;
    bool m_bZeroAnswer = true;
};

// What the list told its page, in order: {id, row or parameter, column}.
struct MESSAGE {
    // LM_ message code of the signal that was recorded.
    unsigned nId;
    // Row for validate, start-live and cell-changed messages; the stop-live signal's parameter
    // otherwise.
    int nA;
    // Column, or 0 for a stop-live message, which carries none.
    int nB;
    // Defaulted comparison so that whole message vectors can be compared with EXPECT_EQ.
    bool operator==(const MESSAGE&) const = default;
};

// Lets googletest print a MESSAGE as {id, a, b} in failure output instead of raw bytes. It is
// declared in the same namespace as MESSAGE so googletest finds it.
void PrintTo(const MESSAGE& m, std::ostream* pOut) {
    *pOut << "{" << m.nId << ", " << m.nA << ", " << m.nB << "}";
}

// The configuration page's rules for committed texts: counts clamped, equations checked and put in
// their canonical form.
void ConfigurationRule(const CSensorListBase& list, LISTCELLEDITSTRUCT& edit) {
    // Counts go through CountText. The cases show "70000" stored as "65535" and "00042" as "42".
    // The fixture records the text before this rule runs, so the page is asked about the count
    // exactly as typed.
    if (edit.nColumn == CTestList::AIR || edit.nColumn == CTestList::WATER) {
        edit.strText = Q(CNormalisationCheck::CountText(edit.strText.toStdString()));
    } else if (edit.nColumn == CTestList::EQUATION) {
        // On success the canonical text replaces what was typed, for example "1;2;" becomes "1.0;
        // 2.0; 0.0". On failure nResult is set to 0, and the list keeps the editor open with the
        // text refused, as RefusedTextKeepsTheEditorAndSwallowsClicks shows.
        std::string strRewritten;
        const char* pszError = nullptr;
        // The two-number form is taken from the cell's kind, not the driver, so a Tamlet
        // temperature row accepts A;C.
        const bool bTwo = list.CellType(edit.nRow, edit.nColumn) == CELL_EQUATION_TWO_NUMBER;
        if (CEquationText::Validate(edit.strText.toStdString(), bTwo, strRewritten, pszError))
            edit.strText = Q(strRewritten);
        else
            edit.nResult = 0;
    }
}

// Fixture with the test list above a plain line edit in one shown, active window. The line edit
// gives focus somewhere to go outside the list. Every signal the list sends is recorded in order.
class ListBaseTest : public ::testing::Test {
public:
    // The window owns the layout, and both widgets become its children, so they are deleted with
    // the fixture.
    void SetUp() override {
        auto* pLayout = new QVBoxLayout(&window);
        list = new CTestList;
        other = new QLineEdit;
        pLayout->addWidget(list);
        pLayout->addWidget(other);
        // Rows after setup: 0 and 1 are kind-1 sensors at depths 10 and 20. Row 0 has its total
        // set; row 1 does not. Row 2 is a kind-2 sensor at address 65. Row 3 is a kind-4 sensor at
        // address 129. Row 4 is a kind-3 sensor at address 130.
        list->AddSensor(Sensor(1, 1, 10.0f, 3000, 1200, 1));
        list->AddSensor(Sensor(1, 2, 20.0f, 3100, 1300, 0));
        list->AddSensor(Sensor(2, 65, 10.0f, 2800, 1100));
        list->AddSensor(Sensor(4, 129, 5.0f));
        list->AddSensor(Sensor(3, 130, 15.0f));
        // The text is recorded before ConfigurationRule can rewrite it or refuse it, so
        // m_validated holds what the page was asked about.
        QObject::connect(list, &CListBase::ValidateCell, [this](LISTCELLEDITSTRUCT* pEdit) {
            m_messages.push_back({LM_VALIDATE_CELL, pEdit->nRow, pEdit->nColumn});
            m_validated.push_back(pEdit->strText);
            ConfigurationRule(*list, *pEdit);
        });
        QObject::connect(list, &CListBase::LiveReadingStarted, [this](int nRow, int nColumn) {
            m_messages.push_back({LM_START_LIVE, nRow, nColumn});
        });
        QObject::connect(list, &CListBase::LiveReadingStopped, [this](int nParam) {
            m_messages.push_back({LM_STOP_LIVE, nParam, 0});
        });
        QObject::connect(list, &CListBase::CellChanged, [this](int nRow, int nColumn) {
            m_messages.push_back({LM_CELL_CHANGED, nRow, nColumn});
        });
        QObject::connect(list, &CListBase::HeaderClicked,
                         [this](int nColumn) { m_headerClicks.push_back(nColumn); });
        window.resize(640, 360);
        window.show();
        window.activateWindow();
        // Focus checks and commit-on-focus-loss only work in an active window, so setup stops here
        // if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        Settle();
    }

    // Point 6 pixels in from the cell's left edge at its vertical centre. It lands on the text,
    // clear of the live button at the right of count cells.
    QPoint TextPoint(int nRow, int nColumn) const {
        const QRect cell = list->CellRect(nRow, nColumn);
        return QPoint(cell.left() + 6, cell.center().y());
    }
    void Click(const QPoint& pos, Qt::MouseButton eButton = Qt::LeftButton) {
        QTest::mouseClick(list->viewport(), eButton, Qt::NoModifier, pos);
    }
    void Click(int nRow, int nColumn) { Click(TextPoint(nRow, nColumn)); }
    // A right click as the window system delivers it: the menu is asked for on the press.
    void RightClick(const QPoint& pos) {
        QWidget* pArea = list->viewport();
        QTest::mousePress(pArea, Qt::RightButton, Qt::NoModifier, pos);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, pArea->mapToGlobal(pos));
        QApplication::sendEvent(pArea, &menu);
        QTest::mouseRelease(pArea, Qt::RightButton, Qt::NoModifier, pos);
    }
    // What a real double click delivers: press, release, then the double click and its release to
    // whatever lies under the mouse by then (the editor the first press may have opened).
    void DoubleClick(const QPoint& pos) {
        QWidget* pArea = list->viewport();
        QTest::mousePress(pArea, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(pArea, Qt::LeftButton, Qt::NoModifier, pos);
        QWidget* pTarget = pArea->childAt(pos);
        if (!pTarget)
            pTarget = pArea;
        const QPoint local = pTarget->mapFrom(pArea, pos);
        QTest::mouseDClick(pTarget, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mouseRelease(pTarget, Qt::LeftButton, Qt::NoModifier, local);
    }
    void DoubleClick(int nRow, int nColumn) { DoubleClick(TextPoint(nRow, nColumn)); }

    // Null when no editor is open. The spin editors also cast to QLineEdit: the editor test reads
    // maxLength through this for them.
    QLineEdit* EditorLine() const { return qobject_cast<QLineEdit*>(list->Editor()); }
    // Opens the cell's editor the way a user does and replaces its text by typing.
    void Retype(int nRow, int nColumn, const QString& text) {
        DoubleClick(nRow, nColumn);
        ASSERT_NE(EditorLine(), nullptr);
        EditorLine()->selectAll();
        QTest::keyClick(EditorLine(), Qt::Key_Delete);
        QTest::keyClicks(EditorLine(), text);
    }

    // Only the viewport is grabbed, so image coordinates match CellRect, which is in viewport
    // coordinates.
    QImage Shot() const { return list->viewport()->grab().toImage(); }
    // Returns everything recorded since the last call and leaves the record empty.
    std::vector<MESSAGE> TakeMessages() { return std::exchange(m_messages, {}); }

    QWidget window;
    CTestList* list = nullptr;
    QLineEdit* other = nullptr;
    std::vector<MESSAGE> m_messages;
    QStringList m_validated;
    std::vector<int> m_headerClicks;
};

// Strong red only, which sets changed text and the total cross apart from black text and pale
// tints.
bool IsRed(QRgb rgb) {
    return qRed(rgb) > 200 && qGreen(rgb) < 80 && qBlue(rgb) < 80;
}

// Allows up to 6 per channel so that near-equal style colours still count as the same.
bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

// The rectangle is clipped to the image first, so a rectangle partly outside counts only its
// inside pixels. QRect's right and bottom are inclusive, hence the <= loops.
int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& predicate) {
    int nCount = 0;
    const QRect clipped = rect.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            nCount += predicate(image.pixel(x, y)) ? 1 : 0;
    return nCount;
}

int RedPixels(const QImage& image, const QRect& rect) {
    return CountPixels(image, rect, IsRed);
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(ListBaseTest, CountCellsAreTintedByTheirOwnFlagsOrShownLive) {
    // Each case sets row 1's range flags and air-live byte and names the fill expected at the
    // cell's top-left corner. The case order traces the priority: live over out-of-range over span
    // over SF. A water-only flag leaves the air cell untinted.
    struct Case {
        const char* name;
        SENSORRANGEFLAGSSTRUCT flags;
        bool bLive;
        QRgb expected; // the fill beside the text
    };
    const QRgb base = list->palette().color(QPalette::Base).rgb();
    const Case cases[] = {
        {"no flag", {}, false, base},
        {"air out of range", {1, 0, 0, 0}, false, CListCellPainter::RGB_LIGHT_YELLOW},
        {"span error", {0, 1, 0, 0}, false, CListCellPainter::RGB_ORANGE},
        {"SF error", {0, 0, 0, 1}, false, CListCellPainter::RGB_LIGHT_VIOLET},
        {"range beats span", {1, 1, 0, 1}, false, CListCellPainter::RGB_LIGHT_YELLOW},
        {"water flag leaves the air cell alone", {0, 0, 1, 0}, false, base},
        {"live wins over flags", {1, 1, 0, 0}, true, CListCellPainter::RGB_LIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same item is reused for every case. Writing its fields directly does not repaint, so
        // RedrawRow must come before the shot.
        CSensorListItem* pItem = list->SensorItem(1);
        pItem->m_rangeFlags = c.flags;
        pItem->m_byAirLive = c.bLive ? 1 : 0;
        list->RedrawRow(1);
        const QImage image = Shot();
        const QRect cell = list->CellRect(1, CTestList::AIR);
        EXPECT_EQ(QColor(image.pixel(cell.left() + 3, cell.top() + 3)), QColor(c.expected));
        // The live button sits in the right 16 pixels, sunken while live.
        const QRect button = list->LiveButtonRect(cell);
        // More than 20 pixels that differ from the fill mean the button is drawn in every case,
        // tinted or live.
        EXPECT_GT(CountPixels(image, button, [&](QRgb p) { return QColor(p) != QColor(c.expected); }), 20);
    }
}

TEST_F(ListBaseTest, ChangedTextsAreRedButNotOnSelectedRowsUnlessTheCountIsFlagged) {
    // Red marks text that differs from the loaded record. A selected row hides it unless the air
    // count is both flagged and changed. "3000" flagged and selected stays unred because it equals
    // the loaded 3000.
    struct Case {
        int nColumn;
        const char* text;
        bool bSelected;
        bool bFlagged;
        bool bRed;
    };
    const Case cases[] = {
        {CTestList::DEPTH, "10.0", false, false, false}, // as loaded
        {CTestList::DEPTH, "10", false, false, false},   // the same depth as committed
        {CTestList::DEPTH, "12.5", false, false, true},
        {CTestList::DEPTH, "12.5", true, false, false},
        {CTestList::AIR, "3000", false, false, false},
        {CTestList::AIR, "3050", false, false, true},
        {CTestList::AIR, "3050", true, false, false},
        {CTestList::AIR, "3050", true, true, true},
        {CTestList::AIR, "3000", true, true, false},
        {CTestList::EQUATION, "0.1957; 0.404; 0.02852", false, false, false},
        {CTestList::EQUATION, "1.0; 2.0; 3.0", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nColumn) + " " + c.text + (c.bSelected ? " selected" : ""));
        // Each case appends a fresh kind-1 row and deletes it at the end, so earlier cases leave
        // nothing behind.
        list->AddSensor(Sensor(1, 9, 10.0f, 3000, 1000));
        const int nRow = list->RowCount() - 1;
        list->SetItemText(nRow, c.nColumn, QString::fromLatin1(c.text));
        list->SensorItem(nRow)->m_rangeFlags.byAirOutOfRange = c.bFlagged ? 1 : 0;
        list->clearSelection();
        if (c.bSelected)
            list->selectRow(nRow);
        const QRect cell = list->CellRect(nRow, c.nColumn);
        // Text area only: left margin, one pixel top and bottom, and the live button width on the
        // right are left out, so the grid and button cannot count as red.
        const QRect textArea = cell.adjusted(list->TextMargin(), 1, -CListBase::LIVE_BUTTON_WIDTH - 1, -1);
        EXPECT_EQ(RedPixels(Shot(), textArea) > 0, c.bRed);
        list->DeleteRow(nRow);
    }
}

TEST_F(ListBaseTest, SymbolsMarksAndFillersFollowTheCellKind) {
    const int nRow = 1;
    CSensorListItem* pItem = list->SensorItem(nRow);
    const QRect address = list->CellRect(nRow, CTestList::ADDRESS);
    // 16-by-16 square two pixels in from the address cell's left edge, centred vertically, where
    // the kind symbol is drawn.
    const QRect square(address.left() + 2, address.top() + (address.height() - 16) / 2, 16, 16);
    const QColor base = list->palette().color(QPalette::Base);

    // Every sensor kind has its own symbol; both temperature kinds share the thermometer.
    std::vector<QImage> symbols;
    // symbols[i] holds cell type CELL_ADDRESS_MOISTURE + i. Each must have more than 25
    // non-background pixels. The pairwise check below compares i + 1 with enum values, so it holds
    // only with CELL_ADDRESS_MOISTURE equal to 1. It also expects the one identical pair to be
    // CELL_ADDRESS_TEMPERATURE_2 before CELL_ADDRESS_TEMPERATURE.
    for (int nType = CELL_ADDRESS_MOISTURE; nType <= CELL_ADDRESS_UNKNOWN; ++nType) {
        pItem->SetCellType(CTestList::ADDRESS, static_cast<ECellType>(nType));
        list->RedrawRow(nRow);
        const QImage symbol = Shot().copy(square);
        EXPECT_GT(CountPixels(symbol, symbol.rect(), [&](QRgb p) { return !Near(QColor(p), base); }), 25)
            << nType;
        symbols.push_back(symbol);
    }
    for (std::size_t i = 0; i < symbols.size(); ++i)
        for (std::size_t j = i + 1; j < symbols.size(); ++j)
            EXPECT_EQ(symbols[i] == symbols[j],
                      i + 1 == static_cast<std::size_t>(CELL_ADDRESS_TEMPERATURE_2) &&
                          j + 1 == static_cast<std::size_t>(CELL_ADDRESS_TEMPERATURE))
                << i + 1 << " vs " << j + 1;

    // Empty cells show the button face, except on a selected row.
    pItem->SetCellType(CTestList::WATER, CELL_EMPTY);
    // An empty cell takes the palette's Button colour on a plain row and the active Highlight
    // colour once its row is selected.
    list->RedrawRow(nRow);
    const QPoint water = list->CellRect(nRow, CTestList::WATER).center();
    EXPECT_TRUE(Near(QColor(Shot().pixel(water)), list->palette().color(QPalette::Button)));
    list->selectRow(nRow);
    EXPECT_TRUE(
        Near(QColor(Shot().pixel(water)), list->palette().color(QPalette::Active, QPalette::Highlight)));
    list->clearSelection();

    // The marker cell has no grid line at its left edge; other cells have one.
    const QRect equation = list->CellRect(nRow, CTestList::EQUATION);
    // Sampled at the cell's left edge, two pixels down. It shows the grid colour for a text cell
    // and the base colour for a marker cell.
    const QPoint gridPoint(equation.left(), equation.top() + 2);
    EXPECT_FALSE(Near(QColor(Shot().pixel(gridPoint)), base));
    pItem->SetCellType(CTestList::EQUATION, CELL_MARKER);
    list->RedrawRow(nRow);
    EXPECT_TRUE(Near(QColor(Shot().pixel(gridPoint)), base));

    // Highlighted text cells turn light yellow while their byte is set.
    for (ECellType eType : {CELL_TEXT_HIGHLIGHT_1, CELL_TEXT_HIGHLIGHT_2}) {
        pItem->SetCellType(CTestList::EQUATION, eType);
        // CELL_TEXT_HIGHLIGHT_1 reads m_abyHighlight[0] and CELL_TEXT_HIGHLIGHT_2 reads [1]. Each
        // is checked with its byte clear, giving the base fill, and set, giving light yellow.
        const std::size_t nByte = eType == CELL_TEXT_HIGHLIGHT_1 ? 0 : 1;
        for (int nSet : {0, 1}) {
            const auto bySet = static_cast<std::uint8_t>(nSet);
            pItem->m_abyHighlight = {0, 0};
            pItem->m_abyHighlight[nByte] = bySet;
            list->RedrawRow(nRow);
            EXPECT_EQ(QColor(Shot().pixel(equation.left() + 3, equation.top() + 3)),
                      bySet ? QColor(CListCellPainter::RGB_LIGHT_YELLOW) : base)
                << eType;
        }
    }
}

TEST_F(ListBaseTest, TotalCellShowsCheckCrossOrNothing) {
    // The mark depends on both the baseline bTotal and the cell text. A text of "1" shows a check,
    // red when the baseline was 0. A text of "0" over a baseline of 1 shows a red cross. Both 0
    // draws nothing.
    struct Case {
        std::uint8_t bBaseline;
        const char* text;
        int nMinInk; // dark or red pixels around the centre
        bool bRed;
    };
    const Case cases[] = {
        {1, "1", 5, false}, // checked as loaded
        {0, "1", 5, true},  // newly checked
        {1, "0", 5, true},  // unchecked: a cross
        {0, "0", 0, false}, // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " over " + std::to_string(c.bBaseline));
        list->SensorItem(0)->m_sensor.bTotal = c.bBaseline;
        list->SetItemText(0, CTestList::TOTAL, QString::fromLatin1(c.text));
        const QRect cell = list->CellRect(0, CTestList::TOTAL);
        // 11-by-11 square centred on the cell, where the check or cross is drawn.
        const QRect mark(cell.center() - QPoint(5, 5), QSize(11, 11));
        const QImage image = Shot();
        const int nInk = CountPixels(image, mark, [](QRgb p) { return qGray(p) < 128 || IsRed(p); });
        if (c.nMinInk == 0)
            EXPECT_EQ(nInk, 0);
        else
            EXPECT_GE(nInk, c.nMinInk);
        EXPECT_EQ(RedPixels(image, mark) > 0, c.bRed);
    }
}

TEST_F(ListBaseTest, Sdi12ProbesShowNoLiveButton) {
    const QColor base = list->palette().color(QPalette::Base);
    // With a Tamlet driver the button area shows only the base colour. Switching to Zelp2 brings
    // the button back without any explicit redraw in the test.
    list->SetDriver(CProbeDriver::For(EProbeFamily::Tamlet));
    // The button rectangle is narrowed by one pixel on the right before counting.
    const QRect button = list->LiveButtonRect(0, CTestList::AIR).adjusted(0, 0, -1, 0);
    EXPECT_EQ(CountPixels(Shot(), button, [&](QRgb p) { return !Near(QColor(p), base); }), 0);
    list->SetDriver(CProbeDriver::For(EProbeFamily::Zelp2));
    EXPECT_GT(CountPixels(Shot(), button, [&](QRgb p) { return !Near(QColor(p), base); }), 20);
}

// Smoke test that paints every cell kind in the equation column. Each row also has both highlight
// bytes set. Row 2 has a live water count, row 1 every range flag, and row 3 is selected. The PNG
// in the test temp directory only has to be written and non-empty.
TEST_F(ListBaseTest, EveryCellKindPaintsIntoAnImage) {
    // One row per kind, in the text column and with a live count, on a selected and a plain row.
    for (int nType = CELL_EMPTY; nType <= CELL_EQUATION_TWO_NUMBER; ++nType) {
        // One added row per kind from CELL_EMPTY to CELL_EQUATION_TWO_NUMBER. Address and depth
        // vary with the kind so the rows are told apart in the image.
        const int nRow = list->AddSensor(
            Sensor(1, static_cast<std::uint8_t>(10 + nType), 30.0f + static_cast<float>(nType), 900, 400, 1));
        list->SensorItem(nRow)->SetCellType(CTestList::EQUATION, static_cast<ECellType>(nType));
        list->SensorItem(nRow)->m_abyHighlight = {1, 1};
    }
    list->SensorItem(2)->m_byWaterLive = 1;
    list->SensorItem(1)->m_rangeFlags = {1, 1, 1, 1};
    list->selectRow(3);
    list->window()->resize(700, 700);
    Settle();
    const QImage image = list->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString path =
        QString::fromStdString(::testing::TempDir()) + QStringLiteral("list_base_cell_kinds.png");
    ASSERT_TRUE(image.save(path));
    EXPECT_GT(QFileInfo(path).size(), 0);
    // Every caption fits its column.
    const auto* pHeader = static_cast<CHeaderBase*>(list->horizontalHeader());
    for (int nColumn = 0; nColumn < list->ColumnCount(); ++nColumn)
        EXPECT_GE(pHeader->sectionSize(nColumn), pHeader->CaptionWidth(nColumn)) << nColumn;
}

// ---- Editors ------------------------------------------------------------------------------------

TEST_F(ListBaseTest, EditorsOpenByCellKindRowAndProbe) {
    // NONE means no editor opens. FLOAT and INT name the spin editor class expected. TEXT means a
    // line edit that opens with the cell's whole text selected.
    enum EExpect { NONE, FLOAT, INT, TEXT };
    struct Case {
        const char* name;
        std::uint8_t byKind;
        int nColumn;
        EProbeFamily eFamily;
        bool bDepthEditable;
        EExpect eExpect;
        int nMaxLength;
    };
    // The driver and the row matter as well as the cell kind. A kind-2 depth is CELL_DEPTH yet
    // opens nothing. The SDI-12 drivers here open no depth or equation editor. A depth flagged not
    // editable opens nothing. Tamlet opens the same editors as Zelp2, and the equation editor on a
    // Tamlet temperature row too.
    const Case cases[] = {
        {"moisture depth", 1, CTestList::DEPTH, EProbeFamily::Zelp2, true, FLOAT, 6},
        {"depth not reported", 1, CTestList::DEPTH, EProbeFamily::Zelp2, false, NONE, 0},
        {"salinity depth", 2, CTestList::DEPTH, EProbeFamily::Zelp2, true, NONE, 0},
        {"air count", 1, CTestList::AIR, EProbeFamily::Zelp2, true, INT, 6},
        {"water count", 2, CTestList::WATER, EProbeFamily::Zelp2, true, INT, 6},
        {"equation", 1, CTestList::EQUATION, EProbeFamily::Zelp2, true, TEXT, 80},
        {"address", 1, CTestList::ADDRESS, EProbeFamily::Zelp2, true, NONE, 0},
        {"total toggles instead", 1, CTestList::TOTAL, EProbeFamily::Zelp2, true, NONE, 0},
        {"SDI-12 depth", 1, CTestList::DEPTH, EProbeFamily::XkreXkru, true, NONE, 0},
        {"SDI-12 equation", 1, CTestList::EQUATION, EProbeFamily::XkreXkru, true, NONE, 0},
        {"other SDI-12 depth", 1, CTestList::DEPTH, EProbeFamily::Sdi12Other, true, NONE, 0},
        {"Tamlet depth", 1, CTestList::DEPTH, EProbeFamily::Tamlet, true, FLOAT, 6},
        {"Tamlet air", 1, CTestList::AIR, EProbeFamily::Tamlet, true, INT, 6},
        {"Tamlet temperature A;C", 4, CTestList::EQUATION, EProbeFamily::Tamlet, true, TEXT, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty list on its own driver, so its single sensor is always
        // row 0 and its cell kinds come from that driver.
        list->DeleteAllRows();
        list->SetDriver(CProbeDriver::For(c.eFamily));
        list->AddSensor(Sensor(c.byKind, 7, 20.0f, 3000, 1000), c.bDepthEditable);
        DoubleClick(0, c.nColumn);
        QWidget* pEditor = list->Editor();
        switch (c.eExpect) {
        case NONE:
            EXPECT_EQ(pEditor, nullptr);
            break;
        case FLOAT:
            EXPECT_NE(qobject_cast<CSpinFloatEditEx*>(pEditor), nullptr);
            break;
        case INT:
            EXPECT_NE(qobject_cast<CSpinEditEx*>(pEditor), nullptr);
            break;
        case TEXT:
            ASSERT_NE(EditorLine(), nullptr);
            EXPECT_EQ(EditorLine()->text(), list->ItemText(0, c.nColumn));
            EXPECT_EQ(EditorLine()->selectedText(), list->ItemText(0, c.nColumn));
            break;
        }
        if (pEditor) {
            EXPECT_EQ(EditorLine()->maxLength(), c.nMaxLength);
            EXPECT_TRUE(EditorLine()->hasFocus());
            EXPECT_EQ(list->EditRow(), 0);
            EXPECT_EQ(list->EditColumn(), c.nColumn);
            // The editor must lie inside its cell's rectangle, hold the focus and report its row
            // and column.
            EXPECT_TRUE(list->CellRect(0, c.nColumn).contains(pEditor->geometry()));
        }
        list->CancelEditing();
    }
}

TEST_F(ListBaseTest, FirstClickSelectsTheRowAndTheNextOneEdits) {
    // A click on an unselected row only selects it. The same click on the now selected row opens
    // the editor.
    Click(1, CTestList::EQUATION);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {}));
    Click(1, CTestList::EQUATION);
    EXPECT_TRUE(list->IsEditing());
    EXPECT_EQ(list->EditRow(), 1);
}

TEST_F(ListBaseTest, EnterTabAndFocusLossCommitWhileEscapeWheelAndScrollCancel) {
    // Each case ends an edit of row 0's air count, opened with "2345" typed over "3000". A commit
    // sends validate then cell-changed and keeps "2345". A cancel sends nothing and puts "3000"
    // back.
    struct Case {
        const char* name;
        std::function<void(ListBaseTest&)> action;
        bool bCommitted;
    };
    auto key = [](Qt::Key eKey) {
        return [eKey](ListBaseTest& t) { QTest::keyClick(t.EditorLine(), eKey); };
    };
    const Case cases[] = {
        {"Return", key(Qt::Key_Return), true},
        {"keypad Enter", key(Qt::Key_Enter), true},
        {"Tab", key(Qt::Key_Tab), true},
        {"Escape", key(Qt::Key_Escape), false},
        {"focus to another control", [](ListBaseTest& t) { t.other->setFocus(Qt::MouseFocusReason); }, true},
        {"left click elsewhere in the list", [](ListBaseTest& t) { t.Click(3, CTestList::DEPTH); }, true},
        {"right click", [](ListBaseTest& t) { t.RightClick(t.TextPoint(3, CTestList::DEPTH)); }, true},
        {"middle click", [](ListBaseTest& t) { t.Click(t.TextPoint(3, CTestList::DEPTH), Qt::MiddleButton); },
         true},
        {"press on the header",
         [](ListBaseTest& t) {
             // A press on the header commits the edit but must not be reported as a column click.
             QTest::mouseClick(t.list->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
         },
         true},
        {"commit message from an editor",
         [](ListBaseTest& t) {
             // LM_COMMIT_EDIT and LM_CANCEL_EDIT are posted as custom event types to the viewport,
             // the way an editor hands its decision to the list. Settle delivers them.
             QCoreApplication::postEvent(t.list->viewport(),
                                         new QEvent(static_cast<QEvent::Type>(LM_COMMIT_EDIT)));
             Settle();
         },
         true},
        {"cancel message from an editor",
         [](ListBaseTest& t) {
             QCoreApplication::postEvent(t.list->viewport(),
                                         new QEvent(static_cast<QEvent::Type>(LM_CANCEL_EDIT)));
             Settle();
         },
         false},
        {"mouse wheel",
         [](ListBaseTest& t) {
             const QPoint pos = t.TextPoint(3, CTestList::DEPTH);
             // One notch down (angle delta -120) over row 3. A wheel turn cancels the edit.
             QWheelEvent wheel(pos, t.list->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(t.list->viewport(), &wheel);
         },
         false},
        {"scroll",
         [](ListBaseTest& t) {
             // Moving the scroll bar by one step also cancels, which needs the 20 extra rows added
             // below.
             t.list->verticalScrollBar()->setValue(t.list->verticalScrollBar()->value() + 1);
         },
         false},
    };
    // Enough rows to scroll.
    for (int i = 0; i < 20; ++i)
        list->AddSensor(Sensor(6, static_cast<std::uint8_t>(150 + i), 100.0f + static_cast<float>(i)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts at the top with the air text reset to its loaded value, and the
        // messages from opening the editor are thrown away.
        list->verticalScrollBar()->setValue(0);
        list->SetItemText(0, CTestList::AIR, QStringLiteral("3000"));
        Retype(0, CTestList::AIR, QStringLiteral("2345"));
        TakeMessages();
        m_headerClicks.clear();
        c.action(*this);
        EXPECT_FALSE(list->IsEditing());
        EXPECT_EQ(list->ItemText(0, CTestList::AIR),
                  c.bCommitted ? QStringLiteral("2345") : QStringLiteral("3000"));
        const std::vector<MESSAGE> expected =
            c.bCommitted ? std::vector<MESSAGE>{{LM_VALIDATE_CELL, 0, CTestList::AIR},
                                                {LM_CELL_CHANGED, 0, CTestList::AIR}}
                         : std::vector<MESSAGE>{};
        EXPECT_EQ(TakeMessages(), expected);
        // A press that ends an edit never opens another editor, and the header press is no column click.
        EXPECT_TRUE(m_headerClicks.empty());
        // Events still queued after the action must not reopen an editor either.
        Settle();
        EXPECT_FALSE(list->IsEditing());
    }
}

TEST_F(ListBaseTest, CommittedTextsAreNormalisedBeforeThePageSeesThem) {
    // Depth is normalised before the page is asked, so its validated and stored texts agree.
    // Counts and equations are rewritten by ConfigurationRule after the page sees them. Traced
    // depths: "12000" clamps to "9995", "25.50" trims to "25.5", and "7.26" rounds to "7.3" with
    // one decimal. "25.4" becomes "25" with none, and "-3" and an empty text both become "0".
    struct Case {
        int nColumn;
        int nDecimals;
        const char* typed;
        const char* validated; // what the page was asked about
        const char* stored;    // what the cell shows afterwards
    };
    const Case cases[] = {
        {CTestList::DEPTH, 1, "12000", "9995", "9995"},
        {CTestList::DEPTH, 1, "25.50", "25.5", "25.5"},
        {CTestList::DEPTH, 1, "30.0", "30", "30"},
        {CTestList::DEPTH, 1, "-3", "0", "0"},
        {CTestList::DEPTH, 1, "", "0", "0"},
        {CTestList::DEPTH, 1, "7.26", "7.3", "7.3"},
        {CTestList::DEPTH, 0, "25.4", "25", "25"},
        {CTestList::AIR, 1, "70000", "70000", "65535"},
        {CTestList::WATER, 1, "00042", "00042", "42"},
        {CTestList::EQUATION, 1, "0.1957;0.404;0.02852", "0.1957;0.404;0.02852", "0.1957; 0.404; 0.02852"},
        {CTestList::EQUATION, 1, "1;2;", "1;2;", "1.0; 2.0; 0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The depth decimals setting is changed per case; only the depth rounding depends on it.
        list->SetDepthDecimals(c.nDecimals);
        m_validated.clear();
        Retype(0, c.nColumn, QString::fromLatin1(c.typed));
        QTest::keyClick(EditorLine(), Qt::Key_Return);
        EXPECT_FALSE(list->IsEditing());
        EXPECT_EQ(m_validated, QStringList{QString::fromLatin1(c.validated)});
        EXPECT_EQ(list->ItemText(0, c.nColumn), QString::fromLatin1(c.stored));
    }
}

TEST_F(ListBaseTest, RefusedTextKeepsTheEditorAndSwallowsClicks) {
    // A custom menu policy turns each menu request into a countable signal.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    int nMenus = 0;
    QObject::connect(list, &QWidget::customContextMenuRequested, [&] { ++nMenus; });
    const QString loaded = list->ItemText(1, CTestList::EQUATION);
    // "1;2" has too few coefficients for a three-number cell. ConfigurationRule refuses it, so
    // Return leaves the editor open and focused with the cell unchanged, and EndEditing reports
    // false.
    Retype(1, CTestList::EQUATION, QStringLiteral("1;2"));
    QTest::keyClick(EditorLine(), Qt::Key_Return);
    ASSERT_TRUE(list->IsEditing());
    EXPECT_TRUE(EditorLine()->hasFocus());
    EXPECT_EQ(list->ItemText(1, CTestList::EQUATION), loaded);
    EXPECT_FALSE(list->EndEditing());

    // Clicks in the list ask again and go nowhere while the text stays refused.
    Click(4, CTestList::DEPTH);
    RightClick(TextPoint(4, CTestList::DEPTH));
    Settle();
    EXPECT_TRUE(list->IsEditing());
    EXPECT_TRUE(EditorLine()->hasFocus());
    EXPECT_FALSE(list->selectionModel()->isRowSelected(4, {}));
    EXPECT_EQ(nMenus, 0);
    // Leaving for another control does not leave the refused text behind either.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(list->IsEditing());
    EXPECT_TRUE(EditorLine()->hasFocus());
    // Each click asked the page once: the menu that follows a refused right click does not ask again.
    TakeMessages();
    Click(4, CTestList::DEPTH);
    RightClick(TextPoint(4, CTestList::DEPTH));
    EXPECT_EQ(TakeMessages(), (std::vector<MESSAGE>{{LM_VALIDATE_CELL, 1, CTestList::EQUATION},
                                                    {LM_VALIDATE_CELL, 1, CTestList::EQUATION}}));

    // Appending ";3" makes the text valid. Tab commits its canonical form, and from then on a
    // right click opens the menu again.
    QTest::keyClicks(EditorLine(), QStringLiteral(";3"));
    QTest::keyClick(EditorLine(), Qt::Key_Tab);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->ItemText(1, CTestList::EQUATION), QStringLiteral("1.0; 2.0; 3.0"));
    RightClick(TextPoint(4, CTestList::DEPTH));
    Settle();
    EXPECT_EQ(nMenus, 1);
}

TEST_F(ListBaseTest, EditorsRefuseKeystrokesTheirKindDoesNotAllowAndStepWithArrows) {
    // shown is the editor text after typing, through the editor's keystroke filter. stepped is the
    // text after the Up or Down presses.
    struct Case {
        int nColumn;
        const char* typed;
        const char* shown;
        int nSteps; // Up (+) or Down (-) presses afterwards
        const char* stepped;
    };
    // Depth traces: a second point and a minus are dropped. Steps go in tens ("15" plus one is
    // "25") and snap to the grid ("10.04" plus one is "20"). They stay within 5 and 9995. Counts
    // drop letters and minus, step by one, stop at 65535 and take at most six characters.
    const Case cases[] = {
        {CTestList::DEPTH, "1.2.3", "1.23", 0, "1.23"},
        {CTestList::DEPTH, "1-5", "15", 1, "25"},
        {CTestList::DEPTH, "3", "3", -1, "5"},         // clamped to the minimum
        {CTestList::DEPTH, "10.04", "10.04", 1, "20"}, // snapped to the grid
        {CTestList::DEPTH, "9990", "9990", 1, "9995"}, // clamped to the maximum
        {CTestList::AIR, "12a-3", "123", 2, "125"},
        {CTestList::AIR, "65535", "65535", 1, "65535"},
        {CTestList::WATER, "1234567", "123456", 0, "123456"}, // six characters at most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Retype(0, c.nColumn, QString::fromLatin1(c.typed));
        EXPECT_EQ(EditorLine()->text(), QString::fromLatin1(c.shown));
        for (int i = 0; i < std::abs(c.nSteps); ++i)
            QTest::keyClick(EditorLine(), c.nSteps > 0 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(EditorLine()->text(), QString::fromLatin1(c.stepped));
        list->CancelEditing();
    }
}

// Opening the editor on a zero depth suggests the depth above plus ten. "20.0" gives "30", and
// "7.5" gives "17" with the fraction dropped. "0.5" and "0" above give "0".
TEST_F(ListBaseTest, ZeroDepthEditorSuggestsTenBelowTheSensorAbove) {
    struct Case {
        const char* above;
        const char* suggested;
    };
    const Case cases[] = {{"20.0", "30"}, {"7.5", "17"}, {"0.5", "0"}, {"0", "0"}};
    // New last row with depth 0. Its row above is the fixture's kind-3 row, whose depth text each
    // case rewrites.
    list->AddSensor(Sensor(1, 3, 0.0f, 3000, 1000));
    const int nRow = list->RowCount() - 1;
    list->SetItemText(nRow, CTestList::DEPTH, QStringLiteral("0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.above);
        list->SetItemText(nRow - 1, CTestList::DEPTH, QString::fromLatin1(c.above));
        DoubleClick(nRow, CTestList::DEPTH);
        // Row nRow - 1 is a kind-3 row here, whose depth cell is still a depth.
        ASSERT_NE(EditorLine(), nullptr);
        EXPECT_EQ(EditorLine()->text(), QString::fromLatin1(c.suggested));
        list->CancelEditing();
    }
    // The first row has nothing above it.
    list->SetItemText(0, CTestList::DEPTH, QStringLiteral("0"));
    DoubleClick(0, CTestList::DEPTH);
    ASSERT_NE(EditorLine(), nullptr);
    EXPECT_EQ(EditorLine()->text(), QStringLiteral("0"));
}

TEST_F(ListBaseTest, TotalCellsToggleOnSelectedRowsOnly) {
    // A click on an unselected row only selects it.
    Click(0, CTestList::TOTAL);
    EXPECT_EQ(list->ItemText(0, CTestList::TOTAL), QStringLiteral("1"));
    TakeMessages();
    // The second click on the now selected row toggles to "0". It sends only a cell-changed
    // message, with no validation, and opens no editor.
    Click(0, CTestList::TOTAL);
    EXPECT_EQ(list->ItemText(0, CTestList::TOTAL), QStringLiteral("0"));
    EXPECT_EQ(TakeMessages(), (std::vector<MESSAGE>{{LM_CELL_CHANGED, 0, CTestList::TOTAL}}));
    EXPECT_FALSE(list->IsEditing());

    // One double click is one toggle, whether or not its row was selected.
    DoubleClick(0, CTestList::TOTAL);
    EXPECT_EQ(list->ItemText(0, CTestList::TOTAL), QStringLiteral("1"));
    list->clearSelection();
    DoubleClick(1, CTestList::TOTAL);
    EXPECT_EQ(list->ItemText(1, CTestList::TOTAL), QStringLiteral("1"));

    // Fixed totals never change.
    list->SensorItem(1)->SetCellType(CTestList::TOTAL, CELL_TOTAL_FIXED);
    TakeMessages();
    Click(1, CTestList::TOTAL);
    DoubleClick(1, CTestList::TOTAL);
    EXPECT_EQ(list->ItemText(1, CTestList::TOTAL), QStringLiteral("1"));
    EXPECT_TRUE(TakeMessages().empty());
}

// ---- Live raw readings --------------------------------------------------------------------------

TEST_F(ListBaseTest, LiveButtonStartsAndStopsAReadingOfOneCell) {
    // Centre of row 1's air live button. A click there starts a reading and marks the cell changed
    // without selecting for an edit.
    const QPoint airButton = list->LiveButtonRect(1, CTestList::AIR).center();
    Click(airButton);
    EXPECT_EQ(TakeMessages(), (std::vector<MESSAGE>{{LM_START_LIVE, 1, CTestList::AIR},
                                                    {LM_CELL_CHANGED, 1, CTestList::AIR}}));
    EXPECT_EQ(list->LiveRow(), 1);
    EXPECT_EQ(list->LiveColumn(), CTestList::AIR);
    EXPECT_FALSE(list->IsEditing());
    const QRect cell = list->CellRect(1, CTestList::AIR);
    EXPECT_EQ(QColor(Shot().pixel(cell.left() + 3, cell.top() + 3)), QColor(CListCellPainter::RGB_LIVE));
    // No edit opens while a reading is live.
    EXPECT_FALSE(list->StartEditing(0, CTestList::EQUATION));

    // Another cell's button moves the reading there.
    Click(list->LiveButtonRect(0, CTestList::WATER).center());
    // Moving the reading stops the old one first. The stop message carries 1 here, as it does for
    // every stop in this file, not the row.
    EXPECT_EQ(TakeMessages(), (std::vector<MESSAGE>{{LM_STOP_LIVE, 1, 0},
                                                    {LM_START_LIVE, 0, CTestList::WATER},
                                                    {LM_CELL_CHANGED, 0, CTestList::WATER}}));
    EXPECT_FALSE(list->SensorItem(1)->AnyLive());
    EXPECT_TRUE(list->SensorItem(0)->m_byWaterLive);

    // The same button again stops it; so does any other click in the list.
    Click(list->LiveButtonRect(0, CTestList::WATER).center());
    EXPECT_EQ(TakeMessages(), (std::vector<MESSAGE>{{LM_STOP_LIVE, 1, 0}}));
    EXPECT_FALSE(list->IsLiveActive());
    Click(airButton);
    TakeMessages();
    // Any ordinary click in the list also ends a live reading.
    Click(3, CTestList::EQUATION);
    EXPECT_EQ(TakeMessages(), (std::vector<MESSAGE>{{LM_STOP_LIVE, 1, 0}}));
    EXPECT_FALSE(list->IsLiveActive());
}

TEST_F(ListBaseTest, EscapeStopsALiveReadingAndPutsTheLoadedCountBack) {
    Click(list->LiveButtonRect(1, CTestList::WATER).center());
    // The live cell's text is overwritten to act as an arriving reading. Escape must put back the
    // record's count, 1300 for row 1.
    list->SetItemText(1, CTestList::WATER, QStringLiteral("4321")); // a reading arrived
    TakeMessages();
    // The list needs focus so that Escape reaches it and not the line edit.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(TakeMessages(), (std::vector<MESSAGE>{{LM_STOP_LIVE, 1, 0}}));
    EXPECT_EQ(list->ItemText(1, CTestList::WATER), QStringLiteral("1300"));
    EXPECT_FALSE(list->IsLiveActive());
}

TEST_F(ListBaseTest, EscapeInTheListDoesNotCloseItsDialog) {
    // A separate dialog holds its own list. The test checks that Escape is consumed by the list or
    // its editor and never rejects the dialog.
    QDialog dialog;
    auto* pList = new CTestList;
    (new QHBoxLayout(&dialog))->addWidget(pList);
    pList->AddSensor(Sensor(1, 1, 10.0f, 3000, 1000));
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    pList->setFocus();
    QTest::keyClick(pList, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // A dialog that was never closed keeps result 0.
    EXPECT_EQ(dialog.result(), 0);
    // Escape in an editor cancels the edit, not the dialog.
    pList->StartEditing(0, CTestList::EQUATION);
    QTest::keyClick(pList->Editor(), Qt::Key_Escape);
    EXPECT_FALSE(pList->IsEditing());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ListBaseTest, Sdi12TamletCountClicksEditInsteadOfGoingLive) {
    // On a Tamlet driver the button area is an ordinary part of the cell. The first click selects
    // the row and the second opens the count editor. ToggleLive refuses too.
    list->SetDriver(CProbeDriver::For(EProbeFamily::Tamlet));
    const QPoint button = list->LiveButtonRect(0, CTestList::AIR).center();
    Click(button);
    Click(button);
    EXPECT_FALSE(list->IsLiveActive());
    EXPECT_TRUE(list->IsEditing());
    EXPECT_FALSE(list->ToggleLive(0, CTestList::AIR));
}

// ---- Change check -------------------------------------------------------------------------------

TEST_F(ListBaseTest, ChangeCheckComparesCellsWithTheLoadedValues) {
    // Each case changes one cell, expects CheckDirty without validation to report the change and
    // mark the row, then restores the loaded text. Depths compare as numbers at two decimals.
    // Counts compare as numbers, so "03000" equals 3000. Equations compare as text, so a trailing
    // zero counts as a change. Totals compare with the record's bTotal.
    struct Case {
        int nRow;
        int nColumn;
        const char* text;
        bool bChanged;
    };
    const Case cases[] = {
        {0, CTestList::DEPTH, "10.001", false}, // equal at two decimals
        {0, CTestList::DEPTH, "10", false},
        {0, CTestList::DEPTH, "10.5", true},
        {0, CTestList::AIR, "03000", false}, // read as a number
        {0, CTestList::AIR, "3001", true},
        {0, CTestList::WATER, "1201", true},
        {0, CTestList::EQUATION, "0.1957; 0.404; 0.028520", true}, // compared as text
        {0, CTestList::EQUATION, "0.1957; 0.404; 0.02852; 1.0", true},
        {0, CTestList::TOTAL, "0", true},
        {1, CTestList::TOTAL, "1", true},
        {4, CTestList::AIR, "77", false}, // kind 3 rows carry no counts
        {3, CTestList::EQUATION, "1.0; 2.0; 3.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nRow) + ": " + c.text);
        const QString loaded = list->ItemText(c.nRow, c.nColumn);
        int nCode = -1;
        // The list must be clean before each case, which also proves the previous case's restore
        // undid its change.
        ASSERT_FALSE(list->CheckDirty(false, nCode));
        list->SetItemText(c.nRow, c.nColumn, QString::fromLatin1(c.text));
        EXPECT_EQ(list->CheckDirty(false, nCode), c.bChanged);
        EXPECT_EQ(nCode, LIST_CHECK_OK);
        EXPECT_EQ(list->IsDirty(), c.bChanged);
        EXPECT_EQ(list->SensorItem(c.nRow)->m_byRowChanged, c.bChanged ? 1 : 0);
        list->SetItemText(c.nRow, c.nColumn, loaded);
    }
}

// A Tamlet temperature row shows only A and C. The change check must compare in that form too, or
// a freshly loaded row would already count as changed.
TEST_F(ListBaseTest, TamletTemperatureRowsCompareTheTwoNumberForm) {
    list->DeleteAllRows();
    list->SetDriver(CProbeDriver::For(EProbeFamily::Tamlet));
    list->AddSensor(Sensor(4, 129, 5.0f));
    EXPECT_EQ(list->ItemText(0, CTestList::EQUATION), QStringLiteral("0.1957; 0.02852"));
    int nCode = -1;
    EXPECT_FALSE(list->CheckDirty(false, nCode));
}

TEST_F(ListBaseTest, ValidatingCheckReportsItsCodes) {
    // Each case builds a fresh three-row list: kind-1 rows at 10 and 20 and a kind-2 row at 10.
    // setup edits it before one CheckDirty call.
    struct Case {
        const char* name;
        std::function<void(CTestList&)> setup;
        bool bValidate;
        bool bZeroAnswer;
        int nCode;
        bool bDirty;
        int nQuestions;
    };
    auto depths = [](const char* a, const char* b) {
        return [a, b](CTestList& l) {
            l.SetItemText(0, CTestList::DEPTH, QString::fromLatin1(a));
            l.SetItemText(1, CTestList::DEPTH, QString::fromLatin1(b));
        };
    };
    // Traced rules: water not below air fails even when equal, and also on a row that matches its
    // record. Two zero counts pass. Depths must differ as numbers, so "10" and "10.0" clash. Each
    // zero depth case asks one question, even with two zeros. The kind-2 row's depth may equal a
    // kind-1 depth. Without validation no code is given and nothing is asked.
    const Case cases[] = {
        {"clean", [](CTestList&) {}, true, true, LIST_CHECK_OK, false, 0},
        {"water above air", [](CTestList& l) { l.SetItemText(1, CTestList::WATER, QStringLiteral("3200")); },
         true, true, LIST_CHECK_WATER_NOT_BELOW_AIR, true, 0},
        {"water equal to air on a clean row",
         [](CTestList& l) {
             // Changing both the record and the text keeps this cell equal to its baseline, yet
             // the check still reports the code and returns true.
             l.SensorItem(2)->m_sensor.wWaterCount = 2800;
             l.SetItemText(2, CTestList::WATER, QStringLiteral("2800"));
         },
         true, true, LIST_CHECK_WATER_NOT_BELOW_AIR, true, 0},
        {"both counts 0",
         [](CTestList& l) {
             l.SetItemText(1, CTestList::AIR, QStringLiteral("0"));
             l.SetItemText(1, CTestList::WATER, QStringLiteral("0"));
         },
         true, true, LIST_CHECK_OK, true, 0},
        {"same depth twice", depths("20", "20"), true, true, LIST_CHECK_DEPTHS_NOT_UNIQUE, true, 0},
        {"same depth written two ways", depths("10", "10.0"), true, true, LIST_CHECK_DEPTHS_NOT_UNIQUE, true,
         0},
        {"two zero depths, continue", depths("0", "0"), true, true, LIST_CHECK_OK, true, 1},
        {"loaded zero depth, continue", depths("0.0", "20.0"), true, true, LIST_CHECK_OK, true, 1},
        {"zero depth, cancel", depths("0", "20"), true, false, LIST_CHECK_ZERO_DEPTH_CANCELLED, true, 1},
        {"salinity shares a moisture depth", depths("10.0", "20.0"), true, true, LIST_CHECK_OK, false, 0},
        {"no validation, no codes", depths("20", "20"), false, false, LIST_CHECK_OK, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestList fresh;
        fresh.AddSensor(Sensor(1, 1, 10.0f, 3000, 1200, 1));
        fresh.AddSensor(Sensor(1, 2, 20.0f, 3100, 1300));
        fresh.AddSensor(Sensor(2, 65, 10.0f, 2800, 1100));
        fresh.m_bZeroAnswer = c.bZeroAnswer;
        c.setup(fresh);
        int nCode = -1;
        EXPECT_EQ(fresh.CheckDirty(c.bValidate, nCode), c.bDirty);
        EXPECT_EQ(nCode, c.nCode);
        EXPECT_EQ(fresh.m_nZeroQuestions, c.nQuestions);
    }
}

// A page holding the list as its tracked control.
class CListPage : public CPropertyPageBase {
public:
    // Page with caption "Configuration". RegisterControl makes the page follow the list's dirty
    // state, which shows in its tab caption.
    CListPage() : CPropertyPageBase(QStringLiteral("Configuration"), 130) {
        auto* pLayout = new QVBoxLayout(this);
        m_pList = new CTestList;
        pLayout->addWidget(m_pList);
        m_pList->AddSensor(Sensor(1, 1, 10.0f, 3000, 1200, 1));
        m_pList->AddSensor(Sensor(1, 2, 20.0f, 3100, 1300));
        RegisterControl(m_pList);
    }
    CTestList* m_pList;
};

TEST(ListBaseTrackedControl, EditsMarkThePageAndItsTabUntilUndone) {
    QTabWidget tabs;
    auto* pPage = new CListPage;
    tabs.addTab(pPage, pPage->Caption());
    tabs.resize(600, 300);
    tabs.show();
    tabs.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tabs));
    CTestList* pList = pPage->m_pList;
    Settle();
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Configuration"));

    // Opens row 1's air editor directly and types over the selected text. Return commits, and
    // Settle lets the page update its tab.
    auto retype = [&](const QString& text) {
        ASSERT_TRUE(pList->StartEditing(1, CTestList::AIR));
        auto* pEditor = qobject_cast<QLineEdit*>(pList->Editor());
        pEditor->selectAll();
        QTest::keyClicks(pEditor, text);
        QTest::keyClick(pEditor, Qt::Key_Return);
        Settle();
    };
    // 3105 differs from the loaded 3100, so the tab gains " *". Typing 3100 back removes it
    // without any explicit save.
    retype(QStringLiteral("3105"));
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Configuration *"));
    EXPECT_TRUE(pList->IsDirty());
    EXPECT_FALSE(pPage->IsClean());

    retype(QStringLiteral("3100"));
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Configuration"));
    EXPECT_FALSE(pList->IsDirty());

    // A toggled total counts too; taking the baseline again forgets the last check's result.
    pList->ToggleTotal(0, CTestList::TOTAL);
    Settle();
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Configuration *"));
    EXPECT_EQ(pList->SensorItem(0)->m_byRowChanged, 1);
    pList->SaveBaseline();
    EXPECT_FALSE(pList->IsDirty());
    EXPECT_EQ(pList->SensorItem(0)->m_byRowChanged, 0);

    // The page passes the list's validation code on.
    pList->SetItemText(1, CTestList::WATER, QStringLiteral("3100"));
    int nCode = -1;
    EXPECT_TRUE(pPage->CheckDirty(true, nCode));
    EXPECT_EQ(nCode, LIST_CHECK_WATER_NOT_BELOW_AIR);
}

// ---- Header -------------------------------------------------------------------------------------

TEST_F(ListBaseTest, HeaderTintFollowsTheRowsRangeFlags) {
    // Flags for rows 0 and 1 together. A header section takes the strongest tint over all rows. An
    // air flag tints only the air column and a water flag only the water column. Span and SF tint
    // both, with span over SF. Air out of range on one row still beats SF on another in the air
    // column.
    struct Case {
        const char* name;
        std::array<SENSORRANGEFLAGSSTRUCT, 2> flags;
        QRgb air;
        QRgb water;
    };
    const QRgb base = list->palette().color(QPalette::Base).rgb();
    const Case cases[] = {
        {"none", {}, base, base},
        {"air", {{{0, 0, 0, 0}, {1, 0, 0, 0}}}, CListCellPainter::RGB_LIGHT_YELLOW, base},
        {"water", {{{0, 0, 1, 0}, {}}}, base, CListCellPainter::RGB_LIGHT_YELLOW},
        {"span", {{{0, 1, 0, 0}, {}}}, CListCellPainter::RGB_ORANGE, CListCellPainter::RGB_ORANGE},
        {"SF", {{{}, {0, 0, 0, 1}}}, CListCellPainter::RGB_LIGHT_VIOLET, CListCellPainter::RGB_LIGHT_VIOLET},
        {"span beats SF",
         {{{0, 0, 0, 1}, {0, 1, 0, 0}}},
         CListCellPainter::RGB_ORANGE,
         CListCellPainter::RGB_ORANGE},
        {"air on one row, SF on another",
         {{{1, 0, 0, 0}, {0, 0, 0, 1}}},
         CListCellPainter::RGB_LIGHT_YELLOW,
         CListCellPainter::RGB_LIGHT_VIOLET},
    };
    QHeaderView* pHeader = list->horizontalHeader();
    auto sample = [&](const QImage& image, int nColumn) {
        // Samples two pixels into a section, one pixel down, in header viewport coordinates.
        return QColor(image.pixel(pHeader->sectionViewportPosition(nColumn) + 2, 1));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SensorItem(0)->m_rangeFlags = c.flags[0];
        list->SensorItem(1)->m_rangeFlags = c.flags[1];
        // Writing flags directly does not touch the header, so it is repainted before each grab.
        list->RepaintHeader();
        const QImage image = pHeader->viewport()->grab().toImage();
        EXPECT_EQ(sample(image, CTestList::AIR), QColor(c.air));
        EXPECT_EQ(sample(image, CTestList::WATER), QColor(c.water));
        EXPECT_EQ(sample(image, CTestList::DEPTH), QColor(base));
    }

    // The base list paints every header in the window colour.
    CSensorListBase plain;
    plain.InsertColumn(0, QStringLiteral("High/Air"), 68);
    plain.SetSensorColumns(-1, 0, -1, -1, -1);
    auto pItem =
        std::make_unique<CSensorListItem>(Sensor(1, 1, 10.0f), std::vector<ECellType>{CELL_AIR_COUNT});
    pItem->m_rangeFlags.byAirOutOfRange = 1;
    plain.InsertRow(0, std::move(pItem));
    plain.resize(200, 100);
    EXPECT_EQ(plain.HeaderColour(0), plain.palette().color(QPalette::Base));
}

TEST_F(ListBaseTest, HeaderClicksReportColumnsButDividersOnlyFitWidths) {
    QHeaderView* pHeader = list->horizontalHeader();
    QWidget* pArea = pHeader->viewport();
    const int nY = pHeader->height() / 2;
    // A click 20 pixels inside the air section is reported as that column.
    QTest::mouseClick(pArea, Qt::LeftButton, {},
                      QPoint(pHeader->sectionViewportPosition(CTestList::AIR) + 20, nY));
    EXPECT_EQ(m_headerClicks, std::vector<int>{CTestList::AIR});

    // Dragging a divider changes nothing, and a press on it is no column click.
    m_headerClicks.clear();
    const int nDivider =
        pHeader->sectionViewportPosition(CTestList::EQUATION) + pHeader->sectionSize(CTestList::EQUATION);
    const int nWidth = pHeader->sectionSize(CTestList::EQUATION);
    // Press, drag 40 pixels and release on the equation section's right divider. The width must
    // not change, and the press is no column click.
    QTest::mousePress(pArea, Qt::LeftButton, {}, QPoint(nDivider, nY));
    QTest::mouseMove(pArea, QPoint(nDivider + 40, nY));
    QTest::mouseRelease(pArea, Qt::LeftButton, {}, QPoint(nDivider + 40, nY));
    EXPECT_EQ(pHeader->sectionSize(CTestList::EQUATION), nWidth);
    EXPECT_TRUE(m_headerClicks.empty());

    // A double click on a divider fits the column to its visible texts.
    const QString longest = QStringLiteral("0.1957; 0.404; 0.02852; 0.0001");
    list->SetItemText(2, CTestList::EQUATION, longest);
    QTest::mouseDClick(pArea, Qt::LeftButton, {}, QPoint(nDivider - 1, nY));
    const int nMargin = list->TextMargin();
    const auto* pBase = static_cast<CHeaderBase*>(pHeader);
    EXPECT_EQ(pHeader->sectionSize(CTestList::EQUATION),
              std::max(list->fontMetrics().horizontalAdvance(longest) + nMargin,
                       pBase->CaptionWidth(CTestList::EQUATION)));
    // Count columns make room for their live button.
    list->SetItemText(0, CTestList::AIR, QStringLiteral("65535"));
    const int nAirDivider =
        pHeader->sectionViewportPosition(CTestList::AIR) + pHeader->sectionSize(CTestList::AIR);
    QTest::mouseDClick(pArea, Qt::LeftButton, {}, QPoint(nAirDivider + 1, nY));
    const int nAirWidth = list->fontMetrics().horizontalAdvance(QStringLiteral("65535")) + nMargin +
                          CListBase::LIVE_BUTTON_WIDTH;
    EXPECT_EQ(pHeader->sectionSize(CTestList::AIR), std::max(nAirWidth, pBase->CaptionWidth(CTestList::AIR)));
    EXPECT_TRUE(m_headerClicks.empty());
}

TEST_F(ListBaseTest, ColumnWidthsScaleWithTheScreenAndFont) {
    // ScaledWidth(96) must equal the logical DPI, so widths are given for 96 DPI and scaled to the
    // screen.
    const int nDpi = list->logicalDpiX();
    EXPECT_EQ(list->ScaledWidth(96), nDpi);
    const auto* pHeader = static_cast<CHeaderBase*>(list->horizontalHeader());
    const int nEquation = pHeader->sectionSize(CTestList::EQUATION);
    EXPECT_GE(nEquation, list->ScaledWidth(157));
    EXPECT_GE(nEquation, pHeader->CaptionWidth(CTestList::EQUATION));
    // A three-coefficient equation and a five-digit count fit whole in whatever font the list has.
    for (int nPoint : {8, 9, 11, 14}) {
        SCOPED_TRACE(nPoint);
        QFont font = list->font();
        font.setPointSize(nPoint);
        list->setFont(font);
        const QFontMetrics metrics(font);
        EXPECT_GE(pHeader->sectionSize(CTestList::EQUATION),
                  metrics.horizontalAdvance(QStringLiteral("0.1957; 0.404; 0.02852")) + list->TextMargin());
        EXPECT_GE(pHeader->sectionSize(CTestList::AIR), metrics.horizontalAdvance(QStringLiteral("65535")) +
                                                            list->TextMargin() +
                                                            CListBase::LIVE_BUTTON_WIDTH);
        EXPECT_GE(list->verticalHeader()->defaultSectionSize(), metrics.height());
    }
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

} // namespace
