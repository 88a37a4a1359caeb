// The project-parameters phase of the synchronization and the runner around it: names, the
// configuration time, the questions and their buttons, the operating mode and the commit.
#include <algorithm>
#include <filesystem>

#include "connection/connection_writer.h"
#include "platform/strings.h"
#include "sync_fixture.h"

namespace vrx::test {
namespace {

using Step = ScriptedSurface::Step;

class SyncParams : public SyncFixture {
protected:
    std::string instrumentSays(const std::string& line) { return instrument().Handle(line); }
    std::size_t indexOf(const std::string& prefix) const {
        for (std::size_t i = 0; i < device_.lines.size(); ++i)
            if (device_.lines[i].rfind(prefix, 0) == 0) return i;
        return device_.lines.size();
    }
};

TEST_F(SyncParams, NewProjectNamedAfterTheInstrumentsReceivesEverything) {
    learnDatabases();
    ScriptedSurface surface;
    ASSERT_TRUE(synchronize(surface));
    EXPECT_FALSE(surface.unexpected);
    EXPECT_TRUE(surface.questions.empty());
    EXPECT_EQ(doc_.connection().synchronized, 1);
    ASSERT_TRUE(std::filesystem::exists(data_.file("Field 1.phj")));

    CProjectDoc reread;
    ASSERT_EQ(reread.load(data_.file("Field 1.phj")), FileOk);
    EXPECT_EQ(fieldText(reread.params.slotId[0]), "LT 1");
    EXPECT_EQ(fieldText(reread.params.slotId[15]), "VRX/CO2");
    EXPECT_EQ(fieldText(reread.params.chamberType[0]), "LC4 Standard");
    EXPECT_EQ(reread.params.interval, 600u);
    EXPECT_EQ(reread.params.exactTime, 1u);
    EXPECT_NE(reread.params.configTime.year, 0);
    // Nothing was written to the instrument.
    EXPECT_TRUE(device_.sent("project;id;").empty());
    EXPECT_TRUE(device_.sent("sensor;clear").empty());
    EXPECT_TRUE(prompts_.ids().empty());
}

// The result reports both sides: what the PC's project and databases took, what the instrument was
// sent, and the differences put to the user (the general question and its details count once).
TEST_F(SyncParams, TheResultReportsTheChangesOfBothSides) {
    ScriptedSurface first;
    const SyncResult taken = synchronize(first);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken.outcome, OutcomeSuccess);
    EXPECT_EQ(taken.differences, 0);
    EXPECT_TRUE(taken.instrumentChanges.empty());
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has(taken.pcChanges, "new project \"Field 1\"")) << ::testing::PrintToString(taken.pcChanges);
    EXPECT_TRUE(has(taken.pcChanges, "sensors database: added \"LT 1\""));
    EXPECT_TRUE(has(taken.pcChanges, "chambers database: added \"LC4 Standard\""));
    EXPECT_TRUE(has(taken.pcChanges, "slot 1: \"LT 1\""));

    configure("project;f;exact;off");
    configure("project;period;1;0;900");
    // The general question, its details, then the PC's exact time and the instrument's interval.
    ScriptedSurface asked({{ButtonViewDetails}, {ButtonPC}, {ButtonInstrument}});
    const SyncResult answered = synchronize(asked);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(asked.unexpected);
    EXPECT_EQ(answered.differences, 2);
    EXPECT_EQ(answered.instrumentChanges, std::vector<std::string>{"Exact time on"});
    EXPECT_TRUE(has(answered.pcChanges, "interval 00:15:00")) << ::testing::PrintToString(answered.pcChanges);
    EXPECT_FALSE(has(answered.pcChanges, "exact time off")) << "the PC's own value stayed";
    EXPECT_FALSE(has(answered.pcChanges, "sensors database: added \"LT 1\"")) << "only what this one changed";

