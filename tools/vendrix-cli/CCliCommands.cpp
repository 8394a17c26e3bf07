/*
 * Runs the tool's commands against probes: listing serial ports, identifying a probe, backing its
 * settings up to a file, comparing a probe with a file, restoring a file onto one or many probes,
 * and reverting to an automatic backup. Run picks the command by name; each probe command builds a
 * CCliProbe, registers its abort flag through a CAbortScope, connects with Open and reads with
 * ReadAll, then answers either as one JSON object line on stdout or as plain text. Restore, revert
 * and fleet share RestoreOnto, which loads and checks the file, prepares the write, saves an
 * automatic backup, writes, reads back and verifies. AddError keeps each error in the run's record
 * and the log and, outside JSON mode, prints it to stderr. Interrupt sets a global flag that later
 * steps check and raises the abort flag of the probe being served.
 */
#include "CCliCommands.h"

#include "CCliLog.h"
#include "CCliProbe.h"
#include "CJsonText.h"
#include "CSerialPortList.h"

#include "controller/CFailureText.h"
#include "controller/CProbeDriver.h"
#include "controller/CRestoreFileCheck.h"
#include "controller/CRestoreWrite.h"
#include "controller/CSafeWrite.h"
#include "controller/ProbeConfigGroups.h"
#include "model/CBackupHistory.h"
#include "model/CBackupStore.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"
#include "model/CForeignFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include <unistd.h>

namespace {

// Set by Interrupt and never cleared in this code: after it, Open reports "Interrupted." for a
// failed connect, each new CAbortScope aborts its probe at once, and Fleet serves no further port.
std::atomic<bool> g_bInterrupted{false};
// The abort flag of the probe being served, for the signal handler.
std::atomic<std::atomic<bool>*> g_pAbort{nullptr};

// Registers a probe's abort flag while it is served.
class CAbortScope {
public:
    // The flag is published before g_bInterrupted is checked, so an interrupt that came before
    // this scope still aborts the new probe, and one that comes after the store reaches the flag
    // through g_pAbort.
    explicit CAbortScope(CCliProbe& probe) {
        g_pAbort.store(&probe.AbortFlag());
        if (g_bInterrupted.load())
            probe.AbortFlag().store(true);
    }
    // Each command declares the scope after its probe, so the scope ends first and Interrupt stops
    // reaching the flag before the probe goes; copying is deleted so that no second destructor
    // clears the registration.
    ~CAbortScope() { g_pAbort.store(nullptr); }
    CAbortScope(const CAbortScope&) = delete;
    CAbortScope& operator=(const CAbortScope&) = delete;
};

// Flushes after every write so each line shows at once, also when stdout is a pipe read by another
// program.
void Out(const std::string& strText) {
    std::fputs(strText.c_str(), stdout);
    std::fflush(stdout);
}

// A field's value: a number where it is one, otherwise the text shown.
std::string ValueJson(const std::string& strText, const std::string& strNumber) {
    // For example a field with strNumber "12.5" goes in raw as 12.5, while a field with an empty
    // strNumber goes in as its quoted text.
    return strNumber.empty() ? CJsonText::Quote(strText) : strNumber;
}

// One difference; strFirst and strSecond name its two sides.
std::string DiffJson(const CONFIGDIFFSTRUCT& diff, const char* pszFirst, const char* pszSecond) {
    // The current side always comes first under pszFirst; callers name the sides "probe"/"file",
    // "wrote"/"kept" or "before"/"after".
    return CJsonObject()
        .Text("page", diff.strPage)
        .Text("field", diff.strField)
        .Raw(pszFirst, ValueJson(diff.strCurrent, diff.strCurrentNumber))
        .Raw(pszSecond, ValueJson(diff.strFile, diff.strFileNumber))
        .TextOrNull("unit", diff.strUnit)
        .Str();
}

// Each difference becomes one JSON object, and the list holds them in the order given.
std::string DiffsJson(const std::vector<CONFIGDIFFSTRUCT>& diffs, const char* pszFirst,
                      const char* pszSecond) {
    std::vector<std::string> astrDiffs;
    for (const CONFIGDIFFSTRUCT& diff : diffs)
        astrDiffs.push_back(DiffJson(diff, pszFirst, pszSecond));
    return CJsonText::List(astrDiffs);
}

// The firmware field lists one version per line.
std::vector<std::string> FirmwareVersions(const PROBEIDENTITYSTRUCT& identity) {
    std::vector<std::string> astrVersions;
    const std::string strText = identity.VersionText();
    // For "a\r\nb" the first pass takes "a" and moves nStart to 3, the second finds no separator,
    // takes "b" and ends; a trailing "\r\n" leaves nStart equal to the size, so no empty last
    // entry is added, and an empty text gives an empty list.
    for (std::size_t nStart = 0; nStart < strText.size();) {
        // A missing separator gives npos, which the min turns into the end of the text so the last
        // version is taken whole.
        const std::size_t nEnd = std::min(strText.find("\r\n", nStart), strText.size());
        astrVersions.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 2;
    }
    return astrVersions;
}

// The address as the probe is addressed: a number, or over SDI-12 its character; null when the
// address cannot be shown.
std::string AddressJson(const PROBEIDENTITYSTRUCT& identity, int nInterfaceClass) {
    const std::string strText = identity.AddressText(nInterfaceClass);
    if (strText.empty())
        return "null";
    // A numeric address is written from wAddress itself, not from the text, so the JSON carries it
    // as a number.
    if (CProbeDriver::For(identity).CharacterAddress() || nInterfaceClass == INTERFACE_SDI12)
        return CJsonText::Quote(strText);
    return std::to_string(identity.wAddress);
}

// A configuration file named on the command line is read once before connecting, so that a wrong
// path or a broken file costs no read of the probe.
bool CheckFileToRead(const std::string& strFile, std::string& strError) {
    // A plain reader with no probe values only proves the file can be read; LoadFile reads it
    // again after the probe is read.
    CConfigurationReader reader;
    if (reader.Load(strFile))
        return true;
    strError = reader.ErrorText();
    return false;
}

// Where a backup is to go: a folder that exists and may be written, and a name that is not a folder.
bool CheckFileToWrite(const std::string& strFile, std::string& strError) {
    namespace fs = std::filesystem;
    std::error_code error;
    // An empty name, a name ending in a slash and an existing folder are all refused; the
    // error_code overload keeps a failed lookup from throwing.
    if (strFile.empty() || strFile.back() == '/' || fs::is_directory(fs::path(strFile), error)) {
        strError = "Cannot back up to " + strFile + ": it names a folder, not a file.";
        return false;
    }
    // A bare name such as "probe.cfg" has no parent path, so the current folder "." is checked.
    const fs::path folder =
        fs::path(strFile).has_parent_path() ? fs::path(strFile).parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) {
        strError = "Cannot back up to " + strFile + ": the folder " + folder.string() + " does not exist.";
        return false;
    }
    // Write permission lets a file be created in the folder and search permission lets it be
    // reached; errno from the failed access call goes into the message.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        strError = "Cannot back up to " + strFile + ": the folder " + folder.string() +
                   " cannot be written (" + std::strerror(errno) + ").";
        return false;
    }
    return true;
}

