#pragma once

// What an SDI-12 probe reports to the identification command.

#include <array>
#include <cstdint>
#include <string>

struct SDI12IDENTIFICATIONSTRUCT {
    std::string strType; // vendor (8) and model (6) fields, trailing blanks removed
    // The three version characters; for the product's own probes each is turned into a number
    // ("0"-"9" 0-9, "A"-"Z" 10-35, "a"-"z" 36-61, anything else 255), for other vendors kept as sent.
    std::array<std::uint8_t, 3> abyVersion{};
    std::string strSerialNumber; // the optional field, at most 13 characters, as sent
};
