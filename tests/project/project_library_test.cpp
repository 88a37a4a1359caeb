// The projects of a data folder without a window: the listing, open, new and delete of the Projects
// dialog and vrxtool, over real project files; and the file names formed from a project's.
#include "project/project_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/text_ids.h"
#include "project/document.h"
#include "project/project_file.h"
#include "project/project_names.h"
#include "test_support.h"

namespace vrx {
namespace {

// Only the day differs between these records, so checking the day is enough to tell which record
// was read. The cast is needed because braces refuse a narrowing int.
DataRecord recordOn(int day) {
    DataRecord r{};
    r.time = RecordTime{2026, 3, std::uint8_t(day), 10, 0, 0, 0};
    return r;
}

class ProjectLibrary : public ::testing::Test {
protected:
    // A project file with a record on each of the given days.
    void make(const std::string& name, std::initializer_list<int> days = {}) {
        // Loading checks the magic and the version, so these two must be set; the rest of the head
        // can stay zero.
        ProjectParams params{};
        params.magic = kProjectMagic;
        params.version = kProjectVersion;
        RecordArray records;
        for (int d : days) records.push_back(recordOn(d));
        // A failed ASSERT returns from make only, and the calling test runs on with the failure
        // recorded.
        ASSERT_EQ(writeProjectFile(data.file(name + ".phj"), params, records), int(FileOk));
    }
    bool exists(const std::string& file) const { return std::filesystem::exists(data.file(file)); }

    // gtest builds a new fixture for each test, so no test sees another's files. The document is
    // declared last and is therefore destroyed first, before the data folder.
    test::ScopedDataDir data;
    // Nothing of the library may show a message: the answers list stays empty.
    test::ScopedPrompts noQuestions;
    CProjectDoc doc;
};

TEST_F(ProjectLibrary, ListsEveryProjectInListingOrderWithItsFirstAndLastRecord) {
    make("A", {1, 2});
    make("B");
    make("C", {5});
    // Three decoys that must not be listed: the right extension with wrong content, another
    // extension, and a folder named like a project.
    std::ofstream(data.file("junk.phj")) << "this is not a project";
    std::ofstream(data.file("notes.txt")) << "x";
    std::filesystem::create_directory(data.file("folder.phj"));
    // The order in which a directory is iterated is unspecified, so the expected order is taken
    // from the same folder instead of being written down as A, B, C.
    std::vector<std::string> listing;
    for (const auto& e : std::filesystem::directory_iterator(data.path())) {
        const std::string file = e.path().filename().string();
        if (file == "A.phj" || file == "B.phj" || file == "C.phj") listing.push_back(file.substr(0, 1));
    }

    const Result<std::vector<LibraryEntry>> listed = ListProjects(data.path());
    ASSERT_TRUE(listed.ok());
    std::vector<std::string> names;
    for (const LibraryEntry& e : *listed) names.push_back(e.name);
    EXPECT_EQ(names, listing) << "no file that is not a project";
    for (const LibraryEntry& e : *listed) {
        if (e.name == "A") {
            EXPECT_EQ(int(e.first.day), 1);
            EXPECT_EQ(int(e.last.day), 2);
        }
        if (e.name == "B") {
            // Years are not negative, so a zero sum means that both are zero.
            EXPECT_EQ(int(e.first.year) + int(e.last.year), 0) << "no records";
        }
    }

    // A folder that cannot be read is reported as a problem and not as an empty list.
    const Result<std::vector<LibraryEntry>> none = ListProjects(data.file("missing"));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.problem().id, text_id::kFolderUnreadable);
    EXPECT_TRUE(noQuestions.shown().empty());
}

TEST_F(ProjectLibrary, OpenLoadsTheProjectOrLeavesNoneOpen) {
    make("Field", {1, 2, 3});
    ASSERT_TRUE(OpenLibraryProject(doc, data.path(), "Field").ok());
    EXPECT_EQ(doc.projectName(), "Field");
    EXPECT_EQ(doc.records.size(), 3u);
    EXPECT_EQ(doc.path(), data.file("Field.phj"));

    struct Case {
        const char* name;
        int problem;
    };
    // These 21 bytes are shorter than a project head, so the file opens but fails as a format
    // error, unlike the missing one.
    std::ofstream(data.file("junk.phj")) << "this is not a project";
    for (Case c : {Case{"Gone", text_id::kFileOpenError}, Case{"junk", text_id::kFileFormatError},
                   Case{"../Field", text_id::kFileOpenError}}) {
        // Each case starts with a project open again. Without this, the checks for a reset
        // document would pass on what the previous failure left behind.
        ASSERT_TRUE(OpenLibraryProject(doc, data.path(), "Field").ok());
        const Done opened = OpenLibraryProject(doc, data.path(), c.name);
        ASSERT_FALSE(opened.ok()) << c.name;
        EXPECT_EQ(opened.problem().id, c.problem) << c.name;
        EXPECT_FALSE(doc.hasProject()) << "the document was reset: " << c.name;
        EXPECT_TRUE(doc.records.empty()) << c.name;
    }
    EXPECT_TRUE(noQuestions.shown().empty());
}

TEST_F(ProjectLibrary, NewIsSavedAtOnceAndATakenNameIsRefused) {
    ASSERT_TRUE(CreateProject(doc, data.path(), "Wheat").ok());
    EXPECT_EQ(doc.projectName(), "Wheat");
    RecordTime first{}, last{};
    // The span is read from the file and not from the document, which proves that creating the
    // project wrote it without a separate save.
    ASSERT_EQ(readProjectSpan(data.file("Wheat.phj"), first, last), int(FileOk));
    EXPECT_EQ(int(first.year), 0) << "no records";

    make("Taken", {1, 2});
    // Taken holds two records, so replacing it with a new, empty project would show as a smaller
    // file.
    const auto before = std::filesystem::file_size(data.file("Taken.phj"));
    const Done taken = CreateProject(doc, data.path(), "Taken");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.problem().id, text_id::kProjectExists);
    EXPECT_EQ(std::filesystem::file_size(data.file("Taken.phj")), before);
    EXPECT_EQ(doc.projectName(), "Wheat") << "the open project stays";

