/*
 * Drives the sensor editor's rules without a window and then checks saving the sensors file. A
 * SensorEditorRules object takes a list of sensors, is opened, and then alternates between
 * browsing and editing: Select picks an entry, New or Modify starts an edit, the tests write into
 * controls() as a user would, and Save or Cancel ends it. A refused Save leaves the edit open. The
 * displayed list is sorted while the stored sensors keep their own order, so the tests look
 * entries up by ID. Questions to the user go through an Asker that the tests script.
 */
#include <gtest/gtest.h>
#include <QLocale>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dialog_fixture.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "platform/text_ids.h"
#include "models/sensor_editor_rules.h"
#include "refdb/sensors_db.h"
#include "test_support.h"

namespace vrx {
namespace {

using test::makeSensor;
using test::typed;

// Deliberately unsorted, so that the tests can tell list order from storage order. The IDs that
// begin with a space are the templates for their types. The other entries cover built-in sensors,
// soil sensors, a sap flow sensor and a voltage outside the choices.
std::vector<SensorDef> sampleDatabase() {
    SensorDef temp = makeSensor("TEMP", " Sample TEMP", "Temperature", {-40, 0.1});
    // The literal is split because C would be read as a further hex digit of the escape, giving
    // \xB0C instead of two characters.
    setField(temp.units, "\xB0" "C");  // "°C" in the records' code page
    temp.decimals = 1;
    temp.minimum = -40;
    temp.maximum = 60;
    temp.mode = SensorModeComp;
    SensorDef standard = makeSensor("PAR", " Sample PAR", "Quantum", {0, 2.5});
    // Marks the template as Standard, which locks the coefficients of sensors made from it.
    standard.standard = 1;
    SensorDef volts = makeSensor("TEMP", "TEMP Odd");
    volts.maxVolts = 3.3;
    return {makeSensor("TEMP", "TEMP T1"), temp,     makeSensor("RTH/R", "RTH/R PAR"),
            makeSensor("RTH/", "RTH/AT"),  makeSensor("RTH/SMTE", "RTH/SMTE/VWC C5"),
            makeSensor("RTH/SMTE", "RTH/SMTE/PEC 1"), makeSensor("CV/", "CV/FLOW"), standard, volts,
            makeSensor("SF-", "SF- Sap")};
}

std::vector<std::string> entryTexts(const SensorEditorRules& r) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < r.EntryCount(); ++i) texts.push_back(r.EntryText(i));
    return texts;
}

// A missing ID fails the test here but does not stop it; the index returned is then one past the
// last entry.
int entryOf(const SensorEditorRules& r, const std::string& id) {
    auto texts = entryTexts(r);
    auto it = std::find(texts.begin(), texts.end(), id);
    EXPECT_NE(it, texts.end()) << id;
    return int(it - texts.begin());
}

// Open() has to come first, because it fills the list and selects an entry. Each test gets an
// object of its own, so edits do not leak between tests.
SensorEditorRules opened(bool unlocked = false) {
    SensorEditorRules r(sampleDatabase(), unlocked);
    r.Open();
    return r;
}

TEST(SensorEditor, OpensOnTheFirstOfTheSortedListBrowsing) {
    SensorEditorRules r = opened();
    // A space sorts before letters, which puts both templates on top although they are stored in
    // the middle.
    EXPECT_EQ(entryTexts(r), (std::vector<std::string>{" Sample PAR", " Sample TEMP", "CV/FLOW", "RTH/AT", "RTH/R PAR",
                                                        "RTH/SMTE/PEC 1", "RTH/SMTE/VWC C5", "SF- Sap", "TEMP Odd",
                                                        "TEMP T1"}));
    EXPECT_EQ(r.ListSelection(), 0);
    // The short ID is the full ID with the type and the space between them taken away: " Sample
    // PAR" of type PAR leaves "Sample".
    EXPECT_EQ(r.controls().shortId, "Sample");
    EXPECT_EQ(r.controls().type, "PAR");
    EXPECT_TRUE(r.Browsing());
    EXPECT_FALSE(r.FullEdit());
    EXPECT_FALSE(r.CoefficientsEditable());
}

