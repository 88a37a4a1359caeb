// The chambers and input slots of the synchronization: their questions, what each side's win
// writes, the databases and the pause after the analogue inputs of a transferred project.
#include <algorithm>
#include <filesystem>

#include "connection/connection_writer.h"
#include "platform/data_dir.h"
#include "platform/strings.h"
#include "project/value_texts.h"
#include "sync_fixture.h"

namespace vrx::test {
namespace {

using Step = ScriptedSurface::Step;
const std::string kTail = "\nWhich database do you want the syncronizer to take the information from?";

class SyncItems : public SyncFixture {
protected:
    explicit SyncItems(sim::InstrumentOptions options = quickInstrument()) : SyncFixture(options) {}

    void takeInstrumentProject() {
        SyncFixture::takeInstrumentProject();
        configure("project;f;exact;on");  // a new configuration time: the next synchronization compares
    }
    std::string instrumentSays(const std::string& line) { return instrument().Handle(line); }
};

class SyncFirmware : public SyncItems, public ::testing::WithParamInterface<const char*> {
protected:
    SyncFirmware() : SyncItems(quickInstrument(GetParam())) {}
};

INSTANTIATE_TEST_SUITE_P(Firmware, SyncFirmware, ::testing::Values("1.0.2.0", "1.0.1.0"),
                         [](const auto& info) { return std::string(info.param[4] == '2' ? "long" : "short") + "ChamberLine"; });

// Cover and LT-LC input are on the long chamber line only: the older firmware never asks.
TEST_P(SyncFirmware, CoverAndLeafTemperatureInputOfAChamber) {
    const bool longLine = std::string(GetParam()) == "1.0.2.0";
    struct Case {
        const char* what;
        std::function<void(ProjectParams&)> change;
        const char* instrumentText;
        const char* pcText;
    };
    const Case cases[] = {
        {"cover", [](ProjectParams& p) { p.cover[0] = 0.5f; }, "Cover: 1.00", "Cover: 0.50"},
        {"LT-LC", [](ProjectParams& p) { p.ltInput[0] = 2; }, "LT-LC: 1", "LT-LC: 3"},
    };
    takeInstrumentProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(doc_.params);
        ASSERT_EQ(doc_.save(), FileOk);
        configure("project;f;exact;on");
        ScriptedSurface surface({{ButtonViewDetails}, {ButtonPC}});
        ASSERT_TRUE(synchronize(surface));
        if (!longLine) {
            EXPECT_TRUE(surface.questions.empty());
            continue;
        }
        ASSERT_EQ(surface.questions.size(), 2u);
        EXPECT_EQ(surface.questions[1].text, std::string("The chamber's \"LC4 Standard\" databases are different in both "
                                                         "locations.\nVRX-30C\t- ") +
                                                 c.instrumentText + "\nPC\t\t- " + c.pcText + kTail);
        EXPECT_TRUE(surface.questions[1].buttons[ButtonPCAll]);
    }
    if (longLine) {
        // The PC's values went to the instrument.
        std::string line = instrumentSays("chamber;1");
        EXPECT_NE(line.find(";0.50;2.200;3\r"), std::string::npos) << line;
    }
}

// The instrument's side of a cover question goes into the project.
TEST_F(SyncItems, TheInstrumentsCoverIsTakenIntoTheProject) {
    takeInstrumentProject();
    changeInstrument("chamber", 2, 8, "0.75");
    ScriptedSurface surface({{ButtonViewDetails}, {ButtonInstrument}});
    ASSERT_TRUE(synchronize(surface));
    ASSERT_EQ(surface.questions.size(), 2u);
    EXPECT_NE(surface.questions[1].text.find("VRX-30C\t- Cover: 0.75\nPC\t\t- Cover: 1.00"), std::string::npos);
    CProjectDoc reread;
    ASSERT_EQ(reread.load(data_.file("Field 1.phj")), FileOk);
    EXPECT_FLOAT_EQ(reread.params.cover[1], 0.75f);
    EXPECT_FLOAT_EQ(reread.params.cover[0], 1.0f);
}

// Each field of a chamber definition, with the form its question shows it in.
TEST_F(SyncItems, ChamberDefinitionFieldsAreComparedInOrder) {
    struct Case {
        std::size_t field;
        const char* value;
        const char* instrumentText;
        const char* pcText;
    };
    const Case cases[] = {
        {1, "AVG", "Type: Average", "Type: Normal"},
        {3, "45", "Topen: 45", "Topen: 30"},
        {4, "15", "Tclose: 15", "Tclose: 30"},
        {5, "0.70", "FlowMin: 0.70", "FlowMin: 0.80"},
        {6, "1.25", "FlowMax: 1.25", "FlowMax: 1.00"},
        {2, "0.0025", "Square: 0.0025", "Square: 0.0020"},
        {7, "2.50000e-02", "Tau: 2.50000e-02", "Tau: 1.50000e-02"},
        {9, "2.500", "DfuRes: 2.500", "DfuRes: 2.200"},
    };
    takeInstrumentProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrumentText);
        changeInstrument("chamber", 1, c.field, c.value);
        ScriptedSurface surface({{ButtonViewDetails}, {ButtonPC}});
        ASSERT_TRUE(synchronize(surface));
        ASSERT_EQ(surface.questions.size(), 2u);
        EXPECT_EQ(surface.questions[1].text,
                  std::string("The chamber's \"LC4 Standard\" databases are different in both locations.\nVRX-30C\t- ") +
                      c.instrumentText + "\nPC\t\t- " + c.pcText + kTail);
        // The PC's definition is back in the instrument.
        EXPECT_EQ(instrumentSays("chamber;1"), "CHAMBER;1;\"LC4 Standard\";STD;0.0020;30;30;0.80;1.00;1.50000e-02;1.00;2.200;1\r");
    }
}

