/*
 * Answers the simulated probe's settings commands. Register ties each command name to a handler,
 * and each handler parses its argument bytes with CPayloadReader, rejects wrong lengths or
 * out-of-range values, changes the shared CProbeState and answers through CPayloadWriter. Changes
 * of baud rate and address go into afterAnswer, so they take effect only after the answer is out.
 * Setting the clock never sets the clock itself; it stores an offset that reading hands back to
 * CSimClock.
 */
#include "CDeviceCommands.h"

#include "CPayloadReader.h"
#include "CPayloadWriter.h"
#include "CProbeState.h"
#include "CSimClock.h"
#include "CVirtualProbe.h"

#include <cctype>

namespace {

// Date and time travel as a big-endian 16-bit year followed by month, day, hour, minute and
// second, one byte each.
SIMDATETIMESTRUCT ReadDateTime(CPayloadReader& in) {
    SIMDATETIMESTRUCT time;
    time.wYear = in.Be16();
    time.byMonth = in.U8();
    time.byDay = in.U8();
    time.byHour = in.U8();
    time.byMinute = in.U8();
    time.bySecond = in.U8();
    return time;
}

} // namespace

// Codes 1 to 5 name 1200 to 38400 baud; any other code gives 0, which OnSetBaudRate rejects.
std::uint32_t CDeviceCommands::BaudForCode(std::uint8_t byCode) {
    switch (byCode) {
    case 1:
        return 1200;
    case 2:
        return 2400;
    case 3:
        return 9600;
    case 4:
        return 19200;
    case 5:
        return 38400;
    default:
        return 0; // code 0 means "some other rate", which does not say which
    }
}

// bind drops the frame argument, so each handler sees only the argument bytes; the handlers
// capture this, so the object must outlive the probe's use of them.
void CDeviceCommands::Register(CVirtualProbe& probe) {
    const auto bind = [&probe](const char* szCommand, auto handler) {
        probe.Register(szCommand, [handler](const Zelp2Frame&, Args args) { return handler(args); });
    };
    bind("t", [this](Args args) { return OnGetClock(args); });
    bind("T", [this](Args args) { return OnSetClock(args); });
    bind("i", [this](Args args) { return OnGetInterval(args); });
    bind("I", [this](Args args) { return OnSetInterval(args); });
    bind("X", [this](Args args) { return OnSetBaudRate(args); });
    bind("E", [this](Args args) { return OnSetAddress(args); });
    bind("a", [this](Args args) { return OnGetOutput(args); });
    bind("A", [this](Args args) { return OnSetOutput(args); });
    bind("hsn", [this](Args args) { return OnGetSoftSerial(args); });
    bind("HSN", [this](Args args) { return OnSetSoftSerial(args); });
    bind("hsi", [this](Args args) { return OnGetHardSerial(args); });
}