TEST(SensorEditor, ANewSensorTakesEverythingButItsIdFromTheTypesTemplate) {
    SensorEditorRules r = opened();
    r.New();
    EXPECT_TRUE(r.FullEdit()) << "before a type is chosen";
    EXPECT_EQ(r.ListSelection(), -1);
    // Each type appears once and in sorted order: the ten sample sensors have seven types between
    // them.
    EXPECT_EQ(r.typeChoices(), (std::vector<std::string>{"CV/", "PAR", "RTH/", "RTH/R", "RTH/SMTE", "SF-", "TEMP"}));
    ASSERT_TRUE(r.ChooseType("TEMP"));
    EXPECT_EQ(r.controls().shortId, "#");
    EXPECT_EQ(r.controls().units, "\xB0" "C");
    EXPECT_EQ(r.controls().description, "Temperature");
    EXPECT_EQ(r.controls().decimals, 1);
    EXPECT_EQ(r.controls().mode, 1);
    EXPECT_EQ(r.controls().minimum, typed("-40.0"));
    EXPECT_EQ(r.controls().maximum, typed("60.0"));
    // The coefficient 0.1 of the template, shown with five decimals in exponent form whatever the
    // sensor's own decimals are.
    EXPECT_EQ(r.coefficientText(1), typed("1.00000e-01"));
    EXPECT_FALSE(r.FullEdit());
    EXPECT_TRUE(r.IdEditable());
    EXPECT_TRUE(r.CoefficientsEditable()) << "the template is not Standard";
    EXPECT_FALSE(r.ModeEditable());

    r.controls().shortId = "Leaf 7";
    ASSERT_TRUE(r.SetCoefficient(0, -39.5));
    ASSERT_EQ(test::outcome(r.Save()), "true");
    EXPECT_FALSE(r.editing());
    // The ID is composed as type, space and short ID. After saving, the selection follows the new
    // sensor to its sorted place.
    EXPECT_EQ(r.EntryText(std::size_t(r.ListSelection())), "TEMP Leaf 7");
    // A new sensor is appended to the stored list, so back() finds it although it need not be last
    // on display. The reference is good only until the list changes again.
    const SensorDef& saved = r.sensors().back();
    EXPECT_EQ(fieldText(saved.id), "TEMP Leaf 7");
    EXPECT_EQ(saved.coef[0], -39.5);
    // The range and the mode were never typed; they come from the template, as opposed to the
    // coefficient set above.
    EXPECT_EQ(saved.minimum, -40);
    EXPECT_EQ(saved.mode, SensorModeComp);

    r.New();
    ASSERT_TRUE(r.ChooseType("PAR"));
    EXPECT_FALSE(r.CoefficientsEditable()) << "a Standard template keeps its coefficients";
    EXPECT_FALSE(r.SetCoefficient(1, 3));
    // Only types from the list can be chosen this way; a new type is typed into the controls
    // instead, as the test of Save's checks does.
    EXPECT_FALSE(r.ChooseType("NOT IN THE LIST"));
}

// Modify and remove are separate because the rules differ: "RTH/SMTE/PEC 1" may be changed while
// locked but not removed.
struct ProtectionCase {
    const char* id;
    bool unlocked;
    bool modify;  // false: refused with 10803
    bool remove;  // false: refused with 10053
};

class SensorProtection : public testing::TestWithParam<ProtectionCase> {};

