// vrxtool's project commands as a user meets them: reasons for rejected lines, no duplicates on a
// second run, a cut file announced, delete after a question, list in JSON.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "vrxtool_fixture.h"

namespace vrx::test {
namespace {

// Runs the project commands one after another on a project made by the fixture, with record lines
// fed through standard input. Every run is a new process, so what one command stored reaches the
// next only through the project file. The tests compare exit codes and output, count stored
// records by file size, and in places write to the files directly to produce damage that the
// commands must report.
class VrxtoolProject : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        ASSERT_EQ(run({"project", "new", "p1"}).exitCode, 0);
    }
    // The file is a head of 2048 bytes followed by records of 2048 bytes each: 6144 bytes give
    // (6144 - 2048) / 2048 = 2. A partial record is dropped by the division. A missing file counts
    // as 0, just like a project without records, and the unsigned subtraction needs a file at
    // least as long as the head.
    std::size_t recordsIn(const char* name) const {
        struct stat st{};
        return ::stat(data.file(name).c_str(), &st) == 0 ? (std::size_t(st.st_size) - 2048) / 2048 : 0;
    }
};

TEST_F(VrxtoolProject, AddSaysWhyALineIsRejectedAndSkipsWhatIsStored) {
    // The lines end in \n, \r\n and a lone \r on purpose. All three must count as one line break,
    // or the numbers 2, 3 and 5 in the messages would shift.
    const std::string lines =
        "2026-03-01 12:00:00;S1;1\n"
        "not a record\n"
        "2026-03-01 12:01:00;ZZZ;1\r\n"
        "2026-03-01 12:02:00;S1;1.5\r"
        "2026-03-01 12:03:00;S1;x\n";
    ToolRun first = run({"project", "add", "p1"}, lines);
    // Rejected lines make the exit code 1 even though the good lines, 1 and 4, are stored.
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_EQ(first.out, "added 2\n");
    EXPECT_EQ(first.err,
              "vrxtool project add: line 2: no time stamp at its start\n"
              "vrxtool project add: line 3: field 2 \"ZZZ\" is not understood\n"
              "vrxtool project add: line 5: field 3 \"x\" is not understood\n"
              "vrxtool project add: rejected lines: 2 3 5\n");
    EXPECT_EQ(recordsIn("p1.phj"), 2u);

    // The same input again, with the faulty lines mended: only the mended ones are added.
    const std::string mended =
        "2026-03-01 12:00:00;S1;1\n"
        "2026-03-01 12:01:00;S1;1\n"
        "2026-03-01 12:02:00;S1;1.5\n"
        "2026-03-01 12:03:00;S1;2\n"
        "2026-03-01 12:03:00;S1;2\n";
    ToolRun again = run({"project", "add", "p1"}, mended);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "added 2\n");
    EXPECT_EQ(again.err, "vrxtool project add: 3 lines skipped: their records are already in the project\n");
    EXPECT_EQ(recordsIn("p1.phj"), 4u);

    // A record at the same time with other values is no duplicate.
    ToolRun other = run({"project", "add", "p1"}, "2026-03-01 12:00:00;S1;7\n");
    EXPECT_EQ(other.out, "added 1\n");
    EXPECT_EQ(recordsIn("p1.phj"), 5u);
}

// What the instrument measured decides, not what the databases made of it: with the air
// temperature sensor's range and decimals changed in between, the same lines add nothing.
TEST_F(VrxtoolProject, AddSkipsStoredRecordsUnderAChangedSensorsDatabase) {
    const std::string lines =
        "2026-03-01 12:00:00;S10;60;S1;1\n"  // S10 (RTH/AT) at its range end: invalid
        "2026-03-01 12:10:00;S10;21.5;S1;1\n";
    ToolRun first = run({"project", "add", "p1"}, lines);
    ASSERT_EQ(first.out, "added 2\n") << first.err;

    ASSERT_EQ(run({"sensors", "export", path("sensors.txt")}).exitCode, 0);
    std::string text = content("sensors.txt");
    const std::size_t block = text.find("id          = \"RTH/AT\"");
    ASSERT_NE(block, std::string::npos);
    // Each search starts at the sensor's id, so the first match belongs to its entry and not to an
    // earlier sensor. With the maximum at 70 the reading of 60 is no longer at the range end, and
    // a comparison of validity or rounded values could take the stored records for new ones.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"decimals    = 1", "decimals    = 3"},
                                   {"maximum     = 60", "maximum     = 70"}}) {
        const std::size_t at = text.find(from, block);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    ASSERT_TRUE(replaceFile(path("sensors.txt"), text));
    ASSERT_EQ(run({"sensors", "import", path("sensors.txt")}).exitCode, 0);

    ToolRun again = run({"project", "add", "p1"}, lines);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "added 0\n");
    EXPECT_EQ(again.err, "vrxtool project add: 2 lines skipped: their records are already in the project\n");
    EXPECT_EQ(recordsIn("p1.phj"), 2u);
}

