#pragma once

// The commands of vendrix-cli. Each prints its result (text, or one JSON object with --json) on
// standard output, failures also on standard error, and returns the exit status: 0 only when every
// step succeeded.

#include "CCliOptions.h"
#include "CJsonText.h"

#include "model/CConfigDiff.h"

#include <atomic>
#include <string>
#include <vector>

class CCliLog;
class CCliProbe;

// What a restore did to one probe: the report of restore and of each probe of a fleet.
struct PROBERUNSTRUCT {
    std::string strPort;
    std::string strSerial;
    std::string strFile; // the configuration file restored
    bool bOk = false;
    std::string strResult; // "ok", "dry run", "not kept", "failed"
    bool bIdentityKept = false;
    std::string strBackup; // the automatic backup taken before the write
    std::vector<CONFIGDIFFSTRUCT> changes;
    std::vector<CONFIGDIFFSTRUCT> notKept; // strCurrent: written, strFile: what the probe kept
    std::vector<CONFIGDIFFSTRUCT> written; // sent, and held by the probe when it was read back
    std::vector<std::string> astrNotes;
    std::vector<std::string> astrErrors;
};

class CCliCommands {
public:
    CCliCommands(const CLIOPTIONSSTRUCT& options, CCliLog& log) : m_options(options), m_log(log) {}

    int Run();

    // Set from a signal handler: the probe being served stops at once and no further one starts.
    static void Interrupt();

private:
    int Ports();
    int Identify();
    int Backup();
    int Diff();
    int Restore();
    int Revert();
    int RevertList();
    int Fleet();

    // Connects, reporting a failure into run; false when nothing more can be done.
    bool Open(CCliProbe& probe, const std::string& strPort, PROBERUNSTRUCT& run);
    // Reads every page; false when the probe could not be read.
    bool ReadAll(CCliProbe& probe, PROBERUNSTRUCT& run);
    // An empty file name reverts: to the backup of --backup, else to the newest one no revert made;
    // the backup this run takes is then marked as a revert's.
    PROBERUNSTRUCT RestoreOnto(const std::string& strPort, const std::string& strFile, bool bDryRun,
                               bool bWithIdentity);

    // An error of ours (the sink reports the probe's own): kept, logged, and shown unless --json.
    void AddError(PROBERUNSTRUCT& run, const std::string& strText) const;

    // Every JSON report starts with the command it answers.
    CJsonObject Report() const;
    // A restore's report, added to json (a command's report, or a fleet's entry for one probe).
    CJsonObject RunJson(const PROBERUNSTRUCT& run, CJsonObject json) const;
    void PrintRun(const PROBERUNSTRUCT& run) const;

    const CLIOPTIONSSTRUCT& m_options;
    CCliLog& m_log;
};
