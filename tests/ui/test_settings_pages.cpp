// The Modbus, Clock and Analog Outputs pages: their controls, rules and messages, and a write of
// one changed control through the main window against the simulator, whose transcript shows
// exactly what reached the probe.

#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>

#include "UiTestSupport.h"

#include "controller/CProbeWorkflows.h"
#include "framework/CComboBoxCD.h"
#include "framework/CDateTimeCD.h"
#include "framework/CDurationCombo.h"
#include "framework/CEditCD.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CAnalogOPPage.h"
#include "pages/CClockPage.h"
#include "pages/CConfigurationPage.h"
#include "pages/CDetail.h"
#include "pages/CLoggerPage.h"
#include "pages/CModbusPage.h"
#include "pages/COutputListCtrl.h"
#include "window/CClockController.h"

namespace {

using namespace std::chrono_literals;
using uitest::REQUESTSTRUCT;
using uitest::WaitFor;

// Tests the Modbus, Clock and Analog Outputs pages in two ways. Some tests use standalone widgets
// and call their static text helpers, key filters, record merges and confirmation hooks directly;
// the others run the pages inside the main window connected to a simulator profile. Through the
// window, a test changes one control, waits for the tab to gain its " *" mark and notes the
// transcript size. It then calls WriteAndReadBack, which presses Write To Probe and waits for the
// write and the read that follows. WriteCommands lists the setting-changing commands sent after
// that point, while Requests, BeFloat and Be32 decode their payloads; BeFloat reads four bytes
// from nAt as a big-endian word and reinterprets its bits as a float.
float BeFloat(const std::vector<std::uint8_t>& payload, std::size_t nAt) {
    std::uint32_t dw = 0;
    for (std::size_t i = 0; i < 4; ++i)
        dw = (dw << 8) | payload.at(nAt + i);
    return std::bit_cast<float>(dw);
}

// Uses the same byte order as BeFloat without the float reinterpretation. at() throws if fewer
// than four bytes follow nAt.
std::uint32_t Be32(const std::vector<std::uint8_t>& payload, std::size_t nAt) {
    std::uint32_t dw = 0;
    // Each byte is shifted in below the previous ones: bytes 00 00 1C 20 give 0x1C20, which is
    // 7200, the two-hour interval checked below.
    for (std::size_t i = 0; i < 4; ++i)
        dw = (dw << 8) | payload.at(nAt + i);
    return dw;
}

// The caption of a page's control.
QLabel* LabelOf(QWidget* pPage, QWidget* pControl) {
    // Returns the label whose buddy is the control, which is the caption a user sees beside it.
    for (QLabel* pLabel : pPage->findChildren<QLabel*>())
        if (pLabel->buddy() == pControl)
            return pLabel;
    // When no caption is found, a shared empty label is returned, so callers can ask for text() or
    // isEnabled() without a null check. Its empty text fails any caption comparison.
    static QLabel none;
    return &none;
}

// The settings pages against the simulator, with what the write of one change sends.
class SettingsPageTest : public uitest::CWindowTestBase {
protected:
    // Unlike the sensor test, these pages need only an idle worker to count as read.
    bool ReadSettled() override { return !dlg->WorkerRunning(); }

    // The sheet is found through the window's IDC_SHEET control id.
    CPropertySheetBase* Sheet() const { return Control<CPropertySheetBase>(CMainDlg::IDC_SHEET); }
    // The tab text carries a " *" suffix while the page holds unwritten changes; the tests wait
    // for it and check that a write removes it.
    QString Tab(CPropertyPageBase* pPage) const { return Sheet()->tabText(Sheet()->indexOf(pPage)); }

    // The requests of one command from request nFrom on.
    std::vector<REQUESTSTRUCT> Requests(const std::string& strCommand, std::size_t nFrom = 0) const {
        // Collects, in transcript order, every request with exactly this command from index nFrom
        // on.
        std::vector<REQUESTSTRUCT> found;
        const auto requests = Transcript();
        for (std::size_t i = nFrom; i < requests.size(); ++i)
            if (requests[i].strCommand == strCommand)
                found.push_back(requests[i]);
        return found;
    }
    // The commands from request nFrom on that change a setting (upper-case letters). "P" is left
    // out: the logger page's read switches the modem off before it reads.
    std::vector<std::string> WriteCommands(std::size_t nFrom) const {
        std::vector<std::string> found;
        const auto requests = Transcript();
        for (std::size_t i = nFrom; i < requests.size(); ++i) {
            const std::string& strCommand = requests[i].strCommand;
            // An empty command is skipped first. The char is cast to unsigned char before isupper,
            // as the standard library requires for chars with negative values.
            if (!strCommand.empty() && std::isupper(static_cast<unsigned char>(strCommand[0])) &&
                strCommand != "P")
                found.push_back(strCommand);
        }
        return found;
    }

