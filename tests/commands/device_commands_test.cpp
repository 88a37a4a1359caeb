// The command set over the real transport, against a scripted instrument and the fake clock.
#include "commands/device_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "connection/connection_writer.h"
#include "records/vocabulary.h"
#include "platform/logs.h"
#include "commands/reply_parsing.h"
#include "link/scripted_device.h"
#include "platform/c_number.h"
#include "platform/settings.h"
#include "records/record_cells.h"
#include "test_support.h"

namespace vrx {
namespace {

using test::ScriptedDevice;

// A status line as the instrument sends it for "data;s" (and, with more fields, for "data").
constexpr const char* kStatusReply = "DATA;2026-01-01 10:00:00;F:PUMP;1;CH;2;OPEN;MODE;START\r";

// Sets up the whole chain without hardware: commands_ writes through link_ to device_, which
// records each line and gives back the replies scripted for it, while waiting only moves the fake
// clock. Tests script the replies first, call one command, then check the result, the lines sent
// and sometimes the time slept. Results that belong to the instrument's state land in doc_, which
// calls back into hints_.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Log state is kept outside this object, so it is cleared before and after each test;
        // otherwise a log opened by one test would carry over into the next.
        resetLogsForTest();
        doc_.onUpdateAllViews = [this](int hint) {
            hints_.push_back(hint);
            // onViews_ is empty in most tests, and calling an empty std::function throws, hence
            // the check. A test that sets it can act in the middle of a command.
            if (onViews_) onViews_();
        };
        // An ASSERT failure in SetUp makes the framework skip the test body, so no command runs on
        // a closed link.
        ASSERT_TRUE(link_.OpenLink(1));
    }
    void TearDown() override { resetLogsForTest(); }