    // Cancelled: nothing reached the PC, so nothing is reported for it.
    configure("project;f;exact;off");
    ScriptedSurface cancelled({Step{ScriptedSurface::kCancel}});
    const SyncResult none = synchronize(cancelled);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.outcome, OutcomeCancelled);
    EXPECT_TRUE(none.pcChanges.empty());
}

TEST_F(SyncParams, EqualConfigurationTimesEndAfterTwoSteps) {
    takeInstrumentProject();
    ScriptedSurface surface;
    ASSERT_TRUE(synchronize(surface));
    EXPECT_EQ(doc_.connection().synchronized, 1);
    EXPECT_TRUE(surface.questions.empty());
    EXPECT_EQ(device_.sent("project;id").size(), 1u);
    EXPECT_EQ(device_.sent("cfgtime").size(), 1u);
    EXPECT_TRUE(device_.sent("chamber").empty());
    EXPECT_TRUE(device_.sent("sensor").empty());
    EXPECT_TRUE(device_.sent("project;f").empty());
}

TEST_F(SyncParams, NamesDifferingOnlyInCaseAreEqualUnlessThePcIsForced) {
    takeInstrumentProject();
    doc_.setPath(data_.file("Alpha.phj"));
    ASSERT_EQ(doc_.save(), FileOk);
    configure("project;id;\"ALPHA\"");
    {
        ScriptedSurface surface;
        ASSERT_TRUE(synchronize(surface));
        EXPECT_TRUE(surface.questions.empty());
        EXPECT_TRUE(device_.sent("project;id;").empty());
        EXPECT_EQ(instrumentSays("project;id"), "PROJECT;ID;\"ALPHA\"\r");
    }
    // A transfer writes the exact name, and the instrument's sensors are cleared before it.
    configure("project;f;exact;on");  // a new configuration time
    device_.lines.clear();
    ConnectionWriter(doc_)->transferPending = true;
    ScriptedSurface surface;
    ASSERT_TRUE(synchronize(surface));
    EXPECT_TRUE(surface.questions.empty());
    EXPECT_EQ(doc_.connection().transferPending, 0);
    EXPECT_EQ(instrumentSays("project;id"), "PROJECT;ID;\"Alpha\"\r");
    ASSERT_LT(indexOf("project;id;\"Alpha\""), device_.lines.size());
    EXPECT_LT(indexOf("sensor;clear"), indexOf("project;id;\"Alpha\""));
    // The slots phase wrote the sensors again.
    EXPECT_EQ(instrumentSays("sensor;1").rfind("SENSOR;1;\"LT 1\"", 0), 0u);
}

// Different names ask with the names' question and its two buttons. The PC's side renames the
// instrument's project, its sensors cleared first, so the slots differ next ("PC to all changes"
// writes them again); the instrument's side opens a project of that name, new here, which takes
// everything from the instrument.
TEST_F(SyncParams, TheNamesQuestion) {
    for (int button : {ButtonPC, ButtonInstrument}) {
        SCOPED_TRACE(button == ButtonPC ? "PC" : "VRX-30C");
        takeInstrumentProject();
        doc_.setPath(data_.file("Alpha.phj"));
        ASSERT_EQ(doc_.save(), FileOk);
        configure("project;id;\"Beta\"");
        ScriptedSurface surface({{ButtonViewDetails}, {button}, {ButtonPCAll}});
        ASSERT_TRUE(synchronize(surface));
        ASSERT_EQ(surface.questions.size(), button == ButtonPC ? 3u : 2u);
        EXPECT_EQ(surface.questions[1].text, "The projects names are different in both locations.\n"
                                             "VRX-30C\t- Beta\nPC\t\t- Alpha\n"
                                             "Which database do you want the syncronizer to take the information from?");
        EXPECT_TRUE(surface.questions[1].buttons[ButtonInstrument]);
        EXPECT_TRUE(surface.questions[1].buttons[ButtonPC]);
        EXPECT_FALSE(surface.questions[1].buttons[ButtonInstrumentAll]);
        EXPECT_FALSE(surface.questions[1].buttons[ButtonPCAll]);
        if (button == ButtonPC) {
            EXPECT_EQ(instrumentSays("project;id"), "PROJECT;ID;\"Alpha\"\r");
            EXPECT_LT(indexOf("sensor;clear"), indexOf("project;id;\"Alpha\""));
            EXPECT_EQ(doc_.projectName(), "Alpha");
            EXPECT_NE(surface.questions[2].text.find("input S1: \"\"\nPC\t\t- input S1: \"LT 1\""), std::string::npos)
                << surface.questions[2].text;
            EXPECT_EQ(instrumentSays("sensor;1").rfind("SENSOR;1;\"LT 1\"", 0), 0u);
        } else {
            EXPECT_EQ(doc_.projectName(), "Beta");
            EXPECT_TRUE(device_.sent("project;id;").empty());
            CProjectDoc beta;
            ASSERT_EQ(beta.load(data_.file("Beta.phj")), FileOk);
            EXPECT_EQ(fieldText(beta.params.slotId[0]), "LT 1");
        }
        doc_.reset();
        for (const auto& name : folderEntries(data_.path())) std::filesystem::remove(data_.file(name));
        sensors_.SetSensors({});
        chambers_.SetChambers({});
        configure("project;id;\"Field 1\"");
    }
}

