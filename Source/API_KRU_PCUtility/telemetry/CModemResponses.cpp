/*
 * Defines each link of the modem session chain. Each constructor hands the waiting, success and
 * timeout states, the command, the send count and the timeout in seconds to CResponseBase and
 * builds its matcher tree. CreateNext builds the successor once IsDone holds. A link that sends
 * nothing gets its deadline fixed at construction. Whether the session is an APN session decides,
 * at the AT link, whether the chain goes on.
 */
#include "telemetry/CModemResponses.h"

#include "telemetry/CSessionBase.h"
#include "telemetry/ModemState.h"

namespace {

// The port wait has no practical limit: the probe says when its port is free.
constexpr int PORT_READY_TIMEOUT = 999999;
constexpr int MODEM_READY_TIMEOUT = 15;
constexpr int AT_SENDS = 3;
constexpr int AT_TIMEOUT = 5;
constexpr int SIM_SENDS = 4;
constexpr int SIM_TIMEOUT = 5;
constexpr int PAUSE_TIMEOUT = 2;
constexpr int APN_READ_TIMEOUT = 5;
constexpr int APN_WRITE_TIMEOUT = 15;

std::unique_ptr<CMatcherBase> SearchLine(int nValue, const char* szText) {
    return std::make_unique<CMatcherSearchLine>(nValue, szText);
}

// The lines are tried in list order, and the first entry that equals some line, whatever its
// letter case, gives the root its value.
std::unique_ptr<CMatcherBase> AnyOf(std::initializer_list<std::pair<int, const char*>> lines) {
    auto pRoot = std::make_unique<CMatcherTillResponses>();
    for (const auto& [nValue, szText] : lines) {
        pRoot->Add(SearchLine(nValue, szText));
    }
    return pRoot;
}

} // namespace

using namespace ModemState;

CResponsePortReady::CResponsePortReady(CSessionBase& session)
    : CResponseBase(session, WaitingPortReady, PortReady, PortReady, std::string(), 0, PORT_READY_TIMEOUT) {
    // The child judges the lines before "*Port ready", so a power-down notice among them gives
    // WaitingPowerDown instead of PortReady.
    auto pPortReady = std::make_unique<CMatcherTillLine>(PortReady, "*Port ready");
    pPortReady->Add(SearchLine(WaitingPowerDown, "*Please wait for telemetry to be powered down"));
    auto pRoot = std::make_unique<CMatcherTillResponses>();
    pRoot->Add(std::move(pPortReady));
    pRoot->Add(std::make_unique<CMatcherStartWith>(ModemNotAvailable, "Not Available,"));
    SetMatcher(std::move(pRoot));
}

// WaitingPowerDown also counts as done, so the chain goes on.
bool CResponsePortReady::IsDone() const {
    return State() == PortReady || State() == WaitingPowerDown;
}

std::unique_ptr<CResponseBase> CResponsePortReady::CreateNext() {
    Log("Port ready: " + std::to_string(State()));
    // After a power-down the modem-ready wait doubles, from 15 to 30 seconds.
    return std::make_unique<CResponseModemReady>(m_pSession, State() == WaitingPowerDown ? 2 : 1);
}

CResponseModemReady::CResponseModemReady(CSessionBase& session, int nFactor)
    : CResponseBase(session, WaitingModemReady, ModemReady, ModemReady, std::string(), 0,
                    MODEM_READY_TIMEOUT * nFactor) {
    auto pRoot = std::make_unique<CMatcherTillResponses>();
    pRoot->Add(SearchLine(ModemNotAvailable, "Modem In Use"));
    // "Modem In Use" is tried before the ready lines, so it wins when both have arrived.
    for (const std::string& strReady : session.ReadyLines()) {
        pRoot->Add(std::make_unique<CMatcherSearchLine>(ModemReady, strReady));
    }
    SetMatcher(std::move(pRoot));
}

std::unique_ptr<CResponseBase> CResponseModemReady::CreateNext() {
    Log("Modem Ready");
    return std::make_unique<CResponseAT>(m_pSession, m_pSession.IsApnSession() == 0);
}

// An open session goes on when "AT" stays unanswered: the user may still want to talk to the modem.
CResponseAT::CResponseAT(CSessionBase& session, bool bOpenSession)
    : CResponseBase(session, WaitingAtReady, AtReady, bOpenSession ? AtReady : NoResponseFromModem, "AT",
                    AT_SENDS, AT_TIMEOUT) {
    SetMatcher(AnyOf({{AtReady, "OK"}}));
}

// An open session ends the chain here; the AT response stays current, even when "AT" went
// unanswered and the timeout state AtReady was taken.
std::unique_ptr<CResponseBase> CResponseAT::CreateNext() {
    if (m_pSession.IsApnSession() == 0) {
        return nullptr;
    }
    Log("AT Command Ready");
    return std::make_unique<CResponseSIMCard>(m_pSession);
}

