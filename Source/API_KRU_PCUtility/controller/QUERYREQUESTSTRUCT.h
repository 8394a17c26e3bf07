#pragma once

// What the window's thread hands the sensor-query worker: the page that asked and the sensors it
// selected.

#include <cstdint>
#include <vector>

enum class EQueryTarget : std::uint8_t {
    SensorTestPage,    // raw counts, calibrated values and the total, cycle after cycle
    ConfigurationPage, // raw counts only, one cycle
};

struct QUERYREQUESTSTRUCT {
    static constexpr std::size_t SELECTION_MAX = 33;   // a longer selection is cut to this
    static constexpr std::size_t GROUP_ADDRESSES = 32; // all sensors are read in groups this size

    EQueryTarget eTarget = EQueryTarget::SensorTestPage;
    // Addresses of the selected sensors; empty: all sensors.
    std::vector<std::uint8_t> abySelection;
    // Addresses of all sensors the page lists, used when nothing is selected. Empty: the whole
    // address range 1..255.
    std::vector<std::uint8_t> abyAllSensors;
};
