#include "export/title_lines.h"

#include <gtest/gtest.h>

namespace vrx {
namespace {

using Lines = std::vector<std::string>;

int characters(std::string_view text) { return int(utf8Length(text)); }

TEST(TitleLines, TwoLinesMakeTheWiderLineAsNarrowAsItCanBe) {
    struct Case {
        const char* title;
        Lines lines;
    };
    for (const Case& c : {
             Case{"Real Assimilation 1, micromol(CO2)/m2*s", {"Real Assimilation 1,", "micromol(CO2)/m2*s"}},
             // Quantity and units, though "Abs.Humidity" / "1, g/m3" would be a little narrower.
             Case{"Abs.Humidity 1, g/m3", {"Abs.Humidity 1,", "g/m3"}},
             Case{"Soil moisture, mineral soil-RTH/SMTE/VWC Mineral, %vol",
                  {"Soil moisture, mineral soil-", "RTH/SMTE/VWC Mineral, %vol"}},
             Case{"Air Flow 1, lpm", {"Air Flow 1,", "lpm"}},
             Case{"Soil moisture-SMTE:RTH/SMTE/V, m3/m3", {"Soil moisture-SMTE:RTH/SMTE/V,", "m3/m3"}},
             Case{"Soil moisture-SMTE:RTH/SMTE/VWC Mineral, m3/m3", {"Soil moisture-SMTE:RTH/", "SMTE/VWC Mineral, m3/m3"}},
             Case{"a  b", {"a", "b"}},
             Case{"Time", {"Time"}},
             // Without a blank the break goes after a hyphen or a slash, which stays.
             Case{"RTH/R-PAR", {"RTH/", "R-PAR"}},
             Case{"NOBREAKSATALL", {"NOBREAKSATALL"}},
             Case{"", {""}},
         })
        EXPECT_EQ(titleInTwoLines(c.title, characters), c.lines) << c.title;

    // What is wide is the measure's to say: one wide character moves the break.
    auto wideW = [](std::string_view text) {
        int w = 0;
        for (char ch : text) w += ch == 'W' ? 10 : 1;
        return w;
    };
    EXPECT_EQ(titleInTwoLines("WW ab cd", wideW), (Lines{"WW", "ab cd"}));
    EXPECT_EQ(titleInTwoLines("ab cd WW", wideW), (Lines{"ab cd", "WW"}));
}

TEST(TitleLines, NoBreakAtTheEdgesOrBeforeABlank) {
    for (const char* title : {" lead", "trail ", "-x", "x-", "a, b"}) {
        for (const TitleBreak& b : titleBreaks(title)) {
            EXPECT_GT(b.end, 0u) << title;
            EXPECT_LT(b.next, std::string_view(title).size()) << title;
            EXPECT_NE(title[b.next], ' ') << title;
        }
    }
    EXPECT_EQ(titleBreaks("a, b").size(), 1u) << "one break at the comma's blank";
}

TEST(TitleLines, WrapsIntoPiecesOfAtMostTheWidth) {
    struct Case {
        std::string title;
        std::size_t width;
        Lines pieces;
    };
    // The header wraps at 19: a field of 20 keeps a blank before each piece.
    const std::string micro = "\xc2\xb5";
    std::string micros21, micros19;
    for (int i = 0; i < 21; ++i) micros21 += micro;
    for (int i = 0; i < 19; ++i) micros19 += micro;
    for (const Case& c : {
             Case{"Air Flow 1, lpm", 19, {"Air Flow 1, lpm"}},
             Case{"Abs.Humidity 1, g/m3", 19, {"Abs.Humidity 1,", "g/m3"}},
             Case{"Leaf temperature-LT-LC 1, C", 19, {"Leaf temperature-", "LT-LC 1, C"}},
             // The units stay whole when they fit a piece.
             Case{"Real Assimilation 1, micromol(CO2)/m2*s", 19, {"Real Assimilation", "1,", "micromol(CO2)/m2*s"}},
             Case{"Soil moisture-SMTE:RTH/SMTE/V, m3/m3", 19, {"Soil moisture-", "SMTE:RTH/SMTE/V,", "m3/m3"}},
             Case{"Q, " + std::string(25, 'u'), 19, {"Q,", std::string(19, 'u'), std::string(6, 'u')}},
             Case{std::string(45, 'x'), 19, {std::string(19, 'x'), std::string(19, 'x'), std::string(7, 'x')}},
             // Characters, not bytes: a micro sign is never cut in two.
             Case{micros21, 19, {micros19, micro + micro}},
             Case{"", 19, {""}},
         })
        EXPECT_EQ(wrapTitle(c.title, c.width), c.pieces) << c.title;
}

}  // namespace
}  // namespace vrx
