#include "link/CTransactionEngine.h"

#include "link/CZelp2Payload.h"

#include <algorithm>
#include <thread>

namespace {

using enum EZelp2Operation;

constexpr int Op(EZelp2Operation eOperation) {
    return Zelp2OperationNumber(eOperation);
}

std::uint8_t Flags(std::uint32_t dwStatus) {
    // A CRC failure carries no flags at all.
    return dwStatus >= zelp2::STATUS_CRC_ERROR ? 0 : static_cast<std::uint8_t>((dwStatus >> 8) & 0xFFu);
}

// These two send what was prepared in the response buffer, so it must survive their request.
bool SendsFromResponseBuffer(int nOperation) {
    return nOperation == Op(SetTotalMoistureConfig) || nOperation == Op(SetExtSensorSettings);
}

} // namespace

CTransactionEngine::CTransactionEngine(CZelp2& link, CTransactionFlags& flags,
                                       CTransactionObserver* pObserver)
    : m_link(link), m_flags(flags), m_pObserver(pObserver) {}

void CTransactionEngine::Abort() {
    m_flags.m_bAbort.store(true);
    Wake();
}

void CTransactionEngine::Wake() {
    {
        // Taking the lock orders the flag change before a pausing worker's next look at it.
        std::lock_guard lock(m_mutexPause);
    }
    m_cvPause.notify_all();
    m_link.WakeWaiters();
}

void CTransactionEngine::NotifyBusy() {
    if (m_pObserver != nullptr) {
        m_pObserver->OnProbeBusy();
    }
}

TRANSACTIONRESULTSTRUCT CTransactionEngine::Perform(int nOperation, std::uint32_t nArgument,
                                                    bool bIdentificationMode) {
    TRANSACTIONRESULTSTRUCT result;
    result.nOperation = nOperation;
    result.nArgument = nArgument;
    auto finish = [&](ETransactionResult eResult) {
        result.eResult = eResult;
        result.dwStatus = m_dwLastStatus.load();
        return result;
    };
    // An abort alone still sends: the disconnect command goes out while the abort flag is set.
    if (!m_flags.m_bRun.load()) {
        return finish(ETransactionResult::Aborted);
    }
    if (!Zelp2OperationHasRequest(nOperation)) {
        return finish(ETransactionResult::NotSent);
    }
    if (m_link.PortLost()) {
        return finish(ETransactionResult::PortLost);
    }

    const ZELP2ACCEPTANCESTRUCT rule = Zelp2Acceptance(nOperation, nArgument);
    const std::chrono::milliseconds timeout(
        std::max(0, bIdentificationMode ? m_settings.nIdentTimeoutMs : m_settings.nTimeoutMs));
    int nRetriesLeft = std::max(0, m_settings.nRetries);
    int nBusyRepeats = 0;
    bool bNewTid = true;
    std::uint16_t wTid = m_link.TidCounter().Current();

    for (;;) {
        const int nResult = SendOperation(nOperation, nArgument, bNewTid ? &wTid : nullptr);
        bNewTid = false;
        if (!SendsFromResponseBuffer(nOperation)) {
            m_abyResponse.clear();
        }
        if (nResult == CZelp2::SEND_PORT_LOST) {
            return finish(ETransactionResult::PortLost);
        }

        std::uint32_t dwStatus = zelp2::STATUS_NONE;
        std::size_t nAnswerLength = 0;
        bool bTimedOut = false;
        bool bSucceeded = false;
        if (nResult == 0) {
            const EWaitEnd eEnd = WaitForAnswer(nOperation, wTid, timeout, dwStatus, nAnswerLength);
            if (eEnd == EWaitEnd::Aborted) {
                // Disconnect or exit: the frames no longer matter.
                return finish(ETransactionResult::Aborted);
            }
            if (eEnd == EWaitEnd::PortLost) {
                return finish(ETransactionResult::PortLost);
            }
            bTimedOut = eEnd == EWaitEnd::TimedOut;
            EZelp2Handover eHandover = EZelp2Handover::Payload;
            if (!bTimedOut && m_flags.m_bRun.load() &&
                Zelp2Accepts(rule, Flags(dwStatus), nAnswerLength, &eHandover)) {
                bSucceeded = HandOver(nOperation, wTid, nArgument, eHandover, dwStatus);
            }
            m_link.FinishTransaction(m_nPort, wTid);
        }

        if (bSucceeded) {
            result.nLength = m_abyResponse.size();
            return finish(ETransactionResult::Accepted);
        }

        if (bTimedOut && nRetriesLeft > 0) {
            if (Aborted()) {
                return finish(ETransactionResult::Aborted);
            }
            // The same TID again: a late answer to the first attempt is just as good.
            --nRetriesLeft;
            result.bRepeated = true;
            continue;
        }
        // A broken answer is a lost answer: the same request again, from the same retry budget.
        if (dwStatus == zelp2::STATUS_CRC_ERROR && nResult == 0 && nRetriesLeft > 0 &&
            m_flags.m_bRun.load()) {
            if (Aborted()) {
                return finish(ETransactionResult::Aborted);
            }
            --nRetriesLeft;
            result.bRepeated = true;
            continue;
        }
        if ((dwStatus & STATUS_BSY) != 0 && nBusyRepeats < BUSY_REPEATS && nResult == 0 &&
            m_flags.m_bRun.load() && !bTimedOut) {
            if (Aborted()) {
                return finish(ETransactionResult::Aborted);
            }
            NotifyBusy();
            ++nBusyRepeats;
            bNewTid = true;
            result.bRepeated = true;
            if (!PauseUnlessAborted(BUSY_PAUSE)) {
                return finish(ETransactionResult::Aborted);
            }
            continue;
        }

        if (bTimedOut) {
            return finish(ETransactionResult::TimedOut);
        }
        result.nDriverResult = nResult;
        return finish(Classify(dwStatus, nResult));
    }
}