// A chamber type named in the project but missing from the database takes the instrument's chamber,
// name and definition, without a question; the database is saved with it.
TEST_F(SyncItems, AChamberTypeMissingFromTheDatabaseTakesTheInstruments) {
    takeInstrumentProject();
    setField(doc_.params.chamberType[2], "Old Type");
    ASSERT_EQ(doc_.save(), FileOk);
    std::vector<ChamberDef> without;
    for (const auto& c : chambers_.Chambers())
        if (fieldText(c.name) != "LC4 Dark") without.push_back(c);
    chambers_.SetChambers(without);
    ASSERT_TRUE(chambers_.Save());

    ScriptedSurface surface;
    ASSERT_TRUE(synchronize(surface));
    EXPECT_TRUE(surface.questions.empty());
    CProjectDoc reread;
    ASSERT_EQ(reread.load(data_.file("Field 1.phj")), FileOk);
    EXPECT_EQ(fieldText(reread.params.chamberType[2]), "LC4 Dark");
    CChambersDb saved{dataPath(kChambersFileName)};
    ASSERT_TRUE(saved.LoadFile(data_.file(kChambersFileName)));
    const ChamberDef* dark = saved.Find("LC4 Dark");
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->kind, ChamberDrk);
    EXPECT_TRUE(device_.sent("chamber;3;").empty());
}

// A sensor that differs only in C4 is a difference. The instrument's side replaces the database
// entry, keeping its type, and the database is saved; the PC's side writes the entry back.
TEST_F(SyncItems, ASensorDifferingOnlyInC4) {
    takeInstrumentProject();
    SensorDef typed = *sensors_.Find("LT 1");
    setField(typed.type, "Leaf thermistor");
    sensors_.ReplaceAt(std::size_t(sensors_.Find("LT 1") - sensors_.Sensors().data()), typed);
    ASSERT_TRUE(sensors_.Save());
    changeInstrument("sensor", 1, 12, "1.50000e-03");

    ScriptedSurface surface({{ButtonViewDetails}, {ButtonInstrument}});
    ASSERT_TRUE(synchronize(surface));
    ASSERT_EQ(surface.questions.size(), 2u);
    EXPECT_EQ(surface.questions[1].text, "The sensor's \"LT 1\" databases are different in both locations.\nVRX-30C\t- "
                                         "Coefficient 4: " + numberText(1.5e-3, 5) + "\nPC\t\t- Coefficient 4: " +
                                             numberText(0, 5) + kTail);
    CSensorsDb saved{dataPath(kSensorsFileName)};
    ASSERT_TRUE(saved.LoadFile(data_.file(kSensorsFileName)));
    const SensorDef* lt1 = saved.Find("LT 1");
    ASSERT_NE(lt1, nullptr);
    EXPECT_DOUBLE_EQ(lt1->coef[4], 1.5e-3);
    EXPECT_EQ(fieldText(lt1->type), "Leaf thermistor");
    EXPECT_EQ(saved.Count(), sensors_.Count());

    changeInstrument("sensor", 1, 12, "2.50000e-03");
    ScriptedSurface pc({Step{ButtonPC}});
    ASSERT_TRUE(synchronize(pc));
    // "PC" on the general question: the PC's side for every remaining item.
    ASSERT_EQ(pc.questions.size(), 1u);
    EXPECT_EQ(pc.questions[0].text, FormatMessage(10123));
    EXPECT_NE(instrumentSays("sensor;1").find(";1.50000e-03;0.00000e+00\r"), std::string::npos);
}

