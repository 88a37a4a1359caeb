/*
 * Checks how a chart decides which curves to show: what it starts with, how curves are grouped and
 * share axes, which colours they get and how the choice survives in the settings. Each test fills
 * a project, turns it into curves with graphCurves and hands those to a ChartChoice; Choose then
 * changes the chosen set and with it axes and colours. A curve is known by a key made from its
 * chamber column or input slot, but Choose, axisOf and colourOf take its position in curves(), so
 * the tests translate between the two. The last test covers time values and the text for a point.
 */
#include "models/chart_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "graph_fixture.h"
#include "platform/settings.h"
#include "project/value_texts.h"

namespace vrx::test {
namespace {

// Returns -1 for a key without a curve. Callers use the result as an index straight away, so they
// ask only for keys their project has.
int indexOfKey(const ChartChoice& choice, int key) {
    const auto& curves = choice.curves();
    for (int i = 0; i < int(curves.size()); ++i)
        if (curves[std::size_t(i)].key == key) return i;
    return -1;
}

// Keeps the order of chosenCurves(), so comparisons against a list check the order as well as the
// members.
std::vector<int> chosenKeys(const ChartChoice& choice) {
    std::vector<int> keys;
    for (int i : choice.chosenCurves()) keys.push_back(choice.curves()[std::size_t(i)].key);
    return keys;
}

// Two chambers bring the default curves. Among the inputs only T1 and T2 share a unit, in
// different spellings and with different decimals; the others each need an axis of their own.
class ChartChoiceTest : public ::testing::Test {
protected:
    ChartChoiceTest() {
        p.chamber(0, "Normal");
        p.chamber(1, "Dark");
        p.sensor(0, "T1", "C", 1, "Air");
        // The literal is split because a hex escape swallows every hex digit behind it: "\xB0C"
        // would be read as one escape. The byte reaches the curves as UTF-8, "\xC2\xB0".
        p.sensor(1, "T2", "\xB0" "C", 2, "Leaf");  // "°C" in the program's code page
        p.sensor(2, "H1", "%", 0, "Humidity");
        p.sensor(3, "P1", "kPa", 1, "Pressure");
        p.sensor(4, "R1", "\xB5mol/m2*s", 0, "Light");
    }
    // Builds a new choice from the project on every call, so nothing chosen in one carries over to
    // the next.
    ChartChoice choice() const { return ChartChoice(graphCurves(p.doc, nullptr).curves); }
    GraphProject p;
};

// The second default belongs to chamber index 1, the dark one, which supplies the real
// assimilation. Two curves with different units give two axes, in the order of the curves.
TEST_F(ChartChoiceTest, StartsWithTheChambersAssimilationAndTranspiration) {
    const ChartChoice c = choice();
    EXPECT_EQ(chosenKeys(c), (std::vector<int>{chamberKey(0, ColTranspiration), chamberKey(1, ColRealAssimilation)}));
    ASSERT_EQ(c.axes().size(), 2u);
    EXPECT_EQ(c.axes()[0].units, "mg/m2*s");
    EXPECT_EQ(c.axes()[1].units, "\xC2\xB5mol(CO2)/m2*s");

    // Without chambers the first curve stands in.
    GraphProject inputs;
    inputs.sensor(2, "H1", "%", 0);
    inputs.sensor(5, "H2", "%", 0);
    const ChartChoice first(graphCurves(inputs.doc, nullptr).curves);
    EXPECT_EQ(chosenKeys(first), std::vector<int>{slotKey(2)});
    // An empty list of curves is allowed and leaves nothing chosen.
    EXPECT_TRUE(ChartChoice({}).chosenCurves().empty());
}

TEST_F(ChartChoiceTest, GroupsByChamberNumberThenTheInputs) {
    const ChartChoice c = choice();
    const std::vector<ChartGroup> groups = chartGroups(p.doc.params, c.curves());
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, "Chamber 1 - Normal");
    EXPECT_EQ(groups[1].name, "Chamber 2 - Dark");
    EXPECT_EQ(groups[2].name, "Inputs");
    // The dark chamber reports the real assimilation of chamber 1, titled and grouped so.
    const int ra = indexOfKey(c, chamberKey(1, ColRealAssimilation));
    EXPECT_EQ(c.curves()[std::size_t(ra)].name, "Real Assimilation 1");
    EXPECT_EQ(groups[0].curves.front(), ra) << "its group's first quantity";
    EXPECT_EQ(chartCurveText(c.curves()[std::size_t(ra)]), "Real Assimilation 1, \xC2\xB5mol(CO2)/m2*s");
    EXPECT_EQ(chartCurveText(c.curves()[std::size_t(indexOfKey(c, slotKey(0)))]), "Air-T1, C");
    std::size_t listed = 0;
    for (const ChartGroup& g : groups) listed += g.curves.size();
    EXPECT_EQ(listed, c.curves().size()) << "every curve in one group";
}

// Units are compared through unitKey, which ignores the degree sign and spaces and treats the
// micro sign, the Greek mu and "micro" alike. Letter case still counts, since "mS" and "ms" are
// different units.
TEST_F(ChartChoiceTest, UnitsThatMeanTheSameShareAnAxis) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    for (Case k : {Case{"\xC2\xB0" "C", "C", true}, Case{"\xC2\xB5mol/m2*s", "micromol/m2*s", true},
                   Case{"\xCE\xBCmol", "\xC2\xB5mol", true}, Case{"% vol", "%vol", true},
                   Case{"mS/cm", "ms/cm", false}, Case{"C", "F", false}})
        EXPECT_EQ(unitKey(k.a) == unitKey(k.b), k.same) << k.a << " / " << k.b;

