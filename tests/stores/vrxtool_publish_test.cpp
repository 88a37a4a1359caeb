// vrxtool publish as a user runs it, on a day of the simulator's records, into an SQLite file read
// back with plain SQL; and vrxtool download --store, which publishes every record it stores.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "child_process.h"
#include "platform/safe_file.h"
#include "project/document.h"
#include "simulator_day.h"
#include "store_checks.h"
#include "stores/publish.h"
#include "test_support.h"
#include "unprivileged.h"

namespace vrx::test {
namespace {

class PublishTool : public ::testing::Test {
protected:
    ScopedDataDir data;
    std::string store = data.file("records.db");
    std::string dayFile;  // the whole day's project file, as downloaded

    void SetUp() override {
        ASSERT_TRUE(writeSimulatorDay(data.path()));
        ASSERT_TRUE(readFile(data.file("Field 1.phj"), dayFile));
    }
    Outcome tool(const std::vector<std::string>& args) {
        std::vector<std::string> command{VRXTOOL_PATH, "--data-dir", data.path()};
        command.insert(command.end(), args.begin(), args.end());
        return runProgram(command);
    }
    Outcome publish() { return tool({"publish", "Field 1", "--to", "sqlite:" + store}); }
    Query query() {
        return [this](const std::string& sql) { return sqliteRows(store, sql); };
    }
    void keepFirst(std::size_t records) { ASSERT_TRUE(writeFirstRecords(data.file("Field 1.phj"), dayFile, records)); }
    void wholeDayAndATwin(std::size_t twin) { ASSERT_TRUE(writeDayAndATwin(data.file("Field 1.phj"), dayFile, twin)); }
};

TEST_F(PublishTool, TheDayIsInTheStoreAsTheProjectShowsItAndOnlyOnce) {
    const Outcome first = publish();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "Field 1: 144 records added, 0 already there\n");
    EXPECT_EQ(first.err, "");
    expectStoreHoldsProject(query(), data.path(), "Field 1");
    const std::size_t readings = storedReadings(query(), "Field 1");

    const Outcome again = publish();
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "Field 1: 0 records added, 144 already there\n");
    EXPECT_EQ(storedRecords(query(), "Field 1"), 144u);
    EXPECT_EQ(storedReadings(query(), "Field 1"), readings);
}

TEST_F(PublishTool, RecordsAddedSinceArePublishedAndTwoOfOneTimeAreBothKept) {
    keepFirst(100);
    const Outcome first = publish();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "Field 1: 100 records added, 0 already there\n");
    wholeDayAndATwin(50);
    const Outcome later = publish();
    ASSERT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(later.out, "Field 1: 45 records added, 100 already there\n");
    EXPECT_EQ(storedRecords(query(), "Field 1"), 145u);
    expectStoreHoldsProject(query(), data.path(), "Field 1");
}

// A store that may not be written now gives one clear line, and nothing in it changes.
TEST_F(PublishTool, ALockedOrReadOnlyStoreIsRefusedAndKeptAsItWas) {
    keepFirst(100);
    ASSERT_EQ(publish().exitCode, 0);
    wholeDayAndATwin(50);
    const std::size_t readings = storedReadings(query(), "Field 1");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Outcome locked = publish();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(locked.err, "vrxtool publish: Field 1: The record store sqlite:" + store +
                              " is locked by another program. Nothing was changed.\n");
    EXPECT_EQ(locked.out, "");
    EXPECT_EQ(storedRecords(query(), "Field 1"), 100u);
    EXPECT_EQ(storedReadings(query(), "Field 1"), readings);

    // Read-only for the user who publishes (root may write anything, so the test then publishes as an
    // account without privileges, which may read the data folder).
    const Account account = unprivilegedAccount();
    ASSERT_TRUE(::geteuid() != 0 || account.dropped) << "no account without privileges";
    ASSERT_EQ(::chmod(data.path().c_str(), 0755), 0);
    for (const char* name : {"Field 1.phj", "sensors.dat", "chambers.xcfg"}) ASSERT_EQ(::chmod(data.file(name).c_str(), 0644), 0);
    ASSERT_EQ(::chmod(store.c_str(), 0444), 0);
    const std::string log = data.file("read-only.log");
    const int code = runAs(account, {VRXTOOL_PATH, "--data-dir", data.path(), "publish", "Field 1", "--to", "sqlite:" + store},
                           data.path(), log);
    std::string said;
    ASSERT_TRUE(readFile(log, said));
    EXPECT_EQ(code, 1) << said;
    EXPECT_EQ(said, "vrxtool publish: The record store sqlite:" + store + " is read-only. Nothing was changed.\n");
    EXPECT_EQ(storedRecords(query(), "Field 1"), 100u);
    EXPECT_EQ(storedReadings(query(), "Field 1"), readings);
}

