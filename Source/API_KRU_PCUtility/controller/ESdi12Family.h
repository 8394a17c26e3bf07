#pragma once

// The SDI-12 probe families whose sensors the utility reads: Tamlet probes, read and written level by
// level with extended commands, and XKRE/XKRU probes, read with standard measurements only.

#include <cstdint>

#include "controller/PROBEIDENTITYSTRUCT.h"

enum class ESdi12Family : std::uint8_t {
    Other, // identified over SDI-12, but of neither family: its sensors are not read
    Tamlet,
    XkreXkru,
};

inline ESdi12Family Sdi12FamilyOf(const PROBEIDENTITYSTRUCT& identity) {
    if (identity.bTamlet)
        return ESdi12Family::Tamlet;
    if (identity.bXkreXkru)
        return ESdi12Family::XkreXkru;
    return ESdi12Family::Other;
}