// Modify and Remove each get a freshly opened editor, since a successful Modify leaves the first
// one in editing.
TEST_P(SensorProtection, TemplatesAndInstrumentSensorsAreKeptUnlessUnlocked) {
    const ProtectionCase& c = GetParam();
    {
        SensorEditorRules r = opened(c.unlocked);
        ASSERT_TRUE(r.Select(entryOf(r, c.id)));
        const Result<bool> modified = r.Modify();
        EXPECT_EQ(test::outcome(modified), c.modify ? "true" : "problem 10803") << c.id;
        // A result tests false when it carries a problem, and problem() may be read only then. A
        // user's "no" is a different thing: a valid result whose value is false.
        if (!modified) {
            EXPECT_EQ(modified.problem().severity, Severity::Error);
        }
        EXPECT_EQ(r.editing(), c.modify);
    }
    SensorEditorRules r = opened(c.unlocked);
    ASSERT_TRUE(r.Select(entryOf(r, c.id)));
    test::ScriptedAsker yes({true});
    const Result<bool> removed = r.Remove(yes);
    EXPECT_EQ(test::outcome(removed), c.remove ? "true" : "problem 10053") << c.id;
    if (!removed) {
        EXPECT_EQ(removed.problem().severity, Severity::Information);
    }
    // Protection is checked before the user is asked, so a refused removal must leave the asker
    // without any question.
    EXPECT_EQ(yes.ids(), c.remove ? std::vector<int>{text_id::kConfirmDeleteSensor} : std::vector<int>{}) << c.id;
    EXPECT_EQ(r.sensors().size(), sampleDatabase().size() - (c.remove ? 1 : 0));
}

// The unlocked rows repeat protected sensors with the switch on, showing that the same ID goes
// from refused to allowed in both operations.
INSTANTIATE_TEST_SUITE_P(Table, SensorProtection, testing::Values(
    ProtectionCase{"RTH/R PAR", false, true, true},
    ProtectionCase{"RTH/AT", false, false, false},
    ProtectionCase{"RTH/AT", true, true, true},
    ProtectionCase{" Sample TEMP", false, false, false},
    ProtectionCase{" Sample TEMP", true, true, true},
    ProtectionCase{"CV/FLOW", false, false, false},
    ProtectionCase{"RTH/SMTE/VWC C5", false, true, true},
    ProtectionCase{"RTH/SMTE/PEC 1", false, true, false},
    ProtectionCase{"TEMP T1", false, true, true}));

// Modifying keeps the ID fixed here but leaves the coefficients open, so a calibration can be
// entered without renaming the sensor.
TEST(SensorEditor, AConductivitySoilSensorIsModifiedWithItsIdLocked) {
    SensorEditorRules r = opened();
    ASSERT_TRUE(r.Select(entryOf(r, "RTH/SMTE/PEC 1")));
    ASSERT_EQ(test::outcome(r.Modify()), "true");
    EXPECT_FALSE(r.IdEditable());
    EXPECT_FALSE(r.FullEdit());
    EXPECT_TRUE(r.CoefficientsEditable());
}

TEST(SensorEditor, RemoveAsksFirstAndANoKeepsTheSensor) {
    SensorEditorRules r = opened();
    ASSERT_TRUE(r.Select(entryOf(r, "TEMP T1")));
    test::ScriptedAsker no({false});
    // The outcome "false" is the user's answer and not a problem, so the caller has nothing to
    // report.
    EXPECT_EQ(test::outcome(r.Remove(no)), "false");
    EXPECT_EQ(no.ids(), std::vector<int>{text_id::kConfirmDeleteSensor});
    EXPECT_EQ(r.EntryCount(), sampleDatabase().size());
}

