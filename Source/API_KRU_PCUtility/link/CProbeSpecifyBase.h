#pragma once

// How requests are addressed on one connection: to every probe, or through a logger ID until the
// probe's own address is known. Each open of the link creates a fresh strategy.

#include <cstdint>
#include <string>

class CProbeSpecifyBase {
public:
    virtual ~CProbeSpecifyBase() = default;

    // Address to put into the next request.
    virtual std::uint16_t GetRequestAddress() const = 0;
    // Logger ID text to put into the identification request (empty: none).
    virtual std::string GetLoggerIdText() const = 0;
    // Called with every good answer: bSetAddress is true for the set-address command, wAddress is
    // then the address just set, otherwise the address the answer came from.
    virtual void UpdateAddress(bool bSetAddress, std::uint16_t wAddress) = 0;
};
