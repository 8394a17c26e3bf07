#pragma once

// Texts of the SDI-12 commands the utility sends and the checks applied to their answers. Pure
// functions: the link sends the texts and hands the answer lines (without CR LF) back here.
//
// Every answer starts with the probe's address unless a function says otherwise. A function that
// builds a command returns nullopt when an argument cannot be written in the command's fixed
// format (it would shift the fields the probe reads); a parser returns false for any answer that
// does not have the expected form and then leaves its outputs unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdi12/SDI12COUNTSSTRUCT.h"
#include "sdi12/SDI12EQUATIONSTRUCT.h"
#include "sdi12/SDI12IDENTIFICATIONSTRUCT.h"
#include "sdi12/SDI12MEASUREMENTSTRUCT.h"

class CSdi12Commands {
public:
    // Which normalisation counts an "XA"/"XW" command is about.
    enum ECounts : char {
        COUNTS_AIR = 'A',
        COUNTS_WATER = 'W',
    };

    static constexpr std::size_t COEFFICIENT_WIDTH = 9;              // sign and eight characters
    static constexpr double COEFFICIENT_LIMIT = 100000000.0;         // 1e8 no longer fits the width
    static constexpr int MAX_INDEX = 99;                             // two decimal digits
    static constexpr std::uint64_t MAX_GROUP_ID = 0xFFFFFFFFFFFFull; // twelve hexadecimal digits
    static constexpr int MAX_GROUP = 9;                              // "aC0!" to "aC9!"
    static constexpr std::size_t IDENTIFICATION_MIN_LENGTH = 20;
    static constexpr std::size_t SERIAL_NUMBER_MAX_LENGTH = 13;
    static constexpr std::size_t QA_STRING_MAX_LENGTH = 12;
    static constexpr std::string_view OWN_VENDOR = "TORVAK";

    // An SDI-12 address: an ASCII digit or letter.
    static bool IsAddressChar(char c);

    // Sign ("+" for values >= 0, "-" otherwise), then the absolute value with six decimals, cut to
    // nine characters: 0.5 -> "+0.500000", 123.456 -> "+123.4560", -2.5 -> "-2.500000". Independent
    // of the C locale. nullopt for NaN, infinities and magnitudes of 1e8 and more, whose integer part
    // would be cut.
    static std::optional<std::string> FormatCoefficient(float fValue);

    // Values of an answer's data part: each starts at its "+" or "-" and runs to the next sign or
    // the end. Appends them to values; false (values untouched) when the text does not start with a
    // sign or a value is not a plain decimal number.
    static bool ParseValues(std::string_view text, std::vector<float>& values);

    // A version character of the product's own probes as a number; 255 when it has none.
    static std::uint8_t VersionNumber(char c);

    // Command texts.
    static std::string AddressQuery();                                                // "?!"
    static std::string Identification(char cAddress);                                 // "aI!"
    static std::string QAString(char cAddress);                                       // "aXQ!"
    static std::string Acknowledge(char cAddress);                                    // "a!"
    static std::string MeasureCounts(char cAddress, ECounts eCounts);                 // "aXA!" / "aXW!"
    static std::optional<std::string> ChangeAddress(char cAddress, char cNewAddress); // "aAn!"
    static std::optional<std::string> SetProbeType(char cAddress, char cKind,
                                                   std::string_view strSerialNumber);
    static std::optional<std::string> ReadCounts(char cAddress, ECounts eCounts, int nIndex);
    static std::optional<std::string> WriteCounts(char cAddress, ECounts eCounts, int nIndex,
                                                  std::uint16_t wMoisture, std::uint16_t wSalinity);
    static std::optional<std::string> ReadEquation(char cAddress, int nIndex);
    // Three coefficient fields when no optional value is present, five when a D is present, six
    // when the depth is; an absent value in front of a present one is sent as 0.
    static std::optional<std::string> WriteEquation(char cAddress, int nIndex,
                                                    const SDI12EQUATIONSTRUCT& equation);
    static std::optional<std::string> ReadTemperature(char cAddress, int nIndex);
    static std::optional<std::string> WriteTemperature(char cAddress, int nIndex, float fFirst,
                                                       float fSecond);
    // nGroup < 0 gives the plain "aC!".
    static std::optional<std::string> StartMeasurement(char cAddress, int nGroup);
    static std::optional<std::string> SendData(char cAddress, int nPart);
    static std::optional<std::string> SetGroupId(char cAddress, std::uint64_t qwGroupId);

    // Whether a complete line can be the answer to this command at all: it comes from the
    // addressed probe (the new address after a change of address) and, for measurements and data,
    // has their form. A line that cannot is the late rest of an earlier answer, not this one's;
    // whether an answer that can is right (length, index, values) the checks below decide. Any
    // line can answer the address query.
    static bool AnswerBelongs(std::string_view command, std::string_view answer);

    // Answer checks.
    static bool ParseAddressAnswer(std::string_view answer, char& cAddress);
    static bool CheckChangeAddressAnswer(std::string_view answer, char cNewAddress);
    static bool ParseIdentification(std::string_view answer, char cAddress,
                                    SDI12IDENTIFICATIONSTRUCT& identification);
    static bool ParseQAString(std::string_view answer, char cAddress, std::string& strQAString);
    static bool CheckProbeTypeAnswer(std::string_view answer, char cAddress, char cKind);
    static bool ParseCounts(std::string_view answer, char cAddress, int nIndex, SDI12COUNTSSTRUCT& counts);
    // Answer to every write command: exactly the address and the index.
    static bool CheckWriteAnswer(std::string_view answer, char cAddress, int nIndex);
    static bool CheckMeasureCountsAnswer(std::string_view answer, char cAddress);
    static bool ParseEquation(std::string_view answer, char cAddress, int nIndex,
                              SDI12EQUATIONSTRUCT& equation);
    static bool ParseTemperature(std::string_view answer, char cAddress, int nIndex, float& fFirst,
                                 float& fSecond);
    static bool ParseMeasurement(std::string_view answer, char cAddress, SDI12MEASUREMENTSTRUCT& measurement);
    // Appends the values of one send-data answer.
    static bool ParseData(std::string_view answer, char cAddress, std::vector<float>& values);
    // The seconds the probe needs to store the group ID.
    static bool ParseGroupIdAnswer(std::string_view answer, char cAddress, int& nSeconds);
};
