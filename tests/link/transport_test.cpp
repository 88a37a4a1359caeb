// The packet transport's rules against a scripted device and the fake clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "link/scripted_device.h"
#include "platform/logs.h"
#include "link/transport.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "platform/settings.h"
#include "test_support.h"

namespace vrx {
namespace {

using namespace std::string_literals;
using test::ScriptedDevice;

// In field order: 100 ms read interval, 0 ms read total per byte, 2000 ms read total constant, 2
// ms write per byte and 100 ms write constant, the same values OpenLink is expected to set. The
// 2000 is what one silent read costs in the waiting sums below.
constexpr SerialTimeouts kLinkTimeouts{100, 0, 2000, 2, 100};

// Gives each test a device that is already open, a fake clock and a link over both. link_ is built
// from device_, selection_ and clock_, so it has to be declared after them: members are built in
// declaration order and destroyed in reverse. reply_ holds no defined text until a receive or a
// Transact has filled it.
class TransportTest : public ::testing::Test {
protected:
    // Opens the device directly instead of through OpenLink, so the time-outs must be set here
    // too. Tests of OpenLink itself build a device and link of their own.
    void SetUp() override {
        setClock(&clock_);
        resetLogsForTest();
        device_.Open(1, 9600, ParityNone, 8, StopOne, FlowNone, false);
        device_.SetTimeouts(kLinkTimeouts);
    }
    // Runs before the members are destroyed, so the process clock lets go of clock_ while it still
    // exists. Leaving the pointer set would make it dangle into the next test.
    void TearDown() override { setClock(nullptr); }

    // Writes the field directly, without the check in setDeviceName, so a test can also plant a
    // name that check would refuse. snprintf cuts to 31 characters plus the terminator; an empty
    // name stands for a direct connection.
    void address(const char* name) { std::snprintf(selection_.deviceName, sizeof selection_.deviceName, "%s", name); }
    // Stops at the first zero byte, so a zero inside a received line shows up here as a shorter
    // text.
    std::string replyText() const { return std::string(reply_); }

