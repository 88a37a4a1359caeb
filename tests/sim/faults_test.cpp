/*
 * Puts an Endpoint between the PC's bytes and a RadioModem with one simulated instrument, and
 * checks what comes out under each fault set in FaultOptions. Bytes go in through Receive, which
 * produces the reply, and come out through Take, which hands over what is due at that moment.
 * Random faults are tied to a seed and timed ones to a fake clock that the tests advance, so
 * results repeat exactly. Nearly all checks use the query "mode", whose 12-byte reply makes lost,
 * added or late bytes easy to count.
 */
#include "sim/endpoint.h"
#include "sim_fixture.h"

namespace vrx::sim::test {
namespace {

class Faults : public SimTest {
protected:
    RadioModem modem{{quickOptions()}};
    // The limit of 1 << 20 bytes is far above a reply's length here, so one Take returns whatever
    // is due. Under silence or a pulled cable that is an empty string.
    std::string ask(Endpoint& line, std::string_view bytes) {
        line.Receive(bytes);
        return line.Take(1 << 20);
    }
};

TEST_F(Faults, CleanLineAnswersEachLine) {
    Endpoint line(modem, {});
    EXPECT_EQ(ask(line, "mode\r"), "MODE;MANUAL\r");
    // LF from the PC is ignored, lines may come in pieces, and "+++" needs no CR.
    EXPECT_EQ(ask(line, "mo"), "");
    EXPECT_EQ(ask(line, "de\n\r"), "MODE;MANUAL\r");
    EXPECT_EQ(ask(line, "+++"), "OK\r");
    // CN ends command mode, so the "+" after it already goes to the instrument, which answers OK
    // as well. Both replies come out of one call, in order.
    EXPECT_EQ(ask(line, "ATFH,DT 0,CN\r+\r"), "OK\rOK\r");
}

TEST_F(Faults, OverlongLinesAreDroppedAsNoise) {
    Endpoint line(modem, {});
    // The 9000 bytes run straight into the first "mode", so both form one line that is dropped
    // without even an ERROR. Only the second "mode" is answered.
    EXPECT_EQ(ask(line, std::string(9000, 'x') + "mode\rmode\r"), "MODE;MANUAL\r");
}

TEST_F(Faults, LineFeedAfterEveryCarriageReturn) {
    FaultOptions f;
    f.lineFeed = true;
    Endpoint line(modem, f);
    EXPECT_EQ(ask(line, "record;s;from;1980-01-01 00:00:01\r"), "RECORD;S;FROM;1980-01-01 00:00:01\r\nRECORD;S;Empty\r\n");
}

TEST_F(Faults, NoiseBytesPrecedeEveryReply) {
    FaultOptions f;
    f.noiseBytes = 3;
    Endpoint line(modem, f);
    for (int i = 0; i < 20; ++i) {
        std::string reply = ask(line, "mode\r");
        ASSERT_EQ(reply.size(), 3 + 12u);
        // The cast matters where char is signed: a byte of 0x80 or more would compare as negative.
        // The high bit keeps noise apart from the ASCII reply.
        for (int b = 0; b < 3; ++b) EXPECT_GE(static_cast<unsigned char>(reply[std::size_t(b)]), 0x80);
        EXPECT_EQ(reply.substr(3), "MODE;MANUAL\r");
    }
}

// Maps 64 queries to 'x' for a reply and '-' for a dropped one. A new Endpoint per call starts the
// random sequence at the seed again, although the modem is shared.
std::string dropPattern(RadioModem& modem, std::uint64_t seed) {
    FaultOptions f;
    f.dropProbability = 0.5;
    f.seed = seed;
    Endpoint line(modem, f);
    std::string pattern;
    for (int i = 0; i < 64; ++i) {
        line.Receive("mode\r");
        pattern += line.Take(100).empty() ? '-' : 'x';
    }
    return pattern;
}

TEST_F(Faults, DroppedRepliesFollowTheSeed) {
    std::string a = dropPattern(modem, 7);
    EXPECT_EQ(a, dropPattern(modem, 7));
    EXPECT_NE(a, dropPattern(modem, 8));
    EXPECT_NE(a.find('-'), std::string::npos);
    EXPECT_NE(a.find('x'), std::string::npos);
    FaultOptions always;
    always.dropProbability = 1.0;
    Endpoint line(modem, always);
    EXPECT_EQ(ask(line, "mode\r"), "");
}

// Bytes toward the PC lost or spoiled at a rate, the same for the same seed; the PC's bytes and the
// replies' count are untouched.
TEST_F(Faults, BytesAreLostOrSpoiledAtTheirRate) {
    struct Case {
        double drop, flip;
    };
    for (const Case c : {Case{0.01, 0}, Case{0, 0.01}, Case{0.02, 0.02}}) {
        SCOPED_TRACE(std::to_string(c.drop) + " " + std::to_string(c.flip));
        auto run = [&](std::uint64_t seed) {
            FaultOptions f;
            f.byteDropRate = c.drop;
            f.byteFlipRate = c.flip;
            f.seed = seed;
            Endpoint line(modem, f);
            std::string all;
            for (int i = 0; i < 2000; ++i) all += ask(line, "mode\r");
            return all;
        };
        const std::string clean(2000 * 12, ' ');
        const std::string got = run(3);
        EXPECT_EQ(got, run(3));
        EXPECT_NE(got, run(4));
        // Of 24000 bytes a rate of 0.01 should lose about 240; the tolerance of 0.004 allows 96
        // either way. Only the size of the reference string counts, not its content.
        const double lost = 1.0 - double(got.size()) / double(clean.size());
        EXPECT_NEAR(lost, c.drop, 0.004);
        // Comparing by position works only when no byte is lost, since a single gap would shift
        // all that follow against the 12-byte pattern.
        if (c.drop == 0) {
            std::size_t spoiled = 0;
            for (std::size_t i = 0; i < got.size(); ++i) spoiled += got[i] != "MODE;MANUAL\r"[i % 12];
            EXPECT_NEAR(double(spoiled) / double(got.size()), c.flip, 0.004);
        }
    }
}

TEST_F(Faults, SilentAfterPowerUp) {
    FaultOptions f;
    f.silenceMs = 3000;
    Endpoint line(modem, f);
    EXPECT_EQ(ask(line, "mode\r"), "");
    clock.fake.Advance(2999);
    EXPECT_EQ(ask(line, "mode\r"), "");
    clock.fake.Advance(1);
    // Exactly one reply shows that the two lines sent during the silence were lost, not held back.
    EXPECT_EQ(ask(line, "mode\r"), "MODE;MANUAL\r");
    EXPECT_EQ(ask(line, "mode\r"), "MODE;MANUAL\r") << "without --silence-every only once";
}

TEST_F(Faults, SilentAgainAfterEveryFewLines) {
    FaultOptions f;
    f.silenceMs = 500;
    f.silenceEveryLines = 2;
    Endpoint line(modem, f);
    clock.fake.Advance(500);
    EXPECT_EQ(ask(line, "mode\r"), "MODE;MANUAL\r");
    EXPECT_EQ(ask(line, "mode\r"), "MODE;MANUAL\r");
    // Two answered lines start the next 500 ms of silence, which swallows the third.
    EXPECT_EQ(ask(line, "mode\r"), "");
    clock.fake.Advance(500);
    EXPECT_EQ(ask(line, "mode\r"), "MODE;MANUAL\r");
}

TEST_F(Faults, CablePulledAfterTheReplyToLineN) {
    FaultOptions f;
    f.pullAfterLines = 2;
    Endpoint line(modem, f);
    EXPECT_EQ(ask(line, "mode\r"), "MODE;MANUAL\r");
    // Receive and Take are called apart here to look at pulled() while the reply is still queued;
    // taking its last byte is what completes the pull.
    line.Receive("mode\r");
    EXPECT_FALSE(line.pulled()) << "the reply is still on its way";
    EXPECT_EQ(line.Take(100), "MODE;MANUAL\r");
    EXPECT_TRUE(line.pulled());
    EXPECT_EQ(ask(line, "mode\r"), "");
}

TEST_F(Faults, PullingAtOnceLosesWhatWasQueued) {
    Endpoint line(modem, {});
    line.Receive("mode\r");
    line.Pull();
    EXPECT_TRUE(line.pulled());
    EXPECT_EQ(line.pending(), 0u);
}

TEST_F(Faults, PacingReleasesBytesAtNineThousandSixHundredBaud) {
    FaultOptions f;
    f.pacing = true;
    Endpoint line(modem, f);
    line.Receive("mode\r");
    EXPECT_EQ(line.Take(100), "");
    // A byte takes 10 bits at 9600 baud, about 1.04 ms, so the wait is rounded up to 2 ms; after 1
    // ms nothing would be due yet.
    EXPECT_EQ(line.nextByteDelayMs(), 2u);
    clock.fake.Advance(5);  // 4.8 byte times
    EXPECT_EQ(line.Take(100), "MODE");
    clock.fake.Advance(100);
    EXPECT_EQ(line.Take(100), ";MANUAL\r");
    EXPECT_EQ(line.nextByteDelayMs(), 0u);
}

}  // namespace
}  // namespace vrx::sim::test
