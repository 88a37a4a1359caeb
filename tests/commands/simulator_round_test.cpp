// Every command against the simulated instrument wired in-process: what the program writes, the
// instrument keeps, and the program reads back the same, field for field, in both chamber forms.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "connection/connection_writer.h"
#include "definition_expectations.h"
#include "records/vocabulary.h"
#include "commands/device_commands.h"
#include "commands/command_identification.h"
#include "commands/reply_parsing.h"
#include "records/record_cells.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "test_support.h"

namespace vrx {
namespace {

// How many records the simulated instrument holds at the start. RecordsAndStatus expects exactly
// this number to be announced, received and stored.
constexpr std::size_t kHistory = 40;

// Shared by the fixture and the radio name test, which adds its own name and address to the
// result. The interval of 600 seconds is also the upper bound ModeAndClock puts on the next record
// time, so the two must change together.
sim::InstrumentOptions instrumentWith(const std::string& firmware) {
    sim::InstrumentOptions o;
    o.initSeconds = 0;
    o.firmware = firmware;
    o.history = kHistory;
    o.interval = 600;
    return o;
}

// One instrument, wired directly; the fake clock stands at a fixed moment.
class SimulatorRound : public ::testing::TestWithParam<const char*> {
protected:
    // Opens the link and stores the reported firmware version in the document, where the chamber
    // test looks it up to choose its expectations. The asserts are fatal, so googletest skips the
    // test body when the instrument can't be reached or its reply can't be parsed.
    void SetUp() override {
        ASSERT_TRUE(link_.OpenLink(1));
        char info[kReplyBufferSize];
        ASSERT_TRUE(commands_.GetInfo(info, sizeof info));
        const char* cursor = info;
        char name[32], id[32];
        ASSERT_TRUE(ParseModuleInfo(cursor, name, id, ConnectionWriter(doc_)->deviceVersion));
    }

