/*
 * Emulates an AT-command modem on the telemetry port. Written bytes are split into lines, each
 * answered from configured settings or built-in replies, and the replies are queued for reading.
 * Writing or polling first takes the port, which may announce it and power the modem on. Each
 * queued reply waits its own number of polls and is then released, in order, into an output buffer
 * that Poll hands out in pieces. PowerOff drops the partial line, pending replies and unread
 * output, and gives the port back if taking it had announced it.
 */
#include "CModemEndpoint.h"

#include "CProbeState.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace {

// These limits keep memory bounded: the partial line length, the number of lines remembered, the
// number of contexts, and the CID range accepted by AT+CGDCONT=.
constexpr std::size_t LINE_MAX = 4096;
constexpr std::size_t LINES_KEPT = 1000;
constexpr std::size_t CONTEXTS_MAX = 16;
constexpr int CID_MAX = 16;
constexpr const char* OK = "OK\r\n";
constexpr const char* NOT_AVAILABLE = "Not Available,";

std::string Upper(std::string str) {
    std::transform(str.begin(), str.end(), str.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return str;
}

bool Contains(const std::vector<std::string>& list, const std::string& str) {
    return std::find(list.begin(), list.end(), str) != list.end();
}

} // namespace

void CModemEndpoint::Queue(std::string strText) {
    if (!strText.empty()) {
        // Empty texts are never queued, so silent commands and an empty port-open text add no
        // entry.
        m_pending.push_back(PENDINGSTRUCT{m_settings.nReplyDelayPolls, std::move(strText)});
    }
}

// Runs on every Write and Poll but acts only the first time, until PowerOff hands the port back.
void CModemEndpoint::OpenPortIfIdle() {
    if (m_bPortTaken) {
        return;
    }
    m_bPortTaken = true;
    // With the telemetry already on (switched on by command) the port is simply shared.
    if (m_bPowered) {
        return;
    }
    // The port is marked as announced only here, so PowerOff frees the port only when it was taken
    // this way.
    m_bAnnounced = true;
    Queue(m_settings.strPortOpenText);
    // A port the probe cannot give leaves the modem off.
    if (m_settings.strPortOpenText.find(NOT_AVAILABLE) == std::string::npos) {
        PowerOn();
    }
}

// Any state other than absent, pin or puk reads as READY.
std::string CModemEndpoint::SimAnswer() const {
    const std::string& strState = m_settings.strSimState;
    if (strState == "absent") {
        return "+CME ERROR: 10\r\n";
    }
    if (strState == "pin") {
        return "+CPIN: SIM PIN\r\n\r\nOK\r\n";
    }
    if (strState == "puk") {
        return "+CPIN: SIM PUK\r\n\r\nOK\r\n";
    }
    return "+CPIN: READY\r\n\r\nOK\r\n";
}

std::string CModemEndpoint::ContextList() const {
    std::vector<SIMPDPCONTEXTSTRUCT> contexts = m_settings.contexts;
    std::sort(contexts.begin(), contexts.end(),
              [](const SIMPDPCONTEXTSTRUCT& a, const SIMPDPCONTEXTSTRUCT& b) { return a.nCid < b.nCid; });
    std::string strText;
    for (const SIMPDPCONTEXTSTRUCT& context : contexts) {
        strText += "+CGDCONT: " + std::to_string(context.nCid) + ",\"" + context.strPdpType + "\",\"" +
                   context.strApn + "\",\"0.0.0.0\",0,0\r\n";
    }
    return strText + "\r\n" + OK;
}

