/*
 * Holds the session's single state and the connected probe's profile. Allowed encodes the
 * transition table, and Request applies it together with the closing rule, then calls every
 * observer in the order they were added. The profile lives in m_identity, m_probeClass and m_plan,
 * which SetProfile fills and Profile reads back.
 */
#include "controller/CSessionState.h"

#include "controller/CProbeConfigPlan.h"

// A value outside the enumerators, such as a cast integer, falls through to "?".
const char* CSessionState::Name(ESessionState eState) {
    switch (eState) {
    case ESessionState::NotConnected:
        return "not connected";
    case ESessionState::Connecting:
        return "connecting";
    case ESessionState::Idle:
        return "idle";
    case ESessionState::Reading:
        return "reading";
    case ESessionState::Writing:
        return "writing";
    case ESessionState::Detecting:
        return "detecting";
    case ESessionState::Querying:
        return "querying";
    case ESessionState::ChangingBaud:
        return "changing baud";
    case ESessionState::DeletingData:
        return "deleting data";
    case ESessionState::Disconnecting:
        return "disconnecting";
    }
    return "?";
}

// A self-transition is allowed here; Request handles it earlier, so observers are not called for
// it.
bool CSessionState::Allowed(ESessionState eFrom, ESessionState eTo) {
    using enum ESessionState;
    if (eFrom == eTo) {
        return true;
    }
    switch (eFrom) {
    case NotConnected:
        return eTo == Connecting;
    case Connecting:
        // Connected, failed, or given up for exit.
        return eTo == Idle || eTo == NotConnected || eTo == Disconnecting;
    // From Idle every state except NotConnected and Connecting is reachable, so a disconnect has
    // to pass through Disconnecting.
    case Idle:
        return eTo != NotConnected && eTo != Connecting;
    // For example, Querying to Writing passes by the last clause, while Reading to Writing is
    // refused; every workflow may end in Idle or Disconnecting.
    case Reading:
    case Writing:
    case Detecting:
    case Querying:
    case ChangingBaud:
    case DeletingData:
        // A workflow ends into idle, or the connection ends under it. A query gives way to any
        // other workflow the window starts.
        return eTo == Idle || eTo == Disconnecting ||
               (eFrom == Querying && eTo != NotConnected && eTo != Connecting);
    case Disconnecting:
        return eTo == NotConnected;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool CSessionState::Request(ESessionState eNew) {
    if (eNew == m_eState) {
        return true;
    }
    if (!Allowed(m_eState, eNew)) {
        return false;
    }
    // While closing, only Idle, Disconnecting and NotConnected may be entered, even where Allowed
    // permits more; for example, Idle to Reading is refused.
    if (m_bClosing && eNew != ESessionState::Idle && eNew != ESessionState::Disconnecting &&
        eNew != ESessionState::NotConnected) {
        return false;
    }
    const ESessionState eOld = m_eState;
    m_eState = eNew;
    // Observers run after m_eState has changed, so calling State() inside one already returns
    // eNew.
    for (const Observer& observer : m_observers) {
        observer(eOld, eNew);
    }
    return true;
}

bool CSessionState::IsConnected() const {
    return m_eState != ESessionState::NotConnected && m_eState != ESessionState::Connecting &&
           m_eState != ESessionState::Disconnecting;
}

// Querying, ChangingBaud and DeletingData do not count as a running workflow here.
bool CSessionState::IsWorkflowRunning() const {
    return m_eState == ESessionState::Reading || m_eState == ESessionState::Writing ||
           m_eState == ESessionState::Detecting;
}

void CSessionState::SetProfile(const PROBEPROFILESTRUCT& profile) {
    m_probeClass = profile.probeClass;
    SetDisplayName(profile.strDisplayName);
    m_plan = profile.plan;
}

PROBEPROFILESTRUCT CSessionState::Profile() const {
    PROBEPROFILESTRUCT profile;
    profile.identity = m_identity;
    // The display name is read back from the identity's identification, so it is the shortened
    // name that SetDisplayName stored.
    profile.strDisplayName = m_identity.strIdentification;
    profile.probeClass = m_probeClass;
    profile.plan = m_plan;
    return profile;
}

void CSessionState::SetDisplayName(const std::string& strIdentification) {
    // Names longer than IDENTIFICATION_MAX characters are cut to that length; shorter names pass
    // unchanged.
    m_identity.strIdentification = strIdentification.size() > PROBEIDENTITYSTRUCT::IDENTIFICATION_MAX
                                       ? strIdentification.substr(0, PROBEIDENTITYSTRUCT::IDENTIFICATION_MAX)
                                       : strIdentification;
}