// Each field of a sensor definition, with the form its question shows it in.
TEST_F(SyncItems, SensorDefinitionFieldsAreComparedInOrder) {
    struct Case {
        std::size_t field;
        const char* value;
        std::string instrumentText, pcText;
    };
    const Case cases[] = {
        {1, "\"Leaf clip\"", "Description: Leaf clip", "Description: Leaf temperature 1"},
        {2, "\"K\"", "Units: K", "Units: C"},
        {3, "2", "Precision: 2", "Precision: 1"},
        {4, "-25.0", "Minimum: " + numberText(-25, 1), "Minimum: " + numberText(-20, 1)},
        {5, "70.0", "Maximum: " + numberText(70, 1), "Maximum: " + numberText(60, 1)},
        {6, "COMP", "Measurement type: Zeroing", "Measurement type: Normal"},
        {7, "5.000", "Max Volts: " + numberText(5, 1), "Max Volts: " + numberText(2.5, 1)},
        {8, "1.00000e-01", "Coefficient 0: " + numberText(0.1, 5), "Coefficient 0: " + numberText(0, 5)},
    };
    takeInstrumentProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrumentText);
        changeInstrument("sensor", 1, c.field, c.value);
        ScriptedSurface surface({{ButtonViewDetails}, {ButtonPC}});
        ASSERT_TRUE(synchronize(surface));
        ASSERT_EQ(surface.questions.size(), 2u);
        EXPECT_EQ(surface.questions[1].text, "The sensor's \"LT 1\" databases are different in both locations.\nVRX-30C\t- " +
                                                 c.instrumentText + "\nPC\t\t- " + c.pcText + kTail);
        EXPECT_EQ(instrumentSays("sensor;1").rfind("SENSOR;1;\"LT 1\";\"Leaf temperature 1\";\"C\";1;-20.0;60.0;STD;2.500;0.00000e+00;", 0), 0u);
    }
}

// Different chamber types and sensor IDs ask with the lists' questions.
TEST_F(SyncItems, ListsOfChambersAndSensorsDiffer) {
    takeInstrumentProject();
    setField(doc_.params.chamberType[3], "LC4 Dark");
    setField(doc_.params.slotId[2], "LT 2");
    ASSERT_EQ(doc_.save(), FileOk);

    ScriptedSurface surface({{ButtonViewDetails}, {ButtonPC}, {ButtonInstrument}});
    ASSERT_TRUE(synchronize(surface));
    ASSERT_EQ(surface.questions.size(), 3u);
    EXPECT_EQ(surface.questions[1].text, "The lists of chambers are different in both locations.\n"
                                         "VRX-30C\t- input S4: \"\"\nPC\t\t- input S4: \"LC4 Dark\"" + kTail);
    EXPECT_EQ(surface.questions[2].text, "The lists of sensors are different in both locations.\n"
                                         "VRX-30C\t- input S3: \"\"\nPC\t\t- input S3: \"LT 2\"" + kTail);
    EXPECT_EQ(instrumentSays("chamber;4").rfind("CHAMBER;4;\"LC4 Dark\";DRK;", 0), 0u);
    EXPECT_EQ(instrumentSays("sensor;3").rfind("SENSOR;3;\"\"", 0), 0u);
    CProjectDoc reread;
    ASSERT_EQ(reread.load(data_.file("Field 1.phj")), FileOk);
    EXPECT_EQ(fieldText(reread.params.chamberType[3]), "LC4 Dark");
    EXPECT_EQ(fieldText(reread.params.slotId[2]), "");
}

