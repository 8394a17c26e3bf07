/*
 * Reads a probe simulator profile from a parsed JSON document into a CProbeState, and writes the
 * state back out as JSON. Load runs one reader per section in a fixed order. Each reader checks
 * its section's shape and ranges through CJsonFields and the list helpers here. The first failure
 * stops the load, with a message naming the path, such as "sensors[2].address". An absent section
 * reads as null, which the helpers treat as an empty list or as nothing to change. Save starts
 * from a given original document, so keys it never writes pass through unchanged.
 */
#include "CProbeStateJson.h"

#include "CJsonFields.h"
#include "CSimClock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace {

using json = nlohmann::json;

// Shared null that is returned by reference for any missing section, so callers can keep the
// reference without a temporary going out of scope.
const json NULL_JSON;

// A top-level section by reference (null when absent), so readers may keep referring to it.
const json& SectionOf(const json& document, const char* szName) {
    if (!document.is_object()) {
        return NULL_JSON;
    }
    // find on a const document never inserts the key, unlike operator[] on a non-const one.
    const auto it = document.find(szName);
    return it == document.end() ? NULL_JSON : *it;
}

// Builds the path used in error messages; for example, Indexed("sensors", 2) gives "sensors[2]".
std::string Indexed(const std::string& strPath, std::size_t n) {
    return strPath + "[" + std::to_string(n) + "]";
}

// A list section: null stays empty, anything but an array is reported.
bool ListOf(const json& value, const std::string& strPath, std::size_t nMax, std::string& strError) {
    // A null value has size 0 in nlohmann::json, so callers that loop up to value.size() do
    // nothing for an absent list.
    if (value.is_null()) {
        return true;
    }
    // A list that is too long gets the same message as a wrong type; for example, a 3-entry
    // inputs.pulse fails against a limit of 2.
    if (!value.is_array() || value.size() > nMax) {
        strError = strPath + " must be a list of at most " + std::to_string(nMax) + " entries";
        return false;
    }
    return true;
}

// Replaces out with the bytes of a list, so an absent list leaves out empty. Each entry goes
// through CJsonFields::ReadUnsigned with 0xFF, and the first bad entry stops the read with its
// index in the message.
bool ReadByteList(const json& value, const std::string& strPath, std::size_t nMax,
                  std::vector<std::uint8_t>& out, std::string& strError) {
    if (!ListOf(value, strPath, nMax, strError)) {
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        std::uint64_t n = 0;
        if (!CJsonFields::ReadUnsigned(value[i], 0xFF, n)) {
            strError = Indexed(strPath, i) + " must be a whole number from 0 to 255";
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(n));
    }
    return true;
}

// Unlike ReadByteList, a null value leaves out untouched. A list must hold exactly N entries: more
// are caught by ReadByteList's limit of N, fewer by the size check. out is written only after
// every entry has passed.
template <std::size_t N>
bool ReadByteArray(const json& value, const std::string& strPath, std::array<std::uint8_t, N>& out,
                   std::string& strError) {
    if (value.is_null()) {
        return true;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadByteList(value, strPath, N, bytes, strError)) {
        return false;
    }
    if (bytes.size() != N) {
        strError = strPath + " must hold exactly " + std::to_string(N) + " numbers";
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
}

// Turns hex digits into bytes, two digits per byte with the high digit first. Spaces are skipped
// anywhere, even inside a pair, so "0a 1F" and "0 a1f" both give 0x0A, 0x1F. Any other character
// fails, and so does an odd digit count such as "abc". An empty text gives an empty out and
// returns true.
bool ReadHexBytes(const std::string& strHex, std::vector<std::uint8_t>& out) {
    out.clear();
    // -1 means no high digit is waiting for its partner.
    int nHigh = -1;
    for (const char ch : strHex) {
        if (ch == ' ') {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(ch))) {
            return false;
        }
        // isxdigit has already ruled out other letters, so tolower maps 'A'..'F' and 'a'..'f' to
        // 10..15.
        const int nDigit =
            std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::tolower(ch) - 'a' + 10;
        if (nHigh < 0) {
            nHigh = nDigit;
        } else {
            out.push_back(static_cast<std::uint8_t>(nHigh << 4 | nDigit));
            nHigh = -1;
        }
    }
    return nHigh < 0;
}