// Removing index 1 of A 1, A 2, A 3 moves A 3 up to index 1, which stays selected. Removing that
// last entry falls back to index 0, and removing the only one left gives -1.
TEST(SensorEditor, AfterRemoveTheEntryAtTheSameIndexOrTheOneBeforeTheLastIsSelected) {
    SensorEditorRules r({makeSensor("A", "A 1"), makeSensor("A", "A 2"), makeSensor("A", "A 3")}, false);
    r.Open();
    test::ScriptedAsker yes({true, true, true});
    ASSERT_TRUE(r.Select(1));
    ASSERT_EQ(test::outcome(r.Remove(yes)), "true");
    EXPECT_EQ(r.ListSelection(), 1);
    EXPECT_EQ(r.controls().shortId, "3");
    ASSERT_EQ(test::outcome(r.Remove(yes)), "true");  // the last entry
    EXPECT_EQ(r.ListSelection(), 0);
    EXPECT_EQ(r.controls().shortId, "1");
    ASSERT_EQ(test::outcome(r.Remove(yes)), "true");
    EXPECT_EQ(r.ListSelection(), -1);
    EXPECT_EQ(r.EntryCount(), 0u);
    EXPECT_EQ(test::outcome(r.Remove(yes)), "false") << "nothing selected, nothing happens";
    // Four calls but three questions: with nothing selected, Remove returns before asking.
    EXPECT_EQ(yes.ids().size(), 3u);
}

TEST(SensorEditor, AnIdThatDiffersOnlyInLetterCaseIsADuplicate) {
    SensorEditorRules r = opened();
    r.New();
    ASSERT_TRUE(r.ChooseType("TEMP"));
    r.controls().shortId = "t1";
    // The type is changed after choosing it, so the composed ID is "temp t1" and has to collide
    // with the stored "TEMP T1".
    r.controls().type = "temp";
    EXPECT_EQ(test::outcome(r.Save()), "problem 11014");
    EXPECT_TRUE(r.editing());

    // Saving a modified sensor under its own ID is no duplicate.
    r.Cancel();
    // Starts from browsing again, which the Cancel above restored after the refused Save left the
    // edit open.
    ASSERT_TRUE(r.Select(entryOf(r, "TEMP T1")));
    ASSERT_EQ(test::outcome(r.Modify()), "true");
    EXPECT_EQ(test::outcome(r.Save()), "true");
}

TEST(SensorEditor, MaxVoltsOfThreePointThreeIsShownAndSavedAsFive) {
    EXPECT_EQ(maxVoltsIndex(3.3), 3);
    EXPECT_EQ(maxVoltsText(3), "5.0");
    EXPECT_EQ(maxVoltsText(0), "n/a");
    EXPECT_EQ(maxVoltsIndex(0), 0);
    EXPECT_EQ(maxVoltsIndex(20.0), 5);
    EXPECT_EQ(maxVoltsIndex(25.0), -1);

    SensorEditorRules r = opened();
    ASSERT_TRUE(r.Select(entryOf(r, "TEMP Odd")));
    EXPECT_EQ(r.controls().maxVolts, 3);
    ASSERT_EQ(test::outcome(r.Modify()), "true");
    ASSERT_EQ(test::outcome(r.Save()), "true");
    // Searched by ID because an index into the sorted list does not apply to the stored sensors.
    auto it = std::find_if(r.sensors().begin(), r.sensors().end(),
                           [](const SensorDef& s) { return fieldText(s.id) == "TEMP Odd"; });
    EXPECT_EQ(it->maxVolts, 5.0);
}

