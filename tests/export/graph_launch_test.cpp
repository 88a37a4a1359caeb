// Running the graph: finding the program on the PATH, what is started with which arguments, and
// which failures are shown in interactive and automatic runs.
#include "export/graph_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "export/graph_xml.h"
#include "graph_fixture.h"
#include "platform/safe_file.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx::test {
namespace {

// Takes the place of the real starter, so that no process is launched. It keeps each request in
// order and answers with startable, which lets a test choose between a successful and a refused
// start.
class RecordingStarter final : public ProgramStarter {
public:
    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override {
        // Stored before the answer is given, so a refused start is counted too; the failure cases
        // expect one entry for it.
        started.push_back({program, arguments});
        return startable;
    }
    bool startable = true;
    std::vector<GraphLaunch> started;
};

void writeFile(const std::string& path, mode_t mode) {
    // The stream is a temporary and closes at the end of this statement, so the chmod that follows
    // works on a finished file and sets the exact mode whatever the umask is.
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
}

TEST(GraphLaunchTest, FindsOnlyARegularExecutableInAnAbsoluteFolder) {
    ScopedDataDir dir;
    for (const char* sub : {"a", "b", "c", "d"}) ::mkdir(dir.file(sub).c_str(), 0755);
    writeFile(dir.file("a/plotvine"), 0644);       // not executable
    ::mkdir(dir.file("b/plotvine").c_str(), 0755);  // a folder
    writeFile(dir.file("c/plotvine"), 0755);
    writeFile(dir.file("d/plotvine"), 0755);
    // The doubled colon puts an empty entry between b and c. The search has to pass over a (no
    // execute bit), b (a folder) and the empty entry, then stop at c although d would match as
    // well.
    const std::string path = dir.file("a") + ":" + dir.file("b") + "::" + dir.file("c") + ":" + dir.file("d");
    EXPECT_EQ(findProgram("plotvine", path), dir.file("c/plotvine"));
    EXPECT_EQ(findProgram("plotvine", dir.file("a") + ":" + dir.file("b")), "");
    // A name with a slash is refused even though joining it to this folder would give the
    // executable made above.
    EXPECT_EQ(findProgram("c/plotvine", dir.path()), "");
    EXPECT_EQ(findProgram("", path), "");
    // A relative entry (the current folder) is never searched.
    ASSERT_EQ(::chdir(dir.file("c").c_str()), 0);
    // The current folder is now c, which holds an executable plotvine, so both "." and the empty
    // entry after the colon would find it if relative entries were searched.
    EXPECT_EQ(findProgram("plotvine", ".:"), "");
    // The working folder belongs to the whole process; leaving the temporary one keeps later tests
    // from running inside a folder that is about to go.
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(GraphLaunchTest, TheGraphCommandDrawsWithTheProgramElseTheBuiltInChart) {
    ScopedDataDir dir;
    ::mkdir(dir.file("bin").c_str(), 0755);
    ::mkdir(dir.file("empty").c_str(), 0755);
    writeFile(dir.file("bin/plotvine"), 0755);
    Settings settings(dir.file("viridex.ini"));
    struct Case {
        const char* script;
        const char* folder;
        bool available;
    };
    // Without a script the folder's content decides. With a script the answer is true even over
    // the empty folder, so the search for plotvine has no say then.
    for (Case c : {Case{"", "bin", true}, Case{"", "empty", false}, Case{"/opt/draw.sh", "empty", true}}) {
        settings.WriteString(kGraphSection, kGraphScriptKey, c.script);
        EXPECT_EQ(graphProgramAvailable(settings, dir.file(c.folder)), c.available) << c.script << " " << c.folder;
    }
    // The first flag decides alone when it is true; the second one counts only when the first is
    // false.
    EXPECT_EQ(graphDrawer(true, true), GraphDrawer::Program);
    EXPECT_EQ(graphDrawer(true, false), GraphDrawer::Program);
    EXPECT_EQ(graphDrawer(false, true), GraphDrawer::BuiltInChart);
    EXPECT_EQ(graphDrawer(false, false), GraphDrawer::Nothing);

    // The type the dialog's Draw stores is what the next run writes, taken modulo 2.
    for (int type : {1, 0, 3}) {
        storeGraphType(settings, type);
        // A second Settings object on the same file reads the value, so it must have been stored
        // in the file and not just held by the first object. Type 3 comes back as 1.
        EXPECT_EQ(storedGraphType(Settings(dir.file("viridex.ini"))), type % 2);
    }
}

TEST(GraphLaunchTest, ArgumentsOfTheScriptAndOfTheGraphProgram) {
    // The blanks and quotes must arrive unchanged: arguments travel as a list of strings, not as a
    // command line that would need quoting.
    const std::string xml = "/data/my project \"x\"-ag.xml";
    GraphLaunch launch = graphLaunch("/opt/s cript", xml, false);
    EXPECT_EQ(launch.program, "/opt/s cript");
    // "update" follows the file only for a script in an automatic run; the interactive run and the
    // graph program itself get the file alone.
    EXPECT_EQ(launch.arguments, (std::vector<std::string>{xml, "update"}));
    launch = graphLaunch("/opt/s cript", xml, true);
    EXPECT_EQ(launch.arguments, (std::vector<std::string>{xml}));
    launch = graphLaunch("", xml, false);
    EXPECT_EQ(launch.arguments, (std::vector<std::string>{xml}));
    // Either form is right, because the result depends on whether the PATH of the machine running
    // the test holds the program.
    EXPECT_TRUE(launch.program == "plotvine" || launch.program.ends_with("/plotvine")) << launch.program;
}

// A project with one point, its settings, a recording starter and what the last run told.
struct GraphRun {
    GraphRun() {
        project.sensor(0, "T1", "C", 1);
        GraphProject::slot(project.record(at(2026, 3, 1, 12, 0)), 0, 1.0, 1);
    }
    // The run's outcome; what it told is kept in told (message ids).
    int run(bool interactive) {
        const GraphRunResult result = RunGraph(project.doc, settings, interactive, starter);
        told.clear();
        // Only the id is kept, so the cases compare which message was told and not its wording.
        if (result.problem) told.push_back(result.problem->id);
        return result.outcome;
    }
    std::string xmlPath() const { return project.data.file("Beans-ag.xml"); }
    bool xmlExists() const {
        struct stat st {};
        return ::stat(xmlPath().c_str(), &st) == 0;
    }

    // Must stay before settings: members are initialised in the order of declaration, and settings
    // takes its file name from project.data.
    GraphProject project;
    Settings settings{project.data.file("viridex.ini")};
    RecordingStarter starter;
    std::vector<int> told;
};

TEST(RunGraphTest, InteractiveRunWritesTheStoredTypeAndStartsTheGraphProgram) {
    GraphRun g;
    g.settings.WriteInt(kGraphSection, kGraphTypeKey, 1);
    EXPECT_EQ(g.run(true), RunGraphStarted);
    ASSERT_EQ(g.starter.started.size(), 1u);
    EXPECT_EQ(g.starter.started[0].arguments, (std::vector<std::string>{g.xmlPath()}));
    std::string written, ema;
    ASSERT_TRUE(readFile(g.xmlPath(), written));
    // The comma expression appends the piece and then yields true; a sink that returned false
    // would end the writing as a failure.
    WriteGraphXmlTo(g.project.doc, GraphEma, nullptr, [&](std::string_view s) { return ema += s, true; });
    EXPECT_EQ(written, ema);
    EXPECT_TRUE(g.told.empty());
}

TEST(RunGraphTest, AutomaticRunOnlyWhenAskedAndThenTheScriptWithUpdate) {
    GraphRun g;
    // The update key is not set yet, so the automatic run ends before the file is written or the
    // starter is asked.
    EXPECT_EQ(g.run(false), RunGraphNotAsked);
    EXPECT_FALSE(g.xmlExists());
    EXPECT_TRUE(g.starter.started.empty());

    g.settings.WriteInt(kGraphSection, kGraphUpdateKey, 1);
    g.settings.WriteString(kGraphSection, kGraphScriptKey, "/opt/graph-update");
    EXPECT_EQ(g.run(false), RunGraphStarted);
    ASSERT_EQ(g.starter.started.size(), 1u);
    EXPECT_EQ(g.starter.started[0].program, "/opt/graph-update");
    EXPECT_EQ(g.starter.started[0].arguments, (std::vector<std::string>{g.xmlPath(), "update"}));
    EXPECT_TRUE(g.xmlExists());
}

TEST(RunGraphTest, FailuresAndWhoHearsOfThem) {
    // The record itself stays in the list; clearing the first time is enough for the project to
    // count as having no records.
    auto noRecords = [](GraphRun& g) { g.project.doc.firstTime = {}; };
    auto noFolder = [](GraphRun& g) { g.project.doc.setPath(g.project.data.file("gone/Beans.phj")); };
    auto noProgram = [](GraphRun& g) { g.starter.startable = false; };
    struct Case {
        const char* what;
        bool interactive;
        std::function<void(GraphRun&)> arrange;
        int outcome;
        std::vector<int> shown;
    };
    // A file that was not written is told of in interactive runs only, and a project without a
    // path is silent even there. A program that cannot be started is told of in both kinds of run.
    const Case cases[] = {
        {"no records, interactive", true, noRecords, RunGraphNotWritten, {text_id::kNoRecordsToDisplay}},
        {"no records, automatic", false, noRecords, RunGraphNotWritten, {}},
        {"no project", true, [](GraphRun& g) { g.project.doc.setPath(""); }, RunGraphNotWritten, {}},
        {"file cannot be created, interactive", true, noFolder, RunGraphNotWritten, {10007}},
        {"file cannot be created, automatic", false, noFolder, RunGraphNotWritten, {}},
        {"program cannot be started", true, noProgram, RunGraphNotStarted, {text_id::kGraphCannotRun}},
        {"program cannot be started, automatic", false, noProgram, RunGraphNotStarted, {text_id::kGraphCannotRun}},
    };
    for (const Case& c : cases) {
        GraphRun g;
        // Without this the automatic cases would end as RunGraphNotAsked and not reach the failure
        // they are about.
        g.settings.WriteInt(kGraphSection, kGraphUpdateKey, 1);
        c.arrange(g);
        EXPECT_EQ(g.run(c.interactive), c.outcome) << c.what;
        EXPECT_EQ(g.told, c.shown) << c.what;
        // Only a written file is handed on.
        EXPECT_EQ(g.starter.started.size(), c.outcome == RunGraphNotWritten ? 0u : 1u) << c.what;
    }
}

}  // namespace
}  // namespace vrx::test
