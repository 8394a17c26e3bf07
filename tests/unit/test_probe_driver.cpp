// The driver is the one place where the families differ: a wrong answer here misleads every page
// and job at once, so each identity the connection can report is checked against every question.

#include <gtest/gtest.h>

#include <string>

#include "controller/CProbeConfigPlan.h"
#include "controller/CProbeDriver.h"
#include "controller/PROBEIDENTITYSTRUCT.h"

namespace {

struct IDENTITYCASE {
    const char* pszName;
    bool bSdi12;
    bool bTamlet;
    bool bXkreXkru;
    bool bXkrd;
    EProbeFamily eFamily;
};

// What each family answers, one column per question.
struct TRAITSCASE {
    EProbeFamily eFamily;
    const char* pszName;
    bool bOverSdi12;
    bool bTakesSettings;
    bool bReadsSensors;
    bool bIsTamlet;
    bool bReadsRawCounts;
    bool bWholeRecords;
    bool bTwoNumberTemperature;
    bool bStoresMeasuredCounts;
};

PROBEIDENTITYSTRUCT Identity(const IDENTITYCASE& c) {
    PROBEIDENTITYSTRUCT identity;
    identity.bSdi12 = c.bSdi12;
    identity.bTamlet = c.bTamlet;
    identity.bXkreXkru = c.bXkreXkru;
    identity.bXkrd = c.bXkrd;
    return identity;
}

} // namespace

TEST(ProbeDriver, TheIdentityPicksTheFamily) {
    const IDENTITYCASE cases[] = {
        {"ZELP2", false, false, false, false, EProbeFamily::Zelp2},
        {"XKRD over ZELP2", false, false, false, true, EProbeFamily::Zelp2},
        // The family flags come from SDI-12 identification: without the SDI-12 link they mean nothing.
        {"Tamlet flag without SDI-12", false, true, false, false, EProbeFamily::Zelp2},
        {"XKRE flag without SDI-12", false, false, true, false, EProbeFamily::Zelp2},
        {"Tamlet", true, true, false, false, EProbeFamily::Tamlet},
        {"XKRE/XKRU", true, false, true, false, EProbeFamily::XkreXkru},
        {"both flags: Tamlet first", true, true, true, false, EProbeFamily::Tamlet},
        {"other SDI-12", true, false, false, false, EProbeFamily::Sdi12Other},
        {"XKRD over SDI-12", true, false, false, true, EProbeFamily::Sdi12Other},
    };
    for (const IDENTITYCASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        const PROBEIDENTITYSTRUCT identity = Identity(c);
        EXPECT_EQ(CProbeDriver::FamilyOf(identity), c.eFamily);
        const CProbeDriver& driver = CProbeDriver::For(identity);
        EXPECT_EQ(driver.Family(), c.eFamily);
        // One driver per family, the same object every time.
        EXPECT_EQ(&driver, &CProbeDriver::For(c.eFamily));
        // The identity's own rule and the driver's never disagree.
        EXPECT_EQ(driver.TakesSettings(), identity.TakesSettings());
        EXPECT_EQ(driver.OverSdi12(), identity.bSdi12);
    }
}

TEST(ProbeDriver, EachFamilyAnswersItsQuestions) {
    const TRAITSCASE cases[] = {
        {EProbeFamily::Zelp2, "ZELP2", false, true, true, false, true, true, false, false},
        {EProbeFamily::Tamlet, "SDI-12 Tamlet", true, true, true, true, false, false, true, true},
        {EProbeFamily::XkreXkru, "SDI-12 XKRE/XKRU", true, false, true, false, false, false, false, false},
        {EProbeFamily::Sdi12Other, "SDI-12", true, false, false, false, false, false, false, false},
    };
    for (const TRAITSCASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CProbeDriver& driver = CProbeDriver::For(c.eFamily);
        EXPECT_EQ(driver.Family(), c.eFamily);
        EXPECT_EQ(std::string(driver.Name()), c.pszName);
        EXPECT_EQ(driver.OverSdi12(), c.bOverSdi12);
        EXPECT_EQ(driver.SpeaksZelp2(), !c.bOverSdi12);
        EXPECT_EQ(driver.SendsCommandText(), c.bOverSdi12);
        EXPECT_EQ(driver.CharacterAddress(), c.bOverSdi12);
        EXPECT_EQ(driver.TakesSettings(), c.bTakesSettings);
        EXPECT_EQ(driver.EditsSensorValues(), c.bTakesSettings);
        EXPECT_EQ(driver.MeasuresCountsOnRequest(), c.bTakesSettings);
        EXPECT_EQ(driver.ReadsSensors(), c.bReadsSensors);
        EXPECT_EQ(driver.IsTamlet(), c.bIsTamlet);
        EXPECT_EQ(driver.ReadsRawCounts(), c.bReadsRawCounts);
        EXPECT_EQ(driver.KeepsWholeSensorRecords(), c.bWholeRecords);
        EXPECT_EQ(driver.TwoNumberTemperatureEquation(), c.bTwoNumberTemperature);
        EXPECT_EQ(driver.StoresMeasuredCounts(), c.bStoresMeasuredCounts);
    }
}

// What a restore and the address field take from the family, with what the profile adds: XKRD is
// a ZELP2 probe that still takes the backup's address, and an SDI-12 interface probe reached over
// ZELP2 keeps a character address.
TEST(ProbeDriver, TheProfileCombinesTheDriverWithWhatItKnowsBesides) {
    struct PROFILECASE {
        IDENTITYCASE identity;
        int nInterfaceClass;
        bool bTakesBackupAddress;
        bool bCharacterAddress;
        int nAddressChars;
    };
    const PROFILECASE cases[] = {
        {{"ZELP2", false, false, false, false, EProbeFamily::Zelp2}, 0, false, false, 5},
        {{"XKRD", false, false, false, true, EProbeFamily::Zelp2}, 0, true, false, 5},
        {{"Tamlet flag without SDI-12", false, true, false, false, EProbeFamily::Zelp2}, 0, false, false, 5},
        {{"SDI-12 interface over ZELP2", false, false, false, false, EProbeFamily::Zelp2},
         INTERFACE_SDI12,
         false,
         true,
         1},
        {{"Tamlet", true, true, false, false, EProbeFamily::Tamlet}, 0, true, true, 1},
        {{"XKRE/XKRU", true, false, true, false, EProbeFamily::XkreXkru}, 0, false, true, 1},
        {{"other SDI-12", true, false, false, false, EProbeFamily::Sdi12Other}, 0, false, true, 1},
    };
    for (const PROFILECASE& c : cases) {
        SCOPED_TRACE(c.identity.pszName);
        PROBEPROFILESTRUCT profile;
        profile.identity = Identity(c.identity);
        profile.probeClass.nInterfaceClass = c.nInterfaceClass;
        EXPECT_EQ(&profile.Driver(), &CProbeDriver::For(c.identity.eFamily));
        EXPECT_EQ(profile.TakesBackupAddress(), c.bTakesBackupAddress);
        EXPECT_EQ(profile.CharacterAddress(), c.bCharacterAddress);
        PAGESETINPUTSTRUCT input;
        input.probeClass = profile.probeClass;
        input.bCharacterAddress = profile.Driver().CharacterAddress();
        EXPECT_EQ(CPageSetPlan::Decide(input).nAddressChars, c.nAddressChars);
    }
}
