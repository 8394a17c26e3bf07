#pragma once

// Which settings pages a connected probe gets, decided from its classification, capability bits
// and identification flags. The window creates the pages; this class only decides.

#include <cstdint>
#include <string>

#include "model/PROBECLASSSTRUCT.h"

enum ECapability : std::uint32_t {
    CAP_CLOCK = 0x001,
    CAP_INTERVAL = 0x002,
    CAP_SAMPLE_ORIGIN = 0x004,
    CAP_NETWORK_USERNAME = 0x008,
    CAP_VOLTAGE = 0x020,
    CAP_VOLTAGE_1 = 0x040,
    CAP_VOLTAGE_3 = 0x100,
    CAP_DIALIN_UPTIME = 0x200,
};

struct PAGESETINPUTSTRUCT {
    std::string strIdentification; // after classification (display name when mapped)
    PROBECLASSSTRUCT probeClass;
    bool bAnalogOutputProbe = false; // the classifier reported an analog-output probe
    std::uint32_t dwCapabilities = 0;
    bool bCharacterAddress = false; // the probe is addressed by one character (over SDI-12)
    bool bTestPageOption = false;   // "/test"
};

struct PAGESETPLANSTRUCT {
    bool bSensorTest = true;
    bool bClock = false;
    bool bClockSupported = false;
    bool bIntervalSupported = false;
    bool bAnalogOutputs = false;
    bool bModbus = false;
    bool bLogger = false;
    bool bInputs = false;
    bool bNetwork = false;
    bool bModem = false;
    bool bPower = false;
    bool bTest = false;
    // Identification flags derived on the way.
    bool bXkrd = false;
    bool bOvin = false;
    bool bDuon = false;
    bool bVOR = false;
    bool bKavri = false;
    int nAddressChars = 5; // characters the address field accepts
};

class CPageSetPlan {
public:
    static PAGESETPLANSTRUCT Decide(const PAGESETINPUTSTRUCT& input);
};
