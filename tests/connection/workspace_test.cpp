// The workspace's load policy on real files of a data folder: per kind of program, what a missing,
// empty, damaged or empty-but-valid database does, and the network list's and the project's problems.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "connection/workspace.h"
#include "other_process.h"
#include "platform/safe_file.h"
#include "platform/text_ids.h"
#include "refdb/sensors_db.h"
#include "test_support.h"

namespace vrx {
namespace {

// ZeroBytes is a file that exists with no content, while NoEntries is a well-formed database that
// lists nothing. The table below keeps the two apart because a load policy may have to treat them
// differently.
enum class FileState { Good, Missing, ZeroBytes, Damaged, NoEntries };

// Used only to word failure messages. The return after the switch covers a value outside the
// enumeration, which the cases themselves do not.
const char* stateName(FileState s) {
    switch (s) {
    case FileState::Good: return "good";
    case FileState::Missing: return "missing";
    case FileState::ZeroBytes: return "zero bytes";
    case FileState::Damaged: return "damaged";
    case FileState::NoEntries: return "no entries";
    }
    return "?";
}

// The definition is zeroed first, so every field not set here has a known value in the written
// image. snprintf cuts an id that is too long for the field and still ends it with a zero byte.
SensorDef sensor(const char* id) {
    SensorDef s{};
    std::snprintf(s.id, sizeof s.id, "%s", id);
    std::snprintf(s.units, sizeof s.units, "V");
    s.maximum = 5;
    return s;
}

// Gives the bytes for a state without touching the disk. Missing and ZeroBytes both end in the
// default branch with an empty string; it is place() that tells them apart, by removing the file
// for one and writing zero bytes for the other.
std::string sensorsFile(FileState state) {
    switch (state) {
    case FileState::Good: return sensorsImage({sensor("PAR"), sensor("T 1")});
    case FileState::NoEntries: return sensorsImage({});
    case FileState::Damaged: {
        // The head counts two sensors, the file holds one: a save would lose the second.
        std::string image = sensorsImage({sensor("PAR"), sensor("T 1")});
        // The image has to be longer than 100 bytes: with a shorter one the unsigned subtraction
        // would wrap, substr would return the whole image, and the damaged cases would run on a
        // good file.
        return image.substr(0, image.size() - 100);
    }
    default: return {};
    }
}

// The counterpart of sensorsFile() for the XML database. NoEntries is a complete document with an
// empty root, so a parser accepts it; Damaged breaks off inside the Name element with three
// elements still open, so it is not well-formed.
std::string chambersFile(FileState state) {
    switch (state) {
    case FileState::Good:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><chambers version=\"2.0\"><chamber><Name>LC-4</Name>"
               "<Type>STD</Type></chamber></chambers>";
    case FileState::NoEntries: return "<?xml version=\"1.0\"?><chambers version=\"2.0\"/>";
    case FileState::Damaged: return "<?xml version=\"1.0\"?><chambers version=\"2.0\"><chamber><Name>LC-4";
    default: return {};
    }
}

// The result of remove is ignored because a file that was never there is already in the wanted
// state. A failed ASSERT leaves only this helper, not the calling test, and needs the function to
// return void.
void place(const test::ScopedDataDir& data, const char* name, FileState state, const std::string& content) {
    if (state == FileState::Missing) {
        std::remove(data.file(name).c_str());
        return;
    }
    ASSERT_TRUE(replaceFile(data.file(name), content));
}

// What became of the file: loaded, left empty (silently or with a note), or the program refused.
enum class Outcome { Loaded, Empty, EmptyWithNote, Refused, NotRead };

// One row of the policy table: a kind of program, one file in one state, and what Load must make
// of it. problemId is compared only for Refused and EmptyWithNote; the other outcomes carry 0
// there.
struct PolicyCase {
    ProgramKind kind;
    const char* kindName;
    bool sensorsFile;  // which file is in the state (the other one is good)
    FileState state;
    Outcome outcome;
    int problemId;  // the refusal's or the note's text id
};

class WorkspacePolicy : public ::testing::TestWithParam<PolicyCase> {};

// Each row gets its own folder. The test writes both databases, remembers the bytes of the one
// under test, loads, compares the result with the row's outcome and at last reads the file again.
TEST_P(WorkspacePolicy, DamagedAndMissingFiles) {
    const PolicyCase& c = GetParam();
    test::ScopedDataDir data;
    // Only one file is ever in the row's state, so a refusal or a note can be put down to it. For
    // a row with kChambers and Damaged, the sensors are written Good and the chambers broken off.
    const FileState sensorsState = c.sensorsFile ? c.state : FileState::Good;
    const FileState chambersState = c.sensorsFile ? FileState::Good : c.state;
    place(data, kSensorsFileName, sensorsState, sensorsFile(sensorsState));
    place(data, kChambersFileName, chambersState, chambersFile(chambersState));
    const std::string file = data.file(c.sensorsFile ? kSensorsFileName : kChambersFileName);
    std::string before;
    // For a Missing row this is false, and the comparison at the end expects it to be false still.
    // A Load that created an empty database in place of the missing one would fail there.
    const bool existed = readFile(file, before);

    Workspace workspace(data.path());
    const Done loaded = workspace.Load(c.kind);
    // Counts the entries of the file under test, not of the good one beside it, which may well
    // have loaded. The value is taken whatever Load returned but is checked only for outcomes
    // where it succeeded.
    const std::size_t entries = c.sensorsFile ? workspace.sensors().Count() : workspace.chambers().Count();
    const std::string what = std::string(c.kindName) + ", " + (c.sensorsFile ? "sensors" : "chambers") + " " +
                             stateName(c.state);

    switch (c.outcome) {
    case Outcome::Refused:
        // The ASSERT must come before the lines that use problem(): it ends the test when Load
        // succeeded, so they run only when there is a problem to look at.
        ASSERT_FALSE(loaded) << what;
        EXPECT_EQ(loaded.problem().id, c.problemId) << what;
        EXPECT_EQ(loaded.problem().severity, Severity::Error) << what;
        // The two messages about a missing database are exempt from naming the path. Any other
        // refusal, such as kDatabaseRefused or kFileNotUsable, must contain the full path of the
        // file under test.
        if (c.problemId != text_id::kSensorsDbMissing && c.problemId != text_id::kChambersDbMissing)
            EXPECT_NE(loaded.problem().text().find(file), std::string::npos) << loaded.problem().text();
        break;
    case Outcome::Loaded:
        // The text streamed after the assertion is evaluated only when it fails, so problem() is
        // not called on a successful load.
        ASSERT_TRUE(loaded) << what << ": " << loaded.problem().text();
        EXPECT_GT(entries, 0u) << what;
        EXPECT_TRUE(workspace.notes().empty()) << what;
        break;
    case Outcome::Empty:
    // Both outcomes look the same from outside: success, no entries, no note. NotRead rows use a
    // Damaged file, so a kind that did read it would have to show that by a refusal or a note.
    case Outcome::NotRead:
        ASSERT_TRUE(loaded) << what << ": " << loaded.problem().text();
        EXPECT_EQ(entries, 0u) << what;
        EXPECT_TRUE(workspace.notes().empty()) << what;
        break;
    case Outcome::EmptyWithNote:
        ASSERT_TRUE(loaded) << what << ": " << loaded.problem().text();
        EXPECT_EQ(entries, 0u) << what;
        // Exactly one note is expected because the other database is good and must add none. The
        // index below relies on this check.
        ASSERT_EQ(workspace.notes().size(), 1u) << what;
        EXPECT_EQ(workspace.notes()[0].id, c.problemId) << what;
        EXPECT_EQ(workspace.notes()[0].severity, Severity::Warning) << what;
        EXPECT_NE(workspace.notes()[0].text().find(file), std::string::npos) << workspace.notes()[0].text();
        break;
    }
    // Loading never writes: a refused or unreadable file is exactly as it was.
    std::string after;
    EXPECT_EQ(readFile(file, after), existed) << what;
    EXPECT_EQ(after, before) << what;
}

using K = ProgramKind;
using S = FileState;
using O = Outcome;
// Names for the bool in PolicyCase, so that a row shows which file it is about.
constexpr bool kSensors = true, kChambers = false;

// The names are made from the row's index because they must be unique and hold only letters,
// digits and underscores; the kind's name repeats. Case7, for example, is the first exchange row.
// A row inserted in the middle renumbers those after it, but the failure messages name the kind,
// the file and the state.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkspacePolicy,
    ::testing::Values(
        // The window cannot start without either database: the Parts' stop messages.
        PolicyCase{K::Window, "window", kSensors, S::Good, O::Loaded, 0},
        PolicyCase{K::Window, "window", kSensors, S::Missing, O::Refused, text_id::kSensorsDbMissing},
        PolicyCase{K::Window, "window", kSensors, S::NoEntries, O::Refused, text_id::kSensorsDbMissing},
        PolicyCase{K::Window, "window", kSensors, S::Damaged, O::Refused, text_id::kSensorsDbMissing},
        PolicyCase{K::Window, "window", kChambers, S::Good, O::Loaded, 0},
        PolicyCase{K::Window, "window", kChambers, S::ZeroBytes, O::Refused, text_id::kChambersDbMissing},
        PolicyCase{K::Window, "window", kChambers, S::Damaged, O::Refused, text_id::kChambersDbMissing},
        // A synchronization may rewrite them: nothing to lose starts empty, a damaged file is refused.
        PolicyCase{K::Exchange, "exchange", kSensors, S::Good, O::Loaded, 0},
        PolicyCase{K::Exchange, "exchange", kSensors, S::Missing, O::Empty, 0},
        PolicyCase{K::Exchange, "exchange", kSensors, S::ZeroBytes, O::Empty, 0},
        PolicyCase{K::Exchange, "exchange", kSensors, S::NoEntries, O::Empty, 0},
        PolicyCase{K::Exchange, "exchange", kSensors, S::Damaged, O::Refused, text_id::kDatabaseRefused},
        PolicyCase{K::Exchange, "exchange", kChambers, S::Missing, O::Empty, 0},
        PolicyCase{K::Exchange, "exchange", kChambers, S::NoEntries, O::Empty, 0},
        PolicyCase{K::Exchange, "exchange", kChambers, S::Damaged, O::Refused, text_id::kDatabaseRefused},
        // Commands that only evaluate records go on with unknown sensors and chambers, and say so.
        PolicyCase{K::Records, "records", kSensors, S::Good, O::Loaded, 0},
        PolicyCase{K::Records, "records", kSensors, S::Missing, O::EmptyWithNote, text_id::kSensorsUnknown},
        PolicyCase{K::Records, "records", kSensors, S::Damaged, O::EmptyWithNote, text_id::kSensorsUnknown},
        PolicyCase{K::Records, "records", kChambers, S::Damaged, O::EmptyWithNote, text_id::kChambersUnknown},
        // A database that is the command's subject must load; the other one is not even read.
        PolicyCase{K::Sensors, "sensors", kSensors, S::Damaged, O::Refused, text_id::kFileNotUsable},
        PolicyCase{K::Sensors, "sensors", kSensors, S::NoEntries, O::Refused, text_id::kFileNotUsable},
        PolicyCase{K::Sensors, "sensors", kChambers, S::Damaged, O::NotRead, 0},
        PolicyCase{K::Chambers, "chambers", kChambers, S::Missing, O::Refused, text_id::kFileNotUsable},
        PolicyCase{K::Chambers, "chambers", kSensors, S::Damaged, O::NotRead, 0},
        // Commands that need neither never fail for them.
        PolicyCase{K::Instrument, "instrument", kSensors, S::Damaged, O::NotRead, 0},
        PolicyCase{K::Network, "network", kChambers, S::Damaged, O::NotRead, 0},
        PolicyCase{K::Folder, "folder", kSensors, S::Damaged, O::NotRead, 0}),
    [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

// The network list never stops a program; the entries it leaves out are notes, a missing list none.
TEST(Workspace, NetworkListLeavesOutWhatCannotGoOnTheWire) {
    test::ScopedDataDir data;
    // No net.xcfg has been written yet, so this first workspace sees a missing list.
    Workspace missing(data.path());
    ASSERT_TRUE(missing.Load(ProgramKind::Instrument));
    EXPECT_TRUE(missing.devices().empty());
    EXPECT_TRUE(missing.notes().empty());

    // The first id is usable; the second contains a semicolon, the character that separates the
    // fields of an instrument command such as record;s;from;.
    ASSERT_TRUE(replaceFile(data.file("net.xcfg"), "<?xml version=\"1.0\"?><net><device id=\"Unit-A1\" xsaddr=\"26\"/>"
                                                   "<device id=\"a;b\" xsaddr=\"27\"/></net>"));
    Workspace listed(data.path());
    ASSERT_TRUE(listed.Load(ProgramKind::Network));
    ASSERT_EQ(listed.devices().size(), 1u);
    // The name is kept in lower case, although the file spells it Unit-A1.
    EXPECT_STREQ(listed.devices()[0].name, "unit-a1");
    ASSERT_EQ(listed.notes().size(), 1u);
    EXPECT_EQ(listed.notes()[0].id, text_id::kNetEntryLeftOut);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the text free.
    EXPECT_EQ(listed.notes()[0].text().rfind("net.xcfg: left out: ", 0), 0u) << listed.notes()[0].text();

    // The list with its usable entry is still on disk, so an empty result here cannot come from a
    // missing file.
    Workspace records(data.path());  // a kind that does not use it does not read it
    ASSERT_TRUE(records.Load(ProgramKind::Records));
    EXPECT_TRUE(records.devices().empty());
}

// A second Load starts afresh: nothing of the first one stays.
TEST(Workspace, LoadingAgainForgetsTheLastLoad) {
    test::ScopedDataDir data;
    ASSERT_TRUE(replaceFile(data.file(kSensorsFileName), sensorsFile(FileState::Good)));
    Workspace workspace(data.path());
    ASSERT_TRUE(workspace.Load(ProgramKind::Records));
    EXPECT_EQ(workspace.sensors().Count(), 2u);
    EXPECT_EQ(workspace.notes().size(), 1u);  // chambers.xcfg is missing
    // The sensors file is still there and good. Zero sensors after this load therefore mean that
    // the two from before were dropped, not that they could not be found.
    ASSERT_TRUE(workspace.Load(ProgramKind::Folder));
    EXPECT_EQ(workspace.sensors().Count(), 0u);
    EXPECT_TRUE(workspace.notes().empty());
}

// The order of the members matters: data is built first because workspace takes its path, and it
// is destroyed last, after the workspace has let go of the project file.
class WorkspaceProject : public ::testing::Test {
protected:
    test::ScopedDataDir data;
    Workspace workspace{data.path()};
};

TEST_F(WorkspaceProject, ProblemsOfAProjectThatCannotBeOpened) {
    // Four bytes of text and 2044 zeros make 2048, the size of a newly created project as checked
    // in the next test. The length is thus right and the magic number is what gets the file
    // refused.
    ASSERT_TRUE(replaceFile(data.file("bad.phj"), "JUNK" + std::string(2044, '\0')));
    const struct {
        const char* name;
        int id;
        const char* says;
    } cases[] = {
        {"absent", text_id::kNoSuchProject, "the file is missing"},
        {"bad", text_id::kFileNotUsable, "wrong magic number"},
        {"../outside", text_id::kFileOpenError, "../outside"},
    };
    for (const auto& c : cases) {
        // The three names share one workspace, so each failed open must also leave it without a
        // project for the next.
        const Done opened = workspace.OpenProject(c.name, ProjectAccess::Read);
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.problem().id, c.id) << c.name;
        EXPECT_NE(opened.problem().text().find(c.says), std::string::npos) << opened.problem().text();
        EXPECT_FALSE(workspace.document().hasProject()) << c.name;
    }
}

TEST_F(WorkspaceProject, APartialRecordIsANoteAndTheWholeRecordsOpen) {
    bool created = false;
    ASSERT_TRUE(workspace.OpenOrCreateProject("field", created));
    EXPECT_TRUE(created);
    std::string image;
    ASSERT_TRUE(readFile(data.file("field.phj"), image));
    EXPECT_EQ(image.size(), 2048u) << "saved at once with the template's parameters";
    workspace.document().reset();  // gives the writer's lock back

    // The tail of 100 bytes after the 2048 of the new project is too short for a whole record. The
    // open must still succeed, report the file as not created, and give the number of left-over
    // bytes in its note.
    ASSERT_TRUE(replaceFile(data.file("field.phj"), image + std::string(100, 'x')));
    ASSERT_TRUE(workspace.OpenOrCreateProject("field", created));
    EXPECT_FALSE(created);
    EXPECT_EQ(workspace.document().path(), data.file("field.phj"));
    ASSERT_EQ(workspace.notes().size(), 1u);
    EXPECT_EQ(workspace.notes()[0].severity, Severity::Warning);
    EXPECT_NE(workspace.notes()[0].text().find("100 bytes"), std::string::npos) << workspace.notes()[0].text();
}

// Another program writing the project: the writer is refused with the holder named, a reader is not.
TEST_F(WorkspaceProject, AProjectAnotherProgramWritesIsRefusedForWriting) {
    bool created = false;
    ASSERT_TRUE(workspace.OpenOrCreateProject("field", created));
    // Must come before the child starts: the project just created still holds the writer's lock,
    // and the child could not take it.
    workspace.document().reset();
    const std::string path = data.file("field.phj");
    test::OtherProcess other([&] {
        // Static, so that the lock outlives the lambda. A plain local would be destroyed on
        // return, and the child would no longer hold the file when the opens below are tried.
        static FileLock held;
        held = FileLock::Take(path);
        return held.held();
    });
    ASSERT_TRUE(other.held());
    const Done written = workspace.OpenProject("field", ProjectAccess::Write);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.problem().id, text_id::kFileHeldBy);
    EXPECT_NE(written.problem().text().find("(process " + std::to_string(other.pid()) + ")"), std::string::npos)
        << written.problem().text();
    EXPECT_TRUE(workspace.OpenProject("field", ProjectAccess::Read));
    EXPECT_FALSE(workspace.OpenOrCreateProject("field", created)) << "not replaced by a new one either";
}

}  // namespace
}  // namespace vrx
