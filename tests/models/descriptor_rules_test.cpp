/*
 * Checks the rules behind the descriptor dialog without a window. A test fills in the members,
 * opens the rules, changes the controls as a user would, calls the matching change handler where
 * one is needed, and presses Ok. Ok then gives true, false after a question answered with No, or a
 * problem with its number, and the accepted values are read from the members. Questions go to a
 * scripted asker, so a test also fixes which are asked and how often. The last test carries the
 * result back into the project parameters.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "models/descriptor_rules.h"
#include "test_support.h"

namespace vrx {
namespace {

using test::makeChamber;
using test::makeSensor;
using test::typed;

// The sensor and chamber databases here are small, and their order matters: the expected list
// positions in the tests follow from it.
class Descriptor : public testing::Test {
protected:
    Descriptor() {
        // Some of these are here to be left out, such as the two "Sample" sensors and those with
        // the "CV/" and "VRX/" prefixes. Adding or moving a sensor shifts the positions the tests
        // expect.
        sensors = {makeSensor("TEMP", "TEMP T1"),
                   makeSensor("TEMP", " Sample TEMP"),
                   makeSensor("TEMP", "TEMP T2"),
                   makeSensor("CV/", "CV/FLOW"),
                   makeSensor("VRX/", "VRX/BAT"),
                   makeSensor("RTH/", "RTH/AT"),
                   makeSensor("RTH/R", "RTH/R PAR"),
                   makeSensor("RTH/R", "RTH/R Sample"),
                   makeSensor("RTH/R", "RTH/R GLOBAL"),
                   makeSensor("RTH/SMTE", "RTH/SMTE/VWC C5", "Soil"),
                   makeSensor("RTH/SMTE", "RTH/SMTE/VWC 1", "Soil"),
                   makeSensor("RTH/SMTE", "RTH/SMTE/PEC 1", "Conductivity"),
                   makeSensor("LT-LC", "LT-LC A"),
                   makeSensor("LT-LC", "LT-LC B")};
        // The list puts an empty entry first, so the first chamber here is entry 1. The second has
        // no description, which makes it the one shown by its name.
        chambers = {makeChamber("LC-4 Broad", "Broad leaf"), makeChamber("LC-4D Dark", ""),
                    makeChamber("LC-4 Narrow", "Narrow leaf")};
        // One sensor is enough to get past the refusal for an empty descriptor, so a test that is
        // about something else can press Ok at once.
        members.slotId[0] = "TEMP T1";
        // 1800 seconds fit four times into two hours, so the interval is accepted with exact time
        // on or off.
        members.interval = 1800;
    }

    // Open() sets up the controls from the members, so a test sets its members before it calls
    // this.
    DescriptorRules open() {
        DescriptorRules r(members, sensors, chambers);
        r.Open();
        return r;
    }

    // OK where no question is expected (one would fail the test).
    std::string ok(DescriptorRules& r) { return test::outcome(r.Ok(noQuestion)); }
    // Has no scripted answers; it stands for the expectation that Ok decides without asking.
    test::ScriptedAsker noQuestion;

    // Looking the position up by text keeps the tests free of fixed indexes. EXPECT is used
    // because a fatal ASSERT can only stand in a function that returns void.
    static int at(const std::vector<std::string>& list, const std::string& text) {
        auto it = std::find(list.begin(), list.end(), text);
        EXPECT_NE(it, list.end()) << text;
        return int(it - list.begin());
    }
    // The selection is stored before the handler is called, because the handler is given only the
    // input number. Inputs count from 0 here, so input 2 is the one shown as S3.
    static void choose(DescriptorRules& r, int input, const std::string& id) {
        r.controls().input[std::size_t(input)] = at(r.lists().input, id);
        r.InputSensorChanged(input);
    }
    // The entry is a position in the chamber list, where 0 is the empty entry, while the chamber
    // number counts from 0.
    static void chooseChamber(DescriptorRules& r, int chamber, int entry) {
        r.controls().chamber[std::size_t(chamber)] = entry;
        r.ChamberChanged(chamber);
    }
    // Unlike the other lists this one has no empty entry: 0 already means chamber 1.
    static void chooseLtChamber(DescriptorRules& r, int input, int chamber) {
        r.controls().ltChamber[std::size_t(input)] = chamber;
        r.LtChamberChanged(input);
    }

    std::vector<SensorDef> sensors;
    std::vector<ChamberDef> chambers;
    DescriptorMembers members;
};

TEST_F(Descriptor, ListsOfferEachSensorWhereItBelongs) {
    DescriptorLists lists = buildDescriptorLists(sensors, chambers);
    // "Sample" nowhere; "CV/", "VRX/", "RTH/" not on the inputs; only "RTH/R " under Radiation.
    EXPECT_EQ(lists.input, (std::vector<std::string>{"", "TEMP T1", "TEMP T2", "LT-LC A", "LT-LC B"}));
    EXPECT_EQ(lists.radiation, (std::vector<std::string>{"", "Plug and Play", "RTH/R PAR", "RTH/R GLOBAL"}));
    // The soil and chamber entries hold more than their text, so the texts are gathered first and
    // compared as plain lists.
    std::vector<std::string> soil, chamber;
    for (const auto& e : lists.soil) soil.push_back(e.text);
    for (const auto& e : lists.chamber) chamber.push_back(e.text);
    // The text is the sensor's description with the C5 mark added, so "RTH/SMTE/VWC C5" becomes
    // "Soil C5" and "RTH/SMTE/VWC 1" just "Soil". The PEC sensor of the same type is not offered.
    EXPECT_EQ(soil, (std::vector<std::string>{"", "Plug and Play", "Soil C5", "Soil"}));
    EXPECT_EQ(chamber, (std::vector<std::string>{"", "Broad leaf", "LC-4D Dark", "Narrow leaf"}));
    EXPECT_EQ(lists.intervals.front(), "00:01:00");
    EXPECT_EQ(lists.intervals.back(), "02:00:00");
    EXPECT_EQ(lists.intervals.size(), 14u);
    EXPECT_EQ(lists.covers, (std::vector<std::string>{typed("1.00"), typed("0.90"), typed("0.80"), typed("0.70"),
                                                      typed("0.60"), typed("0.50")}));
}

TEST_F(Descriptor, SoilSensorIsShownByItsTextAndReadBackAsItsId) {
    // Slot 11 is the one behind the soil list. It stores the sensor's id, while the control holds
    // a position in a list of texts.
    members.slotId[11] = "RTH/SMTE/VWC C5";
    DescriptorRules r = open();
    ASSERT_EQ(r.controls().soil, 2);  // "Soil C5"
    r.controls().soil = 3;            // "Soil"
    ASSERT_EQ(ok(r), "true");
    EXPECT_EQ(r.members().slotId[11], "RTH/SMTE/VWC 1");

    // An id with no entry selects nothing, shown as -1, and a later Ok writes an empty slot
    // instead of keeping the unknown id.
    members.slotId[11] = "RTH/SMTE/VWC C9";  // no longer in the database
    DescriptorRules missing = open();
    EXPECT_EQ(missing.controls().soil, -1);
    ASSERT_EQ(ok(missing), "true");
    EXPECT_EQ(missing.members().slotId[11], "");
}

TEST_F(Descriptor, SensorsAndChambersTheDatabasesNoLongerHoldReadBackEmpty) {
    // A sensor and a chamber that neither database holds, next to a chamber that is still known,
    // show that only the unknown ones are emptied.
    members.slotId[1] = "TEMP GONE";
    members.chamberType[2] = "LC-7 Gone";
    members.chamberType[0] = "LC-4D Dark";
    DescriptorRules r = open();
    EXPECT_EQ(r.controls().input[1], -1);
    EXPECT_EQ(r.controls().chamber[2], -1);
    EXPECT_EQ(r.controls().chamber[0], 2);  // shown by its name when it has no description
    // The cover can be edited only where a chamber type is selected: chamber 2 has none, chamber 1
    // has the dark one.
    EXPECT_FALSE(r.controls().coverEnabled[1]);
    EXPECT_TRUE(r.controls().coverEnabled[0]);
    // The dark chamber raises no question here, as no LT-LC sensor is placed in it.
    ASSERT_EQ(ok(r), "true");
    EXPECT_EQ(r.members().slotId[1], "");
    EXPECT_EQ(r.members().chamberType[2], "");
    EXPECT_EQ(r.members().chamberType[0], "LC-4D Dark");
}

struct IntervalCase {
    const char* text;
    bool exactTime;
    int seconds;  // 0: refused with 10078
};

// Joins the fixture with the rows of the table below, so each row runs as a test of its own with
// fresh members.
class DescriptorInterval : public Descriptor, public testing::WithParamInterface<IntervalCase> {};

TEST_P(DescriptorInterval, ExactTimeNeedsAWholeNumberOfCyclesInTwoHours) {
    const IntervalCase& c = GetParam();
    DescriptorRules r = open();
    r.controls().intervalText = c.text;
    r.controls().exactTime = c.exactTime;
    // 0 seconds is no result a row could expect, so it can mark the refused ones.
    if (c.seconds != 0) {
        EXPECT_EQ(ok(r), "true");
        EXPECT_EQ(r.members().interval, c.seconds);
    } else {
        EXPECT_EQ(ok(r), "problem 10078");
    }
}

// With exact time 00:15:00 is 900 seconds and fits 8 times into 7200, while 00:07:00 is 420 and
// fits 17.14 times, so it is refused. Four hours is longer than the two hours and is refused as
// well. Without exact time both are accepted. "1:30" is read as minutes and seconds.
INSTANTIATE_TEST_SUITE_P(Table, DescriptorInterval, testing::Values(
    IntervalCase{"1:30", false, 90},
    IntervalCase{"02:00:00", true, 7200},
    IntervalCase{"00:15:00", true, 900},
    IntervalCase{"00:07:00", true, 0},
    IntervalCase{"00:07:00", false, 420},
    IntervalCase{"04:00:00", true, 0},
    IntervalCase{"04:00:00", false, 14400}));

TEST_F(Descriptor, AnIntervalThatIsNotATimeKeepsTheDialogOpenWithItsMessage) {
    DescriptorRules r = open();
    // This text cannot be read as a time at all, which gives a different message from a time that
    // does not fit the two hours.
    r.controls().intervalText = "half an hour";
    const Result<bool> refused = r.Ok(noQuestion);
    ASSERT_EQ(test::outcome(refused), "problem 61704");
    EXPECT_EQ(refused.problem().severity, Severity::Warning);
    EXPECT_NE(refused.problem().text().find("\"half an hour\""), std::string::npos);
    // A refused Ok leaves the interval as it was before the press.
    EXPECT_EQ(r.members().interval, 1800);
}

TEST_F(Descriptor, NoSensorAtAllIsRefused) {
    // Slot 0 is the sensor the fixture puts in, and slot 8 is the one behind the radiation list;
    // with both empty no sensor is left.
    members.slotId[0] = "";
    members.slotId[8] = "";
    DescriptorRules r = open();
    EXPECT_EQ(ok(r), "problem 10055");

    // The same rules object is used again after the refusal, as the dialog stays open and the user
    // can correct the entry.
    r.controls().radiation = 1;  // "Plug and Play" counts as a sensor
    EXPECT_EQ(ok(r), "true");
}

TEST_F(Descriptor, DuplicateSensorsAreAskedAboutOnceAPress) {
    DescriptorRules r = open();
    // The fixture already has TEMP T1 on the first input, so this makes one duplicate and the next
    // two lines a second one.
    choose(r, 1, "TEMP T1");
    choose(r, 2, "TEMP T2");
    choose(r, 3, "TEMP T2");
    {
        // Two duplicates but one scripted answer: the question names the first pair, and the Yes
        // covers the rest of this press.
        test::ScriptedAsker yes({true});
        EXPECT_EQ(test::outcome(r.Ok(yes)), "true");
        ASSERT_EQ(yes.ids(), std::vector<int>{text_id::kSensorTwice}) << "a Yes lets the second duplicate pass";
        EXPECT_EQ(yes.asked()[0].text(),
                  "Warning!\n\nSensor [TEMP T1] is defined more than once.\nDo you want to continue?");
    }
    // The earlier Yes is not remembered, so the same unchanged entries lead to the same question.
    test::ScriptedAsker no({false});
    EXPECT_EQ(test::outcome(r.Ok(no)), "false") << "a new press asks again";
    EXPECT_EQ(no.ids(), std::vector<int>{text_id::kSensorTwice});
}

TEST_F(Descriptor, ADuplicateOnASlotTheDialogDoesNotEditCounts) {
    members.slotId[8] = "RTH/R PAR";
    // Slot 20 has no control, so the check for duplicates has to look through the members as well
    // as the lists.
    members.slotId[20] = "RTH/R PAR";  // as a synchronization may leave it
    DescriptorRules r = open();
    test::ScriptedAsker no({false});
    EXPECT_EQ(test::outcome(r.Ok(no)), "false");
    EXPECT_EQ(no.ids(), std::vector<int>{text_id::kSensorTwice});
}

TEST_F(Descriptor, AnLtLcSensorNeedsAChamberWithAType) {
    DescriptorRules r = open();
    // The chamber list appears for the input that now holds an LT-LC sensor and stays hidden for
    // its neighbour.
    choose(r, 2, "LT-LC A");  // input S3
    EXPECT_TRUE(r.controls().ltListShown[2]);
    EXPECT_FALSE(r.controls().ltListShown[1]);
    EXPECT_EQ(r.controls().ltChamber[2], 0) << "a new LT-LC sensor starts on chamber 1";
    chooseLtChamber(r, 2, 1);  // chamber 2, which has no type
    EXPECT_TRUE(r.controls().ltTextShown[1]);
    // The text shows the input counted from 1, so input 2 reads "3"; ltInput further down keeps
    // the number counted from 0.
    EXPECT_EQ(r.controls().ltText[1], "3");
    EXPECT_TRUE(r.controls().ltTitleShown);

    // The missing chamber type is a refusal and not a question, so the user cannot pass it with a
    // Yes.
    const Result<bool> refused = r.Ok(noQuestion);
    ASSERT_EQ(test::outcome(refused), "problem 10075");
    EXPECT_EQ(refused.problem().text(), "Please select chamber for # 3 \"LT-LC A\" sensor!");
    EXPECT_EQ(refused.problem().severity, Severity::Warning);

    // Entry 1 is "Broad leaf". Choosing it gives chamber 2 a type, which both opens its cover box
    // and removes the reason for the refusal.
    chooseChamber(r, 1, 1);  // "Broad leaf"
    EXPECT_TRUE(r.controls().coverEnabled[1]);
    EXPECT_EQ(ok(r), "true");
    EXPECT_EQ(r.members().ltInput[1], 2);
    EXPECT_EQ(r.members().chamberType[1], "LC-4 Broad");
}

TEST_F(Descriptor, TwoLtLcSensorsOnOneChamberTheFirstKeepsIt) {
    // The chamber needs a type, or Ok would stop at the refusal for a missing one before it came
    // to the shared chamber.
    members.chamberType[0] = "LC-4 Broad";
    DescriptorRules r = open();
    choose(r, 1, "LT-LC A");
    // This sensor also starts on chamber 1, but the chamber keeps input 1, the one that came
    // first, and goes on showing "2".
    choose(r, 4, "LT-LC B");  // both on chamber 1
    EXPECT_EQ(r.members().ltInput[0], 1);
    EXPECT_EQ(r.controls().ltText[0], "2");
    {
        test::ScriptedAsker no({false});
        EXPECT_EQ(test::outcome(r.Ok(no)), "false");
        ASSERT_EQ(no.ids(), std::vector<int>{text_id::kLtLcChamberTwice});
        EXPECT_EQ(no.asked()[0].text(),
                  "Warning!\n\nChamber # 1 is selected for LT-LC sensors more than once.\nDo you want to continue?");
    }
    test::ScriptedAsker yes({true});
    EXPECT_EQ(test::outcome(r.Ok(yes)), "true");
    // A Yes accepts the double choice without changing the owner: the chamber still belongs to the
    // first input.
    EXPECT_EQ(r.members().ltInput[0], 1);
}

TEST_F(Descriptor, TheOpeningRuleShowsWhichInputMeasuresEachChamber) {
    members.slotId[5] = "LT-LC B";
    members.slotId[6] = "LT-LC A";
    members.chamberType[2] = "LC-4 Narrow";
    // The position is the chamber and the value the input, both counted from 0, so the third place
    // says that input 6 measures chamber 3. kNoLtInput marks a chamber without one.
    members.ltInput = {kNoLtInput, kNoLtInput, 5, kNoLtInput};
    DescriptorRules r = open();
    EXPECT_EQ(r.controls().ltChamber[5], 2);
    EXPECT_EQ(r.controls().ltChamber[6], 0) << "an input no chamber names starts on chamber 1";
    EXPECT_EQ(r.controls().ltTextShown, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_EQ(r.controls().ltText[2], "6");
}

TEST_F(Descriptor, AnLtLcSensorInAnOpaqueChamberIsAskedAbout) {
    members.chamberType[0] = "LC-4D Dark";
    DescriptorRules r = open();
    // The sensor replaces TEMP T1 on the first input and starts on chamber 1, which is the dark
    // one, so no chamber has to be chosen.
    choose(r, 0, "LT-LC A");
    test::ScriptedAsker no({false});
    EXPECT_EQ(test::outcome(r.Ok(no)), "false");
    ASSERT_EQ(no.ids(), std::vector<int>{text_id::kOpaqueChamber});
    EXPECT_NE(no.asked()[0].text().find("Sensor # 1 \"LT-LC A\" is installed into Opaque Chamber"), std::string::npos);
}

struct CoverCase {
    const char* text;  // C form; typed in the user's decimal form
    float cover;
};

class DescriptorCover : public Descriptor, public testing::WithParamInterface<CoverCase> {};

TEST_P(DescriptorCover, OutsideHalfToOneIsTakenAsOne) {
    // The chamber gets a type because the cover of an unused chamber cannot be edited.
    members.chamberType[3] = "LC-4 Broad";
    DescriptorRules r = open();
    r.controls().coverText[3] = typed(GetParam().text);
    ASSERT_EQ(ok(r), "true");
    EXPECT_FLOAT_EQ(r.members().cover[3], GetParam().cover);
}

// A value out of range becomes 1 and is not moved to the nearer limit: 0.45 gives 1.0, not 0.5.
// The limits themselves are valid, as 0.5 and 1 show.
INSTANTIATE_TEST_SUITE_P(Table, DescriptorCover, testing::Values(
    CoverCase{"1.5", 1.0f}, CoverCase{"0.45", 1.0f}, CoverCase{"0.5", 0.5f}, CoverCase{"0.90", 0.9f},
    CoverCase{"-0.7", 1.0f}, CoverCase{"1", 1.0f}));

TEST_F(Descriptor, CoversAreShownWithTheRuleAndTwoDecimals) {
    // The range rule works on opening too, so 0.45 and 1.5 both appear as 1.00 before the user has
    // touched anything.
    members.cover = {0.45f, 0.5f, 1.5f, 0.8f};
    DescriptorRules r = open();
    EXPECT_EQ(r.controls().coverText,
              (std::array<std::string, 4>{typed("1.00"), typed("0.50"), typed("1.00"), typed("0.80")}));
}

TEST_F(Descriptor, ACoverThatCannotBeReadIsReportedOnlyWhereTheUserCanMendIt) {
    members.chamberType[1] = "LC-4 Broad";
    DescriptorRules r = open();
    // Pairs a text with the message it must lead to: an empty box, no number, and a number written
    // with the other decimal sign are told apart.
    struct Bad {
        std::string text;
        int message;
    };
    for (const Bad& bad : {Bad{"", text_id::kNumberEmpty}, Bad{"abc", text_id::kNumberInvalid},
                           Bad{test::otherForm("0.75"), text_id::kNumberOtherDecimal}}) {
        r.controls().coverText[1] = bad.text;
        const Result<bool> refused = r.Ok(noQuestion);
        EXPECT_EQ(test::outcome(refused), "problem " + std::to_string(bad.message)) << bad.text;
        // problem() is read only from a refused result, so an unexpected success is reported by
        // the check above and the loop goes on.
        if (!refused) {
            EXPECT_NE(refused.problem().text().find("Cover 2"), std::string::npos) << bad.text;
        }
    }
    // The box that was refused is mended first, so that the unreadable text of the unused chamber
    // is the only one left. It is passed over without a message and its cover is stored as 1.
    r.controls().coverText[1] = typed("0.75");
    r.controls().coverText[2] = "abc";  // chamber 3 is not used: its box cannot be edited
    EXPECT_EQ(ok(r), "true");
    EXPECT_FLOAT_EQ(r.members().cover[1], 0.75f);
    EXPECT_FLOAT_EQ(r.members().cover[2], 1.0f);
}

TEST_F(Descriptor, ClearAllEmptiesTheSensorsAndSetsTheDefaultTimingOnly) {
    // Puts something in each group the dialog edits, and in slot 9, which it does not, so the test
    // can tell what is emptied from what is kept.
    members.slotId[3] = "LT-LC A";
    members.slotId[8] = "RTH/R PAR";
    members.slotId[11] = "RTH/SMTE/VWC 1";
    members.slotId[9] = "RTH/AT";
    members.inputNote[3] = "leaf 3";
    members.chamberType[1] = "LC-4 Broad";
    members.chamberNote[1] = "north";
    members.ltInput[1] = 3;
    members.exactTime = false;
    members.interval = 600;
    DescriptorRules r = open();
    {
        // A No must leave the controls as they were; the LT-LC sensor still selected on the fourth
        // input shows it.
        test::ScriptedAsker no({false});
        EXPECT_FALSE(r.ClearAll(no));
        EXPECT_EQ(no.ids(), std::vector<int>{text_id::kClearAll});
        EXPECT_EQ(r.controls().input[3], at(r.lists().input, "LT-LC A"));
    }
    test::ScriptedAsker yes({true});
    ASSERT_TRUE(r.ClearAll(yes));
    EXPECT_EQ(r.controls().intervalText, "00:00:30");
    EXPECT_TRUE(r.controls().exactTime);
    // 0 is the empty entry of the list, unlike -1, which stands for an id that was not found.
    EXPECT_EQ(r.controls().input, (std::array<int, 8>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.controls().radiation, 0);
    EXPECT_EQ(r.controls().soil, 0);
    EXPECT_EQ(r.controls().inputNote[3], "");
    EXPECT_EQ(r.controls().chamber[1], 1) << "the chambers stay as they were";
    EXPECT_EQ(r.controls().chamberNote[1], "north");
    // The chamber list of an input goes away with its LT-LC sensor.
    EXPECT_FALSE(r.controls().ltListShown[3]);

    // After clearing, no edited slot holds a sensor and Ok would be refused, so one is selected
    // again.
    r.controls().input[0] = 1;
    ASSERT_EQ(ok(r), "true");
    EXPECT_EQ(r.members().interval, 30);
    EXPECT_EQ(r.members().slotId[9], "RTH/AT") << "slots the dialog does not edit are kept";
    // Clearing the sensor does not clear the chamber's record of its input, in line with the
    // chambers staying as they were.
    EXPECT_EQ(r.members().ltInput[1], 3);
}

TEST_F(Descriptor, TheResultGoesBackIntoTheProjectParametersAndSaysWhetherAnythingChanged) {
    // Starting from zeroed parameters gives the bytes not set below a known value, which the byte
    // comparison further down needs.
    ProjectParams params{};
    params.magic = kProjectMagic;
    params.interval = 1800;
    params.exactTime = 1;
    setField(params.slotId[0], "TEMP T1");
    setField(params.slotId[9], "RTH/AT");
    // Left at zero, these would name the first input for each chamber, because inputs are counted
    // from 0.
    std::memset(params.ltInput, kNoLtInput, sizeof params.ltInput);
    // A cover of zero lies outside the valid range and would come back as 1, so the unchanged case
    // would be reported as a change.
    for (float& c : params.cover) c = 1.0f;
    // A mark in a reserved byte shows whether bytes the dialog knows nothing of survive the way
    // through it.
    params.reserved1[7] = 0x5A;
    RecordTime none{};

    // Opening and pressing Ok with no edit must report no change and leave the parameters equal
    // byte for byte.
    ProjectParams same = params;
    DescriptorRules r(descriptorFromParams(params, "p1", none, none), sensors, chambers);
    r.Open();
    ASSERT_EQ(ok(r), "true");
    EXPECT_FALSE(applyDescriptor(r.members(), same));
    EXPECT_EQ(std::memcmp(&same, &params, sizeof params), 0);

    r.controls().intervalText = "00:10:00";
    // The note is longer than its field on purpose: 31 of the 40 characters are left after it is
    // stored.
    r.controls().inputNote[2] = std::string(40, 'n');
    ASSERT_EQ(ok(r), "true");
    // The result is applied onto a copy of the original parameters. Slot 9 and the reserved byte,
    // checked at the end, have to come through with the values set at the start.
    ProjectParams changed = params;
    EXPECT_TRUE(applyDescriptor(r.members(), changed));
    EXPECT_EQ(changed.interval, 600u);
    EXPECT_EQ(fieldText(changed.inputNote[2]), std::string(31, 'n'));
    EXPECT_EQ(fieldText(changed.slotId[9]), "RTH/AT");
    EXPECT_EQ(changed.reserved1[7], 0x5A);
}

}  // namespace
}  // namespace vrx
