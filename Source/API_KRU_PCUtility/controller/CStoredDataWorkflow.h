#pragma once

// The worker side of the logger page's "Delete Readings": the probe is told to delete its stored
// data files (operation 39 with token 0). A probe still busy deleting answers "not yet" (a done
// answer without a result), so the operation is repeated until the probe says it is done or the run
// flag is cleared. Reports only through the session's listener: the progress text
// IDS_DELETING_DATA_FILES before each attempt, then OnDataDeleteFinished (true when the files were
// deleted, false when the worker was stopped or a failure was reported).

class CProbeSession;

class CStoredDataWorkflow {
public:
    explicit CStoredDataWorkflow(CProbeSession& session) : m_session(session) {}
    CStoredDataWorkflow(const CStoredDataWorkflow&) = delete;
    CStoredDataWorkflow& operator=(const CStoredDataWorkflow&) = delete;

    // Worker thread. True when the probe deleted its files.
    bool DeleteWorker();

private:
    CProbeSession& m_session;
};
