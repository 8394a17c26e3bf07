// The link's probe commands and the response operations the transaction engine uses. Payloads come
// from CZelp2Payload; every request goes out through SendRequest, which never waits.

#include "link/CZelp2.h"

#include "link/CZelp2ByteOrder.h"
#include "link/CZelp2Payload.h"
#include "link/EZelp2Operation.h"

#include <algorithm>

using P = CZelp2Payload;

// Builds the identify request around the logger id text of the probe specify object. On a good
// answer, TakeResponse passes the address in that answer to UpdateAddress.
int CZelp2::Identify(int nPort, std::uint16_t* pwNewTid) {
    // The lambda is given a null pointer when no probe specify object is available, and then an
    // empty logger id is sent.
    const std::string strLoggerId = WithProbeSpecify([](const CProbeSpecifyBase* pSpecify) {
        return pSpecify ? pSpecify->GetLoggerIdText() : std::string();
    });
    return SendRequest(nPort, pwNewTid, P::Identify(strLoggerId));
}

// Like every method here, this builds the payload with CZelp2Payload and returns SendRequest's
// result. The answer is collected later through TakeResponse with the transaction id written to
// *pwNewTid.
int CZelp2::GetExtSensorData(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex) {
    return SendRequest(nPort, pwNewTid, P::GetExtSensorData(byIndex));
}

int CZelp2::RequestExtSensorMeasurement(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex) {
    return SendRequest(nPort, pwNewTid, P::RequestExtSensorMeasurement(byIndex));
}

int CZelp2::GetExtSensorSettings(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex) {
    return SendRequest(nPort, pwNewTid, P::GetExtSensorSettings(byIndex));
}

// Returns 1 without calling SendRequest when CZelp2Payload cannot build a payload for byType. On
// that path *pwNewTid is not written here.
int CZelp2::SetExtSensorSettings(int nPort, std::uint16_t* pwNewTid, std::uint8_t byType,
                                 std::span<const std::uint8_t> data) {
    const auto payload = P::SetExtSensorSettings(byType, data);
    if (!payload) {
        return 1; // no such input group: nothing is sent
    }
    return SendRequest(nPort, pwNewTid, *payload);
}

// The Modbus answer can be shorter on some probes; ModbusSettings accepts answers of 3, 5 or 9
// bytes and flags which later fields arrived.
int CZelp2::SetModbusSettings(int nPort, std::uint16_t* pwNewTid, const MODBUSSETTINGSSTRUCT& settings) {
    return SendRequest(nPort, pwNewTid, P::SetModbusSettings(settings));
}

// The matching GetDialInUptime answer is clamped to int range when LoggerValue stores it.
int CZelp2::SetDialInUptime(int nPort, std::uint16_t* pwNewTid, std::uint32_t dwSeconds) {
    return SendRequest(nPort, pwNewTid, P::SetDialInUptime(dwSeconds));
}

int CZelp2::GetDialInUptime(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetDialInUptime());
}

int CZelp2::SetDialInEnableStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                                   std::string_view strResponse) {
    return SendRequest(nPort, pwNewTid, P::SetDialInEnableStrings(strCommand, strResponse));
}

int CZelp2::SetDialInDisableStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                                    std::string_view strResponse) {
    return SendRequest(nPort, pwNewTid, P::SetDialInDisableStrings(strCommand, strResponse));
}

int CZelp2::GetDialInEnableStrings(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetDialInEnableStrings());
}

int CZelp2::GetDialInDisableStrings(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetDialInDisableStrings());
}

int CZelp2::SetInitStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                           std::string_view strResponse) {
    return SendRequest(nPort, pwNewTid, P::SetInitStrings(strCommand, strResponse));
}

int CZelp2::GetVoltageSettings(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex) {
    return SendRequest(nPort, pwNewTid, P::GetVoltageSettings(byIndex));
}

// GetVoltageSettings answers with exactly 12 bytes, which VoltageSetting reads as three host-order
// floats.
int CZelp2::SetVoltageSettings(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex, float fVolts) {
    return SendRequest(nPort, pwNewTid, P::SetVoltageSettings(byIndex, fVolts));
}

int CZelp2::SetTransferMethod(int nPort, std::uint16_t* pwNewTid, std::uint8_t byTransferMethod) {
    return SendRequest(nPort, pwNewTid, P::SetTransferMethod(byTransferMethod));
}

int CZelp2::GetTransferMethod(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetTransferMethod());
}

