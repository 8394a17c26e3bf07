// The page set as a registry: which pages a probe gets and in which order, which page holds which
// settings group, and how values travel between the groups and their pages (a read, the pages'
// values for a backup, a write, a restored file).

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

#include "controller/CPageSetPlan.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CPropertySheetBase.h"
#include "model/PROBECLASSSTRUCT.h"
#include "pages/CClockPage.h"
#include "pages/CConfigurationPage.h"
#include "pages/CGroupPage.h"
#include "pages/CLoggerPage.h"
#include "pages/CModemPage.h"
#include "pages/CNetworkPage.h"
#include "pages/CPowerPage.h"
#include "pages/CSensorTestPage.h"
#include "window/CPageSet.h"
#include "window/CPageTransfer.h"

namespace {

// Builds a plan with each of the nine listed page flags set to true; any other plan field keeps
// its default, which is why the file-restore test clears bKavri and bDuon itself.
PAGESETPLANSTRUCT EveryPage() {
    PAGESETPLANSTRUCT plan;
    plan.bClock = plan.bAnalogOutputs = plan.bModbus = plan.bLogger = plan.bInputs = plan.bNetwork =
        plan.bModem = plan.bPower = plan.bTest = true;
    return plan;
}

// Captions come back in the order Pages() yields them, so comparing with a QStringList checks both
// which pages exist and their order on the sheet.
QStringList Captions(const CPageSet& pages) {
    QStringList captions;
    for (const CPropertyPageBase* pPage : pages.Pages())
        captions << pPage->Caption();
    return captions;
}

// Each test gets a fresh sheet and page set. The sheet is declared first so C++ constructs it
// before the page set that is given its address, and destroys it after.
class PageRegistryTest : public ::testing::Test {
protected:
    CPropertySheetBase sheet;
    CPageSet pages{&sheet, nullptr};
};

TEST_F(PageRegistryTest, EachGroupHasOnePageInSheetOrderAndTheOthersHoldNone) {
    // Before any Create call only the configuration page exists, and it already answers for the
    // sensors group.
    EXPECT_EQ(Captions(pages), QStringList{QStringLiteral("Configuration")});
    EXPECT_EQ(pages.GroupPage(PROBECONFIG_SENSORS), pages.Get<CConfigurationPage>());

    pages.Create(EveryPage());
    EXPECT_EQ(Captions(pages),
              (QStringList{"Configuration", "Sensor Test", "Clock", "Analog Outputs", "Modbus", "Logger",
                           "Inputs", "Network", "Modem", "Power", "Test"}));
    // Accumulates the group bits already claimed. The AND check fails when a later page reports a
    // bit an earlier page held, for example a second page for the logger group.
    std::uint32_t dwSeen = PROBECONFIG_NONE;
    for (CGroupPage* pGroupPage : pages.GroupPages()) {
        const std::uint32_t dwGroup = pGroupPage->Group();
        SCOPED_TRACE(pGroupPage->Page().Caption().toStdString());
        EXPECT_EQ(dwSeen & dwGroup, 0u) << "a second page for the group";
        dwSeen |= dwGroup;
        EXPECT_EQ(pages.GroupPage(dwGroup), pGroupPage);
        EXPECT_EQ(CPageSet::GroupOf(&pGroupPage->Page()), dwGroup);
    }
    // Together the group pages must cover every group except the address group, which no page
    // holds.
    EXPECT_EQ(dwSeen, std::uint32_t{PROBECONFIG_ALL & ~PROBECONFIG_ADDRESS});
    // Some pages belong to no group: GroupOf reports PROBECONFIG_NONE for the sensor test and
    // modem pages.
    EXPECT_EQ(CPageSet::GroupOf(pages.Get<CSensorTestPage>()), std::uint32_t{PROBECONFIG_NONE});
    EXPECT_EQ(CPageSet::GroupOf(pages.Get<CModemPage>()), std::uint32_t{PROBECONFIG_NONE});

    // A probe with fewer pages: the configuration page stays, the optional ones go and come as planned.
    pages.RemoveOptional();
    // A plan with only the logger flag still yields the configuration and sensor test pages, as
    // the expected captions show.
    PAGESETPLANSTRUCT plan;
    plan.bLogger = true;
    pages.Create(plan);
    EXPECT_EQ(Captions(pages), (QStringList{"Configuration", "Sensor Test", "Logger"}));
    EXPECT_EQ(pages.Get<CClockPage>(), nullptr);
    EXPECT_EQ(pages.GroupPage(PROBECONFIG_CLOCK), nullptr);
    ASSERT_NE(pages.Get<CLoggerPage>(), nullptr);

    // Every connection gets a fresh sensor test page; the others are kept.
    const QPointer<CSensorTestPage> pOldTest = pages.Get<CSensorTestPage>();
    const CLoggerPage* pLogger = pages.Get<CLoggerPage>();
    pages.Create(plan);
    EXPECT_TRUE(pOldTest.isNull());
    EXPECT_NE(pages.Get<CSensorTestPage>(), nullptr);
    EXPECT_EQ(pages.Get<CLoggerPage>(), pLogger);
    // Calling Create again with the same plan adds no duplicates: configuration, sensor test and
    // logger.
    EXPECT_EQ(pages.Pages().size(), 3);
}

TEST_F(PageRegistryTest, ReadValuesReachTheirPagesAndComeBackForBackupAndWrite) {
    pages.Create(EveryPage());
    PROBEIDENTITYSTRUCT identity;
    identity.dwCapabilities = CAP_CLOCK | CAP_INTERVAL;
    PROBECLASSSTRUCT probeClass;
    // The pages are configured for a probe with clock and interval capabilities before any values
    // are loaded.
    CPageTransfer::ConfigurePages(pages, identity, EveryPage(), probeClass, true);

    PROBECONFIGSTRUCT read;
    read.clock.interval.dwInterval = 900;
    read.modbus.settings.byBaudRate = 6;
    read.logger.settings.strLoggerId = "FIELD_7";
    read.logger.settings.nUploadCount = 12;
    read.network.settings.strUsername = "agronomist";
    read.inputs.settings.fT1Depth = 35.0f;
    read.power.supply.fDisableProbe = 7.5f;
    // Each LoadGroup copies one group's slice of read into the page that GroupPage returns for
    // that group.
    for (std::uint32_t dwGroup : {PROBECONFIG_CLOCK, PROBECONFIG_MODBUS, PROBECONFIG_LOGGER,
                                  PROBECONFIG_NETWORK, PROBECONFIG_INPUTS, PROBECONFIG_POWER})
        CPageTransfer::LoadGroup(pages, dwGroup, read);
    QCoreApplication::processEvents(); // what the power page does once a read has settled

    // Each group comes back from its own page, and nothing is dirty: the probe holds it.
    const PROBECONFIGSTRUCT held = CPageTransfer::PageValues(pages);
    EXPECT_EQ(held.clock.interval, read.clock.interval);
    EXPECT_EQ(held.modbus.settings, read.modbus.settings);
    EXPECT_EQ(held.logger.settings, read.logger.settings);
    EXPECT_EQ(held.network.settings, read.network.settings);
    EXPECT_EQ(held.inputs.settings, read.inputs.settings);
    EXPECT_EQ(held.power.supply, read.power.supply);
    // Every group is expected to report present, including sensors and outputs, which no LoadGroup
    // call touched.
    for (const bool bPresent :
         {held.sensors.bPresent, held.clock.bPresent, held.outputs.bPresent, held.modbus.bPresent,
          held.logger.bPresent, held.network.bPresent, held.inputs.bPresent, held.power.bPresent})
        EXPECT_TRUE(bPresent);
    // A freshly loaded page holds the read as both its record and its baseline, so none may report
    // dirty.
    for (CGroupPage* pGroupPage : pages.GroupPages())
        EXPECT_FALSE(pGroupPage->Page().IsPageDirty()) << pGroupPage->Page().Caption().toStdString();

    // A write takes the included pages alone.
    pages.Get<CLoggerPage>()->SetIncluded(true);
    pages.Get<CNetworkPage>()->SetIncluded(true);
    EXPECT_EQ(CPageTransfer::IncludedGroups(pages), std::uint32_t{PROBECONFIG_LOGGER | PROBECONFIG_NETWORK});
    // The request carries values only for included groups. Modbus and clock were loaded but not
    // included, so they go out absent. The logger id equals the read value, so bLoggerIdChanged
    // stays false.
    const WRITEREQUESTSTRUCT request = CPageTransfer::WriteRequest(pages, EveryPage(), 0);
    EXPECT_EQ(request.dwGroups, std::uint32_t{PROBECONFIG_LOGGER | PROBECONFIG_NETWORK});
    EXPECT_TRUE(request.bHasInputsPage);
    EXPECT_EQ(request.config.logger.settings.strLoggerId, "FIELD_7");
    EXPECT_EQ(request.config.network.settings.strUsername, "agronomist");
    EXPECT_FALSE(request.config.modbus.bPresent);
    EXPECT_FALSE(request.config.clock.bPresent);
    EXPECT_FALSE(request.bLoggerIdChanged);
}

TEST_F(PageRegistryTest, AFileIsTakenAsEditsAndAProbeWithoutTheLowerThresholdKeepsItsOwn) {
    PAGESETPLANSTRUCT plan = EveryPage();
    // Both flags are cleared explicitly because EveryPage leaves them at their defaults.
    plan.bKavri = false;
    plan.bDuon = false;
    pages.Create(plan);
    CPageTransfer::ConfigurePages(pages, PROBEIDENTITYSTRUCT{}, plan, PROBECLASSSTRUCT{}, true);
    PROBECONFIGSTRUCT read;
    read.logger.settings.strLoggerId = "FIELD_7";
    // The probe reports its lower threshold as 0, and the test expects that value to survive the
    // file.
    read.power.supply.bLowerThreshold = 0;
    CPageTransfer::LoadGroup(pages, PROBECONFIG_LOGGER, read);
    CPageTransfer::LoadGroup(pages, PROBECONFIG_POWER, read);
    QCoreApplication::processEvents();

    // The file fills only its internet and supply parts, so only the logger and power pages may
    // change.
    CONFIGFILESTRUCT file;
    file.internet = read.logger.settings;
    file.internet->strLoggerId = "FROM_FILE";
    file.supply = SUPPLYSETTINGSSTRUCT{};
    file.supply->fDisableProbe = 9.5f;
    file.supply->bLowerThreshold = 1;
    // TakeFile puts file values into the page records but leaves their baselines as read. That is
    // what makes the logger page dirty with "FROM_FILE" against "FIELD_7".
    CPageTransfer::TakeFile(pages, file);

    const CLoggerPage* pLogger = pages.Get<CLoggerPage>();
    EXPECT_EQ(pLogger->Record().settings.strLoggerId, "FROM_FILE");
    EXPECT_EQ(pLogger->Baseline().settings.strLoggerId, "FIELD_7");
    EXPECT_TRUE(pLogger->IsPageDirty());
    const CPowerPage* pPower = pages.Get<CPowerPage>();
    EXPECT_FLOAT_EQ(pPower->Record().supply.fDisableProbe, 9.5f);
    // The file holds 1, but the record keeps the 0 that was read.
    EXPECT_EQ(pPower->Record().supply.bLowerThreshold, 0);
    // A group the file does not hold stays as read.
    EXPECT_FALSE(pages.Get<CNetworkPage>()->IsPageDirty());
    EXPECT_FALSE(pages.Get<CClockPage>()->IsPageDirty());
}

} // namespace
