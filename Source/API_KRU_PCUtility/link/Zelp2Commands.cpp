/*
 * Holds the probe command table, indexed by operation number, and turns an operation plus its
 * request into the bytes sent and into the rules for judging the answer. Each row starts from Row
 * and is refined by small constexpr helpers: Build, Fixed, Max, Accept, Order and Layout. A
 * compile-time check keeps row i on operation i. Zelp2Command looks a row up; Zelp2RequestPayload
 * then either calls the row's builder or appends letters, fixed bytes and the argument by the
 * row's shape. Zelp2Acceptance picks the answer rule, which Zelp2Accepts applies to the flags and
 * length of an answer.
 */
#include "link/Zelp2Commands.h"

#include "link/CZelp2Payload.h"
#include "link/Zelp2Bytes.h"
#include "link/Zelp2Frame.h"

#include <algorithm>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Built = std::optional<Bytes>;
using P = CZelp2Payload;
using enum EZelp2Operation;
using enum EZelp2Handover;
using S = EZelp2RequestShape;
using O = EZelp2ByteOrder;

// Acceptance masks. A plain rule accepts only the response flag.
constexpr std::uint8_t RSP = zelp2::FLAG_RSP;
// Accepts either a response or a rejection, so a refused item still counts as an answer.
constexpr std::uint8_t RSP_REJ = zelp2::FLAG_RSP | zelp2::FLAG_REJ;
// Accepts either a response or an "unsupported" answer, used for features a probe may lack.
constexpr std::uint8_t RSP_UNS = zelp2::FLAG_RSP | zelp2::FLAG_UNS;

// Returned by Zelp2OperationDescription in place of an empty phrase, for example for out-of-range
// numbers or rows whose phrase is empty.
constexpr std::string_view REASON_UNKNOWN = ": reason unknown.";

// Yields null when the request's variant holds some other alternative. Builders use that to return
// nothing or to fall back to a default.
template <typename T> const T* Get(const ZELP2REQUESTSTRUCT& request) {
    return std::get_if<T>(&request.record);
}

// Keeps bits 0 to 7 of the argument, so 0x1234 becomes 0x34. Index arguments of Byte-shaped rows
// and of several builders go out this way.
std::uint8_t LowByte(const ZELP2REQUESTSTRUCT& request) {
    return static_cast<std::uint8_t>(request.nArgument & 0xFFu);
}

// --- builders of the structured requests ---

Built BuildIdentify(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT&,
                    const ZELP2SENDCONTEXTSTRUCT& context) {
    // Builders share the Zelp2Builder signature and ignore the parameters they do not need. This
    // is the only builder that reads the send context, which is why its row sets bUsesLoggerId.
    return P::Identify(context.strLoggerId);
}

Built BuildGetSensorConfig(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                           const ZELP2SENDCONTEXTSTRUCT&) {
    // A missing bool, or a record of another type, asks for the non-extended format.
    const bool* pbExtended = Get<bool>(request);
    return P::GetSensorConfig(LowByte(request), pbExtended != nullptr && *pbExtended);
}

Built BuildSetSensorConfig(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                           const ZELP2SENDCONTEXTSTRUCT&) {
    // Without the sensor write record the payload cannot be built. Nothing is returned, so
    // Zelp2RequestPayload reports failure.
    const auto* pWrite = Get<ZELP2SENSORWRITESTRUCT>(request);
    if (pWrite == nullptr)
        return std::nullopt;
    return P::SetSensorConfig(pWrite->bySensorCount, pWrite->sensor);
}

// The argument is the reading cycle number; without a selection every sensor takes part.
Built BuildTakeReadings(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                        const ZELP2SENDCONTEXTSTRUCT&) {
    // An empty selection, including a record that is not Bytes, chooses the all-sensors form.
    if (request.Data().empty())
        return P::TakeReadingsAll(LowByte(request));
    return P::TakeReadingsSelected(LowByte(request), request.Data());
}