ETransactionResult CTransactionEngine::Classify(std::uint32_t dwStatus, int nResult) const {
    if (!m_flags.m_bRun.load()) {
        return ETransactionResult::Aborted;
    }
    if ((dwStatus & (STATUS_SET | STATUS_RSP)) != 0) {
        // A done answer that is not good enough (too short, or SET alone): the caller asks again.
        return ETransactionResult::NotAccepted;
    }
    if ((dwStatus & STATUS_UNS) != 0) {
        return ETransactionResult::Unsupported;
    }
    if ((dwStatus & STATUS_REJ) != 0) {
        return ETransactionResult::Rejected;
    }
    if (nResult != 0) {
        return ETransactionResult::DriverError;
    }
    if (dwStatus == zelp2::STATUS_CRC_ERROR) {
        return ETransactionResult::Corrupt;
    }
    return ETransactionResult::NotAccepted;
}

CTransactionEngine::EWaitEnd CTransactionEngine::WaitForAnswer(int nOperation, std::uint16_t wTid,
                                                               std::chrono::milliseconds timeout,
                                                               std::uint32_t& dwStatus,
                                                               std::size_t& nLength) {
    int nHolds = 0;
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (Aborted()) {
            return EWaitEnd::Aborted;
        }
        if (m_link.PortLost()) {
            return EWaitEnd::PortLost;
        }
        // Woken by the answer's arrival or by Wake(); the ceiling covers a flag set without a wake.
        const Clock::time_point until = std::min(deadline, Clock::now() + POLL_CEILING);
        const bool bFrame = m_link.WaitForFrame(wTid, until);
        m_link.TakeResponse(m_nPort, nOperation, wTid, &dwStatus, &nLength, nullptr);
        m_dwLastStatus.store(dwStatus);

        if ((dwStatus & STATUS_HLD) != 0) {
            ++nHolds;
            if (nHolds <= HOLD_RESTARTS) {
                deadline = Clock::now() + timeout;
            }
            NotifyBusy();
            m_link.DiscardFrames(m_nPort, wTid, STATUS_HLD);
        } else if (dwStatus != zelp2::STATUS_NONE) {
            return EWaitEnd::Final;
        } else if (bFrame) {
            // A frame without flags is no answer yet; look again later instead of spinning on it.
            std::this_thread::sleep_until(until);
        }
        if (Clock::now() > deadline) {
            return EWaitEnd::TimedOut;
        }
    }
}