    // Write To Probe, and the read that follows it.
    void WriteAndReadBack() {
        // The read count is taken before the write, so the wait needs one more finished read. The
        // write count is compared with 1 rather than a baseline, so in a test that writes more
        // than once it is the read count that makes each call wait.
        const std::size_t nReads = messages.Count(EV_READ_FINISHED);
        dlg->OnWriteButton();
        // LogText is printed on a timeout to show what the window reported.
        ASSERT_TRUE(WaitFor([&] { return messages.Count(EV_WRITE_FINISHED) >= 1 && ReadsDone(nReads + 1); }))
            << LogText();
        QTest::qWait(50); // the pages' deferred dirty checks
    }
};

// ---- Modbus ----

TEST(ModbusPageAlone, DataFormatFollowsModeAndParity) {
    // The cases trace the rule. Mode 1 gives 8 data bits and mode 0 gives 7. Parity 0 gives no
    // parity bit and 2 stop bits, while parity 1 or 2 gives 1 parity bit and 1 stop bit.
    const struct {
        int nMode;
        int nParity;
        const char* szText;
    } kCases[] = {
        {1, 0, "Data format:   8 data bits,  no parity bit, and 2 stop bit(s)"},
        {0, 2, "Data format:   7 data bits,  1 parity bit,  and 1 stop bit(s)"},
        {0, 0, "Data format:   7 data bits,  no parity bit, and 2 stop bit(s)"},
        {1, 1, "Data format:   8 data bits,  1 parity bit,  and 1 stop bit(s)"},
    };
    // One page serves every case, so each case changes the boxes from the state the previous case
    // left.
    CModbusPage page;
    for (const auto& test : kCases) {
        // The static helper and the label the page shows must give the same text.
        EXPECT_EQ(CModbusPage::DataFormatText(test.nMode, test.nParity).toStdString(), test.szText);
        // The line follows the boxes as the user changes them.
        page.ModeBox()->setCurrentIndex(test.nMode);
        page.ParityBox()->setCurrentIndex(test.nParity);
        EXPECT_EQ(page.FormatLabel()->text().toStdString(), test.szText);
    }
}

TEST(ModbusPageAlone, TurnaroundRefusesKeystrokesAboveTheLimit) {
    // The limit lies between 1000 and 1001. The fourth key of "1001" is refused, while "10000"
    // keeps "1000" and only its fifth key is refused.
    CModbusPage page;
    CEditCD* pEdit = page.TurnaroundEdit();
    pEdit->setEnabled(true); // as after a read that carried the turn-around time
    pEdit->clear();
    QTest::keyClicks(pEdit, QStringLiteral("1001"));
    EXPECT_EQ(pEdit->text(), QStringLiteral("100"));
    pEdit->clear();
    QTest::keyClicks(pEdit, QStringLiteral("10000"));
    EXPECT_EQ(pEdit->text(), QStringLiteral("1000"));
    pEdit->clear();
    // The letter is dropped while the digits on both sides are kept, giving "50".
    QTest::keyClicks(pEdit, QStringLiteral("5x0"));
    EXPECT_EQ(pEdit->text(), QStringLiteral("50"));
}

TEST(ModbusPageAlone, ValuesTheProbeDidNotReportAreNotRestored) {
    // The file's settings stay fixed; each case varies only which of the two optional values the
    // record says the probe reported.
    MODBUSSETTINGSSTRUCT file;
    file.byMode = 0;
    file.byBaudRate = 3;
    file.byParity = 1;
    file.wTurnaroundMs = 250;
    file.dwSampleDelay = 3600;
    const struct {
        bool bTurnaround;
        bool bDelay;
        std::uint16_t wTurnaround;
        std::uint32_t dwDelay;
    } kCases[] = {{true, true, 250, 3600}, {true, false, 250, 0}, {false, false, 0, 0}};
    for (const auto& test : kCases) {
        // A fresh record is made per case, so a value that is not taken stays 0.
        CModbusPage::RECORD record;
        record.bTurnaroundPresent = test.bTurnaround;
        record.bSampleDelayPresent = test.bDelay;
        // The baud rate is taken from the file in every case. The turn-around time and the sample
        // delay are taken only when their present flag is set, as the second case shows by keeping
        // 250 and dropping 3600.
        CModbusPage::TakeFileSettings(record, file);
        EXPECT_EQ(record.settings.byBaudRate, 3);
        EXPECT_EQ(record.settings.wTurnaroundMs, test.wTurnaround);
        EXPECT_EQ(record.settings.dwSampleDelay, test.dwDelay);
    }
}

class ModbusPageTest : public SettingsPageTest {
protected:
    // Page<> looks the Modbus page up in the window on each call.
    CModbusPage* ModbusPage() const { return Page<CModbusPage>(); }
};

TEST_F(ModbusPageTest, ShowsTheProbesSettingsAndWritesOneChange) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("modbus"), {"/baud:19200"}));
    CModbusPage* pPage = ModbusPage();
    ASSERT_TRUE(pPage);
    // Profile: RTU, baud index 5, even parity, 500 ms, no sample delay.
    EXPECT_EQ(pPage->ModeBox()->currentText(), QStringLiteral("RTU"));
    // Baud index 5 of the profile appears in the box as 9600.
    EXPECT_EQ(pPage->BaudBox()->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(pPage->ParityBox()->currentText(), QStringLiteral("Even"));
    EXPECT_EQ(pPage->TurnaroundEdit()->text(), QStringLiteral("500"));
    EXPECT_EQ(pPage->SampleDelayBox()->currentText(), QStringLiteral("0 seconds"));
    EXPECT_TRUE(pPage->TurnaroundEdit()->isEnabled());
    EXPECT_TRUE(pPage->SampleDelayBox()->isEnabled());
    // RTU is mode index 1 and Even is parity index 2, so the label reads 8 data bits, 1 parity bit
    // and 1 stop bit.
    EXPECT_EQ(pPage->FormatLabel()->text(), CModbusPage::DataFormatText(1, 2));
    EXPECT_EQ(Tab(pPage), QStringLiteral("Modbus"));
    // The probe address from the profile appears in the window's address field.
    EXPECT_EQ(Control<QLineEdit>(CMainDlg::IDC_ADDRESS)->text(), QStringLiteral("22"));

    Sheet()->SetActivePage(pPage);
    // Index 7 reads back below as 38400.
    pPage->BaudBox()->setCurrentIndex(7);
    ASSERT_TRUE(WaitFor([&] { return Tab(pPage) == QStringLiteral("Modbus *"); }));
    // The control's caption gains the same " *" mark as the tab.
    EXPECT_EQ(LabelOf(pPage, pPage->BaudBox())->text(), QStringLiteral("Baud rate: *"));

    const std::size_t nFrom = Transcript().size();
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    // Only the Modbus setting command B was sent; nothing else was written.
    EXPECT_EQ(WriteCommands(nFrom), std::vector<std::string>{"B"});
    const auto writes = Requests("B", nFrom);
    ASSERT_EQ(writes.size(), 1u);
    // Byte by byte: 'B', mode 1, baud index 7 and parity 2, then the turn-around time of 500 ms as
    // 0x01 0xF4 big-endian, then four zero bytes for the zero sample delay.
    const std::vector<std::uint8_t> expected = {'B', 1, 7, 2, 0x01, 0xF4, 0, 0, 0, 0};
    EXPECT_EQ(writes[0].payload, expected);
    // The read that follows finds what was written and leaves the tab clean.
    EXPECT_EQ(pPage->BaudBox()->currentText(), QStringLiteral("38400"));
    EXPECT_EQ(Tab(pPage), QStringLiteral("Modbus"));
    // The page's own dirty flag agrees with the clean tab.
    EXPECT_FALSE(pPage->IsPageDirty());
}