CResponseSIMCard::CResponseSIMCard(CSessionBase& session)
    : CResponseBase(session, CheckingSimCard, SimCardPlugged, SimCardNotPresent, "AT+CPIN?", SIM_SENDS,
                    SIM_TIMEOUT) {
    // Lines are matched whole, so each PIN and PUK prompt needs its own entry; "+CME ERROR: 10"
    // gives the same state as four unanswered sends.
    SetMatcher(AnyOf({{SimCardPlugged, "+CPIN: READY"},
                      {SimCardNotPresent, "+CME ERROR: 10"},
                      {SimPinNotSupported, "+CPIN: SIM PIN"},
                      {SimPinNotSupported, "+CPIN: SIM PIN2"},
                      {SimPinNotSupported, "+CPIN: SIM PUK"},
                      {SimPinNotSupported, "+CPIN: SIM PUK2"}}));
}

std::unique_ptr<CResponseBase> CResponseSIMCard::CreateNext() {
    Log("Waiting 0-2 seconds");
    return std::make_unique<CResponseWaitingOK>(m_pSession);
}

// Sends nothing: it only lets the modem finish its answer to the SIM check.
CResponseWaitingOK::CResponseWaitingOK(CSessionBase& session)
    : CResponseBase(session, WaitingPause, WaitingEnd, WaitingEnd, std::string(), 0, PAUSE_TIMEOUT) {
    // Success and timeout share WaitingEnd, so the chain goes on after "OK" or after two silent
    // seconds alike.
    SetMatcher(AnyOf({{WaitingEnd, "OK"}}));
}

std::unique_ptr<CResponseBase> CResponseWaitingOK::CreateNext() {
    Log("SIM Card Present");
    return std::make_unique<CResponseAPNRead>(m_pSession);
}

CResponseAPNRead::CResponseAPNRead(CSessionBase& session)
    : CResponseBase(session, ReadingApn, ApnRetrieved, ReadApnFailed, "AT+CGDCONT?", 1, APN_READ_TIMEOUT),
      m_strCid(session.GetCommandCid()) {
    // With no command CID the filter below looks for context 1.
    const std::string strCid = m_strCid.empty() ? "1" : m_strCid;

    // Nothing is judged before "OK". If no "+CGDCONT:" line came, the state is NoApnResult; if
    // none is for this CID, NoApnResultMatch; otherwise the first such line goes through the
    // pattern. Only when three groups reach the count node does the state become ApnRetrieved,
    // with the copies filling this response's fields; otherwise it is ApnFormatFailed. Example:
    // "+CGDCONT: 1,"IP","internet"" gives CID 1, type IP, APN internet.
    auto pParsed = std::make_unique<CMatcherCount>(ApnRetrieved, 3);
    pParsed->Add(std::make_unique<CMatcherCopy>(&m_strCid, 0));
    pParsed->Add(std::make_unique<CMatcherCopy>(&m_strPdpType, 1));
    pParsed->Add(std::make_unique<CMatcherCopy>(&m_strApn, 2));
    auto pRegex = std::make_unique<CMatcherRegex>(ApnFormatFailed, CONTEXT_PATTERN);
    pRegex->Add(std::move(pParsed));

    auto pThisCid = std::make_unique<CMatcherFilter>(0, "+CGDCONT: " + strCid + ",");
    pThisCid->Add(std::make_unique<CMatcherCount>(NoApnResultMatch, 0));
    pThisCid->Add(std::move(pRegex));

    auto pContexts = std::make_unique<CMatcherFilter>(0, "+CGDCONT:");
    pContexts->Add(std::make_unique<CMatcherCount>(NoApnResult, 0));
    pContexts->Add(std::move(pThisCid));

    // The answer is judged only once its final "OK" is in.
    auto pTillOk = std::make_unique<CMatcherTillLine>(0, "OK");
    pTillOk->Add(std::move(pContexts));

    auto pRoot = std::make_unique<CMatcherTillResponses>();
    pRoot->Add(std::move(pTillOk));
    SetMatcher(std::move(pRoot));
}

// On false the three outputs are left as they were.
bool CResponseAPNRead::GetApnResult(std::string& strCid, std::string& strPdpType, std::string& strApn) const {
    if (State() != ApnRetrieved) {
        return false;
    }
    strCid = m_strCid;
    strPdpType = m_strPdpType;
    strApn = m_strApn;
    return true;
}

CResponseAPNWrite::CResponseAPNWrite(CSessionBase& session, std::string strCommand)
    : CResponseBase(session, WritingApn, ApnWritten, ApnWriteFailed, std::move(strCommand), 1,
                    APN_WRITE_TIMEOUT) {
    // An "ERROR" answer and an unanswered send both end in ApnWriteFailed.
    SetMatcher(AnyOf({{ApnWritten, "OK"}, {ApnWriteFailed, "ERROR"}}));
}

// What the modem holds now is what counts, so a write is always followed by a read.
std::unique_ptr<CResponseBase> CResponseAPNWrite::CreateNext() {
    Log("APN Has Been Written");
    return std::make_unique<CResponseAPNRead>(m_pSession);
}

// All three states are AtReady and no matcher is set, so IsDone holds at once and no line can
// change the state.
CResponseLegacy::CResponseLegacy(CSessionBase& session)
    : CResponseBase(session, AtReady, AtReady, AtReady, std::string(), 0, 0) {}
