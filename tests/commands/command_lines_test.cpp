// The command lines, byte for byte, and their independence from the process locale.
#include "commands/command_lines.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "records/vocabulary.h"
#include "definition_expectations.h"
#include "commands/reply_parsing.h"
#include "test_support.h"

namespace vrx {
namespace {

// Whole lines are compared, including the closing carriage return. The cases outside the lists
// matter as much as the valid ones: each of these functions must give a line with a keyword for
// any number, never an empty or broken field.
TEST(CommandLines, ModeMonitorAndSwitches) {
    EXPECT_EQ(ModeLine(ModeInit), "mode;INIT\r");
    EXPECT_EQ(ModeLine(ModeManual), "mode;MANUAL\r");
    EXPECT_EQ(ModeLine(ModeStart), "mode;START\r");
    EXPECT_EQ(ModeLine(ModeStop), "mode;STOP\r");
    // A mode outside the list, above or below, becomes MANUAL.
    EXPECT_EQ(ModeLine(7), "mode;MANUAL\r");
    EXPECT_EQ(ModeLine(-1), "mode;MANUAL\r");

    // Zero is the one interval written as a word; other values go out as the number.
    EXPECT_EQ(MonitorLine(0), "monitor;off\r");
    EXPECT_EQ(MonitorLine(5), "monitor;5\r");

    EXPECT_EQ(PowerLine(PowerZero, true), "power;ZERO;on\r");
    EXPECT_EQ(PowerLine(PowerPump, false), "power;PUMP;off\r");
    // Device numbers wrap at 13, so 13 + PowerFm names the same device as PowerFm.
    EXPECT_EQ(PowerLine(13 + PowerFm, true), "power;FM;on\r");
    EXPECT_EQ(PowerLine(-1, true), "power;J-HSHT;on\r");  // a negative device still names a keyword

    // The chamber number is written as given, counting from 1. The definition lines further down
    // take an index from 0 and add one.
    EXPECT_EQ(ChamberSwitchLine(1, ChamberOpen), "ch;1;OPEN\r");
    // Unlike the modes, states outside the list do not share one fallback: 5 gives CLOSE and -3
    // gives OFF.
    EXPECT_EQ(ChamberSwitchLine(4, 5), "ch;4;CLOSE\r");
    EXPECT_EQ(ChamberSwitchLine(2, -3), "ch;2;OFF\r");
}

TEST(CommandLines, ClockAndRecordRequest) {
    // The 678 milliseconds are dropped, not rounded into the seconds.
    LocalTime now{2026, 1, 2, 3, 4, 5, 678};
    EXPECT_EQ(ClockLine(now), "time;2026-01-02 03:04:05\r");

    CalendarTime from;
    from.year = 2025;
    from.month = 12;
    from.day = 31;
    from.hour = 23;
    from.minute = 59;
    from.second = 1;
    EXPECT_EQ(RecordsFromLine(from), "record;s;from;2025-12-31 23:59:01\r");
    // Year 0 stands for "no start time". The month, day and time set above are still there, yet
    // the whole stamp is replaced by the fixed 1980 one.
    from.year = 0;
    EXPECT_EQ(RecordsFromLine(from), "record;s;from;1980-01-01 00:00:01\r");
}

TEST(CommandLines, ProjectLines) {
    ProjectParams p{};
    p.interval = 1800;
    p.exactTime = 1;
    // The period index counts from 0 and goes out as 1.
    EXPECT_EQ(PeriodQueryLine(0), "project;period;1\r");
    EXPECT_EQ(PeriodLine(p, 0), "project;period;1;0;1800\r");
    EXPECT_EQ(ExactTimeLine(p), "project;f;exact;on\r");
    p.exactTime = 0;
    EXPECT_EQ(ExactTimeLine(p), "project;f;exact;off\r");

    EXPECT_EQ(ProjectIdLine("Beech 2026"), "project;id;\"Beech 2026\"\r");
    EXPECT_EQ(ProjectIdLine(""), "project;id;\"\"\r");
    // a name that would end the quoted field or the line early is not sent at all
    EXPECT_FALSE(ProjectIdLine("a\"b").has_value());
    EXPECT_FALSE(ProjectIdLine("a\rmode;STOP").has_value());
    // A name of 32 characters is refused as a whole; it is not cut to fit.
    EXPECT_FALSE(ProjectIdLine(std::string(32, 'n')).has_value());
}

TEST(SensorLines, DefaultAndClearLinesBySlot) {
    // Slot 5 can be emptied with the short clear line. Slots 8 and 11 below are reset by a full
    // definition with empty texts instead, so the two forms cannot be swapped.
    EXPECT_EQ(SensorDefaultLine(5), "sensor;clear;6\r");
    EXPECT_EQ(SensorDefaultLine(0), "sensor;clear;1\r");
    // The exponents have a capital E here, while lines made from a definition have a small e. The
    // comparison is byte for byte, so the two must not be unified without changing the expected
    // lines.
    EXPECT_EQ(SensorDefaultLine(8),
              "sensor;9;\"\";\"\";\"\";1;0.0;2.5;STD;2.500;0.00000E+00;1.00000E+00;0.00000E+00;0.00000E+00;"
              "0.00000E+00;0.00000E+00\r");
    EXPECT_EQ(SensorDefaultLine(11).substr(0, 11), "sensor;12;\"");
}

SensorDef probeSensor() {
    SensorDef s{};
    std::strcpy(s.id, "S1 Probe");
    std::strcpy(s.description, "Leaf temperature");
    std::strcpy(s.units, "degC");
    s.decimals = 2;
    s.minimum = -10;
    s.maximum = 50;
    s.mode = SensorModeComp;
    s.maxVolts = 2.5;
    s.coef[1] = 20;
    s.coef[5] = -0.000125;
    return s;
}

TEST(SensorLines, TheDefinitionLineFieldByField) {
    // Index 2 becomes slot 3. With decimals at 2 both range ends get two places (-10.00 and
    // 50.00), while maxVolts keeps three and the coefficients five whatever the decimals are.
    EXPECT_EQ(SensorDefinitionLine(probeSensor(), 2),
              "sensor;3;\"S1 Probe\";\"Leaf temperature\";\"degC\";2;-10.00;50.00;COMP;2.500;0.00000e+00;"
              "2.00000e+01;0.00000e+00;0.00000e+00;0.00000e+00;-1.25000e-04\r");
}

struct RangeCase {
    int decimals;
    double minimum;
    const char* field;  // the range low end as written, with its ";" in front and behind
};

class SensorRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SensorRangeTest, RangeEndsCarryThePrecisionsDecimals) {
    SensorDef s = probeSensor();
    s.decimals = GetParam().decimals;
    s.minimum = GetParam().minimum;
    auto line = SensorDefinitionLine(s, 0);
    // Stops before the optional is dereferenced; an empty one means the sensor was refused.
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find(GetParam().field), std::string::npos) << *line;
}

