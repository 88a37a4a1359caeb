// The record store on a PostgreSQL server that this program starts once for all its cases (each case
// gets a database of its own): the checks of the SQLite store, and the server stopped while the
// polling loop watches the instrument and started again, with every record arriving once.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "child_process.h"
#include "connection/headless_driver.h"
#include "connection_fixture.h"
#include "full_record_line.h"
#include "platform/text_ids.h"
#include "platform/safe_file.h"
#include "project/database_lookup.h"
#include "sample_project.h"
#include "scratch_postgres.h"
#include "silent_listener.h"
#include "told_problems.h"
#include "simulator_day.h"
#include "store_checks.h"
#include "stores/auto_publisher.h"
#include "stores/publish.h"

namespace vrx::test {
namespace {

// A session of its own that holds the records table for itself until release(); null when it could not.
PGconn* lockRecords(const std::string& url) {
    PGconn* other = PQconnectdb(url.c_str());
    PQclear(PQexec(other, "BEGIN"));
    PGresult* lock = PQexec(other, "LOCK TABLE records IN ACCESS EXCLUSIVE MODE");
    const bool held = PQresultStatus(lock) == PGRES_COMMAND_OK;
    PQclear(lock);
    if (held) return other;
    PQfinish(other);
    return nullptr;
}
void release(PGconn* other) {
    PQclear(PQexec(other, "ROLLBACK"));
    PQfinish(other);
}

class PostgresStore : public ::testing::Test {
protected:
    std::string url;

    void SetUp() override {
        VRX_NEED_POSTGRES();
        const std::string name = std::string("t_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        url = scratchPostgres().NewDatabase(name);
        ASSERT_FALSE(url.empty()) << "no database " << name;
    }
    Query query() {
        return [this](const std::string& sql) { return postgresRows(url, sql); };
    }
};

class PublishToolPostgres : public PostgresStore {
protected:
    ScopedDataDir data;
    std::string dayFile;

    void SetUp() override {
        PostgresStore::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(writeSimulatorDay(data.path()));
        ASSERT_TRUE(readFile(data.file("Field 1.phj"), dayFile));
    }
    Outcome publish() { return runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "publish", "Field 1", "--to", url}); }
    void keepFirst(std::size_t records) { ASSERT_TRUE(writeFirstRecords(data.file("Field 1.phj"), dayFile, records)); }
    void wholeDayAndATwin(std::size_t twin) { ASSERT_TRUE(writeDayAndATwin(data.file("Field 1.phj"), dayFile, twin)); }
};

TEST_F(PublishToolPostgres, TheDayIsInTheStoreAsTheProjectShowsItAndOnlyOnce) {
    const Outcome first = publish();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "Field 1: 144 records added, 0 already there\n");
    expectStoreHoldsProject(query(), data.path(), "Field 1");
    const std::size_t readings = storedReadings(query(), "Field 1");
    const Outcome again = publish();
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "Field 1: 0 records added, 144 already there\n");
    EXPECT_EQ(storedReadings(query(), "Field 1"), readings);
}

TEST_F(PublishToolPostgres, RecordsAddedSinceArePublishedAndTwoOfOneTimeAreBothKept) {
    keepFirst(120);
    ASSERT_EQ(publish().out, "Field 1: 120 records added, 0 already there\n");
    wholeDayAndATwin(7);
    const Outcome later = publish();
    ASSERT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(later.out, "Field 1: 25 records added, 120 already there\n");
    expectStoreHoldsProject(query(), data.path(), "Field 1");
}

TEST_F(PublishToolPostgres, ALockedOrReadOnlyStoreIsRefusedAndKeptAsItWas) {
    keepFirst(100);
    ASSERT_EQ(publish().exitCode, 0);
    wholeDayAndATwin(50);
    const std::size_t readings = storedReadings(query(), "Field 1");

    // Another session holds the records table for itself.
    PGconn* other = lockRecords(url);
    ASSERT_NE(other, nullptr);
    const Outcome locked = publish();
    release(other);
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(locked.err, "vrxtool publish: Field 1: The record store " + url +
                              " is locked by another program. Nothing was changed.\n");

    // A database where every transaction is read-only.
    const std::string database = url.substr(url.find(":///") + 4, url.find('?') - url.find(":///") - 4);
    ASSERT_TRUE(postgresExec(scratchPostgres().url(), "ALTER DATABASE \"" + database + "\" SET default_transaction_read_only = on"));
    const Outcome readOnly = publish();
    EXPECT_EQ(readOnly.exitCode, 1);
    EXPECT_EQ(readOnly.err, "vrxtool publish: Field 1: The record store " + url + " is read-only. Nothing was changed.\n");
    EXPECT_EQ(storedRecords(query(), "Field 1"), 100u);
    EXPECT_EQ(storedReadings(query(), "Field 1"), readings);
}

class PostgresCore : public PostgresStore, public SampleProject {};

