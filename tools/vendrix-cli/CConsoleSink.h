#pragma once

// Where the workflows report when there is no window: the page values a read brings back are
// gathered, every failure notice becomes a line of text (shown on standard error and kept for the
// report), nobody is asked anything (a time-out ends the operation, as "Cancel" would), and the
// progress goes to one rewritten line, only when standard output is a terminal.

#include "controller/CControllerFlags.h"
#include "controller/CMessagePoster.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/REJECTEDITEMSSTRUCT.h"

#include <mutex>
#include <string>
#include <vector>

class CCliLog;

class CConsoleSink : public CMessagePoster {
public:
    // strLabel prefixes the progress line (the port, when several probes are served in turn).
    CConsoleSink(CControllerFlags& flags, CCliLog& log, std::string strLabel, bool bQuiet);

    void PostMessage(unsigned nId, std::intptr_t w, std::intptr_t l,
                     std::unique_ptr<CMessagePayload> payload) override;

    // The values read since the last Clear(), one group per page.
    const PROBECONFIGSTRUCT& Values() const { return m_values; }
    const REJECTEDITEMSSTRUCT& Rejected() const { return m_rejected; }
    // Over SDI-12: the moisture sensors whose depth the probe reported.
    const std::vector<std::uint8_t>& DepthEditable() const { return m_abyDepthEditable; }
    void ClearValues();

    // Failure notices since the start, in order.
    const std::vector<std::string>& Failures() const { return m_astrFailures; }
    void AddFailure(const std::string& strText);

    // Empties the progress line, so that results start on a clean line.
    void EndProgress();

    // Whether standard output is a terminal (and so gets the progress line).
    static bool ProgressWanted();

private:
    void Progress(const std::string& strText);

    CControllerFlags& m_flags;
    CCliLog& m_log;
    std::string m_strLabel;
    bool m_bQuiet;
    bool m_bProgress;
    bool m_bProgressShown = false;

    std::mutex m_mutex;
    PROBECONFIGSTRUCT m_values;
    REJECTEDITEMSSTRUCT m_rejected;
    std::vector<std::uint8_t> m_abyDepthEditable;
    std::vector<std::string> m_astrFailures;
};