Built BuildGetRawReadings(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                          const ZELP2SENDCONTEXTSTRUCT&) {
    // As with readings, no selected bytes means all sensors.
    if (request.Data().empty())
        return P::GetRawReadingsAll();
    return P::GetRawReadingsSelected(request.Data());
}

Built BuildGetCalibratedReadings(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                                 const ZELP2SENDCONTEXTSTRUCT&) {
    if (request.Data().empty())
        return P::GetCalibratedReadingsAll();
    return P::GetCalibratedReadingsSelected(request.Data());
}

Built BuildSetTotalMoistureConfig(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                                  const ZELP2SENDCONTEXTSTRUCT&) {
    // A record that is not Bytes gives an empty span, which is passed on as is.
    return P::SetTotalMoistureConfig(request.Data());
}

Built BuildSetBaudRate(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                       const ZELP2SENDCONTEXTSTRUCT&) {
    // The full 32-bit argument is passed; nothing here narrows it.
    return P::SetBaudRate(request.nArgument);
}

Built BuildSetClock(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                    const ZELP2SENDCONTEXTSTRUCT&) {
    // A missing date makes the clock write fail, unlike the sample origin below, which has a
    // fallback.
    const auto* pClock = Get<ZELP2DATETIMESTRUCT>(request);
    if (pClock == nullptr)
        return std::nullopt;
    return P::SetClock(*pClock);
}

Built BuildSetOutputConfig(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                           const ZELP2SENDCONTEXTSTRUCT&) {
    const auto* pWrite = Get<ZELP2OUTPUTWRITESTRUCT>(request);
    if (pWrite == nullptr)
        return std::nullopt;
    return P::SetOutputConfig(pWrite->byOutputCount, pWrite->output);
}

Built BuildSetModbusSettings(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                             const ZELP2SENDCONTEXTSTRUCT&) {
    const auto* pSettings = Get<MODBUSSETTINGSSTRUCT>(request);
    if (pSettings == nullptr)
        return std::nullopt;
    return P::SetModbusSettings(*pSettings);
}

Built BuildSetExtPortParameters(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                                const ZELP2SENDCONTEXTSTRUCT&) {
    const auto* pParams = Get<ZELP2PORTPARAMSSTRUCT>(request);
    if (pParams == nullptr)
        return std::nullopt;
    return P::SetExtPortParameters(pParams->byBaudRate, pParams->byParity);
}

Built BuildSetLoggerId(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                       const ZELP2SENDCONTEXTSTRUCT&) {
    // A record that is not a string passes an empty text.
    return P::SetLoggerId(request.Text());
}

// The argument is the token: 0 stores the URL, any other starts a test connection.
Built BuildSetDestinationUrl(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                             const ZELP2SENDCONTEXTSTRUCT&) {
    // The token is the argument's low 16 bits, so 0x10001 gives token 1.
    return P::SetDestinationUrl(static_cast<std::uint16_t>(request.nArgument & 0xFFFFu), request.Text());
}

// Without a date every field goes out as all ones.
Built BuildSetSampleOrigin(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                           const ZELP2SENDCONTEXTSTRUCT&) {
    const auto* pOrigin = Get<ZELP2DATETIMESTRUCT>(request);
    // A missing date is passed as an empty optional rather than failing the build.
    return P::SetSampleOrigin(pOrigin != nullptr ? std::optional(*pOrigin) : std::nullopt);
}

Built BuildTextPair(const ZELP2COMMANDSTRUCT& command, const ZELP2REQUESTSTRUCT& request,
                    const ZELP2SENDCONTEXTSTRUCT&) {
    // A missing pair sends two empty texts instead of failing.
    const auto* pPair = Get<ZELP2TEXTPAIRSTRUCT>(request);
    const std::string_view first =
        pPair != nullptr ? std::string_view(pPair->strCommand) : std::string_view();
    const std::string_view second =
        pPair != nullptr ? std::string_view(pPair->strResponse) : std::string_view();
    // One builder serves five rows; the row's operation picks the payload form. A row of any other
    // operation gets nothing.
    switch (command.eOperation) {
    case SetDialInEnableStrings:
        return P::SetDialInEnableStrings(first, second);
    case SetDialInDisableStrings:
        return P::SetDialInDisableStrings(first, second);
    case SetInitStrings:
        return P::SetInitStrings(first, second);
    case SetConnectStrings:
        return P::SetConnectStrings(first, second);
    case SetDisconnectStrings:
        return P::SetDisconnectStrings(first, second);
    default:
        return std::nullopt;
    }
}