// Only the field names are kept, in the order of the differences.
std::vector<std::string> FieldNames(const std::vector<CONFIGDIFFSTRUCT>& diffs) {
    std::vector<std::string> astrNames;
    for (const CONFIGDIFFSTRUCT& diff : diffs)
        astrNames.push_back(diff.strField);
    return astrNames;
}

// UDP is checked first, so a probe reached over UDP is reported as "udp" whatever its driver says.
std::string LinkName(const PROBEIDENTITYSTRUCT& identity) {
    if (identity.bUdp)
        return "udp";
    if (CProbeDriver::For(identity).OverSdi12())
        return "sdi12";
    return "serial";
}

// Page names come in the order of PROBECONFIG_GROUPS.
std::vector<std::string> PageNames(const PROBEPROFILESTRUCT& profile) {
    std::vector<std::string> astrNames;
    // The address is no page of its own: the window shows it with the probe.
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS)
        if (group.eGroup != PROBECONFIG_ADDRESS && profile.HasGroup(group.eGroup))
            astrNames.push_back(group.Page());
    return astrNames;
}

} // namespace

// The stderr line is prefixed with the run's port, or with the tool's name when the run has none
// yet, as for fleet-wide errors; in JSON mode the error is only in the reply's "errors" list and
// the log.
void CCliCommands::AddError(PROBERUNSTRUCT& run, const std::string& strText) const {
    run.astrErrors.push_back(strText);
    m_log.Line(strText);
    if (!m_options.bJson)
        std::fprintf(stderr, "%s: %s\n", run.strPort.empty() ? "vendrix-cli" : run.strPort.c_str(),
                     strText.c_str());
}

// Every JSON reply starts from this object, so each line says which command made it.
CJsonObject CCliCommands::Report() const {
    CJsonObject json;
    json.Text("command", m_options.strCommand);
    return json;
}

// Only atomic loads and stores: the global flag is set first, then the flag of the probe currently
// registered, if any.
void CCliCommands::Interrupt() {
    g_bInterrupted.store(true);
    if (std::atomic<bool>* pAbort = g_pAbort.load())
        pAbort->store(true);
}

// An unknown command gives EXIT_USAGE without any message from here.
int CCliCommands::Run() {
    const std::string& strCommand = m_options.strCommand;
    if (strCommand == "ports")
        return Ports();
    if (strCommand == "identify")
        return Identify();
    if (strCommand == "backup")
        return Backup();
    if (strCommand == "diff")
        return Diff();
    if (strCommand == "restore")
        return Restore();
    if (strCommand == "revert")
        return Revert();
    if (strCommand == "fleet")
        return Fleet();
    return CCliOptions::EXIT_USAGE;
}

// --- ports ---

