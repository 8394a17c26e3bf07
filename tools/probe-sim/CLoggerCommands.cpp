/*
 * Answers the logger and telemetry commands of the simulated probe by binding each command name to
 * a handler that reads or changes the shared probe state. Where names come in pairs, the
 * lower-case one reads and the upper-case one writes. Handlers check their argument bytes and
 * answer Rej for malformed input before changing any state. URL tests and uploads are handed to
 * the upload server, whose outcome is fetched later with "ure", and telemetry power switches the
 * modem endpoint on or off.
 */
#include "CLoggerCommands.h"

#include "CModemEndpoint.h"
#include "CPayloadReader.h"
#include "CPayloadWriter.h"
#include "CProbeState.h"
#include "CSimClock.h"
#include "CUploadServer.h"
#include "CVirtualProbe.h"

#include <optional>
#include <string>

namespace {

using Args = std::span<const std::uint8_t>;

// The characters between a leading and a trailing double quote, none inside.
std::optional<std::string> QuotedText(Args args) {
    // At least the two quote bytes are needed, so an empty text arrives as exactly two quote
    // characters. A quote inside the text is refused.
    if (args.size() < 2 || args.front() != '"' || args.back() != '"') {
        return std::nullopt;
    }
    std::string str(args.begin() + 1, args.end() - 1);
    if (str.find('"') != std::string::npos) {
        return std::nullopt;
    }
    return str;
}

// The size of T picks the encoding: one byte, or big-endian 16 or 32 bits. Any argument byte at
// all makes a read answer Rej.
template <typename T> SIMANSWERSTRUCT ReadValue(Args args, T value) {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    CPayloadWriter out;
    if constexpr (sizeof(T) == 1) {
        out.U8(value);
    } else if constexpr (sizeof(T) == 2) {
        out.Be16(value);
    } else {
        out.Be32(value);
    }
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

template <typename T> SIMANSWERSTRUCT WriteValue(Args args, T& value) {
    CPayloadReader in(args);
    T written{};
    if constexpr (sizeof(T) == 1) {
        written = in.U8();
    } else if constexpr (sizeof(T) == 2) {
        written = in.Be16();
    } else {
        written = in.Be32();
    }
    // value changes only when the reader reports Complete. Otherwise the old value stays and the
    // answer is Rej.
    if (!in.Complete()) {
        return SIMANSWERSTRUCT::Rej();
    }
    value = written;
    return SIMANSWERSTRUCT::Rsp();
}

// All date fields set to 0xFF mean "no sample origin", both in the read answer and in the write
// argument.
constexpr std::uint16_t NO_DATE_YEAR = 0xFFFF;
constexpr std::uint8_t NO_DATE_FIELD = 0xFF;

} // namespace

void CLoggerCommands::Register(CVirtualProbe& probe) {
    // Wraps each handler so it sees only the argument bytes; the frame is ignored. The lambdas
    // capture this or the logger by reference, so this object and the state must outlive the
    // probe's use of them.
    const auto bind = [&probe](const char* szCommand, auto handler) {
        probe.Register(szCommand, [handler](const Zelp2Frame&, Args args) { return handler(args); });
    };
    SIMLOGGERSTRUCT& logger = m_state.logger;
    bind("unm", [this](Args args) { return OnGetLoggerId(args); });
    bind("UNM", [this](Args args) { return OnSetLoggerId(args); });
    bind("url", [this](Args args) { return OnGetUrl(args); });
    bind("URL", [this](Args args) { return OnSetUrl(args); });
    bind("ure", [this](Args args) { return OnServerResponse(args); });
    bind("urt", [this](Args args) { return OnGetTimeout(args); });
    bind("URT", [this](Args args) { return OnSetTimeout(args); });
    // Plain numeric fields use the generic templates, so each field's own size chooses its wire
    // width.
    bind("upl", [&logger](Args args) { return ReadValue(args, logger.wSampleCount); });
    bind("UPL", [&logger](Args args) { return WriteValue(args, logger.wSampleCount); });
    bind("upf", [this](Args args) { return OnFlush(args); });
    bind("p", [&logger](Args args) { return ReadValue(args, logger.byTelemetryPower); });
    bind("P", [this](Args args) { return OnSetPower(args); });
    bind("upm", [&logger](Args args) { return ReadValue(args, logger.byTransferMethod); });
    bind("UPM", [&logger](Args args) { return WriteValue(args, logger.byTransferMethod); });
    bind("upd", [&logger](Args args) { return ReadValue(args, logger.dwDialInUptime); });
    bind("UPD", [&logger](Args args) { return WriteValue(args, logger.dwDialInUptime); });
    bind("ups", [this](Args args) { return OnGetSampleOrigin(args); });
    bind("UPS", [this](Args args) { return OnSetSampleOrigin(args); });
    bind("can", [this](Args args) { return OnCancel(args); });
}

SIMANSWERSTRUCT CLoggerCommands::OnGetLoggerId(Args args) const {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    return SIMANSWERSTRUCT::Rsp(CPayloadWriter().Quoted(m_state.identity.strLoggerId).Payload());
}

SIMANSWERSTRUCT CLoggerCommands::OnSetLoggerId(Args args) {
    const auto strId = QuotedText(args);
    if (!strId) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The text is still checked and Rsp is still answered when IgnoresWrite("loggerId") holds;
    // only the stored ID stays unchanged.
    if (!m_state.IgnoresWrite("loggerId")) {
        m_state.identity.strLoggerId = *strId;
    }
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CLoggerCommands::OnGetUrl(Args args) const {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    return SIMANSWERSTRUCT::Rsp(CPayloadWriter().Quoted(m_state.logger.strDestinationUrl).Payload());
}

SIMANSWERSTRUCT CLoggerCommands::OnSetUrl(Args args) {
    // The first two argument bytes are a big-endian token and the rest is the quoted URL. For
    // example, 0x00 0x01 followed by a quoted text starts a test with token 1. Fewer than two
    // bytes gives Rej.
    const auto strUrl = args.size() >= 2 ? QuotedText(args.subspan(2)) : std::nullopt;
    if (!strUrl) {
        return SIMANSWERSTRUCT::Rej();
    }
    const auto wToken = static_cast<std::uint16_t>(args[0] << 8 | args[1]);
    // Token 0 stores the URL; any other token tests a connection to the URL given, which is not kept.
    if (wToken == 0) {
        m_state.logger.strDestinationUrl = *strUrl;
    } else {
        m_server.Start(wToken);
    }
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CLoggerCommands::OnServerResponse(Args args) {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    // Each "ure" polls the server once and answers its token as two big-endian bytes, followed by
    // its text in quotes.
    const CUploadServer::RESPONSESTRUCT response = m_server.Poll();
    return SIMANSWERSTRUCT::Rsp(CPayloadWriter().Be16(response.wToken).Quoted(response.strText).Payload());
}

SIMANSWERSTRUCT CLoggerCommands::OnGetTimeout(Args args) const {
    // A single selector byte, 'c' or 'r', picks the connection or the response time-out.
    if (args.size() != 1 || (args[0] != TIMEOUT_CONNECTION && args[0] != TIMEOUT_RESPONSE)) {
        return SIMANSWERSTRUCT::Rej();
    }
    const std::uint32_t dwMs = args[0] == TIMEOUT_CONNECTION ? m_state.logger.dwConnectionTimeoutMs
                                                             : m_state.logger.dwResponseTimeoutMs;
    return SIMANSWERSTRUCT::Rsp(CPayloadWriter().Be32(dwMs).Payload());
}

SIMANSWERSTRUCT CLoggerCommands::OnSetTimeout(Args args) {
    if (args.empty() || (args[0] != TIMEOUT_CONNECTION && args[0] != TIMEOUT_RESPONSE)) {
        return SIMANSWERSTRUCT::Rej();
    }
    // A reference to the chosen field is passed on, so the remaining bytes must hold exactly one
    // value of that field's size.
    return WriteValue(args.subspan(1), args[0] == TIMEOUT_CONNECTION ? m_state.logger.dwConnectionTimeoutMs
                                                                     : m_state.logger.dwResponseTimeoutMs);
}

SIMANSWERSTRUCT CLoggerCommands::OnFlush(Args args) {
    CPayloadReader in(args);
    const std::uint16_t wToken = in.Be16();
    if (!in.Complete()) {
        return SIMANSWERSTRUCT::Rej();
    }
    // Token 0 deletes the stored data; any other token uploads it, reported through "ure".
    if (wToken == 0) {
        // Deletion answers FLAG_SET byDeleteNotYet times in a row before it succeeds. With 2, the
        // first two "upf" calls with token 0 get FLAG_SET, and the third clears the stored records
        // and restarts the count.
        if (m_nDeleteAttempts < m_state.logger.byDeleteNotYet) {
            ++m_nDeleteAttempts;
            return SIMANSWERSTRUCT::Make(zelp2::FLAG_SET);
        }
        m_nDeleteAttempts = 0;
        m_state.logger.dwStoredRecords = 0;
    } else {
        m_server.Start(wToken);
    }
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CLoggerCommands::OnSetPower(Args args) {
    if (args.size() != 1) {
        return SIMANSWERSTRUCT::Rej();
    }
    // Any non-zero byte counts as on and is stored as given.
    const bool bWasOn = m_state.logger.byTelemetryPower != 0;
    const bool bOn = args[0] != 0;
    m_state.logger.byTelemetryPower = args[0];
    // The modem is powered on only on an off-to-on change, so repeating a non-zero "P" does not
    // queue the ready lines again.
    if (bOn && !bWasOn) {
        m_modem.PowerOn();
    } else if (!bOn) {
        // Also when the flag was off already: taking the port may have switched the modem on, and
        // switching off hands the port back so that the next session is announced again.
        m_modem.PowerOff();
    }
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CLoggerCommands::OnGetSampleOrigin(Args args) const {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    CPayloadWriter out;
    if (const auto& origin = m_state.logger.sampleOrigin) {
        out.Be16(origin->wYear)
            .U8(origin->byMonth)
            .U8(origin->byDay)
            .U8(origin->byHour)
            .U8(origin->byMinute)
            .U8(origin->bySecond);
    } else {
        out.Be16(NO_DATE_YEAR)
            .U8(NO_DATE_FIELD)
            .U8(NO_DATE_FIELD)
            .U8(NO_DATE_FIELD)
            .U8(NO_DATE_FIELD)
            .U8(NO_DATE_FIELD);
    }
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CLoggerCommands::OnSetSampleOrigin(Args args) {
    CPayloadReader in(args);
    SIMDATETIMESTRUCT origin;
    origin.wYear = in.Be16();
    origin.byMonth = in.U8();
    origin.byDay = in.U8();
    origin.byHour = in.U8();
    origin.byMinute = in.U8();
    origin.bySecond = in.U8();
    if (!in.Complete()) {
        return SIMANSWERSTRUCT::Rej();
    }
    // Only all six fields at 0xFF clear the origin. A partial mix of 0xFF values goes on to the
    // date check below like any other date.
    const bool bNoDate = origin.wYear == NO_DATE_YEAR && origin.byMonth == NO_DATE_FIELD &&
                         origin.byDay == NO_DATE_FIELD && origin.byHour == NO_DATE_FIELD &&
                         origin.byMinute == NO_DATE_FIELD && origin.bySecond == NO_DATE_FIELD;
    if (bNoDate) {
        m_state.logger.sampleOrigin.reset();
        return SIMANSWERSTRUCT::Rsp();
    }
    // When CSimClock::ToSeconds gives no result, the answer is Rej and the stored origin is kept.
    if (!CSimClock::ToSeconds(origin)) {
        return SIMANSWERSTRUCT::Rej();
    }
    m_state.logger.sampleOrigin = origin;
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CLoggerCommands::OnCancel(Args args) {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    // Cancelling reaches only the upload server; no logger field changes.
    m_server.Cancel();
    return SIMANSWERSTRUCT::Rsp();
}
