#pragma once

// Everything a read brings back from a probe and a write sends to it, grouped by settings page.
// Each group says whether it holds data (bPresent); a group that was not read, or whose page does
// not exist, stays absent. The same record is what a configuration file backs up and restores, so
// it stays plain: values and their comparison only. A comparison takes every field; a float holding
// NaN (absent) equals another NaN.

#include "link/ZELP2DATETIMESTRUCT.h"
#include "model/ProbeRecords.h"
#include "model/RecordCompare.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// One bit per group: which groups a message or a request is about.
enum EProbeConfigGroup : std::uint32_t {
    PROBECONFIG_NONE = 0x000,
    PROBECONFIG_SENSORS = 0x001,
    PROBECONFIG_CLOCK = 0x002,
    PROBECONFIG_OUTPUTS = 0x004,
    PROBECONFIG_MODBUS = 0x008,
    PROBECONFIG_LOGGER = 0x010,
    PROBECONFIG_NETWORK = 0x020,
    PROBECONFIG_INPUTS = 0x040,
    PROBECONFIG_POWER = 0x080,
    PROBECONFIG_ADDRESS = 0x100,
    PROBECONFIG_ALL = 0x1FF,
};

struct PROBECONFIGSTRUCT {
    // Configuration page: the sensors in reading order.
    struct SENSORSSTRUCT {
        bool bPresent = false;
        std::uint8_t bySensorCount = 0;              // as the probe reported it
        std::vector<SENSORINFOSTRUCT> aSensors;      // accepted records (a write: the records to write)
        std::vector<std::uint8_t> abyTotalAddresses; // sensor addresses summed into total moisture

        bool operator==(const SENSORSSTRUCT&) const = default;
    };

    // Clock page.
    struct CLOCKSTRUCT {
        bool bPresent = false;
        bool bClockRead = false;      // the probe answered "t" with a date and time
        ZELP2DATETIMESTRUCT dateTime; // the probe's clock when read (a write: the clock to set)
        bool bIntervalRead = false;   // false: the page marks the sampling interval as not read
        CLOCKINTERVALSTRUCT interval;

        bool operator==(const CLOCKSTRUCT&) const = default;
    };

    // Analog outputs page.
    struct OUTPUTSSTRUCT {
        bool bPresent = false;
        std::uint8_t byOutputCount = 0;
        std::vector<SENSOROPINFOSTRUCT> aOutputs; // accepted records in reading order

        bool operator==(const OUTPUTSSTRUCT&) const = default;
    };

    // Modbus page.
    struct MODBUSSTRUCT {
        bool bPresent = false;
        MODBUSSETTINGSSTRUCT settings;
        bool bTurnaroundPresent = false;  // the probe's answer carried the turn-around time
        bool bSampleDelayPresent = false; // and the sample delay

        bool operator==(const MODBUSSTRUCT&) const = default;
    };

    // Logger page.
    struct LOGGERSTRUCT {
        bool bPresent = false;
        INTERNETSETTINGSSTRUCT settings; // strUploadOrigin holds the origin as text when it is valid
        std::string strLastResponse;     // the upload server's last response
        bool bSampleOriginRead = false;  // the probe answered "ups" with a date and time
        bool bSampleOriginValid = false; // and that date and time survives a calendar round trip
        ZELP2DATETIMESTRUCT sampleOrigin;
        bool bSampleOriginEmpty = false; // write: the picker holds no value (all ones are sent)

        bool operator==(const LOGGERSTRUCT&) const = default;
    };

    // Network page.
    struct NETWORKSTRUCT {
        bool bPresent = false;
        NETWORKSETTINGSSTRUCT settings;

        bool operator==(const NETWORKSTRUCT&) const = default;
    };

    // Inputs page.
    struct INPUTSSTRUCT {
        bool bPresent = false;
        bool bPulseRead = false;       // "gs" 0 filled the pulse fields
        bool bTemperatureRead = false; // "gs" 1 filled the temperature fields
        KAVRISETTINGSSTRUCT settings;

        bool operator==(const INPUTSSTRUCT&) const = default;
    };

    // One voltage answer: the value and the permitted range of its threshold.
    struct VOLTAGESTRUCT {
        bool bRead = false;
        float fValue = 0.0f;
        float fMinimum = 0.0f;
        float fMaximum = 0.0f;

        bool operator==(const VOLTAGESTRUCT& other) const {
            return bRead == other.bRead && FloatsMatch(fValue, other.fValue) &&
                   FloatsMatch(fMinimum, other.fMinimum) && FloatsMatch(fMaximum, other.fMaximum);
        }
    };

    // Power page. Voltage indexes: 0 supply, 1 disable probe, 2 enable probe, 3 disable telemetry.
    struct POWERSTRUCT {
        static constexpr std::size_t VOLTAGE_INDEXES = 4;

        bool bPresent = false;
        std::array<VOLTAGESTRUCT, VOLTAGE_INDEXES> aVoltages{};
        SUPPLYSETTINGSSTRUCT supply; // the thresholds (indexes 1 to 3) and the lower-threshold flag
        float fSupplyVoltage = std::numeric_limits<float>::quiet_NaN(); // index 0
        // External data index 2; NaN when the probe did not report them.
        float fBatteryVoltage = std::numeric_limits<float>::quiet_NaN();
        float fSolarVoltage = std::numeric_limits<float>::quiet_NaN();
        float fSolarCharge = std::numeric_limits<float>::quiet_NaN();
        bool bLogFlagsRead = false;
        POWERLOGSETTINGSSTRUCT logFlags;
        bool bTransferMethodRead = false;
        std::uint8_t byTransferMethod = 0; // bit 0x40 is the lower-threshold enable

        bool operator==(const POWERSTRUCT& other) const {
            return bPresent == other.bPresent && aVoltages == other.aVoltages && supply == other.supply &&
                   FloatsMatch(fSupplyVoltage, other.fSupplyVoltage) &&
                   FloatsMatch(fBatteryVoltage, other.fBatteryVoltage) &&
                   FloatsMatch(fSolarVoltage, other.fSolarVoltage) &&
                   FloatsMatch(fSolarCharge, other.fSolarCharge) && bLogFlagsRead == other.bLogFlagsRead &&
                   logFlags == other.logFlags && bTransferMethodRead == other.bTransferMethodRead &&
                   byTransferMethod == other.byTransferMethod;
        }
    };

    // The probe address (and serial number for a backup).
    struct ADDRESSSTRUCT {
        bool bPresent = false;
        PROBESETTINGSSTRUCT probe;

        bool operator==(const ADDRESSSTRUCT&) const = default;
    };

    SENSORSSTRUCT sensors;
    CLOCKSTRUCT clock;
    OUTPUTSSTRUCT outputs;
    MODBUSSTRUCT modbus;
    LOGGERSTRUCT logger;
    NETWORKSTRUCT network;
    INPUTSSTRUCT inputs;
    POWERSTRUCT power;
    ADDRESSSTRUCT address;

    bool operator==(const PROBECONFIGSTRUCT&) const = default;
};