// Each attempt mends just the field that the one before complained about, so the next check in
// line is reached: type, units, ID, maximum volts, range, coefficients.
TEST(SensorEditor, SaveChecksInOrderAndStaysInEditingOnEachFailure) {
    SensorEditorRules r = opened();
    r.New();
    std::vector<int> seen;
    // The ASSERT leaves only the lambda; the list compared at the end would then come out too
    // short.
    auto attempt = [&] {
        const Result<bool> saved = r.Save();
        EXPECT_TRUE(r.editing());
        ASSERT_FALSE(saved) << "refused with a problem";
        seen.push_back(saved.problem().id);
        EXPECT_EQ(saved.problem().severity, Severity::Error);
    };
    SensorControls& k = r.controls();
    // Equal limits are refused too: the maximum has to lie strictly above the minimum. This stays
    // unreported until the four earlier checks pass.
    k.minimum = typed("0.0");
    k.maximum = typed("0.0");
    attempt();
    k.type = "NEW";
    attempt();
    k.units = "mV";
    attempt();
    k.shortId = "N1";
    attempt();  // max volts n/a
    k.maxVolts = 3;
    attempt();  // minimum not below maximum
    k.maximum = typed("10.5");
    attempt();  // no coefficients
    EXPECT_EQ(seen, (std::vector<int>{text_id::kChooseType, text_id::kEnterUnits, text_id::kEnterId, text_id::kMaxVolts,
                                      text_id::kMaxAboveMin, text_id::kDefineCoefficients}));
    // One coefficient is enough, and it need not be the first: coefficient 0 was never set.
    ASSERT_TRUE(r.SetCoefficient(1, 1.0));
    ASSERT_EQ(test::outcome(r.Save()), "true");
    EXPECT_EQ(fieldText(r.sensors().back().id), "NEW N1");
    EXPECT_EQ(r.sensors().back().maximum, 10.5);
    EXPECT_EQ(r.sensors().back().maxVolts, 5.0);
}

TEST(SensorEditor, TypedRangeNumbersThatCannotBeReadAreReportedAndNotSaved) {
    struct Bad {
        std::string text;
        int message;
    };
    // The last case writes the number with the decimal mark that the current locale does not use;
    // it gets a message of its own instead of being read as some other number.
    for (const Bad& bad : {Bad{"", text_id::kNumberEmpty}, Bad{"ten", text_id::kNumberInvalid},
                           Bad{"5x", text_id::kNumberInvalid}, Bad{test::otherForm("99.5"), text_id::kNumberOtherDecimal}}) {
        SensorEditorRules r = opened();
        ASSERT_TRUE(r.Select(entryOf(r, "TEMP T1")));
        ASSERT_EQ(test::outcome(r.Modify()), "true");
        r.controls().maximum = bad.text;
        // A change of format rewrites the range texts from their numbers, so it must not touch a
        // text that has no readable number.
        r.FormatChanged();
        EXPECT_EQ(r.controls().maximum, bad.text) << "a text that cannot be read stays as typed";
        const Result<bool> saved = r.Save();
        EXPECT_EQ(test::outcome(saved), "problem " + std::to_string(bad.message)) << bad.text;
        if (!saved) {
            // The message has to name the field, because minimum and maximum share the same
            // message ids.
            EXPECT_NE(saved.problem().text().find("Maximum"), std::string::npos) << bad.text;
        }
        EXPECT_TRUE(r.editing());
    }
}

TEST(SensorEditor, TextsTheInstrumentCouldNotBeSentAreRefused) {
    // Holds a pointer to the member to spoil, so one loop can cover four different fields.
    struct Bad {
        std::string SensorControls::*field;
        std::string text;
    };
    // A semicolon, a quote and control characters such as tab or line break are refused. The
    // description is the exception for the semicolon alone; its line break is still refused.
    for (const Bad& bad : {Bad{&SensorControls::shortId, "a;b"}, Bad{&SensorControls::shortId, "say \"hi\""},
                           Bad{&SensorControls::shortId, "tab\there"}, Bad{&SensorControls::type, "T;"},
                           Bad{&SensorControls::units, "\"m\""}, Bad{&SensorControls::description, "line\nbreak"}}) {
        SensorEditorRules r = opened();
        ASSERT_TRUE(r.Select(entryOf(r, "TEMP T1")));
        ASSERT_EQ(test::outcome(r.Modify()), "true");
        r.controls().*bad.field = bad.text;
        EXPECT_EQ(test::outcome(r.Save()), "problem 61706") << bad.text;
    }
    // A ";" in the description travels in quotes.
    SensorEditorRules r = opened();
    ASSERT_TRUE(r.Select(entryOf(r, "TEMP T1")));
    ASSERT_EQ(test::outcome(r.Modify()), "true");
    r.controls().description = "wet; shaded";
    EXPECT_EQ(test::outcome(r.Save()), "true");
}