bool CTransactionEngine::HandOver(int nOperation, std::uint16_t wTid, std::uint32_t nArgument,
                                  EZelp2Handover eHandover, std::uint32_t dwStatus) {
    switch (eHandover) {
    case EZelp2Handover::Payload: {
        std::uint32_t dwCopyStatus = zelp2::STATUS_NONE;
        std::size_t nCopyLength = 0;
        m_link.TakeResponse(m_nPort, nOperation, wTid, &dwCopyStatus, &nCopyLength, &m_abyResponse);
        // Only the answer that was judged may be handed over.
        if (dwCopyStatus != dwStatus) {
            m_abyResponse.clear();
            return false;
        }
        return true;
    }
    case EZelp2Handover::Nothing:
        m_abyResponse.clear();
        return true;
    case EZelp2Handover::ArgumentByte:
        m_abyResponse.assign(1, static_cast<std::uint8_t>(nArgument & 0xFFu));
        return true;
    case EZelp2Handover::WrittenItemByte:
        m_abyResponse.assign(1, nOperation == Op(SetOutputConfig) ? m_args.output.byOutput
                                                                  : m_args.sensor.byAddress);
        return true;
    }
    return false;
}

bool CTransactionEngine::PauseUnlessAborted(std::chrono::milliseconds pause) {
    const Clock::time_point end = Clock::now() + pause;
    std::unique_lock lock(m_mutexPause);
    while (!Aborted()) {
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            return true;
        }
        m_cvPause.wait_until(lock, std::min(end, now + POLL_CEILING));
    }
    return false;
}

