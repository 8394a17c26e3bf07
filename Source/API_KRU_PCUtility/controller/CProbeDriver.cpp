/*
 * Four drivers without state each answer the family questions with fixed values. FamilyOf picks a
 * family from the identity flags in a fixed order, and For hands out one static instance per
 * family, so callers get the same object each time and may keep the reference.
 */
#include "controller/CProbeDriver.h"

namespace {

// The only family not reached over SDI-12, so every ZELP2-only property of the base class holds
// for it alone.
class CZelp2Driver final : public CProbeDriver {
public:
    EProbeFamily Family() const override { return EProbeFamily::Zelp2; }
    const char* Name() const override { return "ZELP2"; }
    bool OverSdi12() const override { return false; }
    bool TakesSettings() const override { return true; }
    bool ReadsSensors() const override { return true; }
};

class CTamletDriver final : public CProbeDriver {
public:
    EProbeFamily Family() const override { return EProbeFamily::Tamlet; }
    const char* Name() const override { return "SDI-12 Tamlet"; }
    bool OverSdi12() const override { return true; }
    bool TakesSettings() const override { return true; }
    bool ReadsSensors() const override { return true; }
    bool IsTamlet() const override { return true; }
};

// Read with standard measurements, whose records carry fixed stand-ins for what the probe never
// reports: nothing may be written to them.
class CXkreXkruDriver final : public CProbeDriver {
public:
    EProbeFamily Family() const override { return EProbeFamily::XkreXkru; }
    const char* Name() const override { return "SDI-12 XKRE/XKRU"; }
    bool OverSdi12() const override { return true; }
    bool TakesSettings() const override { return false; }
    bool ReadsSensors() const override { return true; }
};

// Neither settings nor sensors: such a probe is identified and nothing more.
class CSdi12OtherDriver final : public CProbeDriver {
public:
    EProbeFamily Family() const override { return EProbeFamily::Sdi12Other; }
    const char* Name() const override { return "SDI-12"; }
    bool OverSdi12() const override { return true; }
    bool TakesSettings() const override { return false; }
    bool ReadsSensors() const override { return false; }
};

} // namespace

EProbeFamily CProbeDriver::FamilyOf(const PROBEIDENTITYSTRUCT& identity) {
    // The link decides first: a probe not on SDI-12 is ZELP2 whatever its other flags say, and
    // Tamlet wins over XKRE/XKRU when both are set.
    if (!identity.bSdi12)
        return EProbeFamily::Zelp2;
    if (identity.bTamlet)
        return EProbeFamily::Tamlet;
    if (identity.bXkreXkru)
        return EProbeFamily::XkreXkru;
    return EProbeFamily::Sdi12Other;
}

const CProbeDriver& CProbeDriver::For(EProbeFamily eFamily) {
    // Function-local statics are built on first use, and C++11 makes that construction
    // thread-safe.
    static const CZelp2Driver zelp2;
    static const CTamletDriver tamlet;
    static const CXkreXkruDriver xkre;
    static const CSdi12OtherDriver other;
    switch (eFamily) {
    case EProbeFamily::Tamlet:
        return tamlet;
    case EProbeFamily::XkreXkru:
        return xkre;
    case EProbeFamily::Sdi12Other:
        return other;
    // Zelp2 falls through to the final return, which also answers any value outside the listed
    // ones.
    case EProbeFamily::Zelp2:
        break;
    }
    return zelp2;
}

const CProbeDriver& CProbeDriver::For(const PROBEIDENTITYSTRUCT& identity) {
    return For(FamilyOf(identity));
}
