#pragma once

// The payload of the read-finished, write-finished and outputs-written messages: the indexes the
// probe rejected during that workflow, in the order it rejected them, so that the window can
// report them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct REJECTEDITEMSSTRUCT {
    static constexpr std::size_t LIST_MAX = 256; // room of each list

    std::vector<std::uint8_t> abySensors;
    std::vector<std::uint8_t> abyOutputs;

    // A write that set the logger ID: the ID the probe now answers to.
    bool bLoggerIdWritten = false;
    std::string strLoggerId;

    // A write that ended early (a time-out given up, a refusal, a lost port): the steps after the
    // failed one were not sent, whatever the sensors and address steps report.
    bool bCutShort = false;
};