// Checks serialKind and swapSerialNumber. Both are seeded from the current identity before the
// read, so each check sees the seed whenever the read leaves the value as it was.
bool LoadIdentityExtras(const json& document, SIMIDENTITYSTRUCT& identity, std::string& strError) {
    CJsonFields fields(SectionOf(document, "identity"), "identity", strError);
    // Seeded with the current kind as a one-letter text, the same form Save writes.
    std::string strKind(1, static_cast<char>(identity.bySerialKind));
    fields.Text("serialKind", strKind);
    if (fields.Ok() && strKind != "S" && strKind != "M") {
        fields.Fail("identity.serialKind must be \"S\" or \"M\"");
    }
    // An empty text falls back to 'S', and only the first character is stored.
    identity.bySerialKind = static_cast<std::uint8_t>(strKind.empty() ? 'S' : strKind[0]);
    // The seed is the serial with "B" appended; for example, "1234" becomes "1234B" before the
    // read may change it.
    identity.strSwapSerial = identity.strSerial + "B";
    fields.Text("swapSerialNumber", identity.strSwapSerial);
    if (fields.Ok() && identity.strSwapSerial.find('"') != std::string::npos) {
        fields.Fail("identity.swapSerialNumber must not contain a double quote");
    }
    return fields.Ok();
}

// Loads sensors, then totalMoisture, then readings. totalMoisture is checked against the newly
// loaded sensors, so it must come after them. The sensor list is rebuilt from scratch and holds up
// to 255 entries.
bool LoadSensors(const json& document, CProbeState& state, std::string& strError) {
    const json& list = SectionOf(document, "sensors");
    if (!ListOf(list, "sensors", 255, strError)) {
        return false;
    }
    std::set<std::uint8_t> addresses;
    state.sensors.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string strPath = Indexed("sensors", i);
        CJsonFields fields(list[i], strPath, strError);
        SIMSENSORSTRUCT sensor;
        // Position-based default: the first sensor gets address 1, the second 2, and so on, unless
        // the entry's address read changes it.
        sensor.byAddress = static_cast<std::uint8_t>(i + 1);
        fields.U8("kind", sensor.byKind);
        fields.U8("address", sensor.byAddress);
        fields.U8("opaque", sensor.byOpaque);
        fields.Float("depth", sensor.fDepth);
        fields.U16("water", sensor.wWater);
        fields.U16("air", sensor.wAir);
        fields.Float("a", sensor.fA);
        fields.Float("b", sensor.fB);
        fields.Float("c", sensor.fC);
        fields.Float("d", sensor.fD, true);
        fields.U16("raw", sensor.wRaw);
        fields.Float("value", sensor.fValue, true);
        fields.Bool("rejectWrite", sensor.bRejectWrite);
        if (!fields.Ok()) {
            return false;
        }
        // This check runs only after fields.Ok() has passed, so any message from the field reads
        // takes precedence.
        if (!list[i].is_object()) {
            strError = strPath + " must be an object";
            return false;
        }
        // Readings and "K" find a sensor by its address, so two sensors cannot share one.
        if (!addresses.insert(sensor.byAddress).second) {
            strError = strPath + ".address " + std::to_string(sensor.byAddress) + " is used twice";
            return false;
        }
        // Water and air counts are zeroed for sensors without counts, matching Save, which leaves
        // them out for such sensors.
        if (!sensor.HasCounts()) {
            sensor.wWater = 0;
            sensor.wAir = 0;
        }
        state.sensors.push_back(sensor);
    }

    const json& total = SectionOf(document, "totalMoisture");
    // Up to 252 addresses. Each must name a loaded sensor of kind 1; for example, an entry 3 fails
    // if sensor 3 is absent or has kind 2.
    if (!ReadByteList(total, "totalMoisture", 252, state.totalMoisture, strError)) {
        return false;
    }
    for (std::size_t i = 0; i < state.totalMoisture.size(); ++i) {
        const SIMSENSORSTRUCT* pSensor = state.SensorByAddress(state.totalMoisture[i]);
        if (pSensor == nullptr || pSensor->byKind != 1) {
            strError = Indexed("totalMoisture", i) + " is not the address of a moisture sensor";
            return false;
        }
    }

    CJsonFields readings(SectionOf(document, "readings"), "readings", strError);
    readings.Bool("listAll", state.readings.bListAll);
    // The Int bounds keep readings.holds within 0..100.
    readings.Int("holds", state.readings.nHolds, 0, 100);
    return readings.Ok();
}

