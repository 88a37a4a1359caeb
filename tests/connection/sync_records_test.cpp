// Records mode of the synchronization: a batch of records read one per tick into the project.
#include <filesystem>

#include "connection/calendar.h"
#include "connection/connection_writer.h"
#include "other_process.h"
#include "platform/c_number.h"
#include "platform/file_lock.h"
#include "project/value_texts.h"
#include "sync_fixture.h"

namespace vrx::test {
namespace {

sim::InstrumentOptions withHistory() {
    sim::InstrumentOptions o = quickInstrument();
    o.history = 6;
    return o;
}

class SyncRecords : public SyncFixture {
protected:
    SyncRecords() : SyncFixture(withHistory()) {}

    // As the polling loop does: asks for the records from the n-th last one on, then records mode.
    SyncResult download(ChoiceSurface& surface, std::size_t lastN) {
        const auto& held = instrument().records();
        int count = 0;
        EXPECT_TRUE(commands_.RequestRecordsFrom(count, ToCalendar(held[held.size() - lastN].time)));
        EXPECT_EQ(count, int(lastN));
        ConnectionWriter(doc_)->recordsWaiting = count;
        ConnectionWriter(doc_)->pollState = DownloadAuto;
        return RunSynchronization(ctx_, surface);
    }

    std::size_t recordsOnFile() {
        CProjectDoc reread;
        EXPECT_EQ(reread.load(data_.file("Field 1.phj")), FileOk);
        return reread.records.size();
    }
};

TEST_F(SyncRecords, ThreeRecordsFinishTheDownload) {
    takeInstrumentProject();
    ScriptedSurface surface;
    ASSERT_TRUE(download(surface, 3));
    EXPECT_EQ(surface.lastView.caption, "Records downloading");
    EXPECT_EQ(surface.lastView.progressRange, 3);
    EXPECT_EQ(doc_.records.size(), 3u);
    EXPECT_EQ(recordsOnFile(), 3u);
    // Neither the mode nor anything else was asked: the records came as they were sent.
    EXPECT_TRUE(device_.sent("mode").empty());
    EXPECT_EQ(device_.sent("record;s;from;").size(), 1u);
    EXPECT_EQ(PlausibleTime(doc_.lastTime), true);
    EXPECT_EQ(LocalSeconds(doc_.lastTime), instrument().records().back().time);
}

// The frame hears which record is under way and the time of the last one stored before it.
TEST_F(SyncRecords, ProgressCountsTheRecordsWithTheLastStored) {
    takeInstrumentProject();
    struct Steps final : FrameServices {
        void ShowStepProgress(const StepProgress& p) override { seen.push_back(p); }
        std::vector<StepProgress> seen;
    } frame;
    ctx_.frame = &frame;
    ScriptedSurface surface;
    ASSERT_TRUE(download(surface, 3));
    ASSERT_EQ(doc_.records.size(), 3u);
    auto timeOf = [&](std::size_t i) { return timeText(doc_.records[i].time, false); };
    // The project held none before the first.
    const std::vector<StepProgress> expected = {
        {StepProgress::Downloading, 0, 3, "", false},
        {StepProgress::Downloading, 1, 3, timeOf(0), false},
        {StepProgress::Downloading, 2, 3, timeOf(1), false},
    };
    EXPECT_EQ(frame.seen, expected);
    EXPECT_EQ(StepProgressText(frame.seen[0]), "Downloading record 1 of 3");
    EXPECT_EQ(StepProgressText(frame.seen[2]), "Downloading record 3 of 3, last stored: " + timeOf(1));
}

// The record lines stop after two: the next tick asks for the records after the last one.
TEST_F(SyncRecords, LinesStoppingAfterTwo) {
    struct Case {
        const char* what;
        bool instrumentHasTheThird;
        std::size_t records;
    };
    for (const Case& c : {Case{"the third comes when asked again", true, 3}, Case{"the instrument has no more", false, 2}}) {
        SCOPED_TRACE(c.what);
        takeInstrumentProject();
        int requests = 0;
        device_.rewrite = [&](const std::string& line, const std::string& reply) {
            if (line.rfind("record;s;from;", 0) != 0) return reply;
            ++requests;
            // Confirmation, count, then the record lines.
            std::size_t cut = 0;
            const int keep = requests == 1 ? 4 : (c.instrumentHasTheThird ? 99 : 1);
            for (int i = 0; i < keep && cut != std::string::npos; ++i) cut = reply.find('\r', cut) + 1;
            std::string kept = cut == std::string::npos || cut == 0 ? reply : reply.substr(0, cut);
            if (requests > 1 && !c.instrumentHasTheThird) kept += "RECORD;S;Empty\r";
            return kept;
        };
        ScriptedSurface surface;
        ASSERT_TRUE(download(surface, 3));
        device_.rewrite = nullptr;
        EXPECT_EQ(doc_.records.size(), c.records);
        EXPECT_EQ(recordsOnFile(), c.records);
        const auto again = device_.sent("record;s;from;");
        ASSERT_EQ(again.size(), 2u);
        const auto& held = instrument().records();
        // The second request starts one second after the second record.
        const CalendarTime from = ToCalendar(held[held.size() - 2].time + 1);
        EXPECT_EQ(again[1], cformat("record;s;from;%04d-%02d-%02d %02d:%02d:%02d", from.year, from.month, from.day,
                                    from.hour, from.minute, from.second));
        doc_.reset();
        std::filesystem::remove(data_.file("Field 1.phj"));
        sensors_.SetSensors({});
        chambers_.SetChambers({});
    }
}

// Cancel keeps the records already added and reports success to the loop.
TEST_F(SyncRecords, CancelKeepsWhatCame) {
    takeInstrumentProject();
    ScriptedSurface surface;
    surface.onTick = [](int tick, CSyncEngine& engine) {
        if (tick == 2) engine.Cancel();
    };
    ASSERT_TRUE(download(surface, 3));
    EXPECT_EQ(doc_.records.size(), 1u);
    EXPECT_EQ(recordsOnFile(), 1u);
    EXPECT_EQ(device_.lines.back(), "record");  // the instrument's record count is read again
}

// A record that cannot be appended to the file stops the download with the file error: no record
// is taken for stored that is not on disk.
TEST_F(SyncRecords, ARecordThatCannotBeWrittenStopsTheDownload) {
    takeInstrumentProject();
    std::filesystem::remove(data_.file("Field 1.phj"));
    std::filesystem::create_directory(data_.file("Field 1.phj"));
    ScriptedSurface surface;
    const SyncResult result = download(surface, 3);
    EXPECT_FALSE(result);
    EXPECT_EQ(doc_.records.size(), 0u);
    ASSERT_EQ(problemId(result), 10007);
    EXPECT_TRUE(result.fileFailed) << "the loop does not ask again at once";
    EXPECT_NE(result.problem->text().find("Field 1.phj"), std::string::npos);
    EXPECT_TRUE(prompts_.ids().empty());
    EXPECT_EQ(device_.sent("record;s;from;").size(), 1u);  // not asked again
    std::filesystem::remove(data_.file("Field 1.phj"));
}

// Another program writes the project meanwhile: the download stops with the refusal that names it,
// as a file error, so the loop does not ask for the same records again at once.
TEST_F(SyncRecords, AProjectAnotherProgramWritesStopsTheDownload) {
    takeInstrumentProject();
    const std::string path = data_.file("Field 1.phj");
    ASSERT_EQ(doc_.load(path, ProjectAccess::Read), FileOk);
    FileLock theirs;  // held in the child until it ends
    OtherProcess other([&] {
        theirs = FileLock::Take(path);
        return theirs.held();
    });
    ASSERT_TRUE(other.held());
    ScriptedSurface surface;
    const SyncResult result = download(surface, 3);
    EXPECT_FALSE(result);
    EXPECT_EQ(doc_.records.size(), 0u);
    ASSERT_EQ(problemId(result), 62010);
    EXPECT_NE(result.problem->text().find("(process " + std::to_string(other.pid()) + ")"), std::string::npos);
    EXPECT_TRUE(result.fileFailed);
    other.end();
    EXPECT_EQ(recordsOnFile(), 0u);
}

}  // namespace
}  // namespace vrx::test