int CZelp2::SetNetworkUsername(int nPort, std::uint16_t* pwNewTid, std::string_view strUsername) {
    return SendRequest(nPort, pwNewTid, P::SetNetworkUsername(strUsername));
}

int CZelp2::SetNetworkPassword(int nPort, std::uint16_t* pwNewTid, std::string_view strPassword) {
    return SendRequest(nPort, pwNewTid, P::SetNetworkPassword(strPassword));
}

int CZelp2::SetConnectStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                              std::string_view strResponse) {
    return SendRequest(nPort, pwNewTid, P::SetConnectStrings(strCommand, strResponse));
}

int CZelp2::SetDisconnectStrings(int nPort, std::uint16_t* pwNewTid, std::string_view strCommand,
                                 std::string_view strResponse) {
    return SendRequest(nPort, pwNewTid, P::SetDisconnectStrings(strCommand, strResponse));
}

int CZelp2::GetNetworkUsername(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetNetworkUsername());
}

int CZelp2::GetNetworkPassword(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetNetworkPassword());
}

int CZelp2::GetInitStrings(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetInitStrings());
}

int CZelp2::GetConnectStrings(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetConnectStrings());
}

int CZelp2::GetDisconnectStrings(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetDisconnectStrings());
}

// The optional origin is passed through unchanged; CZelp2Payload decides how an empty origin is
// encoded.
int CZelp2::SetSampleOrigin(int nPort, std::uint16_t* pwNewTid,
                            const std::optional<ZELP2DATETIMESTRUCT>& origin) {
    return SendRequest(nPort, pwNewTid, P::SetSampleOrigin(origin));
}

int CZelp2::GetSampleOrigin(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetSampleOrigin());
}

int CZelp2::GetExtPortParameters(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetExtPortParameters());
}

int CZelp2::SetExtPortParameters(int nPort, std::uint16_t* pwNewTid, std::uint8_t byBaudRate,
                                 std::uint8_t byParity) {
    return SendRequest(nPort, pwNewTid, P::SetExtPortParameters(byBaudRate, byParity));
}

int CZelp2::GetExtPortData(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetExtPortData());
}

int CZelp2::SetExtPortData(int nPort, std::uint16_t* pwNewTid, std::span<const std::uint8_t> data) {
    return SendRequest(nPort, pwNewTid, P::SetExtPortData(data));
}

int CZelp2::GetLoggerId(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetLoggerId());
}

int CZelp2::SetLoggerId(int nPort, std::uint16_t* pwNewTid, std::string_view strLoggerId) {
    return SendRequest(nPort, pwNewTid, P::SetLoggerId(strLoggerId));
}

int CZelp2::SetDestinationUrl(int nPort, std::uint16_t* pwNewTid, std::uint16_t wToken,
                              std::string_view strUrl) {
    return SendRequest(nPort, pwNewTid, P::SetDestinationUrl(wToken, strUrl));
}

int CZelp2::GetDestinationUrl(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetDestinationUrl());
}

int CZelp2::GetServerResponse(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetServerResponse());
}

// LoggerValue turns the millisecond value of a GetConnectionTimeout or GetResponseTimeout answer
// into whole seconds.
int CZelp2::GetTimeout(int nPort, std::uint16_t* pwNewTid, std::uint8_t byWhich) {
    return SendRequest(nPort, pwNewTid, P::GetTimeout(byWhich));
}

// dwMilliseconds is sent in milliseconds, while the decoded read-back is kept in seconds, so 2500
// reads back as 2.
int CZelp2::SetTimeout(int nPort, std::uint16_t* pwNewTid, std::uint8_t byWhich,
                       std::uint32_t dwMilliseconds) {
    return SendRequest(nPort, pwNewTid, P::SetTimeout(byWhich, dwMilliseconds));
}

int CZelp2::SetSampleCount(int nPort, std::uint16_t* pwNewTid, std::uint16_t wCount) {
    return SendRequest(nPort, pwNewTid, P::SetSampleCount(wCount));
}

int CZelp2::GetSampleCount(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetSampleCount());
}

int CZelp2::FlushStoredData(int nPort, std::uint16_t* pwNewTid, std::uint16_t wToken) {
    return SendRequest(nPort, pwNewTid, P::FlushStoredData(wToken));
}

int CZelp2::GetTelemetryPower(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetTelemetryPower());
}

int CZelp2::SetTelemetryPower(int nPort, std::uint16_t* pwNewTid, std::uint8_t byState) {
    return SendRequest(nPort, pwNewTid, P::SetTelemetryPower(byState));
}