int CCliCommands::Ports() {
    // Lists ports only; no probe is opened.
    const std::vector<SERIALPORTSTRUCT> ports = CSerialPortList::Find();
    if (m_options.bJson) {
        std::vector<std::string> astrPorts;
        for (const SERIALPORTSTRUCT& port : ports)
            astrPorts.push_back(CJsonObject()
                                    .Text("device", port.strDevice)
                                    .TextOrNull("driver", port.strDriver)
                                    .TextOrNull("usbName", port.strUsbName)
                                    .TextOrNull("usbId", port.strUsbId)
                                    .TextOrNull("usbSerial", port.strUsbSerial)
                                    .Raw("byId", CJsonText::TextList(port.astrById))
                                    .Str());
        // The empty errors list keeps the same keys as the other commands' replies.
        Out(Report()
                .Text("result", "ok")
                .Raw("ports", CJsonText::List(astrPorts))
                .Raw("errors", CJsonText::List({}))
                .Str() +
            "\n");
        return CCliOptions::EXIT_OK;
    }
    if (ports.empty())
        Out("No serial ports found.\n");
    for (const SERIALPORTSTRUCT& port : ports) {
        std::string strLine = port.strDevice;
        // The USB name with its id in brackets is preferred, the driver in parentheses otherwise;
        // the byId links follow, indented.
        if (!port.strUsbName.empty())
            strLine += "  " + port.strUsbName + " [" + port.strUsbId + "]";
        else if (!port.strDriver.empty())
            strLine += "  (" + port.strDriver + ")";
        Out(strLine + "\n");
        for (const std::string& strLink : port.astrById)
            Out("    " + strLink + "\n");
    }
    return CCliOptions::EXIT_OK;
}

// --- shared steps ---

bool CCliCommands::Open(CCliProbe& probe, const std::string& strPort, PROBERUNSTRUCT& run) {
    // The port is recorded first, so every error below names it, even when no connect request can
    // be built.
    run.strPort = strPort;
    CONNECTREQUESTSTRUCT request;
    std::string strError;
    if (!CCliOptions::ConnectRequest(strPort, m_options, request, strError)) {
        AddError(run, strError);
        return false;
    }
    m_log.Line("Connecting to " + strPort);
    const bool bConnected = probe.Connect(request);
    // The serial is taken whether or not the connect worked, so a failed run may still carry
    // whatever identity was read.
    run.strSerial = probe.Profile().identity.strSerialNumber;
    if (!bConnected) {
        // The sink's failures become the run's errors; a message of its own is added only for an
        // interrupt or when the sink gave none.
        run.astrErrors = probe.Sink().Failures();
        if (g_bInterrupted.load())
            AddError(run, "Interrupted.");
        else if (run.astrErrors.empty())
            AddError(run, "Could not connect to the probe on " + strPort + ".");
        return false;
    }
    return true;
}

// Unlike Open, the sink's failures are appended to errors already in the run, and the general
// message is added only when the run still has none.
bool CCliCommands::ReadAll(CCliProbe& probe, PROBERUNSTRUCT& run) {
    if (probe.Read())
        return true;
    for (const std::string& strFailure : probe.Sink().Failures())
        run.astrErrors.push_back(strFailure);
    if (run.astrErrors.empty())
        AddError(run, "The probe's settings could not be read.");
    return false;
}

namespace {

// The file read with the probe's values as the starting values, as the window's restore reads it.
bool LoadFile(const std::string& strFile, const PROBEPROFILESTRUCT& profile, const PROBECONFIGSTRUCT& values,
              CONFIGFILESTRUCT& file, CCliLog& log, std::string& strError,
              std::array<int, SECTION_COUNT>* pDataLines = nullptr) {
    // The probe's settings, as a file, and the plan's bOvin and bVOR flags are given to the
    // reader; its log lines are passed on even when loading fails.
    CConfigurationReader reader(ProbeSettingsAsFile(values), profile.plan.bOvin, profile.plan.bVOR);
    const bool bLoaded = reader.Load(strFile);
    for (const std::string& strLine : reader.LogLines())
        log.Line(strLine);
    if (!bLoaded) {
        strError = reader.ErrorText();
        return false;
    }
    file = reader.Configuration();
    // Data lines per section are filled only when the caller asks; RestoreOnto hands them to
    // CRestoreFileCheck.
    if (pDataLines != nullptr)
        for (int i = 0; i < SECTION_COUNT; ++i)
            (*pDataLines)[static_cast<std::size_t>(i)] = reader.DataLine(static_cast<ESection>(i));
    return true;
}

} // namespace

// --- identify ---