TEST_F(PostgresCore, ABatchThatFailsLeavesTheStoreAsBeforeIt) {
    auto store = OpenStore(*ParseStoreUrl(url));
    ASSERT_TRUE(store.ok()) << store.problem().text();
    ASSERT_TRUE(postgresExec(url, "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$; "
                                  "CREATE TRIGGER refuse BEFORE INSERT ON readings FOR EACH ROW "
                                  "WHEN (NEW.record_id = 4) EXECUTE FUNCTION refuse()"));
    auto stopped = PublishProject(**store, doc, 2);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.problem().id, text_id::kPublishStopped);
    EXPECT_NE(stopped.problem().text().find("refused by the test"), std::string::npos) << stopped.problem().text();
    EXPECT_EQ(storedRecords(query(), "Beans"), 2u);
    EXPECT_EQ(postgresRows(url, "SELECT count(*) FROM readings WHERE record_id > 2"), (Rows{{"0"}}));

    ASSERT_TRUE(postgresExec(url, "DROP TRIGGER refuse ON readings"));
    auto rest = PublishProject(**store, doc, 2);
    ASSERT_TRUE(rest.ok()) << rest.problem().text();
    EXPECT_EQ(rest->added, 3u);
    EXPECT_EQ(storedRecords(query(), "Beans"), 5u);
    // Two records of one time are both kept here as well.
    std::string sameTime = fullRecordLine(0);
    sameTime.replace(sameTime.find(";S1;") + 4, 7, "12.3456");
    ASSERT_TRUE(doc.AddData(sameTime).stored());
    auto twin = PublishProject(**store, doc);
    ASSERT_TRUE(twin.ok()) << twin.problem().text();
    EXPECT_EQ(twin->added, 1u);
    EXPECT_EQ(postgresRows(url, "SELECT count(*) FROM records WHERE time = '2026-01-01 00:00:00'"), (Rows{{"2"}}));
}

// A server that takes the connection and never answers: the connection is given up at its time-out,
// or at once when the stop is asked for, and a publisher that ends does not wait it out.
TEST(PostgresHanging, AServerThatNeverAnswersIsGivenUpAtItsTimeOutOrAtAStop) {
    ScopedDataDir scratch;
    const std::string socketFolder = scratch.file("socket");
    std::filesystem::create_directory(socketFolder);
    SilentListener silent(socketFolder + "/.s.PGSQL.5432");
    ASSERT_TRUE(silent.listening());
    const std::string base = "postgresql:///records?host=" + socketFolder;

    // The URL's connect_timeout holds (libpq's least, 2 s), also with the stop watched beside it.
    StoreStop unused;
    auto start = std::chrono::steady_clock::now();
    auto timedOut = OpenStore(*ParseStoreUrl(base + "&connect_timeout=2"), &unused);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(timedOut.ok());
    EXPECT_EQ(timedOut.problem().text(), "The record store " + base + "&connect_timeout=2 cannot be used: timeout expired");
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_EQ(silent.Held(), 1u);

    // Without a time-out the wait ends when the stop is asked for.
    StoreStop stop;
    std::optional<Result<std::unique_ptr<RecordStore>>> opened;
    std::thread opening([&] { opened.emplace(OpenStore(*ParseStoreUrl(base + "&connect_timeout=0"), &stop)); });
    while (silent.Held() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.Request();
    opening.join();
    ASSERT_TRUE(opened && !opened->ok());
    EXPECT_NE(opened->problem().text().find("stopped"), std::string::npos) << opened->problem().text();
    EXPECT_EQ(silent.ClosedByTheirPrograms(), 2u);

    // A publisher that ends while the store hangs: it stops waiting once nothing went in for a while,
    // and says so, and what its records did not reach.
    SampleProject project(0);
    ToldProblems heard;
    AutoPublisher publisher(*ParseStoreUrl(base + "&connect_timeout=300"), heard.sink());
    project.doc.storedRecordSink = &publisher;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(project.doc.AddData(fullRecordLine(i)).stored());
    while (silent.Held() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    start = std::chrono::steady_clock::now();
    const std::vector<Problem> left = publisher.Finish(project.doc, std::chrono::seconds(2));
    const auto ending = std::chrono::steady_clock::now() - start;
    project.doc.storedRecordSink = nullptr;
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].text(), "The record store " + base + "&connect_timeout=300 did not finish: nothing went in for 2 seconds.");
    EXPECT_EQ(left[1].id, text_id::kPublishingLeftOver);
    EXPECT_EQ(left[1].args[0], "2");
    EXPECT_EQ(silent.ClosedByTheirPrograms(), 3u) << "the attempt was given up, not waited out";
    EXPECT_EQ(heard.size(), 0u) << "a stop is no failure to tell";
    EXPECT_LT(ending, std::chrono::seconds(60));
}