TEST_F(PublishTool, APasswordInTheUrlIsRefusedAndNeverShown) {
    const std::string url = "postgresql://ana:s3cr3t@station.example/records";
    ASSERT_TRUE(replaceFile(data.file("viridex.ini"), "[Store]\r\nUrl=" + url + "\r\n"));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"publish", "Field 1", "--to", url},
                                                  std::vector<std::string>{"publish", "Field 1"},
                                                  std::vector<std::string>{"project", "add", "Field 1"}}) {
        const Outcome o = tool(args);
        EXPECT_EQ(o.err.find("s3cr3t"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("postgresql://ana:***@station.example/records holds a password"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("~/.pgpass"), std::string::npos) << o.err;
    }
    EXPECT_EQ(tool({"publish", "Field 1", "--to", url}).exitCode, 2);
}

TEST_F(PublishTool, NoStoreOrADataFolderFileIsAWrongUse) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    for (const Case& c : {Case{{"publish", "Field 1"}, "no store: give --to URL"},
                          Case{{"publish", "Field 1", "--to", "sqlite:Field 1.phj"}, "is a file of the data folder"},
                          Case{{"publish", "Field 1", "--to", "mysql://station/records"}, "is neither"}}) {
        const Outcome o = tool(c.args);
        EXPECT_EQ(o.exitCode, 2) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    EXPECT_EQ(dayFile.size(), std::size_t(2048 + 2048 * kDayRecords));
    std::string project;
    ASSERT_TRUE(readFile(data.file("Field 1.phj"), project));
    EXPECT_TRUE(project == dayFile) << "the project file is untouched";
    const Outcome unknown = tool({"publish", "Field 1", "No such project", "--to", "sqlite:" + store});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.out, "Field 1: 144 records added, 0 already there\n") << "the other projects are published";
    EXPECT_NE(unknown.err.find("no project No such project"), std::string::npos) << unknown.err;
}

// project add --store publishes the records it adds beside the reading, and what the store lacks of
// the project from before; when the store is out of reach it says so once and, at its end, how many
// of the records it added did not go in.
TEST_F(PublishTool, ProjectAddPublishesWhatItAddsAndSaysWhatDidNotGoIn) {
    keepFirst(140);
    std::string lines;
    for (int m = 0; m < 3; ++m) lines += "2026-06-15 00:0" + std::to_string(m) + ":00;S1;1\n";
    struct Case {
        std::string url;
        std::size_t published;
        std::string said;
    };
    const std::string missing = "sqlite:" + data.file("no folder") + "/records.db";
    for (const Case& c : {Case{missing, 0,
                               "vrxtool project add: The records are not published to " + missing +
                                   " for now: The record store " + missing + " cannot be used: unable to open database "
                                   "file They are kept in the project and go to the store as soon as it can be reached "
                                   "again.\nvrxtool project add: Records stored now that are not in the record store " +
                                   missing + " yet: 3. They stay in the project and go to the store with the next run "
                                   "or vrxtool publish.\n"},
                          Case{"sqlite:" + store, 143, ""}}) {
        SCOPED_TRACE(c.url);
        keepFirst(140);
        const Outcome added = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "project", "add", "Field 1", "--store", c.url}, lines);
        EXPECT_EQ(added.exitCode, 0) << added.err;
        EXPECT_EQ(added.out, "added 3\n");
        EXPECT_EQ(added.err, c.said);
        if (c.published) {
            EXPECT_EQ(storedRecords(query(), "Field 1"), c.published);
            expectStoreHoldsProject(query(), data.path(), "Field 1");
        }
    }
}

// Over the real serial code: download --store publishes each record it stores.
TEST(DownloadWithAStore, EveryRecordStoredIsPublished) {
    ScopedDataDir data;
    SimulatorProcess sim(VRX_SIM_PATH, data.file("sim.link"), {"--records", "4", "--interval", "600", "--init-seconds", "0"});
    const std::string device = sim.devicePath();
    ASSERT_FALSE(device.empty()) << "vrx-sim did not start";
    const std::string store = data.file("records.db");
    const Outcome o = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "download", "--port", device, "--project",
                                  "Field 1", "--prefer", "instrument", "--store", "sqlite:" + store});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("records added: 4\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.err.find("published"), std::string::npos) << o.err;
    const Query query = [&](const std::string& sql) { return sqliteRows(store, sql); };
    EXPECT_EQ(storedRecords(query, "Field 1"), 4u);
    EXPECT_EQ(sqliteRows(store, "SELECT controller_id, firmware FROM instruments"), (Rows{{"VX0001", "1.0.2.0"}}))
        << "the instrument the download talked to";
}

}  // namespace
}  // namespace vrx::test
