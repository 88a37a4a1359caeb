// vrxtool export run as a user runs it, against the same core's export in this process.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

#include "export/record_export.h"
#include "export/table_columns.h"
#include "export/text_table_file.h"
#include "platform/settings.h"
#include "sample_project_tool.h"

namespace vrx {
namespace {

using test::ToolRun;

// Runs vrxtool export in a child process and compares its result with ExportToFile called in this
// process on the same project. Both sides meet only in the data folder: the child reads the
// project and settings stored there, and the expected text is written there under another name and
// read back. Refused exports are checked for a single stderr line and, where a target already
// exists, for its unchanged content.
class VrxtoolExport : public test::SampleProjectTool {
protected:
    VrxtoolExport() : SampleProjectTool("export") {}
    // The core's export of the same project, in a fresh document as the window would have it.
    std::string coreExport(int mode, bool markInvalid, const std::string& name) {
        CProjectDoc fresh(&lookup);
        // Loading from the saved path bases the expected text on what is on disk, not on the state
        // of the open document.
        EXPECT_EQ(fresh.load(doc.path()), FileOk);
        CTableColumns table(&fresh, nullptr);
        table.setMode(mode);
        const std::string path = data.file(name);
        EXPECT_TRUE(ExportToFile(table, path, markInvalid).ok());
        return read(path);
    }
    // With empty stderr the newline check passes, as both sides are then the largest size_t; the
    // prefix check below is what fails such a run.
    static void expectOneErrorLine(const ToolRun& r, const std::string& mentions) {
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(r.err.rfind("vrxtool export: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
    }
};

TEST_F(VrxtoolExport, WritesWhatTheCoreWritesInEveryMode) {
    struct Case {
        const char* mode;
        int tableMode;
        const char* marks;
        bool markInvalid;
        const char* file;
        int headerLines;  // the fixed-width header breaks "Real Assimilation 1, micromol(CO2)/m2*s" into three
    };
    // Each case pairs the command's words with the core's arguments: --valid goes with markInvalid
    // true, --all with false. The brief text has 3 + 5 = 8 line breaks, the other two 1 + 5 = 6.
    for (Case c : {Case{"full", ModeFull, "--valid", true, "f.csv", 1}, Case{"brief", ModeBrief, "--all", false, "b.txt", 3},
                   Case{"diagnostic", ModeDiagnostic, "--valid", true, "d.CSV", 1}}) {
        const std::string path = data.file(std::string("tool-") + c.file);
        ToolRun r = run({"Beans", path, "--mode", c.mode, c.marks});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string text = read(path);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.headerLines + 5) << "the header and five records";
        // The expected file keeps the ending of the tool's file, core-f.csv for tool-f.csv, while
        // the prefix stops one from overwriting the other.
        EXPECT_EQ(text, coreExport(c.tableMode, c.markInvalid, std::string("core-") + c.file)) << c.mode;
    }
}

TEST_F(VrxtoolExport, FollowsTheTablesSavedModeAndWritesStandardOutput) {
    settings().WriteInt(kTableSection, "Mode", ModeBrief);
    ToolRun r = run({"Beans", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, coreExport(ModeBrief, true, "brief.txt")) << "fixed-width fields, marks kept";
    // Shows that the two modes differ for this project, so the match above really depends on the
    // saved mode.
    EXPECT_NE(r.out, coreExport(ModeFull, true, "full.txt"));
}

TEST_F(VrxtoolExport, KeepsAnExistingFileUnlessForced) {
    const std::string path = data.file("old.csv");
    ASSERT_TRUE(replaceFile(path, "keep me"));
    // Nobody answers the question in the child, so it counts as No, and the question's own line is
    // the only error line.
    expectOneErrorLine(run({"Beans", path}), "replace it? - No");
    EXPECT_EQ(read(path), "keep me");
    ToolRun forced = run({"Beans", path, "--force", "--mode", "full"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(read(path), coreExport(ModeFull, true, "again.csv"));
}

// The data folder's own files are never an export's target, not even with --force.
TEST_F(VrxtoolExport, NeverReplacesAFileOfTheDataFolder) {
    ASSERT_TRUE(replaceFile(data.file("net.xcfg"), "keep me"));
    for (const char* own : {"Beans.phj", "net.xcfg"}) {
        const std::string path = data.file(own);
        const std::string before = read(path);
        // An empty text would let the comparison after the run succeed without proving anything.
        ASSERT_FALSE(before.empty()) << own;
        expectOneErrorLine(run({"Beans", path, "--force"}), "data folder's own files");
        EXPECT_EQ(read(path), before) << own;
    }
}

TEST_F(VrxtoolExport, ErrorsAreOneLine) {
    expectOneErrorLine(run({"Peas", data.file("x.csv")}), "Peas");
    expectOneErrorLine(run({"Beans", data.file("no/such/folder.csv")}), "no/such/folder.csv");
    expectOneErrorLine(run({"../Beans", data.file("x.csv")}), "../Beans");
    ASSERT_TRUE(replaceFile(data.file("Bad.phj"), "not a project"));
    expectOneErrorLine(run({"Bad", data.file("x.csv")}), "Bad.phj");
    // Looks through the folder after the failed runs: an x.csv or a temporary file would match
    // none of these endings.
    for (const std::string& entry : test::folderEntries(data.path()))
        EXPECT_TRUE(entry.ends_with(".phj") || entry.ends_with(".xcfg") || entry.ends_with(".dat") ||
                    entry == "viridex.ini" || entry == "Beans.phj.lock" /* this test holds Beans open */)
            << entry << " left behind";
    EXPECT_NE(run({"Beans", "x.csv", "--mode", "wide"}).exitCode, 0);
}

}  // namespace
}  // namespace vrx
