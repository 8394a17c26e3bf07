#pragma once

// One probe served to a front end: the shared flags, the connection (CProbeSession), the one worker
// thread and every workflow, behind one typed call per job. Both front ends use it: the window starts
// jobs on the worker (StartX) and hears their reports through the listener on its own thread; the
// command-line tool runs the same jobs on its calling thread (X), where a signal's abort ends a step
// at once. What a job reads, writes and checks lives here and in the workflows, never in a front end.
//
// The driver of the connected probe is picked once, when a connect succeeds; reads, writes and
// queries go to the ZELP2 or the SDI-12 workflows by it, and jobs that need the probe's own ZELP2
// commands do nothing for a probe that does not speak them.
//
// Threads: StartX, Stop, Join, Close and the setters run on the front end's thread while no other
// StartX runs; Abort, Wake and Answer may be called at any time.

#include "controller/CClockRefreshWorker.h"
#include "controller/CControllerFlags.h"
#include "controller/CLiveValuesWorker.h"
#include "controller/CModemPortWorkflows.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CProbeDriver.h"
#include "controller/CProbeSession.h"
#include "controller/CProbeWorkflows.h"
#include "controller/CSdi12Workflows.h"
#include "controller/CServerCommandWorkflows.h"
#include "controller/CStoredDataWorkflow.h"
#include "controller/CTestMessageWorker.h"
#include "controller/CWorkerThread.h"
#include "controller/QUERYREQUESTSTRUCT.h"
#include "controller/READREQUESTSTRUCT.h"
#include "controller/SDI12QUERYREQUESTSTRUCT.h"
#include "controller/SDI12WRITEREQUESTSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "sdi12/CSdi12Link.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CProductionHooks;
class CZelp2Log;

class CProbeService {
public:
    // listener: where every job reports (on the worker's thread, or the caller's for X calls).
    // pLog: the protocol log (may be null).
    CProbeService(CProbeListener& listener, CZelp2Log* pLog);
    ~CProbeService(); // no worker outlives the service; the link closes
    CProbeService(const CProbeService&) = delete;
    CProbeService& operator=(const CProbeService&) = delete;

    // --- what is known ---

    CControllerFlags& Flags() { return m_flags; }
    const CControllerFlags& Flags() const { return m_flags; }
    // The probe as the connection knows it (the last identification's answer).
    const PROBEIDENTITYSTRUCT& Identity() const { return m_session.Identity(); }
    // The connected probe's driver, picked when the connect succeeded; ZELP2 before any connect and
    // after Close (a new connection starts with ZELP2 attempts).
    const CProbeDriver& Driver() const { return *m_pDriver.load(); }
    bool IsOpen() const { return m_session.IsOpen(); }
    // The worker: its routine runs; a thread (ended or not) is still to be joined; routines started.
    bool WorkerRunning() const { return m_worker.Running(); }
    bool HasWorker() const { return m_worker.HasThread(); }
    unsigned WorkerStarts() const { return m_worker.Starts(); }

    void SetProductionHooks(CProductionHooks* pHooks) { m_session.SetProductionHooks(pHooks); }
    // Called on the starting thread just before a job replaces whatever the worker ran (a front end
    // pauses its own timers there).
    void SetJobStartObserver(std::function<void()> fnObserver) { m_fnJobStart = std::move(fnObserver); }

    // --- control ---

    // Sets the abort flag and wakes every wait: the running step ends at once.
    void Abort() { m_session.Abort(); }
    // Wakes the worker's waits so that it looks at the flags now.
    void Wake() { m_session.Wake(); }
    // Ends the running job: gently a looping job after its item, otherwise at once; waits for it.
    // True when a worker had to be stopped or reaped.
    bool Stop(bool bGently);
    // Waits for the job's own end (a job that bounds itself), flags untouched.
    void Join() { m_worker.Join(); }
    // Closes the link (an inherited descriptor stays open); the driver goes back to ZELP2.
    void Close();
    // The answer to OnTimeoutQuestion: retry the unanswered operation, or give the job up.
    void Answer(bool bRetry);
    // Ends a query that waits on an unanswered operation at once, and otherwise after its cycle.
    void StopQuery();

    // --- jobs on the calling thread (each returns when the job has ended) ---

