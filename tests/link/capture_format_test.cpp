// The capture file's lines: every byte written printably and read back the same, the event and
// header lines as documented, and a damaged or cut file told apart by its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/capture_format.h"

namespace vrx {
namespace {

using namespace std::string_literals;

const std::string kHeader = "vrx-capture 1 start=2026-01-01T12:00:00.000 unix=1767268800 program=vrxtool/1.0\n";

// A cut last line is no damage here, so callers that care check cutLine() themselves. The check is
// an EXPECT because gtest's fatal assertions cannot be used in a function that returns a value;
// after a failure the caller still gets whatever was read.
CaptureContent parsed(const std::string& text) {
    CaptureContent content;
    const auto damage = ParseCapture(text, content);
    EXPECT_FALSE(damage) << "line " << damage->line << ": " << damage->what << "\n" << text;
    return content;
}

TEST(CaptureFormat, EveryByteIsWrittenPrintablyAndReadBack) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    // Each byte alone (so blanks and backslashes stand at both ends too), then all in a row.
    std::vector<std::string> cases{all, " ", "  ", "\\", "\\x41", " a b "};
    for (int c = 0; c < 256; ++c) cases.push_back(std::string(1, char(c)));
    // No case may be empty: front() and back() below need at least one character, and the reader
    // refuses a received event without bytes.
    for (const std::string& bytes : cases) {
        const std::string text = EscapeCaptureBytes(bytes);
        // The loop variable is unsigned so that bytes from 0x80 up compare as 128 to 255; as a
        // signed char they would be negative, and the message would print them so.
        for (unsigned char c : text) ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << int(c) << " in " << text;
        // Blanks at the ends must be escaped, since a bare one could not be told from the blank
        // that separates the kind from the bytes. Blanks inside stay as they are: " a b " becomes
        // \x20a b\x20.
        EXPECT_NE(text.front(), ' ');
        EXPECT_NE(text.back(), ' ');
        std::string back, why;
        ASSERT_TRUE(UnescapeCaptureBytes(text, back, why)) << text << ": " << why;
        EXPECT_EQ(back, bytes) << text;
        // And through a whole event line and the file reader.
        const CaptureContent content = parsed(kHeader + CaptureEventLine(7, CaptureKind::Received, bytes));
        ASSERT_EQ(content.sessions.at(0).events.size(), 1u);
        EXPECT_EQ(content.sessions[0].events[0].data, bytes);
    }
}

TEST(CaptureFormat, LinesReadAsDocumented) {
    struct Case {
        std::uint64_t ms;
        CaptureKind kind;
        std::string data, line;
    };
    // Each row is checked both ways: the writer must give the line, and the reader must give back
    // the time, kind and bytes. The rows go into one session, so their times must not decrease, or
    // the reader would refuse the file. Milliseconds become seconds with exactly three decimals,
    // 12345 giving 12.345, and the seconds run on past a day: 86400123 gives 86400.123. A close
    // has no data and so no blank after its kind.
    const std::vector<Case> cases{
        {0, CaptureKind::Sent, "+++", "0.000 > +++\n"},
        {1, CaptureKind::Dtr, "on", "0.001 dtr on\n"},
        {5, CaptureKind::Open, "/dev/serial/by-id/usb-FTDI a", "0.005 open /dev/serial/by-id/usb-FTDI a\n"},
        {7, CaptureKind::Received, "a\tb\\c\x1B", "0.007 < a\\tb\\\\c\\x1B\n"},
        {40, CaptureKind::Received, "\xFF\xFE OK \r", "0.040 < \\xFF\\xFE OK \\r\n"},
        {41, CaptureKind::Received, " OK ", "0.041 < \\x20OK\\x20\n"},
        {2391, CaptureKind::Received, ":n7;INFO;VRX-30C;1.0.2.0;\"VX0001\"\r\n",
         "2.391 < :n7;INFO;VRX-30C;1.0.2.0;\"VX0001\"\\r\\n\n"},
        {9870, CaptureKind::Close, "", "9.870 close\n"},
        {12345, CaptureKind::Sent, ":n7;info\r", "12.345 > :n7;info\\r\n"},
        {86400123, CaptureKind::Error, "read: Input/output error (EIO)", "86400.123 error read: Input/output error (EIO)\n"},
    };
    std::string file = kHeader;
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureEventLine(c.ms, c.kind, c.data), c.line);
        file += c.line;
    }
    const CaptureContent content = parsed(file);
    ASSERT_EQ(content.sessions.size(), 1u);
    const CaptureSession& session = content.sessions[0];
    EXPECT_EQ(session.field("program"), "vrxtool/1.0");
    EXPECT_EQ(session.field("start"), "2026-01-01T12:00:00.000");
    EXPECT_EQ(session.field("unix"), "1767268800");
    ASSERT_EQ(session.events.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(session.events[i].ms, cases[i].ms) << i;
        EXPECT_EQ(session.events[i].kind, cases[i].kind) << i;
        EXPECT_EQ(session.events[i].data, cases[i].data) << i;
        EXPECT_EQ(session.events[i].line, i + 2) << i;
    }
    EXPECT_EQ(content.cutLine(), 0u);
}