    ChartChoice c = choice();
    c.Choose(indexOfKey(c, slotKey(0)), true);
    c.Choose(indexOfKey(c, slotKey(1)), true);
    const int t1 = indexOfKey(c, slotKey(0)), t2 = indexOfKey(c, slotKey(1));
    EXPECT_EQ(c.axisOf(t1), c.axisOf(t2));
    const ChartChoice::Axis& axis = c.axes()[std::size_t(c.axisOf(t1))];
    EXPECT_EQ(axis.units, "\xC2\xB0" "C") << "the fuller spelling names it";
    // T1 has one decimal and T2 two; the axis takes the larger number so that neither loses
    // digits.
    EXPECT_EQ(axis.decimals, 2);
    EXPECT_EQ(axis.curves, (std::vector<int>{t1, t2}));
}

// There is room for three axes. When a fourth unit is chosen, Choose drops the axis opened first
// with all its curves and returns those curves; the remaining axes move up and the new one goes
// last. Here "kPa" pushes out the transpiration and leaves assimilation, "%" and "kPa".
TEST_F(ChartChoiceTest, AFourthUnitGivesUpTheAxisOpenedFirst) {
    ChartChoice c = choice();  // transpiration (mg/m2*s), then the assimilation's axis
    const int tr = indexOfKey(c, chamberKey(0, ColTranspiration));
    EXPECT_TRUE(c.Choose(indexOfKey(c, slotKey(2)), true).empty());  // "%": the third axis
    ASSERT_EQ(c.axes().size(), 3u);
    const std::vector<int> given = c.Choose(indexOfKey(c, slotKey(3)), true);  // "kPa"
    EXPECT_EQ(given, std::vector<int>{tr});
    EXPECT_FALSE(c.chosen(tr));
    ASSERT_EQ(c.axes().size(), 3u);
    EXPECT_EQ(c.axes()[0].units, "\xC2\xB5mol(CO2)/m2*s");
    EXPECT_EQ(c.axes()[2].units, "kPa");
    // A curve of a unit already drawn never costs an axis.
    const int ra = indexOfKey(c, chamberKey(1, ColRealAssimilation));
    const int respiration = indexOfKey(c, chamberKey(1, ColTotalRespiration));
    EXPECT_TRUE(c.Choose(respiration, true).empty());
    EXPECT_EQ(c.axisOf(respiration), c.axisOf(ra));
    // "µmol/m2*s" is not "µmol(CO2)/m2*s": the light gives up both curves of that first axis.
    EXPECT_EQ(c.Choose(indexOfKey(c, slotKey(4)), true), (std::vector<int>{ra, respiration}));
    // Giving up the assimilation axis with both its curves left "%" and "kPa", and the light took
    // the third place.
    ASSERT_EQ(c.axes().size(), 3u);
    EXPECT_EQ(c.axes()[0].units, "%");
    EXPECT_EQ(c.axes()[2].units, "\xC2\xB5mol/m2*s");
}

