#pragma once

// Workers that pages need outside Read, Write and the sensor queries, on the window's side: the
// live values of the power and inputs pages that timer 1's check refreshes while those pages are
// visible, and the test page's requests. It decides on the window's thread what a worker will do,
// starts it, and hands the worker's reports to the page they belong to (a page deleted meanwhile
// receives nothing).

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/CProbeListener.h"

class CPropertyPageBase;
class CWorkflowHost;

class CPageWorkerController : public CProbeListener {
public:
    explicit CPageWorkerController(CWorkflowHost& host);
    ~CPageWorkerController();
    CPageWorkerController(const CPageWorkerController&) = delete;
    CPageWorkerController& operator=(const CPageWorkerController&) = delete;

    // Starts timer 1's check of the probe; after identifying it, the check refreshes the live values
    // of the pages that are visible now.
    void StartPeriodicCheck();

    // The test page's request: over SDI-12 strCommand is sent as a command, otherwise abyPayload is
    // sent as it is. False when no request can start now (not connected, a workflow running, or
    // nothing to send); the page then waits for nothing.
    bool StartTest(const std::vector<std::uint8_t>& abyPayload, const std::string& strCommand,
                   CPropertyPageBase* pPage);
    // A test request's worker is running (its time-out is not the periodic check's).
    bool TestRunning() const { return m_bTestRunning; }

    // The workers' reports.
    void OnPowerValues(const POWERLIVESTRUCT& values) override;
    void OnInputValues(const INPUTLIVESTRUCT& values) override;
    void OnTestDataSent(const TESTRESULTSTRUCT& result) override;

private:
    CWorkflowHost& m_host;
    QPointer<CPropertyPageBase> m_pTestTarget;
    bool m_bTestRunning = false;
};