// A probe holding an address no Modbus master could use still shows it, and a write of another
// change goes through without asking for a valid address and leaves the address alone.
TEST_F(ModbusPageTest, AnAddressOutsideTheRuleIsShownAndLeftAloneByAWrite) {
    // Profile applies text replacements to the named profile, here turning the address 22 into
    // 2201.
    ASSERT_NO_FATAL_FAILURE(
        ConnectAndRead(Profile("modbus", {{"\"address\": 22,", "\"address\": 2201,"}}), {"/baud:19200"}));
    CModbusPage* pPage = ModbusPage();
    ASSERT_TRUE(pPage);
    EXPECT_EQ(Control<QLineEdit>(CMainDlg::IDC_ADDRESS)->text(), QStringLiteral("2201"));
    Sheet()->SetActivePage(pPage);
    pPage->BaudBox()->setCurrentIndex(7);
    ASSERT_TRUE(WaitFor([&] { return Tab(pPage) == QStringLiteral("Modbus *"); }));
    const std::size_t nFrom = Transcript().size();
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    // The write still sends only B, with no address command.
    EXPECT_EQ(WriteCommands(nFrom), std::vector<std::string>{"B"});
    // No prompt for a valid address appears in the log.
    EXPECT_EQ(LogText().find("Please type in a valid probe address"), std::string::npos) << LogText();
    EXPECT_EQ(Control<QLineEdit>(CMainDlg::IDC_ADDRESS)->text(), QStringLiteral("2201"));
}

TEST_F(ModbusPageTest, ShortAnswersLeaveTheMissingSettingsDisabled) {
    // Shortening the profile's answer length from 9 drops settings. A length of 3 carries neither
    // optional setting, and 5 carries the turn-around time but not the sample delay.
    const struct {
        const char* szLength;
        bool bTurnaround;
        bool bDelay;
    } kCases[] = {{"3", false, false}, {"5", true, false}};
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.szLength);
        // Each case connects with its own profile.
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead(
            Profile("modbus", {{"\"answerLength\": 9", std::string("\"answerLength\": ") + test.szLength}}),
            {"/baud:19200"}));
        CModbusPage* pPage = ModbusPage();
        ASSERT_TRUE(pPage);
        EXPECT_EQ(pPage->TurnaroundEdit()->isEnabled(), test.bTurnaround);
        EXPECT_EQ(pPage->SampleDelayBox()->isEnabled(), test.bDelay);
        // Their captions go with them.
        EXPECT_EQ(LabelOf(pPage, pPage->TurnaroundEdit())->isEnabled(), test.bTurnaround);
        EXPECT_EQ(LabelOf(pPage, pPage->SampleDelayBox())->isEnabled(), test.bDelay);
        // The baud rate is read in both cases.
        EXPECT_EQ(pPage->BaudBox()->currentText(), QStringLiteral("9600"));
        // The window is closed and destroyed before the next case connects again.
        dlg->OnExit();
        dlg.reset();
    }
}

// ---- Clock ----

// ---- Clock ----

// The Clock page on its own: the short-interval question and what its answer does.
TEST(ClockPageAlone, AShortIntervalAsksOnlyWhenTheLoggerUploadsAndCancelKeepsItUnwritten) {
    // The owner answers only whether the logger will upload; every other query keeps CPageOwner's
    // behaviour.
    class CUploadingOwner : public CPageOwner {
    public:
        bool LoggerWillUpload() const override { return bUploads; }
        bool bUploads = true;
    };
    // Overriding the confirmation hook counts the questions and returns a preset answer instead of
    // showing a dialog.
    class CAskedClockPage : public CClockPage {
    public:
        int nAsked = 0;
        bool bAnswer = true;

    protected:
        bool ConfirmShortInterval() override {
            ++nAsked;
            return bAnswer;
        }
    };
    // Traced through the cases: an uploading logger is asked at 60, 90 and 119 s, and the answer
    // decides validity. At 120 s it is not asked and the interval is valid, as are 900 s, and 60 s
    // when the logger does not upload. So the question comes only below 120 s and only when
    // uploading.
    const struct {
        bool bUploads;
        std::uint32_t dwSeconds;
        bool bAnswer;
        bool bAsked;
        bool bValid;
    } kCases[] = {
        {true, 60, false, true, false},  {true, 90, true, true, true},    {true, 119, false, true, false},
        {true, 120, false, false, true}, {false, 60, false, false, true}, {true, 900, false, false, true},
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(std::to_string(test.dwSeconds) + (test.bUploads ? " uploading" : " not uploading"));
        CUploadingOwner owner;
        owner.bUploads = test.bUploads;
        CAskedClockPage page;
        page.SetOwner(&owner);
        page.SetSupport(true, true);
        CClockPage::RECORD record;
        record.bPresent = true;
        record.bIntervalRead = true;
        // The loaded interval of 900 s is what a refused edit falls back to.
        record.interval.dwInterval = 900;
        page.LoadRecord(record);
        page.UpdateControls(true);
        page.bAnswer = test.bAnswer;
        // The interval is typed as text, as a user would enter it in the box.
        page.IntervalBox()->setEditText(QString::number(test.dwSeconds) + QStringLiteral(" seconds"));
        // Validate is where the question is asked, and its result is the page's acceptance of the
        // typed interval.
        EXPECT_EQ(page.Validate(), test.bValid);
        EXPECT_EQ(page.nAsked, test.bAsked ? 1 : 0);
        // Refused, the record keeps the probe's interval: nothing reaches the probe.
        EXPECT_EQ(page.Record().interval.dwInterval, test.bValid ? test.dwSeconds : 900u);
    }
}

