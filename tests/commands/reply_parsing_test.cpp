// The pure readers of the instrument's replies: each case is a reply line and what must come out of it.
#include "commands/reply_parsing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/command_identification.h"

namespace vrx {
namespace {

// ---- FindReplyData ----

struct FindCase {
    // The key may stand behind other text: in "garbage MODE;MANUAL" the search passes over the
    // first word.
    const char* reply;
    const char* command;
    // 0 takes the whole command up to its CR as the key; another value takes that many characters.
    // For "record;s", 6 gives the key RECORD and leaves "S;17" as data, while 8 gives RECORD;S and
    // leaves "17".
    int keyLength;
    bool found;
    // When the key is not in the reply, this is the whole reply, as the cursor has not moved. When
    // the key is there without a ";" behind it, the call fails too, but the cursor has moved past
    // the key.
    const char* data;  // what the cursor points to afterwards
};

class FindReplyDataTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindReplyDataTest, MovesTheCursorToTheFirstDataField) {
    const FindCase& c = GetParam();
    // FindReplyData changes the pointer it is given, so it gets a local one and the case itself
    // stays as it is.
    const char* cursor = c.reply;
    EXPECT_EQ(FindReplyData(cursor, c.command, c.keyLength), c.found);
    EXPECT_STREQ(cursor, c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FindReplyDataTest,
    ::testing::Values(FindCase{"INFO;VRX-30C;1.0.2.0\r", "info\r", 0, true, "VRX-30C;1.0.2.0\r"},
                      FindCase{"garbage MODE;MANUAL\r", "mode\r", 0, true, "MANUAL\r"},
                      FindCase{"SENSOR;3;\"T\"\r", "sensor;3\r", 0, true, "\"T\"\r"},
                      FindCase{"DATA;S;2026\r", "data;s\r", 4, true, "S;2026\r"},
                      FindCase{"RECORD;S;17\r", "record;s\r", 6, true, "S;17\r"},
                      FindCase{"RECORD;S;17\r", "record;s\r", 8, true, "17\r"},
                      FindCase{"RECORD;17\r", "record;s\r", 8, false, "RECORD;17\r"},
                      // the instrument must write the keyword in upper case
                      FindCase{"mode;MANUAL\r", "mode\r", 0, false, "mode;MANUAL\r"},
                      // found, but no ";" behind it: the cursor stays behind the key
                      FindCase{"MODEX\r", "mode\r", 0, false, "X\r"},
                      FindCase{"MODE", "mode\r", 0, false, ""},
                      FindCase{"MODE;X\r", "", 0, false, "MODE;X\r"},
                      // a key length longer than the key changes nothing
                      FindCase{"TIME;2026\r", "time\r", 40, true, "2026\r"}));

TEST(FindReplyData, RejectsAnAbsentCursorAndOverlongCommands) {
    const char* absent = nullptr;
    EXPECT_FALSE(FindReplyData(absent, "mode\r"));
    EXPECT_EQ(absent, nullptr);

    // 8191 characters is the longest command accepted. This one has no CR, so the key ends at the
    // terminator, and its small letters match the capitals in the reply.
    std::string longest(8191, 'a');
    std::string reply = std::string(8191, 'A') + ";x";
    const char* cursor = reply.c_str();
    EXPECT_TRUE(FindReplyData(cursor, longest.c_str()));
    EXPECT_STREQ(cursor, "x");

    // One character more fails. If the key were silently cut to 8191 letters it would match this
    // reply, so the failure also shows that it is not shortened.
    std::string tooLong(8192, 'a');
    cursor = reply.c_str();
    EXPECT_FALSE(FindReplyData(cursor, tooLong.c_str()));
    EXPECT_EQ(cursor, reply.c_str());
}

// ---- ExtractQuoted ----

struct QuotedCase {
    const char* field;
    // The limit counts the terminator: with 32, a text of 31 characters fits and one of 32 fails.
    // A text that is too long is refused, not cut.
    std::size_t limit;
    bool ok;
    const char* text;
};

class ExtractQuotedTest : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(ExtractQuotedTest, TakesTheTextBetweenTheFirstPairOfQuotes) {
    const QuotedCase& c = GetParam();
    char out[40];
    // The earlier content must survive a failed call, so a caller can keep a default in the
    // buffer.
    std::strcpy(out, "untouched");
    EXPECT_EQ(ExtractQuoted(out, c.field, c.limit), c.ok);
    EXPECT_STREQ(out, c.ok ? c.text : "untouched");
}

// Blanks before the opening quote are passed over, a ";" between the quotes belongs to the text,
// and an empty pair of quotes is a valid empty text.
INSTANTIATE_TEST_SUITE_P(
    Fields, ExtractQuotedTest,
    ::testing::Values(QuotedCase{"\"AB12\";RTH\r", 32, true, "AB12"}, QuotedCase{"\"\"\r", 32, true, ""},
                      QuotedCase{" \"a;b\";x\r", 32, true, "a;b"},
                      QuotedCase{"\"0123456789012345678901234567890\"", 32, true, "0123456789012345678901234567890"},
                      QuotedCase{"\"01234567890123456789012345678901\"", 32, false, ""},
                      QuotedCase{"\"unterminated\r", 32, false, ""}, QuotedCase{"\"unterminated", 32, false, ""},
                      // the closing quote must be on the same line
                      QuotedCase{"\"a\r\"", 32, false, ""},
                      // the opening quote belongs to this field, not to the next one
                      QuotedCase{"17;\"T1\"\r", 32, false, ""}, QuotedCase{"no quotes", 32, false, ""},
                      QuotedCase{"\"units 0123456\"", 16, true, "units 0123456"}));

// ---- ParseDateTime and ParseConfigTime ----

struct TimeCase {
    // Rows with ok false have zeros for the six numbers; these are not compared.
    const char* text;
    bool ok;
    int year, month, day, hour, minute, second;
};

class ParseDateTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ParseDateTimeTest, ReadsSixNumbers) {
    const TimeCase& c = GetParam();
    CalendarTime t;
    // The text has neither a day of the week nor milliseconds, so both must keep these values
    // whether the call succeeds or fails.
    t.dayOfWeek = 4;
    t.millisecond = 321;
    t.year = 7;
    EXPECT_EQ(ParseDateTime(c.text, t), c.ok);
    if (c.ok) {
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
    } else {
        // The year is the first number in the text. That it still holds 7 shows that nothing is
        // stored until the whole text has been accepted, even for "2026-03-05 14:07:x", which goes
        // wrong at the last number.
        EXPECT_EQ(t.year, 7);
    }
    EXPECT_EQ(t.dayOfWeek, 4);
    EXPECT_EQ(t.millisecond, 321);
}

// Leading zeros are optional and more than one blank may stand before the hour. The month 65537
// would become 1 in 16 bits and pass for January, which is why the range is checked before a
// number is stored.
INSTANTIATE_TEST_SUITE_P(Texts, ParseDateTimeTest,
                         ::testing::Values(TimeCase{"2026-03-05 14:07:09\r", true, 2026, 3, 5, 14, 7, 9},
                                           TimeCase{"2026-3-5 4:7:9", true, 2026, 3, 5, 4, 7, 9},
                                           TimeCase{"2026-03-05  14:07:09", true, 2026, 3, 5, 14, 7, 9},
                                           // the blank may match nothing, but 0514 then leaves no hour
                                           TimeCase{"2026-03-0514:07:09", false, 0, 0, 0, 0, 0, 0},
                                           TimeCase{"2026-03-05 14:07", false, 0, 0, 0, 0, 0, 0},
                                           TimeCase{"2026/03/05 14:07:09", false, 0, 0, 0, 0, 0, 0},
                                           TimeCase{"2026-03-05 14:07:x", false, 0, 0, 0, 0, 0, 0},
                                           // numbers that a 16-bit field would wrap are no time
                                           TimeCase{"2026-65537-05 14:07:09", false, 0, 0, 0, 0, 0, 0},
                                           TimeCase{"2026-99999999999-05 14:07:09", false, 0, 0, 0, 0, 0, 0},
                                           TimeCase{"", false, 0, 0, 0, 0, 0, 0}));

struct ConfigTimeCase {
    const char* text;
    bool ok;
};

class ParseConfigTimeTest : public ::testing::TestWithParam<ConfigTimeCase> {};

TEST_P(ParseConfigTimeTest, NeedsEverySeparatorInPlace) {
    RecordTime t{};
    // A value other than 0 shows what happens to the field: success sets it to 0, failure leaves
    // the 9. ParseDateTime differs here, as it keeps the fields its text does not name.
    t.reserved = 9;
    t.year = 1;
    EXPECT_EQ(ParseConfigTime(GetParam().text, t), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(t.year, 2025);
        EXPECT_EQ(t.month, 12);
        EXPECT_EQ(t.day, 31);
        EXPECT_EQ(t.hour, 23);
        EXPECT_EQ(t.minute, 59);
        EXPECT_EQ(t.second, 58);
        EXPECT_EQ(t.reserved, 0);
    } else {
        EXPECT_EQ(t.year, 1);
        EXPECT_EQ(t.reserved, 9);
    }
}

// The line may end with a CR or just stop, but each separator must be the exact one. A month of
// 256 would be 0 in a byte, and a year of 65536 would be 0 in 16 bits, so both are refused. In
// "2025--12" the second dash must not be taken as the sign of the month.
INSTANTIATE_TEST_SUITE_P(Texts, ParseConfigTimeTest,
                         ::testing::Values(ConfigTimeCase{"2025-12-31 23:59:58\r", true},
                                           ConfigTimeCase{"2025-12-31 23:59:58", true},
                                           ConfigTimeCase{"2025-12-31T23:59:58", false},
                                           ConfigTimeCase{"2025-12-31 23-59:58", false},
                                           ConfigTimeCase{"2025-12-31 23:59", false},
                                           ConfigTimeCase{"2025-256-31 23:59:58", false},
                                           ConfigTimeCase{"65536-12-31 23:59:58", false},
                                           ConfigTimeCase{"2025--12-31 23:59:58", false}));

// ---- firmware versions and ParseModuleInfo ----

TEST(FirmwareVersion, PacksFourNumbersMostSignificantFirst) {
    EXPECT_EQ(PackVersion(1, 0, 2, 0), 0x01000200u);
    EXPECT_EQ(PackVersion(1, 1, 0, 3), 0x01010003u);
    // 257 leaves 1, -1 leaves 255 (0xFF) and 300 leaves 44 (0x2C), so a number out of range never
    // spills into its neighbour.
    EXPECT_EQ(PackVersion(257, -1, 0, 300), 0x01FF002Cu);  // low 8 bits of each
}

TEST(FirmwareVersion, LimitsOfTheChamberLineAndOfTheKnownFirmware) {
    EXPECT_FALSE(UsesLongChamberLine(PackVersion(1, 0, 1, 255)));
    EXPECT_TRUE(UsesLongChamberLine(PackVersion(1, 0, 2, 0)));
    EXPECT_FALSE(IsNewerFirmware(PackVersion(1, 0, 2, 0)));
    EXPECT_FALSE(IsNewerFirmware(PackVersion(1, 0, 2, 9)));  // the last number does not count
    EXPECT_TRUE(IsNewerFirmware(PackVersion(1, 0, 3, 0)));
    EXPECT_TRUE(IsNewerFirmware(PackVersion(2, 0, 0, 0)));
}

struct Module {
    std::string name, id;
    std::uint32_t version;
};

TEST(ParseModuleInfo, ReadsTheControllerThenTheRthUnit) {
    const char* cursor = "VRX-30C;1.0.2.0;\"AB12\";RTH;1.1.0.3;\"R7\"\r";
    char name[32], id[32];
    std::uint32_t version = 0;
    ASSERT_TRUE(ParseModuleInfo(cursor, name, id, version));
    EXPECT_STREQ(name, "VRX-30C");
    EXPECT_STREQ(id, "AB12");
    EXPECT_EQ(version, 0x01000200u);
    ASSERT_NE(cursor, nullptr);
    // The cursor has passed the closing quote and the ";" behind it, so the next call can begin
    // directly with the second module.
    EXPECT_STREQ(cursor, "RTH;1.1.0.3;\"R7\"\r");

    ASSERT_TRUE(ParseModuleInfo(cursor, name, id, version));
    EXPECT_STREQ(name, "RTH");
    EXPECT_STREQ(id, "R7");
    EXPECT_EQ(version, 0x01010003u);
    // Null marks that no further module follows. The next call then fails without touching any
    // text, which lets a caller loop until the result is false.
    EXPECT_EQ(cursor, nullptr);

    EXPECT_FALSE(ParseModuleInfo(cursor, name, id, version));
}

struct ModuleCase {
    const char* text;
    bool ok;
    // Compared just for accepted records; rejected rows hold 0 as a filler.
    std::uint32_t version;
};

class ParseModuleInfoTest : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ParseModuleInfoTest, AcceptsOnlyWellFormedRecords) {
    const char* cursor = GetParam().text;
    char name[32], id[32];
    // A value that no row expects, so an accepted record that failed to store its version would be
    // noticed.
    std::uint32_t version = 0xDEADBEEF;
    EXPECT_EQ(ParseModuleInfo(cursor, name, id, version), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(version, GetParam().version);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, ParseModuleInfoTest,
    ::testing::Values(ModuleCase{"VRX-30C;1.0.2;\"AB12\"\r", true, 0x01000200u},  // three numbers
                      ModuleCase{"VRX-30C;1;\"AB12\"\r", true, 0x01000000u},
                      ModuleCase{"0123456789012345678901234567890;1.0.2.0;\"A\"\r", true, 0x01000200u},
                      // a name of 32 characters
                      ModuleCase{"01234567890123456789012345678901;1.0.2.0;\"A\"\r", false, 0},
                      ModuleCase{"VRX-30C\r", false, 0}, ModuleCase{"VRX-30C;", false, 0},
                      ModuleCase{"VRX-30C;\r", false, 0}, ModuleCase{"VRX-30C;x.0.2.0;\"A\"\r", false, 0},
                      ModuleCase{"VRX-30C;1.0.2.0", false, 0}, ModuleCase{"VRX-30C;1.0.2.0;", false, 0},
                      ModuleCase{"VRX-30C;1.0.2.0;AB12\r", false, 0},
                      ModuleCase{"VRX-30C;1.0.2.0;\"AB12\r", false, 0},
                      ModuleCase{"VRX-30C;1.0.2.0;\"01234567890123456789012345678901\"\r", false, 0}));

// ---- ParseSensorLine ----

SensorDef sentinelSensor() {
    SensorDef s;
    // The bytes come first and the named fields after, as the fill would wipe them out. It gives
    // the fields that are not set below a known pattern for untouchedTail to compare.
    std::memset(&s, 0x5A, sizeof s);
    std::strcpy(s.id, "old id");
    std::strcpy(s.description, "old description");
    std::strcpy(s.units, "old");
    // Several tests expect exactly these old values when a field is not stored: 4 decimals, mode
    // AVG, minimum -9 and maximum 99. Change one here and those tests must follow.
    s.decimals = 4;
    s.mode = SensorModeAvg;
    s.maxVolts = 9;
    s.minimum = -9;
    s.maximum = 99;
    for (double& c : s.coef) c = 7;
    return s;
}

// Compares the members a sensor line has no field for with a fresh sentinel. It works just for a
// sensor that began as sentinelSensor, because it looks for the same fill pattern.
bool untouchedTail(const SensorDef& s) {
    SensorDef reference = sentinelSensor();
    return std::memcmp(s.type, reference.type, sizeof s.type) == 0 && s.standard == reference.standard &&
           std::memcmp(s.reserved1, reference.reserved1, sizeof s.reserved1) == 0 &&
           std::memcmp(s.reserved2, reference.reserved2, sizeof s.reserved2) == 0;
}

// The fields in order: id, description, units, decimals, minimum, maximum, mode, largest voltage
// and six coefficients, which makes fourteen. The description holds a ";" to show that separators
// inside quotes do not split a field.
constexpr const char* kFullSensor =
    "\"S1 T\";\"Leaf; temp\";\"degC\";2;-10.00;50.00;COMP;2.500;1.00000e-01;2.00000e+00;0.00000e+00;0.00000e+00;"
    "0.00000e+00;-3.50000e+00\r";

TEST(ParseSensorLine, StoresAllFourteenFields) {
    SensorDef s = sentinelSensor();
    ASSERT_TRUE(ParseSensorLine(s, kFullSensor));
    EXPECT_STREQ(s.id, "S1 T");
    EXPECT_STREQ(s.description, "Leaf; temp");
    EXPECT_STREQ(s.units, "degC");
    EXPECT_EQ(s.decimals, 2);
    EXPECT_DOUBLE_EQ(s.minimum, -10.0);
    EXPECT_DOUBLE_EQ(s.maximum, 50.0);
    EXPECT_EQ(s.mode, SensorModeComp);
    EXPECT_DOUBLE_EQ(s.maxVolts, 2.5);
    EXPECT_DOUBLE_EQ(s.coef[0], 0.1);
    EXPECT_DOUBLE_EQ(s.coef[1], 2.0);
    // The last coefficient ends the line, so its value shows that no field before it was skipped
    // or read twice.
    EXPECT_DOUBLE_EQ(s.coef[5], -3.5);
    EXPECT_TRUE(untouchedTail(s));
}

TEST(ParseSensorLine, AnUnknownModeRejectsTheLineButEveryOtherFieldIsStored) {
    std::string line = kFullSensor;
    line.replace(line.find("COMP"), 4, "XYZ");
    SensorDef s = sentinelSensor();
    // False does not mean that the sensor is unchanged. The fields on both sides of the bad mode
    // are stored, so a caller that needs the old sensor after a failure has to read into a copy.
    EXPECT_FALSE(ParseSensorLine(s, line.c_str()));
    EXPECT_EQ(s.mode, SensorModeAvg);  // kept
    EXPECT_STREQ(s.id, "S1 T");
    EXPECT_DOUBLE_EQ(s.maxVolts, 2.5);
    EXPECT_DOUBLE_EQ(s.coef[5], -3.5);
}

TEST(ParseSensorLine, AnIdWithEqualsIsStoredWithoutIt) {
    SensorDef s = sentinelSensor();
    // Just the "=" is dropped, and the line is still accepted. Description and units may be empty
    // as long as their quotes are there.
    EXPECT_TRUE(ParseSensorLine(s, "\"=T1\";\"\";\"\";0;0;1;STD;0;0;1;0;0;0;0\r"));
    EXPECT_STREQ(s.id, "T1");
}

TEST(ParseSensorLine, UnitsAreCutToFifteenCharacters) {
    SensorDef s = sentinelSensor();
    // The units have 20 characters here. They are cut and the line is accepted, whereas a
    // description that is too long is left out and rejects its line.
    EXPECT_TRUE(ParseSensorLine(s, "\"X\";\"\";\"0123456789abcdefghij\";0;0;1;STD;0;0;1;0;0;0;0\r"));
    EXPECT_STREQ(s.units, "0123456789abcde");
}

TEST(ParseSensorLine, AShortLineIsRejectedAndKeepsTheFieldsItLacks) {
    SensorDef s = sentinelSensor();
    // The line stops after its fifth field, so 0.5 reaches the minimum while the maximum and the
    // mode keep their sentinel values.
    EXPECT_FALSE(ParseSensorLine(s, "\"T2\";\"Probe\";\"mV\";1;0.5\r"));
    EXPECT_STREQ(s.id, "T2");
    EXPECT_DOUBLE_EQ(s.minimum, 0.5);
    EXPECT_DOUBLE_EQ(s.maximum, 99);
    EXPECT_EQ(s.mode, SensorModeAvg);
}

TEST(ParseSensorLine, AnIllFormedTextRejectsTheLineAndParsingGoesOnFromItsStart) {
    SensorDef s = sentinelSensor();
    // 32 characters in the description: its ";" is then taken from the field's start.
    EXPECT_FALSE(ParseSensorLine(
        s, "\"T3\";\"01234567890123456789012345678901\";\"V\";3;1.5;2.5;STD;5.000;0;1;0;0;0;0\r"));
    EXPECT_STREQ(s.id, "T3");
    EXPECT_STREQ(s.description, "old description");
    // The description contains no ";" of its own, so the search from its start finds the separator
    // behind it and the units are read from the right place.
    EXPECT_STREQ(s.units, "V");
    EXPECT_EQ(s.decimals, 3);
    EXPECT_DOUBLE_EQ(s.maxVolts, 5.0);
}

// The two texts are put into an otherwise valid line, so ok depends on them alone. The stored
// values are compared for rejected lines as well.
struct NumberFieldCase {
    const char* decimals;
    const char* minimum;
    bool ok;
    int storedDecimals;
    double storedMinimum;
};

class SensorNumberTest : public ::testing::TestWithParam<NumberFieldCase> {};

TEST_P(SensorNumberTest, ReadsNumbersInTheCLocale) {
    const NumberFieldCase& c = GetParam();
    std::string line = std::string("\"T\";\"\";\"\";") + c.decimals + ";" + c.minimum + ";1;STD;0;0;1;0;0;0;0\r";
    SensorDef s = sentinelSensor();
    EXPECT_EQ(ParseSensorLine(s, line.c_str()), c.ok);
    EXPECT_EQ(s.decimals, c.storedDecimals);
    EXPECT_DOUBLE_EQ(s.minimum, c.storedMinimum);
}

// Too large has two outcomes. 99 is a readable number and is held to 5, with the line accepted;
// 99999999999 cannot be stored, keeps the old 4 and rejects the line. In the same way 1e999
// overflows a double and leaves the minimum at -9. A negative precision becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, SensorNumberTest,
    ::testing::Values(NumberFieldCase{"3", "0.500", true, 3, 0.5},
                      NumberFieldCase{"x", "abc", true, 0, 0.0},   // not a number gives 0
                      NumberFieldCase{"1", "0,5", true, 1, 0.0},   // a decimal comma is no decimal point
                      NumberFieldCase{"99", "1e3", true, 5, 1000},  // precision is kept to what can be shown
                      NumberFieldCase{"-2", "-1.5", true, 0, -1.5},
                      NumberFieldCase{"99999999999", "1", false, 4, 1},  // out of range keeps the old value
                      NumberFieldCase{"1", "1e999", false, 1, -9}));

