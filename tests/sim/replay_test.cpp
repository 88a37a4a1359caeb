// The replay of a capture on the fake clock: the captured answers come for the program's lines with
// their delays (or at once), differences and the end of the capture are reported with its lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/capture_format.h"
#include "sim/replay.h"
#include "sim_fixture.h"

namespace vrx::sim::test {
namespace {

const std::string kHeader = "vrx-capture 1 start=2026-01-01T12:00:00.000 unix=1767268800 program=vrxtool/1.0\n";

// A direct line's link search and a record request, as a program captured them.
const std::string kSession = kHeader +
                             "0.034 open /dev/ttyUSB0\n"      // 2
                             "0.134 > +++\n"                  // 3
                             "0.150 < OK\\r\n"                // 4
                             "0.234 > ATFH,DT 0,CN\\r\n"      // 5
                             "0.260 < OK\\r\n"                // 6
                             "1.134 > +\\r\n"                 // 7
                             "1.334 < OK\\r\n"                // 8
                             "3.236 > mode\\r\n"              // 9
                             "3.286 < MODE;\n"                // 10: a line in two bursts
                             "3.386 < MANUAL\\r\n"            // 11
                             "4.000 > record;s;from;1980-01-01 00:00:01\\r\n"  // 12
                             "4.010 < RECORD;S;FROM;1980-01-01 00:00:01\\r\n"  // 13
                             "4.020 < RECORD;S;1\\r\n"                         // 14
                             "4.030 < RECORD;2026-01-01 00:30:00;C1:CO2o;410.4\\r\n"  // 15
                             "4.500 close\n";                                  // 16

CaptureContent capture(const std::string& text) {
    CaptureContent content;
    const auto damage = ParseCapture(text, content);
    EXPECT_FALSE(damage) << damage->line << ": " << damage->what;
    return content;
}

class ReplayTest : public SimTest {
protected:
    std::vector<std::string> reports;
    Replayer replayer(const std::string& text, bool fast) {
        return Replayer(capture(text), fast, [this](const std::string& what) { reports.push_back(what); });
    }
    std::string sendAndTake(Replayer& r, std::string_view line) {
        r.Receive(line);
        return r.Take(1 << 20);
    }
};

TEST_F(ReplayTest, AnswersEachLineWithTheCapturedBytesAfterTheirDelays) {
    Replayer r = replayer(kSession, false);
    EXPECT_EQ(r.capturedLines(), 5u);
    r.Receive("+++");
    EXPECT_EQ(r.Take(100), "") << "the modem answered 16 ms later";
    EXPECT_EQ(r.nextByteDelayMs(), 16u);
    clock.fake.Advance(15);
    EXPECT_EQ(r.Take(100), "");
    clock.fake.Advance(1);
    EXPECT_EQ(r.Take(100), "OK\r");
    EXPECT_EQ(r.pending(), 0u);

    // The program's timing is its own: the answer follows its line, wherever that falls.
    clock.fake.Advance(5000);
    r.Receive("ATFH,DT 0");
    r.Receive(",CN\r");
    clock.fake.Advance(26);
    EXPECT_EQ(r.Take(100), "OK\r");
    r.Receive("+\r");
    clock.fake.Advance(200);
    EXPECT_EQ(r.Take(100), "OK\r");

    // A reply that came in two bursts keeps the line's quiet gap between them.
    r.Receive("mode\r");
    clock.fake.Advance(50);
    EXPECT_EQ(r.Take(100), "MODE;");
    EXPECT_EQ(r.pending(), 7u);
    clock.fake.Advance(99);
    EXPECT_EQ(r.Take(100), "");
    clock.fake.Advance(1);
    EXPECT_EQ(r.Take(100), "MANUAL\r");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(r.linesAnswered(), 4u);
}

TEST_F(ReplayTest, FastAnswersAtOnceInTheCapturedOrder) {
    Replayer r = replayer(kSession, true);
    EXPECT_EQ(sendAndTake(r, "+++"), "OK\r");
    EXPECT_EQ(sendAndTake(r, "ATFH,DT 0,CN\r+\rmode\r"), "OK\rOK\rMODE;MANUAL\r");
    EXPECT_EQ(sendAndTake(r, "record;s;from;1980-01-01 00:00:01\r"),
              "RECORD;S;FROM;1980-01-01 00:00:01\rRECORD;S;1\rRECORD;2026-01-01 00:30:00;C1:CO2o;410.4\r");
    EXPECT_EQ(r.Summary(), "5 of the capture's 5 lines answered, 0 of them differed");
}

TEST_F(ReplayTest, ALineThatDiffersIsReportedWithTheCaptureLineAndStillAnswered) {
    Replayer r = replayer(kSession, true);
    sendAndTake(r, "+++");
    EXPECT_EQ(sendAndTake(r, "ATFH,DT 1A,CN\r"), "OK\r");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "capture line 5: the program sent \"ATFH,DT 1A,CN\\r\", the capture has \"ATFH,DT 0,CN\\r\"");
    EXPECT_EQ(r.linesDiffering(), 1u);
}

TEST_F(ReplayTest, PastTheEndTheLineIsSilentAndSaysSoOnce) {
    Replayer r = replayer(kSession, true);
    for (const char* line : {"+++", "ATFH,DT 0,CN\r", "+\r", "mode\r", "record;s;from;1980-01-01 00:00:01\r"}) sendAndTake(r, line);
    EXPECT_EQ(sendAndTake(r, "record;time\r"), "");
    EXPECT_EQ(sendAndTake(r, "mode\r"), "");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "capture line 16: the capture ends here; the line stays silent from now on (the program sent "
                          "\"record;time\\r\")");
    EXPECT_EQ(r.Summary(), "5 of the capture's 5 lines answered, 0 of them differed, 2 unanswered after its end");
}

