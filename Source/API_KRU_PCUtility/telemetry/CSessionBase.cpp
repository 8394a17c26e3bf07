/*
 * Runs one modem session by feeding received text, split into lines, to the current response
 * object of a chain, and replacing that response when it names a successor. Each incoming line and
 * each outside timer tick goes through the same sequence: the response updates itself, the state
 * is published, the chain may advance, and the state is published again. The host receives status
 * changes, log lines and a notice when a command is due; the command text itself is fetched
 * afterwards through TakeCommand. The last published state, m_nState, also decides which commands
 * CanSendCommand lets through.
 */
#include "telemetry/CSessionBase.h"

#include "telemetry/CModemResponses.h"
#include "telemetry/ModemState.h"

#include <algorithm>

CSessionBase::CSessionBase(CModemSessionHost& host, const std::string& strReadyText, bool bLegacy)
    : m_host(host) {
    // Splits on ";" and drops empty pieces; when no ";" remains, find gives npos and min clamps it
    // to the size. Example: "A;;B" yields "A", skips the empty piece between the separators, then
    // yields "B" and stops at 5 > 4. An empty text yields no lines.
    std::size_t nStart = 0;
    while (nStart <= strReadyText.size()) {
        const std::size_t nEnd = std::min(strReadyText.find(';', nStart), strReadyText.size());
        if (nEnd > nStart) {
            m_arrReadyLines.push_back(strReadyText.substr(nStart, nEnd - nStart));
        }
        nStart = nEnd + 1;
    }
    if (bLegacy) {
        m_pResponse = std::make_unique<CResponseLegacy>(*this);
    } else {
        m_pResponse = std::make_unique<CResponsePortReady>(*this);
    }
    // Starting from the first response's own state means UpdateStatus publishes nothing until that
    // state actually changes.
    m_nState = m_pResponse->State();
}

CSessionBase::~CSessionBase() = default;

void CSessionBase::OnReceived(const std::string& strText) {
    // Only complete lines come back from the splitter; a partial line waits for the next call.
    for (const std::string& strLine : m_splitter.Add(strText)) {
        OnLine(strLine);
    }
}

void CSessionBase::OnLine(const std::string& strLine) {
    if (!m_pResponse) {
        Log("Bug: ReceivedResponse");
        return;
    }
    m_pResponse->AddLine(strLine);
    // The subclass hook runs right after the response has taken the line, before the chain can
    // move on, so it still sees the response that handled it.
    OnLineProcessed();
    // Publishing before AdvanceAndSend keeps the state this line produced from being lost when the
    // successor replaces the response.
    UpdateStatus();
    AdvanceAndSend();
    UpdateStatus();
}

void CSessionBase::OnTimer() {
    if (!m_pResponse) {
        return;
    }
    // A tick with no line received still gives the response a chance to time out and the chain a
    // chance to advance.
    m_pResponse->CheckTimeout();
    UpdateStatus();
    AdvanceAndSend();
    UpdateStatus();
}

void CSessionBase::AdvanceAndSend() {
    if (!m_pResponse) {
        return;
    }
    // A null successor keeps the current response in place.
    if (std::unique_ptr<CResponseBase> pNext = m_pResponse->NextResponse()) {
        m_pResponse = std::move(pNext);
    }
    if (m_pResponse->IsSendDue()) {
        // The host is only told that a command is due; it fetches the text through TakeCommand.
        m_host.OnCommandReady();
    }
}

std::string CSessionBase::TakeCommand() {
    return m_pResponse ? m_pResponse->TakeCommand() : std::string();
}

void CSessionBase::ResetResponse() {
    if (m_pResponse) {
        m_pResponse->Reset();
    }
}

int CSessionBase::GetState() const {
    // With no response the session reports Unknown.
    return m_pResponse ? m_pResponse->State() : ModemState::Unknown;
}

void CSessionBase::UpdateStatus() {
    const int nState = GetState();
    // Only changes are logged and reported to the host, so repeated calls with the same state stay
    // silent.
    if (nState == m_nState) {
        return;
    }
    m_nState = nState;
    m_host.WriteLogLine("Modem Status: " + std::to_string(nState) + " " + ModemState::Name(nState));
    m_host.OnStatusChanged(nState);
}

std::string CSessionBase::GetStatusText(int nState) const {
    using namespace ModemState;
    // Passing states speak for themselves in the modem's own lines.
    if (nState == WaitingPowerDown || nState == PortReady || nState == ModemReady ||
        nState == SimCardPlugged || nState == WaitingEnd || nState == ApnRetrieved || nState == ApnWritten ||
        (nState == EnterApn && IsApnSession() != 1)) {
        return {};
    }
    // Modem Not Available starts on a fresh line, setting it apart in the output.
    std::string strText = nState == ModemNotAvailable ? "\r\n" : "";
    strText += IsApnSession() == 1 ? "[APN Session] " : "[Open Session] ";
    strText += Name(nState);
    if (nState == NoApnResultMatch) {
        const std::string strCid = GetCommandCid();
        // Example: an empty command CID gives "... No APN Result Match (Default CID value: 1)".
        strText +=
            strCid.empty() ? " (Default CID value: 1)" : " (CID value in Command String: " + strCid + ")";
    }
    return strText + "\r\n";
}

bool CSessionBase::CanSendCommand(const std::string& strCommand) const {
    // Uses the last published state. States 0 to 2 (unknown, waiting for the port, powering down)
    // block every command, and from AT Ready (9) on, all commands pass.
    if (m_nState <= 2) {
        return false;
    }
    if (m_nState > 8) {
        return true;
    }
    // While the modem is not ready only commands to the probe's port itself may go.
    return !strCommand.empty() && strCommand.front() == '\\';
}
