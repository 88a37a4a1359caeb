/*
 * Checks the line decoder against exact expected values: short instrument lines go in, and the
 * return value, the cursor, the record and the status block are compared. asRecord passes no
 * status block, so a line must stop at a carriage return to be accepted; asStatus passes one, and
 * the line must be used up. Within a test the fixture's record and status carry over from line to
 * line, which the alarm counts rely on, so tests that need a clean start assign an empty one in
 * between. Tables of cases cover rejected lines, chamber keywords and number texts.
 */
#include "project/line_decoder.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "full_record_line.h"
#include "records/record_cells.h"
#include "records/vocabulary.h"
#include "project_fixture.h"
#include "test_support.h"

namespace vrx {
namespace {

using test::recordLine;

// googletest builds a new fixture for each test and each table case, so all of them start with an
// empty record, status block and parameter set, and with no input tied to a sensor.
class LineDecoderTest : public ::testing::Test {
protected:
    test::TestReferences refs;
    ProjectParams params{};
    DataRecord r{};
    DeviceStatus status{};

    // Returns 1 for an accepted line and 0 for a rejected one. The cursor is local and lost on
    // return; a test that needs it calls decodeLine itself.
    int asRecord(const std::string& line) {
        std::string_view text = line;
        return decodeLine(params, &refs, r, text, nullptr);
    }
    int asStatus(const std::string& line) {
        std::string_view text = line;
        return decodeLine(params, &refs, r, text, &status);
    }
    // Both indices count from zero while the line counts chambers from one: "C1:RA" is read back
    // as cell(0, 7).
    double cell(int chamber, int position) const { return r.chamber[chamber].cell[position].value; }
    std::int32_t flag(int keyword) const { return *flagAddress(r, keyword); }
};

TEST_F(LineDecoderTest, RecordLinesEndAtCarriageReturnStatusLinesAreUsedUp) {
    const std::string record = "2026-03-01 12:30:15;C1:RA;5.5;S3;1.25\r";
    EXPECT_EQ(asRecord(record), 1);
    EXPECT_EQ(r.time.year, 2026);
    EXPECT_EQ(r.time.month, 3);
    EXPECT_EQ(r.time.day, 1);
    EXPECT_EQ(r.time.hour, 12);
    EXPECT_EQ(r.time.minute, 30);
    EXPECT_EQ(r.time.second, 15);
    EXPECT_DOUBLE_EQ(cell(0, 7), 5.5);
    EXPECT_DOUBLE_EQ(r.slot[2].value, 1.25);
    // The same text that was accepted as a record fails in status mode, so the mode alone decides
    // how a line has to end.
    EXPECT_EQ(asStatus(record), 0) << "a status line must be used up, the CR is left over";

    const std::string statusLine = "2026-03-01 12:30:15;S1;2.5;MODE;MANUAL";
    EXPECT_EQ(asStatus(statusLine), 1);
    EXPECT_EQ(status.mode, ModeManual);
    EXPECT_EQ(asRecord(statusLine), 0) << "a record must stop at a CR";
    EXPECT_EQ(asRecord("2026-03-01 12:30:15;S1;2.5"), 0);
}

TEST_F(LineDecoderTest, CursorIsLeftAfterTheLastFieldRead) {
    // The carriage return is not consumed: the view still begins with it afterwards, and what
    // follows it is left alone.
    const std::string line = "2026-03-01 12:30:15;S1;2.5\rrest";
    std::string_view text = line;
    EXPECT_EQ(decodeLine(params, &refs, r, text, nullptr), 1);
    EXPECT_EQ(text, "\rrest");
}

TEST_F(LineDecoderTest, FullRecordLineFillsEveryCell) {
    ASSERT_EQ(asRecord(test::fullRecordLine()), 1);
    EXPECT_DOUBLE_EQ(cell(0, 0), 100.0);            // C1 CO2o
    // With variant 0 the values have at most three decimals, so printing them loses nothing: this
    // one is 492.625, and input 23 below is 8.25.
    EXPECT_DOUBLE_EQ(cell(3, 13), 400 + 7.125 * 13);  // C4 SC
    EXPECT_DOUBLE_EQ(r.slot[22].value, 0.5 * 23 - 3.25);
    // The helper writes (index + variant) % 2, so for variant 0 the last flag, 16, is 0 and its
    // neighbour 15 is 1.
    EXPECT_EQ(r.flag[16], 0);
    EXPECT_EQ(r.flag[15], 1);
}

struct RejectCase {
    const char* name;
    const char* line;
};

class LineDecoderRejects : public LineDecoderTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(LineDecoderRejects, RecordIsRejected) { EXPECT_EQ(asRecord(GetParam().line), 0) << GetParam().line; }

// The faults range from the time stamp to the field letters and values. The text in TextTooLong
// has 64 characters, one more than the longest that is accepted, and it is refused although a
// record line would not store it.
INSTANTIATE_TEST_SUITE_P(
    Faults, LineDecoderRejects,
    ::testing::Values(
        RejectCase{"TwoDigitChamber", "2026-03-01 12:30:15;C12:RA;1.0\r"},
        RejectCase{"SlashInDate", "2026/03/01 12:30:15;S1;1\r"},
        RejectCase{"TInsteadOfBlank", "2026-03-01T12:30:15;S1;1\r"},
        RejectCase{"DotInTime", "2026-03-01 12.30:15;S1;1\r"},
        RejectCase{"MissingSecond", "2026-03-01 12:30:;S1;1\r"},
        RejectCase{"UnknownLetter", "2026-03-01 12:30:15;Q:X;1\r"},
        RejectCase{"LetterWithoutNext", "2026-03-01 12:30:15;S"},
        RejectCase{"FlagWithoutSemicolon", "2026-03-01 12:30:15;F:GA\r"},
        RejectCase{"NothingAfterSemicolon", "2026-03-01 12:30:15;F:GA;"},
        RejectCase{"ChamberWithoutColon", "2026-03-01 12:30:15;C1RA;1\r"},
        RejectCase{"ValueMissing", "2026-03-01 12:30:15;C1:RA;;S1;1\r"},
        RejectCase{"Infinity", "2026-03-01 12:30:15;S1;inf\r"},
        RejectCase{"NotANumber", "2026-03-01 12:30:15;S1;nan\r"},
        RejectCase{"Hexadecimal", "2026-03-01 12:30:15;S1;0x1A\r"},
        RejectCase{"DecimalComma", "2026-03-01 12:30:15;S1;1,5\r"},
        RejectCase{"MNotMode", "2026-03-01 12:30:15;MX\r"},
        RejectCase{"ModeWithoutKeyword", "2026-03-01 12:30:15;MODE;"},
        RejectCase{"QuoteNotClosed", "2026-03-01 12:30:15;X:GA;\"abc\r"},
        RejectCase{"TextTooLong",
                   "2026-03-01 12:30:15;X:GA;\"0123456789012345678901234567890123456789012345678901234567890123\";S1;1\r"},
        RejectCase{"ChamberStateWithoutNumber", "2026-03-01 12:30:15;CH;;OPEN"},
        RejectCase{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineDecoderTest, NulEndsTheTextLikeAStringEnd) {
    // The length 42 is needed: 19 for the stamp, 7 and 10 for the two fields, 1 for the NUL and 5
    // for the rest. Without it the string would end at the NUL and the test would show nothing.
    const std::string line("2026-03-01 12:30:15;S1;2.5;MODE;STOP\0;S2;7", 42);
    EXPECT_EQ(asStatus(line), 1);
    EXPECT_EQ(status.mode, ModeStop);
    EXPECT_EQ(r.slot[1].value, 0.0);
}

// Fields are stored as they are read and not taken back, so a return value of 0 does not mean that
// the record is unchanged.
TEST_F(LineDecoderTest, RejectedLineKeepsTheFieldsBeforeTheFault) {
    EXPECT_EQ(asRecord("2026-03-01 12:30:15;S1;2.5;S2;x\r"), 0);
    EXPECT_DOUBLE_EQ(r.slot[0].value, 2.5);
}

TEST_F(LineDecoderTest, TimeStampIsCutToTheFieldWidths) {
    // No range check is made on the stamp. The year keeps 16 bits, so 70000 becomes 4464, and the
    // month 8 bits, so 300 becomes 44; hour 25 and second 99 fit and stay.
    ASSERT_EQ(asRecord("70000-300-2 25:61:99;S1;1\r"), 1);
    EXPECT_EQ(r.time.year, std::uint16_t(70000));
    EXPECT_EQ(r.time.month, std::uint8_t(300));
    EXPECT_EQ(r.time.hour, 25);
    EXPECT_EQ(r.time.second, 99);
    EXPECT_EQ(r.time.reserved, 0);
    EXPECT_EQ(asStatus("2026-03-01 12:30:15"), 1) << "nothing is required after the seconds";
}

struct KeywordCase {
    const char* keyword;
    int position;
};

class ChamberKeywords : public LineDecoderTest, public ::testing::WithParamInterface<KeywordCase> {};

// A table entry matches when the field text begins with it. Where two entries fit, the longer one
// must win: "CO2c2" goes to position 10 and not to 1, where "CO2c" belongs.
TEST_P(ChamberKeywords, PrefixRuleFindsTheCell) {
    const std::string line = recordLine(std::string(";C3:") + GetParam().keyword + ";42.5");
    ASSERT_EQ(asRecord(line), 1);
    // All positions are checked, so a value stored in a second cell is noticed. A position of -1
    // equals none of them: the line is accepted, but every cell must stay zero.
    for (int position = 0; position < kChamberColumns; ++position) {
        EXPECT_EQ(cell(2, position), position == GetParam().position ? 42.5 : 0.0) << GetParam().keyword << " " << position;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChamberKeywords,
    ::testing::Values(KeywordCase{"CO2o", 0}, KeywordCase{"CO2c", 1}, KeywordCase{"AF", 2}, KeywordCase{"H", 3},
                      KeywordCase{"TR", 4}, KeywordCase{"DRSP", 5}, KeywordCase{"RSP", 5}, KeywordCase{"PRSP", 6},
                      KeywordCase{"BPHS", 7}, KeywordCase{"RA", 7}, KeywordCase{"EX", 8}, KeywordCase{"TRSP", 9},
                      KeywordCase{"CO2c2", 10}, KeywordCase{"CO2o2", 11}, KeywordCase{"VCD", 12},
                      KeywordCase{"SC", 13},
                      // a field text that begins with an entry is that entry
                      KeywordCase{"CO2c2x", 10}, KeywordCase{"Habs", 3}, KeywordCase{"RAW", 7},
                      // no entry is a prefix: nothing stored
                      KeywordCase{"CO2", -1}, KeywordCase{"XY", -1}));

TEST_F(LineDecoderTest, LastOfTwoKeywordsForOneCellWins) {
    ASSERT_EQ(asRecord(recordLine(";C1:RA;1.5;C1:BPHS;2.5;C1:DRSP;3;C1:RSP;4")), 1);
    EXPECT_DOUBLE_EQ(cell(0, 7), 2.5);
    EXPECT_DOUBLE_EQ(cell(0, 5), 4.0);
}

// The copy is made at the moment the small photo respiration is read, so the order of the two
// fields decides the result.
TEST_F(LineDecoderTest, SmallPhotoRespirationCopiesDarkIntoTotalRespiration) {
    ASSERT_EQ(asRecord(recordLine(";C2:DRSP;1.7;C2:PRSP;0.005")), 1);
    EXPECT_DOUBLE_EQ(cell(1, 9), 1.7);
    EXPECT_DOUBLE_EQ(cell(1, 6), 0.005);

    // Without the reset, the total of 1.7 from the line before would still be there and hide a
    // missing or wrong copy.
    r = DataRecord{};
    ASSERT_EQ(asRecord(recordLine(";C2:PRSP;0.005;C2:DRSP;1.7")), 1);
    EXPECT_DOUBLE_EQ(cell(1, 9), 0.0) << "the copy takes the dark respiration read so far";

    r = DataRecord{};
    ASSERT_EQ(asRecord(recordLine(";C2:DRSP;1.7;C2:PRSP;0.5")), 1);
    EXPECT_DOUBLE_EQ(cell(1, 9), 0.0) << "a real photo respiration copies nothing";
}

TEST_F(LineDecoderTest, ChamberBeyondFourIsSkipped) {
    // The values of chambers 5 and 0 are read and dropped. S1 behind them shows that decoding goes
    // on at the right place.
    ASSERT_EQ(asRecord(recordLine(";C5:RA;1.5;C0:RA;2;S1;3")), 1);
    for (int c = 0; c < kChambers; ++c) EXPECT_EQ(cell(c, 7), 0.0);
    EXPECT_DOUBLE_EQ(r.slot[0].value, 3.0);
}

TEST_F(LineDecoderTest, InputSlotsOutsideOneToTwentyThreeAreSkipped) {
    ASSERT_EQ(asRecord(recordLine(";S24;5.0;S0;6;S23;7")), 1);
    EXPECT_DOUBLE_EQ(r.slot[22].value, 7.0);
    for (int k = 0; k < 22; ++k) EXPECT_EQ(r.slot[k].value, 0.0) << k;
}

TEST_F(LineDecoderTest, SlotThirteenIsCalibratedByItsSensorPolynomial) {
    ASSERT_EQ(asRecord(recordLine(";S14;2.0")), 1);
    EXPECT_DOUBLE_EQ(r.slot[13].value, 2.0) << "without the sensor the reading is kept";

    // The link between input and sensor is the name, so both sides must carry the same text. With
    // the coefficients 1 and 2 a reading of 2.0 becomes 1 + 2 * 2 = 5.
    setField(params.slotId[13], "RTH/SMTE/VWC C1");
    refs.addSensor("RTH/SMTE/VWC C1", 2, 0, 100, {1, 2, 0, 0, 0, 0});
    ASSERT_EQ(asRecord(recordLine(";S14;2.0")), 1);
    EXPECT_DOUBLE_EQ(r.slot[13].value, 5.0);

    // Blanks out the first definition, so that the name leads to the sensor added next and not to
    // the old coefficients.
    refs.sensors.back() = SensorDef{};
    refs.addSensor("RTH/SMTE/VWC C1", 2, 0, 100, {0.5, -1, 0.25, 2, -0.5, 0.125});
    ASSERT_EQ(asRecord(recordLine(";S14;3.0;S15;3.0")), 1);
    // All six coefficients take part here; for a reading of 3 the sum is 43.625.
    EXPECT_DOUBLE_EQ(r.slot[13].value, 0.5 - 3 + 0.25 * 9 + 2 * 27 - 0.5 * 81 + 0.125 * 243);
    EXPECT_DOUBLE_EQ(r.slot[14].value, 3.0) << "only slot 13 is calibrated";

    // Clears the calibrated value from the line before, so that the zero checked below proves
    // nothing was stored. The fifth power of 1e100 is far beyond a double.
    r = DataRecord{};
    EXPECT_EQ(asRecord(recordLine(";S14;1e100")), 0) << "a calibrated value beyond a double is no reading";
    EXPECT_EQ(r.slot[13].value, 0.0);
}

TEST_F(LineDecoderTest, RecordFlagsAreStoredAtOnceUnstoredOnesSkipped) {
    // HSHT, SLOW, FAST and RTH-HSHT have no place in the record and NOPE is unknown. RTH-HSHT must
    // not count as RTH either, although it begins with it.
    ASSERT_EQ(asRecord(recordLine(";F:GA-AL;1;F:HSHT;1;F:SLOW;1;F:FAST;1;F:RTH-HSHT;1;F:NOPE;1;F:BF;3")), 1);
    EXPECT_EQ(flag(FlagGaAl), 1);
    EXPECT_EQ(flag(FlagBf), 3);
    // Counts the flags that are set, so that a value stored under a wrong flag is found as well.
    // BF keeps its 3 as sent, not reduced to 1.
    int set = 0;
    for (int f : r.flag) set += f != 0;
    EXPECT_EQ(set, 2);
    EXPECT_EQ(status.flagRun[FlagGaAl], 0) << "record lines never touch the counts";
}

TEST_F(LineDecoderTest, AnalyzerAlarmNeedsTwentyConsecutiveStatusLines) {
    // With the analyzer absent the alarm would be stored on the first line and no count kept.
    status.gaPresent = 1;
    const std::string faulty = "2026-03-01 12:30:15;F:GA-AL;1";
    for (int line = 1; line < 20; ++line) {
        ASSERT_EQ(asStatus(faulty), 1);
        EXPECT_EQ(flag(FlagGaAl), 0) << "line " << line;
        EXPECT_EQ(status.flagRun[FlagGaAl], line);
    }
    ASSERT_EQ(asStatus(faulty), 1);
    EXPECT_EQ(flag(FlagGaAl), 1) << "the twentieth one is stored";
    // One more faulty line after the twentieth: the count must stay at 20, not grow with the
    // length of the fault.
    ASSERT_EQ(asStatus(faulty), 1);
    EXPECT_EQ(status.flagRun[FlagGaAl], 20) << "held at the threshold";

    ASSERT_EQ(asStatus("2026-03-01 12:30:15;F:GA-AL;0"), 1);
    EXPECT_EQ(flag(FlagGaAl), 0) << "a good report is stored at once";
    EXPECT_EQ(status.flagRun[FlagGaAl], 0);
    ASSERT_EQ(asStatus(faulty), 1);
    EXPECT_EQ(flag(FlagGaAl), 0) << "the count starts again";
}

TEST_F(LineDecoderTest, AbsentAnalyzerAlarmIsNoFault) {
    status.gaPresent = 0;
    ASSERT_EQ(asStatus("2026-03-01 12:30:15;F:GA-AL;1"), 1);
    EXPECT_EQ(flag(FlagGaAl), 1);
    EXPECT_EQ(status.flagRun[FlagGaAl], 0);
}

TEST_F(LineDecoderTest, FaultRuleSeesTheFlagsStoredEarlierInTheLine) {
    // T-AL is a fault only while the controller reports: with JR first, the alarm waits for confirmation.
    ASSERT_EQ(asStatus("2026-03-01 12:30:15;F:JR;1;F:T-AL;1"), 1);
    EXPECT_EQ(flag(FlagTAl), 0);
    // Both must be cleared: a JR flag left from the line before would make T-AL wait again,
    // whatever the order in the new line.
    r = DataRecord{};
    status = DeviceStatus{};
    ASSERT_EQ(asStatus("2026-03-01 12:30:15;F:T-AL;1;F:JR;1"), 1);
    EXPECT_EQ(flag(FlagTAl), 1);
}

TEST_F(LineDecoderTest, StatusFieldsGoToTheStatusBlock) {
    // The numbers differ from field to field, so two members swapped by mistake would show. BL has
    // no member in the status block, and its field must be read past without harm.
    const std::string line =
        "2026-03-01 12:30:15;P:RTH;1;P:FM;2;P:GA;3;P:JR;4;P:SLOW;5;P:FAST;6;P:BL;7;T:CH;-12.9;X:GA;\"M-GA 3\""
        ";CH;3;CLOSE";
    ASSERT_EQ(asStatus(line), 1);
    EXPECT_EQ(status.rthPresent, 1);
    EXPECT_EQ(status.fmPresent, 2);
    EXPECT_EQ(status.gaPresent, 3);
    EXPECT_EQ(status.jrPresent, 4);
    EXPECT_EQ(status.slowPresent, 5);
    EXPECT_EQ(status.fastPresent, 6);
    // The timer is cut towards zero: -12.9 gives -12, not -13.
    EXPECT_EQ(status.chamberTimer, -12);
    EXPECT_STREQ(status.gaInfo, "M-GA 3");
    // Sent as 3 and stored as 2, because chambers count from zero in memory.
    EXPECT_EQ(status.activeChamber, 2);
    EXPECT_EQ(status.chamberState, ChamberClose);
}

TEST_F(LineDecoderTest, AnalyzerTextCursorStopsAtFirstSemicolonEvenInsideQuotes) {
    // The ";" inside the text is where the next field starts: "S2;5" is read from within the quotes.
    ASSERT_EQ(asRecord(recordLine(";X:GA;\"a;S2;5\";S1;1")), 0);
    EXPECT_DOUBLE_EQ(r.slot[1].value, 5.0);
    // 63 characters is the longest text accepted; the rejected case above has 64.
    const std::string sixtyThree(63, 'x');
    ASSERT_EQ(asStatus("2026-03-01 12:30:15;X:GA;\"" + sixtyThree + "\""), 1);
    EXPECT_EQ(std::string(status.gaInfo), sixtyThree);
}

TEST_F(LineDecoderTest, UnknownChamberStateAndModeKeywords) {
    // Set beforehand to show that an unknown mode leaves the old one in place. An unknown chamber
    // state is different: it overwrites the state with 3.
    status.mode = ModeStart;
    ASSERT_EQ(asStatus("2026-03-01 12:30:15;CH;1;HALF;MODE;FAST"), 1);
    EXPECT_EQ(status.chamberState, 3);
    EXPECT_EQ(status.activeChamber, 0);
    EXPECT_EQ(status.mode, ModeStart);
}

// The timer is held at the nearest limit, -32768 or 32767, whereas the chamber number and the
// flags just lose their upper bits.
TEST_F(LineDecoderTest, ChamberTimerIsHeldWithinSixteenBits) {
    ASSERT_EQ(asStatus("2026-03-01 12:30:15;T:CH;1e300"), 1);
    EXPECT_EQ(status.chamberTimer, 32767);
    ASSERT_EQ(asStatus("2026-03-01 12:30:15;T:CH;-99999"), 1);
    EXPECT_EQ(status.chamberTimer, -32768);
    ASSERT_EQ(asStatus("2026-03-01 12:30:15;T:XX;55"), 1);
    EXPECT_EQ(status.chamberTimer, -32768) << "only the CH timer is kept";
}

TEST_F(LineDecoderTest, HugeNumbersStayWithinTheirFields) {
    // Integers saturate at the limits of long like strtol and are then cut to the 32-bit fields.
    ASSERT_EQ(asStatus("2026-03-01 12:30:15;CH;-99999999999999999999999;OPEN"), 1);
    // The lowest 64-bit number has 32 zero bits at its low end; cut to those it is 0, and one less
    // for counting from zero gives -1.
    EXPECT_EQ(status.activeChamber, -1);
    EXPECT_EQ(status.chamberState, ChamberOpen);
    ASSERT_EQ(asRecord(recordLine(";F:BL;99999999999999999999")), 1);
    // The highest 64-bit number ends in 32 one bits, which read as a signed 32-bit value are -1.
    EXPECT_EQ(flag(FlagBl), -1);
}

TEST_F(LineDecoderTest, MWithoutOdeLeavesTheCursorForTheLoop) {
    // The M is skipped and the semicolon behind it starts the next field. With another character
    // there, as in the rejected "MX", the line fails.
    ASSERT_EQ(asRecord(recordLine(";M;S1;2")), 1);
    EXPECT_DOUBLE_EQ(r.slot[0].value, 2.0);
}

TEST_F(LineDecoderTest, StatusFieldsOfRecordLinesStoreNothing) {
    // With no status block to write to, these fields must still be read correctly to their end, or
    // the line would not reach its carriage return.
    ASSERT_EQ(asRecord(recordLine(";P:GA;1;T:CH;5;CH;2;OPEN;S1;1")), 1);
    EXPECT_EQ(status.gaPresent, 0);
    EXPECT_EQ(status.chamberTimer, 0);
    EXPECT_EQ(status.activeChamber, 0);
}

struct NumberCase {
    const char* text;
    double value;
};

class WireNumbers : public LineDecoderTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(WireNumbers, ParseInTheCLocale) {
    ASSERT_EQ(asRecord(recordLine(std::string(";S1;") + GetParam().text)), 1) << GetParam().text;
    // An exact comparison: the decoder must produce the same double as the compiler does for the
    // expected value, not merely one close to it.
    EXPECT_EQ(r.slot[0].value, GetParam().value) << GetParam().text;
}

// 9007199254740993 is 2^53 + 1 and lies halfway between two doubles; it rounds to the even one,
// 9007199254740992. 4.9e-324 gives the smallest positive double, and 1e-400 falls below it and
// reads as zero.
INSTANTIATE_TEST_SUITE_P(
    Grammar, WireNumbers,
    ::testing::Values(NumberCase{"0.0020", 0.002}, NumberCase{"-12.5", -12.5}, NumberCase{"+3", 3.0},
                      NumberCase{" 7.25", 7.25}, NumberCase{".5", 0.5}, NumberCase{"5.", 5.0},
                      NumberCase{"1e-5", 1e-5}, NumberCase{"2.5E+3", 2500.0}, NumberCase{"0.1", 0.1}, NumberCase{"123456789012345678901234", 123456789012345678901234.0},
                      NumberCase{"3.14159265358979323846264338", 3.14159265358979323846264338},
                      NumberCase{"1e-400", 0.0},
                      NumberCase{"9007199254740993", 9007199254740992.0}, NumberCase{"4.9e-324", 4.9e-324}));

TEST_F(LineDecoderTest, NumberWithLeftOverLetterEndsTheRecordWrongly) {
    EXPECT_EQ(asRecord(recordLine(";S1;1e")), 0) << "the cursor stops at the 'e', not at the CR";
}

TEST_F(LineDecoderTest, WireIgnoresTheProcessLocale) {
    // Qt sets the process locale from the environment; a German one must not turn "1.5" into 1.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const int accepted = asRecord(recordLine(";S1;1.5;C1:RA;-0.25e1"));
    // Restored before any check, since both GTEST_SKIP and a failed ASSERT leave the test at once
    // and the German locale would stay on for the tests after it.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!german) GTEST_SKIP() << "no German locale installed";
    ASSERT_EQ(accepted, 1);
    EXPECT_DOUBLE_EQ(r.slot[0].value, 1.5);
    EXPECT_DOUBLE_EQ(cell(0, 7), -2.5);
}

TEST_F(LineDecoderTest, KeywordTablesMatchTheRecordCells) {
    for (int i = 0; i < kFlagKeywords; ++i) {
        // Looking up an entry's own text must give its own index. A shorter entry such as RTH that
        // caught RTH-LW first would fail here.
        EXPECT_EQ(prefixKeywordIndex(kFlagKeywordTexts, flagKeyword(i)), i) << flagKeyword(i);
    }
    EXPECT_EQ(prefixKeywordIndex(kChamberStateKeywords, "CLOSED"), ChamberClose);
    EXPECT_EQ(prefixKeywordIndex(kOperatingModeKeywords, "MANUAL"), ModeManual);
    // An empty text begins with no entry, so nothing is found.
    EXPECT_EQ(prefixKeywordIndex(kChamberValueKeywords, ""), -1);
}

// Each chamber-value keyword lands in the cell of the column it names, as the views number them.
TEST_F(LineDecoderTest, ChamberValueKeywordsFillTheirColumns) {
    const struct {
        const char* keyword;
        int column;
    } cases[] = {{"CO2o", ColCo2Ref},           {"CO2c", ColCo2Lc},          {"CO2c2", ColCo2Lc2},
                 {"CO2o2", ColCo2Ref2},         {"AF", ColAirFlow},          {"H", ColAbsHumidity},
                 {"TR", ColTranspiration},      {"TRSP", ColTotalRespiration}, {"DRSP", ColDarkRespiration},
                 {"RSP", ColDarkRespiration},   {"PRSP", ColPhotoRespiration}, {"BPHS", ColRealAssimilation},
                 {"RA", ColRealAssimilation},   {"EX", ColCo2Exchange},      {"VCD", ColVcd},
                 {"SC", ColStomatalConductance}};
    for (const auto& c : cases) {
        r = DataRecord{};
        ASSERT_EQ(asRecord(recordLine(std::string(";C3:") + c.keyword + ";42.5")), 1) << c.keyword;
        // Goes through cellAddress, the way from column to cell, so the decoder's positions and
        // the column numbers are checked against each other.
        EXPECT_EQ(cellAddress(r, 2, c.column)->value, 42.5) << c.keyword;
        // Exactly one non-zero cell in the chamber rules out a second store.
        int filled = 0;
        for (const DataValue& v : r.chamber[2].cell) filled += v.value != 0;
        EXPECT_EQ(filled, 1) << c.keyword << " filled another cell too";
    }
}

// Overflowing numbers are no readings: a line that carries one is rejected, so that no record or
// live value ever holds infinity. Underflow is a reading of zero.
TEST_F(LineDecoderTest, OverflowingValuesRejectTheLine) {
    const std::string hugeDigits(100000, '9');
    // Overflow by exponent in both signs, by sheer number of digits with and without a fraction,
    // and by 1.8e308, just above the largest double.
    const std::string overflowing[] = {";S1;1e999", ";S1;-1e999", ";C1:RA;" + hugeDigits, ";S2;" + hugeDigits + ".5",
                                       ";C2:AF;1.8e308"};
    for (const std::string& fields : overflowing) {
        r = DataRecord{};
        EXPECT_EQ(asRecord(recordLine(fields)), 0) << fields.substr(0, 20);
        for (const DataValue& v : r.slot) EXPECT_TRUE(std::isfinite(v.value));
        for (const ChamberValues& c : r.chamber)
            for (const DataValue& v : c.cell) EXPECT_TRUE(std::isfinite(v.value));
    }
    std::string statusLine = recordLine(";T:CH;1e400");
    // recordLine ends with a carriage return, which a status line must not have; left in, it would
    // cause the rejection by itself.
    statusLine.pop_back();
    EXPECT_EQ(asStatus(statusLine), 0);
    EXPECT_EQ(status.chamberTimer, 0);

    // The counterpart at both ends of the range: a number too small becomes 0, and the largest
    // finite double is kept exactly.
    ASSERT_EQ(asRecord(recordLine(";S1;1e-999;S2;1.7976931348623157e308")), 1);
    EXPECT_EQ(r.slot[0].value, 0.0);
    EXPECT_EQ(r.slot[1].value, 1.7976931348623157e308);
}

}  // namespace
}  // namespace vrx