TEST_F(ChartChoiceTest, ShownCurvesHaveColoursOfTheirOwn) {
    GraphProject many;  // fifteen inputs of one unit: more curves than colours on one axis
    // One unit for all fifteen keeps them on a single axis, so none is dropped for want of room.
    for (int s : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 21, 22}) many.sensor(s, "S" + std::to_string(s), "V", 1);
    ChartChoice c(graphCurves(many.doc, nullptr).curves);
    for (int i = 0; i < int(c.curves().size()); ++i) c.Choose(i, true);
    const std::vector<int> shown = c.chosenCurves();
    // Makes sure there are more curves than colours; otherwise the check below could pass without
    // any dashed line.
    ASSERT_GT(shown.size(), std::size_t(kChartColours));
    // Equal looks collapse into one entry, so the set is as large as the list only if no two
    // curves look the same.
    std::set<std::tuple<int, int, int, bool>> looks;
    for (int i : shown) {
        const ChartColour k = c.colourOf(i);
        looks.insert({k.red, k.green, k.blue, k.dashed});
    }
    EXPECT_EQ(looks.size(), shown.size()) << "colour and line together tell every shown curve apart";
    // A colour given back goes to the next curve chosen.
    const ChartColour freed = c.colourOf(shown[1]);
    c.Choose(shown[1], false);
    const int next = *std::find_if(shown.begin(), shown.end(), [&](int i) { return !c.chosen(i); });
    c.Choose(next, true);
    EXPECT_EQ(c.colourOf(next), freed);
}

// The first choice lives in a block of its own and is gone before the second is built, so what the
// second knows can only have come through the settings. Its default is replaced and not added to:
// the transpiration switched off earlier stays off.
TEST_F(ChartChoiceTest, TheChoiceIsKeptInTheSettings) {
    Settings settings(p.data.file("viridex.ini"));
    {
        ChartChoice c = choice();
        c.LoadSettings(settings);  // nothing stored yet: the default
        EXPECT_EQ(chosenKeys(c).size(), 2u);
        c.Choose(indexOfKey(c, chamberKey(0, ColTranspiration)), false);
        c.Choose(indexOfKey(c, slotKey(2)), true);
        c.SaveSettings(settings);
    }
    ChartChoice again = choice();
    again.LoadSettings(settings);
    EXPECT_EQ(chosenKeys(again), (std::vector<int>{chamberKey(1, ColRealAssimilation), slotKey(2)}));

    // A project that has none of the stored curves starts with its default.
    GraphProject other;
    other.sensor(7, "X", "V", 1);
    ChartChoice elsewhere(graphCurves(other.doc, nullptr).curves);
    elsewhere.LoadSettings(settings);
    EXPECT_EQ(chosenKeys(elsewhere), std::vector<int>{slotKey(7)});
}

// Goes from date to value and back at awkward places: the second before 1970 and its first, the
// leap day of 2000, and 1 March 2100, a year without a 29 February. Both the value and the text
// have to survive.
TEST(ChartTexts, TimeValuesGoBackToTheirDatesAndPointsReadWithUnits) {
    for (const RecordTime& t : {at(1970, 1, 1, 0, 0, 0), at(2000, 2, 29, 23, 59, 59), at(2026, 12, 18, 21, 55, 6),
                                at(2100, 3, 1, 0, 0, 1), at(3000, 12, 31, 12, 30, 30), at(1969, 12, 31, 23, 59, 59)}) {
        const RecordTime back = recordTimeOf(graphTimeValue(t));
        EXPECT_EQ(graphTimeValue(back), graphTimeValue(t));
        EXPECT_EQ(timeText(back, false), timeText(t, false));
    }
    GraphCurve curve;
    curve.name = "Transpiration 1";
    curve.units = "mg/m2*s";
    curve.decimals = 1;
    const RecordTime when = at(2026, 12, 18, 21, 55, 6);
    // The expected text uses the same timeText and numberText helpers, so this checks the layout
    // and that the curve's own decimals and units are used, not how 1.25 is rounded.
    EXPECT_EQ(chartPointText(curve, graphTimeValue(when), 1.25),
              "Transpiration 1\n" + timeText(when, false) + "   " + numberText(1.25, 1) + " mg/m2*s");
}

}  // namespace
}  // namespace vrx::test