    test::ScopedDataDir dataDir_;
    FakeClock clock_;
    ScriptedDevice device_;
    InstrumentSelection selection_;
    CPacketLink link_{device_, selection_, clock_};
    char reply_[kReplyBufferSize];
};

// ---------------------------------------------------------------- SendPacket

struct SendCase {
    const char* name;
    const char* deviceName;
    const char* command;
    std::string onWire;
};

class SendPacketCases : public TransportTest, public ::testing::WithParamInterface<SendCase> {};

// written() holds the raw bytes of prefix and command together, so the comparison also catches a
// prefix sent where none belongs.
TEST_P(SendPacketCases, WritesPrefixOnlyWhereItBelongs) {
    const SendCase& c = GetParam();
    address(c.deviceName);
    EXPECT_TRUE(link_.SendPacket(c.command));
    EXPECT_EQ(device_.written(), c.onWire);
}

// With N7 selected, "info\r" leaves as ":N7;info\r", while the modem's own "+++" and "ATFH,..." go
// out bare. The near misses mark the border: "++\r", "+\r" and lower-case "at\r" are ordinary
// commands and get the prefix. The longest name has 31 characters, which with its terminator fills
// the 32-byte field.
INSTANTIATE_TEST_SUITE_P(
    Transport, SendPacketCases,
    ::testing::Values(SendCase{"AddressedCommand", "N7", "info\r", ":N7;info\r"},
                      SendCase{"ModemEscapeNeverAddressed", "N7", "+++", "+++"},
                      SendCase{"ModemCommandNeverAddressed", "N7", "ATFH,DT 1A,CN\r", "ATFH,DT 1A,CN\r"},
                      SendCase{"WakeLineAddressed", "N7", "+\r", ":N7;+\r"},
                      SendCase{"LowerCaseAtIsACommand", "N7", "at\r", ":N7;at\r"},
                      SendCase{"TwoPlusIsACommand", "N7", "++\r", ":N7;++\r"},
                      SendCase{"DirectConnection", "", "info\r", "info\r"},
                      SendCase{"LongestName", "abcdefghijklmnopqrstuvwxyz01234", "mode\r",
                               ":abcdefghijklmnopqrstuvwxyz01234;mode\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// Separates three ways to fail: a short write is a Timeout, EINVAL an IoError that leaves the
// device usable, and EIO means Gone. The EIO step has to come last, because a link that has found
// its device gone refuses every later send.
TEST_F(TransportTest, SendPacketFailsOnWriteErrorOrShortWrite) {
    // Three of the five bytes of "info\r" are taken, so the write comes up short without an
    // exception.
    device_.acceptAtMost(3);
    LinkResult sent = link_.SendPacket("info\r");
    EXPECT_FALSE(sent);
    EXPECT_EQ(sent.status, LinkStatus::Timeout) << "the line did not take the bytes in time";
    // Lifts the limit again, so that the next failure can only come from the scripted error.
    device_.acceptAtMost(std::string::npos);
    device_.failWrites(EINVAL);
    sent = link_.SendPacket("info\r");
    EXPECT_FALSE(sent);  // the exception becomes a failed packet
    EXPECT_EQ(sent.status, LinkStatus::IoError);
    EXPECT_FALSE(link_.deviceGone());
    device_.failWrites(EIO);
    sent = link_.SendPacket("info\r");
    EXPECT_EQ(sent.status, LinkStatus::Gone);
    EXPECT_TRUE(link_.deviceGone());
}

TEST_F(TransportTest, SendPacketDoesNotSendCommandBehindCutPrefix) {
    address("N7");
    // Cuts the four-byte prefix ":N7;" after ":N". The send must end there, or the command would
    // follow a broken address on the line.
    device_.acceptAtMost(2);
    EXPECT_FALSE(link_.SendPacket("info\r"));
    EXPECT_EQ(device_.written(), ":N");
}

TEST_F(TransportTest, SendPacketNameFillingWholeFieldStaysInsideIt) {
    // All 32 bytes are filled and no zero is left, so the length has to come from the field's
    // size. Code looking for a terminator would read on past the field; the expected line holds
    // exactly 32 times "x".
    std::memset(selection_.deviceName, 'x', sizeof selection_.deviceName);  // no terminator at all
    EXPECT_TRUE(link_.SendPacket("info\r"));
    EXPECT_EQ(device_.written(), ":" + std::string(32, 'x') + ";info\r");
}

// ---------------------------------------------------------------- RecvPacket

struct RecvCase {
    const char* name;
    const char* deviceName;
    std::string incoming;
    // The truth value of the result, which is separate from its status: a line meant for another
    // instrument is refused, yet its status is Ok because a whole line did arrive.
    bool accepted;
    // What the buffer holds afterwards, for refused lines as well.
    std::string line;
};

class RecvPacketCases : public TransportTest, public ::testing::WithParamInterface<RecvCase> {};

TEST_P(RecvPacketCases, CleansAndChecksTheLine) {
    const RecvCase& c = GetParam();
    address(c.deviceName);
    device_.feed(c.incoming);
    const LinkResult got = link_.RecvPacket(reply_);
    EXPECT_EQ(bool(got), c.accepted);
    EXPECT_EQ(got.status, LinkStatus::Ok) << "a complete line came, whoever it was for";
    EXPECT_EQ(replyText(), c.line);
    EXPECT_EQ(selection_.lastReceived, clock_.Now()) << "a complete line sets lastReceived";
}

// The selected name's prefix is looked for whole and cut off with everything before it. Failing
// that, a walk goes back from the first ";" over letters and digits and stops at the first other
// byte, which stays as the start of the line: "\xFF\xFEMODE;STOP\r" becomes "\xFEMODE;STOP\r", and
// ":unit-b2;MODE;STOP\r" becomes "-b2;MODE;STOP\r". If the walk stops at a zero byte, the text is
// empty. A line without ";" is not trimmed at all, so "\xFFOK\r" fails when a name is selected.
INSTANTIATE_TEST_SUITE_P(
    Transport, RecvPacketCases,
    ::testing::Values(
        RecvCase{"DirectLineUnchanged", "", "MODE;MANUAL\r", true, "MODE;MANUAL\r"},
        RecvCase{"OwnPrefixRemoved", "N7", ":N7;MODE;MANUAL\r", true, "MODE;MANUAL\r"},
        RecvCase{"ModemOkAcceptedUnchanged", "N7", "OK\r", true, "OK\r"},
        RecvCase{"OtherInstrumentRejected", "N7", ":N8;MODE;MANUAL\r", false, ":N8;MODE;MANUAL\r"},
        RecvCase{"PrefixCaseSensitive", "n7", ":N7;MODE\r", false, ":N7;MODE\r"},
        RecvCase{"LongerNameRejected", "N7", ":N77;MODE\r", false, ":N77;MODE\r"},
        RecvCase{"UnaddressedReplyRejected", "N7", "MODE;STOP\r", false, "MODE;STOP\r"},
        RecvCase{"NoiseBeforePrefixTrimmed", "N7", "\xFF\xFE:N7;MODE;STOP\r", true, "MODE;STOP\r"},
        RecvCase{"NoiseLettersBeforePrefixTrimmed", "N7", "zz\x80:N7;OK\r", true, "OK\r"},
        RecvCase{"ZeroByteNoiseBeforePrefixTrimmed", "N7", "\0:N7;MODE\r"s, true, "MODE\r"},
        RecvCase{"SingleNoiseByteBeforeDirectReplyKept", "", "\xFFMODE;STOP\r", true, "\xFFMODE;STOP\r"},
        RecvCase{"WalkStopsAtLastNonWordByte", "", "\xFF\xFEMODE;STOP\r", true, "\xFEMODE;STOP\r"},
        RecvCase{"HighBytesAreNotLetters", "", "\xFF\xE9MODE;STOP\r", true, "\xE9MODE;STOP\r"},
        RecvCase{"LineWithoutSemicolonUntouched", "", "\xFF\xFEOK\r", true, "\xFF\xFEOK\r"},
        RecvCase{"NoisyModemOkRejectedWhenAddressed", "N7", "\xFFOK\r", false, "\xFFOK\r"},
        RecvCase{"ZeroByteOnTheWalkEmptiesLine", "", "ab\0cd;x\r"s, true, ""},
        RecvCase{"ZeroByteAfterSemicolonCutsText", "", "ab;c\0d\r"s, true, "ab;c"},
        RecvCase{"LineFeedInsideDropped", "", "MO\nDE\n;1\r", true, "MODE;1\r"},
        // Names with characters the general walk stops at: the selected name's prefix is found whole.
        RecvCase{"DashedNameAccepted", "unit-a1", ":unit-a1;MODE;STOP\r", true, "MODE;STOP\r"},
        RecvCase{"NoiseBeforeDashedName", "unit-a1", "\xFF\xFE:unit-a1;MODE;STOP\r", true, "MODE;STOP\r"},
        RecvCase{"NoiseWithSemicolonBeforeName", "unit-a1", "x;\x80:unit-a1;OK\r", true, "OK\r"},
        RecvCase{"OtherDashedNameRejected", "unit-a1", ":unit-b2;MODE;STOP\r", false, "-b2;MODE;STOP\r"},
        RecvCase{"FullLineWithoutCr", "", std::string(8190, 'x'), true, std::string(8190, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// The first read ends at the CR and leaves the line feed in the device. The second read drops it,
// so the next line comes out as "X\r" and not "\nX\r".
TEST_F(TransportTest, RecvPacketKeepsLineFeedAfterCrForNextLine) {
    device_.feed("MODE;START\r\nX\r");
    ASSERT_TRUE(link_.RecvPacket(reply_));
    EXPECT_EQ(replyText(), "MODE;START\r");
    ASSERT_TRUE(link_.RecvPacket(reply_));
    EXPECT_EQ(replyText(), "X\r");
}

// A line counts as complete at 8190 characters even without a CR. Of the 8195 "y" the first call
// takes 8190, and the second gets the remaining five with the CR; nothing is thrown away.
TEST_F(TransportTest, RecvPacketCutsOverlongLineAndContinuesWithTheRest) {
    device_.feed(std::string(8195, 'y') + "\r");
    ASSERT_TRUE(link_.RecvPacket(reply_));
    EXPECT_EQ(std::strlen(reply_), kMaxLineChars);
    ASSERT_TRUE(link_.RecvPacket(reply_));
    EXPECT_EQ(replyText(), "yyyyy\r");
}

// The line has 13 bytes including its CR, hence 13 reads. Reading singly means nothing behind the
// CR is taken from the device before the next call asks for it.
TEST_F(TransportTest, RecvPacketReadsOneByteAtATime) {
    device_.feed("INFO;VRX-30C\r");
    ASSERT_TRUE(link_.RecvPacket(reply_));
    EXPECT_EQ(device_.readCalls(), 13);
}

struct FailCase {
    const char* name;
    std::string incoming;
    int faultAfter;  // errno thrown after the bytes; 0 = silence
    // Silence costs one full read time-out of 2000 ms; a device that reports an error costs no
    // waiting.
    unsigned waitedMs;
    LinkStatus status;
};

class RecvPacketFailures : public TransportTest, public ::testing::WithParamInterface<FailCase> {};

// Checks the returned result and the link's own state together, since status() and deviceGone()
// have to agree with what the call returned.
TEST_P(RecvPacketFailures, IncompleteLineFailsWithinTheTimeOut) {
    const FailCase& c = GetParam();
    // A marker value: if an incomplete line touched the stamp, 42 would be overwritten with the
    // clock's time.
    selection_.lastReceived = 42;
    device_.feed(c.incoming);
    if (c.faultAfter != 0) device_.unplug(c.faultAfter);
    const LinkResult got = link_.RecvPacket(reply_);
    EXPECT_FALSE(got);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(link_.status(), c.status);
    EXPECT_EQ(link_.deviceGone(), c.status == LinkStatus::Gone);
    EXPECT_EQ(clock_.slept(), c.waitedMs);
    EXPECT_EQ(selection_.lastReceived, 42) << "no complete line arrived";
}

// EIO, ENXIO and ENODEV all count as a vanished device, while EINVAL is a plain IoError. In
// "TruncatedLine" the eight bytes arrive at once and only the read for the ninth waits, so the
// total is 2000 ms and not a time-out per byte.
INSTANTIATE_TEST_SUITE_P(Transport, RecvPacketFailures,
                         ::testing::Values(FailCase{"Silence", "", 0, 2000, LinkStatus::Timeout},
                                           FailCase{"TruncatedLine", "MODE;MAN", 0, 2000, LinkStatus::Timeout},
                                           FailCase{"DeviceVanishesMidLine", "MODE;MAN", EIO, 0, LinkStatus::Gone},
                                           FailCase{"DeviceGoneBeforeAnyByte", "", ENXIO, 0, LinkStatus::Gone},
                                           FailCase{"AdapterPulledOut", "", ENODEV, 0, LinkStatus::Gone},
                                           FailCase{"OtherSystemFailure", "MO", EINVAL, 0, LinkStatus::IoError}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device found gone stays gone until the next open: nothing more is written or read, and no
// attempt, pause or retry waits on it.
TEST_F(TransportTest, ADeviceGoneEndsEveryExchangeAtOnce) {
    // A good exchange comes first, to show the link working. It accounts for one of the two lines
    // counted further down.
    device_.answer("mode\r", "MODE;MANUAL\r");
    ASSERT_TRUE(link_.Transact("mode\r", reply_, 3, nullptr));
    // Queues the error for the next read. The send of "info\r" therefore still succeeds, and it is
    // the wait for the reply that finds the device gone.
    device_.feedFault(EIO);
    const std::uint64_t slept = clock_.slept();
    const LinkResult lost = link_.Transact("info\r", reply_, 3, nullptr);
    EXPECT_EQ(lost.status, LinkStatus::Gone);
    EXPECT_EQ(device_.lines().size(), 2u) << "no second attempt";
    EXPECT_EQ(clock_.slept() - slept, 100u) << "only the pause before the first attempt";

    // Reads and bytes written so far; the calls that follow must leave both unchanged.
    const int reads = device_.readCalls();
    const std::size_t written = device_.written().size();
    // The braced list is evaluated completely, from left to right, before the loop body runs. All
    // six calls have been made by the time the first result is checked.
    for (LinkResult r : {link_.Transact("mode\r", reply_, 3, nullptr), link_.SendChecked("mode;STOP\r", 500),
                         link_.RadioConnect(), link_.RadioWake(), link_.SendPacket("info\r"), link_.RecvPacket(reply_)}) {
        EXPECT_FALSE(r);
        EXPECT_TRUE(r.gone());
    }
    EXPECT_EQ(device_.readCalls(), reads);
    EXPECT_EQ(device_.written().size(), written);
    // Still only the 100 ms from the exchange that lost the device: the six refused calls did not
    // even make the pause that precedes a command.
    EXPECT_EQ(clock_.slept() - slept, 100u);
    EXPECT_FALSE(link_.CheckDevice());

    ASSERT_TRUE(link_.OpenLink(1)) << "a new open is a new device";
    EXPECT_FALSE(link_.deviceGone());
    EXPECT_EQ(link_.status(), LinkStatus::Ok);
}

// The device asked between two exchanges: it hangs up once what it sent before has been read.
TEST_F(TransportTest, CheckDeviceSeesAHangUpWithoutAnExchange) {
    device_.feed("MODE;START\r");
    device_.unplug(EIO);
    EXPECT_TRUE(link_.CheckDevice());
    ASSERT_TRUE(link_.RecvPacket(reply_));
    // Taken before the second check, to show that asking after the device puts no bytes on the
    // line.
    const std::size_t written = device_.written().size();
    EXPECT_FALSE(link_.CheckDevice());
    EXPECT_TRUE(link_.deviceGone());
    EXPECT_EQ(link_.status(), LinkStatus::Gone);
    EXPECT_EQ(device_.written().size(), written);
}

struct DrainCase {
    const char* name;
    std::string waiting;
    // Counts complete lines only, and of those only the ones that start with an instrument keyword
    // once noise and prefix are off.
    int instrumentLines;
};

class DrainCases : public TransportTest, public ::testing::WithParamInterface<DrainCase> {};

// What waits is read away and its instrument lines counted; the line's time-outs are the link's
// again afterwards, and what comes next is read as it comes.
TEST_P(DrainCases, ReadsAwayWhatWaitsAndCountsTheInstrumentsLines) {
    const DrainCase& c = GetParam();
    address("n7");
    device_.feed(c.waiting);
    // The gap that ends the drain. Without it the line fed next would belong to what waits and be
    // read away too, and the RecvPacket at the end would find nothing.
    device_.feedSilence();
    device_.feed(":n7;MODE;STOP\r");
    const CPacketLink::Drained drained = link_.Drain(2000);
    // Every byte read counts, noise and half lines included, whereas instrumentLines counts just
    // what was recognised.
    EXPECT_EQ(drained.bytes, c.waiting.size());
    EXPECT_EQ(drained.instrumentLines, c.instrumentLines);
    EXPECT_EQ(device_.timeouts().readTotalConstantMs, kLinkTimeouts.readTotalConstantMs);
    EXPECT_EQ(device_.timeouts().readIntervalMs, kLinkTimeouts.readIntervalMs);
    ASSERT_TRUE(link_.RecvPacket(reply_));
    EXPECT_EQ(replyText(), "MODE;STOP\r");
}

// Lines without a prefix count even though n7 is selected. The modem's "OK" and "ERROR", a line of
// noise, a "RECORD" without its CR and a keyword in lower case do not.
INSTANTIATE_TEST_SUITE_P(
    Transport, DrainCases,
    ::testing::Values(DrainCase{"NothingWaits", "", 0},
                      DrainCase{"TheRestOfABatch", ":n7;RECORD;2026-06-15 10:00:00;C1:RA;1.5\r:n7;RECORD;2026-06-15 10:10:00;C1:RA;1.6\r", 2},
                      DrainCase{"NoiseBeforeALine", "\xFF\xFE:n7;DATA;2026-06-15 10:00:00\r\n", 1},
                      DrainCase{"DirectLines", "MODE;STOP\rTIME;2026-06-15 10:00:00\r", 2},
                      DrainCase{"ModemAnswersAndErrors", "OK\rOK\rERROR\r", 0},
                      DrainCase{"NoiseAndHalfALine", "\x80\x81\xFF;;\rRECORD;2026", 0},
                      DrainCase{"LowerCaseKeyword", "record;1\r", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Transact

TEST_F(TransportTest, TransactSkipsTheEcho) {
    address("N7");
    device_.answer(":N7;info\r", ":N7;info\r:N7;INFO;VRX-30C;1.2.3.4\r");
    ASSERT_TRUE(link_.Transact("info\r", reply_, 3, nullptr));
    EXPECT_EQ(replyText(), "INFO;VRX-30C;1.2.3.4\r");
    EXPECT_EQ(device_.lines().size(), 1u);
}

// The echo comparison minds letter case, unlike the confirmation in SendChecked. Only one attempt
// is allowed, so taking "MODE\r" for an echo would end in a time-out and a failed call.
TEST_F(TransportTest, TransactEchoMustMatchWholeCommand) {
    device_.answer("mode\r", "MODE\r");  // a reply in another case is no echo
    ASSERT_TRUE(link_.Transact("mode\r", reply_, 1, nullptr));
    EXPECT_EQ(replyText(), "MODE\r");
}

TEST_F(TransportTest, TransactAgainstSilenceTakesTheDocumentedTime) {
    EXPECT_FALSE(link_.Transact("info\r", reply_, 3, nullptr));
    EXPECT_EQ(device_.lines().size(), 3u);
    // 100 ms before the first attempt, then 2000 ms of silence and a 100 ms pause for each of the
    // three: 6400 ms. The pause is made after the last attempt as well.
    EXPECT_EQ(clock_.slept(), 100u + 3u * (2000u + 100u));
}

// The two answers to the same command are used up in turn, one for each send. A complete line from
// N8 fails the attempt without waiting out the 2000 ms, so only the pauses add up.
TEST_F(TransportTest, TransactOtherInstrumentCostsOneAttempt) {
    address("N7");
    device_.answer(":N7;mode\r", ":N8;MODE;STOP\r");
    device_.answer(":N7;mode\r", ":N7;MODE;START\r");
    ASSERT_TRUE(link_.Transact("mode\r", reply_, 3, nullptr));
    EXPECT_EQ(replyText(), "MODE;START\r");
    EXPECT_EQ(device_.lines().size(), 2u);
    EXPECT_EQ(clock_.slept(), 200u);  // first pause plus the pause after the rejected attempt
}

struct PrefixCase {
    const char* name;
    std::string prefix;
    bool result;
};

class TransactPrefix : public TransportTest, public ::testing::WithParamInterface<PrefixCase> {};

// The second answer is bait: a retry after a mismatch would fetch "MODE;START\r". Even when the
// prefix does not fit, the reply that was read stays in the buffer for the caller.
TEST_P(TransactPrefix, OneReplyDecidesWithoutRetry) {
    const PrefixCase& c = GetParam();
    device_.answer("mode\r", "MODE;STOP\r");
    device_.answer("mode\r", "MODE;START\r");
    EXPECT_EQ(bool(link_.Transact("mode\r", reply_, 3, c.prefix.c_str())), c.result);
    EXPECT_EQ(device_.lines().size(), 1u);
    EXPECT_EQ(replyText(), "MODE;STOP\r");
}

// The comparison is case-sensitive and needs the whole prefix: "MODE;STOP\rX" has 11 characters
// against a reply of 10 and fails. A prefix of 8192 characters is treated as if none had been
// asked for, so any reply passes.
INSTANTIATE_TEST_SUITE_P(Transport, TransactPrefix,
                         ::testing::Values(PrefixCase{"Matches", "MODE;", true},
                                           PrefixCase{"DoesNotMatch", "INFO;", false},
                                           PrefixCase{"EmptyMatchesAll", "", true},
                                           PrefixCase{"CaseSensitive", "mode;", false},
                                           PrefixCase{"LongerThanReply", "MODE;STOP\rX", false},
                                           PrefixCase{"OverlongCountsAsNone", std::string(8192, 'Q'), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportTest, TransactWithoutAttemptsSucceedsAtOnce) {
    // Without this marker an untouched buffer could pass for the empty reply expected below.
    reply_[0] = 'x';
    EXPECT_TRUE(link_.Transact("info\r", reply_, 0, "INFO"));
    EXPECT_EQ(replyText(), "");
    EXPECT_EQ(device_.written(), "");
    EXPECT_EQ(clock_.slept(), 0u);
}

// A failed write ends the call despite the three attempts allowed: no read follows, and only the
// pause before the first attempt has passed.
TEST_F(TransportTest, TransactStopsAtFailedSend) {
    device_.failWrites(EIO);
    EXPECT_FALSE(link_.Transact("info\r", reply_, 3, nullptr));
    EXPECT_EQ(device_.readCalls(), 0);
    EXPECT_EQ(clock_.slept(), 100u);
}

// The echo is no answer. The first attempt costs its 100 ms pause, 2000 ms of waiting behind the
// echo and another 100 ms pause; the second send is answered at once, which makes 2200 ms.
TEST_F(TransportTest, TransactRetriesAfterEchoWithoutReply) {
    device_.answer("info\r", "info\r");
    device_.answer("info\r", "INFO;X\r");
    ASSERT_TRUE(link_.Transact("info\r", reply_, 2, nullptr));
    EXPECT_EQ(replyText(), "INFO;X\r");
    EXPECT_EQ(clock_.slept(), 100u + 2000u + 100u);
}

// ---------------------------------------------------------------- SendChecked

struct CheckedCase {
    const char* name;
    std::vector<std::string> replies;  // what arrives after the command
    bool confirmed;
    unsigned waitedMs;  // beyond the first 100 ms pause
};

class SendCheckedCases : public TransportTest, public ::testing::WithParamInterface<CheckedCase> {};

// SendChecked looks at no more than two lines. If the first is not the confirmation, it waits the
// 500 ms it was given and reads once more.
TEST_P(SendCheckedCases, ConfirmationIgnoresLetterCase) {
    const CheckedCase& c = GetParam();
    // All replies go into a single answer, because a second one would be held back for a second
    // send of the command.
    std::string all;
    for (const std::string& r : c.replies) all += r;
    device_.answer("mode;START\r", all);
    EXPECT_EQ(bool(link_.SendChecked("mode;START\r", 500)), c.confirmed);
    EXPECT_EQ(clock_.slept(), 100u + c.waitedMs);
}

// After another line the cost is 500 ms, plus 2000 ms if nothing more comes. With no reply at all
// there is no second look, just the time-out and the 100 ms pause after the attempt. Bytes from
// 0x80 up in front of a confirmation are looked past; an ordinary letter such as "x" is not, and
// the line has to match to its end.
INSTANTIATE_TEST_SUITE_P(
    Transport, SendCheckedCases,
    ::testing::Values(CheckedCase{"UpperCaseConfirmation", {"MODE;START\r"}, true, 0},
                      CheckedCase{"LongerReplyIsNoConfirmation", {"MODE;START;1\r"}, false, 500 + 2000},
                      CheckedCase{"OtherLineThenConfirmation", {"DATA;1\r", "Mode;Start\r"}, true, 500},
                      CheckedCase{"OtherLineThenNothing", {"DATA;1\r"}, false, 500 + 2000},
                      CheckedCase{"OtherLineTwice", {"DATA;1\r", "DATA;2\r"}, false, 500},
                      CheckedCase{"ShortReply", {"MODE;\r"}, false, 500 + 2000},
                      // A direct line's confirmation has no prefix for the noise trim to find.
                      CheckedCase{"NoiseBeforeConfirmation", {"\x9A\xF3\x80MODE;START\r"}, true, 0},
                      CheckedCase{"NoiseBeforeLaterConfirmation", {"DATA;1\r", "\xFFMODE;START\r"}, true, 500},
                      CheckedCase{"LettersBeforeConfirmation", {"xMODE;START\r"}, false, 500 + 2000},
                      CheckedCase{"NoReply", {}, false, 2000 + 100}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- radio modem

struct RadioCase {
    const char* name;
    // Written into the destination line in hexadecimal without leading zeros: 0x1A becomes "1A"
    // and 0x00F0 becomes "F0". kDirectAddress is sent as "0".
    std::uint16_t address;
    std::string destinationLine;
    std::string escapeReply, destinationReply;
    bool connected;
};

class RadioConnectCases : public TransportTest, public ::testing::WithParamInterface<RadioCase> {};

// A name is selected, yet both modem lines must go out bare. The two lines are expected in every
// case, so a refused escape does not keep the destination line from being sent.
TEST_P(RadioConnectCases, NeedsOkAndExactlyOk) {
    const RadioCase& c = GetParam();
    address("n7");
    selection_.deviceAddress = c.address;
    device_.answer("+++", c.escapeReply);
    device_.answer(c.destinationLine, c.destinationReply);
    EXPECT_EQ(bool(link_.RadioConnect()), c.connected);
    ASSERT_EQ(device_.lines().size(), 2u);
    EXPECT_EQ(device_.lines()[0], "+++");
    EXPECT_EQ(device_.lines()[1], c.destinationLine);
}

// A complete line ends in CR (or is 8190 bytes long), so the destination part never sees exactly "OK":
// the link search counts on RadioConnect reporting false against a real modem.
INSTANTIATE_TEST_SUITE_P(
    Transport, RadioConnectCases,
    ::testing::Values(RadioCase{"OkWithCrFails", 0x1A, "ATFH,DT 1A,CN\r", "OK\r", "OK\r", false},
                      RadioCase{"DirectSendsZero", kDirectAddress, "ATFH,DT 0,CN\r", "OK\r", "OK\r", false},
                      RadioCase{"NoLeadingZeros", 0x00F0, "ATFH,DT F0,CN\r", "OK\r", "OK\r", false},
                      RadioCase{"EscapeRefused", 0x1A, "ATFH,DT 1A,CN\r", "ERROR\r", "OK\r", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The wake line carries the name, unlike the modem's other lines, and the bare "OK" is accepted
// although it has no prefix. Two lines after two calls show that a wrong answer is not retried.
TEST_F(TransportTest, RadioWakeIsAddressedAndWantsOk) {
    address("n7");
    device_.answer(":n7;+\r", "OK\r");
    EXPECT_TRUE(link_.RadioWake());
    device_.answer(":n7;+\r", ":n7;MODE;STOP\r");
    EXPECT_FALSE(link_.RadioWake());
    EXPECT_EQ(device_.lines(), (std::vector<std::string>{":n7;+\r", ":n7;+\r"}));
}

// A direct line's "OK" has no ";" for the noise trim, so noise in front of it must not fail the wake;
// anything but "OK" after the noise still does.
TEST_F(TransportTest, RadioWakeOnADirectLineLooksPastLineNoise) {
    device_.answer("+\r", "\x9A\xF3\x80\xFFOK\r");
    EXPECT_TRUE(link_.RadioWake());
    device_.answer("+\r", "\x9A\xF3NO\r");
    EXPECT_FALSE(link_.RadioWake());
    // The "x" comes first and is no line noise, so the skipping ends before it begins and the "OK"
    // behind it does not count.
    device_.answer("+\r", "x\x9AOK\r");
    EXPECT_FALSE(link_.RadioWake());
}

// ---------------------------------------------------------------- open, close, data log hand-over

TEST_F(TransportTest, OpenLinkAppliesTheLineSettings) {
    ScriptedDevice fresh;
    CPacketLink link(fresh, selection_, clock_);
    ASSERT_TRUE(link.OpenLink(4));
    ASSERT_EQ(fresh.openCalls().size(), 1u);
    const auto& call = fresh.openCalls()[0];
    EXPECT_EQ(call.portNo, 4);
    EXPECT_EQ(call.baud, 9600u);
    EXPECT_EQ(call.parity, ParityNone);
    EXPECT_EQ(call.dataBits, 8);
    EXPECT_EQ(call.stopBits, StopOne);
    EXPECT_EQ(call.flow, FlowNone);
    EXPECT_FALSE(call.overlapped);
    EXPECT_TRUE(fresh.dtr());
    EXPECT_EQ(fresh.timeouts().readIntervalMs, 100u);
    EXPECT_EQ(fresh.timeouts().readTotalPerByteMs, 0u);
    EXPECT_EQ(fresh.timeouts().readTotalConstantMs, 2000u);
    EXPECT_EQ(fresh.timeouts().writeTotalPerByteMs, 2u);
    EXPECT_EQ(fresh.timeouts().writeTotalConstantMs, 100u);
    link.CloseLink();
    EXPECT_FALSE(fresh.IsOpen());
    EXPECT_FALSE(fresh.dtr());
}

// Runs with both values of keepsDevice, each on a new device. Either way the port must read as
// closed afterwards, and openError() keeps the errno for the caller.
TEST_F(TransportTest, FailedOpenLinkLeavesNoHalfOpenPort) {
    for (bool keepsDevice : {false, true}) {
        ScriptedDevice fresh;
        fresh.failOpen(EBUSY, keepsDevice);
        CPacketLink link(fresh, selection_, clock_);
        EXPECT_FALSE(link.OpenLink(1));
        EXPECT_EQ(link.openError(), EBUSY);
        EXPECT_FALSE(fresh.IsOpen());
    }
}

// Here the open itself succeeds and only raising DTR fails, so OpenLink has to close the port
// again before it reports failure.
TEST_F(TransportTest, OpenLinkFailsWhenDtrRefused) {
    ScriptedDevice fresh;
    fresh.failModemControl(EIO);
    CPacketLink link(fresh, selection_, clock_);
    EXPECT_FALSE(link.OpenLink(1));
    EXPECT_FALSE(fresh.IsOpen());
}

TEST_F(TransportTest, CloseLinkOnVanishedDeviceStillCloses) {
    // Makes lowering DTR fail during the close. That error must neither escape from CloseLink nor
    // keep the port open.
    device_.failModemControl(EIO);
    link_.CloseLink();
    EXPECT_FALSE(device_.IsOpen());
}

TEST_F(TransportTest, RotatedDataLogAsksOnceForFullData) {
    // The limit is 10 bytes. "1;2;3" with its line end takes 7, and the second line would add 13
    // to make 20, so it is the one that rotates the log. The third line is no data and leaves the
    // count of requests at one.
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 10));
    int asked = 0;
    link_.logging = true;
    link_.onDataLogRotated = [&] { ++asked; };
    device_.feed("DATA;1;2;3\rDATA;4;5;6;7;8;9\rMODE;STOP\r");
    EXPECT_TRUE(link_.RecvPacket(reply_));
    EXPECT_EQ(asked, 0);  // 7 bytes: below the limit
    EXPECT_TRUE(link_.RecvPacket(reply_));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(link_.RecvPacket(reply_));
    EXPECT_EQ(asked, 1);
}

// The first line arrives while logging is off and must not turn up in the file. The second is
// stored without ":N7;" and "DATA;", and its CR becomes CR LF.
TEST_F(TransportTest, DataLogGetsLineWithoutPrefixOnlyWhenLogging) {
    address("N7");
    device_.feed(":N7;DATA;1\r:N7;DATA;2\r");
    EXPECT_TRUE(link_.RecvPacket(reply_));
    link_.logging = true;
    EXPECT_TRUE(link_.RecvPacket(reply_));
    std::string content;
    ASSERT_TRUE(readFile(dataPath("log.csv"), content));
    EXPECT_EQ(content, "2\r\n");
}

TEST_F(TransportTest, WaitsStampsAndTraceGoThroughTheClockAndLogsItWasHanded) {
    ASSERT_TRUE(settings().WriteInt("Log", "Debug", 1));
    // Far from the process clock, so a stamp or pause taken from the wrong one shows at once.
    FakeClock own(2000000000);  // 2033; the process clock is clock_, in 2026
    Logs ownLogs(&own);
    CPacketLink link(device_, selection_, own);
    // Has to come before the exchange, or the trace would go elsewhere and not carry this clock's
    // time.
    link.setLogs(ownLogs);
    device_.answer("mode\r", "MODE;STOP\r");
    ASSERT_TRUE(link.Transact("mode\r", reply_, 1, nullptr));
    EXPECT_EQ(own.slept(), 100u) << "the pause before the command";
    EXPECT_EQ(clock_.slept(), 0u);
    EXPECT_EQ(selection_.lastReceived, own.Now());
    std::string trace;
    ASSERT_TRUE(readFile(dataPath("viridex.log"), trace));
    const LocalTime sent = own.Local();  // nothing moved the clock after the pause
    const std::string stamp = cformat("%02d.%02d.%04d %02d:%02d:%02d.%03d", sent.day, sent.month, sent.year,
                                      sent.hour, sent.minute, sent.second, sent.millisecond);
    // rfind with position 0 tests whether the file starts with this text. The 5 is the length of
    // "mode\r", CR included.
    EXPECT_EQ(trace.rfind(stamp + " - SendPacket(5) [mode\r]", 0), 0u) << trace;
}

// ---------------------------------------------------------------- names on the wire

TEST(DeviceNames, ANameThatWouldSplitOrEndALineIsRefusedWhereItIsSet) {
    // A name goes on the wire between ":" and ";", so those two characters, quotes and control
    // characters including 0x7F are refused. Spaces, dashes and high bytes are allowed, up to 31
    // characters. The name with a zero byte is built with an explicit length, as the literal would
    // otherwise end at "a", which is usable.
    struct Case {
        std::string name;
        bool usable;
    };
    const Case cases[] = {
        {"", true}, {"unit-a1", true}, {"n7", true}, {std::string(31, 'a'), true}, {"Feld \xE9 2", true},
        {"a\rmode;STOP\r", false}, {"a\nb", false}, {"a\tb", false}, {"a\x7F", false}, {std::string("a\0b", 3), false},
        {"a;b", false}, {"a:b", false}, {"a\"b", false}, {std::string(32, 'a'), false},
    };
    for (const Case& c : cases) {
        InstrumentSelection selection;
        // A refused name must leave this one standing, so a failed call does not turn an addressed
        // link into a direct one.
        setField(selection.deviceName, "before");
        std::string why;
        EXPECT_EQ(setDeviceName(selection, c.name, why), c.usable) << c.name;
        EXPECT_EQ(why.empty(), c.usable) << c.name;
        EXPECT_EQ(fieldText(selection.deviceName), c.usable ? c.name : "before") << c.name;
        EXPECT_EQ(why.find_first_of("\r\n"), std::string::npos) << "a message of one line: " << why;
    }
    std::string why;
    InstrumentSelection selection;
    ASSERT_FALSE(setDeviceName(selection, "a\rmode;STOP\r", why));
    // The control characters appear as \x0D in the message, so a CR in the name can not break the
    // message into two lines.
    EXPECT_EQ(why, "The instrument name \"a\\x0Dmode;STOP\\x0D\" can not be used: it holds a control character.");
}

TEST_F(TransportTest, ANameSetAroundTheCheckSendsNothing) {
    // Sent as it stands, this name would give ":a\rmode;STOP;info\r": the CR ends the first line,
    // and "mode;STOP" begins a second one that nobody asked for. SendPacket therefore checks the
    // name again, and not even the ":" goes out.
    address("a\rmode;STOP");
    EXPECT_FALSE(link_.SendPacket("info\r"));
    EXPECT_EQ(device_.written(), "");
    EXPECT_TRUE(link_.SendPacket("+++")) << "the modem's own lines carry no name";
}

}  // namespace
}  // namespace vrx