// The argument is the voltage index.
Built BuildSetVoltageSettings(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                              const ZELP2SENDCONTEXTSTRUCT&) {
    const float* pfVolts = Get<float>(request);
    // A missing float sends 0.0 volts.
    return P::SetVoltageSettings(LowByte(request), pfVolts != nullptr ? *pfVolts : 0.0f);
}

// The argument is the input group; a type beyond one byte would otherwise wrap onto a real group.
Built BuildSetExtSensorSettings(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                                const ZELP2SENDCONTEXTSTRUCT&) {
    // For example, argument 0x101 would reach the probe as group 1 through LowByte, so anything
    // above one byte is refused.
    if (request.nArgument > 0xFFu)
        return std::nullopt;
    return P::SetExtSensorSettings(LowByte(request), request.Data());
}

// The argument is the kind: 'S' (sensor) or 'M' (module).
Built BuildSetSoftSerialNumber(const ZELP2COMMANDSTRUCT&, const ZELP2REQUESTSTRUCT& request,
                               const ZELP2SENDCONTEXTSTRUCT&) {
    return P::SetSoftSerialNumber(LowByte(request), request.Text());
}

// --- the table ---

constexpr ZELP2COMMANDSTRUCT Row(EZelp2Operation eOperation, std::string_view strMnemonic, S eShape,
                                 std::string_view strPhrase) {
    // Every row starts with the plain rule: response flag only, no minimum length, payload handed
    // over on a response. Other fields keep their declared defaults, so shape None means no
    // request.
    ZELP2COMMANDSTRUCT row;
    row.eOperation = eOperation;
    row.strMnemonic = strMnemonic;
    row.eShape = eShape;
    row.strPhrase = strPhrase;
    row.acceptance = ZELP2ACCEPTANCESTRUCT{RSP, 0, Payload, Nothing, Nothing};
    return row;
}

// Forces shape Built whatever Row was given. Zelp2RequestPayload calls pfnBuild only for that
// shape, and it then adds no letters or fixed bytes of its own.
constexpr ZELP2COMMANDSTRUCT Build(ZELP2COMMANDSTRUCT row, Zelp2Builder pfnBuild) {
    row.eShape = S::Built;
    row.pfnBuild = pfnBuild;
    return row;
}

// The fixed bytes follow the letters for every shape except Built, whose builder makes the whole
// payload.
constexpr ZELP2COMMANDSTRUCT Fixed(ZELP2COMMANDSTRUCT row, std::string_view strFixed) {
    row.strFixed = strFixed;
    return row;
}

// Stored as 16 bits. Text and Data shapes cut their content to this length, and a zero leaves them
// empty.
constexpr ZELP2COMMANDSTRUCT Max(ZELP2COMMANDSTRUCT row, std::size_t nMax) {
    row.wMax = static_cast<std::uint16_t>(nMax);
    return row;
}

constexpr ZELP2COMMANDSTRUCT Accept(ZELP2COMMANDSTRUCT row, ZELP2ACCEPTANCESTRUCT acceptance) {
    row.acceptance = acceptance;
    return row;
}

// Chooses how the wider fields of the answer are put into host order.
constexpr ZELP2COMMANDSTRUCT Order(ZELP2COMMANDSTRUCT row, O eByteOrder) {
    row.eByteOrder = eByteOrder;
    return row;
}

// Copies the fields in order and counts them in byFields. aFields has five slots, and the longest
// list in the table uses all five.
constexpr ZELP2LAYOUTSTRUCT Exactly(std::uint16_t wLength, std::initializer_list<ZELP2FIELDSTRUCT> fields,
                                    bool bAtLeast = false) {
    ZELP2LAYOUTSTRUCT layout;
    layout.wLength = wLength;
    layout.bAtLeast = bAtLeast;
    for (const ZELP2FIELDSTRUCT& field : fields)
        layout.aFields[layout.byFields++] = field;
    return layout;
}