// AT+CGDCONT=<cid>[,"<type>"[,"<apn>"...]]: defines a context; the CID alone removes it.
std::string CModemEndpoint::SetContext(const std::string& strLine) {
    // Accepts one or two CID digits, then optionally a quoted type and a quoted APN, and ignores
    // anything after the APN. icase lets the line match in its original case, which keeps the case
    // of type and APN.
    static const std::regex pattern(R"(^AT\+CGDCONT=(\d{1,2})(?:,\"([^\"]*)\"(?:,\"([^\"]*)\"(?:,.*)?)?)?$)",
                                    std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (!std::regex_match(strLine, match, pattern)) {
        return m_settings.strErrorReply;
    }
    const int nCid = std::stoi(match[1].str());
    // The regex lets through 0 and 17 to 99, which are refused here.
    if (nCid < 1 || nCid > CID_MAX) {
        return m_settings.strErrorReply;
    }
    auto it = std::find_if(m_settings.contexts.begin(), m_settings.contexts.end(),
                           [nCid](const SIMPDPCONTEXTSTRUCT& context) { return context.nCid == nCid; });
    // The CID alone removes the context, and OK is answered even when there was none.
    if (!match[2].matched) {
        if (it != m_settings.contexts.end()) {
            m_settings.contexts.erase(it);
        }
        return OK;
    }
    const std::string strApn = match[3].str();
    // A refused APN gets the error reply. An ignored APN answers OK without storing anything.
    if (Contains(m_settings.refusedApns, strApn)) {
        return m_settings.strErrorReply;
    }
    if (Contains(m_settings.ignoredApns, strApn)) {
        return OK;
    }
    if (it == m_settings.contexts.end()) {
        // Adding a new CID when CONTEXTS_MAX contexts exist is an error, while redefining an
        // existing CID succeeds.
        if (m_settings.contexts.size() >= CONTEXTS_MAX) {
            return m_settings.strErrorReply;
        }
        it = m_settings.contexts.insert(m_settings.contexts.end(), SIMPDPCONTEXTSTRUCT{nCid, "", ""});
    }
    it->strPdpType = match[2].str();
    it->strApn = strApn;
    return OK;
}

std::string CModemEndpoint::ReplyTo(const std::string& strLine) {
    // Matching uses the upper-cased line, so configured silent commands and reply keys only match
    // when written in upper case.
    const std::string strUpper = Upper(strLine);
    // Silent commands win over configured replies, which win over the built-in ones.
    if (Contains(m_settings.silentCommands, strUpper)) {
        return {};
    }
    if (const auto it = m_settings.replies.find(strUpper); it != m_settings.replies.end()) {
        return it->second;
    }
    if (strUpper == "AT") {
        return OK;
    }
    if (strUpper == "AT+CPIN?") {
        return SimAnswer();
    }
    if (strUpper == "AT+CGDCONT?") {
        return ContextList();
    }
    // AT+CGDCONT=? is a test query and falls through to the default reply.
    if (strUpper.rfind("AT+CGDCONT=", 0) == 0 && strUpper != "AT+CGDCONT=?") {
        return SetContext(strLine);
    }
    // An unknown AT command gets the default reply, and a line not starting with AT gets the error
    // reply.
    return strUpper.rfind("AT", 0) == 0 ? m_settings.strDefaultReply : m_settings.strErrorReply;
}

void CModemEndpoint::Write(const std::vector<std::uint8_t>& bytes) {
    OpenPortIfIdle();
    for (const std::uint8_t by : bytes) {
        // CR and LF both end a line. Any other byte builds the line, even while the modem is
        // unpowered.
        if (by != '\r' && by != '\n') {
            // A line that never ends is not a command; keep the memory bounded.
            if (m_strLine.size() < LINE_MAX) {
                m_strLine += static_cast<char>(by);
            }
            continue;
        }
        if (m_strLine.empty()) {
            continue; // the LF of a CR LF, or an empty line
        }
        // Every completed line is recorded, powered or not, keeping only the latest LINES_KEPT.
        if (m_lines.size() >= LINES_KEPT) {
            m_lines.erase(m_lines.begin());
        }
        m_lines.push_back(m_strLine);
        // A modem without power hears nothing.
        if (m_bPowered) {
            // With echo on, the line plus CR goes into the same queued entry as the reply, so the
            // echo waits just as many polls.
            std::string strReply = m_settings.bEcho ? m_strLine + "\r" : std::string();
            strReply += ReplyTo(m_strLine);
            Queue(std::move(strReply));
        }
        m_strLine.clear();
    }
}

std::vector<std::uint8_t> CModemEndpoint::Poll() {
    OpenPortIfIdle();
    // Replies become available in the order they were queued, each after its own number of polls.
    while (!m_pending.empty() && m_pending.front().nPollsLeft == 0) {
        m_strOutput += m_pending.front().strText;
        m_pending.pop_front();
    }
    // The countdown runs after release, so with nReplyDelayPolls 2 a reply appears on the third
    // poll and with 0 on the first.
    for (PENDINGSTRUCT& pending : m_pending) {
        if (pending.nPollsLeft > 0) {
            --pending.nPollsLeft;
        }
    }
    std::size_t nTake = m_strOutput.size();
    // A piece size of 0 hands out the whole buffer at once.
    if (m_settings.nPieceSize != 0) {
        nTake = std::min(nTake, m_settings.nPieceSize);
    }
    std::vector<std::uint8_t> piece(m_strOutput.begin(),
                                    m_strOutput.begin() + static_cast<std::ptrdiff_t>(nTake));
    m_strOutput.erase(0, nTake);
    return piece;
}

void CModemEndpoint::PowerOn() {
    m_bPowered = true;
    // Ready lines are queued after whatever is already pending, each ended with CR LF.
    for (const std::string& strLine : m_settings.readyLines) {
        Queue(strLine + "\r\n");
    }
}

void CModemEndpoint::PowerOff() {
    m_bPowered = false;
    // Switching off the telemetry that taking the port switched on hands the port back, so the
    // next session is announced again.
    if (m_bAnnounced) {
        m_bAnnounced = false;
        m_bPortTaken = false;
    }
    // All buffered text is dropped, so replies queued before switch-off are never read.
    m_strLine.clear();
    m_pending.clear();
    m_strOutput.clear();
}