// ---- ParseChamberLine ----

struct ChamberFixture : ::testing::Test {
    ChamberDef def{};
    ProjectParams params{};
    void SetUp() override {
        // The presets differ from what the test lines carry, so a field that was stored can be
        // told from one that was left alone.
        std::strcpy(def.name, "old");
        std::strcpy(def.description, "kept");
        def.kind = ChamberDrk;
        def.dfuRes = 0.75;
        // Each chamber gets the same cover and input, so a value written to the wrong index shows
        // up.
        for (int c = 0; c < kChambers; ++c) {
            params.cover[c] = 0.5f;
            params.ltInput[c] = 6;
        }
    }
};

// The last version with the short chamber line in these tests, and below it the first with the
// long one.
constexpr std::uint32_t kV1010 = PackVersion(1, 0, 1, 0);
constexpr std::uint32_t kV1020 = PackVersion(1, 0, 2, 0);

TEST_F(ChamberFixture, TheLongLineFillsTheChamberAndItsProjectFields) {
    // The fields in order: name, kind, area, opening and closing time, lowest and highest flow,
    // time constant, cover, dfuRes and input. Cover and input go into params at the chamber's
    // index, the others into def. The index counts from 0, so 2 is the third chamber.
    ASSERT_TRUE(ParseChamberLine(def, 2, params, "\"Leaf A\";AVG;0.0025;40;20;0.70;1.10;1.50000e-02;0.80;2.345;3\r",
                                 kV1020));
    EXPECT_STREQ(def.name, "Leaf A");
    EXPECT_STREQ(def.description, "kept");
    EXPECT_EQ(def.kind, ChamberAvg);
    EXPECT_DOUBLE_EQ(def.square, 0.0025);
    EXPECT_EQ(def.tOpen, 40);
    EXPECT_EQ(def.tClose, 20);
    EXPECT_DOUBLE_EQ(def.flowMin, 0.7);
    EXPECT_DOUBLE_EQ(def.flowMax, 1.1);
    EXPECT_DOUBLE_EQ(def.tau, 0.015);
    EXPECT_FLOAT_EQ(params.cover[2], 0.8f);
    EXPECT_DOUBLE_EQ(def.dfuRes, 2.345);
    EXPECT_EQ(params.ltInput[2], 2);
    EXPECT_FLOAT_EQ(params.cover[1], 0.5f);  // other chambers untouched
    EXPECT_EQ(params.ltInput[1], 6);
}