class ClockPageTest : public SettingsPageTest {
protected:
    CClockPage* ClockPage() const { return Page<CClockPage>(); }
    // The time picker's text is compared as a string, so any change of seconds counts as movement.
    QString TimeText() const { return ClockPage()->TimePicker()->text(); }
};

TEST_F(ClockPageTest, TheClockRunsOnlyWhileThePageIsInFront) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("logger")));
    CClockPage* pPage = ClockPage();
    ASSERT_TRUE(pPage);
    ASSERT_TRUE(pPage->ClockSupported());
    // The format shows hours without a leading zero and minutes and seconds with two digits.
    EXPECT_EQ(pPage->TimePicker()->displayFormat(), QStringLiteral("H:mm:ss"));

    std::size_t nFrom = Transcript().size();
    // Bringing the page to the front starts the clock controller.
    Sheet()->SetActivePage(pPage);
    ASSERT_TRUE(dlg->Workflow().Clock().Running());
    // The first reading may already differ from the read's; after that it moves once a second.
    const QString first = TimeText();
    ASSERT_TRUE(WaitFor([&] { return TimeText() != first; }, 3s)) << "the clock does not move";
    nFrom = Transcript().size();
    const QString second = TimeText();
    // 1.3 s crosses at least one second boundary, so the shown time must have moved.
    QTest::qWait(1300);
    EXPECT_NE(TimeText(), second) << "the clock stopped";
    // At four queries a second, 1.3 s would give about five t requests; asking for 3 leaves room
    // for timing.
    EXPECT_GE(Requests("t", nFrom).size(), 3u) << "four times a second";
    // A moving clock is no change of the user's.
    EXPECT_EQ(Tab(pPage), QStringLiteral("Clock"));

    // Leaving the page stops the asking.
    Sheet()->SetActivePage(0);
    // Index 0 moves the sheet to its first page, which a later test shows to be the Configuration
    // page.
    EXPECT_FALSE(dlg->Workflow().Clock().Running());
    // The short wait lets a query already under way finish before the 800 ms window is counted.
    QTest::qWait(100);
    nFrom = Transcript().size();
    QTest::qWait(800);
    EXPECT_EQ(Requests("t", nFrom).size(), 0u);

    // Coming back starts it again; a read replaces it and it runs again after the read.
    Sheet()->SetActivePage(pPage);
    EXPECT_TRUE(dlg->Workflow().Clock().Running());
    const std::size_t nReads = messages.Count(EV_READ_FINISHED);
    // A repeated read runs in place of the clock, and the clock must start again within 2 s of the
    // read's end.
    dlg->Workflow().Read(CWorkflowController::READ_AGAIN);
    ASSERT_TRUE(WaitFor([&] { return messages.Count(EV_READ_FINISHED) > nReads; }));
    ASSERT_TRUE(WaitFor([&] { return dlg->Workflow().Clock().Running(); }, 2s));

    // Disconnecting ends it.
    dlg->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsDisconnecting(); }));
    // After the disconnect neither the clock nor the worker runs.
    EXPECT_FALSE(dlg->Workflow().Clock().Running());
    EXPECT_FALSE(dlg->WorkerRunning());
}

TEST_F(ClockPageTest, SynchroniseSendsTheComputersTimeOfTheMomentOfWriting) {
    // The probe's clock is a year behind.
    ASSERT_NO_FATAL_FAILURE(
        ConnectAndRead(Profile("logger", {{"\"offsetSeconds\": 0", "\"offsetSeconds\": -31536000"}})));
    CClockPage* pPage = ClockPage();
    ASSERT_TRUE(pPage);
    Sheet()->SetActivePage(pPage);
    EXPECT_NE(pPage->DatePicker()->date(), QDate::currentDate());

    // Pressing Synchronise puts the page into its synchronise mode and marks the tab.
    QTest::mouseClick(pPage->SynchroniseButton(), Qt::LeftButton);
    EXPECT_EQ(pPage->Mode(), CClockPage::CLOCK_SYNCHRONISE);
    ASSERT_TRUE(WaitFor([&] { return Tab(pPage) == QStringLiteral("Clock *"); }));
    // The time of pressing is kept so that the check below can show it is not the time sent.
    const ZELP2DATETIMESTRUCT pressed = CProbeWorkflows::LocalNow();
    // Waiting 2.2 s puts at least two seconds between pressing and writing, so their second fields
    // differ.
    QTest::qWait(2200);

    const std::size_t nFrom = Transcript().size();
    const QDateTime writeStart = QDateTime::currentDateTime();
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    EXPECT_EQ(WriteCommands(nFrom), std::vector<std::string>{"T"});
    const auto sets = Requests("T", nFrom);
    ASSERT_EQ(sets.size(), 1u);
    const auto& p = sets[0].payload;
    ASSERT_EQ(p.size(), 8u);
    // The payload is 'T', the year as two big-endian bytes, then month, day, hour, minute and
    // second.
    const QDateTime sent(QDate((p[1] << 8) | p[2], p[3], p[4]), QTime(p[5], p[6], p[7]));
    // The time sent must lie between one second before and two seconds after the start of the
    // write.
    EXPECT_LE(writeStart.secsTo(sent), 2) << sent.toString().toStdString();
    EXPECT_GE(writeStart.secsTo(sent), -1) << sent.toString().toStdString();
    // The second differs from the one at pressing, so the time sent was taken when the write ran.
    EXPECT_NE(sent.time().second(), pressed.bySecond);
    // The page follows the probe again, which now keeps the computer's time.
    EXPECT_EQ(pPage->Mode(), CClockPage::CLOCK_PROBE);
    EXPECT_EQ(Tab(pPage), QStringLiteral("Clock"));
    // After the read the page shows the probe's clock again, now on today's date.
    EXPECT_EQ(pPage->DatePicker()->date(), QDate::currentDate());
}

