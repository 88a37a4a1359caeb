// Automatic publishing: every record the document stores goes to the store too, from the publisher's
// own thread; while the store cannot be reached (or another program holds it locked) the records are
// stored all the same and at once, the user is told once, and the next record (or a catch-up) brings
// everything the store lacks, nothing twice. A program that ends hears what did not go in.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "full_record_line.h"
#include "platform/text_ids.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "sample_project.h"
#include "store_reading.h"
#include "told_problems.h"
#include "stores/auto_publisher.h"

namespace vrx {
namespace {

using namespace std::chrono_literals;

using Told = test::ToldProblems;

class AutoPublishing : public ::testing::Test, public test::SampleProject {
protected:
    AutoPublishing() : test::SampleProject(0) {}

    test::ScopedFakeClock clock;
    std::string folder = data.file("stores");
    std::string file = folder + "/records.db";
    Told told;
    AutoPublisher publisher{*ParseStoreUrl("sqlite:" + file), told.sink()};

    void SetUp() override { doc.storedRecordSink = &publisher; }
    void TearDown() override { doc.storedRecordSink = nullptr; }

    void store(int variant) { ASSERT_TRUE(doc.AddData(test::fullRecordLine(variant * 37)).stored()); }
    // The publisher has done what it was given.
    void settle() { ASSERT_TRUE(publisher.Wait(20s)); }
    std::multiset<std::string> digestsInStore(const std::string& project = "Beans") {
        std::multiset<std::string> digests;
        for (const auto& row : test::sqliteRows(file, "SELECT r.digest FROM records r JOIN projects p ON p.id = "
                                                      "r.project_id WHERE p.name = '" + project + "'"))
            digests.insert(*row[0]);
        return digests;
    }
    static std::multiset<std::string> digestsOf(const RecordArray& records) {
        std::multiset<std::string> digests;
        for (const DataRecord& r : records) digests.insert(RecordDigest(r));
        return digests;
    }
    std::multiset<std::string> digestsInProject() { return digestsOf(doc.records); }
    long recordsInStore() { return long(test::sqliteRows(file, "SELECT id FROM records").size()); }
};

TEST_F(AutoPublishing, AStoreOutOfReachIsToldOnceAndCaughtUpWithNothingTwice) {
    // The store's folder is not there yet: the store cannot be opened.
    for (int i = 0; i < 3; ++i) store(i);
    settle();
    EXPECT_EQ(doc.records.size(), 3u) << "storing goes on";
    CProjectDoc onDisk;
    ASSERT_EQ(onDisk.load(doc.path(), ProjectAccess::Read), FileOk);
    EXPECT_EQ(onDisk.records.size(), 3u);
    const std::vector<Problem> first = told.all();
    ASSERT_EQ(first.size(), 1u) << "told once, not for every record";
    EXPECT_EQ(first[0].id, text_id::kPublishingPaused);
    EXPECT_EQ(first[0].severity, Severity::Warning);
    EXPECT_NE(first[0].text().find("sqlite:" + file), std::string::npos) << first[0].text();
    EXPECT_NE(first[0].text().find("unable to open database file"), std::string::npos) << first[0].text();
    EXPECT_FALSE(publisher.inStep());
    EXPECT_EQ(publisher.waiting(), 3u);

    // Reachable again, but within the pause after the failure a record is only stored: no attempt.
    std::filesystem::create_directory(folder);
    clock.fake.Advance(kRetryPauseMs - 1000);
    store(3);
    settle();
    EXPECT_FALSE(std::filesystem::exists(file)) << "no attempt within the pause";
    EXPECT_EQ(told.size(), 1u);

    // After it, the next record brings the four that waited in the project file.
    clock.fake.Advance(1000);
    store(4);
    settle();
    const std::vector<Problem> again = told.all();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].id, text_id::kPublishingAgain);
    EXPECT_EQ(again[1].severity, Severity::Information);
    EXPECT_EQ(again[1].text(), "Publishing to sqlite:" + file + " again: 5 records caught up.");
    EXPECT_TRUE(publisher.inStep());
    EXPECT_EQ(publisher.waiting(), 0u);
    EXPECT_EQ(digestsInStore(), digestsInProject());