int CZelp2::SendTestData(int nPort, std::uint16_t* pwNewTid, std::span<const std::uint8_t> data) {
    return SendRequest(nPort, pwNewTid, P::SendTestData(data));
}

int CZelp2::GetModbusSettings(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetModbusSettings());
}

int CZelp2::SendEst(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::SendEst());
}

int CZelp2::SetOutputConfig(int nPort, std::uint16_t* pwNewTid, std::uint8_t byOutputCount,
                            const SENSOROPINFOSTRUCT& output) {
    return SendRequest(nPort, pwNewTid, P::SetOutputConfig(byOutputCount, output));
}

int CZelp2::GetOutputConfig(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex) {
    return SendRequest(nPort, pwNewTid, P::GetOutputConfig(byIndex));
}

int CZelp2::TakeReadingsAll(int nPort, std::uint16_t* pwNewTid, std::uint8_t byMeasurement) {
    return SendRequest(nPort, pwNewTid, P::TakeReadingsAll(byMeasurement));
}

int CZelp2::SetSamplingInterval(int nPort, std::uint16_t* pwNewTid, std::uint32_t dwSeconds) {
    return SendRequest(nPort, pwNewTid, P::SetSamplingInterval(dwSeconds));
}

int CZelp2::SetClock(int nPort, std::uint16_t* pwNewTid, const ZELP2DATETIMESTRUCT& clock) {
    return SendRequest(nPort, pwNewTid, P::SetClock(clock));
}

int CZelp2::GetSamplingInterval(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetSamplingInterval());
}

int CZelp2::GetClock(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetClock());
}

int CZelp2::SetSensorConfig(int nPort, std::uint16_t* pwNewTid, std::uint8_t bySensorCount,
                            const SENSORINFOSTRUCT& sensor) {
    return SendRequest(nPort, pwNewTid, P::SetSensorConfig(bySensorCount, sensor));
}

// SetNewAddress runs before the request is sent. For a SetAddress answer, TakeResponse reports
// m_wNewAddress to the probe specify object instead of the address carried in the frame.
int CZelp2::SetAddress(int nPort, std::uint16_t* pwNewTid, std::uint16_t wAddress) {
    SetNewAddress(wAddress);
    return SendRequest(nPort, pwNewTid, P::SetAddress(wAddress));
}

int CZelp2::Cancel(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::Cancel());
}

int CZelp2::SetBaudRate(int nPort, std::uint16_t* pwNewTid, std::uint32_t dwBaudRate) {
    return SendRequest(nPort, pwNewTid, P::SetBaudRate(dwBaudRate));
}

// The answer of a single calibrated reading must be exactly 4 bytes for CalibratedReading to
// accept it.
int CZelp2::GetCalibratedReading(int nPort, std::uint16_t* pwNewTid, std::uint8_t bySensor) {
    return SendRequest(nPort, pwNewTid, P::GetCalibratedReading(bySensor));
}

// The answer of a single raw reading must be exactly 2 bytes for RawReading to accept it.
int CZelp2::GetRawReading(int nPort, std::uint16_t* pwNewTid, std::uint8_t bySensor) {
    return SendRequest(nPort, pwNewTid, P::GetRawReading(bySensor));
}

// FixUp converts the one float that follows the listed indexes, and TotalMoisture reads it from
// the same offset.
int CZelp2::GetTotalMoisture(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetTotalMoisture());
}

int CZelp2::SetTotalMoistureConfig(int nPort, std::uint16_t* pwNewTid, std::span<const std::uint8_t> config) {
    return SendRequest(nPort, pwNewTid, P::SetTotalMoistureConfig(config));
}

int CZelp2::GetTotalMoistureConfig(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetTotalMoistureConfig());
}

int CZelp2::GetCalibratedReadingsAll(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetCalibratedReadingsAll());
}

// The sensors are passed on as given; the readings answer carries its own count and index list,
// which both FixUp and the decoder use.
int CZelp2::GetCalibratedReadingsSelected(int nPort, std::uint16_t* pwNewTid, Indexes sensors) {
    return SendRequest(nPort, pwNewTid, P::GetCalibratedReadingsSelected(sensors));
}

int CZelp2::GetRawReadingsAll(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetRawReadingsAll());
}

int CZelp2::GetRawReadingsSelected(int nPort, std::uint16_t* pwNewTid, Indexes sensors) {
    return SendRequest(nPort, pwNewTid, P::GetRawReadingsSelected(sensors));
}

