/*
 * Answers the probe's sensor commands from the shared CProbeState. Register binds each command
 * text on the CVirtualProbe to a member handler that sees only the argument bytes. Configuration
 * reads and writes move one sensor record through CPayloadWriter and CPayloadReader, and any
 * malformed or mismatched request gets a rejection. "Mt" and "m" store a measurement number in
 * m_byMeasurement, which the reading and total answers echo as their first byte; before any take
 * it is 0. Reads name sensors by address and are checked through Selection, while "k" counts
 * sensors from 1 in list order.
 */
#include "CSensorCommands.h"

#include "CPayloadReader.h"
#include "CPayloadWriter.h"
#include "CProbeState.h"
#include "CVirtualProbe.h"

#include <cmath>

namespace {

// Record lengths as the arithmetic of the fields works out: length byte 1 + kind, opaque and
// address 3 + depth 4 + two 16-bit counts 4 + three floats 12 = 24; without counts 20; with a
// fourth float 28.
constexpr std::uint8_t RECORD_WITH_COUNTS = 24;
constexpr std::uint8_t RECORD_WITHOUT_COUNTS = 20;
constexpr std::uint8_t RECORD_WITH_D = 28;

} // namespace

void CSensorCommands::Register(CVirtualProbe& probe) {
    // The registered callbacks keep the handler lambdas, which capture this, so this object must
    // outlive its registrations on the probe; probe itself is captured only for the calls made
    // here.
    const auto bind = [&probe](const char* szCommand, auto handler) {
        probe.Register(szCommand, [handler](const Zelp2Frame&, Args args) { return handler(args); });
    };
    bind("s", [this](Args args) { return OnDetect(args); });
    bind("k", [this](Args args) { return OnGetConfig(args); });
    bind("K", [this](Args args) { return OnSetConfig(args); });
    bind("Mt", [this](Args args) { return OnTakeAll(args); });
    bind("m", [this](Args args) { return OnTakeSelected(args); });
    bind("drs", [this](Args args) { return OnReadings(args, false); });
    bind("dcs", [this](Args args) { return OnReadings(args, true); });
    bind("dri", [this](Args args) { return OnReading(args, false); });
    bind("dci", [this](Args args) { return OnReading(args, true); });
    bind("dct", [this](Args args) { return OnTotal(args); });
    bind("dtg", [this](Args args) { return OnGetTotalConfig(args); });
    bind("dtc", [this](Args args) { return OnSetTotalConfig(args); });
}

SIMANSWERSTRUCT CSensorCommands::OnDetect(Args args) const {
    // Any argument byte refuses "s"; the answer is empty apart from the hold count copied from
    // readings.nHolds.
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    SIMANSWERSTRUCT answer = SIMANSWERSTRUCT::Rsp();
    answer.nHolds = m_state.readings.nHolds;
    return answer;
}

