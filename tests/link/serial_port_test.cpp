// The termios port against a pseudo-terminal that the test drives from the other end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "link/link_status.h"
#include "link/serial_port.h"
#include "platform/safe_file.h"
#include "platform/settings.h"
#include "test_support.h"

namespace vrx {
namespace {

// The first value is the quiet interval that ends a read once bytes have come, the third the total
// wait for a read, both in milliseconds.
constexpr SerialTimeouts kLinkTimeouts{100, 0, 2000, 2, 100};

// Opens the port and turns the outcome into a number that a test can compare: 0 for success,
// otherwise the errno the exception carries.
int openErrno(CSerialPort& port) {
    try {
        port.Open(1, 9600, ParityNone, 8, StopOne, FlowNone, false);
    } catch (const CSerialException& e) {
        return e.errorCode;
    }
    return 0;
}

long long elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

class PtyPortTest : public ::testing::Test {
protected:
    // The fixture keeps its own slave descriptor besides the port's. The terminal therefore still
    // has an open end when a test closes the port, and can be opened again.
    void SetUp() override {
        char name[256];
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = name;
        port_ = std::make_unique<CSerialPort>(path_);
        ASSERT_EQ(openErrno(*port_), 0);
        port_->SetTimeouts(kLinkTimeouts);
    }
    // The port goes before the terminal under it. A master that hangUp() has closed is skipped, as
    // its descriptor number may belong to something else by now.
    void TearDown() override {
        port_.reset();
        if (master_ >= 0) ::close(master_);
        ::close(slave_);
    }
    void fromInstrument(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Drains whatever the port has written. The master must be non-blocking first, or the read
    // after the last byte would wait forever.
    std::string atInstrument() {
        std::string got;
        char buffer[256];
        for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) got.append(buffer, std::size_t(n));
        return got;
    }
    // Closing the master is what the port sees as a pulled cable. The -1 keeps TearDown from
    // closing it twice.
    void hangUp() {
        ::close(master_);
        master_ = -1;
    }