// Reads outputType and rebuilds the channel list, which holds up to 255 channels.
bool LoadOutputs(const json& document, CProbeState& state, std::string& strError) {
    CJsonFields section(SectionOf(document, "outputs"), "outputs", strError);
    section.U32("outputType", state.dwOutputType, 4);
    if (!section.Ok()) {
        return false;
    }
    const json& list = section.Field("channels");
    if (!ListOf(list, "outputs.channels", 255, strError)) {
        return false;
    }
    state.outputs.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string strPath = Indexed("outputs.channels", i);
        CJsonFields fields(list[i], strPath, strError);
        SIMOUTPUTSTRUCT output;
        // Seeding with i + 1 lets a channel that omits output pass the position check below; the
        // third channel gets 3. A third channel that says 5 is rejected.
        output.byOutput = static_cast<std::uint8_t>(i + 1);
        fields.U8("output", output.byOutput);
        fields.U8("address", output.byAddress);
        fields.Float("error", output.fErrorValue);
        fields.Float("lowerCalib", output.fLowerCalib);
        fields.Float("lowerValue", output.fLowerValue);
        fields.Float("upperCalib", output.fUpperCalib);
        fields.Float("upperValue", output.fUpperValue);
        fields.Bool("rejectWrite", output.bRejectWrite);
        fields.U8("recordFormat", output.byRecordFormat);
        if (!fields.Ok()) {
            return false;
        }
        // "a" asks for an output by its number, which is its place in the list.
        if (output.byOutput != i + 1) {
            strError =
                strPath + ".output must be " + std::to_string(i + 1) + " (outputs are numbered from 1)";
            return false;
        }
        state.outputs.push_back(output);
    }
    return true;
}

// The clock section is read and checked first, so a failure there skips modbus entirely.
bool LoadClockAndModbus(const json& document, CProbeState& state, std::string& strError) {
    CJsonFields clock(SectionOf(document, "clock"), "clock", strError);
    clock.Int64("offsetSeconds", state.nClockOffsetSeconds);
    clock.U32("interval", state.dwInterval);
    if (!clock.Ok()) {
        return false;
    }
    CJsonFields modbus(SectionOf(document, "modbus"), "modbus", strError);
    modbus.U8("mode", state.modbus.byMode, 1);
    modbus.U8("baudRate", state.modbus.byBaudRate, 7);
    modbus.U8("parity", state.modbus.byParity, 2);
    modbus.U16("turnaroundMs", state.modbus.wTurnaroundMs, 1000);
    modbus.U32("sampleDelay", state.modbus.dwSampleDelay, 601200);
    // The check below accepts only 3, 5 or 9, so a value such as 4 or 7 is rejected even if the
    // Size read took it.
    modbus.Size("answerLength", state.modbus.nAnswerLength, 9);
    if (modbus.Ok() && state.modbus.nAnswerLength != 3 && state.modbus.nAnswerLength != 5 &&
        state.modbus.nAnswerLength != 9) {
        modbus.Fail("modbus.answerLength must be 3, 5 or 9");
    }
    return modbus.Ok();
}

// Reads the plain logger fields first. sampleOrigin is handled apart from them because it is
// either null or a date-and-time text.
bool LoadLogger(const json& document, CProbeState& state, std::string& strError) {
    CJsonFields logger(SectionOf(document, "logger"), "logger", strError);
    SIMLOGGERSTRUCT& s = state.logger;
    logger.U32("connectionTimeoutMs", s.dwConnectionTimeoutMs);
    logger.U32("responseTimeoutMs", s.dwResponseTimeoutMs);
    logger.U16("sampleCount", s.wSampleCount);
    logger.U8("telemetryPower", s.byTelemetryPower);
    logger.U8("transferMethod", s.byTransferMethod);
    logger.U32("dialInUptime", s.dwDialInUptime);
    logger.Text("destinationUrl", s.strDestinationUrl);
    logger.U8("portBaudRate", s.byPortBaudRate, 9);
    logger.U8("portParity", s.byPortParity, 2);
    logger.U32("storedRecords", s.dwStoredRecords);
    logger.U8("deleteNotYet", s.byDeleteNotYet);
    if (!logger.Ok()) {
        return false;
    }
    // A null or absent sampleOrigin leaves s.sampleOrigin as it was rather than clearing it. A bad
    // text is rejected with s.sampleOrigin unchanged. get<std::string> runs only after is_string
    // has passed.
    if (const json& origin = logger.Field("sampleOrigin"); !origin.is_null()) {
        SIMDATETIMESTRUCT time;
        if (!origin.is_string() || !CProbeStateJson::ParseDateTime(origin.get<std::string>(), time)) {
            strError = "logger.sampleOrigin must be null or a date and time \"YYYY-MM-DD HH:MM:SS\"";
            return false;
        }
        s.sampleOrigin = time;
    }
    return true;
}