    const Done escape = CreateProject(doc, data.path(), "../escape");
    ASSERT_FALSE(escape.ok());
    EXPECT_EQ(escape.problem().id, text_id::kFileOpenError);
    // The name would lead one level up, so the parent folder is where a stray file would appear.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(data.path()).parent_path() / "escape.phj"));

    // The name is acceptable here and only the saving fails. Unlike the refusal of a taken name,
    // this also closes Wheat, which was open before.
    const Done nowhere = CreateProject(doc, data.file("no folder"), "Oats");
    ASSERT_FALSE(nowhere.ok());
    EXPECT_FALSE(doc.hasProject()) << "a project that could not be saved is not left open";
    EXPECT_TRUE(noQuestions.shown().empty());
}

TEST_F(ProjectLibrary, DeleteTakesTheGraphFileAlongAndClosesTheOpenProject) {
    make("Open", {1});
    make("Other", {2});
    std::ofstream(data.file("Open-ag.xml")) << "<graph/>";
    ASSERT_TRUE(OpenLibraryProject(doc, data.path(), "Open").ok());

    // Other is deleted while Open is the loaded project, so the document must be compared with the
    // project being deleted and not simply closed.
    ASSERT_TRUE(DeleteProject(doc, data.path(), "Other").ok()) << "no graph file: nothing to remove";
    EXPECT_FALSE(exists("Other.phj"));
    EXPECT_EQ(doc.projectName(), "Open") << "another project leaves the open one alone";

    ASSERT_TRUE(DeleteProject(doc, data.path(), "Open").ok());
    EXPECT_FALSE(doc.hasProject());
    EXPECT_FALSE(exists("Open.phj"));
    EXPECT_FALSE(exists("Open-ag.xml"));
    // Both files are already gone and no project is open, so deleting can be repeated without an
    // error.
    EXPECT_TRUE(DeleteProject(doc, data.path(), "Open").ok()) << "a file that is gone counts as deleted";

    // A graph file that cannot be removed: a folder with something in it.
    make("Stuck", {1});
    std::filesystem::create_directory(data.file("Stuck-ag.xml"));
    // An ordinary remove succeeds on an empty folder; the file inside is what makes it fail.
    std::ofstream(data.file("Stuck-ag.xml/keep")) << "x";
    const Done stuck = DeleteProject(doc, data.path(), "Stuck");
    ASSERT_FALSE(stuck.ok());
    EXPECT_EQ(stuck.problem().id, text_id::kDeleteFailed);
    ASSERT_EQ(stuck.problem().args.size(), 2u);
    // The problem names the graph file, not the project file, so the user learns which one is in
    // the way.
    EXPECT_EQ(stuck.problem().args[0], data.file("Stuck-ag.xml"));
    EXPECT_FALSE(stuck.problem().args[1].empty()) << "the system's reason";
    EXPECT_TRUE(noQuestions.shown().empty());
}

TEST(ProjectFileNames, GraphFileAndProjectFile) {
    struct Case {
        const char* project;
        const char* graph;
    };
    // One lower-case ".phj" is cut from the end before "-ag.xml" is added: "x.phj.phj" becomes
    // "x.phj-ag.xml", while "x.PHJ" keeps its ending. An empty path stays empty.
    for (Case c : {Case{"/data/Field 1.phj", "/data/Field 1-ag.xml"}, Case{"/data/ab.phj", "/data/ab-ag.xml"},
                   Case{"ab", "ab-ag.xml"}, Case{"/data/x.phj.phj", "/data/x.phj-ag.xml"},
                   Case{"/data/x.PHJ", "/data/x.PHJ-ag.xml"}, Case{"", ""}})
        EXPECT_EQ(graphFilePath(c.project), c.graph) << c.project;

    // The folder may end with a slash or not; the result has just one.
    EXPECT_EQ(projectFileIn("/data", "Field"), std::optional<std::string>("/data/Field.phj"));
    EXPECT_EQ(projectFileIn("/data/", "Field"), std::optional<std::string>("/data/Field.phj"));
    // A refused name gives an empty optional, so no path is ever formed from it.
    for (const char* unsafe : {"../up", "a/b", "", ".hidden", "x.phj"}) EXPECT_FALSE(projectFileIn("/data", unsafe)) << unsafe;
}

// Month, day, hour and minute are padded to two digits, so 9:05 becomes "0905" and the names sort
// by time. There are no seconds: two proposals within one minute are equal.
TEST(ProjectFileNames, TheProposedNameIsTheLocalTime) {
    EXPECT_EQ(proposedProjectName(2012, 1, 2, 9, 5), "20120102_0905");
    EXPECT_EQ(proposedProjectName(2013, 7, 15, 8, 30), "20130715_0830");
}

}  // namespace
}  // namespace vrx
