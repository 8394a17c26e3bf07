#pragma once

// The probe's Modbus port. Mode, baud rate and parity are list indexes, which is what the probe stores.

#include <cstdint>

inline constexpr std::uint16_t MODBUS_TURNAROUND_MAX = 1000;
inline constexpr std::uint16_t MODBUS_TURNAROUND_FILE_DEFAULT = 500; // configuration line without it
inline constexpr std::uint32_t MODBUS_SAMPLE_DELAY_MAX = 601200;

struct MODBUSSETTINGSSTRUCT {
    std::uint8_t byMode = 0;         // 0 ASCII (7 data bits), 1 RTU (8 data bits)
    std::uint8_t byBaudRate = 0;     // 0..7: 300, 600, 1200, 2400, 4800, 9600, 19200, 38400
    std::uint8_t byParity = 0;       // 0 none (2 stop bits), 1 odd, 2 even
    std::uint16_t wTurnaroundMs = 0; // 0..1000; 0 when the probe lacks the setting
    std::uint32_t dwSampleDelay = 0; // seconds, 0..601200; 0 when the probe lacks the setting

    bool operator==(const MODBUSSETTINGSSTRUCT&) const = default;
};
