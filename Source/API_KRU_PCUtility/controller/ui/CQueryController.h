#pragma once

// Sensor queries on the window's side: the sensor test page's live readings and the configuration
// page's raw counts. It starts and stops the query worker, routes the worker's readings and the end
// of the query to the page that asked, and keeps the window's command buttons disabled while a
// query runs. The workflow controller owns it and the window reaches it through that controller.

#include <QPointer>
#include <cstdint>

#include "controller/QUERYREQUESTSTRUCT.h"

class CMainDlg;
class CPropertyPageBase;
class CWindowEvent;
class CWorkflowController;

class CQueryController {
public:
    CQueryController(CMainDlg& dlg, CWorkflowController& workflow);
    CQueryController(const CQueryController&) = delete;
    CQueryController& operator=(const CQueryController&) = delete;

    // The worker's readings and the end of the query go to the page that asked (pTarget) through
    // its OnWorkerMessage; a page deleted meanwhile receives nothing. A query gives way to any
    // other worker the window starts; the page is then told that its query ended.
    // False while the window cannot start one (not connected, another workflow running).
    bool MayStartQuery() const;
    void StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pTarget);
    // Gently: the worker ends after the current cycle and the page hears the end from it. Does not
    // wait for the worker, so the window stays responsive while the probe finishes the cycle.
    void StopQuery();
    void StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pTarget);
    bool QueryRunning() const { return m_bQueryRunning; }
    // A query operation that failed (rejected, unsupported, cancelled time-out, driver error):
    // the page that started it hears at once that its query ended.
    void AbortQueryOperation(int nOperation);
    // Another worker replaces the query's (the old worker has been stopped): readings still queued
    // are dropped and the page is told that its query ended. The command buttons are left to
    // whoever ended the query.
    void EndQuery();

    // The query worker's messages; false for others.
    bool HandleMessage(const CWindowEvent& event);

private:
    // Both kinds of query: refused ones end at once for their page; a started one disables the
    // window's commands until the worker's last message.
    bool Begin(CPropertyPageBase* pTarget);
    void OnQueryMessage(const CWindowEvent& event);
    void SendQueryEnded(CPropertyPageBase* pPage);
    // A new query replaces a running one: the old worker is stopped; its page hears that its
    // query ended unless it is the page that asks again.
    void TakeOverQuery(CPropertyPageBase* pNewTarget);
    void DropQueuedMessages();

    CMainDlg& m_dlg;
    CWorkflowController& m_workflow;
    QPointer<CPropertyPageBase> m_pQueryTarget;
    bool m_bQueryRunning = false;
};
