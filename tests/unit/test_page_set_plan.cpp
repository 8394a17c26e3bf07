/*
 * Checks how CPageSetPlan::Decide turns a single probe description into the set of configuration
 * pages to show and the number of address characters to allow. The description holds the
 * identification text, the interface class, a VOR flag from the map, a capability word and a few
 * option flags. Probe builds most inputs, and each test then sets extra options before calling
 * Decide.
 */
#include <gtest/gtest.h>

#include "controller/CPageSetPlan.h"

namespace {

// Only the identification, class, capability word and map VOR flag are set; every other input
// field keeps its default.
PAGESETINPUTSTRUCT Probe(const char* ident, int nClass, std::uint32_t caps, bool bVorByMap = false) {
    PAGESETINPUTSTRUCT in;
    in.strIdentification = ident;
    in.probeClass.nInterfaceClass = nClass;
    in.probeClass.bVOR = bVorByMap;
    in.dwCapabilities = caps;
    return in;
}

// Per the case names, pages depend on class, capability bits and identification texts matched
// regardless of case and anywhere in the name, as "XVORX" shows. The sensor test page is on in
// every row. Address width is 5 characters by default, 3 for modbus and 1 for SDI-12.
TEST(PageSetPlan, PagesFollowClassCapabilitiesAndNames) {
    struct Case {
        const char* name;
        PAGESETINPUTSTRUCT in;
        bool clock, logger, network, modem, inputs, power, modbus;
        int addressChars;
    } const cases[] = {
        {"logger with everything", Probe("LGR-12", INTERFACE_LOGGER, 0x3FF), true, true, true, true, false,
         true, false, 5},
        {"OVIN logger has no modem", Probe("Ovin logger", INTERFACE_LOGGER, 0x208), false, true, true, false,
         false, false, false, 5},
        {"VOR by map has no network", Probe("LGR", INTERFACE_LOGGER, 0x208, true), false, true, false, true,
         false, false, false, 5},
        {"VOR by name has no network", Probe("XVORX", INTERFACE_LOGGER, 0x008), false, true, false, true,
         false, false, false, 5},
        {"network needs username or uptime", Probe("LGR", INTERFACE_LOGGER, 0x004), false, true, false, true,
         false, false, false, 5},
        {"KAVRI logger gets inputs", Probe("kavri 2", INTERFACE_LOGGER, 0), false, true, false, true, true,
         false, false, 5},
        {"modbus", Probe("MBS", INTERFACE_MODBUS, 0x002), true, false, false, false, false, false, true, 3},
        {"sdi-12 interface", Probe("SDI", INTERFACE_SDI12, 0), false, false, false, false, false, false,
         false, 1},
        {"power without voltage 0 answer", Probe("BAS", INTERFACE_NONE, 0x140), false, false, false, false,
         false, false, false, 5},
        {"power", Probe("BAS", INTERFACE_NONE, 0x020), false, false, false, false, false, true, false, 5},
    };
    for (const Case& c : cases) {
        const PAGESETPLANSTRUCT plan = CPageSetPlan::Decide(c.in);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plan.bClock, c.clock);
        EXPECT_EQ(plan.bLogger, c.logger);
        EXPECT_EQ(plan.bNetwork, c.network);
        EXPECT_EQ(plan.bModem, c.modem);
        EXPECT_EQ(plan.bInputs, c.inputs);
        EXPECT_EQ(plan.bPower, c.power);
        EXPECT_EQ(plan.bModbus, c.modbus);
        EXPECT_EQ(plan.nAddressChars, c.addressChars);
        EXPECT_TRUE(plan.bSensorTest);
    }
}

// The analog outputs page needs both the analog class and the bAnalogOutputProbe flag; switching
// the class to modbus drops it again.
TEST(PageSetPlan, AnalogOutputsOnlyForAnAnalogClassifiedProbe) {
    auto in = Probe("AOC-4", INTERFACE_ANALOG, 0);
    EXPECT_FALSE(CPageSetPlan::Decide(in).bAnalogOutputs);
    in.bAnalogOutputProbe = true;
    EXPECT_TRUE(CPageSetPlan::Decide(in).bAnalogOutputs);
    in.probeClass.nInterfaceClass = INTERFACE_MODBUS;
    EXPECT_FALSE(CPageSetPlan::Decide(in).bAnalogOutputs);
}

// A character address cuts a logger's address width from 5 to 1, the test page follows its option,
// and the "XKRD" name sets bXkrd.
TEST(PageSetPlan, SdiConnectionLimitsTheAddressAndTestPageFollowsTheOption) {
    auto in = Probe("XKRD 1", INTERFACE_LOGGER, 0);
    in.bCharacterAddress = true;
    in.bTestPageOption = true;
    const auto plan = CPageSetPlan::Decide(in);
    EXPECT_EQ(plan.nAddressChars, 1);
    EXPECT_TRUE(plan.bTest);
    EXPECT_TRUE(plan.bXkrd);
}

} // namespace