    // In step: one record, one publish, nothing told.
    store(5);
    store(6);
    settle();
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(recordsInStore(), 7);
    EXPECT_EQ(digestsInStore(), digestsInProject());
    publisher.CatchUp(doc);
    settle();
    EXPECT_EQ(recordsInStore(), 7) << "a catch-up in step adds nothing";
}

TEST_F(AutoPublishing, RecordsStoredWhilePublishingWasOffAreCaughtUp) {
    doc.storedRecordSink = nullptr;
    std::filesystem::create_directory(folder);
    for (int i = 0; i < 4; ++i) store(i);
    doc.storedRecordSink = &publisher;
    publisher.CatchUp(doc);
    settle();
    EXPECT_EQ(recordsInStore(), 4);
    store(4);
    settle();
    EXPECT_EQ(digestsInStore(), digestsInProject());
    EXPECT_EQ(told.size(), 0u);
}

TEST_F(AutoPublishing, AQuantityTheProjectGainsIsPublishedFromThenOn) {
    std::filesystem::create_directory(folder);
    store(0);
    settle();
    const auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& row : test::sqliteRows(file, "SELECT title FROM quantities WHERE slot = 'S3'")) out.push_back(*row[0]);
        return out;
    };
    EXPECT_TRUE(titles().empty());
    setField(doc.params.slotId[2], "CV/WUE");
    store(1);
    settle();
    EXPECT_EQ(titles(), std::vector<std::string>{"Water use efficiency-CV/WUE"});
    EXPECT_EQ(test::sqliteRows(file, "SELECT count(*) FROM readings v JOIN quantities q ON q.id = v.quantity_id "
                                     "WHERE q.slot = 'S3'"),
              (test::Rows{{"1"}})) << "the record stored after the change; the one before is in the store already";
}

// Another program holds the store's write lock for longer than the store waits for it: the records
// are stored at once all the same, the failure is told once the store gave up, and the catch-up after
// the lock is gone brings them.
TEST_F(AutoPublishing, ALockedStoreDoesNotHoldTheStoringThread) {
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(OpenStore(*ParseStoreUrl("sqlite:" + file)).ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 3; ++i) store(i);
    EXPECT_EQ(told.size(), 0u) << "the records were stored while the publisher still waited for the lock";
    settle();
    const std::vector<Problem> locked = told.all();
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_EQ(locked[0].id, text_id::kPublishingPaused);
    EXPECT_NE(locked[0].text().find("is locked by another program"), std::string::npos) << locked[0].text();
    EXPECT_EQ(recordsInStore(), 0);

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    publisher.CatchUp(doc);
    settle();
    EXPECT_EQ(digestsInStore(), digestsInProject());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told.all()[1].text(), "Publishing to sqlite:" + file + " again: 3 records caught up.");
}

// Records stored in quick succession, catch-ups asked for between them, and another program publishing
// the same project from its file all the while: every record is in the store once.
TEST_F(AutoPublishing, RecordsInQuickSuccessionBesideAnotherPublisherGoInOnce) {
    std::filesystem::create_directory(folder);
    store(0);
    std::atomic<bool> done = false;
    std::atomic<int> rounds = 0;
    std::string refused;
    std::thread another([&] {
        auto opened = OpenStore(*ParseStoreUrl("sqlite:" + file));
        if (!opened) {
            refused = opened.problem().text();
            return;
        }
        while (!done || rounds == 0) {
            CProjectDoc copy(&lookup);
            if (copy.load(doc.path(), ProjectAccess::Read) == FileOk && PublishProject(**opened, copy).ok()) ++rounds;
        }
    });
    for (int i = 1; i < 30; ++i) {
        store(i);
        if (i % 7 == 0) publisher.CatchUp(doc);
    }
    done = true;
    another.join();
    settle();
    EXPECT_GT(rounds, 0) << refused;
    EXPECT_EQ(digestsInStore(), digestsInProject());
    // Every record went in whole, with its readings: as one publish of the project on its own gives.
    const std::string alone = folder + "/alone.db";
    auto reference = OpenStore(*ParseStoreUrl("sqlite:" + alone));
    ASSERT_TRUE(reference.ok());
    ASSERT_TRUE(PublishProject(**reference, doc).ok());
    EXPECT_EQ(test::sqliteRows(file, "SELECT count(*) FROM readings"), test::sqliteRows(alone, "SELECT count(*) FROM readings"));
    EXPECT_EQ(told.size(), 0u);
}

