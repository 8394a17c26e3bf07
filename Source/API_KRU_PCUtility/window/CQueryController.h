#pragma once

// Sensor queries on the window's side: the sensor test page's live readings and the configuration
// page's raw counts. It starts and stops the query worker, routes the worker's readings and the end
// of the query to the page that asked, and keeps the window's command buttons disabled while a
// query runs (the session state is "querying"). The workflow controller owns it.

#include <QPointer>
#include <cstdint>

#include "controller/CProbeListener.h"
#include "controller/QUERYREQUESTSTRUCT.h"

class CPropertyPageBase;
class CWorkflowController;
class CWorkflowHost;

class CQueryController : public CProbeListener {
public:
    CQueryController(CWorkflowHost& host, CWorkflowController& workflow);
    CQueryController(const CQueryController&) = delete;
    CQueryController& operator=(const CQueryController&) = delete;

    // The worker's readings and the end of the query go to the page that asked (pTarget) as the
    // same typed calls; a page deleted meanwhile receives nothing. A query gives way to any
    // other worker the window starts; the page is then told that its query ended.
    // False while the window cannot start one (not connected, another workflow running).
    bool MayStartQuery() const;
    void StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pTarget);
    // Gently: the worker ends after the current cycle and the page hears the end from it. Does not
    // wait for the worker, so the window stays responsive while the probe finishes the cycle.
    void StopQuery();
    void StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pTarget);
    bool QueryRunning() const;
    // A query operation that failed (rejected, unsupported, cancelled time-out, driver error):
    // the page that started it hears at once that its query ended.
    void AbortQueryOperation(int nOperation);
    // The session left "querying" for another workflow or a disconnect: the query's worker is
    // stopped, readings still queued are dropped and the page is told that its query ended.
    void OnReplaced();
    // The same for a query that ends with its connection.
    void EndQuery();

    // The query worker's reports, on the window's thread.
    void OnRawReading(int nAddress, int nCount) override;
    void OnSensorTestReading(int nAddress, float fValue) override;
    void OnSensorTestTotal(float fTotal) override;
    void OnSensorTestEnded() override;
    void OnRawReadingEnded() override;

private:
    // Every kind of query: refused ones end at once for their page; a started one disables the
    // window's commands until the worker's last message. bZelp2Only: a query only a probe that
    // speaks ZELP2 answers (a single raw reading).
    bool Begin(CPropertyPageBase* pTarget, bool bZelp2Only = false);
    // The page that asked, as the listener of the query's reports; null when it is gone.
    CProbeListener* Target() const;
    // A query's last report: the window's commands come back before the page hears it.
    void OnQueryEnded();
    void SendQueryEnded(CPropertyPageBase* pPage);
    void DropQueuedMessages();

    CWorkflowHost& m_host;
    CWorkflowController& m_workflow;
    QPointer<CPropertyPageBase> m_pQueryTarget;
};
