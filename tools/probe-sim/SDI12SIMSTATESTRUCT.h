#pragma once

// What a simulated SDI-12 probe keeps: its address and identification, the normalisation counts,
// equation and temperature coefficients of each sensor level, the standard measurement groups and
// the replies to free text commands. Loaded from a profile's "sdi12" section and written back in
// the same form (CSdi12StateJson).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One sensor level: a moisture sensor with, optionally, the salinity sensor beside it and a
// temperature sensor. Counts are {moisture, salinity}; the salinity one is unused without salinity.
struct SDI12SIMLEVELSTRUCT {
    bool bSalinity = false;
    std::array<std::uint16_t, 2> awAir{};
    std::array<std::uint16_t, 2> awWater{};
    // What the sensors read when the probe is told to measure in air or in water.
    std::array<std::uint16_t, 2> awInAir{};
    std::array<std::uint16_t, 2> awInWater{};
    // A, B, C; then the moisture D and the salinity D (always together); then the depth.
    std::vector<float> equation{1.0f, 1.0f, 0.0f};
    bool bTemperature = false;
    std::array<float, 2> afTemperature{}; // the two temperature coefficients
};

// A standard measurement ("aC!", "aC0!" ... "aC9!"): how long it takes and the values it delivers.
struct SDI12SIMMEASUREMENTSTRUCT {
    int nSeconds = 0;
    std::vector<float> values;
};

struct SDI12SIMTEXTREPLYSTRUCT {
    std::string strCommand; // what follows the address, "!" included ("XV!")
    std::string strReply;   // what follows the address in the answer
};

struct SDI12SIMSTATESTRUCT {
    static constexpr std::size_t TYPE_LENGTH = 14; // vendor (8) and model (6)
    static constexpr std::size_t SERIAL_MAX = 13;  // the optional identification field
    static constexpr std::size_t MAX_LEVELS = 99;  // two index digits
    static constexpr std::size_t MAX_VALUES = 99;  // two count digits in "atttnn"
    static constexpr std::size_t TEXT_MAX = 100;   // QA string and free text replies
    static constexpr double VALUE_LIMIT = 1.0e8;   // values the coefficient format can carry

    char cAddress = '0';
    std::string strType; // identity.typeText, blank-padded to 14 characters in the answer
    std::string strVersion = "100";
    std::string strSerial;
    char cSerialKind = 'S';
    std::string strSwapSerial; // reported after --swap-serial-after
    std::string strQAString;
    int nMeasureSeconds = 1;   // "aXA!" / "aXW!" take this long; the probe is silent meanwhile
    int nGroupIdSeconds = 1;   // announced by "aXG...!"
    int nGroupIdStoreMs = 500; // when the address line confirming the group ID follows
    std::optional<std::uint64_t> groupId;
    std::vector<SDI12SIMLEVELSTRUCT> levels;                       // level 1 first
    std::map<std::string, SDI12SIMMEASUREMENTSTRUCT> measurements; // "C", "C0" ... "C9"
    std::vector<SDI12SIMTEXTREPLYSTRUCT> textReplies;
};