struct LtInputCase {
    const char* field;
    // The stored input counts from 0, so 1 to 8 in the line become 0 to 7. 255 means that there is
    // no input.
    int stored;
};

class ChamberLtInputTest : public ChamberFixture, public ::testing::WithParamInterface<LtInputCase> {};

TEST_P(ChamberLtInputTest, TheInputIsStoredLessOne) {
    std::string line = std::string("\"L\";STD;0.002;30;30;0.8;1.0;0;1.0;0.5;") + GetParam().field + "\r";
    EXPECT_TRUE(ParseChamberLine(def, 0, params, line.c_str(), kV1020));
    EXPECT_EQ(params.ltInput[0], GetParam().stored);
}

// The range must be checked on the number as read. Simply taking 1 off and storing a byte would
// turn 9 into 8 and -1 into 254, neither of which is an input or the mark for none.
INSTANTIATE_TEST_SUITE_P(Inputs, ChamberLtInputTest,
                         ::testing::Values(LtInputCase{"0", 255}, LtInputCase{"1", 0}, LtInputCase{"3", 2},
                                           LtInputCase{"8", 7},
                                           // no user input behind these numbers: none
                                           LtInputCase{"9", 255}, LtInputCase{"256", 255}, LtInputCase{"-1", 255}));

TEST_F(ChamberFixture, OldFirmwareReadsUpToTheTimeConstant) {
    // Moved off the preset so that the 1.0 expected below can come just from the parser.
    params.cover[0] = 0.6f;
    EXPECT_TRUE(ParseChamberLine(def, 0, params, "\"Std\";STD;0.002;30;30;0.80;1.00;0.00000e+00\r", kV1010));
    EXPECT_EQ(def.kind, ChamberStd);
    EXPECT_FLOAT_EQ(params.cover[0], 1.0f);
    // The short line has no field for this value: a standard chamber gets 2.2, while the dark
    // chamber below keeps the 0.125 it had. The cover becomes 1 for both, and the input is left as
    // it was.
    EXPECT_DOUBLE_EQ(def.dfuRes, 2.2);
    EXPECT_EQ(params.ltInput[0], 6);

    ChamberDef dark{};
    dark.dfuRes = 0.125;
    EXPECT_TRUE(ParseChamberLine(dark, 1, params, "\"Dark\";DRK;0.002;30;30;0.80;1.00;0\r", kV1010));
    EXPECT_DOUBLE_EQ(dark.dfuRes, 0.125);
    EXPECT_FLOAT_EQ(params.cover[1], 1.0f);
}

