// Connecting to one instrument and probing it, against the simulator wired in-process, on the fake
// clock: what the result says when it worked, when the wake went unanswered, and what a probe gathers.
#include <gtest/gtest.h>

#include <string>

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
    bool connected;
    std::uint64_t minWaitMs, maxWaitMs;
};

class ConnectCases : public ::testing::TestWithParam<Wiring> {};

TEST_P(ConnectCases, SaysWhatHappenedAndHowLongItTook) {
    const Wiring& w = GetParam();
    test::ScopedDataDir data;
    test::ScopedFakeClock clock;
    sim::InstrumentOptions options;
    options.initSeconds = 0;
    options.name = w.instrumentName;
    options.address = 0x1A;
    sim::RadioModem modem{{options}};
    sim::FaultOptions faults;
    faults.noiseBytes = w.noiseBytes;
    sim::Endpoint endpoint{modem, faults};
    sim::SimSerialDevice device{endpoint};
    CProjectDoc doc;
    std::string why;
    ASSERT_TRUE(setDeviceName(doc.selection, w.selectedName, why)) << why;
    doc.selection.deviceAddress = w.address;
    CPacketLink link{device, doc.selection, clock.fake};

    const ConnectResult r = ConnectInstrument(link, w.address != kDirectAddress);
    EXPECT_TRUE(device.IsOpen()) << "the sequence opens the link";
    EXPECT_EQ(r.connected, w.connected);
    EXPECT_EQ(r.failed, w.connected ? ConnectStep::None : ConnectStep::Wake);
    EXPECT_FALSE(r.radioConfirmed) << "the simulated modem ends its answers with CR";
    EXPECT_GE(r.waitedMs, w.minWaitMs);
    EXPECT_LE(r.waitedMs, w.maxWaitMs);
}

INSTANTIATE_TEST_SUITE_P(
    Connect, ConnectCases,
    ::testing::Values(Wiring{"Direct", "", "", kDirectAddress, 0, true, 100, 100},
                      Wiring{"DirectWithNoise", "", "", kDirectAddress, 8, true, 100, 100},
                      Wiring{"Radio", "n7", "n7", 0x1A, 0, true, 100, 1000},
                      Wiring{"RadioWithNoise", "n7", "n7", 0x1A, 4, true, 100, 1000},
                      // Nobody answers the wake: one receive time-out and the pauses.
                      Wiring{"RadioNobodyThere", "n7", "n9", 0x1A, 0, false, 2000, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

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
        ASSERT_TRUE(ConnectInstrument(link, false).connected);

        const ProbeSnapshot s = TakeProbeSnapshot(commands, doc);
        EXPECT_TRUE(s.unanswered.empty()) << s.unanswered.front();
        ASSERT_TRUE(s.identity.has_value());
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
