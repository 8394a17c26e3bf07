/*
 * Unit tests for the framework's input widgets, driven with QTest key clicks and direct calls and
 * checked through the text shown, the beeps counted, the messages an owner receives and the
 * histories stored in QSettings. CBeepCounter swaps the keystroke validator's beep handler for a
 * counter for the life of one case. CMessageRecorder stands in as the owner that catches
 * CPageEvent ids. Settle runs the event loop so posted work is delivered before a check. Most
 * tests are tables of cases, each building a fresh widget so no state leaks from one case to the
 * next.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

#include "framework/CBuddySpinCtrl.h"
#include "framework/CDurationCombo.h"
#include "framework/CDurationText.h"
#include "framework/CFloatEdit.h"
#include "framework/CFloatEditCD.h"
#include "framework/CHistoryCombo.h"
#include "framework/CInPlaceEditKeys.h"
#include "framework/CIntEdit.h"
#include "framework/CKCBusyProgressCtrl.h"
#include "framework/CKeystrokeValidator.h"
#include "framework/CPageEvent.h"
#include "framework/CSpinEdit.h"
#include "framework/CSpinEditEx.h"
#include "framework/CSpinFloatEdit.h"
#include "framework/CSpinFloatEditEx.h"
#include "shell/CSettingsStore.h"

namespace {

// Counts the beeps of refused keystrokes instead of sounding them.
class CBeepCounter {
public:
    // SetBeepHandler returns the handler it replaces; keeping it lets the destructor put it back,
    // so beeps outside this counter's scope behave as before.
    CBeepCounter() {
        m_previous = CKeystrokeValidator::SetBeepHandler([this] { ++m_nBeeps; });
    }
    ~CBeepCounter() { CKeystrokeValidator::SetBeepHandler(m_previous); }
    // Copying is deleted because the installed lambda captures this: a copy would restore the
    // handler twice, or count into an object that no longer exists.
    CBeepCounter(const CBeepCounter&) = delete;
    CBeepCounter& operator=(const CBeepCounter&) = delete;
    int Count() const { return m_nBeeps; }

private:
    int m_nBeeps = 0;
    std::function<void()> m_previous;
};

// Records the private messages an in-place editor sends or posts to its owner.
class CMessageRecorder : public QWidget {
public:
    // Sent and posted events both arrive through event(), so one override records both kinds; each
    // CPageEvent is consumed by returning true, and every other event goes on to QWidget.
    bool event(QEvent* pEvent) override {
        if (auto* pMessage = dynamic_cast<CPageEvent*>(pEvent)) {
            m_messages.push_back(pMessage->Id());
            return true;
        }
        return QWidget::event(pEvent);
    }
    std::vector<unsigned> m_messages;
};

// A few passes of processEvents deliver posted events, such as page messages, deferred history
// saves and focus changes, plus anything they post in turn, before the next expectation runs.
void Settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------
// Keystroke filtering

enum class EKind { Float, FloatCD1, FloatCD0, Int, IntMax1000, SpinNumbers };

// FloatCD1 and FloatCD0 share one branch and differ only in SetDecimals (1 or 0); IntMax1000 adds
// a maximum and SpinNumbers restricts a spin edit to digits.
std::unique_ptr<QLineEdit> MakeEdit(EKind eKind) {
    switch (eKind) {
    case EKind::Float:
        return std::make_unique<CFloatEdit>();
    case EKind::FloatCD1:
    case EKind::FloatCD0: {
        auto pEdit = std::make_unique<CFloatEditCD>();
        pEdit->SetDecimals(eKind == EKind::FloatCD1 ? 1 : 0);
        return pEdit;
    }
    case EKind::Int:
        return std::make_unique<CIntEdit>();
    case EKind::IntMax1000: {
        auto pEdit = std::make_unique<CIntEdit>();
        pEdit->SetMaximum(1000);
        return pEdit;
    }
    case EKind::SpinNumbers: {
        auto pEdit = std::make_unique<CSpinEdit>();
        pEdit->SetNumbersOnly(true);
        return pEdit;
    }
    }
    return nullptr;
}

// Each case types its text key by key; shown is what survives and nBeeps counts the refused keys.
// For IntMax1000 and "99999", the fourth 9 would make 9999, which exceeds 1000, and the fifth is
// refused for the same reason: "999" and two beeps.
TEST(InputControlsTest, RefusedKeystrokesAreUndoneWithABeep) {
    struct Case {
        EKind eKind;
        const char* typed;
        const char* shown;
        int nBeeps;
    };
    const Case cases[] = {
        {EKind::Float, "1.2.", "1.2", 1},
        // Only the second point is refused; the digit after it is a valid keystroke again.
        {EKind::Float, "1.2.3", "1.23", 1},
        {EKind::Float, "-0.5", "-0.5", 0},
        {EKind::Float, ".5", ".5", 0},
        {EKind::Float, "--1", "-1", 1},
        {EKind::Float, "1-2", "12", 1},
        {EKind::Float, "1,5", "15", 1}, // a decimal comma is no point, whatever the locale
        {EKind::Float, "1e5", "15", 1},
        {EKind::Float, "+1", "1", 1},
        {EKind::FloatCD1, "1.2.3", "1.2", 2},
        {EKind::FloatCD1, "2.55", "2.5", 1},
        {EKind::FloatCD0, "2.", "2", 1},
        {EKind::FloatCD0, "-15", "-15", 0},
        {EKind::Int, "12a3", "123", 1},
        {EKind::Int, "-5", "5", 1},
        {EKind::Int, "4.5", "45", 1},
        {EKind::IntMax1000, "1000", "1000", 0},
        {EKind::IntMax1000, "1001", "100", 1},
        {EKind::IntMax1000, "99999", "999", 2},
        {EKind::SpinNumbers, "4x2", "42", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.eKind) << " typed " << c.typed);
        // Declared inside the loop so each case counts from zero and the previous handler is back
        // in place at the end of every iteration.
        CBeepCounter beeps;
        auto pEdit = MakeEdit(c.eKind);
        QTest::keyClicks(pEdit.get(), QString::fromLatin1(c.typed));
        EXPECT_EQ(pEdit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(beeps.Count(), c.nBeeps);
    }
}

TEST(InputControlsTest, RefusedKeystrokeLeavesTheCaretWhereItWas) {
    CBeepCounter beeps;
    CFloatEdit edit;
    QTest::keyClicks(&edit, QStringLiteral("1.25"));
    // Position 2 lies between "1." and "25", so the second point typed there is refused and the
    // caret must stay put; the "0" that follows then lands there, giving "1.025".
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, QStringLiteral("."));
    EXPECT_EQ(edit.text(), QStringLiteral("1.25"));
    EXPECT_EQ(edit.cursorPosition(), 2);
    QTest::keyClicks(&edit, QStringLiteral("0"));
    EXPECT_EQ(edit.text(), QStringLiteral("1.025"));
    EXPECT_EQ(beeps.Count(), 1);

    // A paste that would break the rule is refused as a whole.
    edit.selectAll();
    // The insert is checked as one change: "3.1.4" holds two points, so the whole replacement is
    // refused with a single beep and the selected text survives.
    edit.insert(QStringLiteral("3.1.4"));
    EXPECT_EQ(edit.text(), QStringLiteral("1.025"));
    EXPECT_EQ(beeps.Count(), 2);
}

// IsFloatText accepts anything that can still grow into a number, so "", "-" and "12." pass.
// IsDecimalText also limits the digits after the point: "-0.25" passes with 2 decimals but fails
// with 1, "." and "12." fail with 0 decimals, and "12." passes with 1.
TEST(InputControlsTest, FloatRuleAcceptsOnlyDecimalsInTheMaking) {
    struct Case {
        const char* text;
        bool bFloat;
        int nDecimals; // for the tracked edit's rule
        bool bDecimal;
    };
    const Case cases[] = {
        {"", true, 0, true},       {"-", true, 0, true},     {".", true, 0, false},
        {"-.", true, 1, true},     {"0", true, 0, true},     {"-0.25", true, 2, true},
        {"-0.25", true, 1, false}, {"12.", true, 0, false},  {"12.", true, 1, true},
        {"1.2.", false, 3, false}, {"1-", false, 1, false},  {" 1", false, 1, false},
        {"inf", false, 1, false},  {"0x1", false, 1, false}, {"007", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(CFloatEdit::IsFloatText(text), c.bFloat);
        EXPECT_EQ(CFloatEditCD::IsDecimalText(text, c.nDecimals), c.bDecimal);
    }
}

TEST(InputControlsTest, TrackedFloatEditShowsTrimmedValuesAndTracksChanges) {
    struct Case {
        double dValue;
        int nDecimals;
        const char* shown;
    };
    const Case cases[] = {
        {2.5, 1, "2.5"}, {5.0, 1, "5.0"}, {5.0, 0, "5"}, {1.2, 3, "1.2"}, {-0.021, 3, "-0.021"}};
    // The cases show trailing zeros trimmed but never below the point itself: 1.2 at 3 decimals
    // shows "1.2", while 5.0 at 1 decimal keeps "5.0" and at 0 decimals shows "5".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        CFloatEditCD edit;
        edit.SetDecimals(c.nDecimals);
        // The value set with true becomes the clean baseline, which is why IsDirty is false
        // straight after.
        edit.SetValue(c.dValue, true);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(edit.IsDirty());
    }

    QLabel label(QStringLiteral("Depth:"));
    CFloatEditCD edit;
    edit.SetLabel(&label);
    edit.SetDecimals(1);
    edit.SetValue(8.5, true);
    // Backspace drops the "5" of "8.5" and "0" makes "8.0", which differs from the baseline, so
    // CheckDirty reports true and the label gains " *"; typing "5" back restores the baseline and
    // the marker goes away.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QStringLiteral("0"));
    int nCode = -1;
    EXPECT_TRUE(edit.CheckDirty(false, nCode));
    EXPECT_EQ(label.text(), QStringLiteral("Depth: *"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QStringLiteral("5"));
    EXPECT_FALSE(edit.CheckDirty(false, nCode));
    EXPECT_EQ(label.text(), QStringLiteral("Depth:"));
}

// ---------------------------------------------------------------------------------------------
// Spin edits

TEST(InputControlsTest, SpinFloatEditClampsAndSnapsToTheGrid) {
    struct Case {
        double dMin, dMax, dBase, dGrid;
        int nDecimals;
        double dInput;
        const char* shown;
    };
    // NaN falls to the minimum and infinity to the maximum, so neither can leave an edit showing a
    // non-number.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // With base 10 and grid 0.1, 10.04 snaps to 10 and 25.56 to 25.6. With grid 1, 14.5 is
    // half-way and goes to 15, away from the base, while 5.5 goes to 5, also away from 10. With
    // grid 10 and maximum 95, 95 lies half-way between 90 and 100; 100 is out of range, so 90 is
    // kept.
    const Case cases[] = {
        // the depth editor of the sensor list
        {5, 9995, 10, 0.1, 1, 3, "5"},
        {5, 9995, 10, 0.1, 1, 10.04, "10"},
        {5, 9995, 10, 0.1, 1, 25.56, "25.6"},
        {5, 9995, 10, 0.1, 1, 12000, "9995"},
        {5, 9995, 10, 0.1, 1, kNaN, "5"},
        {5, 9995, 10, 0.1, 1, kInf, "9995"},
        {5, 9995, 10, 1, 0, 10.6, "11"},
        {5, 9995, 10, 1, 0, 14.5, "15"}, // half-way rounds away from the base
        {5, 9995, 10, 1, 0, 5.5, "5"},
        {0, 100, 0, 0.25, 2, 1.1, "1"},
        {0, 100, 0, 0.25, 2, 1.2, "1.25"},
        // a maximum off the grid: the nearest point above it gives way to the one below
        {0, 95, 0, 10, 0, 95, "90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dInput << " -> " << c.shown);
        CSpinFloatEdit edit;
        // The fourth argument is the step used by arrows and keys; this test only sets values, so
        // its 1 never comes into play.
        edit.SetParameters(c.dMin, c.dMax, c.dBase, 1, c.dGrid, c.nDecimals);
        edit.SetValue(c.dInput);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
    }
}

TEST(InputControlsTest, SpinEditsStepWithArrowsAndKeysWithinTheirRange) {
    CSpinFloatEdit depth;
    // Step 10: 20 goes up to 30, down twice to 10, and once more only to 5, the minimum; 9990 up
    // would be 10000 and is clamped to 9995.
    depth.SetParameters(5, 9995, 10, 10, 0.1, 1);
    depth.setText(QStringLiteral("20"));
    depth.Spin()->UpButton()->click();
    EXPECT_EQ(depth.text(), QStringLiteral("30"));
    QTest::keyClick(&depth, Qt::Key_Down);
    QTest::keyClick(&depth, Qt::Key_Down);
    EXPECT_EQ(depth.text(), QStringLiteral("10"));
    QTest::keyClick(&depth, Qt::Key_Down);
    EXPECT_EQ(depth.text(), QStringLiteral("5"));
    depth.setText(QStringLiteral("9990"));
    depth.Spin()->UpButton()->click();
    EXPECT_EQ(depth.text(), QStringLiteral("9995"));
    // Reading the value snaps what was typed and shows it.
    depth.setText(QStringLiteral("10.04"));
    // GetValue snaps the typed 10.04 to the 0.1 grid and writes the result back, so the field then
    // shows "10".
    EXPECT_DOUBLE_EQ(depth.GetValue(), 10.0);
    EXPECT_EQ(depth.text(), QStringLiteral("10"));

    struct Case {
        const char* text;
        int nDelta;
        const char* shown;
    };
    // Empty text steps from 0 to 1; 70000 down is 69999, clamped to 65535; a number too large for
    // any integer type still clamps to 65535 instead of failing.
    const Case cases[] = {{"12", 1, "13"}, {"65535", 1, "65535"},  {"0", -1, "0"},
                          {"", 1, "1"},    {"70000", -1, "65535"}, {"99999999999999999999", 1, "65535"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CSpinEditEx count;
        count.SetRange(0, 65535);
        count.setText(QString::fromLatin1(c.text));
        (c.nDelta > 0 ? count.Spin()->UpButton() : count.Spin()->DownButton())->click();
        EXPECT_EQ(count.text(), QString::fromLatin1(c.shown));
    }
}

TEST(InputControlsTest, InPlaceEditorsHandEnterTabAndEscapeToTheirOwner) {
    struct Case {
        // Because CSpinEditEx sends its message, it arrives during the key click; CSpinFloatEditEx
        // posts, so its message only arrives once the event loop runs.
        bool bFloat; // CSpinFloatEditEx posts, CSpinEditEx sends
        Qt::Key eKey;
        unsigned nMessage;
    };
    const Case cases[] = {
        {false, Qt::Key_Return, CInPlaceEditKeys::kCommitMessage},
        {false, Qt::Key_Tab, CInPlaceEditKeys::kCommitMessage},
        {false, Qt::Key_Escape, CInPlaceEditKeys::kCancelMessage},
        {true, Qt::Key_Enter, CInPlaceEditKeys::kCommitMessage},
        {true, Qt::Key_Tab, CInPlaceEditKeys::kCommitMessage},
        {true, Qt::Key_Escape, CInPlaceEditKeys::kCancelMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bFloat << " key " << c.eKey);
        CMessageRecorder owner;
        // The editor is created as a child of owner, so it is deleted with owner at the end of
        // each iteration.
        QLineEdit* pEditor =
            c.bFloat ? static_cast<QLineEdit*>(new CSpinFloatEditEx(&owner)) : new CSpinEditEx(&owner);
        QTest::keyClick(pEditor, c.eKey);
        if (c.bFloat) {
            EXPECT_TRUE(owner.m_messages.empty()); // posted: it arrives after the key press
            Settle();
        }
        EXPECT_EQ(owner.m_messages, std::vector<unsigned>{c.nMessage});
    }

    // The float in-place editor leaves the wheel to the list below.
    CSpinFloatEditEx editor;
    editor.setText(QStringLiteral("20"));
    // One wheel notch up, 120 units of angle delta, is sent to the spin part; leaving it
    // unaccepted lets it travel on to the parent list, and the value stays at 20.
    QWheelEvent wheel(QPointF(4, 4), QPointF(4, 4), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.Spin(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(editor.text(), QStringLiteral("20"));
}

// ---------------------------------------------------------------------------------------------
// Durations

TEST(InputControlsTest, DurationsAreShownInTheLargestFittingUnit) {
    struct Case {
        std::uint32_t dwSeconds;
        const char* shown;
    };
    // The cases show a larger unit chosen only when the count comes out whole or at a half: 90 is
    // 1.5 minutes but 61 stays in seconds; 601200 is 167 whole hours but about 6.96 days, so hours
    // win; 43200 is half a day, yet 12 hours is the whole count shown.
    const Case cases[] = {
        {0, "0 seconds"},      {1, "1 second"},     {45, "45 seconds"},
        {60, "1 minute"},      {61, "61 seconds"},  {90, "1.5 minutes"},
        {1800, "30 minutes"},  {3600, "1 hour"},    {5400, "1.5 hours"},
        {7200, "2 hours"},     {86400, "1 day"},    {129600, "1.5 days"},
        {601200, "167 hours"}, {43200, "12 hours"}, {4294967295u, "4294967295 seconds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDurationText::Format(c.dwSeconds), c.shown) << c.dwSeconds;
}

TEST(InputControlsTest, TypingInADurationCutsBackWhatCannotBecomeAUnit) {
    struct Case {
        const char* typed;
        const char* fixed;
    };
    // Only the word after the number is trimmed, back to the longest start that can still become a
    // unit name, matched without case ("Hou" stays). With no unit letter left, "7 q" keeps "7 ";
    // with no number, "x" and "-" go entirely; "4 s x" is left as typed.
    const Case cases[] = {
        {"15 mx", "15 m"},
        {"15mx", "15m"},
        {"2 Hou", "2 Hou"},
        {"2 hoursz", "2 hours"},
        {"1.5 dayss", "1.5 days"},
        {"7 q", "7 "},
        {"x", ""},
        {"-", ""},
        {"10 ", "10 "},
        {"3 minutes", "3 minutes"},
        {"4 s x", "4 s x"}, // only the first word counts
    };
    for (const Case& c : cases) {
        std::string text = c.typed;
        CDurationText::FixTyped(text);
        EXPECT_EQ(text, c.fixed) << c.typed;
    }

    CDurationCombo combo;
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("15 mx"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("15 m"));
    // After "x" is cut from "15 mx", the caret sits at 4, right after "m", so the next keys
    // continue the unit.
    EXPECT_EQ(combo.lineEdit()->cursorPosition(), 4);
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("in"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("15 min"));
}

TEST(InputControlsTest, FinishedDurationIsRoundedClampedAndRewritten) {
    const QStringList clockList = {QStringLiteral("30 seconds"), QStringLiteral("1 minute"),
                                   QStringLiteral("5 minutes"), QStringLiteral("6 days")};
    struct Case {
        CDurationText::EUnit eDefault;
        std::uint32_t dwMin, dwMax, dwStep;
        bool bList;
        const char* typed;
        std::uint32_t dwValue;
        const char* shown;
    };
    const auto M = CDurationText::UNIT_MINUTES;
    const auto S = CDurationText::UNIT_SECONDS;
    // "5" takes the default unit: 300 s with minutes. "1.1m" is 66 s, neither a whole nor a half
    // minute, so it is shown in seconds. "5 s" rises to the minimum 10; "8 days" is 691200 and
    // falls to 601200; empty text gives the minimum. With step 60, 90 s becomes 60. "1e12 days"
    // overflows and ends at kMaxSeconds.
    const Case cases[] = {
        {M, 0, CDurationText::kMaxSeconds, 1, false, "5", 300, "5 minutes"},
        {S, 0, CDurationText::kMaxSeconds, 1, false, "5400", 5400, "1.5 hours"},
        {M, 0, CDurationText::kMaxSeconds, 1, false, "2 H", 7200, "2 hours"},
        {M, 0, CDurationText::kMaxSeconds, 1, false, "1.1m", 66, "66 seconds"},
        {M, 10, 601200, 1, false, "5 s", 10, "10 seconds"},
        {M, 10, 601200, 1, false, "8 days", 601200, "167 hours"},
        {M, 10, 601200, 1, false, "", 10, "10 seconds"},
        {M, 0, CDurationText::kMaxSeconds, 60, false, "90 s", 60, "1 minute"},
        {M, 0, CDurationText::kMaxSeconds, 1, false, "1e12 days", CDurationText::kMaxSeconds,
         "4294967295 seconds"},
        // a bare number equal to an item's leading number picks the item
        {S, 10, 601200, 1, true, "5", 300, "5 minutes"},
        {S, 10, 601200, 1, true, "6", 518400, "6 days"},
        {S, 10, 601200, 1, true, "7", 10, "10 seconds"}, // no item: seconds, clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CDurationCombo combo;
        if (c.bList)
            combo.addItems(clockList);
        combo.SetDefaultUnit(c.eDefault);
        combo.SetRange(c.dwMin, c.dwMax, c.dwStep);
        // Starting from a committed 30 s, the case's text replaces it, so each typed entry is
        // parsed against the same range and unit.
        combo.SetValue(30, true);
        combo.setEditText(QString::fromLatin1(c.typed));
        // GetValue already parses and clamps the unfinished text, so it matches the value after
        // Commit.
        EXPECT_EQ(combo.GetValue(), c.dwValue); // read before the entry is finished
        combo.Commit();
        EXPECT_EQ(combo.currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(combo.GetValue(), c.dwValue);
    }
}

TEST(InputControlsTest, DurationSetValueTakesTheValueAsGivenAndTracksChanges) {
    QLabel label(QStringLiteral("Sampling Interval:"));
    CDurationCombo combo;
    combo.addItems({QStringLiteral("30 seconds"), QStringLiteral("1 hour")});
    combo.SetLabel(&label);
    combo.SetRange(10, 601200);
    // 5400 matches no item, so the text reads "1.5 hours" while currentIndex stays -1; a value set
    // this way is not clamped to the range, as the 5-second case below shows.
    combo.SetValue(5400, true);
    EXPECT_EQ(combo.currentText(), QStringLiteral("1.5 hours"));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.GetValue(), 5400u);

    // Loaded values are shown even outside the range; only entries are clamped.
    combo.SetValue(5, true);
    EXPECT_EQ(combo.currentText(), QStringLiteral("5 seconds"));
    EXPECT_EQ(combo.GetValue(), 5u);
    combo.Commit();
    EXPECT_EQ(combo.currentText(), QStringLiteral("5 seconds"));

    combo.SetValue(3600, true);
    // setCurrentIndex alone does not emit activated in Qt, so the test emits it to act like a
    // user's choice. "30 seconds" differs from the 3600 baseline and marks the box dirty; "1 hour"
    // equals it and clears the marker.
    combo.setCurrentIndex(0);
    emit combo.activated(0);
    EXPECT_TRUE(combo.IsDirty());
    EXPECT_EQ(label.text(), QStringLiteral("Sampling Interval: *"));
    EXPECT_EQ(combo.GetValue(), 30u);
    combo.setCurrentIndex(1);
    emit combo.activated(1);
    EXPECT_FALSE(combo.IsDirty());
    EXPECT_EQ(label.text(), QStringLiteral("Sampling Interval:"));
}

TEST(InputControlsTest, DurationEntryIsFinishedWhenTheFocusLeaves) {
    QWidget window;
    auto* pLayout = new QHBoxLayout(&window);
    auto* pCombo = new CDurationCombo;
    auto* pOther = new QLineEdit;
    pLayout->addWidget(pCombo);
    pLayout->addWidget(pOther);
    pCombo->SetDefaultUnit(CDurationText::UNIT_SECONDS);
    pCombo->SetValue(60, true);
    window.show();
    window.activateWindow();
    // Focus changes only take effect in an active window, so the test waits for activation before
    // moving focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy killFocus(pCombo, &CDurationCombo::KillFocus);

    pCombo->setFocus();
    Settle();
    pCombo->lineEdit()->selectAll();
    QTest::keyClicks(pCombo->lineEdit(), QStringLiteral("5400"));
    EXPECT_EQ(killFocus.count(), 0);
    pOther->setFocus();
    Settle();
    // Moving focus to the other field emits KillFocus once and finishes the entry: "5400" in the
    // default unit, seconds, is rewritten as "1.5 hours".
    EXPECT_EQ(killFocus.count(), 1);
    EXPECT_EQ(pCombo->currentText(), QStringLiteral("1.5 hours"));
    EXPECT_EQ(pCombo->GetValue(), 5400u);
}

// ---------------------------------------------------------------------------------------------
// History

class HistoryComboTest : public ::testing::Test {
protected:
    // Removing the History group both before and after each test keeps stored entries from one
    // test, or from an earlier run, out of the next.
    void SetUp() override {
        QSettings(QStringLiteral("Torvak"), QStringLiteral("Vendrix")).remove(QStringLiteral("History"));
    }
    void TearDown() override { SetUp(); }

    static QStringList Items(const QComboBox& combo) {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        return items;
    }
    // SaveAndReload stores the edit text at the head of the history, capped at nMax entries, and
    // refills the list from what was stored.
    static void Enter(CHistoryCombo& combo, const QString& text, int nMax) {
        combo.setEditText(text);
        combo.SaveAndReload(nMax);
    }
};

TEST_F(HistoryComboTest, KeepsTheNewestEntriesFirstWithoutCopies) {
    struct Case {
        const char* entered;
        QStringList expected;
    };
    // Entering "A" again moves it to the top instead of copying it; a fourth entry drops the
    // oldest under the cap of 3; trailing blanks are trimmed but a leading blank stays (" F");
    // empty text adds nothing.
    const Case cases[] = {
        {"A", {"A"}},
        {"B", {"B", "A"}},
        {"C", {"C", "B", "A"}},
        {"A", {"A", "C", "B"}},   // moves to the top, no copy
        {"D", {"D", "A", "C"}},   // at most three: the oldest goes
        {"E  ", {"E", "D", "A"}}, // trimmed on the right only
        {"", {"E", "D", "A"}},    // nothing entered, nothing added
        {" F", {" F", "E", "D"}},
        {"\"AbCd\",12,x05", {"\"AbCd\",12,x05", " F", "E"}},
    };
    CHistoryCombo combo;
    combo.SetProfile(QStringLiteral("History"), QStringLiteral("TestCombo"));
    combo.LoadHistory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        Enter(combo, QString::fromLatin1(c.entered), 3);
        EXPECT_EQ(Items(combo), c.expected);
        // After every entry the stored list matches the box's items, so the save happens as part
        // of each Enter.
        EXPECT_EQ(CSettingsStore::History(QStringLiteral("TestCombo")), c.expected);
    }

    // Another box on the same value starts with the stored list and an empty field.
    CHistoryCombo other;
    other.SetProfile(QStringLiteral("History"), QStringLiteral("TestCombo"));
    other.LoadHistory();
    EXPECT_EQ(Items(other), Items(combo));
    EXPECT_TRUE(other.currentText().isEmpty());
}

TEST_F(HistoryComboTest, PostedSaveIsCarriedOutAtTheLatestWhenTheBoxGoes) {
    {
        CHistoryCombo combo;
        combo.SetProfile(QStringLiteral("History"), QStringLiteral("TestText"));
        combo.setEditText(QStringLiteral("first"));
        // The save is only posted: nothing is stored until Settle lets the event loop carry it
        // out.
        combo.PostSaveAndReload(20);
        EXPECT_TRUE(CSettingsStore::History(QStringLiteral("TestText")).isEmpty());
        Settle();
        EXPECT_EQ(CSettingsStore::History(QStringLiteral("TestText")), QStringList{QStringLiteral("first")});
        combo.setEditText(QStringLiteral("second"));
        combo.PostSaveAndReload(20);
    } // destroyed before the request came round
    Settle();
    // The second request was still pending when the box was destroyed, yet "second" is stored
    // ahead of "first" once the loop runs, so destroying the box did not lose the pending save.
    EXPECT_EQ(CSettingsStore::History(QStringLiteral("TestText")),
              (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

TEST_F(HistoryComboTest, StoredHistoriesReadBackWhateverTheirForm) {
    // The logger ID history is kept as a list value; it still reads as lines.
    CSettingsStore::SetLoggerIdHistory({QStringLiteral("A1"), QStringLiteral("B2")});
    EXPECT_EQ(CSettingsStore::History(QStringLiteral("LoggerID")),
              (QStringList{QStringLiteral("A1"), QStringLiteral("B2")}));
    // An entry's own line break must not split it into two entries when read back.
    CSettingsStore::SetHistory(QStringLiteral("ATCommands"),
                               {QStringLiteral("AT\r\n+CSQ"), QStringLiteral("ATI")});
    // The stored "\r\n" comes back as two spaces, so the entry still reads as one line instead of
    // splitting in two.
    EXPECT_EQ(CSettingsStore::History(QStringLiteral("ATCommands")),
              (QStringList{QStringLiteral("AT  +CSQ"), QStringLiteral("ATI")}));
}

// ---------------------------------------------------------------------------------------------
// Busy bar

TEST(InputControlsTest, BusyBarMovesItsBlockByStyle) {
    struct Case {
        CKCBusyProgressCtrl::EStyle eStyle;
        int nStart;
        std::vector<int> positions;
    };
    // With 4 blocks the positions run 0 to 3. Bounce turns at both ends: from 0 it goes 1, 2, 3,
    // then 2, 1, 0, then 1 again. Forward wrap goes from 3 to 0 and backward wrap from 0 to 3.
    const Case cases[] = {
        {CKCBusyProgressCtrl::STYLE_BOUNCE, 0, {1, 2, 3, 2, 1, 0, 1}},
        {CKCBusyProgressCtrl::STYLE_WRAP_FORWARD, 2, {3, 0, 1}},
        {CKCBusyProgressCtrl::STYLE_WRAP_BACKWARD, 1, {0, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.eStyle));
        CKCBusyProgressCtrl bar;
        bar.SetNumBlocks(4);
        bar.SetStyle(c.eStyle);
        bar.SetPos(c.nStart);
        std::vector<int> positions;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            bar.StepBlock();
            positions.push_back(bar.Pos());
        }
        EXPECT_EQ(positions, c.positions);
    }

    CKCBusyProgressCtrl bar;
    bar.SetNumBlocks(5);
    // A 5 ms interval makes the timer step quickly; after Stop, a 30 ms wait, room for several
    // more steps, must leave the position unchanged.
    bar.SetInterval(5);
    bar.Start();
    QTRY_VERIFY_WITH_TIMEOUT(bar.Pos() >= 2, 2000);
    bar.Stop();
    const int nStopped = bar.Pos();
    QTest::qWait(30);
    EXPECT_EQ(bar.Pos(), nStopped);
}

TEST(InputControlsTest, ProgressBarFillsInProportionToThePosition) {
    CKCBusyProgressCtrl bar;
    bar.SetMode(CKCBusyProgressCtrl::MODE_PROGRESS);
    bar.SetNumBlocks(10);
    bar.SetRange(0, 200);
    struct Case {
        int nPos;
        double dFilled;
    };
    // Filled blocks are the position's share of the range times the block count: 70 of 200 across
    // 10 blocks is 3.5. Positions below or above the range clamp to 0 and 10.
    for (const Case& c : {Case{0, 0.0}, Case{70, 3.5}, Case{200, 10.0}, Case{-5, 0.0}, Case{900, 10.0}}) {
        bar.SetPos(c.nPos);
        EXPECT_DOUBLE_EQ(bar.FilledBlocks(), c.dFilled) << c.nPos;
    }
    bar.SetBlockSpacing(2);
    bar.resize(120, 16);
    EXPECT_EQ(bar.BlockRect(0).width(), 10); // (120 - 10 x 2) / 10
    // Neighbouring blocks start one width plus one spacing apart: 10 + 2 = 12.
    EXPECT_EQ(bar.BlockRect(1).left() - bar.BlockRect(0).left(), 12);
    bar.SetPos(70);
    const QImage image = bar.grab().toImage();
    const QColor highlight = bar.palette().color(QPalette::Highlight);
    // At 3.5 filled blocks, block 2 is fully drawn in the highlight colour while block 4 is empty;
    // block 3 is only half filled, so its centre is not checked.
    EXPECT_EQ(image.pixelColor(bar.BlockRect(2).center()), highlight);
    EXPECT_NE(image.pixelColor(bar.BlockRect(4).center()), highlight);
}

} // namespace
