/*
 * Exercises the page framework through fixture pages in a sheet with a recording owner. Registered
 * controls compare their current value with a saved baseline: a change adds " *" to the control's
 * label, turns it red and marks the page's tab, and returning to the baseline clears both. The
 * sheet consults every page's EndEditing and the active page's OnKillActive before it changes
 * tabs, and it traces tab changes to the owner only while connected. Update requests posted from a
 * worker thread run on the window thread and fulfil a promise. The confirmation dialog's mode sets
 * its title, message, check boxes and OK state, and the dialog writes the checks back to the
 * caller's flags only on OK.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "framework/CCheckboxCD.h"
#include "framework/CComboBoxCD.h"
#include "framework/CConfirmDialog.h"
#include "framework/CEditCD.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertyPageBase.h"
#include "framework/CPropertySheetBase.h"
#include "shell/CMessageBox.h"

namespace {

// Lets the pages run the dirty checks that their controls' changes scheduled.
void Settle() {
    // Several passes, so that events queued while an earlier pass runs also get handled.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A changed label is painted in exact pure red in the active WindowText role.
bool IsRed(const QWidget* pLabel) {
    return pLabel->palette().color(QPalette::Active, QPalette::WindowText) == QColor(255, 0, 0);
}

// A stub owner. The connection switch decides whether tab changes are traced, and the two APN
// hooks write marker strings into the same log as diagnostics, so one list records their order.
class CRecordingOwner : public CPageOwner {
public:
    bool IsProbeConnected() const override { return m_bConnected; }
    void LogDiagnostic(const QString& text) override { m_log << text; }
    bool OnApnShowPage() override {
        m_log << QStringLiteral("apn-hook");
        return true;
    }
    void OnApnPageShown(CPropertyPageBase* pPage) override {
        m_log << QStringLiteral("page-shown:") + pPage->Caption();
    }

    bool m_bConnected = false;
    QStringList m_log;
};

// A page with one control of each kind, a settings record and switches for the page operations the
// sheet asks.
class CFixturePage : public CPropertyPageBase {
public:
    // UpdateControls loads these defaults, so "North", 12 and unchecked are the baseline values
    // every test starts from.
    struct RECORD {
        QString strName = QStringLiteral("North");
        int nInterval = 12;
        bool bLog = false;
    };

    // Three controls are registered with their labels and the combo box without one. The interval
    // accepts 1 to 247. The closing load takes a baseline, so a new page is clean.
    explicit CFixturePage(const QString& caption, int nTemplateId = 900)
        : CPropertyPageBase(caption, nTemplateId) {
        auto* pLayout = new QVBoxLayout(this);
        m_pNameLabel = new QLabel(QStringLiteral("Name:"));
        m_pName = new CEditCD;
        m_pIntervalLabel = new QLabel(QStringLiteral("Interval:"));
        m_pInterval = new CEditCD;
        m_pInterval->SetRange(1, 247);
        m_pLog = new CCheckboxCD(QStringLiteral("Log"));
        m_pLogLabel = new QLabel(QStringLiteral("Logging:"));
        m_pMode = new CComboBoxCD;
        m_pMode->addItems({QStringLiteral("RTU"), QStringLiteral("ASCII")});
        for (QWidget* p : std::initializer_list<QWidget*>{m_pNameLabel, m_pName, m_pIntervalLabel,
                                                          m_pInterval, m_pLogLabel, m_pLog, m_pMode})
            pLayout->addWidget(p);
        RegisterControl(m_pName, nullptr, m_pNameLabel);
        RegisterControl(m_pInterval, nullptr, m_pIntervalLabel);
        RegisterControl(m_pLog, nullptr, m_pLogLabel);
        RegisterControl(m_pMode);
        UpdateControls(true);
    }

    // The name and checkbox baselines are saved here, while the interval's goes through
    // SetEditInt's flag. Without the flag the values are shown but the old baselines stay, so the
    // page reads as changed. The calling thread is recorded for the worker test.
    void UpdateControls(bool bTakeBaseline) override {
        m_pName->setText(m_record.strName);
        SetEditInt(*m_pInterval, m_record.nInterval, bTakeBaseline);
        m_pLog->setChecked(m_record.bLog);
        if (bTakeBaseline) {
            m_pName->SaveBaseline();
            m_pLog->SaveBaseline();
        }
        m_updateThread = QThread::currentThread();
    }
    // Counts the calls and answers with m_bEditValid, so a test can make any page's edit invalid.
    bool EndEditing() override {
        ++m_nEndEditingCalls;
        return m_bEditValid;
    }
    // The sheet asks this before leaving the page; false keeps it active.
    bool OnKillActive() override { return m_bMayLeave; }
    // Counts the activations so the tests can tell whether a refused change reactivated the page.
    bool OnSetActive() override {
        ++m_nActivations;
        return CPropertyPageBase::OnSetActive();
    }

    RECORD m_record;
    QLabel* m_pNameLabel;
    CEditCD* m_pName;
    QLabel* m_pIntervalLabel;
    CEditCD* m_pInterval;
    QLabel* m_pLogLabel;
    CCheckboxCD* m_pLog;
    CComboBoxCD* m_pMode;
    bool m_bEditValid = true;
    bool m_bMayLeave = true;
    int m_nEndEditingCalls = 0;
    int m_nActivations = 0;
    QThread* m_updateThread = nullptr;
};

class PageFrameworkTest : public ::testing::Test {
protected:
    // The owner is set before pages are added; the pages added later get it too, as checked with
    // the third page. Showing and activating the window lets focus and key clicks reach the
    // controls, and the first page added is the active one.
    void SetUp() override {
        sheet.SetOwner(&owner);
        first = new CFixturePage(QStringLiteral("Clock"), 141);
        second = new CFixturePage(QStringLiteral("Modbus"), 150);
        sheet.AddPage(first);
        sheet.AddPage(second);
        sheet.resize(400, 300);
        sheet.show();
        sheet.activateWindow();
        Settle();
    }

    // Deleting the selection before typing makes the text pass through empty, which the
    // ranged-edit test relies on.
    static void Retype(QLineEdit* pEdit, const QString& text) {
        pEdit->setFocus();
        pEdit->selectAll();
        QTest::keyClick(pEdit, Qt::Key_Delete);
        QTest::keyClicks(pEdit, text);
    }

    CRecordingOwner owner;
    CPropertySheetBase sheet;
    CFixturePage* first = nullptr;
    CFixturePage* second = nullptr;
};

// "South" differs from the baseline "North", so the label and the tab are marked while the second
// tab stays plain.
TEST_F(PageFrameworkTest, TypingTheLoadedValueBackClearsLabelAndTabMarkers) {
    Retype(first->m_pName, QStringLiteral("South"));
    Settle();
    EXPECT_EQ(first->m_pNameLabel->text(), QStringLiteral("Name: *"));
    EXPECT_TRUE(IsRed(first->m_pNameLabel));
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock *"));
    EXPECT_EQ(sheet.tabText(1), QStringLiteral("Modbus"));
    EXPECT_FALSE(first->IsClean());

    // Compared with the loaded text, not with the previous check.
    Retype(first->m_pName, QStringLiteral("Nort"));
    Settle();
    EXPECT_EQ(first->m_pNameLabel->text(), QStringLiteral("Name: *"));
    QTest::keyClicks(first->m_pName, QStringLiteral("h"));
    Settle();
    EXPECT_EQ(first->m_pNameLabel->text(), QStringLiteral("Name:"));
    EXPECT_FALSE(IsRed(first->m_pNameLabel));
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock"));
    EXPECT_TRUE(first->IsClean());
}

// Two SetDirty calls and two dirty checks still leave a single " *"; a check without validation
// reports code 0.
TEST_F(PageFrameworkTest, MarkersAreNeverDoubled) {
    first->SetDirty(true);
    first->SetDirty(true);
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock *"));
    int nCode = -1;
    first->m_pName->setText(QStringLiteral("x"));
    EXPECT_TRUE(first->m_pName->CheckDirty(false, nCode));
    EXPECT_TRUE(first->m_pName->CheckDirty(false, nCode));
    EXPECT_EQ(nCode, 0);
    EXPECT_EQ(first->m_pNameLabel->text(), QStringLiteral("Name: *"));
    first->SetDirty(false);
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock"));
}

// Baseline "12", range 1 to 247. A value outside the range, where empty and "-5" count as outside,
// puts "12" back and leaves the field clean. 1 and 247 are kept and dirty, "12" itself is clean,
// and "40x" reads as 40, so the text is kept as typed.
TEST_F(PageFrameworkTest, RangedEditPutsTheSavedTextBackWhenOutOfRange) {
    struct Case {
        const char* typed;
        const char* shown; // text after the check
        bool bDirty;
    };
    const Case cases[] = {
        {"300", "12", false}, {"248", "12", false}, {"0", "12", false}, {"", "12", false}, // empty reads as 0
        {"-5", "12", false},  {"247", "247", true}, {"1", "1", true},   {"12", "12", false},
        {"40x", "40x", true}, // read like atoi: 40 is in range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Retype(first->m_pInterval, QString::fromLatin1(c.typed));
        // Return ends the edit, and the range check runs only then.
        QTest::keyClick(first->m_pInterval, Qt::Key_Return); // ends the edit
        Settle();
        EXPECT_EQ(first->m_pInterval->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(first->m_pInterval->IsDirty(), c.bDirty);
        EXPECT_EQ(first->m_pIntervalLabel->text(),
                  c.bDirty ? QStringLiteral("Interval: *") : QStringLiteral("Interval:"));
        EXPECT_EQ(sheet.tabText(0), c.bDirty ? QStringLiteral("Clock *") : QStringLiteral("Clock"));
    }
}

// While focus stays in the edit, the empty text in between is left alone; only the finished "30"
// is checked, and it is in range and dirty.
TEST_F(PageFrameworkTest, RangedEditIsNotCorrectedWhileTheUserIsStillTyping) {
    // On the way from "12" to "30" the text passes through "", which reads as 0.
    Retype(first->m_pInterval, QString());
    Settle();
    ASSERT_TRUE(first->m_pInterval->hasFocus());
    EXPECT_EQ(first->m_pInterval->text(), QString());
    QTest::keyClicks(first->m_pInterval, QStringLiteral("30"));
    QTest::keyClick(first->m_pInterval, Qt::Key_Return);
    Settle();
    EXPECT_EQ(first->m_pInterval->text(), QStringLiteral("30"));
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock *"));
}

TEST_F(PageFrameworkTest, CheckboxStateIsItsValue) {
    // The click lands 6 pixels in from the left, on the box itself, so it toggles the state.
    QTest::mouseClick(first->m_pLog, Qt::LeftButton, {}, QPoint(6, first->m_pLog->height() / 2));
    Settle();
    EXPECT_TRUE(first->m_pLog->IsDirty());
    EXPECT_EQ(first->m_pLogLabel->text(), QStringLiteral("Logging: *"));
    EXPECT_EQ(first->m_pLog->text(), QStringLiteral("Log")); // the box's own caption is not the label
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock *"));

    // A second click returns to the baseline, so the label and tab clear; the box's own caption
    // never changes.
    QTest::mouseClick(first->m_pLog, Qt::LeftButton, {}, QPoint(6, first->m_pLog->height() / 2));
    Settle();
    EXPECT_FALSE(first->m_pLog->IsDirty());
    EXPECT_EQ(first->m_pLogLabel->text(), QStringLiteral("Logging:"));
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock"));

    // A baseline taken while checked makes unchecked the change.
    first->m_pLog->setChecked(true);
    first->m_pLog->SaveBaseline();
    first->m_pLog->setChecked(false);
    int nCode = 0;
    EXPECT_TRUE(first->m_pLog->CheckDirty(false, nCode));
}

// Loading without a baseline shows "East", 60 and checked while the old baselines stay, so each
// changed control is marked.
TEST_F(PageFrameworkTest, ReloadWithBaselineLeavesThePageCleanWhileReloadWithoutMarksIt) {
    first->m_record = {QStringLiteral("East"), 60, true};
    first->UpdateControls(false); // a configuration file loaded into the page
    Settle();
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock *"));
    EXPECT_EQ(first->m_pNameLabel->text(), QStringLiteral("Name: *"));
    EXPECT_EQ(first->m_pLogLabel->text(), QStringLiteral("Logging: *"));

    // With a baseline the labels clear before any events run; the tab clears only after Settle.
    first->UpdateControls(true); // the probe now holds these values
    EXPECT_EQ(first->m_pNameLabel->text(), QStringLiteral("Name:"));
    EXPECT_FALSE(IsRed(first->m_pNameLabel));
    Settle();
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock"));
    EXPECT_EQ(first->m_pIntervalLabel->text(), QStringLiteral("Interval:"));
    EXPECT_TRUE(first->IsClean());
}

// Disabling the page drops the tab marker at once and makes its checks report no change. Enabling
// it brings the difference back, since the text was never reset.
TEST_F(PageFrameworkTest, DisabledPageReportsNoChanges) {
    first->m_pName->setText(QStringLiteral("changed"));
    Settle();
    ASSERT_EQ(sheet.tabText(0), QStringLiteral("Clock *"));
    first->EnablePage(&owner, false);
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock"));
    int nCode = -1;
    EXPECT_FALSE(first->CheckDirty(false, nCode));
    EXPECT_TRUE(first->IsClean());
    first->EnablePage(&owner, true);
    EXPECT_FALSE(first->IsClean());
}

// A tracked control that complains, as a list does about its rows.
class CComplainingControl : public QLineEdit, public CCheckDirtyBase {
public:
    // The control passes itself to the tracking base as the widget to watch.
    CComplainingControl() : CCheckDirtyBase(this) {}
    // Calls the base check, then forces code 3 while validating and 0 otherwise, and always
    // reports a change.
    bool CheckDirty(bool bValidate, int& nErrorCode) override {
        CCheckDirtyBase::CheckDirty(bValidate, nErrorCode);
        nErrorCode = bValidate ? 3 : 0;
        return true;
    }
};

// The complaining control is registered first. Code 3 from it is still there after the CEditCD
// behind it is checked, so a later control does not reset the code; without validation it is 0.
TEST(PageFramework, ErrorCodeOfAControlSurvivesTheControlsAfterIt) {
    CFixturePage page(QStringLiteral("Configuration"));
    auto* pList = new CComplainingControl;
    pList->setParent(&page);
    auto* pDepth = new CEditCD(&page);
    page.RegisterControl(pList);
    page.RegisterControl(pDepth);
    int nCode = 0;
    EXPECT_TRUE(page.CheckDirty(true, nCode));
    EXPECT_EQ(nCode, 3);
    EXPECT_TRUE(page.CheckDirty(false, nCode));
    EXPECT_EQ(nCode, 0);
}

// Deleting a control takes it out of the page's list, so the page no longer checks it and reports
// no change.
TEST(PageFramework, ADeletedControlLeavesItsPage) {
    CFixturePage page(QStringLiteral("Clock"));
    const std::size_t nBefore = page.Controls().size();
    delete page.m_pName;
    page.m_pName = nullptr;
    EXPECT_EQ(page.Controls().size(), nBefore - 1);
    int nCode = 0;
    EXPECT_FALSE(page.CheckDirty(false, nCode));
}

// Only the second page's edit is invalid, yet the click from the first tab is refused, and
// EndEditing ran on both pages.
TEST_F(PageFrameworkTest, SheetRefusesATabChangeWhileAnEditIsInvalid) {
    ASSERT_EQ(sheet.GetActivePage(), first);
    QTabBar* pBar = sheet.tabBar();
    const QPoint secondTab = pBar->tabRect(1).center();

    second->m_bEditValid = false; // an edit on any page counts
    QTest::mouseClick(pBar, Qt::LeftButton, {}, secondTab);
    EXPECT_EQ(sheet.GetActivePage(), first);
    EXPECT_GE(first->m_nEndEditingCalls, 1);
    EXPECT_GE(second->m_nEndEditingCalls, 1);
    // A right click and the arrow key on the tab bar are refused the same way.
    QTest::mouseClick(pBar, Qt::RightButton, {}, secondTab);
    QTest::keyClick(pBar, Qt::Key_Right);
    EXPECT_EQ(sheet.GetActivePage(), first);

    second->m_bEditValid = true;
    QTest::mouseClick(pBar, Qt::LeftButton, {}, secondTab);
    EXPECT_EQ(sheet.GetActivePage(), second);
}

// While connected, the first page refuses to be left. Both SetActivePage and a direct
// setCurrentIndex leave the sheet and the tab bar on it, without reactivating it or activating the
// second page.
TEST_F(PageFrameworkTest, PageThatMayNotBeLeftKeepsTheSheetAndIsNotReactivated) {
    owner.m_bConnected = true;
    first->m_bMayLeave = false;
    const int nActivations = first->m_nActivations;
    EXPECT_FALSE(sheet.SetActivePage(second));
    sheet.setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActivePage(), first);
    EXPECT_EQ(sheet.tabBar()->currentIndex(), 0);
    EXPECT_EQ(first->m_nActivations, nActivations);
    EXPECT_EQ(second->m_nActivations, 0);

    first->m_bMayLeave = true;
    EXPECT_TRUE(sheet.SetActivePage(second));
    EXPECT_EQ(second->m_nActivations, 1);
    // Only the change that happened is traced: one "[Modbus Tab]" and nothing for the refused
    // attempts.
    EXPECT_EQ(owner.m_log, QStringList{QStringLiteral("[Modbus Tab]")});
}

// Trace entries take the form "[caption Tab]" and are written only while the owner reports a
// connection.
TEST_F(PageFrameworkTest, TabTraceOnlyWhileConnected) {
    sheet.SetActivePage(second);
    EXPECT_TRUE(owner.m_log.isEmpty());
    owner.m_bConnected = true;
    sheet.SetActivePage(first);
    EXPECT_EQ(owner.m_log, QStringList{QStringLiteral("[Clock Tab]")});
}

// A page marked dirty before it joins a sheet shows " *" as soon as it is added at index 2, and it
// receives the sheet's owner.
TEST_F(PageFrameworkTest, SheetKeepsPagesInOrderAndFollowsRemovalAndDeletion) {
    auto* third = new CFixturePage(QStringLiteral("Power"), 205);
    third->SetDirty(true); // dirty before it was shown
    EXPECT_EQ(sheet.AddPage(third), 2);
    EXPECT_EQ(sheet.tabText(2), QStringLiteral("Power *"));
    EXPECT_EQ(third->Owner(), &owner);
    EXPECT_EQ(third->Sheet(), &sheet);

    // Removing a page detaches it from the sheet and moves the pages after it up one place.
    sheet.RemovePage(second);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPage(1), third);
    EXPECT_EQ(second->Sheet(), nullptr);
    delete second;
    second = nullptr;

    sheet.SetActivePage(third);
    // Deleting the active page drops it from both counts, and the sheet falls back to the first
    // page.
    delete third; // pages are deleted at disconnect
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_EQ(sheet.count(), 1);
    EXPECT_EQ(sheet.GetActivePage(), first);
}

// The page shows typed text that differs from a record now holding "West". The update request is
// posted from another thread with a promise the page must fulfil.
TEST_F(PageFrameworkTest, WorkerUpdateRequestRunsOnTheWindowThreadAndSignalsTheWorker) {
    first->m_record.strName = QStringLiteral("West");
    first->m_pName->setText(QStringLiteral("typed"));
    Settle();
    QThread* pUiThread = QThread::currentThread();

    std::atomic<bool> bDone = false;
    // Starts as timeout, so the test fails if the promise is never fulfilled.
    std::future_status status = std::future_status::timeout;
    std::thread worker([&] {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        QCoreApplication::postEvent(first, new CPropertyPageBase::CUpdateControlsEvent(true, done));
        // The worker waits up to kUpdateWaitMs for the window thread to handle the event.
        status = future.wait_for(std::chrono::milliseconds(CPropertyPageBase::kUpdateWaitMs));
        bDone = true;
    });
    // The window thread must keep handling events, or the posted update could not run before the
    // worker's wait ran out.
    while (!bDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    Settle();

    // UpdateControls ran on the window thread and took a baseline: "West" replaced the typed text
    // and the tab is clean.
    EXPECT_EQ(status, std::future_status::ready);
    EXPECT_EQ(first->m_updateThread, pUiThread);
    EXPECT_EQ(first->m_pName->text(), QStringLiteral("West"));
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Clock"));
}

// --- confirmation dialog ---

struct ConfirmCase {
    int nMode;
    const char* caption;
    const char* message;
    bool bCheckBoxes;
    bool bOkEnabled;
};

// Failure messages name the case instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const ConfirmCase& c, std::ostream* os) {
    *os << "mode " << c.nMode;
}

// Shared by modes 3 to 7, which show the pages about to be lost without check boxes.
const char* const kLose = "You will lose changes on the following pages. Are you sure you want to continue?";
const char* const kApnUpdated =
    "The APN in the Command Strings have been updated. Click OK to write the updated "
    "Command Strings to the probe.";

// Only modes 0 to 2 give items check boxes, and mode 8 is the one mode with OK disabled.
const ConfirmCase kConfirmCases[] = {
    {0, "Confirm - Writing to probe", "Are you sure you want to write the following items to the probe?",
     true, true},
    {1, "Confirm - Reading from probe",
     "Are you sure you want to overwrite the following items from the probe settings?", true, true},
    {2, "Confirm - Reading from file",
     "Are you sure you want to overwrite the following items from the configuration file?", true, true},
    {3, "Confirm - Closing Utility", kLose, false, true},
    {4, "Confirm - Windows closing", kLose, false, true},
    {5, "Confirm - Disconnecting", kLose, false, true},
    {6, "Confirm - Closing Utility", kLose, false, true},
    {7, "Confirm - auto detect", kLose, false, true},
    {8, "Warning - APN Session",
     "Unable to update APN in the Command Strings to match the modem. Please contact Torvak technical "
     "support for "
     "further assistance.",
     false, false},
    {9, "Confirm - APN Session",
     "The APN in the Command Strings have been updated to match the APN in the modem. Click OK to write the "
     "updated Command Strings to the probe.",
     false, true},
    {10, "Confirm - APN Session", kApnUpdated, false, true},
    {11, "Confirm - Sensor Test",
     "There are unwritten configuration values. Are you sure you want to continue?", false, true},
};

class ConfirmFixture : public PageFrameworkTest {
protected:
    // Resets all three flags to true on each call. The first item has no page and the other two
    // point at the fixture pages; the dialog writes checks back through these pointers.
    std::vector<CConfirmInfo> Infos() {
        flags = {true, true, true};
        return {{QStringLiteral("Probe address"), &flags[0], nullptr},
                {first->Caption(), &flags[1], first},
                {second->Caption(), &flags[2], second}};
    }
    std::array<bool, 3> flags{};
};

class ConfirmDialogTest : public ConfirmFixture, public ::testing::WithParamInterface<ConfirmCase> {};

// After the checks on texts and boxes, the third item is unchecked where boxes exist and OK is
// pressed: only flags[2] turns false, and only in modes 0 to 2.
TEST_P(ConfirmDialogTest, ModeSetsTextsCheckBoxesAndWhatOkWritesBack) {
    const ConfirmCase& c = GetParam();
    CConfirmDialog dlg(Infos(), c.nMode, &owner);
    dlg.show();
    Settle();

    EXPECT_EQ(dlg.windowTitle(), QString::fromLatin1(c.caption));
    EXPECT_EQ(dlg.MessageLabel()->text(), QString::fromLatin1(c.message));
    EXPECT_EQ(dlg.OkButton()->isEnabled(), c.bOkEnabled);
    QTreeWidget* pTree = dlg.Tree();
    ASSERT_EQ(pTree->topLevelItemCount(), 3);
    EXPECT_EQ(pTree->topLevelItem(1)->text(0), QStringLiteral("Clock"));
    EXPECT_EQ(pTree->currentItem(), pTree->topLevelItem(0)); // the first item is selected
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem* pItem = pTree->topLevelItem(i);
        EXPECT_EQ(pItem->data(0, Qt::CheckStateRole).isValid(), c.bCheckBoxes) << i;
        EXPECT_EQ(pItem->flags().testFlag(Qt::ItemIsUserCheckable), c.bCheckBoxes) << i;
        if (c.bCheckBoxes) {
            EXPECT_EQ(pItem->checkState(0), Qt::Checked) << i;
        }
    }

    if (c.bCheckBoxes)
        pTree->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    if (c.bOkEnabled) {
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(flags[0]);
        EXPECT_TRUE(flags[1]);
        EXPECT_EQ(flags[2], !c.bCheckBoxes); // only a box the user cleared leaves an item out
    }
}

// Even with every box cleared, cancelling writes nothing back and all flags stay true.
TEST_P(ConfirmDialogTest, CancelLeavesTheFlagsAlone) {
    const ConfirmCase& c = GetParam();
    CConfirmDialog dlg(Infos(), c.nMode, &owner);
    dlg.show();
    Settle();
    if (c.bCheckBoxes)
        for (int i = 0; i < 3; ++i)
            dlg.Tree()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    dlg.reject();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(flags[0] && flags[1] && flags[2]);
}

// The suffixes run from Mode0 to Mode11, one per table row.
INSTANTIATE_TEST_SUITE_P(Modes, ConfirmDialogTest, ::testing::ValuesIn(kConfirmCases),
                         [](const auto& param) { return "Mode" + std::to_string(param.param.nMode); });

using ConfirmShowPageTest = ConfirmFixture;

// Show Page is disabled for an item without a page and for the active page, and enabled for the
// other page. Using it activates that page, disables the button again and does not run the APN
// hook in write mode.
TEST_F(ConfirmShowPageTest, ShowPageIsOnlyOfferedForAnotherPageAndBringsItForward) {
    CConfirmDialog dlg(Infos(), CConfirmDialog::MODE_WRITE_PROBE, &owner);
    dlg.show();
    Settle();
    QTreeWidget* pTree = dlg.Tree();
    QPushButton* pShow = dlg.ShowPageButton();

    EXPECT_FALSE(pShow->isEnabled()); // "Probe address" has no page
    pTree->setCurrentItem(pTree->topLevelItem(1));
    EXPECT_FALSE(pShow->isEnabled()); // already the active page
    pTree->setCurrentItem(pTree->topLevelItem(2));
    ASSERT_TRUE(pShow->isEnabled());

    QTest::mouseClick(pShow, Qt::LeftButton);
    EXPECT_EQ(sheet.GetActivePage(), second);
    EXPECT_FALSE(pShow->isEnabled());
    EXPECT_TRUE(pTree->hasFocus() || !dlg.isActiveWindow());
    EXPECT_FALSE(owner.m_log.contains(QStringLiteral("apn-hook")));
}

// Both items share a caption. The first row is selected and the second page is active, so Show
// Page brings up the first page: items are matched by page, not by name.
TEST_F(ConfirmShowPageTest, ItemsWithTheSameNameShowTheirOwnPages) {
    std::vector<CConfirmInfo> infos{{QStringLiteral("Settings"), nullptr, first},
                                    {QStringLiteral("Settings"), nullptr, second}};
    sheet.SetActivePage(second);
    CConfirmDialog dlg(infos, CConfirmDialog::MODE_READ_PROBE, &owner);
    dlg.show();
    Settle();
    ASSERT_TRUE(dlg.ShowPageButton()->isEnabled());
    dlg.OnShowPage();
    EXPECT_EQ(sheet.GetActivePage(), first);
}

// In modes 8 to 10 the owner's hook runs before the page is shown and the page-shown callback
// after, in that order, each time.
TEST_F(ConfirmShowPageTest, ApnConfirmationsRunTheOwnerHooksAroundShowingThePage) {
    for (int nMode : {8, 9, 10}) {
        SCOPED_TRACE(nMode);
        sheet.SetActivePage(first);
        owner.m_log.clear();
        CConfirmDialog dlg({{second->Caption(), nullptr, second}}, nMode, &owner);
        dlg.show();
        Settle();
        dlg.OnShowPage();
        EXPECT_EQ(sheet.GetActivePage(), second);
        EXPECT_EQ(owner.m_log,
                  (QStringList{QStringLiteral("apn-hook"), QStringLiteral("page-shown:Modbus")}));
    }
}

// Without a display, exec answers at once. In write mode it accepts, leaves the flags set and logs
// the message and then "[OK]".
TEST_F(ConfirmShowPageTest, HeadlessRunAnswersAtOnceAndLogsLikeABox) {
    ASSERT_TRUE(CMessageBox::IsHeadless());
    {
        CConfirmDialog dlg(Infos(), CConfirmDialog::MODE_WRITE_PROBE, &owner);
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_TRUE(flags[0] && flags[1] && flags[2]);
        EXPECT_EQ(owner.m_log,
                  (QStringList{QString::fromLatin1(kConfirmCases[0].message), QStringLiteral("[OK]")}));
    }
    owner.m_log.clear();
    {
        // Without an enabled OK the only answer is Cancel, and nothing is written back.
        auto infos = Infos();
        // This flag is cleared before exec, so a write-back would set it again; with OK disabled,
        // the answer is Cancel and the flag stays false.
        flags[1] = false;
        CConfirmDialog dlg(infos, CConfirmDialog::MODE_APN_TOO_LONG, &owner);
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        EXPECT_FALSE(flags[1]);
        EXPECT_EQ(owner.m_log.value(1), QStringLiteral("[Cancel]"));
    }
}

} // namespace
