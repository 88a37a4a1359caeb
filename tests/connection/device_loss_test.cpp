// The instrument's device going away, and lines nobody asked for, on the fake clock: a device that is
// gone ends the connection at once, whatever the loop is doing, with one message that names it; the
// records stored stay, and those cut off come with the next connection, exactly once. What waits on the
// line from before (the rest of a batch, replies to a search cut short) is no answer to anything.
#include <gtest/gtest.h>

#include <functional>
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

std::size_t recordsOnFile(const CProjectDoc& doc) {
    CProjectDoc reloaded;
    return reloaded.load(doc.path()) == FileOk ? reloaded.records.size() : 0;
}

// What the online pane shows now.
std::string indicator(const RecordingFrame& frame) {
    for (auto it = frame.calls.rbegin(); it != frame.calls.rend(); ++it)
        if (*it == "ON-LINE" || *it == "OFF-LINE") return *it;
    return "";
}

bool idle(const ConnectionRig& rig) {
    const ConnectionState& c = rig.doc.connection();
    return c.online && c.synchronized && !c.connecting && c.pollState == PollState::Idle;
}

// Ticks as the timer would until the port is closed; the clock's time at that moment, or 0.
std::uint64_t tickUntilClosed(ConnectionRig& rig, int limit) {
    for (int i = 0; i < limit; ++i) {
        rig.connection.Tick();
        if (!rig.connection.portOpen()) return rig.clock.fake.TickMs();
        rig.clock.fake.Advance(rig.connection.TimerPeriodMs());
    }
    return 0;
}

struct Loss {
    const char* when;
    bool connectedFirst;  // the loss comes after a connection that settled
    std::function<void(ConnectionRig&)> arrange;
    std::size_t recordsKept;  // of the instrument's 12
};

class DeviceLoss : public ::testing::TestWithParam<Loss> {};

TEST_P(DeviceLoss, EndsTheConnectionAtOnceWithOneMessageAndTheNextConnectionCatchesUp) {
    const Loss& loss = GetParam();
    sim::InstrumentOptions o = quickInstrument();
    o.history = 12;
    ConnectionRig rig({o});
    rig.openProject();
    if (loss.connectedFirst) {
        ASSERT_TRUE(rig.connect());
        rig.tickUntil([&] { return idle(rig); });
        rig.device.TakeLines();
    }
    loss.arrange(rig);
    const std::uint64_t closedAt = tickUntilClosed(rig, 60);
    ASSERT_NE(closedAt, 0u) << "the connection did not end";
    ASSERT_NE(rig.device.pulledAtMs, 0u) << "the cable never came out";

    // No retry, no time budget, no link search waited on a device that is gone.
    EXPECT_LE(closedAt - rig.device.pulledAtMs, 2000u);
    EXPECT_FALSE(rig.doc.connection().online);
    EXPECT_FALSE(rig.doc.connection().synchronized);
    EXPECT_EQ(indicator(rig.frame), "OFF-LINE");
    EXPECT_FALSE(rig.connection.progressShown());
    ASSERT_EQ(rig.prompts.ids, std::vector<int>{13106}) << "one message, and not 10029 or 10401";
    EXPECT_NE(rig.prompts.texts[0].find("vrx-sim:1"), std::string::npos) << rig.prompts.texts[0];
    EXPECT_NE(rig.prompts.texts[0].find("disappeared"), std::string::npos) << rig.prompts.texts[0];
    EXPECT_TRUE(rig.connection.deviceLost());
    EXPECT_EQ(rig.doc.records.size(), loss.recordsKept);
    EXPECT_EQ(recordsOnFile(rig.doc), loss.recordsKept) << "what was stored stays";
    // The port stays closed: further ticks say nothing more.
    for (int i = 0; i < 5; ++i) rig.tick();
    EXPECT_EQ(rig.prompts.ids.size(), 1u);

    // Plugged in again: the next connection brings what the loss cut off, each record once.
    rig.device.Plug();
    ASSERT_TRUE(rig.connect());
    EXPECT_FALSE(rig.connection.deviceLost());
    rig.tickUntil([&] { return idle(rig); });
    rig.connection.RequestDownload(true);
    rig.tickUntil([&] { return idle(rig) && rig.doc.records.size() == 12; }, 80);
    EXPECT_EQ(recordTimes(rig.doc), takenTimes(rig.instrument()));
    EXPECT_EQ(recordsOnFile(rig.doc), 12u);
}

INSTANTIATE_TEST_SUITE_P(
    Loop, DeviceLoss,
    ::testing::Values(
        Loss{"during_a_batch", true,
             [](ConnectionRig& rig) {
                 rig.device.pullAfterRecords = 5;
                 rig.connection.RequestDownload(true);
             },
             5},
        Loss{"during_a_synchronization", false,
             [](ConnectionRig& rig) {
                 rig.device.pullOnWrite = "sensor;5\r";
                 rig.connection.ConnectDevice();
             },
             0},
        Loss{"during_the_link_search", false,
             [](ConnectionRig& rig) {
                 rig.device.pullOnWrite = "mode\r";
                 rig.connection.ConnectDevice();
             },
             0},
        Loss{"idle_with_the_control_panel_polling", true,
             [](ConnectionRig& rig) {
                 rig.frame.panelActive = true;
                 rig.device.pullOnWrite = "data;s\r";
             },
             0}),
    [](const auto& info) { return std::string(info.param.when); });