// Reads a [command, response] pair seeded with the pair's current texts. A list of any length
// other than two is rejected, and pair is written only when the read has passed.
bool ReadPair(CJsonFields& fields, const char* szKey, SIMTEXTPAIRSTRUCT& pair) {
    std::vector<std::string> texts{pair.strCommand, pair.strResponse};
    fields.Texts(szKey, texts);
    if (fields.Ok() && texts.size() != 2) {
        fields.Fail(fields.PathOf(szKey) + " must be a list of two texts: the command and its response");
    }
    if (!fields.Ok()) {
        return false;
    }
    pair.strCommand = texts[0];
    pair.strResponse = texts[1];
    return true;
}

bool LoadNetwork(const json& document, CProbeState& state, std::string& strError) {
    CJsonFields network(SectionOf(document, "network"), "network", strError);
    SIMNETWORKSTRUCT& s = state.network;
    network.Text("username", s.strUsername);
    network.Text("password", s.strPassword);
    // ReadPair checks fields.Ok() first, so a username or password failure also ends the chain at
    // the first pair. && stops at the first failing pair and keeps its message.
    return ReadPair(network, "telemEnable", s.telemEnable) &&
           ReadPair(network, "telemDisable", s.telemDisable) && ReadPair(network, "init", s.init) &&
           ReadPair(network, "connect", s.connect) && ReadPair(network, "disconnect", s.disconnect);
}

// Reads each voltage from power.<name> with value, min and max. Only slot 0, "supply", reads
// swing, and Save writes it the same way.
bool LoadPower(const json& document, CProbeState& state, std::string& strError) {
    CJsonFields power(SectionOf(document, "power"), "power", strError);
    static constexpr const char* NAMES[] = {"supply", "disableProbe", "enableProbe", "disableTelemetry"};
    for (std::size_t i = 0; i < state.voltages.size() && power.Ok(); ++i) {
        CJsonFields voltage(power.Field(NAMES[i]), power.PathOf(NAMES[i]), strError);
        voltage.Float("value", state.voltages[i].fValue, true);
        voltage.Float("min", state.voltages[i].fMinimum);
        voltage.Float("max", state.voltages[i].fMaximum);
        if (i == 0) {
            voltage.Float("swing", state.voltages[i].fSwing);
        }
    }
    return power.Ok();
}

// Reads the input readings, two fixed byte arrays, and up to two pulse and two temperature inputs.
// List entry i fills slot i, so slots not given keep their earlier values.
bool LoadInputs(const json& document, CProbeState& state, std::string& strError) {
    CJsonFields inputs(SectionOf(document, "inputs"), "inputs", strError);
    SIMINPUTSSTRUCT& s = state.inputs;
    inputs.Float("battery", s.fBattery, true);
    inputs.Float("solarVoltage", s.fSolarVoltage, true);
    inputs.Float("solarCharge", s.fSolarCharge, true);
    inputs.Float("swing", s.fSwing);
    // The byte arrays are read only when the plain fields have passed, and the || chain stops at
    // the first failure.
    if (!inputs.Ok() ||
        !ReadByteArray(inputs.Field("logFlags"), "inputs.logFlags", s.abyLogFlags, strError) ||
        !ReadByteArray(inputs.Field("group3"), "inputs.group3", s.abyGroup3, strError)) {
        return false;
    }
    const json& pulse = inputs.Field("pulse");
    if (!ListOf(pulse, "inputs.pulse", 2, strError)) {
        return false;
    }
    for (std::size_t i = 0; i < pulse.size(); ++i) {
        CJsonFields fields(pulse[i], Indexed("inputs.pulse", i), strError);
        fields.U8("log", s.pulse[i].byLog);
        fields.U8("type", s.pulse[i].byType);
        fields.Float("perPulse", s.pulse[i].fPerPulse, true);
        fields.U32("count", s.pulse[i].dwCount, 0xFFFFFF);
        fields.U8("status", s.pulse[i].byStatus);
        fields.U32("countStep", s.pulse[i].dwCountStep, 0xFFFFFF);
        if (!fields.Ok()) {
            return false;
        }
    }
    const json& temperature = inputs.Field("temperature");
    if (!ListOf(temperature, "inputs.temperature", 2, strError)) {
        return false;
    }
    for (std::size_t i = 0; i < temperature.size(); ++i) {
        CJsonFields fields(temperature[i], Indexed("inputs.temperature", i), strError);
        fields.U8("log", s.temperature[i].byLog);
        fields.Float("depth", s.temperature[i].fDepth, true);
        fields.Float("value", s.temperature[i].fValue, true);
        if (!fields.Ok()) {
            return false;
        }
    }
    return true;
}