// The window switches to another project while the publisher works on the first, and a project
// vanishes before its catch-up: each project's records go to it, and a missing file is no failure of
// the store.
TEST_F(AutoPublishing, AProjectSwitchedOrGoneMeanwhile) {
    std::filesystem::create_directory(folder);
    store(0);
    store(1);
    const std::string beans = doc.path();
    const RecordArray beansRecords = doc.records;
    doc.reset();
    doc.setPath(*CProjectDoc::projectPath(data.path(), "Peas"));
    ASSERT_EQ(doc.save(), FileOk);
    store(2);
    store(3);
    store(4);
    settle();
    EXPECT_EQ(digestsInStore("Beans"), digestsOf(beansRecords));
    EXPECT_EQ(digestsInStore("Peas"), digestsInProject());
    EXPECT_EQ(digestsInProject().size(), 3u);

    std::filesystem::remove(doc.path());
    publisher.CatchUp(doc);
    settle();
    EXPECT_EQ(told.size(), 0u) << told.first();
    EXPECT_EQ(recordsInStore(), 5);
}

// A program that ends waits for its publisher and hears how many records of its run did not go in.
TEST(AutoPublisherEnd, AProgramHearsWhatDidNotGoIn) {
    struct Case {
        bool reachable;
        std::size_t leftOver;
    };
    for (const Case c : {Case{true, 0}, Case{false, 3}}) {
        SCOPED_TRACE(c.reachable ? "reachable" : "out of reach");
        test::SampleProject project(0);
        test::ScopedFakeClock time;
        const std::string where = project.data.file("stores");
        if (c.reachable) std::filesystem::create_directory(where);
        Told heard;
        AutoPublisher ending(*ParseStoreUrl("sqlite:" + where + "/records.db"), heard.sink());
        project.doc.storedRecordSink = &ending;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(project.doc.AddData(test::fullRecordLine(i)).stored());
        const std::vector<Problem> left = ending.Finish(project.doc, 20s);
        if (c.leftOver == 0) {
            EXPECT_TRUE(left.empty()) << left.front().text();
            EXPECT_EQ(test::sqliteRows(where + "/records.db", "SELECT count(*) FROM records"), (test::Rows{{"3"}}));
        } else {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].id, text_id::kPublishingLeftOver);
            EXPECT_EQ(left[0].text(), "Records stored now that are not in the record store sqlite:" + where +
                                          "/records.db yet: 3. They stay in the project and go to the store with "
                                          "the next run or vrxtool publish.");
            EXPECT_EQ(heard.size(), 1u) << "the failure was told as it happened";
        }
        // Stopped: a record stored now is only stored.
        ASSERT_TRUE(project.doc.AddData(test::fullRecordLine(9)).stored());
        EXPECT_EQ(ending.waiting(), c.leftOver);
        project.doc.storedRecordSink = nullptr;
    }
}

TEST(AutoPublisherSettings, StoreUrlOrTheOptionNamesTheStore) {
    test::ScopedDataDir data;
    Settings settings(data.file("viridex.ini"));
    std::vector<Problem> told;
    auto tell = [&](const Problem& p) { told.push_back(p); };
    EXPECT_EQ(AutoPublisherFromSettings(settings, tell), nullptr) << "no store named";
    ASSERT_TRUE(settings.WriteString("Store", "Url", "sqlite:records.db"));
    auto fromSettings = AutoPublisherFromSettings(settings, tell);
    ASSERT_NE(fromSettings, nullptr);
    EXPECT_EQ(fromSettings->url().target, data.file("records.db"));
    EXPECT_EQ(AutoPublisherFromSettings(settings, tell, std::string()), nullptr) << "an empty option turns it off";
    auto fromOption = AutoPublisherFromSettings(settings, tell, std::string("sqlite:/srv/other.db"));
    ASSERT_NE(fromOption, nullptr);
    EXPECT_EQ(fromOption->url().target, "/srv/other.db");
    EXPECT_TRUE(told.empty());

    ASSERT_TRUE(settings.WriteString("Store", "Url", "postgresql://ana:secret@station/records"));
    EXPECT_EQ(AutoPublisherFromSettings(settings, tell), nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].id, text_id::kStoreUrlPassword);
    EXPECT_EQ(told[0].text().find("secret"), std::string::npos);
}

}  // namespace
}  // namespace vrx