    // The order of these members matters: C++ constructs them as declared, and the endpoint,
    // device, link and commands are each built from members above them. Moving one above what it
    // uses would hand it an object that isn't constructed yet.
    test::ScopedDataDir dataDir_;
    test::ScopedFakeClock clock_;
    sim::RadioModem modem_{{instrumentWith(GetParam())}};
    sim::Endpoint endpoint_{modem_, sim::FaultOptions{}};
    sim::SimSerialDevice device_{endpoint_};
    CProjectDoc doc_;
    CPacketLink link_{device_, doc_.selection, clock_.fake};
    CDeviceCommands commands_{link_, doc_, clock_.fake};
};

INSTANTIATE_TEST_SUITE_P(Firmware, SimulatorRound, ::testing::Values("1.0.2.0", "1.0.1.0"),
                         [](const auto& info) { return std::string(info.param[4] == '2' ? "long" : "short") + "ChamberLine"; });

TEST_P(SimulatorRound, Identification) {
    char info[kReplyBufferSize];
    ASSERT_TRUE(commands_.GetInfo(info, sizeof info));
    const char* cursor = info;
    char name[32], id[32];
    std::uint32_t version = 0;
    ASSERT_TRUE(ParseModuleInfo(cursor, name, id, version));
    EXPECT_STREQ(name, "VRX-30C");
    EXPECT_EQ(version, std::string(GetParam()) == "1.0.2.0" ? PackVersion(1, 0, 2, 0) : PackVersion(1, 0, 1, 0));
    EXPECT_FALSE(IsNewerFirmware(version));
    EXPECT_GT(std::strlen(id), 0u);
    // The first parse leaves the cursor at the next module in the same reply, so a null here would
    // mean that only one module was reported. The second parse goes on from there and checks just
    // the "RTH" prefix of the name.
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(ParseModuleInfo(cursor, name, id, version));
    EXPECT_EQ(std::strncmp(name, "RTH", 3), 0);

    EXPECT_TRUE(commands_.SetMonitor(0));
    EXPECT_TRUE(commands_.CheckRecords());
}

TEST_P(SimulatorRound, ModeAndClock) {
    int mode = -1;
    ASSERT_TRUE(commands_.GetMode(mode));
    EXPECT_EQ(mode, ModeManual);
    // Each mode differs from the one before it, beginning from the manual mode just read, so a
    // SetMode that had no effect would show in the read back.
    for (int wanted : {ModeStart, ModeStop, ModeManual}) {
        EXPECT_TRUE(commands_.SetMode(wanted));
        ASSERT_TRUE(commands_.GetMode(mode));
        EXPECT_EQ(mode, wanted);
    }

    EXPECT_TRUE(commands_.SetClock());
    CalendarTime t;
    ASSERT_TRUE(commands_.GetClock(t));
    LocalTime now = clock().Local();
    EXPECT_EQ(t.year, now.year);
    EXPECT_EQ(t.month, now.month);
    EXPECT_EQ(t.day, now.day);
    EXPECT_EQ(t.hour, now.hour);
    EXPECT_EQ(t.minute, now.minute);
    EXPECT_NEAR(t.second, now.second, 1);

    ASSERT_TRUE(commands_.SetMode(ModeStart));
    CalendarTime next;
    ASSERT_TRUE(commands_.GetNextRecordTime(next));
    // std::tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11. The
    // -1 in tm_isdst lets mktime work out whether daylight saving time applies.
    std::tm tm{};
    tm.tm_year = next.year - 1900;
    tm.tm_mon = next.month - 1;
    tm.tm_mday = next.day;
    tm.tm_hour = next.hour;
    tm.tm_min = next.minute;
    tm.tm_sec = next.second;
    tm.tm_isdst = -1;
    std::time_t due = std::mktime(&tm);
    // In whole seconds the due time may lie from now up to one interval of 600 seconds ahead, both
    // ends included.
    EXPECT_GT(due, clock().Now() - 1);
    EXPECT_LE(due, clock().Now() + 600);
}

TEST_P(SimulatorRound, ProjectSettings) {
    doc_.nameCache = "Oak canopy";
    ASSERT_TRUE(commands_.SetProjectId());
    char name[32];
    ASSERT_TRUE(commands_.GetProjectId(name));
    EXPECT_STREQ(name, "Oak canopy");

    RecordTime configured{};
    ASSERT_TRUE(commands_.GetConfigTime(configured));
    EXPECT_GE(configured.year, 2026);

    ProjectParams params{};
    // Differs from the 600 the instrument started with, so reading 900 back proves that the write
    // arrived.
    params.interval = 900;
    ASSERT_TRUE(commands_.SetPeriod(params, 0));
    int first = -1, interval = -1;
    ASSERT_TRUE(commands_.GetPeriod(0, first, interval));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(interval, 900);

    for (std::uint32_t exact : {0u, 1u}) {
        params.exactTime = exact;
        ASSERT_TRUE(commands_.SetExactTime(params));
        // Neither of the tested values, so the comparison passes only if GetExactTime really fills
        // the field.
        params.exactTime = 7;
        ASSERT_TRUE(commands_.GetExactTime(params));
        EXPECT_EQ(params.exactTime, exact);
    }

    // The result isn't checked here; the effect is shown by what follows, as both the project name
    // and sensor slot 0 must read back empty.
    commands_.ClearSensors();
    ASSERT_TRUE(commands_.GetProjectId(name));
    EXPECT_STREQ(name, "");
    SensorDef s{};
    ASSERT_TRUE(commands_.ReadSensor(s, 0));
    EXPECT_STREQ(s.id, "");
}

TEST_P(SimulatorRound, SensorsAreKeptFieldForField) {
    for (int slot = 0; slot < kSlots; ++slot) {
        SensorDef s{};
        EXPECT_TRUE(commands_.ReadSensor(s, slot)) << "slot " << slot;
    }

    SensorDef written{};
    // The semicolon is deliberate: it also separates fields in the instrument's replies, as in
    // "RECORD;", and an id containing one must still come back whole.
    std::strcpy(written.id, "S4 Leaf; clip");
    std::strcpy(written.description, "Clip-on leaf thermistor");
    std::strcpy(written.units, "degC");
    written.decimals = 2;
    written.minimum = -5.25;
    written.maximum = 45.5;
    written.mode = SensorModeAvg;
    written.maxVolts = 5.0;
    // Zeros between nonzero values and a very small last coefficient check that positions and
    // magnitudes both survive the trip.
    const double coefs[6] = {-12.5, 25.0, 0.125, 0, 0, 1.5e-6};
    std::memcpy(written.coef, coefs, sizeof coefs);
    ASSERT_TRUE(commands_.WriteSensor(&written, 3));
    SensorDef read{};
    ASSERT_TRUE(commands_.ReadSensor(read, 3));
    test::expectSameSensor(read, written);

    // "=" and "Plug and Play" are the instrument's own: nothing is sent, the slot keeps its sensor.
    SensorDef own{};
    std::strcpy(own.id, "=S4 Other");
    EXPECT_TRUE(commands_.WriteSensor(&own, 3));
    std::strcpy(own.id, "Plug and Play");
    EXPECT_TRUE(commands_.WriteSensor(&own, 3));
    ASSERT_TRUE(commands_.ReadSensor(read, 3));
    EXPECT_STREQ(read.id, "S4 Leaf; clip");

    // A null definition clears the slot, so the id must come back empty.
    ASSERT_TRUE(commands_.WriteSensor(nullptr, 3));
    ASSERT_TRUE(commands_.ReadSensor(read, 3));
    EXPECT_STREQ(read.id, "");

    ASSERT_TRUE(commands_.WriteSensor(nullptr, 8));  // the RTH radiation slot's default sensor
    ASSERT_TRUE(commands_.ReadSensor(read, 8));
    EXPECT_STREQ(read.id, "");
    EXPECT_EQ(read.decimals, 1);
    EXPECT_DOUBLE_EQ(read.minimum, 0.0);
    EXPECT_DOUBLE_EQ(read.maximum, 2.5);
    EXPECT_EQ(read.mode, SensorModeStd);
    EXPECT_DOUBLE_EQ(read.maxVolts, 2.5);
    EXPECT_DOUBLE_EQ(read.coef[0], 0.0);
    EXPECT_DOUBLE_EQ(read.coef[1], 1.0);
}

TEST_P(SimulatorRound, ChambersAreKeptInTheFirmwaresLineForm) {
    // Taken from the version SetUp stored, not from the test parameter.
    const bool longLine = UsesLongChamberLine(doc_.connection().deviceVersion);
    ProjectParams params{};
    for (int c = 0; c < kChambers; ++c) {
        ChamberDef def{};
        EXPECT_TRUE(commands_.ReadChamber(def, c, params)) << "chamber " << c;
    }

    ChamberDef written{};
    std::strcpy(written.name, "LC Conifer");
    written.kind = ChamberAvg;
    written.square = 0.0035;
    written.tOpen = 45;
    written.tClose = 25;
    written.flowMin = 0.55;
    written.flowMax = 1.25;
    written.tau = 2.5e-2;
    written.dfuRes = 1.875;
    // Cover and light input belong to the project parameters, indexed by chamber, and not to
    // ChamberDef. WriteChamber and ReadChamber therefore take both structures.
    params.cover[3] = 0.7f;
    params.ltInput[3] = 4;
    ASSERT_TRUE(commands_.WriteChamber(&written, 3, params));

    ChamberDef read{};
    ProjectParams readParams{};
    // A marker that differs from the 4 written above: the long line must replace it, while the
    // short line must leave it alone.
    readParams.ltInput[3] = 9;
    ASSERT_TRUE(commands_.ReadChamber(read, 3, readParams));
    test::expectSameShortChamber(read, written);
    if (longLine) {
        EXPECT_FLOAT_EQ(readParams.cover[3], 0.7f);
        EXPECT_DOUBLE_EQ(read.dfuRes, written.dfuRes);
        EXPECT_EQ(readParams.ltInput[3], 4);
    } else {
        // The short line doesn't carry these values, so cover and dfuRes read back as 1.0 and 2.2
        // instead of the 0.7 and 1.875 written, and the marker 9 stays.
        EXPECT_FLOAT_EQ(readParams.cover[3], 1.0f);
        EXPECT_DOUBLE_EQ(read.dfuRes, 2.2);
        EXPECT_EQ(readParams.ltInput[3], 9);
    }

    ASSERT_TRUE(commands_.WriteChamber(nullptr, 3, params));
    ASSERT_TRUE(commands_.ReadChamber(read, 3, readParams));
    EXPECT_STREQ(read.name, "");
    // A cleared chamber reads back with a default area, not zero.
    EXPECT_DOUBLE_EQ(read.square, 0.002);
    if (longLine) {
        EXPECT_EQ(readParams.ltInput[3], kNoLtInput);
    }
}

TEST_P(SimulatorRound, RecordsAndStatus) {
    doc_.setPath(dataDir_.file("round.phj"));
    ASSERT_EQ(doc_.save(), FileOk);  // downloaded records are stored only in an open project
    int count = -1;
    // A default CalendarTime asks for the whole history. The call yields only the count; the
    // records follow as separate packets, which the loop takes from the link before another
    // command uses it.
    ASSERT_TRUE(commands_.RequestRecordsFrom(count, CalendarTime{}));
    EXPECT_EQ(count, int(kHistory));
    char line[kReplyBufferSize];
    int decodedRecords = 0;
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(link_.RecvPacket(line)) << i;
        const char* data = std::strstr(line, "RECORD;");
        ASSERT_NE(data, nullptr) << line;
        // Skips the seven characters of "RECORD;" so that AddData gets only the fields, and counts
        // the records it reports as stored.
        decodedRecords += doc_.AddData(data + 7).stored();
    }
    EXPECT_EQ(decodedRecords, count);
    EXPECT_EQ(int(doc_.records.size()), count);

