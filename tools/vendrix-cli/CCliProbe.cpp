#include "CCliProbe.h"

#include "CCliLog.h"

#include "controller/CLastLinkMemory.h"
#include "controller/CSdi12Workflows.h"
#include "controller/ESdi12Family.h"
#include "model/CDataFilePath.h"

CCliProbe::CCliProbe(CCliLog& log, const std::string& strLabel, bool bQuiet)
    : m_log(log), m_sink(m_flags, log, strLabel, bQuiet), m_session(m_flags, m_sink, &log.ProtocolLog()),
      m_workflows(m_session) {}

CCliProbe::~CCliProbe() {
    Disconnect();
}

void CCliProbe::StartStep() {
    // What a worker start does in the window.
    m_flags.m_bRun = true;
    m_flags.m_bStopRequest = false;
    m_flags.m_bTimeoutLatch = false;
    m_flags.m_bSuppressTimeoutPrompt = true;
}

bool CCliProbe::Connect(const CONNECTREQUESTSTRUCT& request) {
    // Auto baud starts with what last worked on the port, whichever program found it.
    const CLastLinkMemory memory;
    CONNECTREQUESTSTRUCT recalled = request;
    memory.Recall(recalled);
    StartStep();
    m_bConnected = m_session.ConnectWorker(recalled);
    m_sink.EndProgress();
    if (!m_bConnected)
        return false;
    std::string strError;
    if (!memory.Remember(recalled, m_session.Identity(), strError))
        m_log.Line("The port's last link was not kept: " + strError);
    // The name map tells the probe's pages; without it the probe is taken as unclassified, as the
    // window does after its warning.
    m_profile = CProbeConfigPlan::Describe(m_session.Identity(),
                                           CDataFilePath::NameMapFile(CDataFilePath::ExecutableFolder()));
    return true;
}

bool CCliProbe::Read() {
    if (!m_bConnected)
        return false;
    StartStep();
    m_sink.ClearValues();
    bool bRead = false;
    if (m_session.IsSdi12()) {
        // Behind an SDI-12 interface only the sensors and the address are there to read.
        const ESdi12Family eFamily = Sdi12FamilyOf(m_session.Identity());
        CSdi12Workflows sdi12(m_session);
        bRead = sdi12.ReadWorker(CProbeConfigPlan::ReadRequest(m_profile), eFamily) &&
                eFamily != ESdi12Family::Other;
    } else {
        bRead = m_workflows.ReadWorker(CProbeConfigPlan::ReadRequest(m_profile));
    }
    m_sink.EndProgress();
    return bRead;
}

bool CCliProbe::Write(const WRITEREQUESTSTRUCT& request, const std::vector<SENSORINFOSTRUCT>& aListRows) {
    if (!m_bConnected)
        return false;
    StartStep();
    bool bWritten = false;
    if (m_session.IsSdi12()) {
        SDI12WRITEREQUESTSTRUCT sdi12Request;
        sdi12Request.write = request;
        sdi12Request.eFamily = Sdi12FamilyOf(m_session.Identity());
        sdi12Request.strSerialNumber = m_session.Identity().strSerialNumber;
        sdi12Request.aListRows = aListRows;
        sdi12Request.abyDepthEditable = m_sink.DepthEditable();
        bWritten = CSdi12Workflows(m_session).WriteWorker(sdi12Request);
    } else {
        bWritten = m_workflows.WriteWorker(request);
    }
    // A new address is the probe's from now on, for the read that checks the write.
    m_profile.identity.wAddress = m_session.Identity().wAddress;
    m_sink.EndProgress();
    // Steps without a result of their own (Modbus, logger...) end the run flag when they fail.
    return bWritten && m_flags.m_bRun.load();
}

void CCliProbe::Disconnect() {
    if (!m_bConnected)
        return;
    m_bConnected = false;
    StartStep();
    m_session.DisconnectCommandWorker();
    m_session.Close();
    m_sink.EndProgress();
}