// A transferred project: the instrument stops measuring, everything of the PC is written without a
// question, after the eighth analogue input it reinitializes and nothing is sent for 33 ticks, and
// it measures again at the end.
TEST_F(SyncItems, TheTransferredProjectsPauseAfterTheAnalogueInputs) {
    takeInstrumentProject();
    configure("mode;START");
    ConnectionWriter(doc_)->transferPending = true;
    ScriptedSurface surface;
    std::vector<std::size_t> linesAt;
    surface.onTick = [&](int, CSyncEngine&) { linesAt.push_back(device_.lines.size()); };
    ASSERT_TRUE(synchronize(surface));
    EXPECT_TRUE(surface.questions.empty());

    auto at = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < device_.lines.size(); ++i)
            if (device_.lines[i].rfind(prefix, 0) == 0) return i;
        return device_.lines.size();
    };
    const std::size_t init = at("mode;INIT");
    ASSERT_LT(init, device_.lines.size());
    EXPECT_EQ(device_.lines[1].rfind("mode;MANUAL", 0), 0u);
    EXPECT_GT(init, at("sensor;clear;8"));
    EXPECT_LT(init, at("sensor;9;"));
    // 33 ticks of nothing right after the INIT.
    std::size_t pauseStart = 0;
    while (pauseStart < surface.holdTicksSeen.size() && surface.holdTicksSeen[pauseStart] != 33) ++pauseStart;
    ASSERT_LT(pauseStart + 33, surface.holdTicksSeen.size());
    for (int i = 0; i <= 33; ++i) EXPECT_EQ(surface.holdTicksSeen[pauseStart + i], 33 - i);
    EXPECT_EQ(linesAt[pauseStart + 33], linesAt[pauseStart]);
    EXPECT_EQ(linesAt[pauseStart], init + 1);
    EXPECT_EQ(device_.lines.back().rfind("mode;START", 0), 0u);
    EXPECT_EQ(instrument().mode(), sim::ModeStart);
    EXPECT_EQ(doc_.connection().transferPending, 0);
}

// What the frame is told while a project is transferred: each item in turn, named, counted through
// the three phases, with the waits for the instrument at the opening and after the analogue inputs.
TEST_F(SyncItems, TheProgressNamesEachItemInTurn) {
    takeInstrumentProject();
    ConnectionWriter(doc_)->transferPending = true;
    struct Steps final : FrameServices {
        void ShowStepProgress(const StepProgress& p) override { seen.push_back(p); }
        std::vector<StepProgress> seen;
    } frame;
    ctx_.frame = &frame;
    ScriptedSurface surface;
    ASSERT_TRUE(synchronize(surface));

    std::vector<std::string> items = {"project name", "configuration time", "exact-time option", "measurement interval"};
    for (int c = 1; c <= kChambers; ++c) items.push_back("leaf chamber " + std::to_string(c));
    for (int s = 1; s <= kSlots; ++s) items.push_back("input S" + std::to_string(s));
    ASSERT_FALSE(frame.seen.empty());
    int done = 0;
    for (const StepProgress& p : frame.seen) {
        EXPECT_EQ(p.kind, StepProgress::Synchronizing);
        EXPECT_EQ(p.total, 31);
        // Forward one item at a time, never back.
        EXPECT_TRUE(p.done == done || p.done == done + 1) << p.done << " after " << done;
        done = p.done;
        ASSERT_LT(p.done, 31);
        const std::string& item = items[std::size_t(p.done)];
        EXPECT_EQ(p.name.substr(0, item.size()), item);
        // Only an item's whole name: "input S1" is not the start of "input S12"'s report.
        EXPECT_TRUE(p.name.size() == item.size() || p.name[item.size()] == ' ') << p.name;
    }
    EXPECT_EQ(done, 30);
    EXPECT_EQ(StepProgressText(frame.seen.front()), "Synchronizing item 1 of 31: project name (waiting for the instrument)");
    // The project's own chamber types and sensors name their items.
    const ProjectParams& params = doc_.params;
    const std::string chamber1 = "leaf chamber 1 \"" + fieldText(params.chamberType[0]) + "\"";
    const std::string slot1 = "input S1 \"" + fieldText(params.slotId[0]) + "\"";
    ASSERT_FALSE(fieldText(params.chamberType[0]).empty());
    auto named = [&](const std::string& name) {
        return std::any_of(frame.seen.begin(), frame.seen.end(), [&](const StepProgress& p) { return p.name == name; });
    };
    EXPECT_TRUE(named(chamber1));
    EXPECT_TRUE(named(slot1));
    // The instrument restarts after the eighth input: the ninth waits for it.
    auto waitingAt = [&](int d) {
        return std::any_of(frame.seen.begin(), frame.seen.end(), [&](const StepProgress& p) { return p.done == d && p.waiting; });
    };
    EXPECT_TRUE(waitingAt(0));
    EXPECT_TRUE(waitingAt(16));
    EXPECT_FALSE(waitingAt(15));
}

}  // namespace
}  // namespace vrx::test
