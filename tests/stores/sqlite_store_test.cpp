// The record store in an SQLite file, driven by the core as vrxtool publish drives it: a second
// publish adds nothing, new records are added, records of the same time are both kept, a batch that
// fails leaves the store as it was before it, and a locked or foreign file is refused.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <thread>

#include "full_record_line.h"
#include "platform/text_ids.h"
#include "platform/safe_file.h"
#include "sample_project.h"
#include "store_reading.h"
#include "stores/publish.h"
#include "stores/record_store.h"

namespace vrx {
namespace {

// The base class is built before `file`, so `data` exists when the path is made. GTest builds a
// new fixture for each test, and the store file comes into being with the first open().
class SqliteStoreTest : public ::testing::Test, public test::SampleProject {
protected:
    std::string file = data.file("records.db");

    // Each call makes a connection of its own to the same file. A refusal fails the test but does
    // not end it: the caller gets null.
    std::unique_ptr<RecordStore> open() {
        auto store = OpenStore(*ParseStoreUrl("sqlite:" + file));
        EXPECT_TRUE(store.ok()) << store.problem().text();
        return store ? std::move(*store) : nullptr;
    }
    // Reads over a second connection, so only committed rows count. A failed query gives -1, which
    // cannot be taken for the 0 of an empty table.
    long count(const std::string& table) {
        const test::Rows rows = test::sqliteRows(file, "SELECT count(*) FROM " + table);
        return rows.empty() ? -1 : std::stol(*rows[0][0]);
    }
};

TEST_F(SqliteStoreTest, PublishingAgainAddsOnlyWhatTheStoreLacks) {
    auto store = open();
    ASSERT_TRUE(store);
    auto first = PublishProject(*store, doc);
    ASSERT_TRUE(first.ok()) << first.problem().text();
    EXPECT_EQ(first->added, 5u);
    EXPECT_EQ(first->held, 0u);
    const long readings = count("readings");
    // A loose lower bound of more than 20 readings a record; the exact number is kept and compared
    // after the second publish.
    EXPECT_GT(readings, 5 * 20) << "two chambers and the slots of five records";

    auto again = PublishProject(*store, doc);
    ASSERT_TRUE(again.ok()) << again.problem().text();
    EXPECT_EQ(again->added, 0u);
    EXPECT_EQ(again->held, 5u);
    EXPECT_EQ(count("records"), 5);
    EXPECT_EQ(count("readings"), readings);

    // Two new records, and one measured at the same moment as the first but with other values.
    ASSERT_TRUE(doc.AddData(test::fullRecordLine(5 * 37)).stored());
    ASSERT_TRUE(doc.AddData(test::fullRecordLine(6 * 37)).stored());
    std::string sameTime = test::fullRecordLine(0);
    // The tag is 9 characters long, so the 7 after it are overwritten by the 7 of "999.125" and
    // the line keeps its length. Time and other values stay those of the first record.
    sameTime.replace(sameTime.find(";C1:CO2o;") + 9, 7, "999.125");
    ASSERT_TRUE(doc.AddData(sameTime).stored());
    auto later = PublishProject(*open(), doc);  // a later run: a new connection
    ASSERT_TRUE(later.ok()) << later.problem().text();
    // Two new times and the twin make 3 added; with the 5 held the store comes to 8 records.
    EXPECT_EQ(later->added, 3u);
    EXPECT_EQ(later->held, 5u);
    EXPECT_EQ(count("records"), 8);
    const test::Rows atFirst = test::sqliteRows(
        file, "SELECT v.value FROM readings v JOIN records r ON r.id = v.record_id JOIN quantities q ON q.id = v.quantity_id "
              "WHERE r.time = '2026-01-01 00:00:00' AND q.title = 'CO2 Conc.Ref 1' ORDER BY v.value");
    EXPECT_EQ(atFirst, (test::Rows{{"100"}, {"999.125"}})) << "both records of that time are kept";
    // Publishing over a new connection must find the project's row again, not add another.
    EXPECT_EQ(count("projects"), 1);
    EXPECT_EQ(test::sqliteRows(file, "SELECT name, interval_seconds FROM projects"), (test::Rows{{"Beans", "1800"}}));
}

TEST_F(SqliteStoreTest, TheProjectItsChambersSlotsAndQuantities) {
    // Set before publishing: chamber 2 (index 1) loses its leaf temperature input, so its lt_input
    // is expected as NULL below, while chamber 1 still names S1.
    doc.params.ltInput[1] = kNoLtInput;
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(PublishProject(*store, doc).ok());
    EXPECT_EQ(test::sqliteRows(file, "SELECT chamber, type, kind, cover, leaf_area IS NOT NULL, lt_input FROM chambers ORDER BY chamber"),
              (test::Rows{{"1", "LC-4 Broad", "STD", "1", "1", "S1"}, {"2", "LC-4D Dark", "DRK", "1", "1", {}}}));
    EXPECT_EQ(test::sqliteRows(file, "SELECT sensor_id, description, unit FROM slots WHERE slot IN ('S1', 'S2', 'S9') ORDER BY slot"),
              (test::Rows{{"LT-LC 1", "Leaf temperature, chamber 1", "\xc2\xb0" "C"},
                          {"CV/VPD", "Leaf vapour pressure deficit", "kPa"},
                          {"RTH/R PAR", "Photosynthetic radiation", "micromol/m2*s"}}));
    // Named as the table titles them: the dark chamber reports the normal chamber's assimilation.
    EXPECT_EQ(test::sqliteRows(file, "SELECT title, name, unit, chamber, slot FROM quantities WHERE column_key IN (15, 58) ORDER BY column_key"),
              (test::Rows{{"Real Assimilation 1", "Real Assimilation", "micromol(CO2)/m2*s", "1", {}},
                          {"Leaf vapour pressure deficit-CV/VPD", "Leaf vapour pressure deficit-CV/VPD", "kPa", {}, "S2"}}));
}

TEST_F(SqliteStoreTest, ABatchThatFailsLeavesTheStoreAsBeforeIt) {
    auto store = open();
    ASSERT_TRUE(store);
    // The store itself refuses the readings of the fourth record, in the middle of the second batch.
    ASSERT_TRUE(test::sqliteExec(file, "CREATE TRIGGER refuse BEFORE INSERT ON readings WHEN NEW.record_id = 4 "
                                       "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    // Batches of two split the five records into 1-2, 3-4 and 5. The trigger fires at record 4, so
    // record 3 has to go with it although its own readings were accepted.
    auto stopped = PublishProject(*store, doc, 2);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.problem().id, text_id::kPublishStopped);
    const std::string message = stopped.problem().text();
    EXPECT_NE(message.find("refused by the test"), std::string::npos) << message;
    EXPECT_NE(message.find("2 records went in before"), std::string::npos) << message;
    EXPECT_EQ(count("records"), 2) << "the first batch stays, nothing of the second";
    // Readings of record 3 went in before the refusal; any left here would mean the batch was not
    // rolled back as a whole.
    EXPECT_EQ(test::sqliteRows(file, "SELECT count(*) FROM readings WHERE record_id > 2"), (test::Rows{{"0"}}));

    ASSERT_TRUE(test::sqliteExec(file, "DROP TRIGGER refuse"));
    // The same store object goes on after its failure, so the failed batch must not leave a
    // transaction open. Of the five records 2 are held and 3 are added.
    auto rest = PublishProject(*store, doc, 2);
    ASSERT_TRUE(rest.ok()) << rest.problem().text();
    EXPECT_EQ(rest->added, 3u);
    EXPECT_EQ(count("records"), 5);
}

TEST_F(SqliteStoreTest, ALockedStoreIsRefusedAndKeptAsItWas) {
    auto store = open();
    ASSERT_TRUE(store && PublishProject(*store, doc).ok());
    // A record the store lacks gives the refused publish something to write, and lets the last one
    // prove with added = 1 that the record was not lost.
    ASSERT_TRUE(doc.AddData(test::fullRecordLine(9 * 37)).stored());
    const long readings = count("readings");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once. A plain BEGIN is deferred and would hold none before its
    // first statement.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto locked = PublishProject(*store, doc);
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.problem().id, text_id::kStoreLocked);
    EXPECT_EQ(locked.problem().text(), "The record store sqlite:" + file + " is locked by another program. Nothing was changed.");
    // Released before counting, since an exclusive lock can keep count()'s own connection from
    // reading as well.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(count("records"), 5);
    EXPECT_EQ(count("readings"), readings);
    auto later = PublishProject(*store, doc);
    ASSERT_TRUE(later.ok()) << later.problem().text();
    EXPECT_EQ(later->added, 1u);
}

// Programs that begin to use one new store at the same moment (the window and vrxtool publish) each
// get it, set up once.
TEST_F(SqliteStoreTest, ProgramsSettingUpOneNewStoreAtOnceAllGetIt) {
    // Whether the programs collide depends on timing, so the race is run ten times, each on a file
    // that does not exist yet.
    for (int round = 0; round < 10; ++round) {
        const std::string fresh = data.file("fresh" + std::to_string(round) + ".db");
        // Sized before the threads start, so the references they hold stay valid. Each thread
        // writes only its own string, which needs no lock; an empty one means the store was
        // opened.
        std::vector<std::string> refused(6);
        std::vector<std::thread> programs;
        for (std::string& why : refused)
            programs.emplace_back([&] {
                auto store = OpenStore(*ParseStoreUrl("sqlite:" + fresh));
                if (!store) why = store.problem().text();
            });
        for (std::thread& t : programs) t.join();
        for (const std::string& why : refused) EXPECT_EQ(why, "");
        // Exactly one row: a second program setting up the store must not add its version again.
        EXPECT_EQ(test::sqliteRows(fresh, "SELECT version FROM viridex_schema"), (test::Rows{{"1"}}));
    }
}

// A stop ends the wait for another program's lock at once, not after the store's patience (3 s).
TEST_F(SqliteStoreTest, AStopEndsTheWaitForALock) {
    // Declared before the store that is given its address, so it is destroyed after it.
    StoreStop stop;
    // Opened directly, because open() passes no stop.
    auto opened = OpenStore(*ParseStoreUrl("sqlite:" + file), &stop);
    ASSERT_TRUE(opened.ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    // The thread makes the result, so there is none before it; it is read only after the join.
    std::optional<Result<PublishReport>> published;
    std::thread publishing([&] { published.emplace(PublishProject(**opened, doc)); });
    // The request may come before the publish meets the lock or during its wait. Both have to end
    // in a failure, so no pause is needed to order them.
    stop.Request();
    publishing.join();
    // The other connection still holds its lock here, so a lock set free cannot be what ended the
    // wait.
    const auto waited = std::chrono::steady_clock::now() - start;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(published && !published->ok());
    // Below the 3 s patience, so that waiting it out fails the test, with room left for a slow
    // machine.
    EXPECT_LT(waited, std::chrono::milliseconds(2500));
    EXPECT_EQ(count("records"), 0);
    // Every later call of that store fails at once too.
    EXPECT_FALSE(PublishProject(**opened, doc).ok());
}

TEST_F(SqliteStoreTest, WhatIsNoStoreOfOursIsRefused) {
    // Text without an SQLite header. The same 4096 bytes are compared at the end, to show that the
    // refusal wrote nothing into a foreign file.
    ASSERT_TRUE(replaceFile(data.file("notes.txt"), std::string(4096, 'x')));
    // Only creates the store with its schema; the connection closes at the end of the statement,
    // before the version is changed.
    ASSERT_TRUE(open());
    // Everything but the number stays as the store made it, so only the version can be the reason
    // for the refusal.
    ASSERT_TRUE(test::sqliteExec(file, "UPDATE viridex_schema SET version = 2"));
    struct Case {
        std::string url;
        int id;
        std::string says;
    };
    // The second path fails because SQLite creates a missing file but not a missing folder. The
    // ids keep a general failure apart from a store of a newer schema.
    for (const Case& c : {Case{"sqlite:" + data.file("notes.txt"), text_id::kStoreFailed, "file is not a database"},
                          Case{"sqlite:" + data.file("no folder/records.db"), text_id::kStoreFailed, "unable to open database file"},
                          Case{"sqlite:" + file, text_id::kStoreNewer, "schema version 2"}}) {
        auto store = OpenStore(*ParseStoreUrl(c.url));
        ASSERT_FALSE(store.ok()) << c.url;
        EXPECT_EQ(store.problem().id, c.id) << c.url;
        EXPECT_NE(store.problem().text().find(c.says), std::string::npos) << store.problem().text();
    }
    std::string notes;
    ASSERT_TRUE(readFile(data.file("notes.txt"), notes));
    EXPECT_EQ(notes, std::string(4096, 'x'));
    EXPECT_EQ(count("records"), 0);
}

}  // namespace
}  // namespace vrx