TEST_F(VrxtoolProject, AnEndlessLineIsCutAndRejected) {
    // The rest of the overlong line must be discarded up to its line break; only then is the next
    // line read as a whole and stored, giving "added 1".
    ToolRun r = run({"project", "add", "p1"}, std::string(100000, '7') + "\n2026-03-01 12:00:00;S1;1\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "added 1\n");
    EXPECT_NE(r.err.find("line 1: longer than 8190 characters"), std::string::npos) << r.err;
}

TEST_F(VrxtoolProject, APartialRecordAtTheEndIsAnnounced) {
    ASSERT_EQ(run({"project", "add", "p1"}, "2026-03-01 12:00:00;S1;1\n").exitCode, 0);
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the child starts. 100 bytes are less than one 2048-byte record and thus remain as the tail.
    std::ofstream(data.file("p1.phj"), std::ios::app | std::ios::binary) << std::string(100, 'x');
    ToolRun r = run({"project", "show", "p1", "--json"});
    // The tail is only a notice: the exit code stays 0, and the text goes to stderr so that stdout
    // holds nothing but JSON lines.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "vrxtool project show: " + data.file("p1.phj") + ": 100 bytes after the last whole record were left out\n");
    EXPECT_EQ(r.outLines().size(), 2u);  // the parameters and the one whole record
}

TEST_F(VrxtoolProject, ADamagedProjectSaysWhichCheckFailed) {
    ASSERT_EQ(run({"project", "add", "p1"}, "2026-03-01 12:00:00;S1;1\n").exitCode, 0);
    {
        // Opening for both reading and writing keeps the content, where writing alone would
        // truncate the file. Only the first four bytes change, and the block closes the file
        // before the tool reads it.
        std::fstream file(data.file("p1.phj"), std::ios::in | std::ios::out | std::ios::binary);
        file.write("JUNK", 4);  // the head's magic number
    }
    std::ofstream(data.file("p2.phj"), std::ios::binary);  // no bytes at all
    // Three states that must be told apart: a file with a wrong head, one without bytes, and p3,
    // which is never created.
    const struct {
        const char* name;
        const char* says;
    } cases[] = {{"p1", "wrong magic number"}, {"p2", "the file is empty"}, {"p3", "the file is missing"}};
    for (const auto& c : cases) {
        ToolRun r = run({"project", "show", c.name});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.oneErrorLine("vrxtool project show")) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST_F(VrxtoolProject, DeleteAsksFirstAndTakesTheGraphFileAlong) {
    ASSERT_TRUE(replaceFile(data.file("p1-ag.xml"), "<graph/>"));
    ToolRun declined = run({"project", "delete", "p1"});
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_TRUE(declined.oneErrorLine("vrxtool project delete")) << declined.err;
    EXPECT_NE(declined.err.find("- No (--yes answers Yes)"), std::string::npos) << declined.err;
    // A missing file would count as 0 too. That the project survived shows in the next delete,
    // which succeeds, while deleting a missing project exits with 1.
    EXPECT_EQ(recordsIn("p1.phj"), 0u);
    EXPECT_EQ(content("p1-ag.xml"), "<graph/>");

    ToolRun deleted = run({"project", "delete", "p1", "--yes"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    const auto entries = folderEntries(data.path());
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "p1.phj"), 0);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "p1-ag.xml"), 0);

    ToolRun gone = run({"project", "delete", "p1", "--yes"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.oneErrorLine("vrxtool project delete")) << gone.err;
}

// A name the file systems take with room to spare, that can be told on one line, and is no file name.
TEST_F(VrxtoolProject, NamesHaveALimitAndNoControlCharacters) {
    // 252 letters and ".phj" make 256 bytes, one more than the 255 that common file systems allow
    // in a name; 32 is the first length over the tool's own limit. "P2.PHJ" shows that the ending
    // is recognised in capitals as well.
    struct Case {
        std::string name;
        std::string says;
    } cases[] = {
        {std::string(252, 'a'), "longer than 31 characters"},
        {std::string(32, 'a'), "longer than 31 characters"},
        {"a\x1B[2Jb", "holds a control character"},
        {"line\nbreak", "holds a control character"},
        {"p1.phj", "without \".phj\""},
        {"P2.PHJ", "without \".phj\""},
        {"../p1", "Error opening file!"},
    };
    for (const Case& c : cases) {
        // The same names go to all four commands, since a name must be refused alike whether the
        // project would be created, read, extended or deleted.
        for (const char* command : {"new", "show", "add", "delete"}) {
            ToolRun r = run({"project", command, c.name});
            EXPECT_NE(r.exitCode, 0) << command << " " << c.name;
            EXPECT_TRUE(r.oneErrorLine(std::string("vrxtool project ") + command)) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << "escaped";
        }
    }
    // The limit is inclusive: 31 characters are still accepted.
    ToolRun longest = run({"project", "new", std::string(31, 'z')});
    EXPECT_EQ(longest.exitCode, 0) << longest.err;
}

TEST_F(VrxtoolProject, ListInJson) {
    ASSERT_EQ(run({"project", "add", "p1"}, "2026-03-01 12:00:00;S1;1\n2026-03-02 08:30:00;S1;1\n").exitCode, 0);
    ASSERT_EQ(run({"project", "new", "empty"}).exitCode, 0);
    ASSERT_TRUE(replaceFile(data.file("junk.phj"), "not a project"));
    ToolRun r = run({"project", "list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Three .phj files give two lines, as the unreadable junk.phj is left out of stdout without
    // failing the command. The assertion also guards the indexing below.
    ASSERT_EQ(r.outLines().size(), 2u) << r.out;
    // Each line is a JSON document of its own. The project "empty" is expected first although p1
    // was made before it, and without records its first time is null, not an empty string.
    auto empty = nlohmann::json::parse(r.outLines()[0]);
    EXPECT_EQ(empty["name"], "empty");
    EXPECT_TRUE(empty["first"].is_null());
    auto p1 = nlohmann::json::parse(r.outLines()[1]);
    EXPECT_EQ(p1["name"], "p1");
    EXPECT_EQ(p1["first"], "2026-03-01 12:00:00");
    EXPECT_EQ(p1["last"], "2026-03-02 08:30:00");
}

}  // namespace
}  // namespace vrx::test
