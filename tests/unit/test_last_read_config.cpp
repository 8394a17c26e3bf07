// The probe's configuration as last read, kept group by group: what the automatic backup before a
// write saves and what the read after a write is compared with.

#include <gtest/gtest.h>

#include "controller/CLastReadConfig.h"
#include "controller/CSafeWrite.h"

namespace {

BACKUPSOURCESTRUCT Pages(float fDepth, const char* szLoggerId, std::uint32_t dwInterval) {
    BACKUPSOURCESTRUCT pages;
    SENSORINFOSTRUCT sensor;
    sensor.byAddress = 2;
    sensor.bySensorType = SENSOR_TYPE_MOISTURE;
    sensor.fDepth = fDepth;
    pages.aRows = {sensor};
    pages.values.logger.bPresent = true;
    pages.values.logger.settings.strLoggerId = szLoggerId;
    pages.values.clock.bPresent = true;
    pages.values.clock.bIntervalRead = true;
    pages.values.clock.interval.dwInterval = dwInterval;
    pages.bIntervalSupported = true;
    pages.probe.strSerial = "LGR1";
    return pages;
}

TEST(LastReadConfig, APageNeverReadIsNotInTheBackupAndALaterReadReplacesOnlyItsGroups) {
    CLastReadConfig lastRead;
    EXPECT_FALSE(lastRead.HasRead());
    // The first read took sensors and the logger; the clock page only shows its defaults.
    lastRead.TakeRead(Pages(20.0f, "NORTH", 0), PROBECONFIG_SENSORS | PROBECONFIG_LOGGER);
    CONFIGFILESTRUCT config = lastRead.Config();
    ASSERT_TRUE(lastRead.HasRead());
    EXPECT_FALSE(config.clockInterval.has_value()) << "a page's defaults are not the probe's values";
    ASSERT_TRUE(config.internet.has_value());
    EXPECT_EQ(config.internet->strLoggerId, "NORTH");

    // Pages edited since (depth, ID) and a read of the clock alone: the edits are not the probe's.
    lastRead.TakeRead(Pages(45.0f, "SOUTH", 900), PROBECONFIG_CLOCK);
    config = lastRead.Config();
    EXPECT_EQ(config.aSensors.at(0).fDepth, 20.0f);
    EXPECT_EQ(config.internet->strLoggerId, "NORTH");
    ASSERT_TRUE(config.clockInterval.has_value());
    EXPECT_EQ(config.clockInterval->dwInterval, 900u);

    // A write of the sensors alone is expected to leave the logger as the probe holds it.
    const CONFIGFILESTRUCT expected =
        CSafeWrite::Expected(lastRead.Source(), Pages(45.0f, "SOUTH", 600), PROBECONFIG_SENSORS);
    EXPECT_EQ(expected.aSensors.at(0).fDepth, 45.0f);
    EXPECT_EQ(expected.internet->strLoggerId, "NORTH");
    EXPECT_EQ(expected.clockInterval->dwInterval, 900u);

    lastRead.Clear();
    EXPECT_FALSE(lastRead.HasRead());
    EXPECT_TRUE(lastRead.Config().aSensors.empty());
}

} // namespace