// Idle with the data table in front, nothing is sent: the device is asked between two ticks, and
// the connection ends without a tick and without a line written.
TEST(DeviceLossIdle, AVanishedDeviceIsNoticedBetweenTwoTicks) {
    ConnectionRig rig;
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    rig.tickUntil([&] { return idle(rig); });
    rig.connection.WatchDevice();
    EXPECT_TRUE(rig.connection.portOpen()) << "a device that is there is left alone";
    rig.device.TakeLines();
    rig.device.Pull();
    rig.connection.WatchDevice();
    EXPECT_FALSE(rig.connection.portOpen());
    EXPECT_EQ(indicator(rig.frame), "OFF-LINE");
    EXPECT_EQ(rig.prompts.ids, std::vector<int>{13106});
    EXPECT_TRUE(rig.device.TakeLines().empty());
    rig.connection.WatchDevice();
    EXPECT_EQ(rig.prompts.ids.size(), 1u) << "a closed port has nothing to watch";
}

// A run that ended without reading its batch (killed, or its search cut short) left the instrument
// sending, and the line is open again while it does: at 9600 baud a hundred records take longer
// than the link search's thirty unsuccessful ticks. The search reads them away and waits while the
// instrument talks, and finds it.
TEST(StaleInput, TheRestOfAnOldBatchIsReadAwayBeforeTheSearchFindsTheInstrument) {
    sim::InstrumentOptions o = quickInstrument();
    o.history = 100;
    sim::FaultOptions paced;
    paced.pacing = true;
    ConnectionRig rig({o}, paced);
    rig.openProject();
    rig.device.Open(1, 9600, ParityNone, 8, StopOne, FlowNone, false);
    ASSERT_EQ(rig.device.Write("record;s;from;1980-01-01 00:00:01\r", 34), 34u);
    ASSERT_EQ(rig.device.Write("+++mode\r", 8), 8u);

    const std::uint64_t start = rig.clock.fake.TickMs();
    rig.connection.ConnectDevice();
    ASSERT_GT(rig.tickUntil([&] { return idle(rig); }, 200), 0);
    EXPECT_GT(rig.clock.fake.TickMs() - start, 60000u) << "the old batch took its time on the line";
    EXPECT_EQ(rig.prompts.count(10029), 0);
    rig.connection.RequestDownload(true);
    rig.tickUntil([&] { return idle(rig) && rig.doc.records.size() == 100; }, 200);
    EXPECT_EQ(recordTimes(rig.doc), takenTimes(rig.instrument()));
}

// The records dialog cancelled after a few records while the instrument still sends the rest.
class CancelAfter final : public TickingSurface {
public:
    CancelAfter(Clock& clock, const CProjectDoc& doc, std::size_t records)
        : TickingSurface(clock), doc_(doc), records_(records) {
        recordsAtLinePace_ = true;
    }

protected:
    void Shown(CSyncEngine& engine) override {
        if (engine.recordsMode() && doc_.records.size() >= records_) engine.Cancel();
    }
    void Question(CSyncEngine& engine) override { engine.Cancel(); }

private:
    const CProjectDoc& doc_;
    std::size_t records_;
};

// A batch cancelled after a few records, and a new download asked for at once, while the rest of the
// batch is still on its way at 9600 baud (longer than thirty unsuccessful ticks): the new download
// does not take the old records for answers, and every record is stored once.
TEST(StaleInput, ACancelledBatchIsFollowedByADownloadThatBringsTheRestOnce) {
    sim::InstrumentOptions o = quickInstrument();
    o.history = 120;
    sim::FaultOptions paced;
    paced.pacing = true;
    ConnectionRig rig({o}, paced);
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    rig.tickUntil([&] { return idle(rig); });
    rig.surface = [&]() -> std::unique_ptr<ChoiceSurface> {
        return std::make_unique<CancelAfter>(rig.clock.fake, rig.doc, 10);
    };
    rig.connection.RequestDownload(true);
    rig.tickUntil([&] { return rig.doc.records.size() >= 10; }, 40);
    ASSERT_EQ(rig.doc.records.size(), 10u);
    rig.surface = nullptr;

    rig.connection.RequestDownload(true);
    const int ticks = rig.tickUntil([&] { return idle(rig) && rig.doc.records.size() == 120; }, 300);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(rig.prompts.count(10029), 0);
    EXPECT_TRUE(rig.connection.portOpen());
    EXPECT_EQ(recordTimes(rig.doc), takenTimes(rig.instrument()));
    EXPECT_EQ(recordsOnFile(rig.doc), 120u);
}

}  // namespace
}  // namespace vrx::test::loop
