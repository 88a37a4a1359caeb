/*
 * Checks that a ScopedFakeClock replaces what clock() returns for its scope, that its time moves
 * only when told to, and that the system clock returns afterwards.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "test_support.h"

namespace vrx {
namespace {

// From second 1000, sleeping 2500 ms gives 1002.5, which Now() cuts to 1002. Another 600 ms makes
// 3100 ms in all, hence 1003 and a millisecond part of 100.
TEST(FakeClock, SleepingMovesTimeAndCostsNothing) {
    test::ScopedFakeClock fake(1000);
    EXPECT_EQ(&clock(), &fake.fake);
    clock().SleepMs(2500);
    EXPECT_EQ(clock().TickMs(), 2500u);
    EXPECT_EQ(clock().Now(), 1002);
    EXPECT_EQ(fake.fake.slept(), 2500u);
    fake.fake.Advance(600);
    EXPECT_EQ(clock().Now(), 1003);
    EXPECT_EQ(clock().Local().millisecond, 100);
}

TEST(FakeClock, SetNowChangesWallTimeButNotTheTickCount) {
    test::ScopedFakeClock fake;
    fake.fake.Advance(10);
    fake.fake.SetNow(2000000000);
    EXPECT_EQ(clock().Now(), 2000000000);
    EXPECT_EQ(clock().TickMs(), 10u);
}

TEST(FakeClock, LocalTimeAgreesWithTheCLibrary) {
    test::ScopedFakeClock fake(1373869800);  // 15 July 2013 06:30 UTC
    std::time_t t = 1373869800;
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalTime local = clock().Local();
    EXPECT_EQ(local.year, tm.tm_year + 1900);
    EXPECT_EQ(local.month, tm.tm_mon + 1);
    EXPECT_EQ(local.day, tm.tm_mday);
    EXPECT_EQ(local.hour, tm.tm_hour);
    EXPECT_EQ(local.minute, 30);
}

TEST(FakeClock, LeavingTheScopeRestoresTheSystemClock) {
    // Kept for its address alone; the fake is gone when it is compared.
    Clock* during = nullptr;
    {
        test::ScopedFakeClock fake;
        during = &clock();
    }
    EXPECT_NE(&clock(), during);
    std::uint64_t a = clock().TickMs();
    EXPECT_GE(clock().TickMs(), a);
}

}  // namespace
}  // namespace vrx