TEST(SensorEditor, AnIdLeftAsShownKeepsItsFullFormWhenSaved) {
    // The instrument's own sensors are typed "VRX" and named "VRX/..."; their short ID is "/BAT".
    SensorEditorRules r({makeSensor("VRX", "VRX/BAT"), makeSensor("TEMP", "TEMP T1")}, false);
    r.Open();
    ASSERT_TRUE(r.Select(entryOf(r, "VRX/BAT")));
    ASSERT_EQ(test::outcome(r.Modify()), "true");
    // The short ID keeps the slash, since this ID has no space after its type. Composing it again
    // would give "VRX /BAT", so an untouched short ID has to leave the stored ID alone.
    EXPECT_EQ(r.controls().shortId, "/BAT");
    r.controls().description = "Battery";
    ASSERT_EQ(test::outcome(r.Save()), "true");
    EXPECT_EQ(entryTexts(r), (std::vector<std::string>{"TEMP T1", "VRX/BAT"}));

    ASSERT_TRUE(r.Select(entryOf(r, "VRX/BAT")));
    ASSERT_EQ(test::outcome(r.Modify()), "true");
    r.controls().shortId = "Akku";  // a new short ID is composed as usual
    ASSERT_EQ(test::outcome(r.Save()), "true");
    EXPECT_EQ(entryTexts(r), (std::vector<std::string>{"TEMP T1", "VRX Akku"}));
}

// The range texts are made again from their numbers with the new count of decimals: a maximum of
// 100 becomes 100.0000 with four.
TEST(SensorEditor, ModeIsEditableForSapFlowSensorsAndTheFormatReshowsTheRange) {
    SensorEditorRules r = opened();
    ASSERT_TRUE(r.Select(entryOf(r, "SF- Sap")));
    ASSERT_EQ(test::outcome(r.Modify()), "true");
    EXPECT_TRUE(r.ModeEditable());
    EXPECT_FALSE(r.FullEdit());
    r.controls().decimals = 4;
    r.FormatChanged();
    EXPECT_EQ(r.controls().maximum, typed("100.0000"));
}

TEST(SensorEditor, CancelReturnsToTheSensorShownBefore) {
    SensorEditorRules r = opened();
    ASSERT_TRUE(r.Select(entryOf(r, "TEMP T1")));
    ASSERT_EQ(test::outcome(r.Modify()), "true");
    r.controls().shortId = "changed";
    r.Cancel();
    EXPECT_FALSE(r.editing());
    EXPECT_EQ(r.controls().shortId, "T1");
    r.New();
    r.Cancel();
    // New clears the selection to -1, so there is no earlier entry to go back to.
    EXPECT_EQ(r.ListSelection(), int(r.EntryCount()) - 1) << "after New, the last entry";
}

// Close hands back the list as of the last successful Save. The saved sensor is at the end because
// it was appended, and "TEMP T1" still has its empty description.
TEST(SensorEditor, ClosingWhileEditingKeepsWhatWasSavedAndDropsTheEdit) {
    SensorEditorRules r = opened();
    r.New();
    ASSERT_TRUE(r.ChooseType("TEMP"));
    r.controls().shortId = "Kept";
    ASSERT_EQ(test::outcome(r.Save()), "true");
    ASSERT_TRUE(r.Select(entryOf(r, "TEMP T1")));
    ASSERT_EQ(test::outcome(r.Modify()), "true");
    r.controls().description = "never saved";
    std::vector<SensorDef> result = r.Close();
    ASSERT_EQ(result.size(), sampleDatabase().size() + 1);
    EXPECT_EQ(fieldText(result.back().id), "TEMP Kept");
    auto t1 = std::find_if(result.begin(), result.end(), [](const SensorDef& s) { return fieldText(s.id) == "TEMP T1"; });
    EXPECT_EQ(fieldText(t1->description), "");
}