// Reads the modem settings and replies, then the upload server. Command texts in silentCommands
// and in the reply keys are stored in upper case.
bool LoadModemAndServer(const json& document, CProbeState& state, std::string& strError) {
    CJsonFields modem(SectionOf(document, "modem"), "modem", strError);
    SIMMODEMSTRUCT& m = state.modem;
    modem.Text("defaultReply", m.strDefaultReply);
    modem.Text("errorReply", m.strErrorReply);
    modem.Size("pieceSize", m.nPieceSize, 4096);
    modem.Int("replyDelayPolls", m.nReplyDelayPolls, 0, 1000);
    modem.Bool("echo", m.bEcho);
    modem.Texts("readyLines", m.readyLines);
    modem.Text("portOpenText", m.strPortOpenText);
    modem.Text("simState", m.strSimState);
    modem.Texts("refusedApns", m.refusedApns);
    modem.Texts("ignoredApns", m.ignoredApns);
    modem.Texts("silentCommands", m.silentCommands);
    // The word check runs only when the reads have passed, so an earlier error message is not
    // overwritten.
    if (modem.Ok() && m.strSimState != "ready" && m.strSimState != "absent" && m.strSimState != "pin" &&
        m.strSimState != "puk") {
        modem.Fail("modem.simState must be \"ready\", \"absent\", \"pin\" or \"puk\"");
    }
    if (!modem.Ok()) {
        return false;
    }
    // Uppercasing happens after validation; for example, "at+cops?" is stored as "AT+COPS?".
    for (std::string& strCommand : m.silentCommands) {
        std::transform(strCommand.begin(), strCommand.end(), strCommand.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    }
    // An absent contexts key leaves the current contexts. A present one replaces them with up to
    // 16 entries, each with a cid from 1 to 16.
    if (const json& contexts = modem.Field("contexts"); !contexts.is_null()) {
        if (!ListOf(contexts, "modem.contexts", 16, strError)) {
            return false;
        }
        m.contexts.clear();
        for (std::size_t i = 0; i < contexts.size(); ++i) {
            CJsonFields fields(contexts[i], Indexed("modem.contexts", i), strError);
            SIMPDPCONTEXTSTRUCT context;
            fields.Int("cid", context.nCid, 1, 16);
            fields.Text("pdpType", context.strPdpType);
            fields.Text("apn", context.strApn);
            if (!fields.Ok()) {
                return false;
            }
            m.contexts.push_back(std::move(context));
        }
    }
    // Replies are merged into the existing map, which is not cleared. Keys are uppercased, so "at"
    // and "AT" collide. nlohmann::json's default object keeps its keys sorted, so "at" comes after
    // "AT" and its reply wins.
    if (const json& replies = modem.Field("replies"); !replies.is_null()) {
        if (!replies.is_object()) {
            strError = "modem.replies must be an object of command lines and reply texts";
            return false;
        }
        for (const auto& [strCommand, reply] : replies.items()) {
            if (!reply.is_string()) {
                strError = "modem.replies." + strCommand + " must be a text";
                return false;
            }
            std::string strKey = strCommand;
            std::transform(strKey.begin(), strKey.end(), strKey.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
            m.replies[strKey] = reply.get<std::string>();
        }
    }

    CJsonFields server(SectionOf(document, "uploadServer"), "uploadServer", strError);
    SIMUPLOADSERVERSTRUCT& u = state.uploadServer;
    server.Int("pollsToFinish", u.nPollsToFinish, 1, 10000);
    server.Texts("progress", u.progress);
    server.Text("result", u.strResult);
    server.Text("passText", u.strPassText);
    server.Text("failText", u.strFailText);
    if (server.Ok() && u.strResult != "pass" && u.strResult != "fail" && u.strResult != "abort") {
        server.Fail("uploadServer.result must be \"pass\", \"fail\" or \"abort\"");
    }
    return server.Ok();
}

// Rebuilds the test reply list of up to 1000 entries. Each entry gives its request and reply as
// text, as hex, or both.
bool LoadTestReplies(const json& document, CProbeState& state, std::string& strError) {
    const json& list = SectionOf(document, "testReplies");
    if (!ListOf(list, "testReplies", 1000, strError)) {
        return false;
    }
    state.testReplies.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string strPath = Indexed("testReplies", i);
        CJsonFields fields(list[i], strPath, strError);
        std::string strRequest;
        std::string strReply;
        std::string strRequestHex;
        std::string strReplyHex;
        fields.Text("request", strRequest);
        fields.Text("reply", strReply);
        fields.Text("requestHex", strRequestHex);
        fields.Text("replyHex", strReplyHex);
        if (!fields.Ok()) {
            return false;
        }
        SIMTESTREPLYSTRUCT entry;
        // The text forms are copied first. A hex key, when present, replaces them because
        // ReadHexBytes clears its output; for example, request "AB" with requestHex "01 02" yields
        // the bytes 01 02.
        entry.request.assign(strRequest.begin(), strRequest.end());
        entry.reply.assign(strReply.begin(), strReply.end());
        if ((fields.Has("requestHex") && !ReadHexBytes(strRequestHex, entry.request)) ||
            (fields.Has("replyHex") && !ReadHexBytes(strReplyHex, entry.reply))) {
            strError = strPath + ": hex texts are pairs of hex digits, blanks allowed";
            return false;
        }
        // A reply may be empty but a request may not, so an empty requestHex with no request text
        // fails here.
        if (entry.request.empty()) {
            strError = strPath + " needs a request (text or hex)";
            return false;
        }
        state.testReplies.push_back(std::move(entry));
    }
    return true;
}

// Replaces the list of ignored write field names. Each entry must be a string, and no further
// format check is made here.
bool LoadIgnoredWrites(const json& document, CProbeState& state, std::string& strError) {
    const json& list = SectionOf(document, "ignoreWrites");
    if (!ListOf(list, "ignoreWrites", 1000, strError)) {
        return false;
    }
    state.ignoredWrites.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string()) {
            strError = Indexed("ignoreWrites", i) + " must be a field name such as \"sensor.2.depth\"";
            return false;
        }
        state.ignoredWrites.push_back(list[i].get<std::string>());
    }
    return true;
}

