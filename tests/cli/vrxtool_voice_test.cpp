// vrxtool's one voice, run as a child process: every error is one line "vrxtool COMMAND: ...".
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>

#include "vrxtool_fixture.h"

namespace vrx::test {
namespace {

// Adds nothing to ToolTest and only gives these tests a suite of their own. Two of them create
// project "p1" and expect success, although a second creation is refused, so each test must start
// from its own data folder.
class VrxtoolVoice : public ToolTest {};

TEST_F(VrxtoolVoice, UsageErrorsNameTheCommand) {
    struct Case {
        Args args;
        // The whole of stderr, newline included; the comparison is for equality, so a second line
        // or a usage text after the error fails.
        std::string line;
    } cases[] = {
        {{"shwo"}, "vrxtool: unknown command 'shwo'; see --help\n"},
        {{"project", "shwo"}, "vrxtool project: unknown command 'shwo'; see --help\n"},
        {{"project"}, "vrxtool project: choose a command; see --help\n"},
        {{"probe"}, "vrxtool probe: --port is required\n"},
        {{"project", "show"}, "vrxtool project show: NAME is required\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = run(c.args);
        // Exit code 2 marks a command line that cannot be run as written. A command that was
        // understood but refused gives 1, as the duplicate project does in the next test.
        EXPECT_EQ(r.exitCode, 2) << joined(c.args);
        EXPECT_EQ(r.err, c.line);
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(VrxtoolVoice, ProjectMessagesGoThroughThePolicyAsOneLine) {
    // Sets up the duplicate: the same command succeeds once and must be refused the second time.
    ASSERT_EQ(run({"project", "new", "p1"}).exitCode, 0);
    ToolRun again = run({"project", "new", "p1"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err,
              "vrxtool project new: The project with this name already exists! Please use different project name.\n");

    ToolRun missing = run({"project", "show", "nothing"});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.oneErrorLine("vrxtool project show")) << missing.err;
    // The message has to carry the full path of the project file, which shows how the name
    // "nothing" was turned into "nothing.phj" in the data folder.
    EXPECT_NE(missing.err.find(data.file("nothing.phj")), std::string::npos) << missing.err;

    // The second argument is the text the command reads its records from. One bad line gives both
    // a count on stdout and an error, so scripts can read "added 0" while the exit code still
    // reports the failure.
    ToolRun rejected = run({"project", "add", "p1"}, "not a record line\n");
    EXPECT_NE(rejected.exitCode, 0);
    EXPECT_EQ(rejected.out, "added 0\n");
    // Comparing rfind(..., 0) with 0 means "starts with". Only the start and the count of rejected
    // lines are fixed here; the wording between them is free.
    EXPECT_TRUE(rejected.err.rfind("vrxtool project add: ", 0) == 0) << rejected.err;
    EXPECT_NE(rejected.err.find("rejected lines: 1"), std::string::npos) << rejected.err;
}

TEST_F(VrxtoolVoice, VersionAndCommonOptionsAfterTheCommand) {
    ToolRun v = runTool({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out.rfind("vrxtool ", 0), 0u) << v.out;
    // Called through runTool() so that --data-dir can be written here by hand, after the command
    // and its own options.
    ToolRun late = runTool({"chambers", "list", "--json", "--data-dir", data.path()});
    EXPECT_EQ(late.exitCode, 0) << late.err;
    EXPECT_EQ(late.outLines().size(), 4u);
}

TEST_F(VrxtoolVoice, ReadersNeverCreateTheDataFolder) {
    const std::string absent = data.file("absent");
    // The folder must stay absent for the whole loop, since each command's check relies on the one
    // before not having created it.
    for (const Args& args : {Args{"project", "list"}, Args{"sensors", "list"}, Args{"project", "show", "x"},
                             Args{"devices", "list"}}) {
        ToolRun r = runToolIn(absent, args);
        EXPECT_EQ(r.exitCode, 2) << joined(args);
        EXPECT_NE(r.err.find("--data-dir " + absent + ": no such folder"), std::string::npos) << r.err;
        struct stat st{};
        // A nonzero result from stat() means that nothing is there. It is checked after each
        // command, so the message names the one that created the folder.
        EXPECT_NE(stat(absent.c_str(), &st), 0) << "created by " << joined(args);
    }
    // Has to come after the loop, because creating a project is allowed to create the folder and
    // would spoil the readers' checks.
    ToolRun created = runToolIn(absent, {"project", "new", "p"});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    const auto entries = folderEntries(absent);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "p.phj"), entries.end());
}

// A sensor mode and a chamber kind are the keywords of the instrument's lines in every JSON form.
TEST_F(VrxtoolVoice, JsonKeywordsAndProjectParameters) {
    ToolRun sensors = run({"sensors", "list", "--json"});
    ASSERT_EQ(sensors.exitCode, 0) << sensors.err;
    for (const std::string& line : sensors.outLines()) {
        // The conversion to std::string throws if "mode" is a number, so a raw mode value fails
        // the test as well as an unknown keyword.
        const std::string mode = nlohmann::json::parse(line)["mode"];
        EXPECT_TRUE(mode == "STD" || mode == "COMP" || mode == "AVG") << line;
    }
    ToolRun chambers = run({"chambers", "list", "--json"});
    ASSERT_EQ(chambers.exitCode, 0) << chambers.err;
    std::vector<std::string> kinds;
    for (const std::string& line : chambers.outLines()) kinds.push_back(nlohmann::json::parse(line)["kind"]);
    // The comparison includes the order: the kinds must come out in the order of the list, with
    // the dark chamber last.
    EXPECT_EQ(kinds, (std::vector<std::string>{"STD", "STD", "AVG", "DRK"}));

    ASSERT_EQ(run({"project", "new", "p1"}).exitCode, 0);
    ToolRun shown = run({"project", "show", "p1", "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // A project without records prints its head and nothing else. The count is asserted because
    // the first line is parsed next.
    ASSERT_EQ(shown.outLines().size(), 1u);
    auto head = nlohmann::json::parse(shown.outLines()[0]);
    EXPECT_EQ(head["project"], "p1");
    EXPECT_EQ(head["records"], 0);
    // A new project already carries a full set of parameters, with 4 chambers and 23 slots, before
    // anything has been set.
    EXPECT_EQ(head["parameters"]["chambers"].size(), 4u);
    EXPECT_EQ(head["parameters"]["slots"].size(), 23u);
    // Only the type is checked, so the default interval can change without breaking this test.
    EXPECT_TRUE(head["parameters"]["interval"].is_number());
}

}  // namespace
}  // namespace vrx::test
