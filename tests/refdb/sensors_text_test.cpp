/*
 * Checks that the readable sensors text and the sensor records convert into each other without
 * losing a bit, and that bad input is refused with a useful message. Good records are exported,
 * parsed back and compared as raw bytes or as file images. Bad texts are made from one valid entry
 * by a single replacement, so the expected line number follows from that entry's layout. A second
 * table runs the other way, starting from odd records that the export must either write or refuse.
 */
#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "refdb/sensors_db.h"
#include "refdb/sensors_text.h"

namespace vrx {
namespace {

// A valid record that other tests change in one place. It starts zeroed, which matters because the
// export refuses stray bytes after the end of a text field and writes out reserved bytes that are
// set.
SensorDef sensor(const char* id) {
    SensorDef s{};
    setField(s.id, id);
    setField(s.type, "TEMP");
    // The literal is split because C is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    setField(s.units, "\xB0" "C");  // degree sign in the code page
    setField(s.description, "Pt100 \"outer\" \\ probe");
    s.decimals = 2;
    s.mode = SensorModeComp;
    s.maxVolts = 2.5;
    const double coef[6] = {-45.8, 85.1, -17.3, 3.2, 1e-9, -0.1};
    std::memcpy(s.coef, coef, sizeof coef);
    s.minimum = -40;
    // The sum is 0.30000000000000004 and not 0.3, so an export with too few digits would fail the
    // byte comparison.
    s.maximum = 0.1 + 0.2;  // not a short decimal: the text must still give every bit back
    s.standard = 1;
    return s;
}

std::string exported(const std::vector<SensorDef>& sensors) {
    std::string text;
    SensorsTextError error;
    // A non-fatal check, since ASSERT_TRUE cannot be used in a function that returns a value.
    // After a failure the text returned may be incomplete.
    EXPECT_TRUE(formatSensorsText(sensors, text, error)) << error.message;
    return text;
}

const char* kEntry =
    "[sensor]\n"
    "id = \"TEMP PT100\"\n"
    "type = \"TEMP\"\n"
    "units = \"\xC2\xB0" "C\"\n"
    "decimals = 1\n"
    "description = \"Pt100\"\n"
    "mode = STD\n"
    "maxVolts = 1.0\n"
    "coef = -40 100 0 0 0 0\n"
    "minimum = -40\n"
    "maximum = 60\n"
    "standard = 1\n";

// Uses values at the edges of what a double can hold. They are compared as bytes because == would
// treat -0.0 and 0.0 as equal and hide a lost sign.
TEST(SensorsText, RoundTripKeepsEveryByte) {
    std::vector<SensorDef> sensors = {sensor("TEMP PT100"), sensor(" Sample TEMP"), sensor("X")};
    for (std::size_t i = 0; i < sizeof sensors[2].reserved1; ++i) sensors[2].reserved1[i] = std::uint8_t(i + 1);
    // The last byte of the second reserved block, so a block cut short on export or import would
    // show.
    sensors[2].reserved2[127] = 0xFF;
    sensors[2].mode = SensorModeAvg;
    sensors[2].maxVolts = -0.0;
    // The lowest finite double. The maximum set by sensor stays above it, so the range remains
    // valid.
    sensors[2].minimum = -1.7976931348623157e308;
    sensors[2].coef[5] = 1.7976931348623157e308;
    sensors[2].coef[4] = 4.9e-324;

    std::string text;
    SensorsTextError error;
    ASSERT_TRUE(formatSensorsText(sensors, text, error)) << error.message;
    std::vector<SensorDef> back;
    ASSERT_TRUE(parseSensorsText(text, back, error)) << error.line << ": " << error.message << "\n" << text;
    ASSERT_EQ(back.size(), sensors.size());
    for (std::size_t i = 0; i < sensors.size(); ++i)
        EXPECT_EQ(std::memcmp(&back[i], &sensors[i], sizeof(SensorDef)), 0) << "sensor " << i << "\n" << text;
}

// Pins the exact spelling: names are padded so that the equals signs line up, quotes and
// backslashes are escaped, and the code page's degree sign becomes two UTF-8 bytes. The quotes
// also keep the leading blank of the ID visible.
TEST(SensorsText, IsReadableUtf8WithPlainNumbers) {
    const std::string text = exported({sensor(" Sample TEMP")});
    for (const char* part : {"id          = \" Sample TEMP\"\n", "units       = \"\xC2\xB0" "C\"\n",
                             "description = \"Pt100 \\\"outer\\\" \\\\ probe\"\n", "mode        = COMP\n",
                             "maxVolts    = 2.5\n", "coef        = -45.8 85.1 -17.3 3.2 1e-09 -0.1\n",
                             "minimum     = -40\n", "decimals    = 2\n", "standard    = 1\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("reserved"), text.find("reserved1/reserved2")) << "zero reserved bytes are not written";
}

TEST(SensorsText, ReadsAHandWrittenEntry) {
    std::vector<SensorDef> out;
    SensorsTextError error;
    // A byte order mark, a comment and line ends of carriage return plus line feed come before the
    // entry, as an editor may leave them. The entry itself has plain line feeds, so both kinds are
    // accepted in one file.
    std::string text = std::string("\xEF\xBB\xBF# comment\r\n\r\n") + kEntry;
    ASSERT_TRUE(parseSensorsText(text, out, error)) << error.line << ": " << error.message;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].id, "TEMP PT100");
    EXPECT_STREQ(out[0].units, "\xB0" "C");
    EXPECT_EQ(out[0].decimals, 1);
    EXPECT_EQ(out[0].maxVolts, 1.0);
    EXPECT_EQ(out[0].coef[1], 100.0);
    EXPECT_EQ(out[0].maximum, 60.0);
}

struct BadCase {
    const char* what;
    std::string text;
    // Counted from 1; 0 means that the error belongs to the text as a whole, as when it has no
    // entry at all.
    int line;
    const char* message;  // a part of the message
};

// Changes the first occurrence only. If the searched text is absent, find gives npos and replace
// throws std::out_of_range, so a pattern that no longer matches kEntry cannot quietly leave the
// text valid.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}
std::string entryWith(const std::string& from, const std::string& to) { return replaced(kEntry, from, to); }

class BadSensorsText : public testing::TestWithParam<BadCase> {};

TEST_P(BadSensorsText, NamesTheLineAndLeavesTheOutputAlone) {
    const BadCase& c = GetParam();
    // Filled beforehand, so a parser that clears or partly fills the output before it fails is
    // noticed.
    std::vector<SensorDef> out = {sensor("KEEP")};
    SensorsTextError error;
    EXPECT_FALSE(parseSensorsText(c.text, out, error)) << c.what;
    EXPECT_EQ(error.line, c.line) << c.what << ": " << error.message;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].id, "KEEP");
}

