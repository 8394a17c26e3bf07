#pragma once

// The state of the window's session with a probe, in one place: what the window is doing (one
// state), and what it knows of the connected probe (identity, classification, page-set decision,
// the connect request it used). The window and the workflow classes read it and ask it to change;
// observers hear every change, so the window's controls follow the state instead of a dozen flags.
//
// Window's thread only. No Qt: the transitions are plain rules that tests can check directly.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CPageSetPlan.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "model/PROBECLASSSTRUCT.h"

struct PROBEPROFILESTRUCT;

enum class ESessionState {
    NotConnected,
    Connecting,
    Idle, // connected, nothing running
    Reading,
    Writing,
    Detecting,
    Querying,
    ChangingBaud,
    DeletingData, // the logger's stored data files are being deleted
    Disconnecting,
};

class CSessionState {
public:
    using Observer = std::function<void(ESessionState eOld, ESessionState eNew)>;

    ESessionState State() const { return m_eState; }
    static const char* Name(ESessionState eState);

    // Asks for a change of state; false, and nothing changes, when the rules do not allow it from
    // the current state (asking for the current state is allowed and tells nobody).
    bool Request(ESessionState eNew);
    static bool Allowed(ESessionState eFrom, ESessionState eTo);

    // A probe is connected (idle or running a workflow).
    bool IsConnected() const;
    bool IsConnecting() const { return m_eState == ESessionState::Connecting; }
    // Idle and free to start something: not while the connection is being closed.
    bool IsIdle() const { return m_eState == ESessionState::Idle && !m_bClosing; }
    bool IsBaudChanging() const { return m_eState == ESessionState::ChangingBaud; }
    // Read, write or auto-detect runs.
    bool IsWorkflowRunning() const;
    // The connection is on its way out: the steps before the goodbye (a production probe's last
    // write, the modem's shut-down) still run as a connected probe's jobs, but nothing new may
    // start meanwhile; only the way back to idle and the way out stay open.
    void SetClosing(bool bClosing) { m_bClosing = bClosing; }
    bool IsClosing() const { return m_bClosing; }

    // The connected probe (or the last one: the window shows the baud mode it was found with).
    const PROBEIDENTITYSTRUCT& Identity() const { return m_identity; }
    PROBEIDENTITYSTRUCT& Identity() { return m_identity; }
    void SetIdentity(const PROBEIDENTITYSTRUCT& identity) { m_identity = identity; }
    // What changes of a connected probe: its capability bits, the display name classification gives
    // it (cut to the identification's length), whether it is an XKRD probe, the address the probe
    // now answers at and the baud rate in use.
    void SetCapabilities(std::uint32_t dwCapabilities) { m_identity.dwCapabilities = dwCapabilities; }
    void SetDisplayName(const std::string& strIdentification);
    void SetXkrd(bool bXkrd) { m_identity.bXkrd = bXkrd; }
    void SetAddress(std::uint16_t wAddress) { m_identity.wAddress = wAddress; }
    void SetBaud(std::uint32_t dwBaud) { m_identity.dwBaud = dwBaud; }
    const PROBECLASSSTRUCT& ProbeClass() const { return m_probeClass; }
    void SetProbeClass(const PROBECLASSSTRUCT& probeClass) { m_probeClass = probeClass; }
    const PAGESETPLANSTRUCT& Plan() const { return m_plan; }
    void SetPlan(const PAGESETPLANSTRUCT& plan) { m_plan = plan; }
    // Takes a new connection's profile: its class, display name and page plan.
    void SetProfile(const PROBEPROFILESTRUCT& profile);
    // The connected probe as the core's rules take it (its identity as it is now).
    PROBEPROFILESTRUCT Profile() const;
    // The request of the latest connect (kept after a disconnect: the window empties the ID box
    // when it was empty at connect).
    const CONNECTREQUESTSTRUCT& ConnectRequest() const { return m_request; }
    void SetConnectRequest(const CONNECTREQUESTSTRUCT& request) { m_request = request; }

    void AddObserver(Observer observer) { m_observers.push_back(std::move(observer)); }

private:
    ESessionState m_eState = ESessionState::NotConnected;
    PROBEIDENTITYSTRUCT m_identity;
    PROBECLASSSTRUCT m_probeClass;
    PAGESETPLANSTRUCT m_plan;
    CONNECTREQUESTSTRUCT m_request;
    std::vector<Observer> m_observers;
    bool m_bClosing = false;
};
