#include "sim/wire_text.h"
#include "sim_fixture.h"

namespace vrx::sim::test {
namespace {

class Recording : public SimTest {
protected:
    InstrumentOptions options(unsigned interval, bool exact) {
        InstrumentOptions o = quickOptions();
        o.interval = interval;
        o.exactTime = exact;
        return o;
    }
    static std::vector<std::time_t> times(Instrument& i) {
        std::vector<std::time_t> out;
        for (const Measurement& m : i.records()) out.push_back(m.time);
        return out;
    }
};

TEST_F(Recording, OnlyInStartMode) {
    Instrument instrument(options(60, true));
    advanceSeconds(600);
    EXPECT_TRUE(instrument.records().empty());
    instrument.Handle("mode;START");
    advanceSeconds(600);
    EXPECT_EQ(instrument.records().size(), 10u);
    instrument.Handle("mode;STOP");
    advanceSeconds(600);
    EXPECT_EQ(instrument.records().size(), 10u);
    EXPECT_EQ(instrument.Handle("record"), "RECORD;10\r");
}

TEST_F(Recording, ExactTimeTakesRecordsOnWholeMultiples) {
    std::time_t midnight = clock.fake.Now();
    advanceSeconds(100);
    Instrument instrument(options(300, true));
    instrument.Handle("mode;START");
    EXPECT_EQ(instrument.Handle("record;time"), "RECORD;TIME;" + formatDateTime(midnight + 300) + "\r");
    advanceSeconds(1000);
    EXPECT_EQ(times(instrument), (std::vector<std::time_t>{midnight + 300, midnight + 600, midnight + 900}));
    EXPECT_EQ(instrument.nextRecordTime(), midnight + 1200);
}

TEST_F(Recording, WithoutExactTimeOneIntervalAfterStart) {
    std::time_t start = clock.fake.Now() + 100;
    advanceSeconds(100);
    Instrument instrument(options(300, false));
    instrument.Handle("mode;START");
    EXPECT_EQ(instrument.nextRecordTime(), start + 300);
    advanceSeconds(1000);
    EXPECT_EQ(times(instrument), (std::vector<std::time_t>{start + 300, start + 600, start + 900}));
}

TEST_F(Recording, ANewIntervalReschedulesTheNextRecord) {
    std::time_t midnight = clock.fake.Now();
    Instrument instrument(options(1800, true));
    instrument.Handle("mode;START");
    advanceSeconds(100);
    instrument.Handle("project;period;1;0;60");
    EXPECT_EQ(instrument.nextRecordTime(), midnight + 120);
    instrument.Handle("project;f;exact;off");
    EXPECT_EQ(instrument.nextRecordTime(), midnight + 160);
}

TEST_F(Recording, MemoryKeepsTheNewestRecordsUpToItsCapacity) {
    InstrumentOptions o = options(60, true);
    o.capacity = 5;
    Instrument instrument(o);
    std::time_t midnight = clock.fake.Now();
    instrument.Handle("mode;START");
    advanceSeconds(60 * 8);
    EXPECT_EQ(times(instrument).front(), midnight + 60 * 4);
    EXPECT_EQ(times(instrument).back(), midnight + 60 * 8);
    EXPECT_EQ(instrument.Handle("record"), "RECORD;5\r");
    // A clock far ahead (a long gap) still leaves exactly the newest records.
    advanceSeconds(60L * 100000);
    ASSERT_EQ(instrument.records().size(), 5u);
    EXPECT_EQ(times(instrument).back(), midnight + 60L * 100008);
    EXPECT_EQ(times(instrument).front(), midnight + 60L * 100004);
}

TEST_F(Recording, HistoryIsPrefilledUpToNow) {
    InstrumentOptions o = options(1800, true);
    o.history = 4;
    advanceSeconds(4000);
    std::time_t midnight = localMidnight();
    Instrument instrument(o);
    EXPECT_EQ(times(instrument), (std::vector<std::time_t>{midnight - 1800, midnight, midnight + 1800, midnight + 3600}));
    EXPECT_LT(instrument.configTime(), midnight - 1800) << "the project was set up before its first record";
    o.capacity = 2;
    Instrument small(o);
    EXPECT_EQ(times(small), (std::vector<std::time_t>{midnight + 1800, midnight + 3600}));
}

TEST_F(Recording, RequestFromATimeSendsCountThenRecordLines) {
    InstrumentOptions o = options(600, true);
    o.history = 6;
    Instrument instrument(o);
    std::time_t last = instrument.records().back().time;
    std::string from = formatDateTime(last - 1200 + 1);
    auto lines = replyLines(instrument.Handle("record;s;from;" + from));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "RECORD;S;FROM;" + from);
    EXPECT_EQ(lines[1], "RECORD;S;2");
    for (int i = 0; i < 2; ++i) {
        const std::string& line = lines[std::size_t(2 + i)];
        EXPECT_EQ(line.substr(0, 27), "RECORD;" + formatDateTime(last - 600 + 600 * i) + ";");
        // A record line ends right after a number, which the PC checks as its end rule.
        ASSERT_FALSE(line.empty());
        EXPECT_TRUE(line.back() >= '0' && line.back() <= '9') << line;
        EXPECT_EQ(line.find("MODE;"), std::string::npos);
    }
    EXPECT_EQ(replyLines(instrument.Handle("record;s;from;1980-01-01 00:00:01"))[1], "RECORD;S;6");
    EXPECT_EQ(replyLines(instrument.Handle("record;s;from;" + formatDateTime(last + 1)))[1], "RECORD;S;Empty");
}

TEST_F(Recording, RequestCountsRecordsTakenAfterTheClockWasSetBack) {
    InstrumentOptions o = options(600, true);
    o.history = 2;
    Instrument instrument(o);
    std::time_t last = instrument.records().back().time;
    instrument.Handle("time;" + formatDateTime(last - 3600));
    instrument.Handle("mode;START");
    advanceSeconds(600);  // one record, an hour before the two from the history
    ASSERT_EQ(instrument.records().size(), 3u);
    EXPECT_EQ(replyLines(instrument.Handle("record;s;from;" + formatDateTime(last - 600 + 1)))[1], "RECORD;S;1");
    EXPECT_EQ(replyLines(instrument.Handle("record;s;from;" + formatDateTime(last - 3600)))[1], "RECORD;S;3");
}

TEST_F(Recording, RecordsShowThePumpThatRanForTheMeasurement) {
    InstrumentOptions o = options(600, true);
    o.history = 1;
    Instrument instrument(o);
    EXPECT_NE(replyLines(instrument.Handle("record;s;from;1980-01-01 00:00:01"))[2].find(";F:PUMP;1;"), std::string::npos);
}

// Three chambers of 30 s open and 30 s closed are measured in the three minutes before a record;
// the pump runs only then.
struct CyclePoint {
    long secondsBeforeRecord;
    const char* chamberField;  // ";CH;n;STATE"
    int pump;
};

class MeasurementCycle : public Recording, public ::testing::WithParamInterface<CyclePoint> {};

TEST_P(MeasurementCycle, ChambersTakeTurnsBeforeEachRecord) {
    Instrument instrument(options(1800, true));
    instrument.Handle("mode;START");
    advanceSeconds(1800 - GetParam().secondsBeforeRecord);
    std::string data = instrument.Handle("data;s");
    EXPECT_NE(data.find(std::string(GetParam().chamberField) + ";MODE;START\r"), std::string::npos) << data;
    EXPECT_NE(data.find(";F:PUMP;" + std::to_string(GetParam().pump) + ";"), std::string::npos) << data;
}

INSTANTIATE_TEST_SUITE_P(ThreeChambers, MeasurementCycle,
                         ::testing::Values(CyclePoint{600, ";CH;1;OPEN", 0}, CyclePoint{181, ";CH;1;OPEN", 0},
                                           CyclePoint{180, ";CH;1;OPEN", 1}, CyclePoint{150, ";CH;1;CLOSE", 1},
                                           CyclePoint{120, ";CH;2;OPEN", 1}, CyclePoint{70, ";CH;2;CLOSE", 1},
                                           CyclePoint{60, ";CH;3;OPEN", 1}, CyclePoint{1, ";CH;3;CLOSE", 1}));

TEST_F(Recording, ChamberTimerCountsDownThePhase) {
    Instrument instrument(options(1800, true));
    instrument.Handle("mode;START");
    advanceSeconds(1800 - 170);  // 10 s into chamber 1's open phase
    EXPECT_NE(instrument.Handle("data;s").find(";T:CH;20;"), std::string::npos);
    EXPECT_EQ(instrument.live().chamberTimer, 20);
}

// The pump runs for the measurement cycle before each record, and all the time when the cycle does
// not fit into the interval.
TEST_F(Recording, ThePumpRunsForTheCycleOrTheWholeInterval) {
    struct Case {
        unsigned interval;
        const char* chamber;  // a chamber line for chamber 1, or none: the factory's 3 x (30 + 30) s
        int pumpSeconds;      // of every interval
    };
    const Case cases[] = {
        {1800, nullptr, 180}, {300, nullptr, 180}, {180, nullptr, 180}, {60, nullptr, 60}, {30, nullptr, 30},
        {10, nullptr, 10},    {60, "chamber;1;\"LC4 Standard\";STD;0.0020;10;10;0.80;1.00;1.50000E-02;1.00;2.200;1", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Instrument instrument(options(c.interval, true));
        if (c.chamber) {
            ASSERT_NE(instrument.Handle(c.chamber), "ERROR\r");
            ASSERT_NE(instrument.Handle("chamber;2;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00;1.00;0.000;0"), "ERROR\r");
            ASSERT_NE(instrument.Handle("chamber;3;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00;1.00;0.000;0"), "ERROR\r");
        }
        instrument.Handle("mode;START");
        advanceSeconds(long(instrument.nextRecordTime() - instrument.instrumentTime()));  // a record is taken now
        int pumping = 0;
        for (unsigned second = 0; second < c.interval; ++second) {
            advanceSeconds(1);
            if (instrument.Handle("data;s").find(";F:PUMP;1;") != std::string::npos) ++pumping;
        }
        EXPECT_EQ(pumping, c.pumpSeconds);
    }
}

// A clock set forward and back: the records follow the instrument's clock, and a time taken again
// after the clock went back is a new measurement, not a copy of the one before.
TEST_F(Recording, ClockJumpsMoveTheRecordsAndRetakenTimesMeasureAnew) {
    InstrumentOptions o = options(600, true);
    o.clockJumps = {{1000, 86400}, {1300, -86400}, {3000, -1800}};
    Instrument instrument(o);
    const std::time_t midnight = clock.fake.Now();
    instrument.Handle("mode;START");
    advanceSeconds(5000);
    const std::vector<std::time_t> expected{midnight + 600,          // before the first jump
                                            midnight + 86400 + 1200,  // a day ahead for five minutes
                                            midnight + 1800,  midnight + 2400, midnight + 3000,  // back
                                            midnight + 1800,  midnight + 2400, midnight + 3000};  // half an hour back
    EXPECT_EQ(times(instrument), expected);
    EXPECT_EQ(instrument.instrumentTime(), midnight + 5000 - 1800);
    const auto& held = instrument.records();
    EXPECT_NE(held[2].slot, held[5].slot) << "the same time measured twice";
    EXPECT_EQ(replyLines(instrument.Handle("record;s;from;" + formatDateTime(midnight + 1800)))[1], "RECORD;S;7");
}

}  // namespace
}  // namespace vrx::sim::test