int CZelp2::TakeReadingsSelected(int nPort, std::uint16_t* pwNewTid, std::uint8_t byMeasurement,
                                 Indexes sensors) {
    return SendRequest(nPort, pwNewTid, P::TakeReadingsSelected(byMeasurement, sensors));
}

// bExtendedFormat only shapes the request; SensorConfig tells the answer's layout apart by its
// length and record-length byte.
int CZelp2::GetSensorConfig(int nPort, std::uint16_t* pwNewTid, std::uint8_t byIndex, bool bExtendedFormat) {
    return SendRequest(nPort, pwNewTid, P::GetSensorConfig(byIndex, bExtendedFormat));
}

int CZelp2::DetectSensors(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::DetectSensors());
}

int CZelp2::Disconnect(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::Disconnect());
}

int CZelp2::GetSoftSerialNumber(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetSoftSerialNumber());
}

int CZelp2::SetSoftSerialNumber(int nPort, std::uint16_t* pwNewTid, std::uint8_t byKind,
                                std::string_view strSerial) {
    return SendRequest(nPort, pwNewTid, P::SetSoftSerialNumber(byKind, strSerial));
}

int CZelp2::GetHardSerialNumber(int nPort, std::uint16_t* pwNewTid) {
    return SendRequest(nPort, pwNewTid, P::GetHardSerialNumber());
}

// Looks up the received frame for wTid while holding m_mutexRx and reports its status word and
// payload length. On a good CRC it also copies the payload into host order for nOperation. It
// always returns 0. When no frame matches, the status is STATUS_NONE and the length is 0.
int CZelp2::TakeResponse(int /*nPort*/, int nOperation, std::uint16_t wTid, std::uint32_t* pdwStatus,
                         std::size_t* pnLength, std::vector<std::uint8_t>* pDestination) {
    // These defaults are what the caller sees when no frame with this transaction id has arrived
    // yet.
    std::uint32_t dwStatus = zelp2::STATUS_NONE;
    std::size_t nLength = 0;
    {
        std::lock_guard lock(m_mutexRx);
        // The list holds the newest frame first.
        const auto it = std::find_if(m_listRx.begin(), m_listRx.end(),
                                     [wTid](const Zelp2Frame& frame) { return frame.tid == wTid; });
        // find_if stops at the first match, so when two frames share a tid, the newest one is
        // used.
        if (it != m_listRx.end()) {
            // The length is reported even for a frame whose CRCs fail, although its payload is not
            // copied.
            nLength = it->payload.size();
            if (!Zelp2CheckCrcs(*it)) {
                dwStatus = zelp2::STATUS_CRC_ERROR;
            } else {
                dwStatus = it->StatusWord();
                // With no destination there is no copy, no byte-order fix-up and no address
                // update; only the status and length are reported.
                if (pDestination != nullptr) {
                    pDestination->assign(it->payload.begin(), it->payload.end());
                    // The fix-up works on the caller's copy, so the stored frame keeps its
                    // received byte order for any later TakeResponse on the same tid.
                    CZelp2ByteOrder::FixUp(nOperation, *pDestination);
                    // A SetAddress answer still comes from the old address, so the address
                    // recorded by SetAddress is reported instead of the frame's.
                    const bool bSetAddress = nOperation == Zelp2OperationNumber(EZelp2Operation::SetAddress);
                    if (m_pProbeSpecify) {
                        m_pProbeSpecify->UpdateAddress(bSetAddress,
                                                       bSetAddress ? m_wNewAddress : it->address);
                    }
                }
            }
        }
    }
    // Both out-pointers are optional; each is written only when given, after the lock is released.
    if (pdwStatus != nullptr) {
        *pdwStatus = dwStatus;
    }
    if (pnLength != nullptr) {
        *pnLength = nLength;
    }
    // The return value does not signal a missing frame or a CRC error; callers must look at
    // *pdwStatus.
    return 0;
}

// The result of the inner DiscardFrames is dropped, so this wrapper always returns 0.
int CZelp2::DiscardFrames(int /*nPort*/, std::uint16_t wTid, std::uint32_t dwMask) {
    (void)DiscardFrames(wTid, dwMask);
    return 0;
}

// Always returns 0; the port number is not used.
int CZelp2::FinishTransaction(int /*nPort*/, std::uint16_t wTid) {
    FinishTransaction(wTid);
    return 0;
}