// Writes a pair in the same two-entry form that ReadPair reads back.
json PairValue(const SIMTEXTPAIRSTRUCT& pair) {
    return json::array({pair.strCommand, pair.strResponse});
}

} // namespace

// Formats as "YYYY-MM-DD HH:MM:SS" with zero padding. The widest output, a five-digit year plus
// three digits in each other field, is 25 characters and fits in the buffer.
std::string CProbeStateJson::DateTimeText(const SIMDATETIMESTRUCT& time) {
    char sz[40];
    std::snprintf(sz, sizeof(sz), "%04u-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(time.wYear),
                  static_cast<unsigned>(time.byMonth), static_cast<unsigned>(time.byDay),
                  static_cast<unsigned>(time.byHour), static_cast<unsigned>(time.byMinute),
                  static_cast<unsigned>(time.bySecond));
    return sz;
}

// Widths in the format are maximums, so single-digit fields also pass. %n records how many
// characters were consumed, and any leftover text fails the parse. time is changed only when
// CSimClock::ToSeconds accepts the parsed values.
bool CProbeStateJson::ParseDateTime(const std::string& str, SIMDATETIMESTRUCT& time) {
    unsigned anField[6] = {};
    int nUsed = 0;
    if (std::sscanf(str.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%n", &anField[0], &anField[1], &anField[2],
                    &anField[3], &anField[4], &anField[5], &nUsed) != 6 ||
        static_cast<std::size_t>(nUsed) != str.size()) {
        return false;
    }
    SIMDATETIMESTRUCT parsed;
    parsed.wYear = static_cast<std::uint16_t>(anField[0]);
    parsed.byMonth = static_cast<std::uint8_t>(anField[1]);
    parsed.byDay = static_cast<std::uint8_t>(anField[2]);
    parsed.byHour = static_cast<std::uint8_t>(anField[3]);
    parsed.byMinute = static_cast<std::uint8_t>(anField[4]);
    parsed.bySecond = static_cast<std::uint8_t>(anField[5]);
    if (!CSimClock::ToSeconds(parsed)) {
        return false;
    }
    time = parsed;
    return true;
}