// The decimals field is sent as given, but the range is printed with the value limited to 0..5: 40
// stays "40" while 0.5 gets five places, and -1 stays "-1" while 0.5 is printed without any, as
// "0". At 0 decimals the value is rounded, so 2.7 becomes 3.
INSTANTIATE_TEST_SUITE_P(Precisions, SensorRangeTest,
                         ::testing::Values(RangeCase{3, 0.5, ";3;0.500;"}, RangeCase{0, 2.7, ";0;3;"},
                                           RangeCase{5, 0.002, ";5;0.00200;"},
                                           // precision outside 0..5 cannot run away or print six decimals
                                           RangeCase{-1, 0.5, ";-1;0;"}, RangeCase{40, 0.5, ";40;0.50000;"}));

TEST(SensorLines, ModesOutsideTheListWriteStd) {
    SensorDef s = probeSensor();
    s.mode = 9;
    // The semicolons in the search text make sure that the whole field is matched and not part of
    // a name.
    EXPECT_NE(SensorDefinitionLine(s, 0)->find(";STD;"), std::string::npos);
    s.mode = SensorModeAvg;
    EXPECT_NE(SensorDefinitionLine(s, 0)->find(";AVG;"), std::string::npos);
}

TEST(SensorLines, TextsThatCannotTravelAreNotSent) {
    SensorDef s = probeSensor();
    // A quote inside the text would end the quoted field early and shift every field after it, so
    // the writer returns nothing.
    std::strcpy(s.description, "5\" probe");
    EXPECT_FALSE(SensorDefinitionLine(s, 0).has_value());
    s = probeSensor();
    // The writer must look for the terminator within the size of the field. Reading on until a
    // zero byte turns up would run into the next members.
    std::memset(s.units, 'x', sizeof s.units);  // no terminator in the field
    EXPECT_FALSE(SensorDefinitionLine(s, 0).has_value());
}