int CTransactionEngine::SendOperation(int nOperation, std::uint32_t nArgument, std::uint16_t* pwNewTid) {
    const int nPort = m_nPort;
    const TRANSACTIONARGSSTRUCT& args = m_args;
    const auto byArgument = static_cast<std::uint8_t>(nArgument & 0xFFu);
    const auto wArgument = static_cast<std::uint16_t>(nArgument & 0xFFFFu);
    CZelp2& link = m_link;

    if (!Zelp2OperationHasRequest(nOperation)) {
        return -1;
    }
    switch (static_cast<EZelp2Operation>(nOperation)) {
    case DetectSensors:
        return link.DetectSensors(nPort, pwNewTid);
    case GetProbeType:
        return link.Identify(nPort, pwNewTid);
    case DummyCommand:
        return -1;
    case GetSensorConfig:
        return link.GetSensorConfig(nPort, pwNewTid, byArgument, args.bExtendedFormat);
    case SetSensorConfig:
        return link.SetSensorConfig(nPort, pwNewTid, args.bySensorCount, args.sensor);
    case TakeReadings:
        if (args.abyTakeSelection.empty()) {
            return link.TakeReadingsAll(nPort, pwNewTid, args.byMeasurement);
        }
        return link.TakeReadingsSelected(nPort, pwNewTid, args.byMeasurement, args.abyTakeSelection);
    case GetRawReadings:
        // Sensors taken selectively are read with the plain form; so is a query of all sensors.
        if (!args.abyTakeSelection.empty() || args.abyReadingSelection.empty()) {
            return link.GetRawReadingsAll(nPort, pwNewTid);
        }
        return link.GetRawReadingsSelected(nPort, pwNewTid, args.abyReadingSelection);
    case GetCalibratedReadings:
        if (!args.abyTakeSelection.empty() || args.abyReadingSelection.empty()) {
            return link.GetCalibratedReadingsAll(nPort, pwNewTid);
        }
        return link.GetCalibratedReadingsSelected(nPort, pwNewTid, args.abyReadingSelection);
    case SetTotalMoistureConfig:
        return link.SetTotalMoistureConfig(nPort, pwNewTid, m_abyResponse);
    case GetTotalMoistureConfig:
        return link.GetTotalMoistureConfig(nPort, pwNewTid);
    case GetTotalMoisture:
        return link.GetTotalMoisture(nPort, pwNewTid);
    case GetRawReading:
        return link.GetRawReading(nPort, pwNewTid, byArgument);
    case GetCalibratedReading:
        return link.GetCalibratedReading(nPort, pwNewTid, byArgument);
    case SetBaudRate:
        return link.SetBaudRate(nPort, pwNewTid, nArgument);
    case SetAddress:
        return link.SetAddress(nPort, pwNewTid, wArgument);
    case GetClock:
        return link.GetClock(nPort, pwNewTid);
    case SetClock:
        return link.SetClock(nPort, pwNewTid, args.clock);
    case GetSamplingInterval:
        return link.GetSamplingInterval(nPort, pwNewTid);
    case SetSamplingInterval:
        return link.SetSamplingInterval(nPort, pwNewTid, nArgument);
    case GetOutputConfig:
        return link.GetOutputConfig(nPort, pwNewTid, byArgument);
    case SetOutputConfig:
        return link.SetOutputConfig(nPort, pwNewTid, args.byOutputCount, args.output);
    case GetModbusSettings:
        return link.GetModbusSettings(nPort, pwNewTid);
    case SetModbusSettings:
        return link.SetModbusSettings(nPort, pwNewTid, args.modbus);
    case SendTestData:
        return link.SendTestData(nPort, pwNewTid, args.abyTestData);
    case GetExtPortParameters:
        return link.GetExtPortParameters(nPort, pwNewTid);
    case SetExtPortParameters:
        return link.SetExtPortParameters(nPort, pwNewTid, args.internet.byBaudRate, args.internet.byParity);
    case GetExtPortData:
        return link.GetExtPortData(nPort, pwNewTid);
    case SetExtPortData:
        return link.SetExtPortData(nPort, pwNewTid, args.abyPortData);
    case GetLoggerId:
        return link.GetLoggerId(nPort, pwNewTid);
    case SetLoggerId:
        return link.SetLoggerId(nPort, pwNewTid, args.internet.strLoggerId);
    case SetDestinationUrl:
        return link.SetDestinationUrl(nPort, pwNewTid, wArgument, args.internet.strDestinationUrl);
    case GetDestinationUrl:
        return link.GetDestinationUrl(nPort, pwNewTid);
    case GetServerResponse:
        return link.GetServerResponse(nPort, pwNewTid);
    case GetConnectionTimeout:
        return link.GetTimeout(nPort, pwNewTid, CZelp2Payload::TIMEOUT_CONNECTION);
    case SetConnectionTimeout:
        return link.SetTimeout(nPort, pwNewTid, CZelp2Payload::TIMEOUT_CONNECTION, nArgument);
    case GetResponseTimeout:
        return link.GetTimeout(nPort, pwNewTid, CZelp2Payload::TIMEOUT_RESPONSE);
    case SetResponseTimeout:
        return link.SetTimeout(nPort, pwNewTid, CZelp2Payload::TIMEOUT_RESPONSE, nArgument);
    case SetSampleCount:
        return link.SetSampleCount(nPort, pwNewTid, wArgument);
    case GetSampleCount:
        return link.GetSampleCount(nPort, pwNewTid);
    case FlushStoredData:
        return link.FlushStoredData(nPort, pwNewTid, wArgument);
    case GetTelemetryPower:
        return link.GetTelemetryPower(nPort, pwNewTid);
    case SetTelemetryPower:
        return link.SetTelemetryPower(nPort, pwNewTid, byArgument);
    case Cancel:
        return link.Cancel(nPort, pwNewTid);
    case GetSampleOrigin:
        return link.GetSampleOrigin(nPort, pwNewTid);
    case SetSampleOrigin:
        return link.SetSampleOrigin(nPort, pwNewTid, args.sampleOrigin);
    case SetTransferMethod:
        return link.SetTransferMethod(nPort, pwNewTid, byArgument);
    case GetTransferMethod:
        return link.GetTransferMethod(nPort, pwNewTid);
    case SetNetworkUsername:
        return link.SetNetworkUsername(nPort, pwNewTid, args.network.strUsername);
    case SetNetworkPassword:
        return link.SetNetworkPassword(nPort, pwNewTid, args.network.strPassword);
    case SetDialInEnableStrings:
        return link.SetDialInEnableStrings(nPort, pwNewTid, args.network.strTelemEnable,
                                           args.network.strTelemEnableResponse);
    case SetDialInDisableStrings:
        return link.SetDialInDisableStrings(nPort, pwNewTid, args.network.strTelemDisable,
                                            args.network.strTelemDisableResponse);
    case SetInitStrings:
        return link.SetInitStrings(nPort, pwNewTid, args.network.strInit, args.network.strInitResponse);
    case SetConnectStrings:
        return link.SetConnectStrings(nPort, pwNewTid, args.network.strConnect,
                                      args.network.strConnectResponse);
    case SetDisconnectStrings:
        return link.SetDisconnectStrings(nPort, pwNewTid, args.network.strDisconnect,
                                         args.network.strDisconnectResponse);
    case GetNetworkUsername:
        return link.GetNetworkUsername(nPort, pwNewTid);
    case GetNetworkPassword:
        return link.GetNetworkPassword(nPort, pwNewTid);
    case GetDialInEnableStrings:
        return link.GetDialInEnableStrings(nPort, pwNewTid);
    case GetDialInDisableStrings:
        return link.GetDialInDisableStrings(nPort, pwNewTid);
    case GetInitStrings:
        return link.GetInitStrings(nPort, pwNewTid);
    case GetConnectStrings:
        return link.GetConnectStrings(nPort, pwNewTid);
    case GetDisconnectStrings:
        return link.GetDisconnectStrings(nPort, pwNewTid);
    case GetVoltageSettings:
        return link.GetVoltageSettings(nPort, pwNewTid, byArgument);
    case SetVoltageSettings:
        return link.SetVoltageSettings(nPort, pwNewTid, byArgument, args.fVoltage);
    case GetDialInUptime:
        return link.GetDialInUptime(nPort, pwNewTid);
    case SetDialInUptime:
        return link.SetDialInUptime(nPort, pwNewTid, nArgument);
    case GetExtSensorData:
        return link.GetExtSensorData(nPort, pwNewTid, byArgument);
    case RequestExtSensorMeasurement:
        return link.RequestExtSensorMeasurement(nPort, pwNewTid, byArgument);
    case GetExtSensorSettings:
        return link.GetExtSensorSettings(nPort, pwNewTid, byArgument);
    case SetExtSensorSettings:
        // A type beyond one byte would otherwise wrap onto a real input group.
        if (nArgument > 0xFFu) {
            return 1;
        }
        return link.SetExtSensorSettings(nPort, pwNewTid, byArgument, m_abyResponse);
    case Disconnect:
        return link.Disconnect(nPort, pwNewTid);
    case GetSoftSerialNumber:
        return link.GetSoftSerialNumber(nPort, pwNewTid);
    case SetSoftSerialNumber:
        return link.SetSoftSerialNumber(nPort, pwNewTid, args.bySoftSerialKind, args.strSoftSerial);
    case GetHardSerialNumber:
        return link.GetHardSerialNumber(nPort, pwNewTid);
    }
    return -1;
}