TEST_F(ChamberFixture, AMissingFieldFailsAtOnce) {
    // The same eight fields that old firmware sends, now read as a long line. The cover is
    // missing, so the call fails and the values that would have followed keep their presets; none
    // of the short line's defaults is filled in.
    EXPECT_FALSE(ParseChamberLine(def, 0, params, "\"Std\";STD;0.002;30;30;0.80;1.00;0\r", kV1020));
    EXPECT_FLOAT_EQ(params.cover[0], 0.5f);
    EXPECT_EQ(params.ltInput[0], 6);
    EXPECT_DOUBLE_EQ(def.dfuRes, 0.75);
}

TEST_F(ChamberFixture, AnUnknownKindOrIllFormedNameFailsButParsingGoesOn) {
    // An unknown kind makes the result false but leaves the old kind in place, and the fields
    // behind it are still stored: the area becomes 0.003 and input 2 is kept as 1.
    EXPECT_FALSE(ParseChamberLine(def, 0, params, "\"Std\";BIG;0.003;30;30;0.80;1.00;0;0.9;1.5;2\r", kV1020));
    EXPECT_EQ(def.kind, ChamberDrk);
    EXPECT_DOUBLE_EQ(def.square, 0.003);
    EXPECT_EQ(params.ltInput[0], 1);

    // The name has no closing quote, so it is not stored, and reading goes on behind the next ";".
    // That is why STD is still found as the kind and 0.004 as the area.
    EXPECT_FALSE(ParseChamberLine(def, 0, params, "\"Std;STD;0.004;30;30;0.80;1.00;0;0.9;1.5;2\r", kV1020));
    EXPECT_STREQ(def.name, "Std");  // from the line before
    EXPECT_DOUBLE_EQ(def.square, 0.004);
}