TEST_F(ReplayTest, ACutCaptureReplaysUpToTheCut) {
    // Cut in the middle of the record line: what came of it comes, then nothing.
    const std::string cut = kSession.substr(0, kSession.find("C1:CO2o"));
    Replayer r = replayer(cut, true);
    for (const char* line : {"+++", "ATFH,DT 0,CN\r", "+\r", "mode\r"}) sendAndTake(r, line);
    EXPECT_EQ(sendAndTake(r, "record;s;from;1980-01-01 00:00:01\r"),
              "RECORD;S;FROM;1980-01-01 00:00:01\rRECORD;S;1\rRECORD;2026-01-01 00:30:00;");
    EXPECT_EQ(sendAndTake(r, "record;s;from;1980-01-01 00:00:01\r"), "");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "capture line 15: the capture was cut here; the line stays silent from now on (the program "
                          "sent \"record;s;from;1980-01-01 00:00:01\\r\")");
}

TEST_F(ReplayTest, SessionsFollowOneAnotherAndWhatCameUnaskedIsPlayedFromTheStart) {
    const std::string text = kHeader + "0.000 < DATA;unasked\\r\n0.200 > mode\\r\n0.300 < MODE;STOP\\r\n" + kHeader +
                             "5.000 > mode\\r\n5.100 < MODE;START\\r\n";
    Replayer r = replayer(text, false);
    EXPECT_EQ(r.Take(100), "DATA;unasked\r");
    r.Receive("mode\r");
    clock.fake.Advance(100);
    EXPECT_EQ(r.Take(100), "MODE;STOP\r");
    r.Receive("mode\r");
    clock.fake.Advance(100);
    EXPECT_EQ(r.Take(100), "MODE;START\r");
    // A line the program left when nobody listened is lost, as on a serial line.
    r.DiscardOutput();
    EXPECT_EQ(r.pending(), 0u);
}

}  // namespace
}  // namespace vrx::sim::test