constexpr ZELP2LAYOUTSTRUCT AtLeast(std::uint16_t wLength, std::initializer_list<ZELP2FIELDSTRUCT> fields) {
    return Exactly(wLength, fields, true);
}

// Each call appends one layout and switches the row to layout-based ordering. GetExtSensorSettings
// calls it twice, which fills both slots of aLayouts.
constexpr ZELP2COMMANDSTRUCT Layout(ZELP2COMMANDSTRUCT row, ZELP2LAYOUTSTRUCT layout) {
    row.eByteOrder = O::Layouts;
    row.aLayouts[row.byLayouts++] = layout;
    return row;
}

// A rejected item read means "no such item", so the caller learns which index it was; a rejected
// write tells it which item the probe refused. "Unsupported" marks an optional feature the probe
// lacks.
constexpr ZELP2ACCEPTANCESTRUCT ITEM_READ{RSP_REJ, 0, Payload, ArgumentByte, Nothing};
// A refused write hands over the written item's byte, which ZELP2REQUESTSTRUCT::WrittenItem
// supplies from the sensor or output record.
constexpr ZELP2ACCEPTANCESTRUCT ITEM_WRITE{RSP_REJ, 0, Nothing, WrittenItemByte, Nothing};
// An "unsupported" answer is accepted and hands over nothing.
constexpr ZELP2ACCEPTANCESTRUCT OPTIONAL_READ{RSP_UNS, 0, Payload, Nothing, Nothing};

// Field descriptors give a byte offset and width: 2 bytes for W16, 4 for W32.
constexpr ZELP2FIELDSTRUCT W16(std::uint8_t byOffset) {
    return {byOffset, 2};
}
constexpr ZELP2FIELDSTRUCT W32(std::uint8_t byOffset) {
    return {byOffset, 4};
}

using namespace std::string_view_literals;