TEST_F(ChamberFixture, AChamberOutsideOneToFourIsNoChamber) {
    // The line itself is well formed, so the index is the sole reason for failure. It is checked
    // before anything is stored: the name is still the preset one.
    const char* line = "\"L\";STD;0.002;30;30;0.8;1.0;0;1.0;0.5;1\r";
    EXPECT_FALSE(ParseChamberLine(def, 4, params, line, kV1020));
    EXPECT_FALSE(ParseChamberLine(def, -1, params, line, kV1020));
    EXPECT_STREQ(def.name, "old");
}

// ---- counts and periods ----

struct CountCase {
    const char* data;
    bool ok;
    int count;
};

class ParseRecordCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(ParseRecordCountTest, ReadsEmptyOrANumber) {
    // A count that no row produces, so the rejected rows show that a failed call leaves the
    // caller's value alone.
    int count = -7;
    EXPECT_EQ(ParseRecordCount(GetParam().data, count), GetParam().ok);
    EXPECT_EQ(count, GetParam().count);
}

// The word Empty means 0 and must be written exactly so. A number may have more text behind it, as
// in "17;more", but must begin the data, so "S;17" fails. A number too large for the count is
// refused and not cut down.
INSTANTIATE_TEST_SUITE_P(Data, ParseRecordCountTest,
                         ::testing::Values(CountCase{"Empty\r", true, 0}, CountCase{"17\r", true, 17},
                                           CountCase{"17;more", true, 17}, CountCase{"\r", false, -7},
                                           CountCase{"", false, -7}, CountCase{"empty\r", false, -7},
                                           CountCase{"S;17\r", false, -7},
                                           CountCase{"99999999999\r", false, -7}));

