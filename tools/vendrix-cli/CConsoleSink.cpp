/*
 * Turns the probe service's callbacks into console output and collected results. Failures are kept
 * in a list, logged and, unless quiet, printed on standard error with the port label. Messages are
 * logged and printed, and progress rewrites one stdout line only when stdout is a terminal. Values
 * read are merged group by group into one PROBECONFIGSTRUCT, and rejected items and depth-editable
 * sensor addresses are collected under m_mutex; ClearValues resets them before a read. Timeout
 * questions are answered no, so a step always ends.
 */
#include "CConsoleSink.h"

#include "CCliLog.h"

#include "controller/CFailureText.h"
#include "controller/PORTOPENFAILURESTRUCT.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "controller/ProbeConfigGroups.h"
#include "controller/SDI12SENSORRECORDSTRUCT.h"
#include "resources/CStringTable.h"

#include <cstdio>
#include <unistd.h>

namespace {

// The first line only: the window's texts may end with a question nobody here can answer.
std::string FirstLine(const std::string& strText) {
    // When there is no newline, find returns npos and substr keeps the whole text.
    return strText.substr(0, strText.find('\n'));
}

// Copies only the fields of the group just read, so groups read one after another accumulate in
// values; an unknown group number changes nothing.
void Merge(PROBECONFIGSTRUCT& values, std::uint32_t dwGroup, const PROBECONFIGSTRUCT& group) {
    if (const PROBECONFIGGROUPSTRUCT* pGroup = ProbeConfigGroup(dwGroup))
        pGroup->Copy(group, values);
}

// Appends, so rejections from several reads and writes add up until ClearValues, duplicates
// included; the logger ID is taken from the latest report that wrote one.
void MergeRejected(REJECTEDITEMSSTRUCT& into, const REJECTEDITEMSSTRUCT& from) {
    into.abySensors.insert(into.abySensors.end(), from.abySensors.begin(), from.abySensors.end());
    into.abyOutputs.insert(into.abyOutputs.end(), from.abyOutputs.begin(), from.abyOutputs.end());
    if (from.bLoggerIdWritten) {
        into.bLoggerIdWritten = true;
        into.strLoggerId = from.strLoggerId;
    }
}

// Counted("Writing sensor", 2, 5) gives "Writing sensor 2 of 5".
std::string Counted(const char* pszWhat, int nItem, int nCount) {
    return std::string(pszWhat) + " " + std::to_string(nItem) + " of " + std::to_string(nCount);
}

} // namespace

CConsoleSink::CConsoleSink(CCliLog& log, std::string strLabel, bool bQuiet)
    : m_log(log), m_strLabel(std::move(strLabel)), m_bQuiet(bQuiet), m_bProgress(ProgressWanted()) {}

// Piped or redirected output, such as a --json report, never receives carriage returns or escape
// sequences.
bool CConsoleSink::ProgressWanted() {
    return ::isatty(STDOUT_FILENO) == 1;
}

void CConsoleSink::ClearValues() {
    std::lock_guard lock(m_mutex);
    m_values = PROBECONFIGSTRUCT{};
    m_rejected = REJECTEDITEMSSTRUCT{};
    m_abyDepthEditable.clear();
}

void CConsoleSink::AddFailure(const std::string& strText) {
    // The progress line is cleared first, so the failure does not start in the middle of a
    // half-written line.
    EndProgress();
    {
        std::lock_guard lock(m_mutex);
        m_astrFailures.push_back(strText);
    }
    m_log.Line(strText);
    if (!m_bQuiet)
        std::fprintf(stderr, "%s%s\n", m_strLabel.empty() ? "" : (m_strLabel + ": ").c_str(),
                     strText.c_str());
}

void CConsoleSink::Progress(const std::string& strText) {
    if (!m_bProgress)
        return;
    const std::string strLine = m_strLabel.empty() ? strText : m_strLabel + ": " + strText;
    // Rewrites one line; the escape clears what a longer text left behind.
    std::fprintf(stdout, "\r%s\033[K", strLine.c_str());
    std::fflush(stdout);
    // Empty text leaves the line cleared by the escape, so nothing is marked as shown and
    // EndProgress has nothing to clear.
    m_bProgressShown = !strLine.empty();
}

void CConsoleSink::EndProgress() {
    if (m_bProgress && m_bProgressShown) {
        std::fprintf(stdout, "\r\033[K");
        std::fflush(stdout);
        m_bProgressShown = false;
    }
}

void CConsoleSink::Say(const std::string& strText) {
    EndProgress();
    m_log.Line(strText);
    if (!m_bQuiet)
        std::fprintf(stderr, "%s\n", strText.c_str());
}