SIMANSWERSTRUCT CDeviceCommands::OnGetClock(Args args) const {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    const SIMDATETIMESTRUCT now = m_clock.Read(m_state.nClockOffsetSeconds);
    CPayloadWriter out;
    out.Be16(now.wYear).U8(now.byMonth).U8(now.byDay).U8(now.byHour).U8(now.byMinute).U8(now.bySecond);
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CDeviceCommands::OnSetClock(Args args) {
    CPayloadReader in(args);
    const SIMDATETIMESTRUCT time = ReadDateTime(in);
    // Bytes left over or missing, or a time that OffsetFor cannot turn into an offset, reject the
    // request and keep the old offset.
    const auto offset = in.Complete() ? m_clock.OffsetFor(time) : std::nullopt;
    if (!offset) {
        return SIMANSWERSTRUCT::Rej();
    }
    m_state.nClockOffsetSeconds = *offset;
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CDeviceCommands::OnGetInterval(Args args) const {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    return SIMANSWERSTRUCT::Rsp(CPayloadWriter().Be32(m_state.dwInterval).Payload());
}

SIMANSWERSTRUCT CDeviceCommands::OnSetInterval(Args args) {
    CPayloadReader in(args);
    const std::uint32_t dwSeconds = in.Be32();
    // The interval must lie from 10 to 601200 seconds inclusive; when the state ignores interval
    // writes, the request is still answered as accepted but the value stays.
    if (!in.Complete() || dwSeconds < INTERVAL_MIN || dwSeconds > INTERVAL_MAX) {
        return SIMANSWERSTRUCT::Rej();
    }
    if (!m_state.IgnoresWrite("interval")) {
        m_state.dwInterval = dwSeconds;
    }
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CDeviceCommands::OnSetBaudRate(Args args) {
    // Only a single code byte is accepted; code 3, for example, gives 9600.
    const std::uint32_t dwBaud = args.size() == 1 ? BaudForCode(args[0]) : 0;
    if (dwBaud == 0) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The answer still goes out at the old rate; the probe listens at the new one afterwards.
    SIMANSWERSTRUCT answer = SIMANSWERSTRUCT::Rsp();
    answer.afterAnswer = [this, dwBaud] { m_state.identity.dwBaudRate = dwBaud; };
    return answer;
}

SIMANSWERSTRUCT CDeviceCommands::OnSetAddress(Args args) {
    CPayloadReader in(args);
    const std::uint16_t wAddress = in.Be16();
    // 0 and the all-probes address cannot be a probe's own.
    if (!in.Complete() || wAddress == 0 || wAddress == zelp2::ADDRESS_ALL) {
        return SIMANSWERSTRUCT::Rej();
    }
    SIMANSWERSTRUCT answer = SIMANSWERSTRUCT::Rsp();
    answer.afterAnswer = [this, wAddress] { m_state.identity.wAddress = wAddress; };
    return answer;
}

// Index 0 answers with the output count alone; index n, from 1 to the count, answers with the
// count and the record of output n, stored at n - 1.
SIMANSWERSTRUCT CDeviceCommands::OnGetOutput(Args args) const {
    if (args.size() != 1) {
        return SIMANSWERSTRUCT::Rej();
    }
    const std::uint8_t byIndex = args[0];
    if (byIndex == 0) {
        return SIMANSWERSTRUCT::Rsp({m_state.OutputCount()});
    }
    if (byIndex > m_state.outputs.size()) {
        return SIMANSWERSTRUCT::Rej();
    }
    const SIMOUTPUTSTRUCT& output = m_state.outputs[byIndex - 1u];
    CPayloadWriter out;
    out.U8(m_state.OutputCount())
        .U8(output.byRecordFormat)
        .U8(output.byOutput)
        .U8(output.byAddress)
        .Float(output.fErrorValue)
        .Float(output.fLowerCalib)
        .Float(output.fLowerValue)
        .Float(output.fUpperCalib)
        .Float(output.fUpperValue);
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CDeviceCommands::OnSetOutput(Args args) {
    CPayloadReader in(args);
    const std::uint8_t byCount = in.U8();
    const std::uint8_t byFormat = in.U8();
    SIMOUTPUTSTRUCT written;
    written.byOutput = in.U8();
    written.byAddress = in.U8();
    written.fErrorValue = in.Float();
    written.fLowerCalib = in.Float();
    written.fLowerValue = in.Float();
    written.fUpperCalib = in.Float();
    written.fUpperValue = in.Float();
    // A write must carry the exact record layout, format 23, the current output count and an
    // output number from 1 to the count; an output marked to reject writes refuses even a valid
    // record.
    if (!in.Complete() || byFormat != OUTPUT_RECORD_FORMAT || byCount != m_state.OutputCount() ||
        written.byOutput == 0 || written.byOutput > m_state.outputs.size()) {
        return SIMANSWERSTRUCT::Rej();
    }
    SIMOUTPUTSTRUCT& output = m_state.outputs[written.byOutput - 1u];
    if (output.bRejectWrite) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The stored record takes every field of written, so the flag is set here to keep the output
    // writable.
    written.bRejectWrite = false;
    output = written;
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CDeviceCommands::OnGetSoftSerial(Args args) const {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    return SIMANSWERSTRUCT::Rsp(CPayloadWriter().NulText(m_state.identity.strSerial).Payload());
}

SIMANSWERSTRUCT CDeviceCommands::OnSetSoftSerial(Args args) {
    // The kind letter, the serial number (letters and digits, 1 to 13) and its NUL.
    if (args.size() < 3 || (args[0] != 'S' && args[0] != 'M') || args.back() != 0x00) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The serial lies between the kind letter and the NUL: for the bytes 'S', 'A', '1', 0 it is
    // "A1". The size check and isalnum then reject more than 13 characters or any non-alphanumeric
    // byte, an inner NUL included.
    const std::string strSerial(args.begin() + 1, args.end() - 1);
    if (strSerial.size() > SOFT_SERIAL_MAX) {
        return SIMANSWERSTRUCT::Rej();
    }
    for (const char ch : strSerial) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            return SIMANSWERSTRUCT::Rej();
        }
    }
    m_state.identity.bySerialKind = args[0];
    m_state.identity.strSerial = strSerial;
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CDeviceCommands::OnGetHardSerial(Args args) const {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    return SIMANSWERSTRUCT::Rsp(CPayloadWriter().NulText(m_state.identity.strHardSerial).Payload());
}