    // Connects and identifies; on success picks the driver. Reports OnConnectFinished.
    bool Connect(const CONNECTREQUESTSTRUCT& request);
    // Reads the groups of the request from the probe, by its driver. True when it was read (a probe
    // whose sensors are not read counts as not read).
    bool Read(const READREQUESTSTRUCT& request);
    // Writes request.write; over SDI-12 the rest of the request goes with it (its family is the
    // driver's). True when every step went through.
    bool Write(SDI12WRITEREQUESTSTRUCT request);
    // The disconnect command, for a probe that speaks ZELP2 (bounded, asks nobody).
    void Goodbye();

    // --- jobs on the worker (each stops a running job first; it reports its end as below) ---

    // Each returns the job's number; the listener hears OnWorkerEnded(number) when it has ended.
    int StartConnect(const CONNECTREQUESTSTRUCT& request);
    int StartRead(const READREQUESTSTRUCT& request);
    int StartWrite(SDI12WRITEREQUESTSTRUCT request);
    int StartAutoDetect();
    // A page's query: the ZELP2 request, or over SDI-12 the SDI-12 one (its family is the driver's).
    int StartQuery(const QUERYREQUESTSTRUCT& request, SDI12QUERYREQUESTSTRUCT sdi12);
    int StartRawReading(std::uint8_t byAddress);
    // The test page's request: ZELP2 payload bytes, or over SDI-12 the command text.
    int StartTestMessage(const std::vector<std::uint8_t>& abyPayload, const std::string& strCommand);
    // Reads the clock until stopped; its own end reports OnClockRefreshEnded(nRun).
    int StartClockRefresh(int nRun);
    int StartDeleteStoredData();
    int StartBaudChange(std::uint32_t dwBaud);
    // Timer's keep-alive: identify, then (still allowed to go on) the live values asked for.
    int StartPeriodicCheck(bool bPower, bool bBatterySolar, bool bInputs);
    int StartApnWrite(const WRITEREQUESTSTRUCT& request);
    int StartGoodbye();
    // The production group ID of a Tamlet probe; GroupIdResult() once the job was joined.
    int StartSetGroupId(std::uint64_t qwGroupId);
    ESdi12Result GroupIdResult() const { return m_eGroupIdResult.load(); }

    // The modem port session and the server commands end with OnModemWorkerEnded(number) instead.
    // A session (StartModemSession) runs on one job: it opens the modem port, then takes each
    // queued command and the close in turn, so a command costs no thread restart.
    int StartModemSession();
    // False when no session job takes requests any more (it ended or was replaced): the command or
    // the close then runs as a job of its own (StartModemSend, StartModemClose).
    bool QueueModemSend(const std::string& strCommand);
    bool QueueModemClose();
    int StartModemSend(const std::string& strCommand);
    int StartModemClose();
    int StartServerUpload();
    // strUrl: the destination the probe is to test.
    int StartServerTest(const std::string& strUrl);
    int StartServerCancel();

private:
    // Runs job on the worker, numbered, with its end report.
    int StartJob(std::function<void()> job, bool bModemEnd = false);
    // What a worker start does to the flags, for a job on the calling thread. A job on the worker
    // must not do it again: a stop that came before its thread got going would be undone.
    void BeginHere();
    bool ReadJob(const READREQUESTSTRUCT& request);
    bool WriteJob(SDI12WRITEREQUESTSTRUCT request);
    void GoodbyeJob();

    CControllerFlags m_flags;
    CProbeListener& m_listener;
    CProbeSession m_session;
    CWorkerThread m_worker;
    CProbeWorkflows m_zelp2;
    CSdi12Workflows m_sdi12;
    CLiveValuesWorker m_live;
    CTestMessageWorker m_test;
    CClockRefreshWorker m_clock;
    CStoredDataWorkflow m_storedData;
    CModemPortWorkflows m_modemPort;
    CServerCommandWorkflows m_server;
    std::atomic<const CProbeDriver*> m_pDriver;
    std::function<void()> m_fnJobStart;
    int m_nJob = 0;
    int m_nModemSessionJob = 0; // the job running a modem session, 0 once another job was started
    std::atomic<ESdi12Result> m_eGroupIdResult{SDI12_NO_ANSWER};
};