    // nothing newer than the last record
    CalendarTime after;
    after.year = doc_.lastTime.year;
    after.month = doc_.lastTime.month;
    after.day = doc_.lastTime.day;
    after.hour = doc_.lastTime.hour;
    after.minute = doc_.lastTime.minute;
    after.second = std::uint16_t(doc_.lastTime.second + 1);
    ASSERT_TRUE(commands_.RequestRecordsFrom(count, after));
    EXPECT_EQ(count, 0);

    ASSERT_TRUE(commands_.GetData(0));
    EXPECT_EQ(doc_.status.mode, ModeManual);
    ASSERT_TRUE(commands_.SetPower(PowerPump, true));
    ASSERT_TRUE(commands_.SetChamber(2, ChamberClose));
    ASSERT_TRUE(commands_.GetData(1));
    EXPECT_EQ(*flagAddress(doc_.current, FlagPump), 1);
    // SetChamber was given 2 but the status reports 1: the command numbers chambers from one, the
    // status from zero.
    EXPECT_EQ(doc_.status.activeChamber, 1);
    EXPECT_EQ(doc_.status.chamberState, ChamberClose);
    ASSERT_TRUE(commands_.SetPower(PowerZero, true));
}

// The sample installation's instruments are named like these: the dashed name must reach its
// instrument through the radio modem, with line noise in front of every reply.
TEST(RadioNames, ADashedNameReachesItsInstrumentThroughNoise) {
    test::ScopedDataDir dataDir;
    test::ScopedFakeClock clock;
    sim::InstrumentOptions a1 = instrumentWith("1.0.2.0"), b2 = instrumentWith("1.0.2.0");
    a1.name = "unit-a1";
    a1.address = 0x1A;
    b2.name = "unit-b2";
    b2.address = 0x1B;
    // Names and addresses are set before this line because the modem is built from these options.
    // With two instruments on it, the selection below has to pick out the right one.
    sim::RadioModem modem{{a1, b2}};
    sim::FaultOptions faults;
    faults.noiseBytes = 3;
    sim::Endpoint endpoint{modem, faults};
    sim::SimSerialDevice device{endpoint};
    CProjectDoc doc;
    std::string why;
    // The selection needs both the name and the address of the first instrument, and gets them
    // before the link is opened.
    ASSERT_TRUE(setDeviceName(doc.selection, "unit-a1", why)) << why;
    doc.selection.deviceAddress = 0x1A;
    CPacketLink link{device, doc.selection, clock.fake};
    CDeviceCommands commands{link, doc, clock.fake};
    ASSERT_TRUE(link.OpenLink(1));
    int mode = -1;
    ASSERT_TRUE(commands.GetMode(mode));
    EXPECT_EQ(mode, ModeManual);
    EXPECT_TRUE(commands.SetMode(ModeStop));
    ASSERT_TRUE(commands.GetMode(mode));
    EXPECT_EQ(mode, ModeStop);
}

}  // namespace
}  // namespace vrx