SIMANSWERSTRUCT CSensorCommands::OnGetConfig(Args args) const {
    // The index alone, or the index and the extended-format byte.
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != EXTENDED_FORMAT)) {
        return SIMANSWERSTRUCT::Rej();
    }
    const bool bExtended = args.size() == 2;
    const std::uint8_t byIndex = args[0];
    // Index 0 asks only for the number of sensors, e.g. a one-byte answer of 3 with three sensors
    // configured.
    if (byIndex == 0) {
        return SIMANSWERSTRUCT::Rsp({m_state.SensorCount()});
    }
    // Valid indices run 1 to SensorCount(); byIndex - 1 picks by list position, so index 2 is the
    // second listed sensor whatever its address.
    if (byIndex > m_state.sensors.size()) {
        return SIMANSWERSTRUCT::Rej();
    }
    const SIMSENSORSTRUCT& sensor = m_state.sensors[byIndex - 1u];
    // The fourth coefficient travels only in the extended format and only for the kinds whose record
    // has room for it; the record length still says 24.
    const bool bSendD = bExtended && sensor.HasCounts() && !std::isnan(sensor.fD);
    // Layout: count, record length, kind, opaque, address, depth, big-endian water and air for
    // counted kinds only, then A, B, C and, when bSendD, D.
    CPayloadWriter out;
    out.U8(m_state.SensorCount())
        .U8(sensor.HasCounts() ? RECORD_WITH_COUNTS : RECORD_WITHOUT_COUNTS)
        .U8(sensor.byKind)
        .U8(sensor.byOpaque)
        .U8(sensor.byAddress)
        .Float(sensor.fDepth);
    if (sensor.HasCounts()) {
        out.Be16(sensor.wWater).Be16(sensor.wAir);
    }
    out.Float(sensor.fA).Float(sensor.fB).Float(sensor.fC);
    if (bSendD) {
        out.Float(sensor.fD);
    }
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CSensorCommands::OnSetConfig(Args args) {
    // Every field is read before any check; whether the payload held exactly the right bytes is
    // judged once, by in.Complete() below.
    CPayloadReader in(args);
    const std::uint8_t byCount = in.U8();
    const std::uint8_t byLength = in.U8();
    SIMSENSORSTRUCT written;
    written.byKind = in.U8();
    written.byOpaque = in.U8();
    written.byAddress = in.U8();
    written.fDepth = in.Float();
    // The layout follows the kind the writer sends, not the stored one; a kind that differs from
    // the stored sensor's is refused below.
    if (written.HasCounts()) {
        written.wWater = in.Be16();
        written.wAir = in.Be16();
    }
    written.fA = in.Float();
    written.fB = in.Float();
    written.fC = in.Float();
    if (in.Remaining() == 4) {
        written.fD = in.Float();
    }
    // Counted kinds accept length 24 or 28, others only 20; the length byte is checked against the
    // kind but not against the bytes actually read.
    const bool bLengthOk = written.HasCounts() ? (byLength == RECORD_WITH_COUNTS || byLength == RECORD_WITH_D)
                                               : byLength == RECORD_WITHOUT_COUNTS;
    // The target is found by the record's address, not by "k"'s list index.
    SIMSENSORSTRUCT* pSensor = m_state.SensorByAddress(written.byAddress);
    // A writer that counted a different set of sensors, a sensor that is not there (or is of another
    // kind) and a record that does not add up are all refused, as is a sensor set to refuse.
    if (!in.Complete() || !bLengthOk || byCount != m_state.SensorCount() || pSensor == nullptr ||
        pSensor->byKind != written.byKind || pSensor->bRejectWrite) {
        return SIMANSWERSTRUCT::Rej();
    }
    // Fields set to be ignored keep their value although the answer says the record was taken.
    const std::string strField = "sensor." + std::to_string(written.byAddress) + ".";
    // Writes a field unless "sensor.<address>.<name>" is on the ignore list, e.g. "sensor.3.depth"
    // leaves sensor 3's depth as it was.
    const auto take = [&](const char* szName, auto& target, const auto& value) {
        if (!m_state.IgnoresWrite(strField + szName)) {
            target = value;
        }
    };
    // The opaque byte is not subject to ignore-writes and is always taken once the record passes.
    pSensor->byOpaque = written.byOpaque;
    // A salinity sensor sits with its moisture sensor and keeps no depth of its own: writers send 0
    // and the probe goes on reporting where the sensor is.
    if (written.byKind != 2) {
        take("depth", pSensor->fDepth, written.fDepth);
    }
    // For kinds without counts, written.wWater and wAir were never read and hold the struct's
    // defaults.
    take("water", pSensor->wWater, written.wWater);
    take("air", pSensor->wAir, written.wAir);
    take("a", pSensor->fA, written.fA);
    take("b", pSensor->fB, written.fB);
    take("c", pSensor->fC, written.fC);
    take("d", pSensor->fD, written.fD);
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CSensorCommands::OnTakeAll(Args args) {
    // "Mt" takes the measurement number followed by a single zero byte.
    if (args.size() != 2 || args[1] != 0) {
        return SIMANSWERSTRUCT::Rej();
    }
    m_byMeasurement = args[0];
    SIMANSWERSTRUCT answer = SIMANSWERSTRUCT::Rsp();
    answer.nHolds = m_state.readings.nHolds;
    return answer;
}

std::optional<std::vector<std::uint8_t>> CSensorCommands::Selection(Args args) const {
    // A non-zero count equal to the number of bytes after it, e.g. {2, 5, 7} selects addresses 5
    // and 7; duplicates are kept, and one unknown address refuses the whole selection.
    if (args.empty() || args[0] == 0 || args.size() != args[0] + 1u) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> addresses(args.begin() + 1, args.end());
    for (const std::uint8_t byAddress : addresses) {
        if (m_state.SensorByAddress(byAddress) == nullptr) {
            return std::nullopt;
        }
    }
    return addresses;
}

SIMANSWERSTRUCT CSensorCommands::OnTakeSelected(Args args) {
    // The first byte is the measurement number and the rest the selection; the selection is only
    // validated here, and the number is stored only when it passes.
    if (args.empty() || !Selection(args.subspan(1))) {
        return SIMANSWERSTRUCT::Rej();
    }
    m_byMeasurement = args[0];
    SIMANSWERSTRUCT answer = SIMANSWERSTRUCT::Rsp();
    answer.nHolds = m_state.readings.nHolds;
    return answer;
}

SIMANSWERSTRUCT CSensorCommands::OnReadings(Args args, bool bCalibrated) const {
    std::vector<std::uint8_t> addresses;
    bool bListed = true;
    // With no arguments every sensor is read in list order, and readings.bListAll decides whether
    // the addresses are echoed; an explicit selection is always echoed.
    if (args.empty()) {
        for (const SIMSENSORSTRUCT& sensor : m_state.sensors) {
            addresses.push_back(sensor.byAddress);
        }
        bListed = m_state.readings.bListAll;
    } else {
        const auto selection = Selection(args);
        if (!selection) {
            return SIMANSWERSTRUCT::Rej();
        }
        addresses = *selection;
    }
    CPayloadWriter out;
    // Layout: measurement number, then a count and the addresses or a single 0, then per sensor a
    // float fValue or a big-endian 16-bit wRaw.
    out.U8(m_byMeasurement);
    if (bListed) {
        out.U8(static_cast<std::uint8_t>(addresses.size())).Bytes(addresses);
    } else {
        out.U8(0);
    }
    for (const std::uint8_t byAddress : addresses) {
        // The dereference relies on every address coming from the sensor list or from Selection,
        // which checked each one exists.
        const SIMSENSORSTRUCT& sensor = *m_state.SensorByAddress(byAddress);
        if (bCalibrated) {
            out.Float(sensor.fValue);
        } else {
            out.Be16(sensor.wRaw);
        }
    }
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CSensorCommands::OnReading(Args args, bool bCalibrated) const {
    // Exactly one address byte; anything else, or an unknown address, ends as a rejection.
    const SIMSENSORSTRUCT* pSensor = args.size() == 1 ? m_state.SensorByAddress(args[0]) : nullptr;
    if (pSensor == nullptr) {
        return SIMANSWERSTRUCT::Rej();
    }
    CPayloadWriter out;
    if (bCalibrated) {
        out.Float(pSensor->fValue);
    } else {
        out.Be16(pSensor->wRaw);
    }
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CSensorCommands::OnTotal(Args args) const {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The sum of the listed sensors' values; with nothing listed there is nothing to sum.
    float fTotal = m_state.totalMoisture.empty() ? SIM_NAN : 0.0f;
    for (const std::uint8_t byAddress : m_state.totalMoisture) {
        const SIMSENSORSTRUCT* pSensor = m_state.SensorByAddress(byAddress);
        // A listed address that no longer names a sensor adds NaN, so one missing sensor among
        // three makes the whole total NaN.
        fTotal += pSensor != nullptr ? pSensor->fValue : SIM_NAN;
    }
    CPayloadWriter out;
    // Layout: measurement number, list count, the listed addresses, then the total as a float.
    out.U8(m_byMeasurement)
        .U8(static_cast<std::uint8_t>(m_state.totalMoisture.size()))
        .Bytes(m_state.totalMoisture)
        .Float(fTotal);
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CSensorCommands::OnGetTotalConfig(Args args) const {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    CPayloadWriter out;
    out.U8(static_cast<std::uint8_t>(m_state.totalMoisture.size())).Bytes(m_state.totalMoisture);
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CSensorCommands::OnSetTotalConfig(Args args) {
    // An empty list (count 0) is allowed: nothing is summed.
    if (args.empty() || args.size() != args[0] + 1u || args[0] > TOTAL_MAX) {
        return SIMANSWERSTRUCT::Rej();
    }
    std::vector<std::uint8_t> addresses(args.begin() + 1, args.end());
    for (const std::uint8_t byAddress : addresses) {
        const SIMSENSORSTRUCT* pSensor = m_state.SensorByAddress(byAddress);
        // Only moisture sensors add up to a total moisture.
        if (pSensor == nullptr || pSensor->byKind != 1) {
            return SIMANSWERSTRUCT::Rej();
        }
    }
    // The stored list is replaced only after every address passed, so a refused write leaves the
    // previous list intact; duplicates are kept and summed twice.
    m_state.totalMoisture = std::move(addresses);
    return SIMANSWERSTRUCT::Rsp();
}