// Clears strError, then runs the section readers in order; the first failure stops the rest and
// keeps its message. Readers write into state as they go. After a failure, state holds the
// sections loaded before it and possibly a partly rebuilt list from the failing one.
bool CProbeStateJson::Load(const nlohmann::json& document, CProbeState& state, std::string& strError) {
    strError.clear();
    return LoadIdentityExtras(document, state.identity, strError) && LoadSensors(document, state, strError) &&
           LoadOutputs(document, state, strError) && LoadClockAndModbus(document, state, strError) &&
           LoadLogger(document, state, strError) && LoadNetwork(document, state, strError) &&
           LoadPower(document, state, strError) && LoadInputs(document, state, strError) &&
           LoadModemAndServer(document, state, strError) && LoadTestReplies(document, state, strError) &&
           LoadIgnoredWrites(document, state, strError);
}

// Writes state into a copy of original, or into an empty object when original is not an object.
// identity and modem are merged key by key, while sensors, outputs, clock, modbus, logger,
// network, power and inputs are replaced whole. Other keys of original, such as uploadServer,
// testReplies and ignoreWrites, are kept as they were.
nlohmann::json CProbeStateJson::Save(const CProbeState& state, const nlohmann::json& original) {
    json document = original.is_object() ? original : json::object();
    // Every float goes through CJsonFields::FloatValue before it enters the document.
    const auto F = CJsonFields::FloatValue;

    // operator[] creates identity if it is missing, and a non-object value is replaced so keys can
    // be set. Keys not written below stay as original had them.
    json& identity = document["identity"];
    if (!identity.is_object()) {
        identity = json::object();
    }
    identity["address"] = state.identity.wAddress;
    identity["baudRate"] = state.identity.dwBaudRate;
    identity["loggerId"] = state.identity.strLoggerId;
    identity["serialNumber"] = state.identity.strSerial;
    // Written as a one-letter text, the form LoadIdentityExtras reads back.
    identity["serialKind"] = std::string(1, static_cast<char>(state.identity.bySerialKind));
    identity["hardSerial"] = state.identity.strHardSerial;
    identity["swapSerialNumber"] = state.identity.strSwapSerial;

    json sensors = json::array();
    for (const SIMSENSORSTRUCT& s : state.sensors) {
        json sensor = {
            {"kind", s.byKind}, {"address", s.byAddress}, {"opaque", s.byOpaque}, {"depth", F(s.fDepth)}};
        // water and air are written only for sensors with counts, matching the zeroing in
        // LoadSensors.
        if (s.HasCounts()) {
            sensor["water"] = s.wWater;
            sensor["air"] = s.wAir;
        }
        sensor["a"] = F(s.fA);
        sensor["b"] = F(s.fB);
        sensor["c"] = F(s.fC);
        sensor["d"] = F(s.fD);
        sensor["raw"] = s.wRaw;
        sensor["value"] = F(s.fValue);
        // rejectWrite appears only when it is true.
        if (s.bRejectWrite) {
            sensor["rejectWrite"] = true;
        }
        sensors.push_back(std::move(sensor));
    }
    document["sensors"] = std::move(sensors);
    document["totalMoisture"] = state.totalMoisture;
    document["readings"] = {{"listAll", state.readings.bListAll}, {"holds", state.readings.nHolds}};

    json channels = json::array();
    for (const SIMOUTPUTSTRUCT& o : state.outputs) {
        json output = {{"output", o.byOutput},           {"address", o.byAddress},
                       {"error", F(o.fErrorValue)},      {"lowerCalib", F(o.fLowerCalib)},
                       {"lowerValue", F(o.fLowerValue)}, {"upperCalib", F(o.fUpperCalib)},
                       {"upperValue", F(o.fUpperValue)}};
        if (o.bRejectWrite) {
            output["rejectWrite"] = true;
        }
        // recordFormat is written only when it differs from the value a default-constructed
        // SIMOUTPUTSTRUCT holds.
        if (o.byRecordFormat != SIMOUTPUTSTRUCT{}.byRecordFormat) {
            output["recordFormat"] = o.byRecordFormat;
        }
        channels.push_back(std::move(output));
    }
    document["outputs"] = {{"outputType", state.dwOutputType}, {"channels", std::move(channels)}};

    document["clock"] = {{"offsetSeconds", state.nClockOffsetSeconds}, {"interval", state.dwInterval}};
    const SIMMODBUSSTRUCT& mb = state.modbus;
    document["modbus"] = {{"mode", mb.byMode},
                          {"baudRate", mb.byBaudRate},
                          {"parity", mb.byParity},
                          {"turnaroundMs", mb.wTurnaroundMs},
                          {"sampleDelay", mb.dwSampleDelay},
                          {"answerLength", mb.nAnswerLength}};

    const SIMLOGGERSTRUCT& lg = state.logger;
    // sampleOrigin is written as null when it is unset. Load treats null as "leave unchanged", so
    // reloading into a state that already has an origin keeps that origin.
    document["logger"] = {
        {"connectionTimeoutMs", lg.dwConnectionTimeoutMs},
        {"responseTimeoutMs", lg.dwResponseTimeoutMs},
        {"sampleCount", lg.wSampleCount},
        {"telemetryPower", lg.byTelemetryPower},
        {"transferMethod", lg.byTransferMethod},
        {"dialInUptime", lg.dwDialInUptime},
        {"sampleOrigin", lg.sampleOrigin ? json(DateTimeText(*lg.sampleOrigin)) : json(nullptr)},
        {"destinationUrl", lg.strDestinationUrl},
        {"portBaudRate", lg.byPortBaudRate},
        {"portParity", lg.byPortParity},
        {"storedRecords", lg.dwStoredRecords},
        {"deleteNotYet", lg.byDeleteNotYet},
    };

    const SIMNETWORKSTRUCT& nw = state.network;
    document["network"] = {{"username", nw.strUsername},
                           {"password", nw.strPassword},
                           {"telemEnable", PairValue(nw.telemEnable)},
                           {"telemDisable", PairValue(nw.telemDisable)},
                           {"init", PairValue(nw.init)},
                           {"connect", PairValue(nw.connect)},
                           {"disconnect", PairValue(nw.disconnect)}};

    json power = json::object();
    static constexpr const char* NAMES[] = {"supply", "disableProbe", "enableProbe", "disableTelemetry"};
    // Uses the same NAMES order as LoadPower, so each slot round-trips under the same key.
    for (std::size_t i = 0; i < state.voltages.size(); ++i) {
        const SIMVOLTAGESTRUCT& v = state.voltages[i];
        power[NAMES[i]] = {{"value", F(v.fValue)}, {"min", F(v.fMinimum)}, {"max", F(v.fMaximum)}};
        if (i == 0) {
            power[NAMES[i]]["swing"] = F(v.fSwing);
        }
    }
    document["power"] = std::move(power);

    const SIMINPUTSSTRUCT& in = state.inputs;
    json pulse = json::array();
    // Every slot of in.pulse and in.temperature is written in order, so entry i reloads into slot
    // i.
    for (const SIMPULSEINPUTSTRUCT& p : in.pulse) {
        pulse.push_back({{"log", p.byLog},
                         {"type", p.byType},
                         {"perPulse", F(p.fPerPulse)},
                         {"count", p.dwCount},
                         {"status", p.byStatus},
                         {"countStep", p.dwCountStep}});
    }
    json temperature = json::array();
    for (const SIMTEMPERATUREINPUTSTRUCT& t : in.temperature) {
        temperature.push_back({{"log", t.byLog}, {"depth", F(t.fDepth)}, {"value", F(t.fValue)}});
    }
    document["inputs"] = {{"pulse", std::move(pulse)},         {"temperature", std::move(temperature)},
                          {"logFlags", in.abyLogFlags},        {"group3", in.abyGroup3},
                          {"battery", F(in.fBattery)},         {"solarVoltage", F(in.fSolarVoltage)},
                          {"solarCharge", F(in.fSolarCharge)}, {"swing", F(in.fSwing)}};

    // The modem keeps the contexts it was given; its other settings stay as the profile has them.
    json contexts = json::array();
    for (const SIMPDPCONTEXTSTRUCT& c : state.modem.contexts) {
        contexts.push_back({{"cid", c.nCid}, {"pdpType", c.strPdpType}, {"apn", c.strApn}});
    }
    // Only contexts is replaced here. Other modem keys, such as replies, come from original
    // unchanged, and a non-object modem becomes an empty object first.
    json& modem = document["modem"];
    if (!modem.is_object()) {
        modem = json::object();
    }
    modem["contexts"] = std::move(contexts);
    return document;
}
