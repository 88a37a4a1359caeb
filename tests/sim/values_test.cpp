#include "sim/measurement.h"
#include "sim_fixture.h"

namespace vrx::sim::test {
namespace {

std::time_t localHour(int hour) { return localMidnight() + hour * 3600; }

Measurement at(std::time_t t, std::uint64_t seed = 1) {
    std::array<ChamberSetup, kChamberCount> chambers;
    std::array<SensorSlot, kSlotCount> sensors;
    for (int c = 0; c < kChamberCount; ++c) chambers[std::size_t(c)] = factoryChamber(c);
    for (int s = 0; s < kSlotCount; ++s) sensors[std::size_t(s)] = factorySensor(s, true);
    return measure(t, seed, chambers, sensors, Hardware{true, true, false, true});
}

double value(const Measurement& m, int chamber, ValueKey k) { return m.chamber[std::size_t(chamber)].value[k]; }

struct HourCase {
    int hour;
    bool daylight;
};

class DayAndNight : public ::testing::TestWithParam<HourCase> {};

TEST_P(DayAndNight, LeavesAssimilateInTheLightAndRespireInTheDark) {
    Measurement m = at(localHour(GetParam().hour));
    double par = m.slot[8];
    double exchange = value(m, 0, EX);
    if (GetParam().daylight) {
        EXPECT_GT(par, 200);
        EXPECT_GT(exchange, 2);
        EXPECT_LT(value(m, 0, CO2c), value(m, 0, CO2o)) << "the leaf takes CO2 from the closed chamber";
        EXPECT_GT(value(m, 2, PRSP), 0);
    } else {
        EXPECT_EQ(par, 0);
        EXPECT_LT(exchange, 0);
        EXPECT_GT(value(m, 0, CO2c), value(m, 0, CO2o));
        EXPECT_EQ(value(m, 2, PRSP), 0);
    }
    EXPECT_GT(value(m, 2, DRSP), 0) << "the dark chamber always respires";
    EXPECT_NEAR(value(m, 2, TRSP), value(m, 2, DRSP) + value(m, 2, PRSP), 1e-9);
    EXPECT_GE(value(m, 0, AF), 0.8);
    EXPECT_LE(value(m, 0, AF), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Hours, DayAndNight,
                         ::testing::Values(HourCase{2, false}, HourCase{5, false}, HourCase{10, true},
                                           HourCase{13, true}, HourCase{16, true}, HourCase{22, false}));

TEST(Values, TranspirationAndHumidityFollowTheWarmthOfTheDay) {
    Measurement morning = at(localHour(8)), afternoon = at(localHour(15));
    EXPECT_GT(afternoon.slot[9], morning.slot[9] + 3) << "air temperature";
    EXPECT_LT(afternoon.slot[10], morning.slot[10]) << "relative humidity drops as it warms";
    EXPECT_GT(value(afternoon, 0, TR), value(morning, 0, TR));
    EXPECT_GT(value(afternoon, 0, VCD), value(morning, 0, VCD));
}

TEST(Values, EachChamberKindReportsItsOwnQuantities) {
    Measurement m = at(localHour(12));
    const ChamberReading& light = m.chamber[0];
    const ChamberReading& dark = m.chamber[2];
    for (ValueKey k : {CO2o, CO2c, AF, H, TR, VCD, SC, EX}) EXPECT_TRUE(light.has(k)) << k;
    for (ValueKey k : {DRSP, PRSP, TRSP, RA, CO2c2, CO2o2}) EXPECT_FALSE(light.has(k)) << k;
    for (ValueKey k : {CO2o, CO2c, CO2c2, CO2o2, AF, DRSP, PRSP, TRSP, RA}) EXPECT_TRUE(dark.has(k)) << k;
    for (ValueKey k : {H, TR, VCD, SC, EX}) EXPECT_FALSE(dark.has(k)) << k;
    EXPECT_EQ(m.chamber[3].present, 0u) << "chamber 4 is not fitted";
    // The leaf-temperature inputs of the chambers: a sunlit leaf is warmer than the air.
    EXPECT_GT(m.slot[0], m.slot[9]);
}

TEST(Values, SameTimeAndSeedGiveTheSameRecord) {
    std::time_t t = localHour(11) + 17;
    EXPECT_EQ(value(at(t), 0, EX), value(at(t), 0, EX));
    EXPECT_NE(value(at(t, 1), 0, EX), value(at(t, 2), 0, EX));
}

}  // namespace
}  // namespace vrx::sim::test