// Sized to one row per operation number; Zelp2Command indexes it directly. A row added or moved
// out of order fails the static_assert below at compile time.
constexpr std::array<ZELP2COMMANDSTRUCT, ZELP2_OPERATION_LAST + 1> COMMANDS = {
    Row(DetectSensors, "s", S::Letters, "detecting sensors"),
    [] {
        // A lambda sets a field for which no helper exists while COMMANDS stays a constant.
        ZELP2COMMANDSTRUCT row =
            Order(Build(Row(GetProbeType, "e", S::Built, "getting the probe type"), BuildIdentify),
                  O::Identification);
        // Tells the link it must fill the send context's logger ID before building.
        row.bUsesLoggerId = true;
        return row;
    }(),
    Row(DummyCommand, "", S::None, "sending a dummy command"),
    Order(Accept(Build(Row(GetSensorConfig, "k", S::Built, "getting sensor configuration"),
                       BuildGetSensorConfig),
                 ITEM_READ),
          O::SensorRecord),
    Accept(Build(Row(SetSensorConfig, "K", S::Built, "setting sensor configuration"), BuildSetSensorConfig),
           ITEM_WRITE),
    Build(Row(TakeReadings, "Mt", S::Built, "taking and storing readings"), BuildTakeReadings),
    Order(Build(Row(GetRawReadings, "drs", S::Built, "getting raw readings"), BuildGetRawReadings),
          O::RawReadings),
    Order(Build(Row(GetCalibratedReadings, "dcs", S::Built, "getting calibrated readings"),
                BuildGetCalibratedReadings),
          O::CalibratedReadings),
    Build(Row(SetTotalMoistureConfig, "dtc", S::Built, "setting the total moisture config"),
          BuildSetTotalMoistureConfig),
    Row(GetTotalMoistureConfig, "dtg", S::Letters, "getting the total moisture config"),
    Order(Row(GetTotalMoisture, "dct", S::Letters, "getting a total moisture value"), O::TotalMoisture),
    Layout(Accept(Row(GetRawReading, "dri", S::Byte, "getting a raw reading"),
                  {RSP, 2, Payload, Nothing, Nothing}),
           Exactly(2, {W16(0)})),
    Layout(Accept(Row(GetCalibratedReading, "dci", S::Byte, "getting a calibrated reading"),
                  {RSP, 4, Payload, Nothing, Nothing}),
           Exactly(4, {W32(0)})),
    Build(Row(SetBaudRate, "X", S::Built, "setting the baud rate"), BuildSetBaudRate),
    Row(SetAddress, "E", S::Be16, "setting the address"),
    Layout(Accept(Row(GetClock, "t", S::Letters, "getting the clock time"), OPTIONAL_READ),
           AtLeast(7, {W16(0)})),
    Build(Row(SetClock, "T", S::Built, "setting the clock time"), BuildSetClock),
    Layout(Accept(Row(GetSamplingInterval, "i", S::Letters, "getting the sampling interval"), OPTIONAL_READ),
           Exactly(4, {W32(0)})),
    Row(SetSamplingInterval, "I", S::Be32, "setting the sampling interval"),
    Layout(Accept(Row(GetOutputConfig, "a", S::Byte, "getting sensor output configuration"), ITEM_READ),
           AtLeast(24, {W32(4), W32(8), W32(12), W32(16), W32(20)})),
    Accept(Build(Row(SetOutputConfig, "A", S::Built, "setting sensor output configuration"),
                 BuildSetOutputConfig),
           ITEM_WRITE),
    // The turn-around word stays big-endian.
    Layout(Row(GetModbusSettings, "b", S::Letters, "getting Modbus settings"), AtLeast(9, {W32(5)})),
    Build(Row(SetModbusSettings, "B", S::Built, ""), BuildSetModbusSettings),
    // The test message goes out as entered, without command letters.
    Max(Row(SendTestData, "", S::Data, "sending test data"), P::TEST_DATA_MAX),
    Fixed(Row(GetExtPortParameters, "b", S::Letters, "getting external port parameters"), "\x02"),
    Build(Row(SetExtPortParameters, "B", S::Built, "setting external port parameters"),
          BuildSetExtPortParameters),
    Fixed(Row(GetExtPortData, "b", S::Letters, "getting external port data"), "\x03"),
    Max(Fixed(Row(SetExtPortData, "B", S::Data, "setting external port data"), "\x03\x00\x00\x01"sv),
        P::EXT_PORT_DATA_MAX),
    Row(GetLoggerId, "unm", S::Letters, "getting Logger ID"),
    Build(Row(SetLoggerId, "UNM", S::Built, "setting Logger ID"), BuildSetLoggerId),
    Build(Row(SetDestinationUrl, "URL", S::Built, "setting Destination URL"), BuildSetDestinationUrl),
    Row(GetDestinationUrl, "url", S::Letters, "getting Destination URL"),
    Layout(Row(GetServerResponse, "ure", S::Letters, "getting last server response"), AtLeast(2, {W16(0)})),
    Layout(Fixed(Row(GetConnectionTimeout, "urt", S::Letters, "getting connection timeout"), "c"),
           Exactly(4, {W32(0)})),
    Fixed(Row(SetConnectionTimeout, "URT", S::Be32, "setting connection timeout"), "c"),
    Layout(Fixed(Row(GetResponseTimeout, "urt", S::Letters, "getting response timeout"), "r"),
           Exactly(4, {W32(0)})),
    Fixed(Row(SetResponseTimeout, "URT", S::Be32, "setting response timeout"), "r"),
    Row(SetSampleCount, "UPL", S::Be16, "setting sample count"),
    Layout(Row(GetSampleCount, "upl", S::Letters, "getting sample count"), Exactly(2, {W16(0)})),
    Row(FlushStoredData, "upf", S::Be16, "flushing or purging stored data"),
    Row(GetTelemetryPower, "p", S::Letters, "getting telemetry power state"),
    Row(SetTelemetryPower, "P", S::Byte, "setting telemetry power state"),
    Row(Cancel, "can", S::Letters, "sending cancel command"),
    Layout(Accept(Row(GetSampleOrigin, "ups", S::Letters, "getting sample origin"), OPTIONAL_READ),
           AtLeast(7, {W16(0)})),
    Build(Row(SetSampleOrigin, "UPS", S::Built, "setting sample origin"), BuildSetSampleOrigin),
    Row(SetTransferMethod, "UPM", S::Byte, ""),
    Row(GetTransferMethod, "upm", S::Letters, ""),
    Max(Row(SetNetworkUsername, "NUS", S::Text, "setting network username"), P::NETWORK_TEXT_MAX),
    Max(Row(SetNetworkPassword, "NPW", S::Text, "setting network password"), P::NETWORK_TEXT_MAX),
    Build(Row(SetDialInEnableStrings, "NTE", S::Built, "setting dial-in enable strings"), BuildTextPair),
    Build(Row(SetDialInDisableStrings, "NTD", S::Built, "setting dial-in disable strings"), BuildTextPair),
    Build(Row(SetInitStrings, "NIS", S::Built, "setting init string"), BuildTextPair),
    Build(Row(SetConnectStrings, "NCS", S::Built, "setting connect strings"), BuildTextPair),
    Build(Row(SetDisconnectStrings, "NDS", S::Built, "setting disconnect strings"), BuildTextPair),
    Accept(Row(GetNetworkUsername, "nus", S::Letters, "getting network username"), OPTIONAL_READ),
    Row(GetNetworkPassword, "npw", S::Letters, "getting network password"),
    Row(GetDialInEnableStrings, "nte", S::Letters, "getting dial-in enable strings"),
    Row(GetDialInDisableStrings, "ntd", S::Letters, "getting dial-in disable strings"),
    Row(GetInitStrings, "nis", S::Letters, "getting init string"),
    Row(GetConnectStrings, "ncs", S::Letters, "getting connect strings"),
    Row(GetDisconnectStrings, "nds", S::Letters, "getting disconnect strings"),
    [] {
        // Only voltage indexes 0 and 3 are optional on a probe; 1 and 2 must be answered.
        ZELP2COMMANDSTRUCT row =
            Layout(Accept(Row(GetVoltageSettings, "v", S::Byte, "getting voltage settings"), OPTIONAL_READ),
                   Exactly(12, {W32(0), W32(4), W32(8)}));
        // Zelp2Acceptance then swaps in the plain rule for arguments other than 0 and 3.
        row.bRuleForOptionalItemsOnly = true;
        return row;
    }(),
    Build(Row(SetVoltageSettings, "V", S::Built, "setting voltage settings"), BuildSetVoltageSettings),
    Layout(Accept(Row(GetDialInUptime, "upd", S::Letters, "getting dial-in uptime"), OPTIONAL_READ),
           Exactly(4, {W32(0)})),
    Row(SetDialInUptime, "UPD", S::Be32, "setting dial-in uptime"),
    Row(GetExtSensorData, "gd", S::Byte, "getting external sensor data"),
    Row(RequestExtSensorMeasurement, "Gd", S::Byte, "requesting external sensor measurement"),
    // Its two input groups answer with 12 and 10 bytes and carry their 32-bit values at different
    // offsets.
    Layout(Layout(Row(GetExtSensorSettings, "gs", S::Byte, "getting external sensor settings"),
                  Exactly(12, {W32(2), W32(8)})),
           Exactly(10, {W32(1), W32(6)})),
    Build(Row(SetExtSensorSettings, "Gs", S::Built, "setting external sensor settings"),
          BuildSetExtSensorSettings),
    Row(Disconnect, "dis", S::Letters, ""),
    Row(GetSoftSerialNumber, "hsn", S::Letters, "getting soft serial number"),
    Build(Row(SetSoftSerialNumber, "HSN", S::Built, "setting soft serial number"), BuildSetSoftSerialNumber),
    Row(GetHardSerialNumber, "hsi", S::Letters, "getting hard serial number"),
};