INSTANTIATE_TEST_SUITE_P(Table, BadSensorsText, testing::Values(
    BadCase{"empty", "", 0, "no [sensor]"},
    BadCase{"comments only", "# nothing\n\n", 0, "no [sensor]"},
    BadCase{"field first", "id = \"A\"\n", 1, "before the first [sensor]"},
    BadCase{"other section", std::string(kEntry) + "[chamber]\n", 13, "unknown section"},
    BadCase{"unknown field", entryWith("standard = 1\n", "standard = 1\ncolour = 3\n"), 13, "unknown field colour"},
    BadCase{"no equals sign", entryWith("mode = STD", "mode STD"), 7, "expected field = value"},
    BadCase{"field twice", entryWith("mode = STD\n", "mode = STD\nmode = COMP\n"), 8, "already given at line 7"},
    BadCase{"missing field", entryWith("minimum = -40\n", ""), 1, "lacks the field minimum"},
    BadCase{"missing field of the second entry",
        std::string(kEntry) + "\n" + replaced(entryWith("TEMP PT100", "B"), "type = \"TEMP\"\n", ""), 14,
        "lacks the field type"},
    BadCase{"empty id", entryWith("\"TEMP PT100\"", "\"\""), 2, "needs an ID"},
    BadCase{"unquoted text", entryWith("\"TEMP\"", "TEMP"), 3, "double quotes"},
    BadCase{"bad escape", entryWith("\"Pt100\"", "\"Pt\\n100\""), 6, "backslash"},
    BadCase{"bare quote inside", entryWith("\"Pt100\"", "\"Pt\"100\""), 6, "double quote"},
    BadCase{"id too long", entryWith("TEMP PT100", std::string(32, 'x')), 2, "longer than 31"},
    BadCase{"units too long", entryWith("\xC2\xB0" "C", std::string(16, 'u')), 4, "longer than 15"},
    BadCase{"not in the code page", entryWith("Pt100", "\xCE\xA9 probe"), 6, "Windows-1252"},
    BadCase{"decimals 6", entryWith("decimals = 1", "decimals = 6"), 5, "0 to 5"},
    BadCase{"decimals fraction", entryWith("decimals = 1", "decimals = 1.5"), 5, "0 to 5"},
    BadCase{"unknown mode", entryWith("mode = STD", "mode = FAST"), 7, "STD, COMP or AVG"},
    BadCase{"decimal comma", entryWith("maxVolts = 1.0", "maxVolts = 2,5"), 8, "not a number"},
    BadCase{"five coefficients", entryWith("-40 100 0 0 0 0", "-40 100 0 0 0"), 9, "needs 6"},
    BadCase{"seven coefficients", entryWith("-40 100 0 0 0 0", "-40 100 0 0 0 0 1"), 9, "more than 6"},
    BadCase{"bad coefficient", entryWith("-40 100 0 0 0 0", "-40 1OO 0 0 0 0"), 9, "not a number: 1OO"},
    BadCase{"standard beyond 32 bits", entryWith("standard = 1", "standard = 2147483648"), 12,
        "-2147483648 to 2147483647"},
    BadCase{"coefficient not a number", entryWith("-40 100 0 0 0 0", "-40 nan 0 0 0 0"), 9, "C1 is not a finite"},
    BadCase{"coefficient overflowing", entryWith("-40 100 0 0 0 0", "-40 100 0 0 0 1e999"), 9, "C5 is not a finite"},
    BadCase{"minimum infinite", entryWith("minimum = -40", "minimum = -inf"), 10, "minimum: not a finite"},
    BadCase{"maximum not a number", entryWith("maximum = 60", "maximum = nan"), 11, "maximum: not a finite"},
    BadCase{"minimum above maximum", entryWith("minimum = -40", "minimum = 60.5"), 10, "above the maximum"},
    BadCase{"maxVolts not listed", entryWith("maxVolts = 1.0", "maxVolts = 3.3"), 8, "one of 0, 1.0, 2.5, 5.0, 10.0, 20.0"},
    BadCase{"short reserved", entryWith("standard = 1\n", "standard = 1\nreserved1 = 00ff\n"), 13, "216"},
    BadCase{"reserved not hex", entryWith("standard = 1\n", "standard = 1\nreserved2 = " + std::string(255, '0') +
        "g\n"), 13, "not hexadecimal"}));