TEST_F(SyncParams, AnEmptyInstrumentReceivesTheOpenProjectWithoutAQuestion) {
    takeInstrumentProject();
    // The PC's project differs from what the instrument held, and then the instrument is cleared.
    doc_.params.interval = 900;
    doc_.params.exactTime = 0;
    setField(doc_.params.chamberType[2], "");
    configure("sensor;clear");
    configure("project;id;\"\"");

    ScriptedSurface surface;
    ASSERT_TRUE(synchronize(surface));
    EXPECT_TRUE(surface.questions.empty());
    EXPECT_EQ(instrumentSays("project;id"), "PROJECT;ID;\"Field 1\"\r");
    EXPECT_EQ(instrumentSays("project;period;1"), "PROJECT;PERIOD;1;0;900\r");
    EXPECT_EQ(instrumentSays("project;f;exact"), "PROJECT;F;EXACT;OFF\r");
    EXPECT_EQ(instrumentSays("chamber;1").rfind("CHAMBER;1;\"LC4 Standard\"", 0), 0u);
    EXPECT_EQ(instrumentSays("chamber;3").rfind("CHAMBER;3;\"\"", 0), 0u);
    EXPECT_EQ(instrumentSays("sensor;2").rfind("SENSOR;2;\"LT 2\"", 0), 0u);
    // The slots the instrument assigns itself are not written.
    EXPECT_EQ(instrumentSays("sensor;16").rfind("SENSOR;16;\"\"", 0), 0u);
    EXPECT_TRUE(device_.sent("sensor;16;").empty());
}