TEST(SensorLines, TheDefinitionLineReadsBackAsTheSameSensor) {
    SensorDef written = probeSensor();
    // The instrument repeats the command word in capitals, so the first 6 characters are replaced
    // and the rest is kept as written. Index 6 gives slot 7, which the query below has to match.
    std::string line = "SENSOR" + SensorDefinitionLine(written, 6)->substr(6);  // as the instrument answers
    const char* cursor = line.c_str();
    // Moves the cursor past the echoed "SENSOR;7;", because ParseSensorLine expects to start at
    // the id field.
    ASSERT_TRUE(FindReplyData(cursor, "sensor;7\r"));
    SensorDef read{};
    ASSERT_TRUE(ParseSensorLine(read, cursor));
    test::expectSameSensor(read, written);
}

// The values fit the decimals their fields are printed with, such as 0.0025 in four places and
// 2.345 in three, so a written line reads back exactly. The cover and the LT input belong to the
// project's parameters and not to the chamber, which is why both structures are needed for one
// line.
struct ChamberLineFixture : ::testing::Test {
    ChamberDef def{};
    ProjectParams params{};
    void SetUp() override {
        std::strcpy(def.name, "Leaf A");
        def.kind = ChamberAvg;
        def.square = 0.0025;
        def.tOpen = 40;
        def.tClose = 20;
        def.flowMin = 0.7;
        def.flowMax = 1.1;
        def.tau = 0.015;
        def.dfuRes = 2.345;
        // Index 1 is used throughout, which is chamber 2 on the line. A mix-up of index and number
        // would then pick an entry that is still zero.
        params.cover[1] = 0.9f;
        params.ltInput[1] = kNoLtInput;
    }
};

constexpr std::uint32_t kV1010 = PackVersion(1, 0, 1, 0);
constexpr std::uint32_t kV1020 = PackVersion(1, 0, 2, 0);

// The long form is the short one with three more fields: cover, dfuRes and the LT input, where 0
// means none. Older firmware gets none of them, so these values do not reach it.
TEST_F(ChamberLineFixture, LongAndShortFormsByFirmware) {
    EXPECT_EQ(ChamberDefinitionLine(def, 1, params, kV1020),
              "chamber;2;\"Leaf A\";AVG;0.0025;40;20;0.70;1.10;1.50000e-02;0.90;2.345;0\r");
    EXPECT_EQ(ChamberDefinitionLine(def, 1, params, kV1010),
              "chamber;2;\"Leaf A\";AVG;0.0025;40;20;0.70;1.10;1.50000e-02\r");
}

TEST_F(ChamberLineFixture, KindAndLtInputRules) {
    // A kind outside the list is written as STD, like an unknown sensor mode.
    def.kind = 5;
    params.ltInput[1] = 2;
    std::string line = *ChamberDefinitionLine(def, 1, params, kV1020);
    EXPECT_NE(line.find(";STD;"), std::string::npos) << line;
    // The LT input is stored from 0 and sent from 1, so 2 goes out as 3. This leaves 0 free for
    // "none", which is also what the out-of-range 8 becomes below.
    EXPECT_EQ(line.substr(line.size() - 3), ";3\r");
    params.ltInput[1] = 8;
    line = *ChamberDefinitionLine(def, 1, params, kV1020);
    EXPECT_EQ(line.substr(line.size() - 3), ";0\r");
}