void CConsoleSink::KeepRejected(const REJECTEDITEMSSTRUCT& rejected) {
    std::lock_guard lock(m_mutex);
    MergeRejected(m_rejected, rejected);
}

void CConsoleSink::OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) {
    std::lock_guard lock(m_mutex);
    Merge(m_values, eGroup, values);
}

void CConsoleSink::OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) {
    // Only the SDI-12 records say whether their depth may be written.
    if (record.bDepthEditable && record.sensor.bySensorType == SENSOR_TYPE_MOISTURE) {
        std::lock_guard lock(m_mutex);
        m_abyDepthEditable.push_back(record.sensor.byAddress);
    }
}

// All three finished callbacks ignore their result flags and only keep the rejected items; success
// is judged from the service's own results.
void CConsoleSink::OnReadFinished(bool, bool, const REJECTEDITEMSSTRUCT& rejected) {
    KeepRejected(rejected);
}

void CConsoleSink::OnWriteFinished(bool, bool, const REJECTEDITEMSSTRUCT& rejected) {
    KeepRejected(rejected);
}

void CConsoleSink::OnOutputsWritten(bool, const REJECTEDITEMSSTRUCT& rejected) {
    KeepRejected(rejected);
}

// The negative answer ends the operation as Cancel would; only the first line of the window's text
// is kept, since the rest asks the user a question.
void CConsoleSink::OnTimeoutQuestion(int nOperation) {
    // Nobody is asked: the operation ends as with Cancel.
    if (m_pService)
        m_pService->Answer(false);
    AddFailure(FirstLine(CFailureText::Timeout(nOperation)));
}

void CConsoleSink::OnConnectTimedOut() {
    if (m_pService)
        m_pService->Answer(false);
    AddFailure(CFailureText::TimeoutWhileConnecting());
}

void CConsoleSink::OnRejected(int nOperation) {
    AddFailure(CFailureText::Rejected(nOperation, false));
}

void CConsoleSink::OnUnsupported(int nOperation) {
    AddFailure(CFailureText::Unsupported(nOperation));
}

void CConsoleSink::OnCorruptData(int nOperation) {
    AddFailure(CFailureText::CorruptData(nOperation));
}

void CConsoleSink::OnDriverError(int nDriverResult, int) {
    AddFailure(CFailureText::DriverError(static_cast<std::uint32_t>(nDriverResult)));
}

void CConsoleSink::OnBlankIdRequired() {
    AddFailure(std::string(LoadString(IDS_BLANK_ID_REQUIRED)));
}

void CConsoleSink::OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) {
    std::string strText = CFailureText::CouldNotOpenPort(failure.strPortName);
    if (!failure.reason.strText.empty())
        strText += ": " + failure.reason.strText;
    if (failure.reason.bPermission)
        strText += " " + CFailureText::PermissionHint(failure.strPortName);
    AddFailure(strText);
}

void CConsoleSink::OnPortLost() {
    AddFailure("Lost the connection: the port " + m_strLabel + " was closed or unplugged.");
}

void CConsoleSink::OnSerialChanged(int, const PROBEIDENTITYSTRUCT& identity) {
    AddFailure("Another probe answered: serial number " + identity.strNewSerialNumber + " instead of " +
               identity.strSerialNumber + ". Nothing more is sent to it.");
}

void CConsoleSink::OnTotalWritten(bool bWritten) {
    if (!bWritten)
        AddFailure("Unable to set the 'Total' settings in the probe");
}

void CConsoleSink::OnIntervalSet(bool bSet) {
    if (!bSet)
        AddFailure("The sampling interval was not set.");
}

void CConsoleSink::OnMessage(unsigned nStringId) {
    Say(std::string(LoadString(nStringId)));
}

void CConsoleSink::OnMessageText(const std::string& strText) {
    Say(strText);
}

void CConsoleSink::OnProgressText(unsigned nStringId) {
    // String id 0 stands for no text and clears the progress line.
    Progress(nStringId != 0 ? std::string(LoadString(nStringId)) : std::string());
}

void CConsoleSink::OnProgressBaud(std::uint32_t dwBaud) {
    Progress(CFailureText::Format(LoadString(IDS_ATTEMPTING_BAUD), {std::to_string(dwBaud)}));
}

void CConsoleSink::OnReadingSensor(int nItem, int nCount) {
    Progress(Counted("Reading sensor", nItem, nCount));
}

void CConsoleSink::OnWritingSensor(int nItem, int nCount) {
    Progress(Counted("Writing sensor", nItem, nCount));
}

void CConsoleSink::OnReadingOutput(int nItem, int nCount) {
    Progress(Counted("Reading output", nItem, nCount));
}

void CConsoleSink::OnWritingOutput(int nItem, int nCount) {
    Progress(Counted("Writing output", nItem, nCount));
}