TEST_F(ClockPageTest, ADateSetByHandStaysAndIsWrittenAsShown) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("logger")));
    CClockPage* pPage = ClockPage();
    ASSERT_TRUE(pPage);
    Sheet()->SetActivePage(pPage);
    // Setting the date and time by hand puts the page into its edited mode.
    pPage->DatePicker()->setDate(QDate(2030, 5, 17));
    pPage->TimePicker()->setTime(QTime(6, 7, 8));
    EXPECT_EQ(pPage->Mode(), CClockPage::CLOCK_EDITED);
    ASSERT_TRUE(WaitFor([&] { return Tab(pPage) == QStringLiteral("Clock *"); }));
    QTest::qWait(700); // the running clock goes on asking but leaves the entry alone
    EXPECT_EQ(pPage->DatePicker()->date(), QDate(2030, 5, 17));
    EXPECT_EQ(pPage->TimePicker()->time(), QTime(6, 7, 8));

    const std::size_t nFrom = Transcript().size();
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    EXPECT_EQ(WriteCommands(nFrom), std::vector<std::string>{"T"});
    const auto sets = Requests("T", nFrom);
    ASSERT_EQ(sets.size(), 1u);
    // 0x07 0xEE is 2030 in big-endian, followed by month 5, day 17 and the time 6:07:08.
    const std::vector<std::uint8_t> expected = {'T', 0x07, 0xEE, 5, 17, 6, 7, 8};
    EXPECT_EQ(sets[0].payload, expected);
    EXPECT_EQ(Tab(pPage), QStringLiteral("Clock"));
    // The read after the write shows that the probe now holds 2030.
    EXPECT_EQ(pPage->DatePicker()->date().year(), 2030);
}

TEST_F(ClockPageTest, TheIntervalIsWrittenAloneWithinItsRange) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("logger")));
    CClockPage* pPage = ClockPage();
    ASSERT_TRUE(pPage);
    CDurationCombo* pBox = pPage->IntervalBox();
    EXPECT_EQ(pBox->currentText(), QStringLiteral("15 minutes")); // the profile's 900 seconds

    // Entries outside 10 s to 7 days less an hour are brought into the range.
    const struct {
        // Worked bounds: 10 s is the minimum, and 7 days less an hour is 604800 - 3600 = 601200 s,
        // the value that 200 hours is cut down to.
        const char* szTyped;
        std::uint32_t dwSeconds;
    } kCases[] = {{"5 seconds", 10}, {"200 hours", 601200}, {"2 hours", 7200}};
    Sheet()->SetActivePage(pPage);
    for (const auto& test : kCases) {
        pBox->setEditText(QString::fromLatin1(test.szTyped));
        // Commit applies the typed text, and GetValue then returns the seconds after they are
        // brought into range.
        pBox->Commit();
        EXPECT_EQ(pBox->GetValue(), test.dwSeconds) << test.szTyped;
    }
    ASSERT_TRUE(WaitFor([&] { return Tab(pPage) == QStringLiteral("Clock *"); }));

    const std::size_t nFrom = Transcript().size();
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    EXPECT_EQ(WriteCommands(nFrom), std::vector<std::string>{"I"});
    const auto sets = Requests("I", nFrom);
    ASSERT_EQ(sets.size(), 1u);
    // The interval follows the command letter as a big-endian 32-bit value.
    EXPECT_EQ(Be32(sets[0].payload, 1), 7200u);
    // After the read the box shows 7200 s as "2 hours".
    EXPECT_EQ(pBox->currentText(), QStringLiteral("2 hours"));
    EXPECT_EQ(Tab(pPage), QStringLiteral("Clock"));
}

// A logger that uploads is warned before a sampling interval under two minutes is written; the
// answer decides whether the write goes on.
TEST_F(ClockPageTest, AShortIntervalOfAnUploadingLoggerIsWrittenOnlyAfterTheWarning) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("logger")));
    CClockPage* pPage = ClockPage();
    ASSERT_TRUE(pPage);
    // The exact warning text is searched for in the log.
    const std::string warning = "Sample intervals of less than 2 minutes may result in a loss of readings if "
                                "the Internet connection time exceeds the sample interval.";
    const struct {
        // 60 and 90 s are under two minutes and draw the warning; 120 s does not.
        const char* szTyped;
        std::uint32_t dwSeconds;
        bool bWarned;
    } kCases[] = {{"1 minute", 60, true}, {"90 seconds", 90, true}, {"2 minutes", 120, false}};
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.szTyped);
        Sheet()->SetActivePage(pPage);
        pPage->IntervalBox()->setEditText(QString::fromLatin1(test.szTyped));
        pPage->IntervalBox()->Commit();
        // The log and transcript sizes are taken before each write, so each case looks only at
        // what its own write produced.
        const std::size_t nLogFrom = LogText().size();
        const std::size_t nFrom = Transcript().size();
        ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
        const std::string log = LogText().substr(nLogFrom);
        EXPECT_EQ(log.find(warning) != std::string::npos, test.bWarned) << log;
        // Without a display the box takes its default, OK, and the interval is written.
        const auto sets = Requests("I", nFrom);
        ASSERT_EQ(sets.size(), 1u);
        // Each case writes its interval, warned or not.
        EXPECT_EQ(Be32(sets[0].payload, 1), test.dwSeconds);
    }
}