    test::ScopedDataDir dataDir_;
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::unique_ptr<CSerialPort> port_;
};

TEST_F(PtyPortTest, BytesPassUntranslated) {
    // These are the bytes a terminal in its usual mode would change or swallow: CR becomes LF,
    // 0x11 and 0x13 are flow control, 0x03 interrupts and 0x7F erases.
    fromInstrument("A\r\n\x11\x13\x03\x7F\xFF");
    char buffer[16];
    std::string got;
    // The eight bytes may arrive in several reads, so they are collected until all are there or a
    // read times out with 0.
    for (std::size_t n; got.size() < 8 && (n = port_->Read(buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    EXPECT_EQ(got, "A\r\n\x11\x13\x03\x7F\xFF");

    ASSERT_EQ(port_->Write("info\n\r", 6), 6u);
    ASSERT_EQ(::fcntl(master_, F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(atInstrument(), "info\n\r");
}

TEST_F(PtyPortTest, ConfiguredForTheInstrumentLine) {
    termios state = port_->GetState();
    EXPECT_EQ(cfgetispeed(&state), speed_t(B9600));
    EXPECT_EQ(state.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(state.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    // ICRNL would turn the CR that ends each line into LF, and IXON would take 0x11 and 0x13 out
    // of the data.
    EXPECT_FALSE(state.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
    // ICANON would hold bytes back until a line feed, but the instrument's lines end with CR.
    EXPECT_FALSE(state.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(state.c_oflag & OPOST);
}

TEST_F(PtyPortTest, SecondOpenIsRefusedAsInUse) {
    CSerialPort second(path_);
    // The fixture's slave_ stays open throughout, so it is the first port's exclusive hold that
    // refuses this open, not just another open descriptor.
    EXPECT_EQ(openErrno(second), EBUSY);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(port_->Close(), 0);
    EXPECT_EQ(openErrno(second), 0) << "the device is free again once closed";
}

// A pseudo-terminal has no modem lines to raise or drop. The port must let that pass, so code that
// sets DTR can run over one unchanged.
TEST_F(PtyPortTest, DtrOnPseudoTerminalCountsAsDone) {
    EXPECT_NO_THROW(port_->SetDTR());
    EXPECT_NO_THROW(port_->ClearDTR());
}

TEST_F(PtyPortTest, SilenceReturnsZeroAfterTheTotalTimeOut) {
    // The total wait is cut from 2000 to 300 ms. The lower bound below also shows that the 100 ms
    // quiet interval does not end a read before a first byte has come.
    port_->SetTimeouts({100, 0, 300, 2, 100});
    char byte;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port_->Read(&byte, 1), 0u);
    EXPECT_GE(elapsedMs(start), 300);
}

TEST_F(PtyPortTest, ReadEndsWhenTheLineStaysQuiet) {
    fromInstrument("MODE;STOP\r");
    char buffer[64];
    auto start = std::chrono::steady_clock::now();
    // Only 10 of the 64 bytes asked for arrive, so a full buffer cannot be what ends the read.
    EXPECT_EQ(port_->Read(buffer, sizeof buffer), 10u);
    EXPECT_LT(elapsedMs(start), 1500) << "the 100 ms quiet interval ends it, not the 2 s total";
}

TEST_F(PtyPortTest, WriteGivesUpWhenNobodyReads) {
    port_->SetTimeouts({100, 0, 2000, 0, 50});
    // 1 MiB is far more than the terminal buffers while nobody reads the master. Write must then
    // return the shorter count it got rid of instead of blocking.
    std::vector<char> lots(1 << 20, 'x');
    std::size_t written = port_->Write(lots.data(), lots.size());
    EXPECT_LT(written, lots.size());
}

// Between two exchanges: the other side closing is seen without a read or a write, and bytes that
// wait to be read are no hang-up.
TEST_F(PtyPortTest, HangUpIsSeenWithoutAnExchange) {
    fromInstrument("MODE;");
    EXPECT_FALSE(port_->HungUp());
    char buffer[16];
    EXPECT_EQ(port_->Read(buffer, sizeof buffer), 5u) << "asking took nothing away";
    hangUp();
    EXPECT_TRUE(port_->HungUp());
    port_->Close();
    EXPECT_FALSE(port_->HungUp()) << "a closed port has nothing to hang up";
}

TEST_F(PtyPortTest, VanishedDeviceThrows) {
    fromInstrument("MODE;");
    hangUp();
    char buffer[16];
    std::size_t got = 0;
    int error = 0;
    try {
        // Only an exception leaves this loop. Bytes still queued at the hang-up may or may not be
        // delivered, hence at most 5 below and not exactly 5.
        for (;;) got += port_->Read(buffer, sizeof buffer);
    } catch (const CSerialException& e) {
        error = e.errorCode;
    }
    // The check is on the status the code maps to, so it does not depend on which errno reports
    // the loss.
    EXPECT_EQ(StatusOfError(error), LinkStatus::Gone) << error;
    EXPECT_LE(got, 5u);
    try {
        port_->Write("x\r", 2);
        ADD_FAILURE() << "a write to a vanished device went through";
    } catch (const CSerialException& e) {
        EXPECT_EQ(StatusOfError(e.errorCode), LinkStatus::Gone) << e.errorCode;
    }
}

TEST(SerialPortTest, MissingDeviceThrowsAndStaysClosed) {
    CSerialPort port("/dev/viridex-no-such-device");
    EXPECT_EQ(openErrno(port), ENOENT);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Close(), -1);
}

// Unlike a missing device, a plain file can be opened; it is the terminal set-up that fails with
// ENOTTY. IsOpen() therefore tells whether Close is still due after a failed Open.
TEST(SerialPortTest, NotATerminalThrowsButKeepsTheHandle) {
    test::ScopedDataDir dir;
    ASSERT_TRUE(replaceFile(dir.file("plain.txt"), "x"));
    CSerialPort port(dir.file("plain.txt"));
    EXPECT_EQ(openErrno(port), ENOTTY);
    EXPECT_TRUE(port.IsOpen()) << "obtained, then configuring failed: open until Close";
    EXPECT_EQ(port.Close(), 0);
    EXPECT_EQ(port.Close(), -1);
}

TEST(SerialPortTest, ClosedPortRefusesIo) {
    // The device exists but Open is never called, so the exceptions come from the port being
    // closed and not from a bad path.
    CSerialPort port("/dev/null");
    char byte;
    EXPECT_THROW(port.Read(&byte, 1), CSerialException);
    EXPECT_THROW(port.Write("x", 1), CSerialException);
    EXPECT_THROW(port.SetDTR(), CSerialException);
}

// Port numbers count from 1 and the system's devices from 0, so port 256 is ttyS255. A configured
// device replaces the number, and so does a path given to the constructor.
TEST(SerialPortTest, DevicePathChoice) {
    test::ScopedDataDir dir;
    Settings settings(dir.file("viridex.ini"));
    CSerialPort configured(settings);
    CSerialPort numbered;
    for (const CSerialPort* port : {&configured, &numbered}) {
        EXPECT_EQ(port->DevicePath(1), "/dev/ttyS0");
        EXPECT_EQ(port->DevicePath(256), "/dev/ttyS255");
    }
    // The settings are read at each open, as Link setup changes them; a port without them never looks.
    ASSERT_TRUE(settings.WriteString("Port", "Device", "/dev/ttyUSB0"));
    EXPECT_EQ(configured.DevicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(numbered.DevicePath(1), "/dev/ttyS0");
    ASSERT_TRUE(vrx::settings().WriteString("Port", "Device", "/dev/ttyUSB1"));
    EXPECT_EQ(numbered.DevicePath(1), "/dev/ttyS0") << "the process's settings file is not the port's";
    EXPECT_EQ(CSerialPort("/dev/pts/9").DevicePath(1), "/dev/pts/9");
}

TEST(SerialPortTest, DevicePathFromArgument) {
    EXPECT_EQ(devicePathFromArgument("1"), "/dev/ttyS0");
    EXPECT_EQ(devicePathFromArgument("256"), "/dev/ttyS255");
    EXPECT_EQ(devicePathFromArgument("0"), "");
    // This number does not fit in 64 bits. It must be refused like 0, not wrapped round to some
    // valid port.
    EXPECT_EQ(devicePathFromArgument("99999999999999999999"), "");
    EXPECT_EQ(devicePathFromArgument("/dev/ttyUSB0"), "/dev/ttyUSB0");
    // Text that is not a number is passed on as a path just as it stands, even without a slash.
    EXPECT_EQ(devicePathFromArgument("ttyS1"), "ttyS1");
}

TEST(SerialExceptionTest, CodeAndText) {
    // The default constructor takes its code from errno, so nothing may come between setting it
    // and building the exception.
    errno = ENOENT;
    CSerialException fromErrno;
    EXPECT_EQ(fromErrno.errorCode, ENOENT);
    char text[8];
    EXPECT_TRUE(CSerialException(EBUSY).GetErrorMessage(text, sizeof text));
    EXPECT_EQ(std::string(text), "Device ");  // cut to the buffer, terminator included
    // An unknown code returns false and also empties the buffer, which still held "Device " from
    // the call before.
    EXPECT_FALSE(CSerialException(99999).GetErrorMessage(text, sizeof text));
    EXPECT_EQ(text[0], '\0');
}

// ---------------------------------------------------------------- selector tables

struct LineCase {
    const char* name;
    int parity, stopBits, flow;
    // Bits that must be on and bits that must be off afterwards. A bit named in neither mask is
    // not checked.
    tcflag_t cflagSet, cflagClear, iflagSet, iflagClear;
};

class LineSettings : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSettings, SelectorsMapOntoTermios) {
    const LineCase& c = GetParam();
    // Starting once from all bits clear and once from all set shows that a selector both sets and
    // clears its bits; one it left alone would fail in one of the rounds.
    for (tcflag_t before : {tcflag_t(0), ~tcflag_t(0)}) {
        termios state{};
        state.c_cflag = before;
        // The XON/XOFF bits start clear in both rounds, so only the XonXoff selector may turn them
        // on.
        state.c_iflag = before & ~(IXON | IXOFF);
        applyLineSettings(state, 9600, c.parity, 8, c.stopBits, c.flow);
        EXPECT_EQ(state.c_cflag & c.cflagSet, c.cflagSet);
        EXPECT_EQ(state.c_cflag & c.cflagClear, 0u);
        EXPECT_EQ(state.c_iflag & c.iflagSet, c.iflagSet);
        EXPECT_EQ(state.c_iflag & c.iflagClear, 0u);
    }
}

// With CMSPAR the parity bit is fixed, and PARODD then picks mark (set) or space (clear). CRTSCTS
// follows the CTS half of a selector: CtsDtr sets it, DsrRts does not. The name becomes the end of
// the test's name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    SerialPort, LineSettings,
    ::testing::Values(LineCase{"Even", ParityEven, StopOne, FlowNone, PARENB, PARODD | CMSPAR | CSTOPB, 0, IXON},
                      LineCase{"Mark", ParityMark, StopOne, FlowNone, PARENB | PARODD | CMSPAR, 0, 0, 0},
                      LineCase{"None", ParityNone, StopTwo, FlowNone, CSTOPB, PARENB | PARODD | CMSPAR, 0, 0},
                      LineCase{"Odd", ParityOdd, StopOne, FlowNone, PARENB | PARODD, CMSPAR, 0, 0},
                      LineCase{"Space", ParitySpace, StopOne, FlowNone, PARENB | CMSPAR, PARODD, 0, 0},
                      LineCase{"CtsRts", ParityNone, StopOne, FlowCtsRts, CRTSCTS, 0, 0, IXON | IXOFF},
                      LineCase{"CtsDtr", ParityNone, StopOne, FlowCtsDtr, CRTSCTS, 0, 0, IXON | IXOFF},
                      LineCase{"DsrRts", ParityNone, StopOne, FlowDsrRts, 0, CRTSCTS, 0, IXON | IXOFF},
                      LineCase{"XonXoff", ParityNone, StopOne, FlowXonXoff, 0, CRTSCTS, IXON | IXOFF, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineSettingsTest, XonXoffCharacters) {
    termios state{};
    applyLineSettings(state, 9600, ParityNone, 8, StopOne, FlowXonXoff);
    EXPECT_EQ(state.c_cc[VSTART], 0x11);
    EXPECT_EQ(state.c_cc[VSTOP], 0x13);
}

TEST(LineSettingsTest, UnknownSelectorsKeepTheSystemSetting) {
    for (tcflag_t before : {tcflag_t(0), tcflag_t(PARENB | PARODD | CSTOPB | CRTSCTS)}) {
        termios state{};
        state.c_cflag = before;
        state.c_iflag = IXON;
        // Termios has no setting for one and a half stop bits, and parity 5 and flow 6 match no
        // selector. The bits must stay as they were, whether they started clear or set.
        applyLineSettings(state, 9600, 5, 8, StopOneAndHalf, 6);
        EXPECT_EQ(state.c_cflag & (PARENB | PARODD | CSTOPB | CRTSCTS), before);
        EXPECT_EQ(state.c_iflag & IXON, tcflag_t(IXON));
    }
}

TEST(LineSettingsTest, ImpossibleBaudOrDataBitsRefused) {
    termios state{};
    // Each pair has one bad value: 9601 is no termios rate, and 9 and 4 lie outside its 5 to 8
    // data bits.
    for (auto [baud, bits] : {std::pair{9601u, 8}, std::pair{9600u, 9}, std::pair{9600u, 4}}) {
        try {
            applyLineSettings(state, baud, ParityNone, bits, StopOne, FlowNone);
            ADD_FAILURE() << baud << " baud, " << bits << " bits accepted";
        } catch (const CSerialException& e) {
            EXPECT_EQ(e.errorCode, EINVAL);
        }
    }
}

}  // namespace
}  // namespace vrx