TEST_F(SyncParams, NoProjectOpenOpensTheInstrumentsProjectFromFile) {
    takeInstrumentProject();
    // The file names a sensor the database does not know.
    setField(doc_.params.slotId[2], "S3 Unknown");
    ASSERT_EQ(doc_.save(), FileOk);
    doc_.reset();
    ScriptedSurface surface;
    ASSERT_TRUE(synchronize(surface));
    EXPECT_EQ(doc_.projectName(), "Field 1");
    EXPECT_EQ(fieldText(doc_.params.slotId[2]), "S3 Unknown");
    EXPECT_EQ(prompts_.ids(), std::vector<int>{10035});
    EXPECT_EQ(prompts_.shown()[0].text,
              "Warning!\n\nOne or more sensors used in this project\nare not registered in the sensors database!");
    EXPECT_EQ(prompts_.shown()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(doc_.connection().synchronized, 1);
}

// Only IDs that are neither empty nor "Plug and Play" must be in the sensors database.
TEST_F(SyncParams, CheckProjectSensors) {
    learnDatabases();
    struct Case {
        const char* id;
        bool known;
    };
    for (const Case& c : {Case{"", true}, Case{"Plug and Play", true}, Case{"LT 2", true}, Case{"LT 9", false},
                          Case{"lt 2", false}}) {
        SCOPED_TRACE(c.id);
        ScopedPrompts prompts;
        ProjectParams params{};
        setField(params.slotId[5], c.id);
        EXPECT_EQ(CheckProjectSensors(params, sensors_, prompts), c.known);
        EXPECT_EQ(prompts.ids(), c.known ? std::vector<int>{} : std::vector<int>{10035});
    }
}

// The instrument is no longer online: the parameters phase ends at once; the chambers and slots
// phases go on while a project is open.
TEST_F(SyncParams, AnInstrumentNoLongerOnline) {
    takeInstrumentProject();
    configure("project;f;exact;on");
    const auto before = dataFiles();
    ConnectionWriter(doc_)->online = false;
    ScriptedSurface surface;
    EXPECT_FALSE(synchronize(surface));
    EXPECT_EQ(doc_.connection().synchronized, 0);
    EXPECT_TRUE(device_.sent("project;id").empty());
    EXPECT_TRUE(prompts_.ids().empty());  // the polling loop tells the user when it disconnects
    EXPECT_EQ(dataFiles(), before);

    for (int phase : {SyncChambers, SyncSensors}) {
        SCOPED_TRACE(phase);
        ConnectionWriter(doc_)->pollState = phase;
        ScriptedSurface goesOn;
        EXPECT_TRUE(RunSynchronization(ctx_, goesOn));
        doc_.reset();
        ConnectionWriter(doc_)->pollState = phase;
        ScriptedSurface ends;
        EXPECT_FALSE(RunSynchronization(ctx_, ends));
        ASSERT_EQ(doc_.load(data_.file("Field 1.phj")), FileOk);
    }
}

TEST_F(SyncParams, NoProjectOnEitherSide) {
    configure("project;id;\"\"");
    ScriptedSurface surface;
    const SyncResult result = synchronize(surface);
    EXPECT_FALSE(result);
    ASSERT_EQ(problemId(result), 10108);
    EXPECT_EQ(result.problem->text(), "There is no project in VRX-30C!");
    EXPECT_EQ(result.problem->severity, Severity::Error);
    EXPECT_TRUE(prompts_.ids().empty()) << "the caller shows it";
    EXPECT_EQ(doc_.connection().synchronized, 0);
    EXPECT_FALSE(doc_.hasProject());
    EXPECT_TRUE(folderEntries(data_.path()).empty());
}

// The first difference is announced by the general question; "View details" shows the specific
// one with its four buttons, and a later difference shows its own question at once.
TEST_F(SyncParams, GeneralQuestionThenDetailsThenOwnQuestions) {
    takeInstrumentProject();
    configure("project;f;exact;off");
    configure("project;period;1;0;900");

    ScriptedSurface surface({{ButtonViewDetails}, {ButtonPC}, {ButtonInstrument}});
    ASSERT_TRUE(synchronize(surface));
    ASSERT_FALSE(surface.unexpected);
    ASSERT_EQ(surface.questions.size(), 3u);

    const auto& general = surface.questions[0];
    EXPECT_EQ(general.text, FormatMessage(10123));
    EXPECT_EQ(general.text,
              "The projects are different in both locations.\n"
              "Which database do you want the syncronizer to take the information from?");
    EXPECT_TRUE(general.buttons[ButtonViewDetails]);
    EXPECT_TRUE(general.buttons[ButtonInstrument]);
    EXPECT_TRUE(general.buttons[ButtonPC]);
    EXPECT_FALSE(general.buttons[ButtonInstrumentAll]);
    EXPECT_FALSE(general.buttons[ButtonPCAll]);

    const std::string tail = "\nWhich database do you want the syncronizer to take the information from?";
    const auto& exact = surface.questions[1];
    EXPECT_EQ(exact.text, "The parameters of the project are different in both locations.\n"
                          "VRX-30C\t- Exact time off\nPC\t\t- Exact time on" + tail);
    EXPECT_FALSE(exact.buttons[ButtonViewDetails]);
    for (int b : {ButtonInstrument, ButtonPC, ButtonInstrumentAll, ButtonPCAll}) EXPECT_TRUE(exact.buttons[b]) << b;

    EXPECT_EQ(surface.questions[2].text, "The parameters of the project are different in both locations.\n"
                                         "VRX-30C\t- Measurement time interval = 00:15:00\n"
                                         "PC\t\t- Measurement time interval = 00:10:00" + tail);

    // PC won the exact time, the instrument the interval.
    EXPECT_EQ(instrumentSays("project;f;exact"), "PROJECT;F;EXACT;ON\r");
    CProjectDoc reread;
    ASSERT_EQ(reread.load(data_.file("Field 1.phj")), FileOk);
    EXPECT_EQ(reread.params.interval, 900u);
    EXPECT_EQ(reread.params.exactTime, 1u);
}

// "VRX-30C" on the general question acts for all changes: no further question.
TEST_F(SyncParams, InstrumentOnTheGeneralQuestionTakesAllChanges) {
    takeInstrumentProject();
    configure("project;f;exact;off");
    configure("project;period;1;0;900");
    ScriptedSurface surface({Step{ButtonInstrument}});
    ASSERT_TRUE(synchronize(surface));
    EXPECT_EQ(surface.questions.size(), 1u);
    CProjectDoc reread;
    ASSERT_EQ(reread.load(data_.file("Field 1.phj")), FileOk);
    EXPECT_EQ(reread.params.interval, 900u);
    EXPECT_EQ(reread.params.exactTime, 0u);
}

// A PERIOD reply that carries only its first number leaves the PC's interval: no question about
// it, and an instrument side that wins stores the PC's interval, not 0.
TEST_F(SyncParams, APeriodReplyWithOneNumberKeepsThePcsInterval) {
    struct Case {
        const char* what;
        std::vector<Step> answers;
        std::size_t questions;
    };
    const Case cases[] = {
        {"the exact time asked, the instrument chosen for it", {{ButtonViewDetails}, {ButtonInstrument}}, 2},
        {"the instrument for all changes", {{ButtonInstrument}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        takeInstrumentProject();
        ASSERT_EQ(doc_.params.interval, 600u);
        configure("project;f;exact;off");  // something to compare, past the configuration time
        device_.rewrite = [](const std::string& line, const std::string& reply) {
            return line == "project;period;1" ? std::string("PROJECT;PERIOD;1;0\r") : reply;
        };
        ScriptedSurface surface(c.answers);
        ASSERT_TRUE(synchronize(surface));
        device_.rewrite = nullptr;
        EXPECT_FALSE(surface.unexpected);
        ASSERT_EQ(surface.questions.size(), c.questions);
        EXPECT_EQ(surface.questions.back().text.find("interval"), std::string::npos) << surface.questions.back().text;
        EXPECT_EQ(device_.sent("project;period;1;").size(), 0u) << "nothing written back";
        CProjectDoc reread;
        ASSERT_EQ(reread.load(data_.file("Field 1.phj")), FileOk);
        EXPECT_EQ(reread.params.interval, 600u);
        EXPECT_EQ(reread.params.exactTime, 0u);
        doc_.reset();
        std::filesystem::remove(data_.file("Field 1.phj"));
        configure("project;f;exact;on");
    }
}

TEST_F(SyncParams, ThePcSideStopsAMeasuringInstrumentAndTheRunnerRestartsIt) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        takeInstrumentProject();
        const auto before = dataFiles();
        configure("project;f;exact;off");
        configure("project;period;1;0;900");
        configure("mode;START");
        ScriptedSurface surface({{ButtonViewDetails}, {ButtonPC}, {cancel ? ScriptedSurface::kCancel : ButtonPC}});
        EXPECT_EQ(synchronize(surface).done, !cancel);
        EXPECT_EQ(device_.sent("mode;MANUAL").size(), 1u);
        EXPECT_LT(indexOf("mode;MANUAL"), indexOf("project;f;exact;ON"));
        EXPECT_EQ(device_.lines.back().rfind("mode;START", 0), 0u);
        EXPECT_EQ(instrument().mode(), sim::ModeStart);
        if (cancel) {
            EXPECT_EQ(doc_.connection().synchronized, 0);
            EXPECT_EQ(dataFiles(), before);
        }
        doc_.reset();
        std::filesystem::remove(data_.file("Field 1.phj"));
        sensors_.SetSensors({});
        chambers_.SetChambers({});
    }
}

// Nobody answers: the question waits with a keep-alive every tick until the time budget of 4 s a
// step has run out; nothing is saved and the instrument measures again.
TEST_F(SyncParams, AQuestionNobodyAnswersEndsWithTheTimeBudget) {
    takeInstrumentProject();
    const auto before = dataFiles();
    configure("project;f;exact;off");
    configure("mode;START");
    ScriptedSurface surface({{ButtonPC, 100000}});
    const std::uint64_t start = clock_.fake.TickMs();
    const SyncResult result = synchronize(surface);
    EXPECT_FALSE(result);
    EXPECT_FALSE(surface.unexpected);
    const std::uint64_t elapsed = clock_.fake.TickMs() - start;
    EXPECT_GE(elapsed, 124000u);
    EXPECT_LT(elapsed, 130000u);
    EXPECT_GT(device_.sent("+").size(), 100u);
    EXPECT_EQ(problemId(result), 10401);
    EXPECT_FALSE(result.fileFailed);
    EXPECT_TRUE(prompts_.ids().empty());
    EXPECT_EQ(doc_.connection().synchronized, 0);
    EXPECT_EQ(dataFiles(), before);
    EXPECT_EQ(instrumentSays("project;f;exact"), "PROJECT;F;EXACT;OFF\r");
    EXPECT_EQ(instrument().mode(), sim::ModeStart);
}

// The project cannot be written at the end: the document is closed, 10106 asks whether the
// instrument's project is to be cleared, and the synchronization has failed either way.
TEST_F(SyncParams, AFailedProjectSaveAsksToClearTheInstrument) {
    for (int answer : {AnswerYes, AnswerNo}) {
        SCOPED_TRACE(answer == AnswerYes ? "yes" : "no");
        ScopedPrompts prompts({answer});
        SyncContext ctx{link_, commands_, doc_, sensors_, chambers_, clock_.fake, prompts};
        learnDatabases();
        // Once the new project is named, its file becomes a folder: it cannot be replaced.
        ScriptedSurface surface;
        surface.onTick = [&](int tick, CSyncEngine&) {
            if (tick == 20) std::filesystem::create_directory(data_.file("Field 1.phj"));
        };
        ConnectionWriter(doc_)->pollState = Synchronize;
        const SyncResult result = RunSynchronization(ctx, surface);
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.problem) << "the question has told what failed";
        EXPECT_EQ(prompts.ids(), std::vector<int>{10106});
        EXPECT_EQ(prompts.shown()[0].text, "Save failed - can't write to file!\n\nClear project data in VRX-30C?");
        EXPECT_EQ(prompts.shown()[0].buttons, PromptButtons::YesNo);
        EXPECT_FALSE(doc_.hasProject());
        EXPECT_EQ(doc_.connection().synchronized, 0);
        EXPECT_EQ(instrumentSays("project;id"), answer == AnswerYes ? "PROJECT;ID;\"\"\r" : "PROJECT;ID;\"Field 1\"\r");
        std::filesystem::remove(data_.file("Field 1.phj"));
        configure("project;id;\"Field 1\"");
    }
}

}  // namespace
}  // namespace vrx::test