// A probe without a clock (the analog profile sets only its interval) shows no made-up date.
TEST_F(ClockPageTest, AProbeWithoutAClockShowsNoDate) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("analog")));
    CClockPage* pPage = ClockPage();
    ASSERT_TRUE(pPage);
    ASSERT_FALSE(pPage->ClockSupported());
    // Both pickers show "No clock" instead of a date or time.
    EXPECT_EQ(pPage->DatePicker()->text(), QStringLiteral("No clock"));
    EXPECT_EQ(pPage->TimePicker()->text(), QStringLiteral("No clock"));
    EXPECT_FALSE(pPage->DatePicker()->isEnabled());
    // The interval is still read and shown although the clock is not.
    EXPECT_EQ(pPage->IntervalBox()->currentText(), QStringLiteral("1 minute"));
    EXPECT_EQ(Tab(pPage), QStringLiteral("Clock"));
    Sheet()->SetActivePage(pPage);
    // Saves a screenshot of the window one directory above the binary directory.
    EXPECT_TRUE(dlg->grab().save(
        QDir(QStringLiteral(VENDRIX_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("clock-no-clock.png"))));
}

// The logger page's schedule counts with the interval the Clock page shows, before it is written.
TEST_F(ClockPageTest, TheLoggerScheduleFollowsTheEditedInterval) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("logger")));
    CClockPage* pClock = ClockPage();
    CLoggerPage* pLogger = Page<CLoggerPage>();
    ASSERT_TRUE(pClock && pLogger);
    Sheet()->SetActivePage(pClock);
    // The interval is committed on the Clock page but not written to the probe.
    pClock->IntervalBox()->setEditText(QStringLiteral("10 minutes"));
    pClock->IntervalBox()->Commit();
    Sheet()->SetActivePage(pLogger);
    auto* pCount = pLogger->findChild<QLineEdit*>(QStringLiteral("idc%1").arg(CLoggerPage::IDC_SAMPLE_COUNT));
    ASSERT_TRUE(pCount);
    // 144 readings at 600 s each take 86400 s, so the summary reads "every 1 day".
    pCount->setText(QStringLiteral("144"));
    EXPECT_EQ(pLogger->SummaryText(), QStringLiteral("Probe will upload 144 readings every 1 day "));
    EXPECT_TRUE(dlg->grab().save(
        QDir(QStringLiteral(VENDRIX_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("logger-schedule.png"))));
}

// ---- Analog outputs ----

TEST(OutputDetail, LinesPlaceTheErrorLevelBesideTheLimitItLiesBeyond) {
    // A current output class spanning 4 to 20 mA gives the output kind the detail lines use for
    // their units.
    PROBECLASSSTRUCT probeClass;
    probeClass.dwOutputType = OUTPUT_TYPE_CURRENT;
    probeClass.outputRange = {'I', 4.0, 20.0};
    const OUTPUTKINDSTRUCT current = OUTPUTKINDSTRUCT::FromClass(probeClass);
    SENSOROPINFOSTRUCT output;
    // Output 2 maps sensor 130, from 0 to 50 in calibrated units, onto 4 to 20 mA.
    output.byOutput = 2;
    output.byAddress = 130;
    output.fLowerCalib = 0.0f;
    output.fLowerValue = 4.0f;
    output.fUpperCalib = 50.0f;
    output.fUpperValue = 20.0f;

    // With the error level at 3.5 mA, below the 4 mA lower limit, the error line follows the lower
    // limit line.
    output.fErrorValue = 3.5f;
    // The second argument picks the unit: 3 gives Deg here and 5 gives mm/10cm below.
    EXPECT_EQ(
        CDetail::LinesFor(output, 3, current),
        (QStringList{"Output Channel: 2", "Sensor Address: 130", "Upper Limit:     50.000 Deg = 20.00 mA",
                     "Lower Limit:      0.000 Deg = 4.00 mA", "Error level =  3.50 mA",
                     " All calibrated values outside these limits will be clipped to the limit Currents"}));
    // At 21 mA, above the 20 mA upper limit, the error line moves up beside the upper limit, to
    // index 2.
    output.fErrorValue = 21.0f;
    EXPECT_EQ(CDetail::LinesFor(output, 3, current).at(2), QStringLiteral("Error level = 21.00 mA"));
    // 12 mA lies between the limits, so the line becomes a message that the level must lie outside
    // them.
    output.fErrorValue = 12.0f;
    // Address 0 is shown as the total moisture instead of as a sensor address.
    output.byAddress = 0;
    const QStringList between = CDetail::LinesFor(output, 5, current);
    EXPECT_EQ(between.at(1), QStringLiteral("Sensors: Total Moisture"));
    EXPECT_EQ(between.at(2), QStringLiteral("Upper Limit:     50.000 mm/10cm = 20.00 mA"));
    EXPECT_EQ(between.at(4),
              QStringLiteral("The  'error'  current = 12.00,  but must be below the lower current, "
                             "or above the upper current settings"));
}

class AnalogPageTest : public SettingsPageTest {
protected:
    // Page lookups are made per call, so they follow the pages the window currently holds.
    CAnalogOPPage* OutputPage() const { return Page<CAnalogOPPage>(); }
    COutputListCtrl* List() const { return OutputPage()->List(); }
    // The analog probe as shipped: 4-20 mA outputs with the error levels of a current loop (3.6 mA
    // below the lower limit, 21 mA above the upper one).
    std::string Profile() { return SimProfile("analog"); }
    // Commits a text into a cell as the in-place editor would; false when the list refused it.
    bool Enter(int nRow, int nColumn, const QString& text) {
        // The row is selected first, as it would be before a user's edit.
        List()->selectRow(nRow);
        // A false return means the cell cannot be edited at all.
        if (!List()->StartEditing(nRow, nColumn))
            return false;
        // SetWindowText puts the text into the open editor as if it had been typed.
        CCheckDirtyBase::SetWindowText(List()->Editor(), text);
        const bool bTaken = List()->EndEditing();
        // On refusal the edit is cancelled, so the next case starts with no edit open.
        if (!bTaken)
            List()->CancelEditing();
        return bTaken;
    }
};

