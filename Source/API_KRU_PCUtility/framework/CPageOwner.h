#pragma once

// What the pages and the confirmation dialog may ask of the window that owns the settings sheet:
// this narrow interface and nothing else. The main window implements it; the framework stays free
// of the controller's classes, and tests can supply a small owner of their own.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CProbeDriver;
class CPropertyPageBase;
struct APNSETTINGSSTRUCT;
struct QUERYREQUESTSTRUCT;

class CPageOwner {
public:
    virtual ~CPageOwner() = default;

    // True while a probe is connected; pages only trace their activation then.
    virtual bool IsProbeConnected() const { return false; }

    // A line for the diagnostic log (the log file, when one is open).
    virtual void LogDiagnostic(const QString& text) { static_cast<void>(text); }

    // Sensor queries a page starts: the sensor test page's live readings and the configuration
    // page's raw counts. The readings and the query's end reach pPage as typed calls; a query that
    // cannot start ends at once the same way.
    virtual bool MayStartQuery() const { return false; }
    virtual void StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pPage) {
        static_cast<void>(request);
        static_cast<void>(pPage);
    }
    virtual void StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pPage) {
        static_cast<void>(byAddress);
        static_cast<void>(pPage);
    }
    // Gently: the running query ends after its current cycle.
    virtual void StopQuery() {}

    // The clock page's sampling interval in seconds, for the logger page's schedule summary; none
    // when the probe has no clock page or its interval was not read.
    virtual std::optional<std::uint32_t> SamplingInterval() const { return std::nullopt; }
    // The logger page's answer to whether the probe will upload its readings (false without one).
    virtual bool LoggerWillUpload() const { return false; }

    // The logger page's "Delete Readings": the probe's stored data files are deleted on the worker
    // while the window's commands wait; the status line tells how it went.
    virtual void StartDeleteReadings() {}
    // The connected probe's driver, for what differs between the families (none: no probe, the
    // pages then behave as for ZELP2).
    virtual const CProbeDriver* ProbeDriver() const { return nullptr; }
    // The test page's request: to a probe that takes command text strCommand is sent as a command,
    // otherwise abyPayload is the whole request payload. The answer reaches pPage when the
    // worker reports it. False when nothing was started (the page then waits for no answer).
    virtual bool StartTestMessage(const std::vector<std::uint8_t>& abyPayload, const std::string& strCommand,
                                  CPropertyPageBase* pPage) {
        static_cast<void>(abyPayload);
        static_cast<void>(strCommand);
        static_cast<void>(pPage);
        return false;
    }

    // "Show Page" of an APN confirmation: runs before the page is looked up. A running modem session
    // holds the modem page in front; the owner asks before it ends one. False: the page stays.
    virtual bool OnApnShowPage() { return true; }

    // "Show Page" of an APN confirmation made pPage the active page; the owner lets the network
    // page bring its command strings up to date when pPage is that page.
    virtual void OnApnPageShown(CPropertyPageBase* pPage) { static_cast<void>(pPage); }

    // The clock page's running clock: it runs while that page is in front and the probe is idle.
    virtual void StartClockRefresh(CPropertyPageBase* pPage) { static_cast<void>(pPage); }
    virtual void StopClockRefresh() {}

    // --- the Modem page ---

    // The probe traffic of the modem page, one worker at a time: starting one stops the running
    // one, except that an open session's worker takes its sends and its close itself. The
    // workers' reports reach pPage.
    enum EModemWork {
        MODEM_OPEN,    // polls the modem's port until stopped
        MODEM_SEND,    // writes strCommand to the modem, then polls as MODEM_OPEN
        MODEM_CLOSE,   // telemetry off and the probe's cancel
        SERVER_UPLOAD, // the stored readings go to the server now
        SERVER_TEST,   // a test of the connection to the destination server
        SERVER_CANCEL, // ends a running upload or test
    };
    // False when nothing was started (no probe, or the window is going away).
    virtual bool StartModemWork(EModemWork eWork, const std::string& strCommand, CPropertyPageBase* pPage) {
        static_cast<void>(eWork);
        static_cast<void>(strCommand);
        static_cast<void>(pPage);
        return false;
    }
    // Stops the running modem worker, if any, and waits for its end.
    virtual void StopModemWork() {}
    // The window's probe commands (read, write, backup...) while the modem page talks to the probe.
    virtual void SetProbeCommandsEnabled(bool bEnabled) { static_cast<void>(bEnabled); }
    // A disconnect or the exit is under way: no new session or server command may start.
    virtual bool IsTimeoutPromptSuppressed() const { return false; }
    // The modem configuration file ("Mirelda.ini" or the file named on the command line).
    virtual QString ModemConfigFile() const { return {}; }
    // Open sessions start the legacy way ("/legacy-opensession").
    virtual bool LegacyOpenSession() const { return false; }

    // What the modem page's buttons depend on besides the page itself.
    struct MODEMCONTEXTSTRUCT {
        bool bOvin = false;
        bool bVOR = false;
        bool bUrlPresent = false; // the logger page's destination URL is not empty
        bool bUrlClean = false;   // ... and holds what was last loaded
    };
    virtual MODEMCONTEXTSTRUCT ModemContext() const { return {}; }
    // Checks the logger page's destination URL before a server command; false after telling why.
    virtual bool ValidateDestinationUrl() { return false; }

    // The network page's command strings: false when there is no network page; otherwise the CID,
    // PDP type and APN they hold (any of them may be empty).
    virtual bool CommandStringApn(APNSETTINGSSTRUCT& values) const {
        static_cast<void>(values);
        return false;
    }
    // Whether applying these values would change any command string.
    virtual bool WouldApnChange(const APNSETTINGSSTRUCT& values) const {
        static_cast<void>(values);
        return false;
    }
    // An APN session settled on an APN: the command strings follow it, the user confirms, and the
    // probe receives them. bApnNotRead: the user entered the APN (none was read from the modem).
    virtual void UpdateCommandStringsApn(const APNSETTINGSSTRUCT& values, bool bApnNotRead) {
        static_cast<void>(values);
        static_cast<void>(bApnNotRead);
    }
};
