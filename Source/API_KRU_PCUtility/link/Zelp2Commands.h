#pragma once

// The probe command table: one row per numbered operation with everything the link and the engine
// need to know about it: its command letters, the phrase its failures use, how its answer is
// accepted, how the wider fields of its answer are put into host order and how its request is
// built. Simple requests (the letters alone, or followed by one byte, a 16/32-bit big-endian value,
// a NUL-terminated text or raw bytes) are described by the row; structured ones name a builder.
//
// A request travels with the call: its argument (an item index or a value) and, for structured
// requests, the record the builder needs.

#include "link/EZelp2Operation.h"
#include "link/ZELP2DATETIMESTRUCT.h"
#include "model/MODBUSSETTINGSSTRUCT.h"
#include "model/NETWORKSETTINGSSTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"
#include "model/SENSOROPINFOSTRUCT.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// "K": the probe's sensor count and the record written.
struct ZELP2SENSORWRITESTRUCT {
    std::uint8_t bySensorCount = 0;
    SENSORINFOSTRUCT sensor;
};

// "A": the probe's output count and the record written.
struct ZELP2OUTPUTWRITESTRUCT {
    std::uint8_t byOutputCount = 0;
    SENSOROPINFOSTRUCT output;
};

// The modem string pairs: a command and the response it waits for.
struct ZELP2TEXTPAIRSTRUCT {
    std::string strCommand;
    std::string strResponse;
};

// The logger's external port: baud rate and parity codes.
struct ZELP2PORTPARAMSSTRUCT {
    std::uint8_t byBaudRate = 0;
    std::uint8_t byParity = 0;
};

struct ZELP2REQUESTSTRUCT {
    using Bytes = std::vector<std::uint8_t>;
    // What a structured request carries beyond its argument:
    //   Bytes: a sensor selection ("m", "drs", "dcs"; empty: all), test or port data, or a prepared
    //          record ("dtc" count and addresses, "Gs" data in host order);
    //   std::string: a text (logger ID, URL, username, password, soft serial number);
    //   bool: "k" asks for the extended format;
    //   float: the voltage of "V";
    //   ZELP2DATETIMESTRUCT: the clock of "T", or the sample origin of "UPS" (none: all ones).
    using Record = std::variant<std::monostate, Bytes, std::string, bool, float, ZELP2DATETIMESTRUCT,
                                ZELP2SENSORWRITESTRUCT, ZELP2OUTPUTWRITESTRUCT, MODBUSSETTINGSSTRUCT,
                                ZELP2PORTPARAMSSTRUCT, ZELP2TEXTPAIRSTRUCT>;

    ZELP2REQUESTSTRUCT() = default;
    // A simple request is its argument alone.
    ZELP2REQUESTSTRUCT(std::uint32_t nArgumentIn) : nArgument(nArgumentIn) {}
    ZELP2REQUESTSTRUCT(std::uint32_t nArgumentIn, Record recordIn)
        : nArgument(nArgumentIn), record(std::move(recordIn)) {}

    std::uint32_t nArgument = 0; // the operation's index or value
    Record record;

    // The bytes or text carried, empty when the request carries none.
    std::span<const std::uint8_t> Data() const;
    std::string_view Text() const;
    // The item a refused write names: the written sensor's address or output number.
    std::uint8_t WrittenItem() const;
};

// The write of operations 47 to 53 from the network record; nothing for other operations.
std::optional<ZELP2REQUESTSTRUCT> Zelp2NetworkRequest(int nOperation, const NETWORKSETTINGSSTRUCT& settings);

enum class EZelp2RequestShape : std::uint8_t {
    None,    // no request: the engine refuses the operation
    Letters, // the letters and their fixed bytes alone
    Byte,    // ... followed by the argument's low byte
    Be16,    // ... followed by the argument, 16 bits big-endian
    Be32,    // ... followed by the argument, 32 bits big-endian
    Text,    // ... followed by the request's text up to an embedded NUL, cut to nMax, NUL-terminated
    Data,    // ... followed by the request's bytes, cut to nMax
    Built,   // by the row's builder
};

// Which wider fields of an answer are put into host order.
enum class EZelp2ByteOrder : std::uint8_t {
    None,
    Layouts,            // the row's fixed layouts
    Identification,     // the address after the closing quote of the type text
    SensorRecord,       // depth, counts and coefficients by the record's kind
    RawReadings,        // 16-bit values after the listed indexes
    CalibratedReadings, // 32-bit values after the listed indexes
    TotalMoisture,      // one float after the listed indexes
};

struct ZELP2FIELDSTRUCT {
    std::uint8_t byOffset = 0;
    std::uint8_t byWidth = 0; // 2 or 4
};

// A fixed answer layout: converted only for answers of exactly (or at least) this length.
struct ZELP2LAYOUTSTRUCT {
    std::uint16_t wLength = 0;
    bool bAtLeast = false;
    std::array<ZELP2FIELDSTRUCT, 5> aFields{};
    std::uint8_t byFields = 0;
};

struct ZELP2COMMANDSTRUCT;

// What the link knows when a request is built.
struct ZELP2SENDCONTEXTSTRUCT {
    std::string_view strLoggerId; // the addressing strategy's logger ID (rows with bUsesLoggerId)
};

using Zelp2Builder = std::optional<std::vector<std::uint8_t>> (*)(const ZELP2COMMANDSTRUCT& command,
                                                                  const ZELP2REQUESTSTRUCT& request,
                                                                  const ZELP2SENDCONTEXTSTRUCT& context);

struct ZELP2COMMANDSTRUCT {
    EZelp2Operation eOperation = EZelp2Operation::DummyCommand;
    std::string_view strMnemonic; // the command letters
    std::string_view strFixed;    // bytes that always follow the letters
    std::string_view strPhrase;   // names the operation in failure messages; empty: none
    EZelp2RequestShape eShape = EZelp2RequestShape::None;
    std::uint16_t wMax = 0;          // longest text or data of a Text or Data request
    Zelp2Builder pfnBuild = nullptr; // Built only
    bool bUsesLoggerId = false;      // the builder needs the strategy's logger ID
    ZELP2ACCEPTANCESTRUCT acceptance;
    // The acceptance rule holds only for the optional items 0 and 3; others take a plain response.
    bool bRuleForOptionalItemsOnly = false;
    EZelp2ByteOrder eByteOrder = EZelp2ByteOrder::None;
    std::array<ZELP2LAYOUTSTRUCT, 2> aLayouts{}; // Layouts only; the first that matches is applied
    std::uint8_t byLayouts = 0;
};

// The row of an operation; numbers outside 0..72 get a row without a request or phrase.
const ZELP2COMMANDSTRUCT& Zelp2Command(int nOperation);
inline const ZELP2COMMANDSTRUCT& Zelp2Command(EZelp2Operation eOperation) {
    return Zelp2Command(Zelp2OperationNumber(eOperation));
}

// The request payload of an operation: nothing when it has no request or the request cannot be
// built (a structured request without its record, a "Gs" type the probe has no layout for).
std::optional<std::vector<std::uint8_t>> Zelp2RequestPayload(int nOperation,
                                                             const ZELP2REQUESTSTRUCT& request,
                                                             const ZELP2SENDCONTEXTSTRUCT& context = {});