int CCliCommands::Identify() {
    // The first argument is the port.
    CCliProbe probe(m_log, m_options.astrArgs[0], m_options.bJson);
    CAbortScope scope(probe);
    PROBERUNSTRUCT run;
    const bool bOk = Open(probe, m_options.astrArgs[0], run);
    const PROBEPROFILESTRUCT& profile = probe.Profile();
    const PROBEIDENTITYSTRUCT& identity = profile.identity;
    // The profile is used after Disconnect; it stays in the probe object, which lives to the end
    // of the method.
    probe.Disconnect();
    if (m_options.bJson) {
        CJsonObject json = Report();
        json.Text("port", run.strPort).Text("result", bOk ? "ok" : "failed");
        // The reply keeps one shape: on success every key has a value, on failure the same keys
        // are null or empty lists.
        if (bOk) {
            // The name only where the name map gives the probe another name than its type.
            json.TextOrNull("serial", identity.strSerialNumber)
                .TextOrNull("type", identity.strIdentification)
                .TextOrNull("name", profile.strDisplayName != identity.strIdentification
                                        ? profile.strDisplayName
                                        : std::string())
                .Raw("address", AddressJson(identity, profile.probeClass.nInterfaceClass))
                .Raw("firmware", CJsonText::TextList(FirmwareVersions(identity)))
                .Text("link", LinkName(identity));
            // A baud of 0 means none is known: null in JSON and left out of the text line.
            if (identity.dwBaud != 0)
                json.Number("baud", identity.dwBaud);
            else
                json.Null("baud");
            json.Number("capabilities", identity.dwCapabilities)
                .Raw("pages", CJsonText::TextList(PageNames(profile)));
        } else {
            for (const char* pszKey : {"serial", "type", "name", "address"})
                json.Null(pszKey);
            json.Raw("firmware", CJsonText::List({})).Null("link").Null("baud").Null("capabilities");
            json.Raw("pages", CJsonText::List({}));
        }
        json.Raw("errors", CJsonText::TextList(run.astrErrors));
        Out(json.Str() + "\n");
    } else if (bOk) {
        std::string strFirmware = identity.VersionText();
        // Each "\r\n" becomes ", ": "1.0\r\n2.0" prints as "1.0, 2.0"; the search goes on from the
        // replaced position.
        for (std::size_t nPos = 0; (nPos = strFirmware.find("\r\n", nPos)) != std::string::npos;)
            strFirmware.replace(nPos, 2, ", ");
        Out("Port:          " + run.strPort + "\n");
        Out("Type:          " + identity.strIdentification + "\n");
        // As in JSON, the name is shown only where it differs from the type.
        if (profile.strDisplayName != identity.strIdentification)
            Out("Name:          " + profile.strDisplayName + "\n");
        Out("Serial number: " + identity.strSerialNumber + "\n");
        Out("Address:       " + identity.AddressText(profile.probeClass.nInterfaceClass) + "\n");
        Out("Firmware:      " + strFirmware + "\n");
        Out("Link:          " + LinkName(identity) +
            (identity.dwBaud != 0 ? ", " + std::to_string(identity.dwBaud) + " baud" : std::string()) + "\n");
        std::string strPages;
        for (const std::string& strPage : PageNames(profile))
            strPages += (strPages.empty() ? "" : ", ") + strPage;
        Out("Pages:         " + strPages + "\n");
    }
    return bOk ? CCliOptions::EXIT_OK : CCliOptions::EXIT_FAILED;
}

// --- backup ---

int CCliCommands::Backup() {
    const std::string& strPort = m_options.astrArgs[0];
    const std::string& strFile = m_options.astrArgs[1];
    CCliProbe probe(m_log, strPort, m_options.bJson);
    CAbortScope scope(probe);
    PROBERUNSTRUCT run;
    std::string strError;
    // The target is checked before connecting; a bad path is recorded and the probe is never
    // opened.
    bool bOk = CheckFileToWrite(strFile, strError);
    if (!bOk)
        AddError(run, strError);
    // Short-circuit: Open runs only when the path passed, ReadAll only after a connect.
    bOk = bOk && Open(probe, strPort, run) && ReadAll(probe, run);
    if (bOk) {
        CConfigurationWriter writer;
        // The file is built from the settings just read, with the probe's profile.
        const CONFIGFILESTRUCT config = CProbeConfigPlan::Backup(probe.Profile(), probe.Values());
        bOk = writer.Save(strFile, config);
        if (bOk) {
            m_log.Line("Configuration backed up to " + strFile);
        } else {
            AddError(run, "Backup to " + strFile + " failed: " + writer.ErrorText());
        }
    }
    // Disconnect runs on every path, before any output.
    probe.Disconnect();
    if (m_options.bJson)
        Out(Report()
                .Text("port", strPort)
                .TextOrNull("serial", run.strSerial)
                .Text("file", strFile)
                .Text("result", bOk ? "ok" : "failed")
                .Raw("errors", CJsonText::TextList(run.astrErrors))
                .Str() +
            "\n");
    else if (bOk)
        Out("Backed up probe " + run.strSerial + " to " + strFile + "\n");
    return bOk ? CCliOptions::EXIT_OK : CCliOptions::EXIT_FAILED;
}

// --- diff ---

