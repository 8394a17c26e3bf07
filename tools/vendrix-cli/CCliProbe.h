#pragma once

// One probe served from the command line: the probe service and the console it reports to. Each
// step runs the service's job on the calling thread; with nobody to ask, every question ends the
// step, so a step always returns.

#include "CConsoleSink.h"

#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CProbeConfigPlan.h"
#include "controller/CProbeService.h"
#include "controller/WRITEREQUESTSTRUCT.h"

#include <atomic>
#include <string>

class CCliLog;

class CCliProbe {
public:
    CCliProbe(CCliLog& log, const std::string& strLabel, bool bQuiet);
    ~CCliProbe();
    CCliProbe(const CCliProbe&) = delete;
    CCliProbe& operator=(const CCliProbe&) = delete;

    // Connects and identifies (auto baud when the request's baud is 0, starting with the port's
    // last link), remembers the link, then classifies the probe through the name map beside the
    // program.
    bool Connect(const CONNECTREQUESTSTRUCT& request);

    // Reads every page the probe has; values in Values().
    bool Read();
    const PROBECONFIGSTRUCT& Values() const { return m_sink.Values(); }

    // Writes; true when every step the probe was sent went through. aListRows: every sensor row
    // as it is to be (a Tamlet level's commands carry its unchanged sensor too).
    bool Write(const WRITEREQUESTSTRUCT& request, const std::vector<SENSORINFOSTRUCT>& aListRows);

    // Says goodbye to the probe and closes the port.
    void Disconnect();

    const PROBEPROFILESTRUCT& Profile() const { return m_profile; }
    CConsoleSink& Sink() { return m_sink; }

    // Setting it ends the current step at once; a signal handler may (it is lock-free).
    std::atomic<bool>& AbortFlag() { return m_service.Flags().m_bAbort; }

private:
    void StartStep();

    CCliLog& m_log;
    // The console reads the flags the service owns; it is built first and hears the service.
    CConsoleSink m_sink;
    CProbeService m_service;
    PROBEPROFILESTRUCT m_profile;
    bool m_bConnected = false;
};