TEST(SensorsText, NumbersAreWrittenWithAPoint) {
    // Runs under a German process locale too (the decimal-comma run of this program).
    const std::string text = exported({sensor("A")});
    EXPECT_NE(text.find("maxVolts    = 2.5\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("2,5"), std::string::npos) << text;
}


// A database may hold an ID twice (the first is found); its text imports, and each later one is
// named with its line and the line of the first.
TEST(SensorsText, RepeatedIdsImportWithTheLaterOnesNamed) {
    const std::string text = std::string(kEntry) + "\n" + entryWith("TEMP PT100", "OTHER") + "\n" + kEntry + "\n" + kEntry;
    std::vector<SensorDef> out;
    std::vector<SensorsTextError> duplicates;
    SensorsTextError error;
    ASSERT_TRUE(parseSensorsText(text, out, error, &duplicates)) << error.message;
    ASSERT_EQ(out.size(), 4u);
    EXPECT_STREQ(out[1].id, "OTHER");
    EXPECT_STREQ(out[3].id, "TEMP PT100");
    ASSERT_EQ(duplicates.size(), 2u);
    // Both repeats are reported against the first use, not against each other, and neither is
    // dropped from the result.
    EXPECT_EQ(duplicates[0].line, 28);
    EXPECT_EQ(duplicates[1].line, 41);
    EXPECT_NE(duplicates[1].message.find("\"TEMP PT100\" is already used at line 2"), std::string::npos)
        << duplicates[1].message;
}

// Databases as the sensors.dat of an installation may hold them: each one either exports, and its
// export imports back to the very same file image, or the export refuses it naming the field.
TEST(SensorsText, EveryLoadableDatabaseRoundTripsOrIsRefused) {
    // Puts the changed record second, after a valid one, so a refusal has to name sensor 2,
    // counted from 1, and cannot just blame the first.
    auto with = [](auto change) {
        SensorDef s = sensor("ODD");
        change(s);
        return std::vector<SensorDef>{sensor("FIRST"), s};
    };
    // The refused cases are things the binary format can hold but the text cannot express or its
    // import would reject. If the export wrote them, the result could not be read back.
    const struct {
        const char* what;
        std::vector<SensorDef> sensors;
        const char* refusal;  // nullptr: the database round-trips
    } cases[] = {
        {"repeated IDs", {sensor("SAME"), sensor("OTHER"), sensor("SAME")}, nullptr},
        {"standard at the int32 minimum", with([](SensorDef& s) { s.standard = INT32_MIN; }), nullptr},
        {"standard at the int32 maximum", with([](SensorDef& s) { s.standard = INT32_MAX; }), nullptr},
        {"31-character ID", with([](SensorDef& s) { setField(s.id, std::string(31, 'i')); }), nullptr},
        {"every reserved byte set", with([](SensorDef& s) {
             std::memset(s.reserved1, 0xA5, sizeof s.reserved1);
             std::memset(s.reserved2, 0x5A, sizeof s.reserved2);
         }), nullptr},
        {"code-page letters and an undefined byte", with([](SensorDef& s) { setField(s.description, "\x81\xE4\x80\xFF"); }),
         nullptr},
        {"empty type and units", with([](SensorDef& s) {
             // Only the ID has to be filled in; an empty type or unit is valid and comes back
             // empty.
             setField(s.type, "");
             setField(s.units, "");
         }), nullptr},
        {"smallest subnormal and largest coefficients", with([](SensorDef& s) {
             // Smallest positive value, largest negative value and negative zero: each one loses
             // bits or its sign if it is written with rounding.
             s.coef[0] = 4.9e-324;
             s.coef[1] = -1.7976931348623157e308;
             s.coef[2] = -0.0;
         }), nullptr},
        {"minimum equal to maximum", with([](SensorDef& s) { s.minimum = s.maximum = 7.25; }), nullptr},
        {"averaging mode and every listed maxVolts", with([](SensorDef& s) {
             s.mode = SensorModeAvg;
             s.maxVolts = 20.0;
         }), nullptr},
        {"32-byte ID without an end", with([](SensorDef& s) { std::memset(s.id, 'x', sizeof s.id); }),
         "sensor 2 (\"" "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"): id: fills all 32 bytes"},
        {"bytes after the end of the type", with([](SensorDef& s) { s.type[30] = 'z'; }), "type: bytes after the end"},
        {"a line break in the description", with([](SensorDef& s) { setField(s.description, "two\nlines"); }),
         "description: control character"},
        {"empty ID", with([](SensorDef& s) { setField(s.id, ""); }), "id: a sensor needs an ID"},
        {"decimals 9", with([](SensorDef& s) { s.decimals = 9; }), "decimals: must be a whole number 0 to 5"},
        {"unknown mode", with([](SensorDef& s) { s.mode = 7; }), "mode: must be STD, COMP or AVG"},
        {"maxVolts 3.3", with([](SensorDef& s) { s.maxVolts = 3.3; }), "maxVolts: must be one of"},
        {"not-a-number coefficient", with([](SensorDef& s) { s.coef[4] = std::nan(""); }), "coef: C4 is not a finite"},
        {"infinite maximum", with([](SensorDef& s) { s.maximum = HUGE_VAL; }), "maximum: not a finite"},
        {"minimum above maximum", with([](SensorDef& s) { s.minimum = 1; s.maximum = 0; }), "minimum: above the maximum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        SensorsTextError error;
        const bool written = formatSensorsText(c.sensors, text, error);
        if (c.refusal) {
            // A refused database has no text to read back, so the round trip below is skipped.
            EXPECT_FALSE(written);
            EXPECT_NE(error.message.find(c.refusal), std::string::npos) << error.message;
            continue;
        }
        ASSERT_TRUE(written) << error.message;
        std::vector<SensorDef> back;
        ASSERT_TRUE(parseSensorsText(text, back, error)) << error.line << ": " << error.message << "\n" << text;
        // Comparing file images covers the number of sensors and each of their bytes at once, and
        // it is what a save would put on disk.
        EXPECT_EQ(sensorsImage(back), sensorsImage(c.sensors)) << text;
    }
}

}  // namespace
}  // namespace vrx