TEST(ParsePeriod, NeedsAtLeastTheFirstNumber) {
    int first = -1, interval = -1;
    EXPECT_TRUE(ParsePeriod("0;1800\r", first, interval));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(interval, 1800);

    // The second number is optional. Without it the call still succeeds and leaves the interval
    // alone, so a caller must set the interval beforehand if it is going to use it.
    interval = 55;
    EXPECT_TRUE(ParsePeriod("3\r", first, interval));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(interval, 55);

    EXPECT_FALSE(ParsePeriod(";1800\r", first, interval));
    EXPECT_EQ(first, 3);
}

// ---- keyword lists ----

TEST(Keywords, TheFirstKeywordThatBeginsTheFieldWins) {
    // A keyword matches when the field begins with it, so STARTING counts as START. It does not
    // work the other way round: "ST" below is too short for STD.
    EXPECT_EQ(MatchOperatingMode("STARTING\r"), ModeStart);
    EXPECT_EQ(MatchOperatingMode("STOP\r"), ModeStop);
    EXPECT_EQ(MatchOperatingMode("PAUSE\r"), -1);
    EXPECT_EQ(MatchOperatingMode("manual\r"), -1);
    EXPECT_EQ(MatchChamberState("OPEN;"), ChamberOpen);
    EXPECT_EQ(MatchChamberState("CLOSED"), ChamberClose);
    EXPECT_EQ(MatchChamberKind("DRK"), ChamberDrk);
    EXPECT_EQ(MatchSensorMode("AVG"), SensorModeAvg);
    EXPECT_EQ(MatchSensorMode("ST"), -1);
    // A missing field gives the same -1 as an unknown keyword, so a caller need not test for null
    // first.
    EXPECT_EQ(MatchSensorMode(nullptr), -1);
}

}  // namespace
}  // namespace vrx