TEST(CaptureFormat, HeaderCarriesItsFieldsWithBlanksEscaped) {
    // Blanks separate the header's fields, so the one inside the program's name has to be written
    // as \x20; left bare, "beta" would be read as a field without a value.
    const std::string header = CaptureHeaderLine({2026, 3, 7, 14, 5, 9, 250, 1772892309}, "viridex/1.0 beta");
    EXPECT_EQ(header, "vrx-capture 1 start=2026-03-07T14:05:09.250 unix=1772892309 program=viridex/1.0\\x20beta\n");
    EXPECT_TRUE(LooksLikeCapture(header));
    // This begins with the same letters as a real header, so comparing the bare prefix would not
    // be enough.
    EXPECT_FALSE(LooksLikeCapture("vrx-captured 1\n"));
    EXPECT_FALSE(LooksLikeCapture("Sensors\n"));
    EXPECT_EQ(parsed(header).sessions.at(0).field("program"), "viridex/1.0 beta");
}

TEST(CaptureFormat, SessionsCommentsAndWindowsLineEnds) {
    const std::string second = "vrx-capture 1 start=2026-01-02T08:00:00.000 unix=1767340800 program=viridex/1.0\n";
    const CaptureContent content = parsed(kHeader + "0.100 > mode\\r\n# the user's note: the cable was pulled here\n" +
                                          "0.200 < MODE;MANUAL\\r\r\n" + second + "0.050 > info\\r\n");
    ASSERT_EQ(content.sessions.size(), 2u);
    EXPECT_EQ(content.sessions[0].events.size(), 2u);
    EXPECT_EQ(content.sessions[0].events[1].data, "MODE;MANUAL\r");
    EXPECT_EQ(content.sessions[1].line, 5u);
    // Each session keeps its own time.
    EXPECT_EQ(content.sessions[1].events.at(0).ms, 50u);
    EXPECT_EQ(content.sessions[1].events[0].line, 6u);
}

