#include "CCliProbe.h"

#include "CCliLog.h"

#include "controller/CLastLinkMemory.h"
#include "model/CDataFilePath.h"

CCliProbe::CCliProbe(CCliLog& log, const std::string& strLabel, bool bQuiet)
    : m_log(log), m_sink(log, strLabel, bQuiet), m_service(m_sink, &log.ProtocolLog()) {
    m_sink.Serve(m_service);
}

CCliProbe::~CCliProbe() {
    Disconnect();
}

void CCliProbe::StartStep() {
    // Nobody sits at the console to answer a question.
    m_service.Flags().m_bSuppressTimeoutPrompt = true;
}

bool CCliProbe::Connect(const CONNECTREQUESTSTRUCT& request) {
    // Auto baud starts with what last worked on the port, whichever program found it.
    const CLastLinkMemory memory;
    CONNECTREQUESTSTRUCT recalled = request;
    memory.Recall(recalled);
    StartStep();
    m_bConnected = m_service.Connect(recalled);
    m_sink.EndProgress();
    if (!m_bConnected)
        return false;
    std::string strError;
    if (!memory.Remember(recalled, m_service.Identity(), strError))
        m_log.Line("The port's last link was not kept: " + strError);
    // The name map tells the probe's pages; without it the probe is taken as unclassified, as the
    // window does after its warning.
    m_profile = CProbeConfigPlan::Describe(m_service.Identity(),
                                           CDataFilePath::NameMapFile(CDataFilePath::ExecutableFolder()));
    return true;
}

bool CCliProbe::Read() {
    if (!m_bConnected)
        return false;
    StartStep();
    m_sink.ClearValues();
    const bool bRead = m_service.Read(CProbeConfigPlan::ReadRequest(m_profile));
    m_sink.EndProgress();
    return bRead;
}

bool CCliProbe::Write(const WRITEREQUESTSTRUCT& request, const std::vector<SENSORINFOSTRUCT>& aListRows) {
    if (!m_bConnected)
        return false;
    StartStep();
    SDI12WRITEREQUESTSTRUCT full;
    full.write = request;
    full.strSerialNumber = m_service.Identity().strSerialNumber;
    full.aListRows = aListRows;
    full.abyDepthEditable = m_sink.DepthEditable();
    const bool bWritten = m_service.Write(std::move(full));
    // A new address is the probe's from now on, for the read that checks the write.
    m_profile.identity.wAddress = m_service.Identity().wAddress;
    m_sink.EndProgress();
    // The page steps have no result of their own: they end the run flag when they fail.
    return bWritten && m_service.Flags().m_bRun.load();
}

void CCliProbe::Disconnect() {
    if (!m_bConnected)
        return;
    m_bConnected = false;
    StartStep();
    m_service.Goodbye();
    m_service.Close();
    m_sink.EndProgress();
}
