// Bad input and faults during a connection: a record line that does not decode, a clock that is
// not a time, another instrument's prefix, a project file that cannot be written. No crash, no
// record lost or doubled, and the user told.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "connection/calendar.h"
#include "connection_fixture.h"

namespace vrx::test::loop {
namespace {

std::vector<std::time_t> recordTimes(const CProjectDoc& doc) {
    std::vector<std::time_t> times;
    for (const DataRecord& r : doc.records) times.push_back(LocalSeconds(r.time));
    return times;
}

std::vector<std::time_t> takenTimes(sim::Instrument& instrument) {
    std::vector<std::time_t> times;
    for (const auto& m : instrument.records()) times.push_back(m.time);
    return times;
}

// A spoilt record line is asked for again: one record (read at once) or several (records mode),
// the first of them or one after a record already stored.
TEST(Faults, ARecordLineThatDoesNotDecodeIsFetchedAgain) {
    struct Case {
        std::size_t history;
        const char* spoilAfter;
    };
    for (const Case c : {Case{1, "RECORD;20"}, Case{4, "RECORD;20"}, Case{4, "23:40:00;"}}) {
        const std::size_t history = c.history;
        SCOPED_TRACE(std::to_string(history) + " " + c.spoilAfter);
        sim::InstrumentOptions o = quickInstrument();
        o.history = history;
        ConnectionRig rig({o});
        rig.openProject();
        ASSERT_TRUE(rig.connect());
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        rig.device.spoilAfter = c.spoilAfter;
        rig.connection.RequestDownload(true);
        rig.tickUntil(
            [&] { return rig.doc.connection().pollState == PollState::Idle && rig.doc.records.size() == history; }, 80);
        EXPECT_TRUE(rig.device.spoilAfter.empty());  // the fault did happen

        EXPECT_EQ(recordTimes(rig.doc), takenTimes(rig.instrument()));
        EXPECT_TRUE(rig.doc.connection().online);
    }
}

// A record line that never decodes: the loop tries on, and says so once.
// The record line is spoiled at every read: the user is told once that the records cannot be read,
// and they come once the line is clean. Without confirmation every download tries again (and the
// message waits for three in a row); confirming, the same line read twice alike and still unreadable
// tells at once, and is not asked for again until the next download.
TEST(Faults, ARecordThatNeverDecodesIsToldOnce) {
    for (const RecordConfirmation confirmation : {RecordConfirmation::Off, RecordConfirmation::On}) {
        SCOPED_TRACE(int(confirmation));
        sim::InstrumentOptions o = quickInstrument();
        o.history = 1;
        ConnectionRig rig({o});
        rig.openProject();
        rig.connection.setRecordConfirmation(confirmation);
        ASSERT_TRUE(rig.connect());
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        rig.device.spoilAfter = "RECORD;20";
        rig.device.spoilAlways = true;
        rig.connection.RequestDownload(true);
        for (int i = 0; i < 100; ++i) rig.tick();
        EXPECT_EQ(rig.prompts.count(13105), 1);
        EXPECT_TRUE(rig.connection.portOpen());
        EXPECT_EQ(rig.doc.records.size(), 0u);
        rig.device.spoilAfter.clear();
        rig.connection.RequestDownload(true);
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle && rig.doc.records.size() == 1; });
        EXPECT_EQ(rig.doc.records.size(), 1u);
    }
}

TEST(Faults, AClockThatIsNoTimeIsSetWithoutAQuestion) {
    sim::InstrumentOptions o = quickInstrument();
    o.clockOffset = 80L * 365 * 24 * 3600;  // 2106: after the years a plausible clock can show
    ConnectionRig rig({o});
    rig.openProject();
    rig.connection.ConnectDevice();
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Synchronize; });
    EXPECT_EQ(rig.prompts.count(10030), 0);
    EXPECT_EQ(rig.doc.connection().clockOffset, 0);
    EXPECT_LE(std::labs(long(rig.instrument().instrumentTime() - rig.clock.fake.Now())), 1);
}

TEST(Faults, AnInstrumentOfAnotherKindEndsTheConnectionAtOnce) {
    ConnectionRig rig;
    rig.openProject();
    rig.device.spoilAfter = "INFO;VRX-";  // "VRX-#0C"
    rig.connection.ConnectDevice();
    rig.tickUntil([&] { return !rig.connection.portOpen(); }, 10);
    EXPECT_TRUE(rig.device.spoilAfter.empty());
    EXPECT_FALSE(rig.connection.portOpen());
    EXPECT_FALSE(rig.doc.connection().online);
    EXPECT_EQ(rig.prompts.ids, std::vector<int>{10065});  // no "No response" after it
    EXPECT_EQ(rig.doc.connection().pollState, PollState::Identify);
}

TEST(Faults, AnotherInstrumentsPrefixIsNoAnswer) {
    sim::InstrumentOptions other = quickInstrument();
    other.name = "n8";
    other.address = 26;
    other.answerAnyName = true;
    ConnectionRig rig({other});
    std::strcpy(rig.doc.selection.deviceName, "unit-a1");
    rig.doc.selection.deviceAddress = 26;
    rig.connection.ConnectDevice();
    const int ticks = rig.tickUntil([&] { return !rig.connection.portOpen(); }, 40);
    EXPECT_EQ(ticks, 30);
    EXPECT_FALSE(rig.doc.connection().online);
    EXPECT_EQ(rig.prompts.ids, std::vector<int>{10029});
}

// Records that cannot be stored stay in the instrument: the user is told once, the connection ends,
// and the next download, with the file writable again, brings each of them once.
TEST(Faults, AProjectFileThatCannotBeWrittenEndsTheDownload) {
    for (const std::size_t history : {std::size_t(1), std::size_t(4)}) {
        SCOPED_TRACE(history);
        sim::InstrumentOptions o = quickInstrument();
        o.history = history;
        ConnectionRig rig({o});
        rig.openProject();
        ASSERT_TRUE(rig.connect());
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        const std::string path = rig.doc.path();
        std::filesystem::rename(path, path + ".away");
        std::filesystem::create_directory(path);  // no append can reach a file there

        rig.connection.RequestDownload(true);
        rig.tickUntil([&] { return !rig.connection.portOpen(); }, 10);
        EXPECT_FALSE(rig.connection.portOpen());
        ASSERT_EQ(rig.prompts.ids.size(), 1u);
        EXPECT_GE(rig.prompts.ids[0], 10007);
        EXPECT_LE(rig.prompts.ids[0], 10009);
        EXPECT_NE(rig.prompts.texts[0].find(path), std::string::npos);
        EXPECT_EQ(rig.doc.records.size(), 0u);

        std::filesystem::remove(path);
        std::filesystem::rename(path + ".away", path);
        ASSERT_TRUE(rig.connect());
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        rig.connection.RequestDownload(true);
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        EXPECT_EQ(recordTimes(rig.doc), takenTimes(rig.instrument()));
        CProjectDoc reloaded;
        ASSERT_EQ(reloaded.load(path), FileOk);
        EXPECT_EQ(reloaded.records.size(), history);
    }
}

}  // namespace
}  // namespace vrx::test::loop
