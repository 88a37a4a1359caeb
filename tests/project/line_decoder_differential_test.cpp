// The fast data-line decoder against the reference copy of the previous one: for many generated and
// mutated lines, in record and in status mode, both must accept or reject alike, leave the cursor
// at the same place and store the same bytes into the record and the status block.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "full_record_line.h"
#include "project/document.h"
#include "project/line_decoder.h"
#include "records/slot_roles.h"
#include "project_fixture.h"
#include "reference_line_decoder.h"
#include "test_support.h"

namespace vrx {
namespace {

// Works for negative char values too, which bytes above 127 are where char is signed. std::isdigit
// must not be given such values, and interesting() produces them.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Makes a failing line readable in one row of the test log. Bytes outside 32 to 126 become a hex
// escape: a carriage return is 13, so its high half 0 and low half 13 give \x0d.
std::string printable(const std::string& line) {
    std::string out;
    for (char c : line) {
        // Without the unsigned value a byte above 127 could be negative, and the shift below would
        // index kHex out of range.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127) {
            out += c;
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// What one decoder leaves behind. Two of these are compared to find a difference, so it holds
// everything decodeLine can change: its return value, the cursor, the record and the status block.
struct Outcome {
    int accepted;
    std::size_t consumed;
    DataRecord record;
    DeviceStatus status;
};

// Holds one document that both decoders read, so that a difference can come only from the
// decoders. same() compares one mode, sameBothModes() both; each call starts from the record and
// status given and keeps no state for the next one.
class DifferentialDecoder {
public:
    DifferentialDecoder() {
        // Ties the calibrated input to a sensor with a fifth-degree polynomial. Without a matching
        // sensor the raw reading is stored, and the calibration arithmetic of the two decoders
        // would never be compared.
        setField(doc.params.slotId[kCalibratedSlot], "SOIL");
        refs.addSensor("SOIL", 2, 0, 100, {0.5, -1, 0.25, 2, -0.5, 0.125});
    }

    // Decodes line with both decoders from the same starting record and status block.
    ::testing::AssertionResult same(const std::string& line, bool withStatus, const DataRecord& record,
                                    const DeviceStatus& status) const {
        // decodeLine is called in two forms in these tests, with a document or with params and
        // refs. The Decoder type of run's last parameter picks the one that takes a document.
        const Outcome fast = run(line, withStatus, record, status, &decodeLine);
        const Outcome slow = run(line, withStatus, record, status, &reference::decodeLine);
        // Names the first difference found and stays null when there is none. The order puts the
        // cause before its effects: a decoder that stops early usually differs in its record as
        // well.
        const char* what = nullptr;
        if (fast.accepted != slow.accepted) {
            what = "accepted";
        } else if (fast.consumed != slow.consumed) {
            // The comparison is on raw bytes, so -0.0 against 0.0 counts as a difference, and
            // equal NaN bytes left from a random starting record do not.
            what = "cursor";
        } else if (std::memcmp(&fast.record, &slow.record, sizeof(DataRecord)) != 0) {
            what = "record";
        } else if (std::memcmp(&fast.status, &slow.status, sizeof(DeviceStatus)) != 0) {
            what = "status";
        }
        if (!what) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << " differs (" << (withStatus ? "status" : "record")
                                             << " mode; accepted " << fast.accepted << " vs " << slow.accepted
                                             << ", consumed " << fast.consumed << " vs " << slow.consumed
                                             << ") for \"" << printable(line) << "\"";
    }

    ::testing::AssertionResult sameBothModes(const std::string& line, const DataRecord& record,
                                             const DeviceStatus& status) const {
        // An AssertionResult converts to bool, so status mode runs only after record mode agreed,
        // and the message of the first failing mode is the one returned.
        auto result = same(line, false, record, status);
        return result ? same(line, true, record, status) : result;
    }

    // Must stay above doc, which is given its address: members are constructed in the order they
    // are declared and destroyed in reverse. Both are public because the sequence test calls the
    // decoders with doc directly.
    test::TestReferences refs;
    CProjectDoc doc{&refs};

private:
    using Decoder = int (*)(const CProjectDoc&, DataRecord&, std::string_view&, DeviceStatus*);
    // Decodes one line on private copies of the record and status, so the second decoder starts
    // from the same bytes as the first. The cursor is turned into an offset, as the two runs use
    // different buffers.
    Outcome run(const std::string& line, bool withStatus, const DataRecord& record, const DeviceStatus& status,
                Decoder decode) const {
        Outcome o;
        // Copies the whole object, padding included, because same() later compares the whole
        // object with memcmp.
        std::memcpy(&o.record, &record, sizeof record);
        std::memcpy(&o.status, &status, sizeof status);
        // An exact-size heap copy, so that a read beyond the text is an error the sanitizers see.
        const std::unique_ptr<char[]> copy(new char[line.size()]);
        std::memcpy(copy.get(), line.data(), line.size());
        std::string_view text(copy.get(), line.size());
        // The null or non-null status pointer is what selects record or status mode.
        o.accepted = decode(doc, o.record, text, withStatus ? &o.status : nullptr);
        o.consumed = std::size_t(text.data() - copy.get());
        // A decoder may move only the front of the view. If its end no longer matches the end of
        // the line, the offset becomes the largest size_t value, which no real offset reaches.
        if (text.data() + text.size() != copy.get() + line.size()) o.consumed = ~std::size_t(0);
        return o;
    }
};

// Begins with a semicolon so that it can follow a line whose carriage return was removed, and has
// no carriage return itself, because a status line must be read to its very end.
const std::string kStatusTail = ";P:GA;1;P:JR;1;T:CH;12.5;X:GA;\"M-GA 3\";CH;2;OPEN;MODE;START";

// Lines both well formed and odd, covering every field kind.
std::vector<std::string> baseLines() {
    std::vector<std::string> lines;
    // The variant changes the time, the values and the flags: 17 gives 2026-06-18 00:00:17 and the
    // flags 1, 0, 1 and so on, while 0 starts them with 0.
    for (int variant : {0, 17, 1234, 99999}) lines.push_back(test::fullRecordLine(variant));
    std::string status = test::fullRecordLine(17);
    // Removes the carriage return. With it in place, decoding would stop before the status fields
    // that are appended next.
    status.pop_back();
    lines.push_back(status + kStatusTail);
    lines.push_back(test::recordLine(
        ";F:GA-AL;1;P:RTH;1;P:SLOW;2;MODE;INIT;CH;1;CLOSE;T:CH;-3.5;X:GA;\"a;b\";S14;2.5;C1:PRSP;0.001;C2:DRSP;5"));
    // Numbers at the edges of a double: more digits than it holds, the largest finite value, 2^53
    // + 1, which has no exact double, underflow to zero, a negative zero, and 4e-320, which is
    // subnormal.
    lines.push_back(test::recordLine(
        ";S1;12345678901234567890.5;S2;1e308;S3;1e-400;S4;-0.0;S5;  +7.;S6;.5e3;S7;9007199254740993"
        ";S8;1.7976931348623157e308;S9;00000000000000000000001;S10;0.000000000000000000000000001;S11;4e-320"));
    // The photo respiration stands before and after the dark respiration of the same chamber,
    // since a small one copies the dark value read so far into the total respiration.
    lines.push_back(test::recordLine(";C1:PRSP;-1;C1:DRSP;2;C1:PRSP;0.005;C4:SC;1e22;C3:VCD;123456789012345678e-5"));
    // T-AL comes before JR here. The fault rule looks at flags already stored, so the order of the
    // flags in a line affects the result.
    lines.push_back("2026-03-01 12:30:15;F:T-AL;1;F:JR;1;F:RTH-MFAN;1;F:RTH;1;F:GA;1;F:FM-AL;1;MODE;STOP");
    // Blanks and signs inside the time stamp, an M without its keyword, and the lowest 32-bit
    // integer as chamber number.
    lines.push_back("  +2026- -3-\t01  12:+30:-15;M;MODE;MANUAL;CH;-2147483648;OFF");
    return lines;
}

// Source of random lines, numbers and starting states. All draws come from one generator, so
// adding or moving a call changes everything generated after it.
class LineMutator {
public:
    // The tests pass fixed seeds, so a failing line comes up again when the same build is run
    // again.
    explicit LineMutator(std::uint64_t seed) : rng_(seed) {}

    // Returns 0 to n - 1. n must be at least 1, since the distribution needs a lower bound that is
    // not above its upper one.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return below(100) < percent; }

    // Digits, separators and keyword letters are repeated in the table to make them more frequent,
    // so that many changed lines stay close to the grammar. NULs and arbitrary bytes are mixed in
    // at about 3 percent each.
    char interesting() {
        static const char kChars[] = "0123456789012345;;;;::..--++eeEE  \t\n\v\f\r\r\"CFPMSTXHODEA-LWGR,x";
        if (chance(3)) return '\0';
        if (chance(3)) return static_cast<char>(below(256));
        // The size less one leaves out the terminating NUL; NULs come from the first branch.
        return kChars[below(int(sizeof kChars) - 1)];
    }
    std::string digits(int count) {
        std::string d;
        for (int i = 0; i < count; ++i) d += char('0' + below(10));
        return d;
    }
    // A text the value grammar may or may not accept, with a character after it.
    std::string number() {
        std::string n;
        static const char* const kBlanks[] = {"", "", "", " ", "  ", "\t", "\n\v\f"};
        n += kBlanks[below(7)];
        if (chance(30)) n += chance(50) ? '-' : '+';
        if (chance(10)) n += std::string(std::size_t(below(25)), '0');
        // One digit run in five may reach 39 digits, far more than a double can hold. Both runs
        // can also be empty, which gives texts such as "." or "-e5" that are no numbers.
        n += digits(chance(20) ? below(40) : below(10));
        if (chance(60)) n += '.';
        n += digits(chance(20) ? below(40) : below(10));
        if (chance(30)) {
            n += chance(50) ? 'e' : 'E';
            if (chance(50)) n += chance(50) ? '-' : '+';
            n += digits(chance(10) ? below(12) : below(4));
        }
        return n;
    }

    // One random change: replaced, inserted, deleted or swapped characters, new numbers, blanks,
    // signs, exponents, NULs.
    void mutate(std::string& line) {
        // Earlier deletions or a cut can leave nothing, and below(0) is not allowed, so an empty
        // line gets one character instead.
        if (line.empty()) {
            line += interesting();
            return;
        }
        const std::size_t at = std::size_t(below(int(line.size())));
        switch (below(11)) {
            case 0: line[at] = interesting(); break;
            case 1: line.insert(at, 1, interesting()); break;
            case 2: line.erase(at, 1); break;
            case 3:
                if (at + 1 < line.size()) std::swap(line[at], line[at + 1]);
                break;
            case 4: {  // a digit run becomes another number
                std::size_t b = at;
                while (b < line.size() && !isDigit(line[b])) ++b;
                // The run includes dots, so "12.5" is replaced as a whole. If no digit follows the
                // chosen place, both ends are the line's end and the new number is appended.
                std::size_t e = b;
                while (e < line.size() && (isDigit(line[e]) || line[e] == '.')) ++e;
                line.replace(b, e - b, number());
                break;
            }
            case 5: {  // a digit swapped for another
                for (std::size_t i = at; i < line.size(); ++i) {
                    if (isDigit(line[i])) {
                        line[i] = char('0' + below(10));
                        break;
                    }
                }
                break;
            }
            case 6: {  // an exponent after a number
                static const char* const kExponents[] = {"e",    "e+",    "E-",     "e5",  "e-22",      "e23",
                                                         "e308", "e-330", "E+0010", "e-0", "e99999999", "e-99999999"};
                const std::size_t semicolon = line.find(';', at);
                // The next semicolon ends the current field, so the exponent lands right behind
                // its text. The list has exponents without digits, ones that overflow or
                // underflow, and ones too long for simple counting.
                line.insert(semicolon == std::string::npos ? line.size() : semicolon, kExponents[below(12)]);
                break;
            }
            case 7: {  // a separator changed
                static const char kSeparators[] = ";:-, \r\0";
                const std::size_t sep = line.find_first_of(";:- ", at);
                // The explicit NUL in the array is one of the seven choices; only the terminator
                // added by the compiler is left out.
                if (sep != std::string::npos) line[sep] = kSeparators[below(int(sizeof kSeparators) - 1)];
                break;
            }
            case 8: {  // blanks or signs before a number
                static const char* const kPrefixes[] = {" ", "\t\t", "\r", "+", "-", "--", "+-", " -", "\n+"};
                const std::size_t semicolon = line.find(';', at);
                if (semicolon != std::string::npos) line.insert(semicolon + 1, kPrefixes[below(9)]);
                break;
            }
            case 9: line.insert(at, 1, '\0'); break;
            default: {  // a long mantissa
                const std::size_t semicolon = line.find(';', at);
                if (semicolon != std::string::npos) line.insert(semicolon + 1, digits(15 + below(30)));
                break;
            }
        }
    }

    // Counts run from 0 to 23 and so lie on both sides of the twenty reports that confirm an
    // alarm. Members not set here stay zero.
    DeviceStatus status() {
        DeviceStatus s{};
        for (auto& run : s.flagRun) run = below(24);
        s.gaPresent = below(2);
        s.fmPresent = below(2);
        s.rthPresent = below(2);
        s.jrPresent = below(2);
        return s;
    }
    // On a zeroed record, a zero stored by just one decoder would go unseen. Half of the records
    // therefore start with random bytes, where any store shows.
    DataRecord record() {
        DataRecord r{};
        if (chance(50)) {
            auto* bytes = reinterpret_cast<unsigned char*>(&r);
            for (std::size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<unsigned char>(below(256));
        }
        return r;
    }

private:
    std::mt19937_64 rng_;
};

class LineDecoderDifferentialTest : public ::testing::Test {
protected:
    // Declared first, so it is set up before the document inside decoders is constructed and
    // outlives it.
    test::ScopedDataDir data;
    DifferentialDecoder decoders;
};

TEST_F(LineDecoderDifferentialTest, BaseLinesAndEveryTruncation) {
    const DataRecord record{};
    const DeviceStatus status{};
    for (const std::string& line : baseLines()) {
        // The bound is inclusive: n = 0 gives the empty line and n = line.size() the whole one.
        for (std::size_t n = 0; n <= line.size(); ++n) {
            ASSERT_TRUE(decoders.sameBothModes(line.substr(0, n), record, status));
        }
    }
}

struct MutationCase {
    const char* name;
    int mutations;  // changes per line, at most
    int lines;      // lines generated per base line
};

class LineDecoderMutations : public LineDecoderDifferentialTest,
                             public ::testing::WithParamInterface<MutationCase> {};

TEST_P(LineDecoderMutations, AgreeWithTheReference) {
    const MutationCase& c = GetParam();
    // Adding the number of mutations gives each case its own sequence; with one seed the cases
    // would begin with the same draws.
    LineMutator mutator(0x5eed0000u + std::uint64_t(c.mutations));
    for (const std::string& base : baseLines()) {
        for (int i = 0; i < c.lines; ++i) {
            std::string line = base;
            const int changes = 1 + mutator.below(c.mutations);
            for (int k = 0; k < changes; ++k) mutator.mutate(line);
            // One line in five is cut as well. The + 1 allows the full length and keeps the
            // argument of below() at 1 or more when the line is empty.
            if (mutator.chance(20)) line.resize(std::size_t(mutator.below(int(line.size()) + 1)));
            ASSERT_TRUE(decoders.sameBothModes(line, mutator.record(), mutator.status()));
        }
    }
}

// There are ten base lines, so "one" and "few" try 30000 lines each and "many" 10000, all in both
// modes.
INSTANTIATE_TEST_SUITE_P(Lines, LineDecoderMutations,
                         ::testing::Values(MutationCase{"one", 1, 3000}, MutationCase{"few", 4, 3000},
                                           MutationCase{"many", 40, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every number slot of a line (time stamp, chamber value, input, flag, timer, chamber number)
// filled with generated numbers.
TEST_F(LineDecoderDifferentialTest, GeneratedNumbersInEveryField) {
    LineMutator mutator(0xabcdefu);
    static const char* const kTerminators[] = {"\r", ";", "", "x", "e", ".", " \r", "\0\r", ";S2;1\r"};
    for (int i = 0; i < 20000; ++i) {
        const std::string n = mutator.number();
        const std::string after = kTerminators[mutator.below(9)];
        std::string line;
        switch (mutator.below(7)) {
            case 0: line = "2026-03-01 12:30:" + n + after; break;
            case 1: line = n + "-03-01 12:30:15;S1;1" + after; break;
            // Chamber 5 here and input 24 in the next case are one past the last valid number: the
            // value must still be read, but not stored.
            case 2: line = "2026-03-01 12:30:15;C" + std::to_string(1 + mutator.below(5)) + ":PRSP;" + n + after; break;
            case 3: line = "2026-03-01 12:30:15;S" + std::to_string(1 + mutator.below(24)) + ";" + n + after; break;
            case 4: line = "2026-03-01 12:30:15;F:GA-AL;" + n + after; break;
            case 5: line = "2026-03-01 12:30:15;T:CH;" + n + after; break;
            default: line = "2026-03-01 12:30:15;CH;" + n + ";OPEN" + after; break;
        }
        ASSERT_TRUE(decoders.sameBothModes(line, DataRecord{}, DeviceStatus{}));
    }
}

// Chamber values, inputs and flags of every shape (keywords of every length, numbers of every form,
// odd chamber and slot numbers) deep inside a line and at every distance from its end, where the
// decoder changes from its indexed to its general reading; and every cut of those lines.
TEST_F(LineDecoderDifferentialTest, FieldsOfEveryShapeAtEveryDistanceFromTheEnd) {
    LineMutator mutator(0x0ddf1e1du);
    static const char* const kKeywords[] = {"",        "A",        "AF",        "H",          "TR",  "PRSP",
                                            "CO2o",    "CO2c2",    "RTH-LW",    "RTH-FAN",    "FM",  "RTH-MFAN",
                                            "RTH-SMTE9", "GA-ALxyzw1", "SGA-W", "x\"y"};
    static const char* const kFillers[] = {";S2;1", ";C1:AF;2.5", ";F:BL;1", ";S23;-0.25", ";C4:CO2c2;123.456"};
    constexpr int kKeywordCount = int(std::size(kKeywords));
    for (int i = 0; i < 4000; ++i) {
        const std::string key = kKeywords[mutator.below(kKeywordCount)];
        const std::string n = mutator.number();
        std::string field;
        switch (mutator.below(3)) {
            // Besides valid chambers the digit can be 0, 5 or 9, or a character that is no digit
            // at all.
            case 0: field = ";C" + std::string(1, "0123459:H-"[mutator.below(10)]) + ":" + key + ";" + n; break;
            case 1:
                field = ";S" + (mutator.chance(70) ? std::to_string(mutator.below(26)) : mutator.number()) + ";" + n;
                break;
            default: field = ";F:" + key + ";" + n; break;
        }
        std::string line = "2026-03-01 12:30:15";
        for (int k = mutator.below(3); k > 0; --k) line += kFillers[mutator.below(5)];
        line += field;
        // Up to eleven fields follow, which varies the distance to the end of the line; the cuts
        // below then shorten it one character at a time.
        for (int k = mutator.below(12); k > 0; --k) line += kFillers[mutator.below(5)];
        if (mutator.chance(80)) line += '\r';
        for (std::size_t cut = 0; cut <= line.size(); ++cut) {
            ASSERT_TRUE(decoders.sameBothModes(line.substr(0, cut), DataRecord{}, DeviceStatus{}));
        }
    }
}

// Every chamber-value keyword, its near misses and every slot number in every chamber digit, each
// field deep inside a line so that it is read the indexed way, with photo respiration values on
// both sides of its threshold and flags reported as one digit or more.
TEST_F(LineDecoderDifferentialTest, EveryKeywordInEveryChamberDeepInALine) {
    // Some near misses still begin with an entry and are stored there, such as CO2c3 under CO2c
    // and HH under H. Others, such as CO2 and PRS, match no entry.
    static const char* const kKeys[] = {"CO2c2", "CO2o2", "CO2o", "CO2c", "AF",   "H",     "TRSP",  "TR",
                                        "VCD",   "SC",    "DRSP", "RSP",  "PRSP", "BPHS",  "RA",    "EX",
                                        "CO2",   "TRS",   "PRS",  "PRSPx", "CO2c3", "HH",  "EXTRA1", "C"};
    static const char* const kValues[] = {"0.005", "0.01", "12.345", "-1", "1e-3"};
    static const char* const kFlagValues[] = {"0", "1", "9", "10", "-1", "+1", "01", " 1"};
    const std::string filler = ";S2;1;C1:AF;2.5;F:BL;1;S23;-0.25;C4:CO2c2;123.456;S5;7.5";
    for (const char* key : kKeys) {
        for (char digit = '0'; digit <= '9'; ++digit) {
            for (const char* value : kValues) {
                // The dark respiration of 3.5 in front gives chamber 1 something to copy: with
                // PRSP 0.005 it must also appear as the total respiration. In a zeroed record the
                // copy would otherwise be invisible.
                const std::string line = std::string("2026-03-01 12:30:15;C1:DRSP;3.5;C") + digit + ":" + key + ";" +
                                         value + filler + "\r";
                ASSERT_TRUE(decoders.sameBothModes(line, DataRecord{}, DeviceStatus{}));
            }
        }
    }
    // Leading zeros, signs and a trailing letter sit next to the plain numbers, because a shortcut
    // for one or two digits must agree with the general integer reading.
    for (const std::string input : {"0", "1", "9", "10", "14", "23", "24", "99", "01", "001", "+1", "-1", "1x"}) {
        const std::string line = "2026-03-01 12:30:15;S" + input + ";4.25" + filler + "\r";
        ASSERT_TRUE(decoders.sameBothModes(line, DataRecord{}, DeviceStatus{}));
    }
    for (const char* key : {"GA-AL", "RTH", "FM", "SGA-W", "PUMP", "FAST"}) {
        for (const char* value : kFlagValues) {
            const std::string line = std::string("2026-03-01 12:30:15;F:") + key + ";" + value + filler + "\r";
            ASSERT_TRUE(decoders.sameBothModes(line, DataRecord{}, DeviceStatus{}));
        }
    }
}

// Every byte of the time stamp and the byte after it replaced by digits, separators, signs and
// blanks, and the stamp cut short, with fields after it.
TEST_F(LineDecoderDifferentialTest, TimeStampsOfEveryShape) {
    const std::string line = test::fullRecordLine(17);
    static const char kReplacements[] = "0159-: ;+\t.x\r";
    // The stamp takes places 0 to 18. Place 19 is the first semicolon and 20 the letter of the
    // first field, so the change from stamp to fields is covered too.
    for (std::size_t at = 0; at <= 20; ++at) {
        for (const char c : std::string_view(kReplacements, sizeof kReplacements - 1)) {
            std::string changed = line;
            changed[at] = c;
            ASSERT_TRUE(decoders.sameBothModes(changed, DataRecord{}, DeviceStatus{}));
            // The character was already written at this place, so the insertion doubles it and
            // shifts the rest of the line by one.
            changed.insert(at, 1, c);
            ASSERT_TRUE(decoders.sameBothModes(changed, DataRecord{}, DeviceStatus{}));
        }
        std::string shorter = line;
        shorter.erase(at, 1);
        ASSERT_TRUE(decoders.sameBothModes(shorter, DataRecord{}, DeviceStatus{}));
    }
}

// Lines far longer than a full record (and than any line the instrument sends), whole, cut and
// mutated; some end around the part of a line the separator index covers.
TEST_F(LineDecoderDifferentialTest, LongLines) {
    LineMutator mutator(0x10a9u);
    std::string base = test::fullRecordLine(5);
    base.pop_back();
    // The text from the first semicolon on, without the time stamp, so that repeating it gives one
    // long valid line.
    const std::string fields = base.substr(base.find(';'));
    while (base.size() < 20000) base += fields;
    for (const std::size_t size : {std::size_t(4040), std::size_t(4058), std::size_t(4059), std::size_t(4060),
                                   std::size_t(4114), std::size_t(4115), std::size_t(4116), std::size_t(8190),
                                   std::size_t(8192), std::size_t(16400), base.size()}) {
        std::string line = base.substr(0, size);
        // The size often cuts a field in the middle, so some of these lines are rejected; what
        // counts is that both decoders stop alike.
        ASSERT_TRUE(decoders.sameBothModes(line + "\r", DataRecord{}, DeviceStatus{}));
        ASSERT_TRUE(decoders.sameBothModes(line + kStatusTail, DataRecord{}, DeviceStatus{}));
        for (int i = 0; i < 20; ++i) {
            std::string mutated = line + "\r";
            for (int k = 1 + mutator.below(3); k > 0; --k) mutator.mutate(mutated);
            ASSERT_TRUE(decoders.sameBothModes(mutated, mutator.record(), mutator.status()));
        }
    }
}

// Status lines one after the other keep their counts in the status block: both decoders must
// carry the same state from line to line.
TEST_F(LineDecoderDifferentialTest, StatusLineSequencesKeepTheSameState) {
    LineMutator mutator(0x7777u);
    std::string base = test::fullRecordLine(3);
    base.pop_back();
    base += kStatusTail;
    // Each decoder keeps its own record and status for all 2000 lines, unlike in run(), where each
    // call starts afresh. A wrong count in one line can then show up in a later one.
    DataRecord fastRecord{}, slowRecord{};
    DeviceStatus fastStatus{}, slowStatus{};
    // An analyzer alarm is counted only while the analyzer is present, so it is marked present
    // before the first line.
    fastStatus.gaPresent = slowStatus.gaPresent = 1;
    for (int i = 0; i < 2000; ++i) {
        std::string line = base;
        if (mutator.chance(70)) mutator.mutate(line);
        // Both views look at the same string, so the two cursors can be compared as addresses.
        std::string_view fastText = line, slowText = line;
        const int fast = decodeLine(decoders.doc, fastRecord, fastText, &fastStatus);
        const int slow = reference::decodeLine(decoders.doc, slowRecord, slowText, &slowStatus);
        ASSERT_EQ(fast, slow) << printable(line);
        // For char pointers ASSERT_EQ compares the addresses, not the text behind them.
        ASSERT_EQ(fastText.data(), slowText.data()) << printable(line);
        ASSERT_EQ(std::memcmp(&fastRecord, &slowRecord, sizeof fastRecord), 0) << printable(line);
        ASSERT_EQ(std::memcmp(&fastStatus, &slowStatus, sizeof fastStatus), 0) << printable(line);
    }
}

}  // namespace
}  // namespace vrx
