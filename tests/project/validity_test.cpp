/*
 * Checks how the readings of a record are judged: which cells evaluateRecord marks invalid and
 * what decimals it gives them, when a stored flag counts as a fault or as confirmed, and which
 * text and alarm state a category gets. The evaluation tests share a fixture with a zeroed record,
 * project parameters and references; a test fills these, evaluates, then reads the marks back from
 * the same record. The fault and alarm rules are driven by tables, with each row starting from a
 * fresh record that holds just its listed flags.
 */
#include "project/validity.h"

#include <gtest/gtest.h>
#include <string>

#include "records/record_cells.h"
#include "records/sensor_ids.h"
#include "project_fixture.h"
#include "test_support.h"

namespace vrx {
namespace {

// GoogleTest builds a new fixture for each test, so nothing carries over between tests. Within one
// test the record does persist, and a second evaluateRecord call sees the marks left by the first.
class EvaluationTest : public ::testing::Test {
protected:
    // A new project's slots from S9 on carry their default sensor IDs.
    EvaluationTest() {
        for (int slot = 8; slot < kSlots; ++slot) setField(params.slotId[slot], defaultSlotId(slot));
    }
    test::TestReferences refs;
    ProjectParams params{};
    DataRecord r{};

    // The address is null for keywords a record does not store, such as FlagHsht, so pass stored
    // flags here.
    void setFlag(int keyword, int v) { *flagAddress(r, keyword) = v; }
    void assignSlot(int slot, const char* id) { setField(params.slotId[slot], id); }
    void assignChamber(int chamber, const char* type) { setField(params.chamberType[chamber], type); }
    // Takes the zero-based chamber and the display column, which differs from the index into
    // chamber[].cell: column 8 is cell[2]. Both must be in range, because the address is
    // dereferenced unchecked.
    const DataValue& cell(int chamber, int column) { return *cellAddress(r, chamber, column); }
};

TEST_F(EvaluationTest, ValuePinnedAtARangeEndIsInvalid) {
    assignSlot(0, "PT100");
    refs.addSensor("PT100", 3, -40, 60);
    struct Case {
        double value;
        int invalid;
    };
    // Nearly touching the end counts as pinned: 59.999995 is 0.000005 below 60 and invalid, while
    // 59.9999 is 0.0001 below and valid. The tolerance therefore lies between these two distances.
    for (Case c : {Case{60.0, 1}, Case{-40.0, 1}, Case{59.999995, 1}, Case{59.9999, 0}, Case{12.0, 0}}) {
        // The cell starts with 0 decimals, so the 3 expected below must come from the sensor
        // definition.
        r.slot[0] = DataValue{c.value, 0, 0};
        evaluateRecord(params, &refs, r);
        EXPECT_EQ(r.slot[0].invalid, c.invalid) << c.value;
        EXPECT_EQ(r.slot[0].decimals, 3);
    }
}

TEST_F(EvaluationTest, SensorMissingFromTheDatabaseLeavesTheCellAsItWas) {
    assignSlot(0, "PT100");
    r.slot[0] = DataValue{60.0, 4, 0};
    evaluateRecord(params, &refs, r);
    EXPECT_EQ(r.slot[0].invalid, 0);
    EXPECT_EQ(r.slot[0].decimals, 4);
    // The second pass starts from a set mark, which shows that evaluation without a definition
    // neither sets nor clears it.
    r.slot[0].invalid = 1;
    evaluateRecord(params, &refs, r);
    EXPECT_EQ(r.slot[0].invalid, 1);
}

// For this radiation sensor the lower end is an ordinary reading in the dark, unlike the -40 of
// PT100 above. The upper end still invalidates, as 2500 shows.
TEST_F(EvaluationTest, DarknessAtTheRadiationMinimumIsValid) {
    refs.addSensor("RTH/R PAR", 0, -0.2, 2500);
    r.slot[8].value = -0.2;
    evaluateRecord(params, &refs, r);
    EXPECT_EQ(r.slot[8].invalid, 0);
    r.slot[8].value = 2500;
    evaluateRecord(params, &refs, r);
    EXPECT_EQ(r.slot[8].invalid, 1);
}

// With FlagRthFan set, a zero FlagRthMfan means a stopped fan. The first half defines no sensors,
// so the invalid marks can come from the flags alone; the second half has the fan running and lets
// a pinned humidity spread to the two derived slots.
TEST_F(EvaluationTest, StoppedRthFanInvalidatesAirReadingsAndTheirDependants) {
    assignSlot(21, "RTH/VPD");
    assignSlot(22, "RTH/DEW");
    setFlag(FlagRth, 1);
    setFlag(FlagRthFan, 1);
    setFlag(FlagRthMfan, 0);
    evaluateRecord(params, &refs, r);
    for (int slot : {9, 10, 21, 22}) EXPECT_EQ(r.slot[slot].invalid, 1) << slot;

    // A fresh record is needed because slot 9 has no sensor definition and would keep the mark
    // from the first half. This also zeroes the flags, hence they are set again.
    r = DataRecord{};
    setFlag(FlagRth, 1);
    setFlag(FlagRthFan, 1);
    setFlag(FlagRthMfan, 1);
    refs.addSensor("RTH/RH", 1, 0, 100);
    r.slot[10].value = 100;  // pinned: invalid on its own
    evaluateRecord(params, &refs, r);
    EXPECT_EQ(r.slot[9].invalid, 0);
    EXPECT_EQ(r.slot[10].invalid, 1);
    EXPECT_EQ(r.slot[21].invalid, 1) << "follows the humidity";
    EXPECT_EQ(r.slot[22].invalid, 1);
}

TEST_F(EvaluationTest, EmptySlotIsNotEvaluated) {
    setFlag(FlagRth, 1);
    setFlag(FlagRthFan, 1);
    // Clearing the ID of slot 9 overrides the default from the constructor. FlagRthMfan is still
    // 0, so the fan fault is active, and slot 10 becoming invalid proves that slot 9 was skipped
    // for its empty ID.
    setField(params.slotId[9], "");
    evaluateRecord(params, &refs, r);
    EXPECT_EQ(r.slot[9].invalid, 0);
    EXPECT_EQ(r.slot[10].invalid, 1);
}

TEST_F(EvaluationTest, ChamberDecimalsFollowTheColumnTable) {
    evaluateRecord(params, &refs, r);
    // Indexed by display column, not by position in the record. The values apply to all chambers
    // although no chamber type is assigned.
    const int decimals[kChamberColumns] = {1, 0, 0, 0, 0, 1, 1, 1, 2, 2, 1, 2, 2, 1};
    for (int c = 0; c < kChambers; ++c) {
        for (int column = 0; column < kChamberColumns; ++column) {
            EXPECT_EQ(cell(c, column).decimals, decimals[column]) << c << "/" << column;
            EXPECT_EQ(cell(c, column).invalid, 0);
        }
    }
}

TEST_F(EvaluationTest, AnalyzerAlarmInvalidatesCo2Columns) {
    setFlag(FlagGaAl, 1);
    evaluateRecord(params, &refs, r);
    // The alarm takes columns 0 to 7, 12 and 13. Columns 8 to 11 (air flow, absolute humidity,
    // transpiration and VCD) do not depend on the analyzer here and stay valid.
    const int invalid[kChamberColumns] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    for (int column = 0; column < kChamberColumns; ++column) EXPECT_EQ(cell(1, column).invalid, invalid[column]) << column;
}

// Three chambers see the same alarm: one inside its range of 0.2 to 0.6, one above it, and one
// whose type has no definition. The last is treated like a chamber out of range, so an unknown
// type does not shield its readings from the alarm.
TEST_F(EvaluationTest, FlowAlarmCountsOnlyForChambersOutsideTheirFlowRange) {
    refs.addChamber("LC-4", ChamberStd, 0.2, 0.6);
    assignChamber(0, "LC-4");
    assignChamber(1, "LC-4");
    assignChamber(2, "Unknown");
    setFlag(FlagJr, 1);
    setFlag(FlagFmAl, 1);
    // cell[2] is the storage position of the air flow, shown as column 8.
    r.chamber[0].cell[2].value = 0.4;  // inside
    r.chamber[1].cell[2].value = 0.7;  // above
    evaluateRecord(params, &refs, r);
    // Columns 1 to 4, the concentrations, and column 9, the absolute humidity, survive a flow
    // alarm; the other nine become invalid.
    const int flowInvalid[kChamberColumns] = {1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1};
    for (int column = 0; column < kChamberColumns; ++column) {
        EXPECT_EQ(cell(0, column).invalid, 0) << "inside the range, column " << column;
        EXPECT_EQ(cell(1, column).invalid, flowInvalid[column]) << "above the range, column " << column;
        EXPECT_EQ(cell(2, column).invalid, flowInvalid[column]) << "no definition, column " << column;
    }
    // The valid case comes before the invalid one, so no earlier mark on chamber 0 can influence
    // the result. The limit is inclusive: 0.2 passes and 0.19 does not.
    r.chamber[0].cell[2].value = 0.2;
    evaluateRecord(params, &refs, r);
    EXPECT_EQ(cell(0, 8).invalid, 0) << "the minimum itself is acceptable";
    r.chamber[0].cell[2].value = 0.19;
    evaluateRecord(params, &refs, r);
    EXPECT_EQ(cell(0, 8).invalid, 1);
}

// No chamber has a type, which would count as out of range if the alarm applied. The missing
// FlagJr alone keeps the cell valid.
TEST_F(EvaluationTest, FlowAlarmWithoutControllerIsNoFault) {
    setFlag(FlagFmAl, 1);
    evaluateRecord(params, &refs, r);
    EXPECT_EQ(cell(0, 8).invalid, 0);
}

// One row of the fault table: the flag and value to judge, the flags already stored, and whether a
// device status is passed. Without one the rule gets a null pointer.
struct RuleCase {
    const char* name;
    int flag;
    int value;
    std::vector<std::pair<int, int>> flags;  // stored flags beforehand
    bool withStatus;
    bool fault;
};

class FaultRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FaultRules, Decide) {
    const RuleCase& c = GetParam();
    DataRecord r{};
    for (auto [keyword, v] : c.flags) *flagAddress(r, keyword) = v;
    // A zeroed status reports each device as absent, which differs from passing no status at all:
    // FlagRth at 0 is a fault with null but not with this one.
    DeviceStatus none{};  // nothing reported present
    EXPECT_EQ(faultRule(r, c.flag, c.value, c.withStatus ? &none : nullptr), c.fault);
}

// Rows often come in pairs that differ in one condition. A missing RTH SHT is a fault while
// FlagRth is set, but not once the status reports the device absent; FlagTAl and FlagJr stay
// faults even then. The row with flag 99 shows that an unknown index is no fault. Row names become
// test names, so they must be unique and contain no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultRules,
    ::testing::Values(
        RuleCase{"WetLeaf", FlagRthLw, 1, {}, false, true}, RuleCase{"DryLeaf", FlagRthLw, 0, {}, false, false},
        RuleCase{"FanNever", FlagRthFan, 0, {{FlagRth, 1}}, false, false},
        RuleCase{"MfanStopped", FlagRthMfan, 0, {{FlagRth, 1}, {FlagRthFan, 1}}, false, true},
        RuleCase{"MfanWithoutFan", FlagRthMfan, 0, {{FlagRth, 1}}, false, false},
        RuleCase{"RthShtMissing", FlagRthSht, 0, {{FlagRth, 1}}, false, true},
        RuleCase{"RthShtRthAbsent", FlagRthSht, 0, {{FlagRth, 1}}, true, false},
        RuleCase{"RthMissing", FlagRth, 0, {}, false, true}, RuleCase{"RthAbsent", FlagRth, 0, {}, true, false},
        RuleCase{"FlowAlarm", FlagFmAl, 1, {{FlagJr, 1}}, false, true},
        RuleCase{"FlowAlarmMeterAbsent", FlagFmAl, 1, {{FlagJr, 1}}, true, false},
        RuleCase{"TempAlarm", FlagTAl, 1, {{FlagJr, 1}}, true, true},
        RuleCase{"GaOff", FlagGa, 0, {{FlagJr, 1}}, false, true},
        RuleCase{"GaOffWithoutController", FlagGa, 0, {}, false, false},
        RuleCase{"ShtMissing", FlagSht, 0, {{FlagJr, 1}}, false, true},
        RuleCase{"ShtControllerAbsent", FlagSht, 0, {{FlagJr, 1}}, true, false},
        RuleCase{"JrOff", FlagJr, 0, {}, true, true}, RuleCase{"PumpNever", FlagPump, 0, {}, false, false},
        RuleCase{"BatteryLow", FlagBl, 1, {}, false, true}, RuleCase{"BatteryEmpty", FlagBf, 1, {}, false, true},
        RuleCase{"WarmingUp", FlagSgaW, 1, {}, false, true}, RuleCase{"Slow", FlagSlow, 1, {}, false, false},
        RuleCase{"OutsideTable", 99, 1, {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlagConfirmation, StatusCountMustReachTheThreshold) {
    DataRecord r{};
    *flagAddress(r, FlagBl) = 1;
    DeviceStatus status{};
    EXPECT_TRUE(flagConfirmed(r, FlagBl, nullptr));
    // One report short of the threshold is not enough, and reaching it exactly is. With no status,
    // the stored flag is confirmed without any count.
    status.flagRun[FlagBl] = confirmationThreshold(FlagBl) - 1;
    EXPECT_FALSE(flagConfirmed(r, FlagBl, &status));
    status.flagRun[FlagBl] = confirmationThreshold(FlagBl);
    EXPECT_TRUE(flagConfirmed(r, FlagBl, &status));
    EXPECT_FALSE(flagConfirmed(r, FlagHsht, nullptr)) << "not stored, never confirmed";
    // The threshold depends on the flag: a count of 12 is enough for FlagGa but not for FlagGaAl.
    EXPECT_EQ(confirmationThreshold(FlagGaAl), 20);
    EXPECT_EQ(confirmationThreshold(FlagGa), 12);
}

// Text and alarm state are expected separately because neither follows from the other: "Warming
// up" is shown without an alarm, and a missing SMTE raises one with an empty text.
struct AlarmCase {
    const char* name;
    int category;
    std::vector<std::pair<int, int>> flags;
    const char* text;
    bool active;
};

class AlarmTexts : public ::testing::TestWithParam<AlarmCase> {};

// The null status leaves confirmation counts out, so the alarm state is decided from the record's
// flags.
TEST_P(AlarmTexts, FollowTheFlags) {
    const AlarmCase& c = GetParam();
    DataRecord r{};
    for (auto [keyword, v] : c.flags) *flagAddress(r, keyword) = v;
    EXPECT_EQ(alarmText(r, c.category), c.text);
    EXPECT_EQ(alarmActive(r, c.category, nullptr), c.active);
}

// Where several flags are set, the rows fix their precedence: with FlagBf and FlagBl both set the
// text is "Battery Empty", and an analyzer that is on but has FlagGaAl reads "Error". Without
// FlagJr the analyzer has no text at all, even if FlagGa is set. Category 12 is one past the last.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmTexts,
    ::testing::Values(
        AlarmCase{"Wet", 0, {{FlagRthLw, 1}}, "Wetness", true}, AlarmCase{"Dry", 0, {}, "", false},
        AlarmCase{"TempAlarm", 1, {{FlagJr, 1}, {FlagTAl, 1}}, "Alarm", true},
        AlarmCase{"TempNoController", 1, {{FlagTAl, 1}}, "", false},
        AlarmCase{"ControllerMissing", 2, {}, "Alarm", true},
        AlarmCase{"ControllerThere", 2, {{FlagJr, 1}}, "", false},
        AlarmCase{"ShtMissing", 3, {{FlagJr, 1}}, "Alarm", true},
        AlarmCase{"AnalyzerNoController", 4, {{FlagGa, 1}}, "", false},
        AlarmCase{"AnalyzerOff", 4, {{FlagJr, 1}}, "Off", true},
        AlarmCase{"AnalyzerError", 4, {{FlagJr, 1}, {FlagGa, 1}, {FlagGaAl, 1}}, "Error", true},
        AlarmCase{"AnalyzerWarming", 4, {{FlagJr, 1}, {FlagGa, 1}, {FlagSgaW, 1}}, "Warming up", false},
        AlarmCase{"AnalyzerOn", 4, {{FlagJr, 1}, {FlagGa, 1}}, "On", false},
        AlarmCase{"MeterOff", 5, {{FlagJr, 1}}, "Off", true},
        AlarmCase{"MeterError", 5, {{FlagJr, 1}, {FlagFm, 1}, {FlagFmAl, 1}}, "Error", true},
        AlarmCase{"MeterOn", 5, {{FlagJr, 1}, {FlagFm, 1}}, "On", false},
        AlarmCase{"BatteryEmpty", 6, {{FlagBf, 1}, {FlagBl, 1}}, "Battery Empty", true},
        AlarmCase{"BatteryLow", 6, {{FlagBl, 1}}, "Battery Low", true}, AlarmCase{"Powered", 6, {}, "", false},
        AlarmCase{"RthOn", 7, {{FlagRth, 1}}, "On", false}, AlarmCase{"RthMissing", 7, {}, "Alarm", true},
        AlarmCase{"RthShtMissing", 8, {{FlagRth, 1}}, "Alarm", true},
        AlarmCase{"RthFanStopped", 9, {{FlagRth, 1}, {FlagRthFan, 1}}, "Error", true},
        AlarmCase{"PumpOn", 10, {{FlagPump, 1}}, "On", false}, AlarmCase{"PumpOff", 10, {}, "Off", false},
        AlarmCase{"SmtePresent", 11, {{FlagRth, 1}, {FlagRthSmte, 1}}, "Present", false},
        AlarmCase{"SmteMissing", 11, {{FlagRth, 1}}, "", true}, AlarmCase{"OutsideTable", 12, {}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vrx
