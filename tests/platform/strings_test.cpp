/*
 * Checks the table of numbered texts and the filling of their placeholders. LoadText finds a text
 * by its id, FormatText puts arguments into a given text, and FormatMessage does both in one step.
 * An id that is not in the table gives an empty text, not an error.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "platform/strings.h"

namespace vrx {
namespace {

TEST(StringTable, EveryIdAppearsOnceAndHasAText) {
    std::set<int> seen;
    for (const auto& e : AllTexts()) {
        EXPECT_TRUE(seen.insert(e.id).second) << "id " << e.id << " appears twice";
        EXPECT_FALSE(e.text.empty()) << "id " << e.id;
        // The lookup must lead back to this very entry's text, not just to some text.
        EXPECT_EQ(LoadText(e.id), e.text) << "id " << e.id;
    }
}

TEST(StringTable, SharedRecordTexts) {
    EXPECT_EQ(LoadText(10804), "Leaf Wetness");
    EXPECT_EQ(LoadText(10806), "VaruZavidu");
    EXPECT_EQ(LoadText(10815), "SMTE");
    EXPECT_EQ(LoadText(33000), "Real Assimilation %d");
    EXPECT_EQ(LoadText(33013), "CO2 Exchange %d");
    EXPECT_EQ(LoadText(33058), "lpm");
    EXPECT_EQ(LoadText(33062), "mm/s");
    // A column has its name at 33000 + column and its unit at 33050 + column, so column 8 has the
    // unit 33058, "lpm". The names keep a %d for a number. 33014 is the first id behind the 14
    // names.
    for (int column = 0; column < 14; ++column) {
        EXPECT_NE(LoadText(33000 + column).find("%d"), std::string_view::npos) << column;
        EXPECT_FALSE(LoadText(33050 + column).empty()) << column;
    }
    EXPECT_TRUE(LoadText(33014).empty());
    EXPECT_TRUE(LoadText(-1).empty());
}

struct FormatCase {
    const char* text;
    std::initializer_list<std::string_view> args;
    const char* out;
};

TEST(FormatText, FillsNumberedPlaceholders) {
    // Only a percent sign with a digit is a placeholder; a format such as !d! behind it is
    // dropped, and %d or %s stays as text. Filling is a single pass, so an argument that itself
    // contains %2 is not expanded again.
    const FormatCase cases[] = {
        {"Error opening file!\n\n%1", {"/data/p.phj"}, "Error opening file!\n\n/data/p.phj"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"Sensor # %1!d! \"%2!s!\" sensor!", {"3", "CV/T"}, "Sensor # 3 \"CV/T\" sensor!"},
        {"%d record(s) and %s stay", {"x"}, "%d record(s) and %s stay"},
        {"%1%1", {"ab"}, "abab"},
        {"missing %3.", {"a"}, "missing ."},
        {"end %", {}, "end %"},
        {"not re-read: %1", {"%2"}, "not re-read: %2"},
        {"%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatText(c.text, c.args), c.out) << c.text;
}

TEST(FormatText, MessagesComeFromTheTable) {
    EXPECT_EQ(FormatMessage(10009, {"/x.phj"}), "Save failed - can't write to file!\n\n/x.phj");
    // Without a text the arguments have nowhere to go and are ignored.
    EXPECT_EQ(FormatMessage(-5, {"a"}), "");
}

}  // namespace
}  // namespace vrx
