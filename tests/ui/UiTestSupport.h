#pragma once

// What the window tests share: waiting on the event loop for a condition, what they read back (the
// simulator's transcript of received requests and the window's log file), and a fixture that starts
// the simulator and opens the main window on its port.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CChildProcess.h"
#include "CRecordingListener.h"
#include "app/CCommandLineParser.h"
#include "framework/CPropertyPageBase.h"
#include "shell/CMessageBox.h"
#include "window/CMainDlg.h"
#include "window/CWorkflowController.h"

using namespace testsupport; // the report kinds

namespace uitest {

// Runs the event loop until the condition holds or the time is up; says whether it holds. With a
// condition that never holds it lets time pass while the window works, for checks that nothing
// happens meanwhile.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

struct REQUESTSTRUCT {
    std::string strCommand; // the leading letters of the payload
    std::vector<std::uint8_t> payload;
};

// One request per transcript line that carries a payload, in the order the probe received them.
inline std::vector<REQUESTSTRUCT> ReadTranscript(const std::string& strPath) {
    std::vector<REQUESTSTRUCT> requests;
    std::ifstream in(strPath);
    for (std::string line; std::getline(in, line);) {
        const auto pos = line.find("payload=");
        if (pos == std::string::npos)
            continue;
        REQUESTSTRUCT request;
        const std::string hex = line.substr(pos + 8);
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            request.payload.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        for (std::uint8_t by : request.payload) {
            if (!std::isalpha(by))
                break;
            request.strCommand += static_cast<char>(by);
        }
        requests.push_back(std::move(request));
    }
    return requests;
}

// The log file after the window has written every line it has queued.
inline std::string ReadLogText(CMainDlg* pDlg, const std::string& strPath) {
    if (!pDlg)
        return {};
    pDlg->LogFlush();
    QCoreApplication::sendPostedEvents(pDlg);
    QFile file(QString::fromStdString(strPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Every message box text, in order; the answers, which are logged too ("[OK]"), are left out.
class CShownMessages {
public:
    CShownMessages() {
        CMessageBox::SetLogFunction([this](const QString& text) {
            if (!text.startsWith(QLatin1Char('[')))
                m_texts << text;
        });
    }
    ~CShownMessages() { CMessageBox::SetLogFunction(nullptr); }
    CShownMessages(const CShownMessages&) = delete;
    CShownMessages& operator=(const CShownMessages&) = delete;
    QStringList Take() { return std::exchange(m_texts, {}); }

private:
    QStringList m_texts;
};

// The workers' reports as the window receives them, before it handles them: the first number of
// each, by kind.
class CWindowMessages : public testsupport::CRecordingListener {
public:
    std::vector<std::intptr_t> Params(unsigned nKind) { return Ws(nKind); }
};

// The main window against the simulator on a pseudo-terminal, in a temporary folder that holds the
// window's log and the simulator's transcript. Settings start empty so no test sees another's.
class CWindowTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QStringLiteral("Torvak"), QStringLiteral("Vendrix")).clear();
        // Every write leaves an automatic backup in the user's data folder: this test's own.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        // And what each port last connected at, in the user's state folder: this test's own too.
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
        logPath = dir.filePath(QStringLiteral("vendrix.log")).toStdString();
        transcriptPath = dir.filePath(QStringLiteral("transcript.txt")).toStdString();
    }
    void TearDown() override {
        if (dlg)
            dlg->OnExit();
        dlg.reset();
    }

    // A profile of the source tree.
    static std::string SimProfile(const std::string& name) {
        return std::string(VENDRIX_SOURCE_DIR) + "/data/sim/" + name + ".json";
    }

    // A copy of a profile with each replacement applied once (the texts must be in it).
    std::string Profile(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        std::ifstream in(SimProfile(name));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        for (const auto& [from, to] : edits) {
            const auto pos = text.find(from);
            EXPECT_NE(pos, std::string::npos) << from;
            if (pos != std::string::npos)
                text.replace(pos, from.size(), to);
        }
        const std::string path = dir.filePath(QString::fromStdString(name + "-edited.json")).toStdString();
        std::ofstream(path) << text;
        return path;
    }

    // Starts the simulator with a transcript; returns its port, or nothing when it did not come up.
    std::string StartSim(const std::string& profilePath, const std::vector<std::string>& simArgs = {}) {
        std::vector<std::string> args = {"--profile", profilePath, "--transcript", transcriptPath};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        sim = std::make_unique<CChildProcess>(); // a previous simulator ends here
        EXPECT_TRUE(sim->Start(VENDRIX_BIN_DIR "/vendrix-probe-sim", args));
        EXPECT_TRUE(sim->WaitForOutput("\n", std::chrono::seconds(5), false)) << sim->Err();
        return sim->Out().substr(0, sim->Out().find('\n'));
    }

    // The window as the command line would start it, logging to logPath; messages start afresh.
    void Open(std::vector<std::string> args) {
        args.push_back("/log:" + logPath);
        dlg = std::make_unique<CMainDlg>();
        CCommandLineParser::Parse(args, dlg->Options());
        messages.Clear();
        dlg->WatchReports(&messages);
        QCoreApplication::processEvents(); // the window's start-up
    }

    bool Connect(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        dlg->OnConnectButton();
        return WaitFor([&] { return !dlg->IsConnecting(); }, timeout) && dlg->IsConnected();
    }

    // Connects to the simulator at 9600 baud and waits for the read of all pages that follows.
    void ConnectAndRead(const std::string& profilePath = SimProfile("logger"),
                        std::vector<std::string> args = {}, const std::vector<std::string>& simArgs = {}) {
        const std::string port = StartSim(profilePath, simArgs);
        ASSERT_FALSE(port.empty());
        args.insert(args.begin(), {"/port:" + port, "/baud:9600"});
        Open(std::move(args));
        ASSERT_NO_FATAL_FAILURE(BeforeConnect());
        ASSERT_TRUE(Connect()) << LogText();
        ASSERT_TRUE(WaitFor([&] { return ReadsDone(1) && ReadSettled(); })) << LogText();
        ASSERT_NO_FATAL_FAILURE(AfterRead());
    }
    // What a fixture does with the window before it connects, e.g. show it.
    virtual void BeforeConnect() {}
    // What a fixture waits for besides the read's end before its tests go on.
    virtual bool ReadSettled() { return true; }
    // What a fixture takes from the window once it has read, e.g. the page it tests.
    virtual void AfterRead() {}

    bool Idle() { return dlg->Workflow().Running() == CWorkflowController::WORKFLOW_NONE; }
    bool ReadsDone(std::size_t nReads) { return messages.Count(EV_READ_FINISHED) >= nReads && Idle(); }
    // Waits until the given number of reads has finished and the window is idle.
    bool WaitForReads(std::size_t nReads) {
        return WaitFor([&] { return ReadsDone(nReads); });
    }

    std::string LogText() { return ReadLogText(dlg.get(), logPath); }
    std::vector<REQUESTSTRUCT> Transcript() const { return ReadTranscript(transcriptPath); }

    template <typename T> T* Control(int nId) const {
        return dlg->findChild<T*>(QStringLiteral("idc%1").arg(nId));
    }
    template <typename T> T* Page() const {
        for (CPropertyPageBase* pPage : dlg->Pages())
            if (auto* p = qobject_cast<T*>(pPage))
                return p;
        return nullptr;
    }

    QTemporaryDir dir;
    std::string logPath;
    std::string transcriptPath;
    std::unique_ptr<CChildProcess> sim;
    CWindowMessages messages; // outlives the window it watches
    std::unique_ptr<CMainDlg> dlg;
};

} // namespace uitest
