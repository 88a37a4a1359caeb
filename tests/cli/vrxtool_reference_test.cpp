// vrxtool's reference commands (sensors, chambers, devices), run as a user would run them on a copy
// of the sample installation.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/safe_file.h"
#include "test_support.h"
#include "vrxtool_fixture.h"

namespace vrx {
namespace {

using test::ToolRun;

// file(): the content of a file of the data folder.
class Vrxtool : public test::ToolTest {
protected:
    // A failed read is reported with the file's name but does not stop the test, because
    // EXPECT_TRUE goes on and the function returns whatever content holds. The tests call this
    // before and after a command, so comparing the two strings compares the file byte for byte.
    std::string file(const char* name) {
        std::string content;
        EXPECT_TRUE(readFile(data.file(name), content)) << name;
        return content;
    }
};

// Exactly one line on stderr, naming what and where.
void expectOneErrorLine(const ToolRun& r, const std::string& mentions) {
    // As a void helper it can use ASSERT, but a failed ASSERT leaves only this function; the
    // calling test goes on.
    EXPECT_NE(r.exitCode, 0);
    // This must come before the newline check. For an empty string find() gives npos and size() -
    // 1 wraps to the same value, so silence would pass as one line.
    ASSERT_FALSE(r.err.empty());
    // The first newline must also be the last character: "abc\n" has it at 3 with size 4. Text
    // without a newline, or with a second line, fails.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
}

TEST_F(Vrxtool, SensorsListIsAlignedForPeople) {
    ToolRun r = run({"sensors", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.outLines();
    // Stops here on a short listing, since the header is read from lines[0] below.
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0].rfind("ID ", 0), 0u) << lines[0];
    // The header's own position is the reference, so the check holds if column widths change, as
    // long as header and rows move together.
    std::size_t unitsColumn = lines[0].find("Units");
    for (const std::string& line : lines) {
        if (line.find("\"RTH/R PAR\"") == 0) {
            EXPECT_EQ(line.find("micromol/m2*s"), unitsColumn) << line;
        }
    }
    // Ids are printed in quotes, which keeps a leading space, as in this one, visible to the
    // reader.
    EXPECT_NE(r.out.find("\" Sample RTH/R\""), std::string::npos);
}

TEST_F(Vrxtool, SensorsListJsonHasOneObjectPerSensorWithEveryField) {
    ToolRun r = run({"sensors", "list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.outLines();
    // The expected count comes from the file's size: 64 bytes come off first and each sensor takes
    // 432, so a file of 4384 bytes would mean 10 lines.
    EXPECT_EQ(lines.size(), (file("sensors.dat").size() - 64) / 432);
    bool sawPar = false;
    for (const std::string& line : lines) {
        // Each line must be a complete JSON document; parse() throws on anything else and the test
        // fails there.
        auto j = nlohmann::json::parse(line);
        for (const char* key : {"id", "type", "units", "decimals", "mode", "maxVolts", "coef", "minimum", "maximum",
                                "standard", "description"})
            EXPECT_TRUE(j.contains(key)) << key << " in " << line;
        EXPECT_EQ(j["coef"].size(), 6u);
        if (j["id"] == "RTH/R PAR") {
            sawPar = true;
            EXPECT_EQ(j["maximum"], 2500.0);
        }
        if (j["id"] == "RTH/AT") {
            // The literal is split in two because a hex escape takes every hex digit that follows:
            // "\xB0C" would be read as one escape that swallows the C.
            EXPECT_EQ(j["units"], "\xC2\xB0" "C") << "units are UTF-8 in JSON";
        }
    }
    // Without this flag the maximum of 2500 would go unchecked if the sensor were missing from the
    // list.
    EXPECT_TRUE(sawPar);
}

TEST_F(Vrxtool, ExportThenImportGivesTheSameDatabase) {
    const std::string before = file("sensors.dat");
    ToolRun exported = run({"sensors", "export", data.file("sensors.txt")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // Spoiling the database first means that equal bytes at the end can only come from the import.
    // It also shows that import does not need a readable sensors.dat to start from.
    ASSERT_TRUE(replaceFile(data.file("sensors.dat"), "spoiled"));
    ToolRun imported = run({"sensors", "import", data.file("sensors.txt")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(file("sensors.dat"), before);
}

TEST_F(Vrxtool, ImportOfABadFileNamesTheLineAndLeavesSensorsDatAlone) {
    const std::string before = file("sensors.dat");
    ToolRun exported = run({"sensors", "export", data.file("sensors.txt")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    std::string text = file("sensors.txt");
    // Spoil the decimals of the third sensor; the line number is where that field stands.
    std::size_t at = 0;
    // Each search starts one past the last hit, so three rounds end on the third occurrence.
    // Starting again at the hit itself would find the same place three times.
    for (int n = 0; n < 3; ++n) at = text.find("decimals    = ", at + 1);
    // Old and new text are both 15 characters, so only the digit changes and nothing after it
    // moves. The replacement works whatever digit stood there.
    text.replace(at, std::string("decimals    = 0").size(), "decimals    = 9");
    ASSERT_TRUE(replaceFile(data.file("sensors.txt"), text));
    int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));

    ToolRun r = run({"sensors", "import", data.file("sensors.txt")});
    expectOneErrorLine(r, data.file("sensors.txt") + ":" + std::to_string(line) + ":");
    // The first two sensors of the text are still good, so this also shows that a failed import
    // does not store part of the file.
    EXPECT_EQ(file("sensors.dat"), before);
}

TEST_F(Vrxtool, ErrorsAreOneLineWithNonzeroExit) {
    ToolRun missingImport = run({"sensors", "import", data.file("nothing.txt")});
    expectOneErrorLine(missingImport, data.file("nothing.txt"));

    // The explicit length of 12 is needed because the text holds zero bytes; built from the
    // pointer alone, the string would end after "SENS".
    ASSERT_TRUE(replaceFile(data.file("sensors.dat"), std::string("SENS\0\0\2\0\0\0\0\0", 12)));
    expectOneErrorLine(run({"sensors", "list"}), data.file("sensors.dat"));
    // Export has to read the same database, so it must name sensors.dat, the file at fault, and
    // not out.txt.
    expectOneErrorLine(run({"sensors", "export", data.file("out.txt")}),
                       data.file("sensors.dat"));

    // This is well-formed XML, so the refusal must come from what the document says and not from
    // its syntax.
    ASSERT_TRUE(replaceFile(data.file("chambers.xcfg"), "<chambers version=\"2.0\"/>"));
    expectOneErrorLine(run({"chambers", "list"}), data.file("chambers.xcfg"));
}

TEST_F(Vrxtool, ChambersListJson) {
    ToolRun r = run({"chambers", "list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.outLines();
    // Has to stop the test on a wrong count, because lines[3] is read below.
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines) {
        auto j = nlohmann::json::parse(line);
        for (const char* key : {"name", "kind", "square", "flowMin", "flowMax", "tau", "dfuRes", "tOpen", "tClose"})
            EXPECT_TRUE(j.contains(key)) << key << " in " << line;
    }
    auto dark = nlohmann::json::parse(lines[3]);
    EXPECT_EQ(dark["name"], "LC-4D Dark");
    EXPECT_EQ(dark["kind"], "DRK");  // the keyword of the chamber lines, as in probe --json
    EXPECT_EQ(dark["tau"], 0.0);
}

TEST_F(Vrxtool, DevicesList) {
    ToolRun r = run({"devices", "list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.outLines();
    ASSERT_EQ(lines.size(), 3u);
    auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["name"], "greenhouse-a");
    EXPECT_EQ(first["address"], 26);

    ToolRun people = run({"devices", "list"});
    ASSERT_EQ(people.exitCode, 0);
    // Three devices give four lines here: the form for people has one line more than the JSON
    // form.
    EXPECT_EQ(people.outLines().size(), 4u);
}

TEST_F(Vrxtool, MissingNetListMeansDirectLinesOnly) {
    // The removal is asserted, since with the file still there the test would say nothing about a
    // missing one.
    ASSERT_EQ(std::remove(data.file("net.xcfg").c_str()), 0);
    ToolRun r = run({"devices", "list", "--json"});
    EXPECT_EQ(r.exitCode, 0);
    // An empty list in JSON form is no output at all, not "[]", because the form is one object per
    // line.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace vrx
