// Connecting to one instrument and probing it, against the simulator wired in-process, on the fake
// clock: what the link search says when it worked, when nobody answered, and what a probe gathers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/device_commands.h"
#include "connection/connect_sequence.h"
#include "connection/probe_snapshot.h"
#include "link/transport.h"
#include "project/document.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "test_support.h"

namespace vrx {
namespace {

struct Wiring {
    const char* name;
    const char* instrumentName;  // empty: wired directly
    const char* selectedName;
    std::uint16_t address;       // kDirectAddress: no radio
    unsigned noiseBytes;
    unsigned silenceMs;          // the instrument is deaf this long after power-up
    unsigned initSeconds;        // and reports INIT this long
    bool connected;
    int minTicks, maxTicks;
    std::uint64_t minWaitMs, maxWaitMs;
};

class ConnectCases : public ::testing::TestWithParam<Wiring> {};

TEST_P(ConnectCases, SearchesAsThePollingLoopAndSaysHowLongItTook) {
    const Wiring& w = GetParam();
    test::ScopedDataDir data;
    test::ScopedFakeClock clock;
    sim::InstrumentOptions options;
    options.initSeconds = w.initSeconds;
    options.name = w.instrumentName;
    options.address = 0x1A;
    sim::RadioModem modem{{options}};
    sim::FaultOptions faults;
    faults.noiseBytes = w.noiseBytes;
    faults.silenceMs = w.silenceMs;
    sim::Endpoint endpoint{modem, faults};
    sim::SimSerialDevice device{endpoint};
    CProjectDoc doc;
    std::string why;
    ASSERT_TRUE(setDeviceName(doc.selection, w.selectedName, why)) << why;
    doc.selection.deviceAddress = w.address;
    CPacketLink link{device, doc.selection, clock.fake};
    CDeviceCommands commands{link, doc, clock.fake};

    std::vector<ConnectProgress> heard;
    ConnectOptions search;
    search.progress = [&heard](const ConnectProgress& p) { heard.push_back(p); };
    const ConnectResult r = ConnectInstrument(link, commands, search);
    EXPECT_TRUE(device.IsOpen()) << "the search opens the link";
    EXPECT_EQ(r.connected, w.connected);
    EXPECT_EQ(r.failed, w.connected ? ConnectStep::None : ConnectStep::Search);
    if (w.connected) {
        EXPECT_EQ(r.mode, ModeManual);
    }
    EXPECT_EQ(r.sawInit, w.initSeconds > 0) << r.waitedMs << " ms, " << r.ticks << " ticks";
    EXPECT_GE(r.ticks, w.minTicks);
    EXPECT_LE(r.ticks, w.maxTicks);
    EXPECT_GE(r.waitedMs, w.minWaitMs);
    EXPECT_LE(r.waitedMs, w.maxWaitMs);
    // Every tick is told, and only the last one can be the find.
    ASSERT_EQ(heard.size(), std::size_t(r.ticks));
    for (std::size_t i = 0; i + 1 < heard.size(); ++i) EXPECT_FALSE(heard[i].found) << i;
    EXPECT_EQ(heard.back().found, w.connected);
    EXPECT_EQ(heard.back().limit, kConnectTicks);
    if (!w.connected) {
        EXPECT_EQ(heard.back().failedTicks, kConnectTicks);
    }
}

// The simulated modem ends its answers with CR, so the radio step of the first tick always counts as
// unsuccessful and the second tick wakes the instrument; reading away further "OK" lines costs a
// receive time-out.
INSTANTIATE_TEST_SUITE_P(
    Connect, ConnectCases,
    ::testing::Values(Wiring{"Direct", "", "", kDirectAddress, 0, 0, 0, true, 2, 2, 2000, 4000},
                      Wiring{"DirectWithNoise", "", "", kDirectAddress, 8, 0, 0, true, 2, 2, 2000, 4000},
                      Wiring{"Radio", "n7", "n7", 0x1A, 0, 0, 0, true, 2, 2, 2000, 4000},
                      Wiring{"RadioWithNoise", "n7", "n7", 0x1A, 4, 0, 0, true, 2, 2, 2000, 4000},
                      // Deaf at first: the radio step's lines are lost, a later tick wakes it.
                      Wiring{"DeafAfterPowerUp", "", "", kDirectAddress, 0, 500, 0, true, 2, 3, 2000, 8000},
                      // Still starting up: INIT keeps the search going without using up its ticks.
                      Wiring{"StartingUp", "", "", kDirectAddress, 0, 0, 5, true, 3, 8, 5000, 12000},
                      // Nobody answers the wake: the search's 30 unsuccessful ticks, each a receive time-out.
                      Wiring{"RadioNobodyThere", "n7", "n9", 0x1A, 0, 0, 0, false, kConnectTicks, kConnectTicks,
                             29 * 2000, 31 * 3000}),
    [](const auto& info) { return std::string(info.param.name); });

// An instrument that never leaves INIT would hold the loop's search for ever: an unattended search
// stops after its most ticks.
TEST(ConnectInstrument, StopsAnInstrumentStuckInInitAfterItsMostTicks) {
    test::ScopedDataDir data;
    test::ScopedFakeClock clock;
    sim::InstrumentOptions options;
    options.initSeconds = 100000;
    sim::RadioModem modem{{options}};
    sim::Endpoint endpoint{modem, sim::FaultOptions{}};
    sim::SimSerialDevice device{endpoint};
    CProjectDoc doc;
    doc.selection.deviceAddress = kDirectAddress;
    CPacketLink link{device, doc.selection, clock.fake};
    CDeviceCommands commands{link, doc, clock.fake};
    ConnectOptions search;
    search.maxTicks = 12;
    const ConnectResult r = ConnectInstrument(link, commands, search);
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.failed, ConnectStep::Search);
    EXPECT_EQ(r.ticks, 12);
    EXPECT_TRUE(r.sawInit);
    EXPECT_EQ(r.mode, ModeInit);
}

// The rest of a batch nobody reads any more, still on its way at 9600 baud for longer than thirty
// unsuccessful ticks: the search reads it away, counts the ticks on which the instrument talked
// neither way, and finds the instrument once it is quiet.
TEST(ConnectInstrument, WaitsWhileTheInstrumentSendsTheRestOfAnOldBatch) {
    test::ScopedDataDir data;
    test::ScopedFakeClock clock;
    sim::InstrumentOptions options;
    options.initSeconds = 0;
    options.history = 100;
    sim::RadioModem modem{{options}};
    sim::FaultOptions paced;
    paced.pacing = true;
    sim::Endpoint endpoint{modem, paced};
    sim::SimSerialDevice device{endpoint};
    CProjectDoc doc;
    doc.selection.deviceAddress = kDirectAddress;
    CPacketLink link{device, doc.selection, clock.fake};
    CDeviceCommands commands{link, doc, clock.fake};
    ASSERT_TRUE(link.OpenLink(1));
    ASSERT_TRUE(link.SendPacket("record;s;from;1980-01-01 00:00:01\r"));

    int mostFailed = 0;
    ConnectOptions search;
    search.progress = [&](const ConnectProgress& p) { mostFailed = std::max(mostFailed, p.failedTicks); };
    const ConnectResult r = ConnectInstrument(link, commands, search);
    EXPECT_TRUE(r.connected);
    EXPECT_TRUE(r.sawTalking);
    EXPECT_GT(r.waitedMs, 60000u) << "the batch took its time";
    EXPECT_LT(mostFailed, kConnectTicks);
    EXPECT_EQ(endpoint.pending(), 0u);
}

// The device going away during the search ends it at once, and says why.
TEST(ConnectInstrument, EndsAtOnceWhenTheDeviceGoes) {
    test::ScopedDataDir data;
    test::ScopedFakeClock clock;
    sim::InstrumentOptions options;
    sim::RadioModem modem{{options}};
    sim::FaultOptions faults;
    faults.pullAfterLines = 1;  // after the reply to the modem's escape
    sim::Endpoint endpoint{modem, faults};
    sim::SimSerialDevice device{endpoint};
    CProjectDoc doc;
    doc.selection.deviceAddress = kDirectAddress;
    CPacketLink link{device, doc.selection, clock.fake};
    CDeviceCommands commands{link, doc, clock.fake};
    const ConnectResult r = ConnectInstrument(link, commands);
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.failed, ConnectStep::Gone);
    EXPECT_EQ(r.ticks, 1);
    EXPECT_LT(r.waitedMs, 2000u);
}

