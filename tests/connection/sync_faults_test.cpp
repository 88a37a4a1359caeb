// Bad input and faults during a synchronization: whatever goes wrong, the files on the PC stay
// byte for byte as they were, the instrument measures again where the line still answers, and the
// user is told.
#include <filesystem>
#include <cstring>
#include <fstream>

#include "connection/connection_writer.h"
#include "sync_fixture.h"

namespace vrx::test {
namespace {

using Step = ScriptedSurface::Step;

class SyncFaults : public SyncFixture {
protected:
    // The PC synchronized with the instrument, which is then changed and set measuring.
    void synchronizedAndChanged() {
        takeInstrumentProject();
        configure("project;f;exact;on");
        configure("mode;START");
    }
    // Only the databases on the PC; the instrument measures.
    void noProjectOpen() {
        learnDatabases();
        ASSERT_TRUE(sensors_.Save());
        ASSERT_TRUE(chambers_.Save());
        configure("mode;START");
    }

public:
    void spoil(const std::string& command, const std::string& reply) {
        device_.rewrite = [=](const std::string& line, const std::string& real) { return line == command ? reply : real; };
    }
};

struct Fault {
    const char* what;
    std::function<void(SyncFaults&)> arrange;
    int message;           // what the user is told
    bool lineAnswersLater;  // the operating mode can be restored
};

class SyncFaultCase : public SyncFaults, public ::testing::WithParamInterface<Fault> {};

const Fault kFaults[] = {
    {"malformed_sensor_line",
     [](SyncFaults& f) { f.spoil("sensor;5", "SENSOR;5;\"LT 5\";broken\r"); }, 10401, true},
    {"malformed_chamber_line",
     [](SyncFaults& f) { f.spoil("chamber;2", "CHAMBER;2;\"LC4 Standard\";XYZ;0.0020\r"); }, 10401, true},
    {"two_minutes_of_silence", nullptr, 10401, true},
    {"pulled_cable", nullptr, 13106, false},
};

TEST_P(SyncFaultCase, FailsCleanly) {
    const Fault& fault = GetParam();
    synchronizedAndChanged();
    const auto before = dataFiles();
    const ProjectParams params = doc_.params;
    if (fault.arrange) fault.arrange(*this);
    ScriptedSurface surface;
    const std::string what = fault.what;
    const std::uint64_t start = clock_.fake.TickMs();
    bool silent = false;
    if (what == "two_minutes_of_silence") {
        // Silent from the chambers on, for longer than the time budget.
        device_.rewrite = [&](const std::string& line, const std::string& reply) {
            if (line.rfind("chamber", 0) == 0) silent = true;
            if (clock_.fake.TickMs() - start >= 130000) silent = false;
            return silent ? std::string() : reply;
        };
    }
    if (what == "pulled_cable") {
        surface.onTick = [&](int tick, CSyncEngine&) {
            if (tick == 20) endpoint_.Pull();
        };
    }

    const SyncResult result = synchronize(surface);
    EXPECT_FALSE(result);
    EXPECT_EQ(doc_.connection().synchronized, 0);
    EXPECT_EQ(problemId(result), fault.message);
    EXPECT_FALSE(result.fileFailed);
    EXPECT_TRUE(prompts_.ids().empty());
    EXPECT_EQ(dataFiles(), before);
    EXPECT_EQ(std::memcmp(&doc_.params, &params, sizeof params), 0);
    if (fault.lineAnswersLater) {
        EXPECT_EQ(instrument().mode(), sim::ModeStart);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SyncFaultCase, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.what); });

// A project name from the instrument becomes a file name only when it cannot lead out of the data
// folder: otherwise nothing is opened or created, and the user is told the name.
TEST_F(SyncFaults, AnInstrumentProjectNameThatIsNoSafeFileName) {
    noProjectOpen();
    // Where these names would put a project outside the data folder. Only these paths are looked
    // at: other tests create and remove their own folders beside this one meanwhile.
    const std::filesystem::path parent = std::filesystem::path(data_.path()).parent_path();
    const std::vector<std::filesystem::path> outside = {parent / "x.phj", parent / "..phj", "/.phj"};
    const auto existing = [&] {
        std::vector<bool> present;
        std::error_code error;
        for (const auto& path : outside) present.push_back(std::filesystem::exists(path, error));
        return present;
    };
    const auto parentBefore = existing();
    for (const char* name : {"../x", "/", "a/b", "..", ".hidden", "back\\slash"}) {
        SCOPED_TRACE(name);
        ScopedPrompts prompts;
        SyncContext ctx{link_, commands_, doc_, sensors_, chambers_, clock_.fake, prompts};
        const auto before = dataFiles();
        configure(std::string("project;id;\"") + name + "\"");
        ScriptedSurface surface;
        ConnectionWriter(doc_)->pollState = Synchronize;
        const SyncResult result = RunSynchronization(ctx, surface);
        EXPECT_FALSE(result);
        ASSERT_EQ(problemId(result), 10400);
        EXPECT_NE(result.problem->text().find(name), std::string::npos);
        EXPECT_TRUE(prompts.ids().empty());
        EXPECT_FALSE(doc_.hasProject());
        EXPECT_EQ(dataFiles(), before);
        EXPECT_EQ(instrument().mode(), sim::ModeStart);
    }
    EXPECT_EQ(existing(), parentBefore);
}

// The user takes the instrument's name for the open project, and that name is no safe file name.
TEST_F(SyncFaults, TakingAnUnsafeNameForTheOpenProject) {
    synchronizedAndChanged();
    const auto before = dataFiles();
    configure("project;id;\"../Field 1\"");
    ScriptedSurface surface({{ButtonViewDetails}, {ButtonInstrument}});
    const SyncResult result = synchronize(surface);
    EXPECT_FALSE(result);
    ASSERT_EQ(surface.questions.size(), 2u);
    EXPECT_NE(surface.questions[1].text.find("VRX-30C\t- ../Field 1\nPC\t\t- Field 1"), std::string::npos);
    EXPECT_EQ(problemId(result), 10400);
    EXPECT_EQ(doc_.projectName(), "Field 1");  // still open
    EXPECT_EQ(dataFiles(), before);
}

// A project file named after the instrument's project that cannot be read is never replaced by
// a new, empty project.
TEST_F(SyncFaults, AnUnreadableProjectFileIsNotReplaced) {
    noProjectOpen();
    {
        std::ofstream out(data_.file("Field 1.phj"), std::ios::binary);
        out << "not a project file, but somebody's data";
    }
    const auto before = dataFiles();
    ScriptedSurface surface;
    const SyncResult result = synchronize(surface);
    EXPECT_FALSE(result);
    EXPECT_EQ(problemId(result), 10008);
    EXPECT_TRUE(result.fileFailed);
    EXPECT_TRUE(prompts_.ids().empty());
    EXPECT_FALSE(doc_.hasProject());
    EXPECT_EQ(dataFiles(), before);
}

}  // namespace
}  // namespace vrx::test
