// GCC 12 warns about std::function inside <regex> when built with the sanitizers; a false positive.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>

#include "sim/wire_text.h"
#include "sim_fixture.h"

namespace vrx::sim::test {
namespace {

// These pieces are joined into the reply patterns below. They check the shape only: month 99 would
// match kDate.
const std::string kDate = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
const std::string kReal = R"(-?\d+\.\d+)";
// Pins one digit before the point, five after it, a lower-case e and a two-digit exponent, as in
// 1.50000e-02.
const std::string kSci = R"(-?\d\.\d{5}e[+-]\d\d)";

struct QueryCase {
    const char* line;
    std::string form;  // regular expression of the whole reply, CR included
};

class InstrumentQueries : public SimTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(InstrumentQueries, AnswerInTheirLineForm) {
    // A new instrument for each case keeps the table free of order: no case sees settings left by
    // another.
    Instrument instrument(quickOptions());
    std::string reply = instrument.Handle(GetParam().line);
    // regex_match has to cover the whole reply, so an extra field or a missing CR fails. A "."
    // does not match CR, which keeps the ".*" in the last form within one line.
    EXPECT_TRUE(std::regex_match(reply, std::regex(GetParam().form))) << GetParam().line << " -> " << reply;
}

// An empty slot or chamber, such as sensor 4 or chamber 4, is still answered in full, with empty
// texts and default numbers. Chamber 1 is active at the start, so "data;s" may carry C1 values
// only, while "data" lists C1 to C3. The counts {21} and {6} fix the number of flags, so adding a
// flag to the status line means changing them here.
INSTANTIATE_TEST_SUITE_P(
    EveryQuery, InstrumentQueries,
    ::testing::Values(
        QueryCase{"info", R"(INFO;VRX-30C;1\.0\.2\.0;"VX0001";RTH;1\.1\.0\.3;"RVX0001"\r)"},
        QueryCase{"mode", "MODE;MANUAL\r"},
        QueryCase{"time", "TIME;" + kDate + "\r"},
        QueryCase{"record;time", "RECORD;TIME;" + kDate + "\r"},
        QueryCase{"cfgtime", "CFGTIME;" + kDate + "\r"},
        QueryCase{"project;id", "PROJECT;ID;\"Field 1\"\r"},
        QueryCase{"project;period;1", "PROJECT;PERIOD;1;0;1800\r"},
        QueryCase{"project;f;exact", "PROJECT;F;EXACT;ON\r"},
        QueryCase{"sensor;1", "SENSOR;1;\"LT 1\";\"Leaf temperature 1\";\"C\";1;-20\\.0;60\\.0;STD;2\\.500(;" + kSci + "){6}\r"},
        QueryCase{"sensor;9", "SENSOR;9;\"RTH/R PAR\";\"PAR radiation\";\"umol/m2\\*s\";0;-5;3000;STD;2\\.500(;" + kSci + "){6}\r"},
        QueryCase{"sensor;4", "SENSOR;4;\"\";\"\";\"\";0;0;0;STD;0\\.000(;" + kSci + "){6}\r"},
        QueryCase{"chamber;1", "CHAMBER;1;\"LC4 Standard\";STD;0\\.0020;30;30;0\\.80;1\\.00;1\\.50000e-02;1\\.00;2\\.200;1\r"},
        QueryCase{"chamber;3", "CHAMBER;3;\"LC4 Dark\";DRK;0\\.0020;30;30;0\\.80;1\\.00;0\\.00000e\\+00;1\\.00;0\\.000;0\r"},
        QueryCase{"chamber;4", "CHAMBER;4;\"\";STD;0\\.0020;30;30;0\\.80;1\\.00;0\\.00000e\\+00;1\\.00;0\\.000;0\r"},
        QueryCase{"record", "RECORD;Empty\r"},
        QueryCase{"+", "OK\r"},
        // Status lines: keyed fields after the time stamp, ending with a keyword (no ";" after it).
        QueryCase{"data;s", "DATA;" + kDate + "(;C1:[A-Za-z0-9]+;" + kReal + ")+(;S\\d+;" + kReal +
                                ")+(;F:[A-Z-]+;[01]){21}(;P:(RTH|FM|GA|JR|SLOW|FAST);[01]){6};T:CH;\\d+;X:GA;\"[^\"]*\";CH;1;OPEN;MODE;MANUAL\r"},
        QueryCase{"data", "DATA;" + kDate + "(;C1:\\w+;" + kReal + ")+(;C2:\\w+;" + kReal + ")+(;C3:\\w+;" + kReal +
                              ")+(;S\\d+;" + kReal + ")+(;F:[A-Z-]+;[01]){21}.*;MODE;MANUAL\r"}));

struct ConfirmCase {
    const char* line;
    const char* confirmation;
};

class InstrumentSettings : public SimTest, public ::testing::WithParamInterface<ConfirmCase> {};

// Confirmations repeat the command in upper case: the PC skips a reply identical to its own line as
// an echo, so a byte-exact copy would never be seen as the confirmation.
TEST_P(InstrumentSettings, AreConfirmedInUpperCase) {
    Instrument instrument(quickOptions());
    EXPECT_EQ(instrument.Handle(GetParam().line), GetParam().confirmation);
    // Guards the table as well: a case typed wholly in upper case would fail here, because its
    // confirmation could not be told from an echo.
    EXPECT_NE(std::string(GetParam().line) + "\r", GetParam().confirmation);
}

// The upper case covers quoted texts and exponents too, so "Beech 4" is confirmed as "BEECH 4".
// Chamber lines are accepted with or without their last three fields, and the confirmation has as
// many fields as the line sent. The record request is confirmed first and then answered in the
// same reply, here with Empty because a new instrument has stored nothing.
INSTANTIATE_TEST_SUITE_P(
    EverySetting, InstrumentSettings,
    ::testing::Values(
        ConfirmCase{"mode;START", "MODE;START\r"}, ConfirmCase{"mode;STOP", "MODE;STOP\r"},
        ConfirmCase{"mode;MANUAL", "MODE;MANUAL\r"}, ConfirmCase{"mode;INIT", "MODE;INIT\r"},
        ConfirmCase{"time;2026-03-04 05:06:07", "TIME;2026-03-04 05:06:07\r"},
        ConfirmCase{"project;id;\"Beech 4\"", "PROJECT;ID;\"BEECH 4\"\r"},
        ConfirmCase{"project;id;\"\"", "PROJECT;ID;\"\"\r"},
        ConfirmCase{"project;period;1;0;600", "PROJECT;PERIOD;1;0;600\r"},
        ConfirmCase{"project;f;exact;off", "PROJECT;F;EXACT;OFF\r"},
        ConfirmCase{"project;f;exact;on", "PROJECT;F;EXACT;ON\r"},
        ConfirmCase{"sensor;clear", "SENSOR;CLEAR\r"}, ConfirmCase{"sensor;clear;6", "SENSOR;CLEAR;6\r"},
        ConfirmCase{"sensor;9;\"\";\"\";\"\";1;0.0;2.5;STD;2.500;0.00000E+00;1.00000E+00;0.00000E+00;0.00000E+00;0.00000E+00;0.00000E+00",
                    "SENSOR;9;\"\";\"\";\"\";1;0.0;2.5;STD;2.500;0.00000E+00;1.00000E+00;0.00000E+00;0.00000E+00;0.00000E+00;0.00000E+00\r"},
        ConfirmCase{"chamber;2;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00;1.00;0.000;0",
                    "CHAMBER;2;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00;1.00;0.000;0\r"},
        ConfirmCase{"chamber;2;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00", "CHAMBER;2;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00\r"},
        ConfirmCase{"power;PUMP;on", "POWER;PUMP;ON\r"}, ConfirmCase{"power;ZERO;on", "POWER;ZERO;ON\r"},
        ConfirmCase{"power;J-HSHT;off", "POWER;J-HSHT;OFF\r"}, ConfirmCase{"ch;2;CLOSE", "CH;2;CLOSE\r"},
        ConfirmCase{"monitor;off", "MONITOR;OFF\r"}, ConfirmCase{"monitor;5", "MONITOR;5\r"},
        ConfirmCase{"record;s;from;1980-01-01 00:00:01", "RECORD;S;FROM;1980-01-01 00:00:01\rRECORD;S;Empty\r"}));

class InstrumentRejects : public SimTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(InstrumentRejects, IllFormedLinesWithError) {
    Instrument instrument(quickOptions());
    EXPECT_EQ(instrument.Handle(GetParam()), "ERROR\r") << GetParam();
}

// Long lines here are mostly valid ones with one spoiled field, which ties the error to that
// field's check: an unknown type XYZ or WET, a 16-character unit, five coefficients where six are
// needed. Slots and chambers are tried on both sides of their range, with 0 and with 24 or 5. The
// values 4e38 and 1e39 fit a double but exceed the 32-bit float limit of about 3.4e38, while 1e999
// overflows even a double.
INSTANTIATE_TEST_SUITE_P(
    BadLines, InstrumentRejects,
    ::testing::Values("mode;PAUSE", "sensor", "sensor;0", "sensor;24", "sensor;x", "sensor;clear;24", "chamber;5",
                      "chamber;0;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00", "time;2026-13-01 00:00:00",
                      "time;2026-01-01 00:00", "time;2026/01/01 00:00:00",
                      "project;id;\"0123456789012345678901234567890123\"", "project;id;noquotes",
                      "project;period;0", "project;period;1;0;0", "project;period;1;0;x", "project;f;exact;maybe",
                      "sensor;3;\"T1\";\"d\";\"u\";2;0.5;40;XYZ;2.5;0;1;0;0;0;0",
                      "sensor;3;\"T1\";\"d\";\"0123456789abcdef\";2;0.5;40;STD;2.5;0;1;0;0;0;0",
                      "sensor;3;\"T1\";\"d\";\"u\";2;0.5;40;STD;2.5;0;1;0;0;0",
                      "sensor;3;\"T1\";\"d\";\"u\";2;1e999;40;STD;2.5;0;1;0;0;0;0",  // no real it can store
                      "sensor;3;\"T1\";\"d\";\"u\";2;-4e38;4e38;STD;2.5;0;1;0;0;0;0",
                      "chamber;1;\"X\";STD;0.0020;30;30;0.80;1e39;0.00000E+00",
                      "chamber;1;\"X\";WET;0.0020;30;30;0.80;1.00;0.00000E+00",
                      "chamber;1;\"X\";STD;0.0020;30;30;0.80;1.00;0.00000E+00;1.00;0.000;9", "power;LASER;on",
                      "power;PUMP;maybe", "ch;5;OPEN", "ch;1;AJAR", "record;s;from;yesterday", "monitor;-1",
                      "monitor;", "xyz", "data;q", "info;1"));

class InstrumentTest : public SimTest {};

TEST_F(InstrumentTest, SettingsReadBackAsWritten) {
    Instrument instrument(quickOptions());
    // The name "T1;a" holds a semicolon, so the line survives only if fields are split with regard
    // to quotes. The numbers are written with the digits expected back, which allows a plain text
    // comparison.
    const std::string sensor =
        "sensor;3;\"T1;a\";\"Temp\";\"C\";2;0.50;40.00;COMP;5.000;1.00000e+00;2.00000e+00;0.00000e+00;0.00000e+00;0.00000e+00;-3.50000e-01";
    const std::string chamber = "chamber;4;\"LC Avg\";AVG;0.0030;20;40;0.70;1.10;1.00000e-02;0.90;2.100;3";
    // All five settings are written before the first is read back, so one that overwrote another
    // would show.
    for (const std::string& line : {sensor, chamber, std::string("project;id;\"Beech 4\""),
                                    std::string("project;period;1;0;600"), std::string("project;f;exact;off")})
        ASSERT_EQ(instrument.Handle(line), upperCase(line) + "\r");
    // substr(6) cuts off "sensor" and keeps the rest from the first semicolon. Only the keyword
    // may come back in upper case: the confirmation shouts "TEMP", but the stored text must still
    // be "Temp".
    EXPECT_EQ(instrument.Handle("sensor;3"), "SENSOR" + sensor.substr(6) + "\r");
    EXPECT_EQ(instrument.Handle("chamber;4"), "CHAMBER" + chamber.substr(7) + "\r");
    EXPECT_EQ(instrument.Handle("project;id"), "PROJECT;ID;\"Beech 4\"\r");
    EXPECT_EQ(instrument.Handle("project;period;1"), "PROJECT;PERIOD;1;0;600\r");
    EXPECT_EQ(instrument.Handle("project;f;exact"), "PROJECT;F;EXACT;OFF\r");
}

TEST_F(InstrumentTest, ClearingEmptiesSensorSlots) {
    Instrument instrument(quickOptions());
    instrument.Handle("sensor;clear;1");
    // 20 characters reach exactly through the 0 after the three empty texts. Slot 2 is looked at
    // next to show that clearing one slot leaves its neighbour alone.
    EXPECT_EQ(instrument.Handle("sensor;1").substr(0, 20), "SENSOR;1;\"\";\"\";\"\";0;");
    EXPECT_EQ(instrument.Handle("sensor;2").substr(0, 14), "SENSOR;2;\"LT 2");
    instrument.Handle("sensor;clear");
    // The empty texts must follow the slot number directly: "SENSOR;" and "1;" take 9 characters,
    // and slots from 10 on take one more, hence 9 + (slot > 9).
    for (int slot = 1; slot <= kSlotCount; ++slot)
        EXPECT_EQ(instrument.Handle("sensor;" + std::to_string(slot)).find("\"\";\"\";\"\""), std::size_t(9 + (slot > 9)))
            << slot;
}

TEST_F(InstrumentTest, RejectedSettingChangesNothing) {
    Instrument instrument(quickOptions());
    std::string before = instrument.Handle("sensor;1");
    // Only the type XYZ is wrong, and it comes after a valid name and limits. An instrument that
    // stored fields while still reading them would leave "T1" behind.
    instrument.Handle("sensor;1;\"T1\";\"d\";\"u\";2;0.5;40;XYZ;2.5;0;1;0;0;0;0");
    EXPECT_EQ(instrument.Handle("sensor;1"), before);
}

TEST_F(InstrumentTest, ConfigurationTimeMovesWithEveryConfigurationChange) {
    const char* changes[] = {"project;id;\"B\"",
                             "project;period;1;0;900",
                             "project;f;exact;off",
                             "sensor;clear;2",
                             "sensor;clear",
                             "sensor;2;\"T\";\"d\";\"u\";1;0.0;1.0;STD;2.500;0;1;0;0;0;0",
                             "chamber;4;\"X\";STD;0.0020;30;30;0.80;1.00;0.00000E+00"};
    // These run first, against the time read at the start: mode, power and chamber commands and
    // plain queries must not count as configuration.
    const char* others[] = {"mode;START", "mode;STOP", "data", "info", "power;PUMP;on", "ch;2;OPEN", "project;id"};
    Instrument instrument(quickOptions());
    std::string last = instrument.Handle("cfgtime");
    for (const char* line : others) {
        advanceSeconds(5);
        instrument.Handle(line);
        EXPECT_EQ(instrument.Handle("cfgtime"), last) << line;
    }
    for (const char* line : changes) {
        // Times are shown in whole seconds, so without this step a change in the same second would
        // look like no change.
        advanceSeconds(5);
        instrument.Handle(line);
        std::string now = instrument.Handle("cfgtime");
        // The stamp comes from the instrument's own clock, and no time is advanced between the
        // change and this check, so the two must be equal. Clearing all sensors counts even though
        // slot 2 is already empty.
        EXPECT_EQ(now, "CFGTIME;" + formatDateTime(instrument.instrumentTime()) + "\r") << line;
        EXPECT_NE(now, last) << line;
        last = now;
    }
}

TEST_F(InstrumentTest, StartsInInitForTheConfiguredSeconds) {
    InstrumentOptions o = quickOptions();
    o.initSeconds = 4;
    Instrument instrument(o);
    EXPECT_EQ(instrument.Handle("mode"), "MODE;INIT\r");
    EXPECT_NE(instrument.Handle("data;s").find(";F:SGA-W;1;"), std::string::npos) << "analyzer warms up";
    // After 3 of the 4 seconds it is still INIT; the next second reaches the limit exactly and
    // ends it.
    advanceSeconds(3);
    EXPECT_EQ(instrument.Handle("mode"), "MODE;INIT\r");
    advanceSeconds(1);
    EXPECT_EQ(instrument.Handle("mode"), "MODE;MANUAL\r");
    EXPECT_NE(instrument.Handle("data;s").find(";F:SGA-W;0;"), std::string::npos);
    instrument.Handle("mode;INIT");  // reinitialises
    EXPECT_EQ(instrument.Handle("mode"), "MODE;INIT\r");
    // The command starts the full 4 seconds again, counted from its arrival and not from
    // construction.
    advanceSeconds(4);
    EXPECT_EQ(instrument.Handle("mode"), "MODE;MANUAL\r");
}

TEST_F(InstrumentTest, KeepsItsOwnClock) {
    InstrumentOptions o = quickOptions();
    o.clockOffset = -90;
    Instrument instrument(o);
    // The offset is added to the real time, so -90 makes the instrument run 90 seconds behind.
    EXPECT_EQ(instrument.Handle("time"), "TIME;" + formatDateTime(clock.fake.Now() - 90) + "\r");
    instrument.Handle("time;2027-02-03 04:05:06");
    // Setting the time replaces the offset but does not stop the clock: 04:05:06 plus 7 seconds
    // reads 04:05:13.
    advanceSeconds(7);
    EXPECT_EQ(instrument.Handle("time"), "TIME;2027-02-03 04:05:13\r");
}

TEST_F(InstrumentTest, OlderFirmwareSpeaksTheShortChamberLineAndOldKeywords) {
    InstrumentOptions o = quickOptions();
    o.firmware = "1.0.1.0";
    Instrument instrument(o);
    EXPECT_EQ(instrument.Handle("info").substr(0, 22), "INFO;VRX-30C;1.0.1.0;\"");
    // The short line ends after the tenth field; the three that newer firmware adds are left out,
    // not sent as zeros.
    EXPECT_EQ(instrument.Handle("chamber;1"), "CHAMBER;1;\"LC4 Standard\";STD;0.0020;30;30;0.80;1.00;1.50000e-02\r");
    // A long line is accepted, its extra fields ignored.
    instrument.Handle("chamber;1;\"LC4 Standard\";STD;0.0020;30;30;0.80;1.00;1.50000e-02;0.50;9.000;4");
    EXPECT_EQ(instrument.Handle("chamber;1"), "CHAMBER;1;\"LC4 Standard\";STD;0.0020;30;30;0.80;1.00;1.50000e-02\r");
    std::string data = instrument.Handle("data");
    // The semicolons on both sides make this match the whole keyword, so DRSP cannot pass for RSP.
    EXPECT_NE(data.find(";C3:RSP;"), std::string::npos);
    EXPECT_NE(data.find(";C3:BPHS;"), std::string::npos);
    EXPECT_EQ(data.find(";C3:DRSP;"), std::string::npos);
}

TEST_F(InstrumentTest, WithoutRthUnit) {
    InstrumentOptions o = quickOptions();
    o.rth = false;
    Instrument instrument(o);
    // The unit's name, version and serial fields disappear altogether, and the line ends after the
    // instrument's own serial.
    EXPECT_EQ(instrument.Handle("info"), "INFO;VRX-30C;1.0.2.0;\"VX0001\"\r");
    std::string data = instrument.Handle("data;s");
    EXPECT_EQ(data.find(";S9;"), std::string::npos);
    // Its flags stay in the line with the value 0, unlike its sensor values, which are left out.
    EXPECT_NE(data.find(";F:RTH;0;"), std::string::npos);
    EXPECT_NE(data.find(";P:RTH;0;"), std::string::npos);
    EXPECT_NE(data.find(";S16;"), std::string::npos) << "the instrument's own channels stay";
}

TEST_F(InstrumentTest, ManualModeFollowsChamberAndPumpCommands) {
    Instrument instrument(quickOptions());
    EXPECT_NE(instrument.Handle("data;s").find(";F:PUMP;0;"), std::string::npos);
    instrument.Handle("power;PUMP;on");
    // One command selects chamber 3 and closes it. From then on the short line carries C3 values
    // in place of C1.
    instrument.Handle("ch;3;CLOSE");
    std::string data = instrument.Handle("data;s");
    EXPECT_NE(data.find(";F:PUMP;1;"), std::string::npos);
    EXPECT_NE(data.find(";CH;3;CLOSE;MODE;MANUAL\r"), std::string::npos);
    EXPECT_NE(data.find(";C3:DRSP;"), std::string::npos) << "the short line carries the active chamber";
    EXPECT_EQ(data.find(";C1:"), std::string::npos);
}

TEST_F(InstrumentTest, AnalyzerSwitchedOffReportsNoGasValues) {
    Instrument instrument(quickOptions());
    instrument.Handle("power;GA;off");
    std::string data = instrument.Handle("data");
    EXPECT_NE(data.find(";F:GA;0;"), std::string::npos);
    EXPECT_NE(data.find("X:GA;\"OFF\""), std::string::npos);
    // The search has no chamber number, so a value whose key starts with CO2 would be found for
    // any chamber. The C1:AF check then shows that the chamber's other values are still sent.
    EXPECT_EQ(data.find(":CO2"), std::string::npos);
    EXPECT_NE(data.find(";C1:AF;"), std::string::npos);
}

TEST_F(InstrumentTest, ZeroingWarmsTheAnalyzerUpForAWhile) {
    Instrument instrument(quickOptions());
    instrument.Handle("power;ZERO;on");
    EXPECT_NE(instrument.Handle("data;s").find(";F:SGA-W;1;"), std::string::npos);
    // Thirty seconds is an upper bound: a shorter warm-up would pass too.
    advanceSeconds(30);
    EXPECT_NE(instrument.Handle("data;s").find(";F:SGA-W;0;"), std::string::npos);
}

TEST_F(InstrumentTest, MonitorSendsStatusLinesOnItsOwn) {
    Instrument instrument(quickOptions());
    EXPECT_EQ(instrument.Poll(), "");
    instrument.Handle("monitor;2");
    // The interval counts from the command, so nothing is due after 1 second and one line after 2.
    advanceSeconds(1);
    EXPECT_EQ(instrument.Poll(), "");
    advanceSeconds(1);
    EXPECT_EQ(instrument.Poll().substr(0, 5), "DATA;");
    // A line that is due is handed out once; polling again at the same moment must not repeat it.
    EXPECT_EQ(instrument.Poll(), "");
    instrument.Handle("monitor;off");
    // Ten seconds would be five intervals, so a monitor still running would show here.
    advanceSeconds(10);
    EXPECT_EQ(instrument.Poll(), "");
}

TEST(FirmwareVersion, PacksFourNumbers) {
    std::uint32_t v = 0;
    EXPECT_TRUE(parseFirmware("1.0.2.0", v));
    EXPECT_EQ(v, 0x01000200u);
    EXPECT_TRUE(parseFirmware("2.10.255.7", v));
    EXPECT_EQ(v, 0x020AFF07u);
    for (const char* bad : {"1.0.2", "1.0.2.0.1", "1.0.256.0", "a.b.c.d", "1.-1.2.0", "", "1.0.2.0x"})
        EXPECT_FALSE(parseFirmware(bad, v)) << bad;
}

TEST(WireText, DateTimesRoundTripInLocalTime) {
    std::time_t t = 0;
    ASSERT_TRUE(parseDateTime("2026-07-08 09:10:11", t));
    EXPECT_EQ(formatDateTime(t), "2026-07-08 09:10:11");
    // 30 February has the right form but no such day exists; mktime alone would turn it into 2
    // March. The 1960 date is refused although it is a real one, as it lies before the 1970 epoch.
    for (const char* bad : {"2026-07-08", "2026-07-08 09:10", "2026-07-08T09:10:11", "2026-02-30x", "2026-02-30 00:00:00", "1960-01-01 00:00:00"})
        EXPECT_FALSE(parseDateTime(bad, t)) << bad;
}

TEST(WireText, QuotedTextsKeepTheirSemicolons) {
    auto f = splitFields("sensor;3;\"a;b\";\"\";4");
    // Splitting at each semicolon would give six fields, not five. The quotes stay in the fields,
    // so an empty text is still two characters long.
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[2], "\"a;b\"");
    EXPECT_EQ(f[3], "\"\"");
}

}  // namespace
}  // namespace vrx::sim::test
