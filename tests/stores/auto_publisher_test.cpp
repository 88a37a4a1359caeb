// Automatic publishing: every record the document stores goes to the store too; while the store cannot
// be reached the records are stored all the same, the user is told once, and the next record (or a
// catch-up) brings everything the store lacks, nothing twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "full_record_line.h"
#include "platform/text_ids.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "sample_project.h"
#include "store_reading.h"
#include "stores/auto_publisher.h"

namespace vrx {
namespace {

class AutoPublishing : public ::testing::Test, public test::SampleProject {
protected:
    AutoPublishing() : test::SampleProject(0) {}

    test::ScopedFakeClock clock;
    std::string folder = data.file("stores");
    std::string file = folder + "/records.db";
    std::vector<Problem> told;
    AutoPublisher publisher{*ParseStoreUrl("sqlite:" + file), [this](const Problem& p) { told.push_back(p); }};

    void SetUp() override { doc.storedRecordSink = &publisher; }
    void TearDown() override { doc.storedRecordSink = nullptr; }

    void store(int variant) { ASSERT_TRUE(doc.AddData(test::fullRecordLine(variant * 37)).stored()); }
    std::set<std::string> digestsInStore() {
        std::set<std::string> digests;
        for (const auto& row : test::sqliteRows(file, "SELECT digest FROM records")) digests.insert(*row[0]);
        return digests;
    }
    std::set<std::string> digestsInProject() {
        std::set<std::string> digests;
        for (const DataRecord& r : doc.records) digests.insert(RecordDigest(r));
        return digests;
    }
    long recordsInStore() { return long(test::sqliteRows(file, "SELECT id FROM records").size()); }
};

TEST_F(AutoPublishing, AStoreOutOfReachIsToldOnceAndCaughtUpWithNothingTwice) {
    // The store's folder is not there yet: the store cannot be opened.
    for (int i = 0; i < 3; ++i) store(i);
    EXPECT_EQ(doc.records.size(), 3u) << "storing goes on";
    CProjectDoc onDisk;
    ASSERT_EQ(onDisk.load(doc.path(), ProjectAccess::Read), FileOk);
    EXPECT_EQ(onDisk.records.size(), 3u);
    ASSERT_EQ(told.size(), 1u) << "told once, not for every record";
    EXPECT_EQ(told[0].id, text_id::kPublishingPaused);
    EXPECT_EQ(told[0].severity, Severity::Warning);
    EXPECT_NE(told[0].text().find("sqlite:" + file), std::string::npos) << told[0].text();
    EXPECT_NE(told[0].text().find("unable to open database file"), std::string::npos) << told[0].text();
    EXPECT_FALSE(publisher.inStep());

    // Reachable again, but within the pause after the failure a record is only stored: no attempt.
    std::filesystem::create_directory(folder);
    clock.fake.Advance(kRetryPauseMs - 1000);
    store(3);
    EXPECT_FALSE(std::filesystem::exists(file)) << "no attempt within the pause";
    EXPECT_EQ(told.size(), 1u);

    // After it, the next record brings the four that waited in the project file.
    clock.fake.Advance(1000);
    store(4);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].id, text_id::kPublishingAgain);
    EXPECT_EQ(told[1].severity, Severity::Information);
    EXPECT_EQ(told[1].text(), "Publishing to sqlite:" + file + " again: 5 records caught up.");
    EXPECT_TRUE(publisher.inStep());
    EXPECT_EQ(digestsInStore(), digestsInProject());

    // In step: one record, one publish, nothing told.
    store(5);
    store(6);
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(recordsInStore(), 7);
    EXPECT_EQ(digestsInStore(), digestsInProject());
    EXPECT_TRUE(publisher.CatchUp(doc));
    EXPECT_EQ(recordsInStore(), 7) << "a catch-up in step adds nothing";
}

TEST_F(AutoPublishing, RecordsStoredWhilePublishingWasOffAreCaughtUp) {
    doc.storedRecordSink = nullptr;
    std::filesystem::create_directory(folder);
    for (int i = 0; i < 4; ++i) store(i);
    doc.storedRecordSink = &publisher;
    ASSERT_TRUE(publisher.CatchUp(doc));
    EXPECT_EQ(recordsInStore(), 4);
    store(4);
    EXPECT_EQ(digestsInStore(), digestsInProject());
    EXPECT_TRUE(told.empty());
}

TEST_F(AutoPublishing, AQuantityTheProjectGainsIsPublishedFromThenOn) {
    std::filesystem::create_directory(folder);
    store(0);
    const auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& row : test::sqliteRows(file, "SELECT title FROM quantities WHERE slot = 'S3'")) out.push_back(*row[0]);
        return out;
    };
    EXPECT_TRUE(titles().empty());
    setField(doc.params.slotId[2], "CV/WUE");
    store(1);
    EXPECT_EQ(titles(), std::vector<std::string>{"Water use efficiency-CV/WUE"});
    EXPECT_EQ(test::sqliteRows(file, "SELECT count(*) FROM readings v JOIN quantities q ON q.id = v.quantity_id "
                                     "WHERE q.slot = 'S3'"),
              (test::Rows{{"1"}})) << "the record stored after the change; the one before is in the store already";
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