// Makes the data folder refuse new files: read-only for an ordinary user; for root, who writes
// anyway, a file-size limit below one sensors file, so the write fails as on a full disk.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::string folder) : folder_(std::move(folder)) {
        // Root is not stopped by permission bits, so the mode change would let the save succeed
        // and the test would prove nothing.
        if (geteuid() != 0) {
            chmod(folder_.c_str(), 0555);
        } else {
            // By default this signal ends the process when a write passes the limit; ignored, the
            // write fails with an error that the code under test can report.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved_);
            rlimit small = saved_;
            // Only the soft limit is lowered. The hard limit stays as it was, so Restore() can
            // raise the soft one again.
            small.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &small);
        }
    }
    ~UnwritableFolder() { Restore(); }
    // Called both by hand and by the destructor; the flag makes the second call do nothing.
    // Without a restore, a read-only folder or a tiny file limit would outlast the test.
    void Restore() {
        if (restored_) return;
        restored_ = true;
        if (geteuid() != 0) chmod(folder_.c_str(), 0755);
        else setrlimit(RLIMIT_FSIZE, &saved_);
    }

private:
    std::string folder_;
    rlimit saved_{};
    bool restored_ = false;
};

TEST(SensorsDatabaseSave, AFailedSaveSaysSoKeepsThePreviousFileAndMayBeTriedAgain) {
    test::ScopedDataDir data;
    // The data folder has to exist first, because dataPath() resolves to it.
    CSensorsDb db{dataPath(kSensorsFileName)};
    db.SetSensors(sampleDatabase());
    // A good first save supplies the previous file that the failed one has to leave intact.
    ASSERT_EQ(test::outcome(db.Save()), "true");
    std::string before;
    ASSERT_TRUE(readFile(data.file(kSensorsFileName), before));

    std::vector<SensorDef> edited = sampleDatabase();
    edited.push_back(makeSensor("TEMP", "TEMP New"));
    {
        UnwritableFolder locked(data.path());
        test::ScriptedAsker no({false});
        // Answering No ends the attempts and returns false; the single recorded question shows
        // that there was no silent retry.
        EXPECT_FALSE(saveEditedSensors(db, edited, no));
        ASSERT_EQ(no.ids(), std::vector<int>{text_id::kSensorsNotSaved});
        EXPECT_NE(no.asked()[0].text().find(data.file(kSensorsFileName)), std::string::npos) << "names the file";
        EXPECT_TRUE(no.asked()[0].afterFailure);
    }
    std::string after;
    ASSERT_TRUE(readFile(data.file(kSensorsFileName), after));
    EXPECT_EQ(after, before) << "the previous file is whole";
    // The sensors file is the sole entry, so the failed attempt left no partly written file beside
    // it.
    EXPECT_EQ(test::folderEntries(data.path()), std::vector<std::string>{kSensorsFileName});
    EXPECT_EQ(db.Count(), edited.size()) << "the edits stay in memory";

    // The user mends the folder and answers Yes: the second attempt writes the file.
    UnwritableFolder locked(data.path());
    // A local struct cannot capture variables of the test, so the folder is handed over through a
    // pointer. Mending it inside Confirm puts the repair between the failed attempt and the retry.
    struct MendThenRetry final : Asker {
        UnwritableFolder* folder;
        int asked = 0;
        bool Confirm(const Question&) override {
            ++asked;
            folder->Restore();
            return true;
        }
    } retry;
    retry.folder = &locked;
    EXPECT_TRUE(saveEditedSensors(db, edited, retry));
    EXPECT_EQ(retry.asked, 1);
    // A second database object reads the file from disk; the first would show the edits from
    // memory even if nothing had been written.
    CSensorsDb back{dataPath(kSensorsFileName)};
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Count(), edited.size());
}

}  // namespace
}  // namespace vrx