// Runs only at compile time and compares each row's operation number with its position.
consteval bool RowsInOperationOrder() {
    for (std::size_t i = 0; i < COMMANDS.size(); ++i) {
        if (Zelp2OperationNumber(COMMANDS[i].eOperation) != static_cast<int>(i))
            return false;
    }
    return true;
}
static_assert(RowsInOperationOrder(), "the command table is indexed by operation number");

// Shape None and an empty phrase: out-of-range numbers have no request, and their description
// falls back to REASON_UNKNOWN.
constexpr ZELP2COMMANDSTRUCT NO_COMMAND = Row(DummyCommand, "", S::None, "");

// Negative numbers are out of range too, so the size_t cast in Zelp2Command never sees them.
bool InRange(int nOperation) {
    return nOperation >= 0 && nOperation <= ZELP2_OPERATION_LAST;
}

// A text as the probe will see it: up to an embedded NUL, at most nMax characters.
std::string_view Clip(std::string_view text, std::size_t nMax) {
    // find returns npos when there is no NUL, so substr keeps the whole text. For example,
    // "abc\0def" with nMax 2 gives "ab".
    text = text.substr(0, text.find('\0'));
    return text.substr(0, nMax);
}

} // namespace

// The span views the vector inside the record. It stays valid only while the request lives and its
// record is not replaced.
std::span<const std::uint8_t> ZELP2REQUESTSTRUCT::Data() const {
    if (const Bytes* pData = std::get_if<Bytes>(&record))
        return *pData;
    return {};
}

