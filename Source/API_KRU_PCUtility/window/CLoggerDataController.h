#pragma once

// The logger page's workers on the window's side. "Delete Readings" starts the deletion worker with
// the window's commands disabled and, when the worker reports, hands the window back to the user
// with "Data files deleted" (or an empty status line when the deletion was given up). The upload
// server's responses that workers report to the window go on to the page.

#include <memory>

#include "controller/CProbeListener.h"

class CWorkflowHost;

class CLoggerDataController : public CProbeListener {
public:
    explicit CLoggerDataController(CWorkflowHost& host);
    ~CLoggerDataController();
    CLoggerDataController(const CLoggerDataController&) = delete;
    CLoggerDataController& operator=(const CLoggerDataController&) = delete;

    // Nothing starts while a disconnect is under way or another workflow holds the probe (a query
    // gives way).
    void StartDelete();
    bool Deleting() const;

    // The deletion worker's end and the server's responses.
    void OnDataDeleteFinished(bool bDeleted) override;
    void OnServerResponse(const std::string& strText) override;

private:
    CWorkflowHost& m_host;
};
