#pragma once

// The clock page's running clock on the window's side. While the clock page is the active page of
// a connected, idle probe with a clock, a worker asks the probe for its clock four times a second
// and the page shows what it hears. The worker holds the probe as a query does: the periodic check
// waits, and any workflow the user starts replaces it; when that workflow ends with the clock page
// still in front, the clock runs again. Leaving the page or disconnecting stops it. The write's
// clock and interval results go to the page too.

#include <memory>

#include "controller/CProbeListener.h"

class CPropertyPageBase;
class CWorkflowHost;
enum class ESessionState;

class CClockController : public CProbeListener {
public:
    explicit CClockController(CWorkflowHost& host);
    ~CClockController();
    CClockController(const CClockController&) = delete;
    CClockController& operator=(const CClockController&) = delete;

    // The clock page became the active page; nothing starts unless the window is idle.
    void Start(CPropertyPageBase* pPage);
    // The clock page was left: the worker ends and the periodic check takes over again.
    void Stop();
    bool Running() const;

    void OnStateChanged(ESessionState eOld, ESessionState eNew);
    // The running clock's readings and end, and the write's clock and interval results.
    void OnClockRead(const ZELP2DATETIMESTRUCT& dateTime) override;
    void OnClockRefreshEnded(int nRun) override;
    void OnClockSet(bool bSet) override;
    void OnIntervalSet(bool bSet) override;

private:
    // After a workflow that replaced the running clock: runs it again when the clock page is still
    // the active page.
    void Resume();

    CWorkflowHost& m_host;
    bool m_bRunning = false;
    bool m_bResumeAfter = false; // another workflow replaced the running clock
    int m_nRun = 0;              // number of the latest run
};