TEST_F(AnalogPageTest, ColumnsAndRowsShowTheProbesCurrentOutputs) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile()));
    ASSERT_TRUE(OutputPage());
    COutputListCtrl* pList = List();
    // There are eight columns; the two Value and mA pairs are told apart by the header bands
    // checked next.
    const QStringList titles = {"Out #", "Sensor", "Value", "mA", "Value", "mA", "mA", "Detail"};
    for (int nColumn = 0; nColumn < COutputListCtrl::COLUMN_COUNT; ++nColumn)
        EXPECT_EQ(pList->ColumnTitle(nColumn), titles.at(nColumn));
    int nFirst = 0;
    int nLast = 0;
    // HeaderBand returns the band title over a column and sets the first and last columns the band
    // spans.
    EXPECT_EQ(pList->HeaderBand(COutputListCtrl::COL_UPPER_OUTPUT, nFirst, nLast),
              QStringLiteral("Upper Limit"));
    EXPECT_EQ(nFirst, COutputListCtrl::COL_UPPER_VALUE);
    EXPECT_EQ(pList->HeaderBand(COutputListCtrl::COL_ERROR, nFirst, nLast), QStringLiteral("Error"));

    // The analog profile holds four outputs, one row each.
    ASSERT_EQ(pList->RowCount(), 4);
    // Row 1 of the profile: output 1, sensor 1, 0 -> 4 mA, 60 -> 20 mA, error 3.6 mA as the probe holds
    // it, not rounded to a level inside the limits.
    const QStringList row = {"1", "1", "0.00", "4.00", "60.00", "20.00", "3.60"};
    for (int nColumn = 0; nColumn < row.size(); ++nColumn)
        EXPECT_EQ(pList->ItemText(0, nColumn), row.at(nColumn)) << nColumn;
    EXPECT_EQ(Tab(OutputPage()), QStringLiteral("Analog Outputs"));
    Sheet()->SetActivePage(OutputPage());
    // Saves a screenshot of the page in front one directory above the binary directory.
    EXPECT_TRUE(dlg->grab().save(
        QDir(QStringLiteral(VENDRIX_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("analog-outputs.png"))));
}

TEST_F(AnalogPageTest, ARecordOfAnotherFormatIsNotShown) {
    // SettingsPageTest::Profile is named in full because the fixture's own Profile() hides the
    // base overload. Output 3's record is given format 22, while the writes in a later test carry
    // 23.
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(
        SettingsPageTest::Profile("analog", {{"{\"output\": 3,", "{\"output\": 3, \"recordFormat\": 22,"}})));
    ASSERT_TRUE(OutputPage());
    // Output 3's row is left out, leaving outputs 1, 2 and 4 in three rows.
    ASSERT_EQ(List()->RowCount(), 3);
    EXPECT_EQ(List()->ItemText(0, COutputListCtrl::COL_OUTPUT), QStringLiteral("1"));
    EXPECT_EQ(List()->ItemText(1, COutputListCtrl::COL_OUTPUT), QStringLiteral("2"));
    EXPECT_EQ(List()->ItemText(2, COutputListCtrl::COL_OUTPUT), QStringLiteral("4"));
    EXPECT_EQ(Tab(OutputPage()), QStringLiteral("Analog Outputs"));
}

TEST_F(AnalogPageTest, EachEditIsCheckedAgainstTheRangeAndTheRow) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile()));
    ASSERT_TRUE(OutputPage());
    Sheet()->SetActivePage(OutputPage());
    using C = COutputListCtrl;
    // Any current must lie in the range 3.50 to 22.00 mA.
    const QString range =
        QStringLiteral("This current is outside the range of the probe.\nThe expected range is "
                       "3.50 to 22.00 mA.");
    const QString error = QStringLiteral(
        "The  'error'  current setting must be below the lower current, or above the upper current settings");
    const QString sensor = QStringLiteral("This sensor address does not exist in the probe. It should be "
                                          "either zero, or a valid sensor address.");
    // Row 0: sensor 1, 0 -> 4 mA, 60 -> 20 mA, error 3.6 mA. The cases run in order on the same row.
    const struct {
        // The cases build on each other. Once the upper level is 18.4, an error level of 19 lies
        // above it. Once the lower level is 3.5, an upper level of 3.5 is refused for not
        // exceeding it, and an error level of 3.5 for equalling it, since the error level must lie
        // strictly outside the limits.
        int nColumn;
        const char* szText;
        const char* szShown; // null: refused with the message
        QString message;
    } kCases[] = {
        // The error levels a current loop signals with, low and high, keep their decimals.
        {C::COL_ERROR, "21", "21.00", {}},
        {C::COL_ERROR, "3.5", "3.50", {}},
        {C::COL_ERROR, "3.6", "3.60", {}},
        {C::COL_UPPER_OUTPUT, "18.4", "18.40", {}},
        {C::COL_ERROR, "19", "19.00", {}},             // above the upper level
        {C::COL_LOWER_OUTPUT, "3.5", "3.50", {}},      // exactly the minimum
        {C::COL_LOWER_OUTPUT, "3.49", nullptr, range}, // just below it
        {C::COL_UPPER_OUTPUT, "22.01", nullptr, range},
        {C::COL_UPPER_OUTPUT, "3.5", nullptr,
         QStringLiteral("The upper current must be greater than the lower current.")},
        {C::COL_ERROR, "3.5", nullptr, error}, // equal to the lower level
        {C::COL_ERROR, "25", nullptr, range},
        {C::COL_SENSOR, "255", "255", {}}, // not configured, but allowed
        {C::COL_SENSOR, "9", nullptr, sensor},
        {C::COL_SENSOR, "0", "0", {}},
        {C::COL_LOWER_VALUE, "-1", nullptr, QStringLiteral("This value must not be negative")},
        {C::COL_LOWER_VALUE, "70", nullptr,
         QStringLiteral("The upper calibrated value must be greater then the lower calibrated value")},
        {C::COL_UPPER_VALUE, "45.5", "45.50", {}},
    };
    // Each case first asks CellRule for its message and then commits the same text through the
    // editor; the two results must agree.
    for (const auto& test : kCases) {
        SCOPED_TRACE(std::string(test.szText) + " in column " + std::to_string(test.nColumn));
        QString text = QString::fromLatin1(test.szText);
        const QString message = List()->CellRule(0, test.nColumn, text);
        // The cell's text before the edit is what a refusal must leave in place.
        const QString before = List()->ItemText(0, test.nColumn);
        const bool bTaken = Enter(0, test.nColumn, QString::fromLatin1(test.szText));
        if (test.szShown) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_TRUE(bTaken);
            EXPECT_EQ(List()->ItemText(0, test.nColumn).toStdString(), test.szShown);
        } else {
            EXPECT_EQ(message, test.message);
            EXPECT_FALSE(bTaken);
            EXPECT_EQ(List()->ItemText(0, test.nColumn), before);
        }
    }
}