TEST(CaptureFormat, ADamagedFileIsRefusedWithItsLine) {
    struct Case {
        std::string text;
        std::size_t line;
        std::string what;
    };
    // Apart from the empty file, every text here ends in a newline. That matters: an unfinished
    // last line is taken as a cut and not as damage. The third member is only a part of the
    // message, so the rest of the wording may change.
    const std::vector<Case> cases{
        {"", 1, "empty"},
        {"0.000 > info\\r\n", 1, "not a capture file"},
        {"vrx-capture 2 start=x\n0.000 > info\\r\n", 1, "version 2; this program reads version 1"},
        {"vrx-capture one\n", 1, "no format version"},
        {"vrx-capture 1 start\n", 1, "NAME=VALUE"},
        {kHeader + "0.000 > info\\r\n1.5 < OK\n", 3, "time in seconds"},
        {kHeader + "12 > info\n", 2, "time in seconds"},
        {kHeader + "0.000 says hello\n", 2, "no kind of event"},
        {kHeader + "0.000 > \n", 2, "without its bytes"},
        {kHeader + "0.000 <\n", 2, "without its bytes"},
        {kHeader + "0.000 close now\n", 2, "carries nothing"},
        {kHeader + "0.000 dtr maybe\n", 2, "\"on\" or \"off\""},
        {kHeader + "0.000 < OK\\q\n", 2, "unknown escape \\q"},
        {kHeader + "0.000 < OK\\x4\n", 2, "two hexadecimal digits"},
        {kHeader + "0.000 < OK\\\n", 2, "backslash ends the line"},
        {kHeader + "0.000 < OK\x01\n", 2, "0x01 stands unescaped"},
        {kHeader + "0.000 < caf\xC3\xA9\n", 2, "0xC3 stands unescaped"},
        {kHeader + "0.000 < a\rb\n", 2, "0x0D stands unescaped"},
        {kHeader + "2.000 > mode\\r\n1.999 < MODE;STOP\\r\n", 3, "time goes back (line 2 was later)"},
        {kHeader + "0.000 > mode\\r\n\n0.100 < MODE;STOP\\r\n", 3, "empty line"},
    };
    for (const Case& c : cases) {
        CaptureContent content;
        const auto damage = ParseCapture(c.text, content);
        // This has to be fatal, since the next checks dereference damage.
        ASSERT_TRUE(damage) << c.text;
        EXPECT_EQ(damage->line, c.line) << c.text;
        EXPECT_NE(damage->what.find(c.what), std::string::npos) << c.text << " -> " << damage->what;
    }
}

TEST(CaptureFormat, ACutFileReadsUpToTheCut) {
    const std::string body = kHeader + "0.100 > record;s;from;1980-01-01 00:00:01\\r\n0.200 < RECORD;S;2\\r\n";
    struct Case {
        std::string tail;
        std::size_t events;    // read before the cut
        std::string lastData;  // of the last event read
    };
    const std::vector<Case> cases{
        {"0.300 < RECORD;2026-01-01 00:30:00;C1:CO2", 3, "RECORD;2026-01-01 00:30:00;C1:CO2"},  // cut in the bytes
        {"0.300 < RECORD;\\x4", 2, "RECORD;S;2\r"},                                         // cut in an escape
        {"0.3", 2, "RECORD;S;2\r"},                                                           // cut in the time
        {"0.300 <", 2, "RECORD;S;2\r"},
    };
    for (const Case& c : cases) {
        const CaptureContent content = parsed(body + c.tail);
        ASSERT_EQ(content.sessions.size(), 1u);
        EXPECT_EQ(content.cutLine(), 4u) << c.tail;
        ASSERT_EQ(content.sessions[0].events.size(), c.events) << c.tail;
        EXPECT_EQ(content.sessions[0].events.back().data, c.lastData) << c.tail;
    }
    // Cut inside the very first line: a capture with nothing in it yet.
    for (const std::string cut : {"vrx-cap", "vrx-capture", "vrx-capture ", "vrx-capture 1 start=2026-01-0"}) {
        // Even a header cut within its tag gives one session, so the caller finds a session to
        // look at and not an error.
        const CaptureContent content = parsed(cut);
        ASSERT_EQ(content.sessions.size(), 1u) << cut;
        EXPECT_TRUE(content.sessions[0].events.empty()) << cut;
        EXPECT_EQ(content.cutLine(), 1u) << cut;
    }
    // A session its program left in the middle of a line, continued by the next session: the line
    // that does not read ends the first session.
    const CaptureContent continued = parsed(body + "0.300 < RECORD;\\x4\n" + kHeader + "0.010 > +++\n");
    // The unreadable line has its newline here, which by itself would be damage, as \x4 is in the
    // refusals above. The header that follows is what makes it the end of an interrupted session.
    ASSERT_EQ(continued.sessions.size(), 2u);
    EXPECT_EQ(continued.sessions[0].cutLine, 4u);
    EXPECT_EQ(continued.sessions[0].events.size(), 2u);
    EXPECT_EQ(continued.sessions[1].events.size(), 1u);
    // The cut is recorded in the first session only; the call on the whole content gives 0 because
    // the file's own last line is complete.
    EXPECT_EQ(continued.cutLine(), 0u);
}

}  // namespace
}  // namespace vrx
