/*
 * Checks the conversion between UTF-8 and Windows-1252 in both directions, and the fixed-size
 * fields that hold the converted text. Tables cover bytes that map both ways and UTF-8 that has no
 * counterpart and turns into question marks. The field tests then check cutting, zero filling and
 * reading back.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace vrx {
namespace {

TEST(CodePage, EveryByteSurvivesARoundTripThroughUtf8) {
    std::string all;
    // Starts at 1 and so leaves out the zero byte, which ends a text in a field.
    for (int b = 1; b < 256; ++b) all += char(b);
    std::string utf8 = cp1252ToUtf8(all);
    EXPECT_EQ(utf8ToCp1252(utf8), all);
}

struct Mapping {
    unsigned char byte;
    const char* utf8;
};

class CodePageMapping : public testing::TestWithParam<Mapping> {};

// Both directions are checked for a row, since an error in one table alone could pass a one-way
// test.
TEST_P(CodePageMapping, MatchesWindows1252) {
    EXPECT_EQ(cp1252ToUtf8(std::string(1, char(GetParam().byte))), GetParam().utf8);
    EXPECT_EQ(utf8ToCp1252(GetParam().utf8), std::string(1, char(GetParam().byte)));
}

INSTANTIATE_TEST_SUITE_P(Table, CodePageMapping, testing::Values(
    Mapping{'A', "A"},
    Mapping{0x80, "\u20AC"},   // euro sign
    Mapping{0x8A, "\u0160"},   // S caron
    Mapping{0x96, "\u2013"},   // en dash
    Mapping{0x9F, "\u0178"},   // Y diaeresis
    Mapping{0x81, "\xC2\x81"}, // undefined in the code page: its C1 control
    Mapping{0x9D, "\xC2\x9D"},
    Mapping{0xA0, "\u00A0"},
    Mapping{0xB5, "\u00B5"},   // micro sign, as in units
    Mapping{0xE9, "\u00E9"},
    Mapping{0xFF, "\u00FF"}));

struct Unmappable {
    const char* utf8;
    const char* cp1252;
    const char* why;
};

class CodePageUnmappable : public testing::TestWithParam<Unmappable> {};

TEST_P(CodePageUnmappable, BecomesQuestionMarks) {
    EXPECT_EQ(utf8ToCp1252(GetParam().utf8), GetParam().cp1252) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Table, CodePageUnmappable, testing::Values(
    Unmappable{"a\u4E2Db", "a?b", "a character outside the code page"},
    Unmappable{"\xF0\x9F\x98\x80!", "?!", "a four-byte character"},
    Unmappable{"x\xC3", "x?", "a sequence cut at the end"},
    Unmappable{"\xC3(", "?(", "a lead byte without continuation"},
    Unmappable{"\x80z", "?z", "a stray continuation byte"},
    Unmappable{"\xC0\xAF", "??", "an overlong form of '/'"},
    Unmappable{"\xED\xA0\x80", "???", "a surrogate"},
    Unmappable{"\xF4\x90\x80\x80", "????", "beyond U+10FFFF"},
    Unmappable{"\xFF\xFE", "??", "bytes that never start a character"}));

// The text must be converted before it is cut. Seven converted bytes hold seven whole characters,
// whereas a cut after seven bytes of UTF-8 would split the second accented letter.
TEST(CodePage, FieldsAreCutToSizeMinusOneAndZeroFilled) {
    char field[8];
    std::memset(field, 'X', sizeof field);
    utf8ToField("R\u00E9sum\u00E9s \u20AC", field, sizeof field);  // 9 characters, 12 bytes of UTF-8
    EXPECT_EQ(std::string(field, sizeof field), std::string("R\xE9sum\xE9s\0", 8));
    EXPECT_EQ(fieldText(field), "R\xE9sum\xE9s");
    EXPECT_EQ(cp1252ToUtf8(fieldText(field)), "R\u00E9sum\u00E9s");
}

TEST(CodePage, AShortTextFillsTheRestWithZeros) {
    char field[6];
    // The filling makes any byte left unwritten visible in the comparison of all six.
    std::memset(field, 'X', sizeof field);
    setField(field, "ab");
    EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0", 6));
}

// A field may be full to its last byte, so reading is bounded by the array's size as well as by
// the first zero.
TEST(CodePage, FieldTextStopsAtTheFieldEndWithoutTerminator) {
    const char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(fieldText(full), "abcd");
    const char early[4] = {'a', '\0', 'c', 'd'};
    EXPECT_EQ(fieldText(early), "a");
}

// With size 0 there is no room even for a terminator, so nothing may be written.
TEST(CodePage, AZeroSizedFieldIsLeftAlone) {
    char canary = 'K';
    utf8ToField("text", &canary, 0);
    EXPECT_EQ(canary, 'K');
}

}  // namespace
}  // namespace vrx