int CCliCommands::Diff() {
    const std::string& strPort = m_options.astrArgs[0];
    const std::string& strFile = m_options.astrArgs[1];
    CCliProbe probe(m_log, strPort, m_options.bJson);
    CAbortScope scope(probe);
    PROBERUNSTRUCT run;
    std::string strFileSerial;
    std::string strError;
    // A broken file fails here without any talk to the probe.
    bool bOk = CheckFileToRead(strFile, strError);
    if (!bOk)
        AddError(run, strError);
    bOk = bOk && Open(probe, strPort, run) && ReadAll(probe, run);
    if (bOk) {
        CONFIGFILESTRUCT file;
        // The second load starts from the values just read, unlike the check above.
        bOk = LoadFile(strFile, probe.Profile(), probe.Values(), file, m_log, strError);
        if (bOk) {
            // The file's serial is empty when the file has no probe section.
            strFileSerial = file.probe ? file.probe->strSerial : std::string();
            // The probe's settings are the first side and the file the second; the probe's
            // character-address setting is passed so addresses are compared the way the probe uses
            // them.
            run.changes = CConfigDiff::Compare(CProbeConfigPlan::Backup(probe.Profile(), probe.Values()),
                                               file, probe.Profile().CharacterAddress());
        } else {
            AddError(run, strError);
        }
    }
    probe.Disconnect();
    // Three results: "failed", "same" when no field differs, and "different" otherwise.
    const char* pszResult = !bOk ? "failed" : run.changes.empty() ? "same" : "different";
    if (m_options.bJson) {
        Out(Report()
                .Text("port", strPort)
                .TextOrNull("serial", run.strSerial)
                .Text("file", strFile)
                .TextOrNull("fileSerial", strFileSerial)
                .Text("result", pszResult)
                .Raw("differences", DiffsJson(run.changes, "probe", "file"))
                .Raw("errors", CJsonText::TextList(run.astrErrors))
                .Str() +
            "\n");
    } else if (bOk) {
        // A file without a serial also differs from the probe's, and is shown as "(unknown)".
        if (strFileSerial != run.strSerial)
            Out("The file belongs to probe " +
                (strFileSerial.empty() ? std::string("(unknown)") : strFileSerial) + "; this is probe " +
                run.strSerial + ".\n");
        if (run.changes.empty())
            Out(std::string(CConfigDiff::NO_DIFFERENCES_TEXT) + "\n");
        for (const CONFIGDIFFSTRUCT& diff : run.changes)
            Out(CConfigDiff::PreviewLine(diff) + "\n");
    }
    // A failure gives EXIT_TROUBLE; otherwise the exit code tells same from different.
    if (!bOk)
        return CCliOptions::EXIT_TROUBLE;
    return run.changes.empty() ? CCliOptions::EXIT_SAME : CCliOptions::EXIT_DIFFERENT;
}

// --- restore and fleet ---

