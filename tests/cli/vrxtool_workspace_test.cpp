// The workspace's load policy as vrxtool's commands meet it: a command that may rewrite a database
// refuses an unreadable one before it touches anything, a missing one does not stop it; commands that
// only evaluate records go on with a note; commands that do not need a database never read it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "vrxtool_fixture.h"

namespace vrx::test {
namespace {

enum class Damage { Missing, Unreadable };

struct PolicyCase {
    const char* what;
    Args args;
    const char* file;
    Damage damage;
    int exitCode;
    const char* says;  // on stderr
};

class VrxtoolWorkspace : public ToolTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(VrxtoolWorkspace, DamagedOrMissingDatabase) {
    const PolicyCase& c = GetParam();
    ASSERT_EQ(run({"project", "new", "p1"}).exitCode, 0);
    if (c.damage == Damage::Missing) {
        ASSERT_EQ(std::remove(data.file(c.file).c_str()), 0);
    } else {
        // Half of the file: what a save would make of it is what counts.
        const std::string whole = content(c.file);
        ASSERT_TRUE(replaceFile(data.file(c.file), whole.substr(0, whole.size() / 2)));
    }
    const std::string before = content(c.file);

    const ToolRun r = run(c.args, "2026-03-01 12:00:00;S1;1\n");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(content(c.file), before) << c.what << ": the file is left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, VrxtoolWorkspace,
    ::testing::Values(
        PolicyCase{"sync, sensors unreadable", {"sync", "--port", "/dev/null", "--prefer", "pc"}, "sensors.dat",
                   Damage::Unreadable, 1, "sensors.dat (the head counts"},
        PolicyCase{"download, chambers unreadable", {"download", "--port", "/dev/null", "--project", "p1"},
                   "chambers.xcfg", Damage::Unreadable, 1, "cannot read "},
        // A missing database is an empty start: the command goes on to the port.
        PolicyCase{"sync, sensors missing", {"sync", "--port", "/dev/null", "--prefer", "pc"}, "sensors.dat",
                   Damage::Missing, 1, "cannot open /dev/null: not a serial port"},
        PolicyCase{"download, chambers missing", {"download", "--port", "/dev/null", "--project", "p1"},
                   "chambers.xcfg", Damage::Missing, 1, "Error accessing serial port /dev/null"},
        // Records are evaluated without the database, and the user is told.
        PolicyCase{"project add, sensors unreadable", {"project", "add", "p1"}, "sensors.dat", Damage::Unreadable, 0,
                   "vrxtool project add: no usable "},
        PolicyCase{"project add, chambers missing", {"project", "add", "p1"}, "chambers.xcfg", Damage::Missing, 0,
                   "chambers are unknown"},
        // The database a command lists must load; the other one is not read.
        PolicyCase{"chambers list, chambers unreadable", {"chambers", "list"}, "chambers.xcfg", Damage::Unreadable, 1,
                   "chambers.xcfg: not XML"},
        PolicyCase{"sensors list, chambers unreadable", {"sensors", "list"}, "chambers.xcfg", Damage::Unreadable, 0,
                   ""}),
    [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

}  // namespace
}  // namespace vrx::test
