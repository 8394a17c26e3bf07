#pragma once

// One probe connection: the ZELP2 and SDI-12 links, the transaction engine, the port descriptor and
// what is known about the connected probe. Its workflows run on the worker thread and report only
// through the listener; the window's thread calls Abort()/Wake() at any time and everything
// else only while no worker runs.

#include "controller/CControllerFlags.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/COperationRunner.h"
#include "controller/CProbeListener.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "link/CTransactionEngine.h"
#include "link/CZelp2.h"
#include "sdi12/CSdi12Link.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CProductionHooks;
class CZelp2Log;

enum EIdentifyMode : int {
    IDENTIFY_PERIODIC = 0, // timer 1's check
    IDENTIFY_BEFORE_READ = 1,
    IDENTIFY_BEFORE_WRITE = 2,
    IDENTIFY_CONNECT = 3, // identification mode: one attempt, identification time-out, no question
};

class CProbeSession {
public:
    static constexpr std::chrono::milliseconds SETTLE_TIME{100}; // after opening a port
    static constexpr int PRODUCTION_ADDRESS_REPEATS = 24;
    static constexpr std::chrono::milliseconds PRODUCTION_ADDRESS_GAP{500};
    static constexpr int DISCONNECT_RETRIES = 0;
    static constexpr int DISCONNECT_TIMEOUT_MS = 1000;

    // pLog: the protocol log the window set up (may be null); both links write to it.
    CProbeSession(CControllerFlags& flags, CProbeListener& listener, CZelp2Log* pLog);
    CProbeSession(const CProbeSession&) = delete;
    CProbeSession& operator=(const CProbeSession&) = delete;
    ~CProbeSession(); // closes whatever link is open

    // --- worker thread ---

    // Connects and identifies; reports the progress, failure notices and finally OnConnectFinished.
    // True on success.
    bool ConnectWorker(const CONNECTREQUESTSTRUCT& request);

    // Operation 1 with the mode's rules; may report a changed type, a changed serial number or the
    // same probe's address (result 2). A changed serial number counts as a failure.
    bool Identify(int nMode);

    // Timer 1's check: identify in mode 0, then (still allowed to go on) the caller's refresh of
    // live values, if any.
    void PeriodicCheckWorker(const std::function<void()>& refreshLiveValues = {});

    // The disconnect command (operation 69): no retries, DISCONNECT_TIMEOUT_MS, settings restored
    // afterwards. It also runs while the abort flag is set, waiting no longer than that time-out.
    void DisconnectCommandWorker();

    // Operation 13 (the request carries the probe's code for dwBaud); on success the port follows
    // and gets the preamble for the new speed. Reports the baud rate now in use.
    void BaudChangeWorker(std::uint32_t dwBaud);

    // --- window's thread, while no worker runs (except Abort/Wake) ---

    // Closes the SDI-12 link or the ZELP2 link; an inherited descriptor stays open.
    void Close();
    // Sets the abort flag and wakes every wait of the worker.
    void Abort();
    // Wakes every wait of the worker so that it looks at the flags now.
    void Wake();

    // Worker thread: sleeps up to pause; false at once when the abort flag is set or the run flag
    // cleared (a stop or a disconnect), so long waits for a probe never hold a workflow up.
    bool PauseWhileRunning(std::chrono::milliseconds pause);

    void SetProductionHooks(CProductionHooks* pHooks) { m_pProductionHooks = pHooks; }
    // Called on the worker at the end of a connect, just before OnConnectFinished is reported, so
    // that what the owner decides from the identity is in place when a front end hears of it.
    void SetConnectObserver(std::function<void(bool bSucceeded)> fnObserver) {
        m_fnConnectObserver = std::move(fnObserver);
    }

    const PROBEIDENTITYSTRUCT& Identity() const { return m_identity; }
    PROBEIDENTITYSTRUCT& Identity() { return m_identity; }
    bool IsSdi12() const { return m_identity.bSdi12; }
    bool IsOpen() const { return m_sdi12.IsOpen() || m_link.IsOpen(); }
    int Port() const { return m_nPort; }
    std::uint32_t BaudInUse() const { return m_identity.dwBaud; }

    CZelp2& Link() { return m_link; }
    CSdi12Link& Sdi12() { return m_sdi12; }
    CTransactionEngine& Engine() { return m_engine; }
    COperationRunner& Runner() { return m_runner; }
    CProbeListener& Listener() { return m_listener; }
    CControllerFlags& Flags() { return m_flags; }

    // One try of a serial connection: an SDI-12 interface (always at 1200 baud) or a ZELP2 probe at
    // a rate.
    struct LINKATTEMPTSTRUCT {
        bool bSdi12 = false;
        std::uint32_t dwBaud = 0;
        bool operator==(const LINKATTEMPTSTRUCT&) const = default;
    };
    // What a serial connection tries, in order. A chosen rate is tried once (at 1200 an SDI-12
    // interface first). Auto baud looks for an SDI-12 interface, then ZELP2 at 9600, 38400, 19200,
    // 2400 and 1200; what last worked on the port (request.dwLastBaud) goes first, because a probe
    // seldom changes its rate and every wrong try costs a time-out.
    static std::vector<LINKATTEMPTSTRUCT> AttemptSequence(const CONNECTREQUESTSTRUCT& request);

private:
    enum class ELinkKind { None, Serial, Inherited, Udp, Sdi12 };

    bool ConnectUdp(const CONNECTREQUESTSTRUCT& request, bool& bOpenFailed);
    bool ConnectInherited(const CONNECTREQUESTSTRUCT& request, bool& bOpenFailed);
    bool ConnectSerial(const CONNECTREQUESTSTRUCT& request, bool& bOpenFailed);
    bool TrySdi12(const CONNECTREQUESTSTRUCT& request, bool& bOpenFailed);
    bool IdentifySdi12();
    bool FinishSdi12(const CONNECTREQUESTSTRUCT& request);
    // The probe that identified is the one the request remembers from this port, same firmware.
    bool IsLastProbe(const CONNECTREQUESTSTRUCT& request) const;
    // Asks for each optional feature; false when the probe went away meanwhile.
    bool FindCapabilities();
    // True (and reported, once) when the port of either link went away.
    bool CheckPortLost();
    void CloseZelp2();
    void PostPortOpenFailed(const std::string& strPortName, const LINKERRORSTRUCT& reason, int nResult);
    void PostProgressText(unsigned nStringId);
    void Log(const std::string& strLine);
    // Sleeps unless the abort flag is or becomes set; false when aborted.
    bool Pause(std::chrono::milliseconds pause);
    bool MayGoOn() const { return m_flags.m_bRun.load() && !m_flags.m_bAbort.load(); }

    CControllerFlags& m_flags;
    CProbeListener& m_listener;
    CZelp2Log* m_pLog;
    CZelp2 m_link;
    CSdi12Link m_sdi12;
    CTransactionEngine m_engine;
    COperationRunner m_runner;
    CProductionHooks* m_pProductionHooks = nullptr;
    std::function<void(bool)> m_fnConnectObserver;

    int m_nPort = CZelp2::INVALID_PORT;
    ELinkKind m_eLinkKind = ELinkKind::None;
    PROBEIDENTITYSTRUCT m_identity;
    bool m_bAnswerSeen = false; // some identification attempt of this connect got an answer

    std::mutex m_mutexPause;
    std::condition_variable m_cvPause;
};