PROBERUNSTRUCT CCliCommands::RestoreOnto(const std::string& strPort, const std::string& strFileGiven,
                                         bool bDryRun, bool bWithIdentity) {
    // The result starts as "failed", so every early return reports failure; bOk is set true only
    // for a dry run, a run with nothing to write, or a verified write.
    PROBERUNSTRUCT run;
    run.strResult = "failed";
    CCliProbe probe(m_log, strPort, m_options.bJson);
    CAbortScope scope(probe);
    if (!Open(probe, strPort, run))
        return run;
    if (!ReadAll(probe, run))
        return run;
    const PROBEPROFILESTRUCT& profile = probe.Profile();

    // Nothing is loaded onto a probe that takes no settings: its stand-in values are not a state.
    if (!profile.Driver().TakesSettings()) {
        // A probe whose driver takes no settings is left as it is.
        AddError(run, PROBEIDENTITYSTRUCT::READ_ONLY_TEXT);
        return run;
    }

    // No file: a revert, to a backup found before this run adds one.
    std::string strFile = strFileGiven;
    // An empty file name is what Revert passes.
    const bool bRevert = strFile.empty();
    if (bRevert) {
        const CBackupStore store;
        if (!m_options.strBackup.empty()) {
            // A name without a slash is looked up in the probe's backup folder: "x.cfg" becomes
            // that folder plus "/x.cfg"; a name with a slash is used as it is.
            strFile = m_options.strBackup.find('/') == std::string::npos
                          ? store.FolderOf(run.strSerial) + "/" + m_options.strBackup
                          : m_options.strBackup;
        } else {
            const CONFIGFILESTRUCT now = CProbeConfigPlan::Backup(profile, probe.Values());
            // The backups are listed with the probe's present configuration alongside its serial.
            const std::vector<BACKUPENTRYSTRUCT> entries = CBackupHistory::List(store, run.strSerial, &now);
            const std::optional<std::size_t> choice = CBackupHistory::DefaultChoice(entries);
            if (!choice) {
                AddError(run, "There is no automatic backup of probe " + run.strSerial + " to revert to.");
                return run;
            }
            // Without a --backup name, the history's default entry is used, and a revert with no
            // default fails.
            strFile = entries[*choice].strPath;
        }
        run.astrNotes.push_back("Reverting to the backup " + strFile);
    }
    run.strFile = strFile;

    m_log.Line("Restoring the configuration from " + strFile + " to probe " + run.strSerial);
    CONFIGFILESTRUCT file;
    std::string strError;
    std::array<int, SECTION_COUNT> anDataLines{};
    // The data lines start at zero and are filled only if the file loads.
    if (!LoadFile(strFile, profile, probe.Values(), file, m_log, strError, &anDataLines)) {
        AddError(run, "The configuration was not restored: " + strError);
        return run;
    }
    // A foreign file only adds a note; it does not stop the restore.
    if (const std::string strForeign = CForeignFile::Warning(strFile); !strForeign.empty()) {
        run.astrNotes.push_back(strForeign);
        m_log.Line(strForeign);
    }
    // The window's restore refuses a file by the same rules; a dry run says what the write would.
    // The identity as the write will take it: another probe's logger ID is not this one's to check.
    CONFIGFILESTRUCT taken = file;
    // Only the copy is changed for the check; Prepare below gets the file as loaded, with
    // bWithIdentity.
    CBackupRestore::KeepProbeIdentity(taken, profile.identity.strSerialNumber,
                                      CProbeConfigPlan::LoggerId(probe.Values()), profile.identity.wAddress,
                                      bWithIdentity);
    const std::vector<std::string> astrProblems = CRestoreFileCheck::Problems(
        taken, anDataLines, profile, probe.Values(), probe.Sink().DepthEditable());
    // Every problem is reported before returning, so one run shows them all.
    for (const std::string& strProblem : astrProblems)
        AddError(run, "The configuration was not restored: " + strProblem);
    if (!astrProblems.empty())
        return run;
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, probe.Values(), file, bWithIdentity,
                                                           false, probe.Sink().DepthEditable());
    run.changes = plan.changes;
    run.bIdentityKept = plan.bIdentityKept;
    run.astrNotes.insert(run.astrNotes.end(), plan.astrNotes.begin(), plan.astrNotes.end());
    for (const std::string& strNote : plan.astrNotes)
        m_log.Line(strNote);
    // The planned changes go to the log, or the no-differences text when there are none.
    if (plan.changes.empty())
        m_log.Line(CConfigDiff::NO_DIFFERENCES_TEXT);
    for (const CONFIGDIFFSTRUCT& diff : plan.changes)
        m_log.Line(CConfigDiff::PreviewLine(diff));

    // A dry run stops after the preview: no automatic backup is saved and nothing is written.
    if (bDryRun) {
        run.bOk = true;
        run.strResult = "dry run";
        return run;
    }
    // With nothing to write, the run succeeds without a backup or a write.
    if (!plan.HasWrite()) {
        run.bOk = true;
        run.strResult = "ok";
        m_log.Line("Nothing to write.");
        return run;
    }

    // No write without a way back: the probe's configuration as read is saved first.
    CBackupStore store;
    // The backup holds the configuration as read; on a revert the reverted-to file is passed
    // along, and the current time dates the backup.
    const SAFEBACKUPSTRUCT backup = CSafeWrite::BackUp(store, run.strSerial, plan.current,
                                                       bRevert ? strFile : std::string(), std::time(nullptr));
    // Without a saved backup the probe is not written at all.
    if (!backup.bSaved) {
        AddError(run, "The probe was not written: its automatic backup failed. " + backup.strError);
        return run;
    }
    run.strBackup = backup.strPath;
    m_log.Line("Automatic backup saved to " + run.strBackup);
    // Marked, so that the next revert offers what came before this one rather than undoing it.
    if (backup.bRevertMarked)
        run.astrNotes.push_back(CBackupHistory::RevertText(CBackupHistory::RevertOf(run.strBackup)) + " (" +
                                run.strBackup + ")");
    else if (bRevert)
        m_log.Line(backup.strMarkError);

    // The sink's failures build up over the connect and reads, so only those added by the write
    // are copied: with 2 before and 3 after, only the entry at index 2 is taken.
    const std::size_t nFailuresBeforeWrite = probe.Sink().Failures().size();
    const bool bWritten = probe.Write(plan.request, plan.applied.sensors.aSensors);
    for (std::size_t i = nFailuresBeforeWrite; i < probe.Sink().Failures().size(); ++i)
        run.astrErrors.push_back(probe.Sink().Failures()[i]);
    const REJECTEDITEMSSTRUCT rejected = probe.Sink().Rejected();
    // Sensors and outputs the probe refused each get their own error line.
    if (const std::string strRejected = CFailureText::RejectedItems(rejected.abySensors, true, true);
        !strRejected.empty())
        AddError(run, strRejected);
    if (const std::string strRejected = CFailureText::RejectedItems(rejected.abyOutputs, false, true);
        !strRejected.empty())
        AddError(run, strRejected);

    // The verified write: what the probe holds now against what was written.
    const std::size_t nFailuresBefore = probe.Sink().Failures().size();
    // Only failures added after nFailuresBefore are copied, as for the write.
    if (!probe.Read()) {
        for (std::size_t i = nFailuresBefore; i < probe.Sink().Failures().size(); ++i)
            run.astrErrors.push_back(probe.Sink().Failures()[i]);
        AddError(run, "The probe could not be read back after the write.");
        return run;
    }
    // Refused sensors are passed as a list, refused outputs only as whether there were any.
    const WRITEREFUSEDSTRUCT refused{rejected.abySensors, !rejected.abyOutputs.empty()};
    // Both sides come from the values read back: the expected configuration from them together
    // with the applied values and the request's groups, the actual one from them alone.
    const WRITECHECKSTRUCT check = CSafeWrite::Check(
        CSafeWrite::Expected(CProbeConfigPlan::BackupSource(probe.Profile(), probe.Values()),
                             CProbeConfigPlan::BackupSource(probe.Profile(), plan.applied),
                             plan.request.dwGroups),
        CProbeConfigPlan::Backup(probe.Profile(), probe.Values()), plan.request, refused,
        profile.CharacterAddress());
    run.notKept = check.notKept;
    // The fields written are the planned changes that the check found kept.
    run.written = CSafeWrite::Kept(plan.changes, plan.request, refused, check);
    for (const std::string& strLine : check.astrLines)
        m_log.Line(strLine);
    // Success needs a write reported done, no field left not kept and no error anywhere in the
    // run, refused items included.
    run.bOk = bWritten && run.notKept.empty() && run.astrErrors.empty();
    // "not kept" wins over "failed" when both hold.
    run.strResult = run.bOk ? "ok" : !run.notKept.empty() ? "not kept" : "failed";
    m_log.Line(run.bOk ? "Configuration restored and verified."
                       : "The restore did not go through completely.");
    return run;
}

