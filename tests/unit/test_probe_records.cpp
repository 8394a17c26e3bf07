// Probe records: the defaults other code relies on and the rules tied to the sensor kind.

#include "model/ProbeRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(ProbeRecords, FreshSensorHasNoFourthCoefficientButZeroIsOne) {
    SENSORINFOSTRUCT absent;
    EXPECT_TRUE(std::isnan(absent.fD));
    EXPECT_FALSE(SensorHasD(absent));

    SENSORINFOSTRUCT zero;
    zero.fD = 0.0f;
    EXPECT_TRUE(SensorHasD(zero));

    // Copies keep the difference.
    SENSORINFOSTRUCT copy = absent;
    EXPECT_FALSE(SensorHasD(copy));
}

TEST(ProbeRecords, FreshRecordDefaults) {
    POWERLOGSETTINGSSTRUCT power;
    EXPECT_EQ(power.bLogSupplyVoltage, 1);
    EXPECT_EQ(power.bLogBatteryVoltage, 0);
    EXPECT_EQ(power.bLogSolarVoltage, 0);
    EXPECT_EQ(power.bLogSolarCharge, 0);

    INTERNETSETTINGSSTRUCT internet;
    EXPECT_EQ(internet.nUptime, -1); // no dial-in until a probe or file says so
}

struct KindRuleCase {
    std::uint8_t byType;
    std::uint8_t byTotalIn;
    std::uint8_t byTotalOut;
    bool bKeepsCounts;
};

TEST(ProbeRecords, KindRulesClearWhatTheKindCannotCarry) {
    const KindRuleCase cases[] = {
        {SENSOR_TYPE_MOISTURE, 1, 1, true},
        {SENSOR_TYPE_MOISTURE, 7, 1, true},
        {SENSOR_TYPE_MOISTURE, 0, 0, true},
        {SENSOR_TYPE_SALINITY, 1, 0, true},
        {SENSOR_TYPE_TEMPERATURE_2, 1, 0, false},
        {SENSOR_TYPE_TEMPERATURE, 1, 0, false},
        {SENSOR_TYPE_HUMIDITY, 1, 0, false},
        {SENSOR_TYPE_SIXTH, 1, 0, false},
        {0, 1, 0, false},
        {9, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.byType) << " total " << int(c.byTotalIn));
        SENSORINFOSTRUCT sensor;
        sensor.bySensorType = c.byType;
        sensor.bTotal = c.byTotalIn;
        sensor.wWaterCount = 1200;
        sensor.wAirCount = 3400;
        sensor.fDepth = 25.0f;
        ApplySensorKindRules(sensor);
        EXPECT_EQ(sensor.bTotal, c.byTotalOut);
        EXPECT_EQ(sensor.wWaterCount, c.bKeepsCounts ? 1200 : 0);
        EXPECT_EQ(sensor.wAirCount, c.bKeepsCounts ? 3400 : 0);
        EXPECT_EQ(sensor.fDepth, 25.0f);
    }
}

TEST(ProbeRecords, RecordLengthMustFitKind) {
    struct Case {
        std::uint8_t byType;
        std::uint8_t byLength;
        bool bFits;
    };
    const Case cases[] = {
        {1, 24, true},  {1, 28, true},  {1, 20, false}, {2, 24, true},  {2, 28, true}, {2, 20, false},
        {3, 20, true},  {3, 24, false}, {4, 20, true},  {4, 28, false}, {5, 20, true}, {6, 20, true},
        {6, 24, false}, {0, 20, false}, {7, 20, false}, {7, 24, false}, {1, 0, false}, {255, 28, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SensorRecordLengthFits(c.byType, c.byLength), c.bFits)
            << "type " << int(c.byType) << " length " << int(c.byLength);

    EXPECT_EQ(SensorRecordLength(SENSOR_TYPE_MOISTURE, false), 24);
    EXPECT_EQ(SensorRecordLength(SENSOR_TYPE_SALINITY, true), 28);
    EXPECT_EQ(SensorRecordLength(SENSOR_TYPE_TEMPERATURE, true), 20); // D never lengthens a short record
}

TEST(ProbeRecords, DepthDefaultsAndClamp) {
    EXPECT_EQ(DefaultSensorDepth(0), 5.0f);
    EXPECT_EQ(DefaultSensorDepth(1), 15.0f);
    EXPECT_EQ(DefaultSensorDepth(9), 95.0f);

    struct Case {
        float fIn;
        float fOut;
    };
    const Case cases[] = {
        {12000.0f, 9995.0f},
        {-3.0f, 0.0f},
        {0.0f, 0.0f},
        {9995.0f, 9995.0f},
        {9995.5f, 9995.0f},
        {37.5f, 37.5f},
        {std::numeric_limits<float>::infinity(), 9995.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampSensorDepth(c.fIn), c.fOut) << c.fIn;
}

TEST(ProbeRecords, RangeHelpersAtTheirEdges) {
    EXPECT_FALSE(ClockIntervalValid(9));
    EXPECT_TRUE(ClockIntervalValid(10));
    EXPECT_TRUE(ClockIntervalValid(601200));
    EXPECT_FALSE(ClockIntervalValid(601201));

    EXPECT_FALSE(ProbeAddressValid(0));
    EXPECT_TRUE(ProbeAddressValid(1));
    EXPECT_TRUE(ProbeAddressValid(65534));
    EXPECT_FALSE(ProbeAddressValid(65535));
}

} // namespace