    std::uint64_t elapsedMs() const { return clock_.fake.slept(); }
    // A missing log file gives an empty string, so the checks that search the text fail with
    // nothing to show.
    std::string traceLog() const {
        std::ifstream in(dataDir_.file("viridex.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The order of these members matters, because they are built from top to bottom and destroyed
    // in reverse. link_ takes device_, doc_ and the clock, and commands_ takes link_, so each must
    // stand below what it uses. hints_ and onViews_ stand above doc_ because its callback refers
    // to them.
    test::ScopedDataDir dataDir_;
    test::ScopedFakeClock clock_;
    ScriptedDevice device_;
    std::vector<int> hints_;
    std::function<void()> onViews_;
    CProjectDoc doc_;
    CPacketLink link_{device_, doc_.selection, clock_.fake};
    CDeviceCommands commands_{link_, doc_, clock_.fake};
};

using Lines = std::vector<std::string>;

// ---- identification ----

TEST_F(CommandsTest, GetInfoCopiesTheModulesAndParseModuleInfoWalksThem) {
    // answer() ties a reply to one exact line. A command that sends anything else meets silence,
    // so the scripted text also checks what was sent.
    device_.answer("info\r", "INFO;VRX-30C;1.0.2.0;\"AB12\";RTH;1.1.0.3;\"R7\"\r");
    char info[kReplyBufferSize];
    ASSERT_TRUE(commands_.GetInfo(info, sizeof info));
    // The "INFO;" is taken off, but the closing carriage return stays in the copy.
    EXPECT_STREQ(info, "VRX-30C;1.0.2.0;\"AB12\";RTH;1.1.0.3;\"R7\"\r");

    const char* cursor = info;
    char name[32], id[32];
    std::uint32_t version = 0;
    ASSERT_TRUE(ParseModuleInfo(cursor, name, id, version));
    EXPECT_STREQ(name, "VRX-30C");
    // Each call takes one module, that is a name, a version and a quoted id, and moves the cursor
    // to the next.
    ASSERT_TRUE(ParseModuleInfo(cursor, name, id, version));
    EXPECT_STREQ(name, "RTH");
    EXPECT_EQ(version, PackVersion(1, 1, 0, 3));
    // A null cursor after the last module is the end mark, so a loop over the modules has to test
    // it before calling again.
    EXPECT_EQ(cursor, nullptr);
}

TEST_F(CommandsTest, GetInfoCutsToTheCallersCapacity) {
    device_.answer("info\r", "INFO;VRX-30C;1.0.2.0;\"AB12\"\r");
    char info[8];
    // Filled with 'x' so that a missing terminator would show: the 7 characters of "VRX-30C" and a
    // zero byte use up all 8.
    std::memset(info, 'x', sizeof info);
    ASSERT_TRUE(commands_.GetInfo(info, sizeof info));
    EXPECT_STREQ(info, "VRX-30C");
}

TEST_F(CommandsTest, AQueryTriesThreeTimesAndStoresNothingOnFailure) {
    // An odd start value shows that the failed query left the variable alone. Callers can
    // therefore keep their old value, but must look at the return value to know.
    int mode = -5;
    EXPECT_FALSE(commands_.GetMode(mode));
    EXPECT_EQ(mode, -5);
    // No reply was scripted, so all three attempts run into silence.
    EXPECT_EQ(device_.lines(), (Lines{"mode\r", "mode\r", "mode\r"}));
}

// The mode is what the caller's variable must hold afterwards; -1 is its start value and means
// "not written".
struct ModeReplyCase {
    const char* reply;
    bool ok;
    int mode;
};

class GetModeTest : public CommandsTest, public ::testing::WithParamInterface<ModeReplyCase> {};

TEST_P(GetModeTest, ReadsTheModeKeyword) {
    device_.answer("mode\r", GetParam().reply);
    int mode = -1;
    EXPECT_EQ(commands_.GetMode(mode), GetParam().ok);
    EXPECT_EQ(mode, GetParam().mode);
}

// The keyword is matched by its beginning, so STARTING counts as START, and noise in front of the
// reply is skipped. Capitals matter in both words: "manual" and a lower-case "mode;" are refused,
// which also keeps an echo of the sent line from passing as an answer.
INSTANTIATE_TEST_SUITE_P(Replies, GetModeTest,
                         ::testing::Values(ModeReplyCase{"MODE;STARTING\r", true, ModeStart},
                                           ModeReplyCase{"MODE;MANUAL\r", true, ModeManual},
                                           ModeReplyCase{"junk MODE;STOP\r", true, ModeStop},
                                           ModeReplyCase{"MODE;PAUSE\r", false, -1},
                                           ModeReplyCase{"MODE;manual\r", false, -1},
                                           ModeReplyCase{"mode;MANUAL\r", false, -1}));

// ---- confirmed commands: the line, and the wait when the first reply is not the confirmation ----

struct ConfirmedCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<bool(CDeviceCommands&)> run;
    // The line as sent; the test derives the confirmation from it by turning it into capitals.
    std::string line;
    // The wait after a first reply that does not confirm, without the 100 ms of the transport
    // itself.
    unsigned waitMs;
};

class ConfirmedTest : public CommandsTest, public ::testing::WithParamInterface<ConfirmedCase> {};

TEST_P(ConfirmedTest, SendsItsLineAndWaitsForTheLateConfirmation) {
    const ConfirmedCase& c = GetParam();
    std::string echo = c.line;
    // The cast is needed because toupper() is undefined for a negative char.
    for (char& ch : echo) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // Both lines arrive together, so "BUSY" is read as the first reply and the confirmation is
    // found only if the command waits and reads again.
    device_.answer(c.line, "BUSY\r" + echo);
    EXPECT_TRUE(c.run(commands_));
    // One line only: a confirmation that comes late must not cause a second send.
    EXPECT_EQ(device_.lines(), Lines{c.line});
    // For SetMode this gives 100 + 2000 = 2100 ms, for SetPower 100 + 100 = 200 ms, all on the
    // fake clock.
    EXPECT_EQ(elapsedMs(), 100 + c.waitMs);  // the transport's first pause, then this command's wait
}

// The fields not named here are zero.
ProjectParams paramsWith(unsigned interval, unsigned exactTime) {
    ProjectParams p{};
    p.interval = interval;
    p.exactTime = exactTime;
    return p;
}

// Mode and monitor changes get 2000 ms, the other commands 100. A null sensor or chamber asks for
// the default line of that place. The last row sets no firmware version and expects the short
// chamber line, so an unknown version is treated like an old one.
INSTANTIATE_TEST_SUITE_P(
    Commands, ConfirmedTest,
    ::testing::Values(
        ConfirmedCase{"mode7", [](CDeviceCommands& c) { return c.SetMode(7); }, "mode;MANUAL\r", 2000},
        ConfirmedCase{"mode0", [](CDeviceCommands& c) { return c.SetMode(0); }, "mode;INIT\r", 2000},
        ConfirmedCase{"monitor", [](CDeviceCommands& c) { return c.SetMonitor(0); }, "monitor;off\r", 2000},
        ConfirmedCase{"period",
                      [](CDeviceCommands& c) { return c.SetPeriod(paramsWith(600, 0), 0); },
                      "project;period;1;0;600\r", 100},
        ConfirmedCase{"exact", [](CDeviceCommands& c) { return c.SetExactTime(paramsWith(600, 1)); },
                      "project;f;exact;on\r", 100},
        ConfirmedCase{"zero", [](CDeviceCommands& c) { return c.SetPower(PowerZero, true); }, "power;ZERO;on\r", 100},
        ConfirmedCase{"chamber", [](CDeviceCommands& c) { return c.SetChamber(3, ChamberClose); }, "ch;3;CLOSE\r",
                      100},
        ConfirmedCase{"clearSlot", [](CDeviceCommands& c) { return c.WriteSensor(nullptr, 5); },
                      "sensor;clear;6\r", 100},
        ConfirmedCase{"defaultChamber", [](CDeviceCommands& c) { return c.WriteChamber(nullptr, 0, ProjectParams{}); },
                      "chamber;1;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00\r", 100}),
    [](const auto& info) { return info.param.name; });

TEST_F(CommandsTest, ModeAndMonitorAreSentOnceMoreWhenNotConfirmed) {
    // Two answers for the same line are used up in order. The first reports another mode, which is
    // no confirmation, so the line is sent again and the second answer ends the command.
    device_.answer("mode;STOP\r", "MODE;MANUAL\r");
    device_.answer("mode;STOP\r", "MODE;STOP\r");
    EXPECT_TRUE(commands_.SetMode(ModeStop));
    EXPECT_EQ(device_.lines(), (Lines{"mode;STOP\r", "mode;STOP\r"}));

    EXPECT_FALSE(commands_.SetMonitor(3));
    // Two lines came from SetMode and two from SetMonitor, which nobody answered: one repeat and
    // no third attempt.
    EXPECT_EQ(device_.lines().size(), 4u);
    EXPECT_EQ(device_.lines()[3], "monitor;3\r");
}

TEST_F(CommandsTest, SetClockSendsThePcTimeAndIsTrueWithoutConfirmation) {
    clock_.fake.SetNow(1767225600 + 3600 + 62);
    // The expected text is built from the same clock and the same conversion as the command uses,
    // so the test does not depend on the time zone of the machine.
    LocalTime now = clock_.fake.Local();
    std::string line = cformat("time;%04d-%02d-%02d %02d:%02d:%02d\r", now.year, now.month, now.day, now.hour,
                               now.minute, now.second);
    // The confirmation repeats the line with its first word in capitals, so the 4 letters of
    // "time" are replaced.
    device_.answer(line, "BUSY\rTIME" + line.substr(4));
    EXPECT_TRUE(commands_.SetClock());
    EXPECT_EQ(elapsedMs(), 100u + 1000u);  // the late confirmation is waited for

    EXPECT_TRUE(commands_.SetClock());  // and nobody answering changes nothing
    // Two calls made two lines, so an unanswered clock is not sent again. The true result only
    // means that the line went out; a caller cannot take it as proof that the clock was set.
    ASSERT_EQ(device_.lines().size(), 2u);
    EXPECT_EQ(device_.lines()[0], line);
}

TEST_F(CommandsTest, ClearSensorsClearsTheProjectNameOnlyAfterConfirmation) {
    commands_.ClearSensors();
    // Without a confirmation the name stays: the project's id line must not follow, or the
    // instrument could keep its sensors under an empty name.
    EXPECT_EQ(device_.lines(), Lines{"sensor;clear\r"});

    device_.answer("sensor;clear\r", "SENSOR;CLEAR\r");
    device_.answer("project;id;\"\"\r", "PROJECT;ID;\"\"\r");
    commands_.ClearSensors();
    // The first entry is from the unanswered call; the confirmed one adds two lines, in this
    // order.
    EXPECT_EQ(device_.lines(), (Lines{"sensor;clear\r", "sensor;clear\r", "project;id;\"\"\r"}));
}

TEST_F(CommandsTest, ProjectQueries) {
    device_.answer("project;id\r", "PROJECT;ID;\"Beech\"\r");
    device_.answer("cfgtime\r", "CFGTIME;2025-11-30 08:15:00\r");
    // GetPeriod(0) asks for period 1, and the two numbers after the echo are the ones it returns,
    // first and interval.
    device_.answer("project;period;1\r", "PROJECT;PERIOD;1;0;1800\r");
    device_.answer("project;f;exact\r", "PROJECT;F;EXACT;OFF\r");
    device_.answer("time\r", "TIME;2026-01-01 00:00:30\r");
    device_.answer("record;time\r", "RECORD;TIME;2026-01-01 00:30:00\r");

    char name[32];
    ASSERT_TRUE(commands_.GetProjectId(name));
    EXPECT_STREQ(name, "Beech");
    RecordTime configured{};
    ASSERT_TRUE(commands_.GetConfigTime(configured));
    EXPECT_EQ(configured.year, 2025);
    EXPECT_EQ(configured.minute, 15);
    int first = -1, interval = -1;
    ASSERT_TRUE(commands_.GetPeriod(0, first, interval));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(interval, 1800);
    // Starts with exactTime at 1, so that the 0 expected below must come from the OFF in the
    // reply.
    ProjectParams params = paramsWith(0, 1);
    ASSERT_TRUE(commands_.GetExactTime(params));
    EXPECT_EQ(params.exactTime, 0u);
    CalendarTime t;
    ASSERT_TRUE(commands_.GetClock(t));
    EXPECT_EQ(t.second, 30);
    ASSERT_TRUE(commands_.GetNextRecordTime(t));
    EXPECT_EQ(t.minute, 30);
}

TEST_F(CommandsTest, SetProjectIdSendsTheDocumentsNameButNeverABrokenLine) {
    doc_.nameCache = "Beech";
    // The name comes back in capitals and still counts as the confirmation, so the comparison does
    // not depend on case.
    device_.answer("project;id;\"Beech\"\r", "PROJECT;ID;\"BEECH\"\r");
    EXPECT_TRUE(commands_.SetProjectId());
    doc_.nameCache = "a\"b";
    EXPECT_FALSE(commands_.SetProjectId());
    // The refused name left no second line: the check comes before anything is sent.
    EXPECT_EQ(device_.lines(), Lines{"project;id;\"Beech\"\r"});
}

// ---- sensors ----

TEST_F(CommandsTest, ReadSensorStoresTheIdWithoutItsEquals) {
    // Index 11 asks for slot 12. The equals sign in front of the id is part of the reply but not
    // of the stored id.
    device_.answer("sensor;12\r", "SENSOR;12;\"=RTH/SMTE/VWC S\";\"Soil\";\"%\";1;0.0;100.0;STD;2.500;0;1;0;0;0;0\r");
    SensorDef s{};
    ASSERT_TRUE(commands_.ReadSensor(s, 11));
    EXPECT_STREQ(s.id, "RTH/SMTE/VWC S");
    EXPECT_STREQ(s.units, "%");
}

TEST_F(CommandsTest, ASensorLineWithAnUnknownModeIsRejectedButStored) {
    device_.answer("sensor;1\r", "SENSOR;1;\"T1\";\"Leaf\";\"C\";2;0.00;40.00;XYZ;2.500;0;1;0;0;0;0\r");
    SensorDef s{};
    // Set to a value that the reply does not contain, to show that the unknown keyword leaves the
    // mode as it was.
    s.mode = SensorModeAvg;
    // False does not mean untouched: the reader fills the structure as it goes, so the id and the
    // range are already new. A caller that needs the old definition after a failure must read into
    // a copy.
    EXPECT_FALSE(commands_.ReadSensor(s, 0));
    EXPECT_STREQ(s.id, "T1");
    EXPECT_DOUBLE_EQ(s.maximum, 40.0);
    EXPECT_EQ(s.mode, SensorModeAvg);
}

TEST_F(CommandsTest, SensorsTheInstrumentDecidesAreNeverSent) {
    SensorDef s{};
    // An id that starts with an equals sign, or the id "Plug and Play", makes the command succeed
    // without sending. True from WriteSensor therefore does not prove that a line went out.
    std::strcpy(s.id, "=T1");
    EXPECT_TRUE(commands_.WriteSensor(&s, 0));
    std::strcpy(s.id, "Plug and Play");
    EXPECT_TRUE(commands_.WriteSensor(&s, 12));
    EXPECT_TRUE(device_.lines().empty());
}

TEST_F(CommandsTest, DefaultSensorLinesForTheRthAndSoilSlots) {
    SensorDef empty{};
    // A sensor with an empty id is handled like a null pointer: the slot gets its default line.
    EXPECT_FALSE(commands_.WriteSensor(&empty, 8));  // not confirmed
    EXPECT_FALSE(commands_.WriteSensor(nullptr, 11));
    // One line for each call, although nobody answered. The default lines are not repeated, unlike
    // real definitions, which are tried three times.
    ASSERT_EQ(device_.lines().size(), 2u);
    EXPECT_EQ(device_.lines()[0].substr(0, 12), "sensor;9;\"\";");
    EXPECT_EQ(device_.lines()[1].substr(0, 13), "sensor;12;\"\";");
}

TEST_F(CommandsTest, ADefinitionIsAcceptedByAnyReply) {
    SensorDef s{};
    std::strcpy(s.id, "T1");
    s.decimals = 3;
    s.minimum = 0.5;
    s.maximum = 2;
    // Replies to any line with a text that has nothing to do with the sensor. For a definition it
    // is enough that the instrument says something, so the command does not learn whether the
    // values were taken.
    device_.onLine = [&](const std::string&) { device_.feed("OK\r"); };
    EXPECT_TRUE(commands_.WriteSensor(&s, 0));
    ASSERT_EQ(device_.lines().size(), 1u);
    EXPECT_NE(device_.lines()[0].find(";3;0.500;2.000;STD;"), std::string::npos) << device_.lines()[0];
}

TEST_F(CommandsTest, ADefinitionNobodyAnswersIsTriedThreeTimes) {
    SensorDef s{};
    std::strcpy(s.id, "T1");
    EXPECT_FALSE(commands_.WriteSensor(&s, 0));
    // Each attempt sends the full line again; false comes only after the third has met silence.
    EXPECT_EQ(device_.lines().size(), 3u);
}

// ---- chambers ----

TEST_F(CommandsTest, ChambersAreWrittenInTheFormOfTheFirmware) {
    ChamberDef def{};
    std::strcpy(def.name, "Big");
    // Outside the list of kinds, so that the expected lines also show the fallback to STD.
    def.kind = 5;
    ProjectParams params{};
    params.ltInput[1] = 2;
    params.cover[1] = 1.0f;
    device_.onLine = [&](const std::string&) { device_.feed("CHAMBER;OK\r"); };

    // The commands take the form of the line from the version held in the document's connection
    // data. It must be set before the call, since WriteChamber does not ask the instrument for it.
    ConnectionWriter(doc_)->deviceVersion = PackVersion(1, 0, 2, 0);
    EXPECT_TRUE(commands_.WriteChamber(&def, 1, params));
    params.ltInput[1] = kNoLtInput;
    EXPECT_TRUE(commands_.WriteChamber(&def, 1, params));
    ConnectionWriter(doc_)->deviceVersion = PackVersion(1, 0, 1, 0);
    EXPECT_TRUE(commands_.WriteChamber(&def, 1, params));

    // The first two lines differ only in the last field: input 2 is sent as 3 and no input as 0.
    // The third, for the older firmware, ends after the time constant.
    EXPECT_EQ(device_.lines(), (Lines{"chamber;2;\"Big\";STD;0.0000;0;0;0.00;0.00;0.00000e+00;1.00;0.000;3\r",
                                      "chamber;2;\"Big\";STD;0.0000;0;0;0.00;0.00;0.00000e+00;1.00;0.000;0\r",
                                      "chamber;2;\"Big\";STD;0.0000;0;0;0.00;0.00;0.00000e+00\r"}));
}

TEST_F(CommandsTest, OldFirmwareChamberReadStopsAtTheTimeConstant) {
    ConnectionWriter(doc_)->deviceVersion = PackVersion(1, 0, 1, 0);
    device_.answer("chamber;1\r", "CHAMBER;1;\"Std\";STD;0.0020;30;30;0.80;1.00;0.00000E+00\r");
    device_.answer("chamber;2\r", "CHAMBER;2;\"Dark\";DRK;0.0020;30;30;0.80;1.00;0.00000E+00\r");
    ProjectParams params{};
    // Both covers start at 0.7, a value the line cannot deliver, so that the 1.0 expected below
    // must be set by the reader.
    params.cover[0] = params.cover[1] = 0.7f;
    ChamberDef standard{}, dark{};
    // A value of its own for the dark chamber: the short line brings no dfuRes, and only the
    // standard chamber gets 2.2 in its place, while the dark one keeps what the caller had.
    dark.dfuRes = 0.3;
    ASSERT_TRUE(commands_.ReadChamber(standard, 0, params));
    ASSERT_TRUE(commands_.ReadChamber(dark, 1, params));
    EXPECT_DOUBLE_EQ(standard.dfuRes, 2.2);
    EXPECT_DOUBLE_EQ(dark.dfuRes, 0.3);
    EXPECT_FLOAT_EQ(params.cover[0], 1.0f);
    EXPECT_FLOAT_EQ(params.cover[1], 1.0f);
}

TEST_F(CommandsTest, NewFirmwareChamberReadTakesTheLongLine) {
    ConnectionWriter(doc_)->deviceVersion = PackVersion(1, 0, 2, 0);
    device_.answer("chamber;4\r", "CHAMBER;4;\"Avg\";AVG;0.0030;20;40;0.50;1.50;1.00000E-02;0.80;1.250;0\r");
    ProjectParams params{};
    // Starts with an input assigned; the 0 at the end of the reply must take it away.
    params.ltInput[3] = 1;
    ChamberDef def{};
    ASSERT_TRUE(commands_.ReadChamber(def, 3, params));
    EXPECT_EQ(def.kind, ChamberAvg);
    EXPECT_DOUBLE_EQ(def.dfuRes, 1.25);
    EXPECT_FLOAT_EQ(params.cover[3], 0.8f);
    EXPECT_EQ(params.ltInput[3], kNoLtInput);
}

// ---- records ----

struct CountReplyCase {
    const char* name;
    std::string replies;  // what follows the confirmation
    bool ok;
    // The value the caller's count must have afterwards, with -1 for "not written".
    int count;
};

class RequestRecordsTest : public CommandsTest, public ::testing::WithParamInterface<CountReplyCase> {};

TEST_P(RequestRecordsTest, TheCountFollowsTheConfirmation) {
    CalendarTime from;
    from.year = 2026;
    from.month = 1;
    from.day = 2;
    from.hour = 3;
    from.minute = 4;
    from.second = 5;
    // The confirmation and the count are separate lines of one answer, so the command has to go on
    // reading after it has been confirmed.
    device_.answer("record;s;from;2026-01-02 03:04:05\r", "RECORD;S;FROM;2026-01-02 03:04:05\r" + GetParam().replies);
    int count = -1;
    EXPECT_EQ(commands_.RequestRecordsFrom(count, from), GetParam().ok);
    EXPECT_EQ(count, GetParam().count);
}

// The word Empty is a valid count of 0, and other lines before the count are skipped. "RECORD;17"
// is refused because the S is missing: that is the form of the answer to a plain "record" query.
// In the failing rows the count is left alone.
INSTANTIATE_TEST_SUITE_P(Replies, RequestRecordsTest,
                         ::testing::Values(CountReplyCase{"empty", "RECORD;S;Empty\r", true, 0},
                                           CountReplyCase{"seventeen", "RECORD;S;17\r", true, 17},
                                           CountReplyCase{"afterNoise", "DATA;x\rnoise\rRECORD;S;3\r", true, 3},
                                           CountReplyCase{"withoutS", "RECORD;17\r", false, -1},
                                           CountReplyCase{"noCount", "RECORD;S;\r", false, -1},
                                           CountReplyCase{"silence", "", false, -1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CommandsTest, AYearZeroRequestAsksFrom1980) {
    device_.answer("record;s;from;1980-01-01 00:00:01\r", "RECORD;S;FROM;1980-01-01 00:00:01\rRECORD;S;200\r");
    int count = 0;
    // A default CalendarTime has year 0, so it asks for everything from the fixed 1980 stamp on.
    EXPECT_TRUE(commands_.RequestRecordsFrom(count, CalendarTime{}));
    EXPECT_EQ(count, 200);
}

TEST_F(CommandsTest, AnUnconfirmedRequestReadsNoCount) {
    int count = -1;
    EXPECT_FALSE(commands_.RequestRecordsFrom(count, CalendarTime{}));
    EXPECT_EQ(count, -1);
    // The request is sent once and not repeated, unlike the queries. With no confirmation the
    // function returns before it looks for a count.
    EXPECT_EQ(device_.lines().size(), 1u);
}

TEST_F(CommandsTest, ReadRecordCountGivesUpAfterFifteenLines) {
    // These lines lack the S, so each one is read and passed over.
    for (int i = 0; i < 15; ++i) device_.feed("RECORD;17\r");
    device_.feed("RECORD;S;5\r");
    int count = -1;
    EXPECT_FALSE(commands_.ReadRecordCount(count, 8));
    // The limit keeps a talkative instrument from holding the reader for ever. What is behind it
    // stays in the input for the next reader, even a good count like this one.
    EXPECT_TRUE(device_.inputLeft());  // the sixteenth line is not read
    EXPECT_EQ(count, -1);
}

TEST_F(CommandsTest, CheckRecordsAcceptsACountOrEmptyAndTriesThreeTimes) {
    device_.answer("record\r", "RECORD;Empty\r");
    EXPECT_TRUE(commands_.CheckRecords());
    device_.answer("record\r", "RECORD;42\r");
    EXPECT_TRUE(commands_.CheckRecords());
    EXPECT_EQ(device_.lines().size(), 2u);

    // feed() puts the text into the input without tying it to a line, so only the first attempt
    // finds it and the other two meet silence.
    device_.feed("RECORD;X\r");  // a count that is no number, then silence
    EXPECT_FALSE(commands_.CheckRecords());
    // Two lines from the successful checks and three from the failed one.
    EXPECT_EQ(device_.lines().size(), 5u);
}

// ---- GetData ----

TEST_F(CommandsTest, GetDataDecodesTheStatusAndLeavesWhatChanged) {
    // The change is measured against lastMode, so MANUAL here makes the START of the reply count
    // as new.
    doc_.status.lastMode = ModeManual;
    device_.answer("data;s\r", kStatusReply);
    EXPECT_TRUE(commands_.GetData(0));
    EXPECT_EQ(doc_.status.mode, ModeStart);
    // Chamber 2 of the line is index 1 in the document.
    EXPECT_EQ(doc_.status.activeChamber, 1);
    EXPECT_TRUE(commands_.lastStatusChange.modeChanged);
    EXPECT_EQ(commands_.lastStatusChange.mode, ModeStart);
    EXPECT_TRUE(commands_.lastStatusChange.pumpChanged) << "the pump started";
    // One decoded status gives exactly one call to the views, with the status hint.
    EXPECT_EQ(hints_, std::vector<int>{HintStatus});
    EXPECT_EQ(commands_.dataBusy, 0);

    // the same status again: nothing changed for the caller, but the views are told
    doc_.status.lastMode = ModeStart;
    // An argument of 1 asks with "data" for the full line, 0 with "data;s" for the short one.
    device_.answer("data\r", kStatusReply);
    EXPECT_TRUE(commands_.GetData(1));
    EXPECT_FALSE(commands_.lastStatusChange.modeChanged);
    EXPECT_EQ(commands_.lastStatusChange.mode, ModeStart);
    EXPECT_FALSE(commands_.lastStatusChange.pumpChanged);
    EXPECT_EQ(hints_.size(), 2u);
    EXPECT_EQ(device_.lines(), (Lines{"data;s\r", "data\r"}));
}

TEST_F(CommandsTest, GetDataWithoutModeIsStillDecodedAndTraced) {
    ASSERT_TRUE(settings().WriteInt("Log", "Debug", 1));
    // The log has to be reset after the setting is written, so that it starts again with tracing
    // on.
    resetLogsForTest();
    // No MODE field follows the chamber. The reply is accepted all the same, and the chamber's
    // state is taken from it.
    device_.answer("data;s\r", "DATA;2026-01-01 10:00:00;S1;0.5;CH;2;CLOSE\r");
    EXPECT_TRUE(commands_.GetData(0));
    EXPECT_EQ(doc_.status.chamberState, ChamberClose);
    std::string log = traceLog();
    EXPECT_NE(log.find("CMainFrame::GetData - '2;CLOSE"), std::string::npos) << log;
    EXPECT_NE(log.find("CMainFrame::GetData - Out: 1"), std::string::npos) << log;
}

TEST_F(CommandsTest, GetDataFailsOnAnUndecodableOrMissingLine) {
    device_.answer("data;s\r", "DATA;garbage\r");
    EXPECT_FALSE(commands_.GetData(0));
    // The scripted answer is used up. One attempt per call gives the two lines below; unlike the
    // other queries, a status is not asked for again.
    EXPECT_FALSE(commands_.GetData(0));  // silence: one attempt only
    EXPECT_EQ(device_.lines().size(), 2u);
    EXPECT_TRUE(hints_.empty());
    // The busy count must come back to zero on failure too, or each later GetData would be turned
    // away as nested.
    EXPECT_EQ(commands_.dataBusy, 0);
}

TEST_F(CommandsTest, ANestedGetDataReturnsFalseWithoutSending) {
    // Starts as true, so that the false checked below can only come from the inner call.
    bool nested = true;
    // Runs from the view update, while the outer GetData is still busy. The inner call must return
    // at once, or the two would mix their lines and replies on the same link.
    onViews_ = [&] { nested = commands_.GetData(1); };
    device_.answer("data;s\r", kStatusReply);
    EXPECT_TRUE(commands_.GetData(0));
    EXPECT_FALSE(nested);
    EXPECT_EQ(device_.lines(), Lines{"data;s\r"});
}

TEST_F(CommandsTest, ANewDataLogMarksAFullDataLineWithoutSendingIt) {
    // The small log size makes a single data line enough to fill the log. The settings must be
    // written before the reset to take effect.
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 10));
    resetLogsForTest();
    link_.logging = true;
    // The count's reply brings a data line that fills the log: nothing but the mark may follow.
    device_.answer("record\r", "DATA;2026-01-01 09:59:00;S1;0.1;CH;1;OPEN\rRECORD;3\r");
    // The data line is logged on the way and then passed over, and the count behind it still
    // answers the query.
    EXPECT_TRUE(commands_.CheckRecords());
    EXPECT_EQ(device_.lines(), Lines{"record\r"});
    // A full log only leaves a mark, because sending a data query here would cut into the exchange
    // in progress. Whoever calls TakeFullDataRequest() later gets the mark and clears it in the
    // same step.
    EXPECT_TRUE(commands_.TakeFullDataRequest());
    EXPECT_FALSE(commands_.TakeFullDataRequest()) << "taken once";
}

}  // namespace
}  // namespace vrx
