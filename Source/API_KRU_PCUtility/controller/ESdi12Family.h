#pragma once

// The SDI-12 probe families whose sensors the utility reads (the probe service fills it in from its
// driver): Tamlet probes, read and written level by
// level with extended commands, and XKRE/XKRU probes, read with standard measurements only.

#include <cstdint>

enum class ESdi12Family : std::uint8_t {
    Other, // identified over SDI-12, but of neither family: its sensors are not read
    Tamlet,
    XkreXkru,
};