std::string_view ZELP2REQUESTSTRUCT::Text() const {
    if (const std::string* pText = std::get_if<std::string>(&record))
        return *pText;
    return {};
}

// 0 when the record is neither a sensor write nor an output write.
std::uint8_t ZELP2REQUESTSTRUCT::WrittenItem() const {
    if (const auto* pSensor = std::get_if<ZELP2SENSORWRITESTRUCT>(&record))
        return pSensor->sensor.byAddress;
    if (const auto* pOutput = std::get_if<ZELP2OUTPUTWRITESTRUCT>(&record))
        return pOutput->output.byOutput;
    return 0;
}

// Every request made here has argument 0. Username and password travel as plain strings for the
// Text-shaped rows. The string pairs travel as ZELP2TEXTPAIRSTRUCT, which BuildTextPair expects;
// its strings are copied into the request.
std::optional<ZELP2REQUESTSTRUCT> Zelp2NetworkRequest(int nOperation, const NETWORKSETTINGSSTRUCT& settings) {
    const auto pair = [](const std::string& strCommand, const std::string& strResponse) {
        return ZELP2REQUESTSTRUCT(0, ZELP2TEXTPAIRSTRUCT{strCommand, strResponse});
    };
    switch (static_cast<EZelp2Operation>(nOperation)) {
    case SetNetworkUsername:
        return ZELP2REQUESTSTRUCT(0, settings.strUsername);
    case SetNetworkPassword:
        return ZELP2REQUESTSTRUCT(0, settings.strPassword);
    case SetDialInEnableStrings:
        return pair(settings.strTelemEnable, settings.strTelemEnableResponse);
    case SetDialInDisableStrings:
        return pair(settings.strTelemDisable, settings.strTelemDisableResponse);
    case SetInitStrings:
        return pair(settings.strInit, settings.strInitResponse);
    case SetConnectStrings:
        return pair(settings.strConnect, settings.strConnectResponse);
    case SetDisconnectStrings:
        return pair(settings.strDisconnect, settings.strDisconnectResponse);
    default:
        return std::nullopt;
    }
}

const ZELP2COMMANDSTRUCT& Zelp2Command(int nOperation) {
    // Any number that is out of range maps to the shared NO_COMMAND row, never to an out-of-bounds
    // index.
    return InRange(nOperation) ? COMMANDS[static_cast<std::size_t>(nOperation)] : NO_COMMAND;
}