// Another session keeps the records table locked and the URL lets a statement wait for the lock as
// long as it takes: the publisher that ends cuts the statement short, the server rolls its
// transaction back, and the next run brings what waited in the project.
TEST_F(PostgresStore, ACutStatementIsRolledBackAndTheNextRunBringsIt) {
    const std::string patient = url + "&options=-c%20lock_timeout%3D0";
    SampleProject project(0);
    {
        ToldProblems heard;
        AutoPublisher first(*ParseStoreUrl(patient), heard.sink());
        project.doc.storedRecordSink = &first;
        ASSERT_TRUE(project.doc.AddData(fullRecordLine(0)).stored());
        ASSERT_TRUE(first.Wait(std::chrono::seconds(30)));
        ASSERT_TRUE(first.inStep()) << heard.first();

        PGconn* other = lockRecords(url);
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(project.doc.AddData(fullRecordLine(1)).stored());
        // The publisher's insert waits for the lock.
        while (postgresRows(url, "SELECT count(*) FROM pg_locks WHERE NOT granted") == Rows{{"0"}})
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::vector<Problem> left = first.Finish(project.doc, std::chrono::seconds(2));
        project.doc.storedRecordSink = nullptr;
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0].id, text_id::kPublishingUnfinished);
        EXPECT_EQ(left[1].args[0], "1");
        EXPECT_EQ(heard.size(), 0u);
        release(other);
    }
    // The server ends the cut session; its insert never becomes visible.
    while (postgresRows(url, "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'viridex' AND datname = current_database()") != Rows{{"0"}})
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(storedRecords(query(), "Beans"), 1u);

    ToldProblems heard;
    AutoPublisher next(*ParseStoreUrl(url), heard.sink());
    next.CatchUp(project.doc);
    ASSERT_TRUE(next.Wait(std::chrono::seconds(30)));
    EXPECT_EQ(storedRecords(query(), "Beans"), 2u);
    EXPECT_EQ(heard.size(), 0u);
}

volatile std::sig_atomic_t watchEnds = 0;

// The polling loop watches the simulated instrument as vrxtool download --watch does, with automatic
// publishing; the server goes down after two new records and comes back three records later.
TEST_F(PostgresStore, TheServerStoppedDuringAWatchGetsEveryRecordOnce) {
    sim::InstrumentOptions options = loop::quickInstrument();
    options.history = 3;
    loop::ConnectionRig rig({options});
    DatabaseLookup lookup{rig.sensors, rig.chambers};
    rig.doc.setReferences(&lookup);
    rig.openProject();
    ToldProblems heard;
    AutoPublisher publisher(*ParseStoreUrl(url), heard.sink());
    rig.doc.storedRecordSink = &publisher;

    // The instrument measures on its own from now on.
    ASSERT_TRUE(rig.connect());
    rig.connection.SetDeviceMode(ModeStart, true);
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
    rig.connection.DisconnectDevice(false);

    ScratchPostgres& server = scratchPostgres();
    std::size_t downAt = 0, upAt = 0;
    bool serverStopped = false, serverStarted = false;
    WatchHooks hooks;
    hooks.onRecords = [&] {
        // The publisher has done what the record gave it before the server goes down or comes back
        // (the fake clock, which decides the retry pause, stands still meanwhile).
        EXPECT_TRUE(publisher.Wait(std::chrono::seconds(30)));
        const std::size_t n = rig.doc.records.size();
        if (!serverStopped && n >= 5) {
            serverStopped = server.Stop();
            downAt = n;
        } else if (serverStopped && !serverStarted && n >= downAt + 3) {
            serverStarted = server.Start();
            upAt = n;
        } else if (serverStarted && n >= upAt + 2) {
            watchEnds = 1;
        }
    };
    watchEnds = 0;
    HeadlessDriver driver(rig.connection, rig.clock.fake, &watchEnds);
    const DriveEnd end = Watch(rig.connection, driver, hooks, 60 * 1000, 24ull * 3600 * 1000);
    rig.connection.DisconnectDevice(false);
    EXPECT_TRUE(publisher.Wait(std::chrono::seconds(30)));
    rig.doc.storedRecordSink = nullptr;
    if (!serverStarted) server.Start();
    ASSERT_EQ(end, DriveEnd::Stopped) << "the watch ended before the server came back";
    ASSERT_TRUE(serverStopped && serverStarted);

    std::multiset<std::string> inStore, inProject;
    for (const auto& row : postgresRows(url, "SELECT digest FROM records")) inStore.insert(*row[0]);
    for (const DataRecord& r : rig.doc.records) inProject.insert(RecordDigest(r));
    EXPECT_GE(inProject.size(), upAt + 2);
    EXPECT_EQ(inStore, inProject) << "every record once";
    const std::vector<Problem> told = heard.all();
    ASSERT_EQ(told.size(), 2u) << "told once that publishing stopped, and once that it caught up";
    EXPECT_EQ(told[0].id, text_id::kPublishingPaused);
    EXPECT_EQ(told[1].id, text_id::kPublishingAgain);
    EXPECT_EQ(told[1].args[1], std::to_string(upAt - downAt + 1)) << told[1].text();
}

}  // namespace
}  // namespace vrx::test
