#pragma once

// What differs between the probe families, asked in one place. The connection picks the driver
// once, when the probe has identified; workflows, pages and both front ends ask it what the probe
// offers instead of looking at the identity's link and family flags. A new family is one more
// driver here, not a branch in every caller.

#include <cstdint>
#include <string>

#include "controller/PROBEIDENTITYSTRUCT.h"

enum class EProbeFamily : std::uint8_t {
    Zelp2,      // a probe or logger that speaks ZELP2 (serial, inherited port or UDP relay)
    Tamlet,     // behind an SDI-12 interface, read and written level by level
    XkreXkru,   // behind an SDI-12 interface, read with standard measurements only
    Sdi12Other, // identified over SDI-12, of neither family: its sensors are not read
};

class CProbeDriver {
public:
    virtual ~CProbeDriver() = default;

    // The driver of an identified probe. Drivers hold no state, so the reference stays valid for the
    // whole program.
    static const CProbeDriver& For(const PROBEIDENTITYSTRUCT& identity);
    static const CProbeDriver& For(EProbeFamily eFamily);
    static EProbeFamily FamilyOf(const PROBEIDENTITYSTRUCT& identity);

    virtual EProbeFamily Family() const = 0;
    // A short name for logs and reports ("ZELP2", "SDI-12 Tamlet", ...).
    virtual const char* Name() const = 0;

    // Reached through an SDI-12 interface: one rate (1200 baud), no goodbye, no baud change.
    virtual bool OverSdi12() const = 0;
    // The probe's own ZELP2 commands are there: clock, logger, modem, periodic identification,
    // auto-detect, raw counts, the disconnect command.
    bool SpeaksZelp2() const { return !OverSdi12(); }
    // Settings may be loaded into, compared with and written to the probe.
    virtual bool TakesSettings() const = 0;
    // Its sensors are read (an SDI-12 probe of neither family has none the utility knows).
    virtual bool ReadsSensors() const = 0;
    // Equations are kept in the two-number form and the production group ID step applies.
    virtual bool IsTamlet() const { return false; }
    // The test page sends command text (SDI-12) rather than ZELP2 payload bytes.
    bool SendsCommandText() const { return OverSdi12(); }

    // The questions of the pages and the restore, each answered from the family's nature above.

    // A sensor's raw count can be read live while the user watches (the count cells' live button,
    // the sensor test's raw column); SDI-12 measurements report calibrated values only.
    bool ReadsRawCounts() const { return SpeaksZelp2(); }
    // Sensor records are read and written whole: every kind's equation and depth and the total
    // flag. Over SDI-12 only the moisture equation and what the family adds are reached.
    bool KeepsWholeSensorRecords() const { return SpeaksZelp2(); }
    // Depths, counts and equations may be edited in the sensor list (they can be written back).
    bool EditsSensorValues() const { return TakesSettings(); }
    // Temperature equations are shown, compared, backed up and written as two numbers (A;C).
    bool TwoNumberTemperatureEquation() const { return IsTamlet(); }
    // Air and water counts can be measured on request to normalise the sensors.
    bool MeasuresCountsOnRequest() const { return TakesSettings(); }
    // A count measured on request is stored by the probe itself: it is already what the probe holds.
    bool StoresMeasuredCounts() const { return IsTamlet(); }
    // The probe's address is one printable character.
    bool CharacterAddress() const { return OverSdi12(); }
};
