/*
 * Runs the production-line steps once a probe has been identified, keeping their outcome in the
 * session's identity. For SDI-12 it reads the QA string, sets the probe type with the production
 * serial, waits for the restarted probe to answer, then checks the serial it reports. For ZELP2 it
 * fetches the QA string when none is known, then sets the settable serial. Failures with a reason
 * reach the user as message text through the listener.
 */
#include "controller/CProductionSteps.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "controller/CBackupRestore.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CProbeSession.h"
#include "link/EZelp2Operation.h"
#include "sdi12/CSdi12Link.h"

namespace {
// Shows the text through the listener and returns false, so a caller can fail in one statement.
bool Fail(CProbeSession& session, const char* pszText) {
    session.Listener().OnMessageText(pszText);
    return false;
}

// True while the run flag is set and the abort flag is not; the identify retry loop stops as soon
// as either changes.
bool MayGoOn(CProbeSession& session) {
    return session.Flags().m_bRun.load() && !session.Flags().m_bAbort.load();
}
} // namespace

bool CProductionSteps::Sdi12Identified(CProbeSession& session, const CONNECTREQUESTSTRUCT& request) {
    PROBEIDENTITYSTRUCT& identity = session.Identity();
    identity.bProductionAccepted = false;
    identity.strQaString.clear();
    CSdi12Link& link = session.Sdi12();
    std::string strQa;
    if (link.ReadQAString(strQa) != SDI12_OK)
        return Fail(session, PRODUCTION_QA_READ_FAILED_TEXT);
    identity.strQaString = strQa;
    // Without production acceptance the QA string is only recorded: an empty one brings a notice,
    // yet the connection still succeeds.
    if (!request.bProductionAccepted) {
        if (strQa.empty())
            session.Listener().OnMessageText(PRODUCTION_QA_UNTESTED_TEXT);
        return true;
    }
    // An untested probe is not configured: its sensors have not been seen working.
    if (strQa.empty())
        return Fail(session, PRODUCTION_QA_MUST_TEST_TEXT);
    if (link.SetProbeType(CBackupRestore::ProbeKind(request.bHalomet), request.strProductionSerial) !=
        SDI12_OK)
        return Fail(session, PRODUCTION_PROBE_TYPE_FAILED_TEXT);

    // The probe restarts after taking its type: it answers again after a while.
    SDI12IDENTIFICATIONSTRUCT identification;
    bool bIdentified = false;
    // Up to IDENTIFY_ATTEMPTS tries, sleeping IDENTIFY_GAP_MS after each failed one.
    for (int i = 0; i < IDENTIFY_ATTEMPTS && MayGoOn(session); ++i) {
        if (link.Identify(identification) == SDI12_OK) {
            bIdentified = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(IDENTIFY_GAP_MS));
    }
    // Used-up attempts or a stop request fail with no message text.
    if (!bIdentified)
        return false;
    // Both fields take the serial the probe reports, even when the comparison below then fails.
    identity.strSerialNumber = identification.strSerialNumber;
    identity.strNewSerialNumber = identification.strSerialNumber;
    if (identification.strSerialNumber != request.strProductionSerial)
        return Fail(session, PRODUCTION_SERIAL_FAILED_TEXT);
    identity.bProductionAccepted = true;
    return true;
}

void CProductionSteps::Zelp2Identified(CProbeSession& session, const CONNECTREQUESTSTRUCT& request) {
    PROBEIDENTITYSTRUCT& identity = session.Identity();
    identity.bProductionAccepted = request.bProductionAccepted;
    // Only when no QA string is known yet; a zero-length answer withdraws acceptance.
    if (identity.strQaString.empty()) {
        const std::size_t nLength =
            session.Runner().RunForData(static_cast<int>(EZelp2Operation::GetHardSerialNumber), 0);
        if (nLength == 0) {
            identity.bProductionAccepted = false;
        } else {
            const auto& response = session.Runner().Response();
            const char* pText = reinterpret_cast<const char*>(response.data());
            // strnlen ends the text at the first zero byte inside the answer's length.
            identity.strQaString.assign(pText, strnlen(pText, nLength));
        }
    }
    if (!identity.bProductionAccepted)
        return;
    // The argument is the kind of probe the serial number is for.
    const ZELP2REQUESTSTRUCT serial(static_cast<std::uint8_t>(CBackupRestore::ProbeKind(request.bHalomet)),
                                    request.strProductionSerial);
    // A failed status clears acceptance and leaves the identity's serial numbers unchanged.
    if (!session.Runner().RunWithStatus(static_cast<int>(EZelp2Operation::SetSoftSerialNumber), serial)) {
        identity.bProductionAccepted = false;
        return;
    }
    identity.strSerialNumber = request.strProductionSerial;
    identity.strNewSerialNumber = request.strProductionSerial;
}