TEST_F(AnalogPageTest, AWriteSendsEveryRowWithTheChangeAndMarksThemWritten) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile()));
    CAnalogOPPage* pPage = OutputPage();
    ASSERT_TRUE(pPage);
    Sheet()->SetActivePage(pPage);
    // Row 1 is output 2; only its upper level changes, to 18 mA.
    ASSERT_TRUE(Enter(1, COutputListCtrl::COL_UPPER_OUTPUT, QStringLiteral("18")));
    ASSERT_TRUE(WaitFor([&] { return Tab(pPage) == QStringLiteral("Analog Outputs *"); }));

    const std::size_t nFrom = Transcript().size();
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    // All four rows are sent, one A each, although only one changed.
    EXPECT_EQ(WriteCommands(nFrom), (std::vector<std::string>{"A", "A", "A", "A"}));
    const auto writes = Requests("A", nFrom);
    ASSERT_EQ(writes.size(), 4u);
    // Count 4, format 23, output 2, sensor 2, then error, lower value, lower level, upper value, upper level.
    EXPECT_EQ(writes[1].payload.at(1), 4);
    EXPECT_EQ(writes[1].payload.at(2), 23);
    EXPECT_EQ(writes[1].payload.at(3), 2);
    // The upper level float starts at byte 21. 'A', count, format, output and sensor fill bytes 0
    // to 4, and the four floats before it fill bytes 5 to 20. Output 1 still sends 20 mA.
    EXPECT_FLOAT_EQ(BeFloat(writes[1].payload, 21), 18.0f);
    EXPECT_FLOAT_EQ(BeFloat(writes[0].payload, 21), 20.0f);
    // Each sent row is reported with one output-written event.
    EXPECT_EQ(messages.Count(EV_OUTPUT_WRITTEN), 4u);
    EXPECT_EQ(List()->ItemText(1, COutputListCtrl::COL_UPPER_OUTPUT), QStringLiteral("18.00"));
    EXPECT_EQ(Tab(pPage), QStringLiteral("Analog Outputs"));
}

TEST_F(AnalogPageTest, AnOutputTheProbeRefusesIsReportedAndKeptAsAnEdit) {
    // The simulator is set to reject output 2's record.
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SettingsPageTest::Profile(
        "analog", {{"{\"output\": 2,", "{\"output\": 2, \"rejectWrite\": true,"}})));
    CAnalogOPPage* pPage = OutputPage();
    ASSERT_TRUE(pPage);
    Sheet()->SetActivePage(pPage);
    // Output 2's sensor is changed to 3 so the page has a change to write.
    ASSERT_TRUE(Enter(1, COutputListCtrl::COL_SENSOR, QStringLiteral("3")));
    // Clearing the messages leaves only this write's events.
    messages.Clear();
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    // The written events carry outputs 1, 3 and 4; output 2 is missing.
    EXPECT_EQ(messages.Params(EV_OUTPUT_WRITTEN), (std::vector<std::intptr_t>{1, 3, 4}));
    EXPECT_NE(LogText().find("Output 2 was rejected, the configuration may not be compatible."),
              std::string::npos)
        << LogText();
    // The refused edit survives the read that follows, still marked as a change the probe lacks.
    EXPECT_EQ(List()->ItemText(1, COutputListCtrl::COL_SENSOR), QStringLiteral("3"));
    ASSERT_TRUE(WaitFor([&] { return Tab(pPage) == QStringLiteral("Analog Outputs *"); }));
    // The page's record keeps the refused address 3.
    EXPECT_EQ(pPage->Record().aOutputs.at(1).byAddress, 3);
}

TEST_F(AnalogPageTest, ARowBreakingARuleKeepsThePageAndStopsTheWrite) {
    // A probe holding an error level of 25 mA, beyond what its outputs can drive.
    ASSERT_NO_FATAL_FAILURE(
        ConnectAndRead(SettingsPageTest::Profile("analog", {{"\"error\": 21.0,", "\"error\": 25.0,"}})));
    CAnalogOPPage* pPage = OutputPage();
    ASSERT_TRUE(pPage);
    Sheet()->SetActivePage(pPage);
    // Nothing changed: the page may be left as the probe holds it.
    Sheet()->SetActivePage(0);
    // With nothing changed, the sheet can move to the Configuration page even though the stored
    // error level breaks the rule.
    EXPECT_EQ(Sheet()->GetActivePage(), Page<CConfigurationPage>());

    Sheet()->SetActivePage(pPage);
    // After an edit in the same row, the page keeps the sheet on itself, so leaving fails.
    ASSERT_TRUE(Enter(0, COutputListCtrl::COL_UPPER_VALUE, QStringLiteral("55")));
    Sheet()->SetActivePage(0);
    EXPECT_EQ(Sheet()->GetActivePage(), pPage);

    const std::size_t nFrom = Transcript().size();
    dlg->OnWriteButton();
    // 300 ms pass without any setting command being sent.
    QTest::qWait(300);
    EXPECT_TRUE(WriteCommands(nFrom).empty());
    EXPECT_NE(
        LogText().find("An error current is outside the range of the probe (which is 3.50 to 22.00 mA),"),
        std::string::npos)
        << LogText();
}

} // namespace