std::optional<std::vector<std::uint8_t>> Zelp2RequestPayload(int nOperation,
                                                             const ZELP2REQUESTSTRUCT& request,
                                                             const ZELP2SENDCONTEXTSTRUCT& context) {
    using namespace zelp2bytes;
    const ZELP2COMMANDSTRUCT& command = Zelp2Command(nOperation);
    // Operations without a request yield nothing, as do all out-of-range numbers.
    if (command.eShape == S::None)
        return std::nullopt;
    // The builder alone decides the payload and may return nothing when its record is missing.
    if (command.eShape == S::Built)
        return command.pfnBuild(command, request, context);

    // Letters first, then the fixed bytes. For example, SetConnectionTimeout with argument 30
    // gives "URT", "c", then 00 00 00 1E from the Be32 case.
    Bytes out(command.strMnemonic.begin(), command.strMnemonic.end());
    out.insert(out.end(), command.strFixed.begin(), command.strFixed.end());
    switch (command.eShape) {
    case S::Byte:
        out.push_back(LowByte(request));
        break;
    case S::Be16:
        // Only the low 16 bits go out, so 0x12345 is sent as 23 45.
        PutBe16(out, static_cast<std::uint16_t>(request.nArgument & 0xFFFFu));
        break;
    case S::Be32:
        PutBe32(out, request.nArgument);
        break;
    case S::Text: {
        // The text is cut at an embedded NUL and to wMax, then terminated with one zero byte. The
        // terminator is not counted in wMax.
        const std::string_view text = Clip(request.Text(), command.wMax);
        PutText(out, text.data(), text.size());
        out.push_back(0);
        break;
    }
    case S::Data: {
        // Taken from the front and cut to wMax. SendTestData has no letters, so its payload is the
        // data alone.
        const std::span<const std::uint8_t> data = request.Data();
        out.insert(out.end(), data.begin(),
                   data.begin() +
                       static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size(), command.wMax)));
        break;
    }
    // Letters rows send only the letters and fixed bytes.
    default:
        break;
    }
    return out;
}

// --- what the operation number alone tells ---

std::string_view Zelp2OperationPhrase(int nOperation) {
    return Zelp2Command(nOperation).strPhrase;
}

std::string_view Zelp2OperationDescription(int nOperation) {
    const std::string_view phrase = Zelp2OperationPhrase(nOperation);
    // Callers always get a non-empty text.
    return phrase.empty() ? REASON_UNKNOWN : phrase;
}

// True exactly when Zelp2RequestPayload does not give up at once for shape None.
bool Zelp2OperationHasRequest(int nOperation) {
    return Zelp2Command(nOperation).eShape != S::None;
}

ZELP2ACCEPTANCESTRUCT Zelp2Acceptance(int nOperation, std::uint32_t nArgument) {
    const ZELP2COMMANDSTRUCT& command = Zelp2Command(nOperation);
    // For example, GetVoltageSettings with argument 1 gets the plain rule, so an "unsupported"
    // answer fails. With argument 3 the row's optional rule applies.
    if (command.bRuleForOptionalItemsOnly && nArgument != 0 && nArgument != 3)
        return ZELP2ACCEPTANCESTRUCT{RSP, 0, Payload, Nothing, Nothing};
    return command.acceptance;
}

bool Zelp2Accepts(const ZELP2ACCEPTANCESTRUCT& rule, std::uint8_t byFlags, std::size_t nLength,
                  EZelp2Handover* pHandover) {
    // Only flags the rule allows count. A short answer fails even when its flag is accepted;
    // GetRawReading, for example, needs at least 2 bytes.
    const std::uint8_t byHit = byFlags & rule.byAcceptedFlags;
    if (byHit == 0 || nLength < rule.nMinLength)
        return false;
    // When several allowed flags are set, the response wins over the rejection, and the rejection
    // over "unsupported". The handover is written only when a pointer is given.
    if (pHandover != nullptr) {
        if ((byHit & zelp2::FLAG_RSP) != 0)
            *pHandover = rule.eOnResponse;
        else if ((byHit & zelp2::FLAG_REJ) != 0)
            *pHandover = rule.eOnReject;
        else
            *pHandover = rule.eOnUnsupported;
    }
    return true;
}