// The object comes by value: Restore and Revert pass the command's report, while Fleet passes an
// empty object for each probe in its list.
CJsonObject CCliCommands::RunJson(const PROBERUNSTRUCT& run, CJsonObject json) const {
    return json.Text("port", run.strPort)
        .TextOrNull("serial", run.strSerial)
        .TextOrNull("file", run.strFile)
        .Text("result", run.strResult)
        .Bool("identityKept", run.bIdentityKept)
        .TextOrNull("backup", run.strBackup)
        .Raw("changes", DiffsJson(run.changes, "probe", "file"))
        .Raw("fieldsWritten", CJsonText::TextList(FieldNames(run.written)))
        .Raw("fieldsNotKept", DiffsJson(run.notKept, "wrote", "kept"))
        .Raw("notes", CJsonText::TextList(run.astrNotes))
        .Raw("errors", CJsonText::TextList(run.astrErrors));
}

// An unknown serial prints as "?".
void CCliCommands::PrintRun(const PROBERUNSTRUCT& run) const {
    std::string strText = "Probe " + (run.strSerial.empty() ? std::string("?") : run.strSerial) + " on " +
                          run.strPort + ": " + run.strResult + "\n";
    for (const std::string& strNote : run.astrNotes)
        strText += "  " + strNote + "\n";
    // The no-differences line needs no changes and no errors, and either success or a serial read,
    // so a run that never reached a probe does not claim the probe matched.
    if (run.changes.empty() && (run.bOk || !run.strSerial.empty()) && run.astrErrors.empty())
        strText += std::string("  ") + CConfigDiff::NO_DIFFERENCES_TEXT + "\n";
    for (const CONFIGDIFFSTRUCT& diff : run.changes)
        strText += "  " + CConfigDiff::PreviewLine(diff) + "\n";
    if (!run.strBackup.empty())
        strText += "  Automatic backup: " + run.strBackup + "\n";
    for (const CONFIGDIFFSTRUCT& diff : run.notKept)
        strText += "  Not kept: " + CConfigDiff::NotKeptLine(diff) + "\n";
    Out(strText);
}

// The file is checked before connecting; on failure the run is filled by hand so the reply has the
// same shape as a real run.
int CCliCommands::Restore() {
    const std::string& strPort = m_options.astrArgs[0];
    const std::string& strFile = m_options.astrArgs[1];
    PROBERUNSTRUCT run;
    std::string strError;
    if (CheckFileToRead(strFile, strError)) {
        run = RestoreOnto(strPort, strFile, m_options.bDryRun, m_options.bWithIdentity);
    } else {
        run.strFile = strFile;
        run.strResult = "failed";
        AddError(run, "The configuration was not restored: " + strError);
        // The port is set after AddError, so the stderr line carries the tool's name as its
        // prefix.
        run.strPort = strPort;
    }
    if (m_options.bJson)
        Out(RunJson(run, Report()).Str() + "\n");
    else
        PrintRun(run);
    return run.bOk ? CCliOptions::EXIT_OK : CCliOptions::EXIT_FAILED;
}