namespace vrx {
namespace {

// Lines of the longest length the transport delivers, made of what the readers look for; each is
// its own allocation of exactly that size, so a read past the end shows under AddressSanitizer.
class LongestLineTest : public ::testing::TestWithParam<char> {};

TEST_P(LongestLineTest, EveryReaderStaysInsideTheLine) {
    std::vector<char> line(8190, GetParam());
    line.push_back('\0');
    const char* text = line.data();

    const char* cursor = text;
    // The result is not checked, since this call is here for its search through the whole line;
    // the cursor is set back to the start before it is used again.
    FindReplyData(cursor, "sensor;1\r");
    char out[32];
    EXPECT_EQ(ExtractQuoted(out, text), GetParam() == '"');  // the first two quotes hold ""
    CalendarTime t;
    EXPECT_FALSE(ParseDateTime(text, t));
    RecordTime r;
    EXPECT_FALSE(ParseConfigTime(text, r));
    cursor = text;
    char name[32], id[32];
    std::uint32_t version = 0;
    EXPECT_FALSE(ParseModuleInfo(cursor, name, id, version));
    SensorDef s{};
    EXPECT_FALSE(ParseSensorLine(s, text));
    ChamberDef c{};
    ProjectParams p{};
    EXPECT_FALSE(ParseChamberLine(c, 0, p, text, PackVersion(1, 0, 2, 0)));
    int count = 0, first = 0, interval = 0;
    EXPECT_FALSE(ParseRecordCount(text, count));  // 8190 nines are no count either
    EXPECT_FALSE(ParsePeriod(text, first, interval));
}

// Each filler leads the readers astray in its own way: ";" gives nothing but empty fields, the
// quote nothing but empty texts, "9" one endless number, "-" signs without digits, and the blank
// and the letter neither separator nor number.
INSTANTIATE_TEST_SUITE_P(Fillers, LongestLineTest, ::testing::Values(';', '"', '9', 'A', ' ', '-'));

}  // namespace
}  // namespace vrx
