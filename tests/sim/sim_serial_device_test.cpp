#include <cerrno>
#include <cstring>

#include "link/transport.h"
#include "sim/sim_serial_device.h"
#include "sim_fixture.h"

namespace vrx::sim::test {
namespace {

class InProcess : public SimTest {
protected:
    std::string readAll(SimSerialDevice& device) {
        std::string out;
        char c = 0;
        while (device.Read(&c, 1) == 1) out += c;
        return out;
    }
};

TEST_F(InProcess, ReadsTheReplyByteByByteThenTimesOutOnTheClock) {
    RadioModem modem{{quickOptions()}};
    Endpoint line(modem, {});
    SimSerialDevice device(line);
    device.Open(1, 9600, 2, 8, 0, 0, false);
    ASSERT_EQ(device.Write("mode\r", 5), 5u);
    std::uint64_t before = clock.fake.TickMs();
    EXPECT_EQ(readAll(device), "MODE;MANUAL\r");
    EXPECT_EQ(clock.fake.TickMs() - before, 2000u) << "only the empty read waits";
}

TEST_F(InProcess, FollowsTheTimeOutsItIsGiven) {
    RadioModem modem{{quickOptions()}};
    Endpoint line(modem, {});
    SimSerialDevice device(line);
    device.Open(1, 9600, 2, 8, 0, 0, false);
    device.SetTimeouts({100, 0, 500, 2, 100});
    char c = 0;
    EXPECT_EQ(device.Read(&c, 1), 0u);
    EXPECT_EQ(clock.fake.TickMs(), 500u);
}

TEST_F(InProcess, PulledCableFailsLikeAVanishedDevice) {
    RadioModem modem{{quickOptions()}};
    FaultOptions f;
    f.pullAfterLines = 1;
    Endpoint line(modem, f);
    SimSerialDevice device(line);
    device.Open(1, 9600, 2, 8, 0, 0, false);
    device.Write("mode\r", 5);
    char c = 0;
    ASSERT_EQ(device.Read(&c, 1), 1u);
    std::string rest;
    try {
        rest = readAll(device);
        FAIL() << "read past a pulled cable";
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.errorCode, EIO);
    }
    EXPECT_THROW(device.Write("mode\r", 5), CSerialException);
    device.Close();
    EXPECT_THROW(device.Open(1, 9600, 2, 8, 0, 0, false), CSerialException);
}

TEST_F(InProcess, ClosedDeviceRefusesReadAndWrite) {
    RadioModem modem{{quickOptions()}};
    Endpoint line(modem, {});
    SimSerialDevice device(line);
    char c = 0;
    EXPECT_THROW(device.Read(&c, 1), CSerialException);
    EXPECT_THROW(device.Write("x", 1), CSerialException);
    EXPECT_EQ(device.Close(), -1);
}

// The PC's transport on the simulator: its echo skipping and confirmation rules accept the
// simulator's replies, through the radio modem as well.
TEST_F(InProcess, TheTransportTalksToTheSimulator) {
    InstrumentOptions o = quickOptions();
    o.name = "n7";
    o.address = 0x1A;
    RadioModem modem{{o}};
    Endpoint line(modem, {});
    SimSerialDevice device(line);
    InstrumentSelection selection;
    std::strcpy(selection.deviceName, "n7");
    selection.deviceAddress = 0x1A;
    CPacketLink link(device, selection, vrx::clock());
    ASSERT_TRUE(link.OpenLink(1));
    EXPECT_FALSE(link.RadioConnect()) << "the modem ends its OK with CR";
    EXPECT_EQ(modem.destination(), 0x1A);
    EXPECT_TRUE(link.RadioWake());
    EXPECT_TRUE(link.SendChecked("mode;START\r", 2000));
    char reply[kReplyBufferSize] = {};
    ASSERT_TRUE(link.Transact("mode\r", reply, 3, nullptr));
    EXPECT_STREQ(reply, "MODE;START\r");
    EXPECT_TRUE(link.SendChecked("record;s;from;1980-01-01 00:00:01\r", 300));
    ASSERT_TRUE(link.RecvPacket(reply));
    EXPECT_STREQ(reply, "RECORD;S;Empty\r");
}

}  // namespace
}  // namespace vrx::sim::test