// The probe is read to learn its serial and present configuration, which the history listing
// needs.
int CCliCommands::RevertList() {
    const std::string& strPort = m_options.astrArgs[0];
    CCliProbe probe(m_log, strPort, m_options.bJson);
    CAbortScope scope(probe);
    PROBERUNSTRUCT run;
    std::vector<BACKUPENTRYSTRUCT> entries;
    std::optional<std::size_t> choice;
    const bool bOk = Open(probe, strPort, run) && ReadAll(probe, run);
    if (bOk) {
        const CONFIGFILESTRUCT now = CProbeConfigPlan::Backup(probe.Profile(), probe.Values());
        // The listing covers only the probe's own serial.
        entries = CBackupHistory::List(CBackupStore(), run.strSerial, &now);
        choice = CBackupHistory::DefaultChoice(entries);
    }
    probe.Disconnect();
    if (m_options.bJson) {
        std::vector<std::string> astrEntries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            astrEntries.push_back(CJsonObject()
                                      .Text("file", entries[i].strPath)
                                      .Text("date", entries[i].strWhen)
                                      .Bool("readable", entries[i].bReadable)
                                      .TextOrNull("revertOf", entries[i].strRevertOf)
                                      .Bool("default", choice && *choice == i)
                                      .Raw("changedAfter", DiffsJson(entries[i].changes, "before", "after"))
                                      .Str());
        }
        Out(Report()
                .Text("port", strPort)
                .TextOrNull("serial", run.strSerial)
                .Text("result", bOk ? "ok" : "failed")
                .Raw("backups", CJsonText::List(astrEntries))
                .Raw("errors", CJsonText::TextList(run.astrErrors))
                .Str() +
            "\n");
    } else if (bOk) {
        if (entries.empty())
            Out("There is no automatic backup of probe " + run.strSerial + ".\n");
        // The default entry is marked with "*", each entry followed by its summary and number of
        // changes.
        for (std::size_t i = 0; i < entries.size(); ++i)
            Out(std::string(choice && *choice == i ? "* " : "  ") + entries[i].strName + "  " +
                CBackupHistory::Summary(entries[i], entries[i].changes.size()) + "\n");
    }
    return bOk ? CCliOptions::EXIT_OK : CCliOptions::EXIT_FAILED;
}

// A revert never carries the file's identity over, and the empty file name makes RestoreOnto find
// the backup.
int CCliCommands::Revert() {
    if (m_options.bList)
        return RevertList();
    const PROBERUNSTRUCT run = RestoreOnto(m_options.astrArgs[0], std::string(), m_options.bDryRun, false);
    if (m_options.bJson)
        Out(RunJson(run, Report()).Str() + "\n");
    else
        PrintRun(run);
    return run.bOk ? CCliOptions::EXIT_OK : CCliOptions::EXIT_FAILED;
}

int CCliCommands::Fleet() {
    const std::string& strFile = m_options.astrArgs[0];
    // The first argument is the file and every further one a port.
    const std::size_t nProbes = m_options.astrArgs.size() - 1;
    std::vector<std::string> astrRuns;
    std::size_t nOk = 0;
    PROBERUNSTRUCT fleet; // the errors of the fleet as a whole
    std::string strError;
    // A file that cannot be read stops the loop before any port, since the loop runs only while
    // the fleet has no errors.
    if (!CheckFileToRead(strFile, strError))
        AddError(fleet, "No probe was served: " + strError);
    for (std::size_t i = 1; i < m_options.astrArgs.size() && fleet.astrErrors.empty(); ++i) {
        const std::string& strPort = m_options.astrArgs[i];
        PROBERUNSTRUCT run;
        // After an interrupt, each remaining port is still reported, as failed, without being
        // opened.
        if (g_bInterrupted.load()) {
            run.strPort = strPort;
            run.strResult = "failed";
            AddError(run, "Not served: the run was interrupted.");
        } else {
            // Identity always stays with its probe: one file, many loggers.
            run = RestoreOnto(strPort, strFile, m_options.bDryRun, false);
        }
        if (run.bOk)
            ++nOk;
        // In JSON each run is gathered into one reply at the end; in text each run is printed as
        // soon as it is done.
        if (m_options.bJson)
            astrRuns.push_back(RunJson(run, CJsonObject()).Str());
        else
            PrintRun(run);
    }
    // For example 2 good runs out of 3 ports is not all ok, so the command fails.
    const bool bAllOk = nOk == nProbes;
    if (m_options.bJson) {
        Out(Report()
                .Text("file", strFile)
                .Text("result", bAllOk ? "ok" : "failed")
                .Number("probesOk", static_cast<long long>(nOk))
                .Raw("probes", CJsonText::List(astrRuns))
                .Raw("errors", CJsonText::TextList(fleet.astrErrors))
                .Str() +
            "\n");
    }
    // The last line a technician reads: how many probes took the file.
    const std::string strCount =
        std::to_string(nOk) + " of " + std::to_string(nProbes) + (nProbes == 1 ? " probe" : " probes");
    // For the same 2 of 3 the summary reads "2 of 3 probes took the file.", or the dry-run text
    // when nothing was written.
    const std::string strSummary =
        m_options.bDryRun ? strCount + " read and compared with the file; nothing was written (dry run)."
                          : strCount + " took the file.";
    // The summary is always logged but printed only outside JSON, where the reply's probesOk
    // carries the count.
    m_log.Line(strSummary);
    if (!m_options.bJson)
        Out(strSummary + "\n");
    return bAllOk ? CCliOptions::EXIT_OK : CCliOptions::EXIT_FAILED;
}