TEST_F(ChamberLineFixture, DefinitionLinesReadBackAsTheSameChamber) {
    for (std::uint32_t version : {kV1010, kV1020}) {
        // Has to be set inside the loop or before it, since the fixture starts with no input; 4
        // travels as 5 and must come back as 4.
        params.ltInput[1] = 4;
        std::string line = "CHAMBER" + ChamberDefinitionLine(def, 1, params, version)->substr(7);
        // The cursor points into line, so that string must stay unchanged until the parsing is
        // done.
        const char* cursor = line.c_str();
        ASSERT_TRUE(FindReplyData(cursor, "chamber;2\r"));
        ChamberDef read{};
        ProjectParams readParams{};
        ASSERT_TRUE(ParseChamberLine(read, 1, readParams, cursor, version)) << line;
        test::expectSameShortChamber(read, def);
        if (UsesLongChamberLine(version)) {
            EXPECT_DOUBLE_EQ(read.dfuRes, def.dfuRes);
            EXPECT_FLOAT_EQ(readParams.cover[1], params.cover[1]);
            EXPECT_EQ(readParams.ltInput[1], 4);
        } else {
            // The short line cannot carry these two, so the reader fills in 2.2 and 1.0 in place
            // of the 2.345 and 0.9 that were set. A round trip over old firmware loses them.
            EXPECT_DOUBLE_EQ(read.dfuRes, 2.2);
            EXPECT_FLOAT_EQ(readParams.cover[1], 1.0f);
        }
    }
}

TEST_F(ChamberLineFixture, DefaultLinesAndUnsendableNames) {
    EXPECT_EQ(ChamberDefaultLine(0, kV1020), "chamber;1;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00;1.00;0.000;0\r");
    EXPECT_EQ(ChamberDefaultLine(3, kV1010), "chamber;4;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00\r");
    std::strcpy(def.name, "a\"b");
    EXPECT_FALSE(ChamberDefinitionLine(def, 1, params, kV1020).has_value());
    // The name is made valid again so that only the index can be the reason for the next refusal:
    // 4 is past the last chamber, index 3.
    std::strcpy(def.name, "ok");
    EXPECT_FALSE(ChamberDefinitionLine(def, 4, params, kV1020).has_value());
}

// Run a second time under a German locale (ctest ..._decimal_comma): the wire keeps its points.
TEST(CommandLinesUnderTheUsersLocale, NumbersKeepTheirDecimalPoint) {
    // The locale is checked first in the special run. With a point as separator the rest would
    // pass without testing anything.
    if (test::decimalCommaRun()) {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the decimal-comma locale is not installed";
    }
    ChamberDef def{};
    std::strcpy(def.name, "Leaf");
    def.square = 0.002;
    def.flowMin = 0.8;
    def.flowMax = 1.0;
    ProjectParams params{};
    params.cover[0] = 1.0f;
    params.ltInput[0] = kNoLtInput;
    EXPECT_EQ(ChamberDefinitionLine(def, 0, params, kV1020),
              "chamber;1;\"Leaf\";STD;0.0020;0;0;0.80;1.00;0.00000e+00;1.00;0.000;0\r");

    std::string sensor = *SensorDefinitionLine(probeSensor(), 0);
    // Fields are separated by semicolons and the sample has no comma in its texts, so any comma
    // here would come from a number.
    EXPECT_EQ(sensor.find(','), std::string::npos) << sensor;

    // and the readers take "0.0020" as two thousandths
    const char* cursor = "\"Leaf\";STD;0.0020;30;30;0.80;1.00;0\r";
    ChamberDef read{};
    ASSERT_TRUE(ParseChamberLine(read, 0, params, cursor, kV1010));
    EXPECT_DOUBLE_EQ(read.square, 0.002);
}

}  // namespace
}  // namespace vrx