// The snapshot's clock offset as the program measures it, and its warning from 60 s on.
TEST(ProbeSnapshot, GathersEverythingAndTheClockOffset) {
    for (long offset : {0L, -59L, 60L, -3600L}) {
        test::ScopedDataDir data;
        test::ScopedFakeClock clock;
        sim::InstrumentOptions options;
        options.initSeconds = 0;
        options.history = 7;
        options.clockOffset = offset;
        sim::RadioModem modem{{options}};
        sim::Endpoint endpoint{modem, sim::FaultOptions{}};
        sim::SimSerialDevice device{endpoint};
        CProjectDoc doc;
        doc.selection.deviceAddress = kDirectAddress;
        CPacketLink link{device, doc.selection, clock.fake};
        CDeviceCommands commands{link, doc, clock.fake};
        ASSERT_TRUE(ConnectInstrument(link, commands).connected);

        const ProbeSnapshot s = TakeProbeSnapshot(commands, doc);
        EXPECT_TRUE(s.unanswered.empty()) << s.unanswered.front();
        ASSERT_TRUE(s.identification.has_value());
        EXPECT_EQ(s.records, 7);
        EXPECT_EQ(s.mode, ModeManual);
        ASSERT_TRUE(s.clockOffsetSeconds.has_value());
        EXPECT_NEAR(double(*s.clockOffsetSeconds), double(-offset), 1.0) << "PC minus instrument";
        EXPECT_EQ(s.clockOffsetTooLarge, offset >= 60 || offset <= -60) << offset;
        EXPECT_TRUE(s.statusRead);
        EXPECT_TRUE(s.sensors[0].has_value());
    }
}

}  // namespace
}  // namespace vrx
