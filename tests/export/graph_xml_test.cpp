// The graph program's file: which columns become curves and how they share axes, the points with
// the moving average and the time filter, the axes' ranges, the result codes, and the streamed text
// against TinyXML's printing of the same tree.
#include "export/graph_xml.h"
#include "export/graph_reduce.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>

#include "graph_dom_reference.h"
#include "graph_fixture.h"
#include "platform/safe_file.h"

namespace vrx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Streams the graph into a string; a null mask leaves all curves in. The result code is checked
// with EXPECT because ASSERT cannot be used in a function that returns a value, so after a failure
// the caller still gets the text written so far.
std::string graphText(const CProjectDoc& doc, int type, const ColumnMask* mask = nullptr) {
    std::string text;
    EXPECT_EQ(WriteGraphXmlTo(doc, type, mask, [&](std::string_view piece) {
                  text += piece;
                  return true;
              }),
              GraphWritten);
    return text;
}

// Turns the expected numbers into the form of the current run, which may use a decimal comma. It
// changes each point in the text, so it is applied to the numbers alone and not to the XML around
// them.
std::string dec(std::string text) {
    if (decimalCommaRun())
        for (char& c : text)
            if (c == '.') c = ',';
    return text;
}

// Reduces the curves to their keys, in the order of the walk, so that a test can compare selection
// and order at once.
std::vector<int> keys(const GraphCurves& walk) {
    std::vector<int> out;
    for (const GraphCurve& c : walk.curves) out.push_back(c.key);
    return out;
}

// One STD chamber 1 with the RTH sensors in slots 8 to 10.
void rthProject(GraphProject& p) {
    p.chamber(0, "Normal");
    p.sensor(8, "RTH-RAD", "W/m2", 0);
    p.sensor(9, "RTH-T", "C", 1);
    p.sensor(10, "RTH-H", "%", 1);
}

TEST(GraphCurvesTest, ChamberAndRthCurvesInKeyOrderShareAxesByUnit) {
    GraphProject p;
    rthProject(p);
    // In chamber 1 a column's key is its number plus one, and slot s has the key 57 + s: column 13
    // gives 14 and slot 8 gives 65. Columns 11 and 12 are absent because the fixture sets no
    // leaf-temperature input.
    GraphCurves walk = graphCurves(p.doc, nullptr);
    // Columns 1, 2, 8, 9, 10, 13 of chamber 1, then slots 8, 9, 10.
    EXPECT_THAT(keys(walk), ElementsAre(2, 3, 9, 10, 11, 14, 65, 66, 67));
    EXPECT_EQ(walk.curves[0].axis, walk.curves[1].axis);
    // A curve stores the position of its axis in walk.axes, so curves with the same unit hold the
    // same number.
    EXPECT_EQ(walk.axes[std::size_t(walk.curves[0].axis)].units, "ppm");
    EXPECT_EQ(walk.curves[0].name, "CO2 Conc.Ref 1");
    EXPECT_EQ(walk.curves[6].name, "Test sensor-RTH-RAD, W/m2");
    // Curve 5 is key 14, column 13. The two bytes are the micro sign in UTF-8, the encoding of the
    // unit texts in the walk.
    EXPECT_EQ(walk.curves[5].units, "\xC2\xB5mol(CO2)/m2*s");

    // A leaf-temperature input adds columns 11 and 12; 9 and 11 share "g/m3".
    p.doc.params.ltInput[0] = 0;
    walk = graphCurves(p.doc, nullptr);
    EXPECT_THAT(keys(walk), ElementsAre(2, 3, 9, 10, 11, 12, 13, 14, 65, 66, 67));
    // With the two new columns, curve 3 is key 10 (column 9) and curve 5 is key 12 (column 11).
    EXPECT_EQ(walk.curves[3].axis, walk.curves[5].axis);
    EXPECT_EQ(walk.axes[std::size_t(walk.curves[3].axis)].units, "g/m3");
    // An axis lists its curves by their position in walk.curves, not by key, so the numbers shift
    // when columns are added before them.
    EXPECT_EQ(walk.axes[std::size_t(walk.curves[3].axis)].curves, (std::vector<int>{3, 5}));
}

TEST(GraphCurvesTest, AxesByUnitAndColoursByKey) {
    GraphProject p;
    p.sensor(0, "T1", "C", 1);
    p.sensor(1, "H1", "%", 0);
    p.sensor(2, "T2", "C", 2);
    const GraphCurves walk = graphCurves(p.doc, nullptr);
    // Axes come in the order in which their units first appear. T2 joins the first axis although
    // the percent curve lies between it and T1.
    ASSERT_EQ(walk.axes.size(), 2u);
    EXPECT_EQ(walk.axes[0].units, "C");
    EXPECT_EQ(walk.axes[0].curves, (std::vector<int>{0, 2}));
    EXPECT_EQ(walk.axes[0].decimals, 2);  // the largest of its curves
    EXPECT_EQ(walk.axes[1].units, "%");
    EXPECT_THAT(keys(walk), ElementsAre(57, 58, 59));
    // Keys 57, 58, 59 take entries 6, 7, 8: green, olive, magenta.
    EXPECT_EQ(walk.curves[0].colour, 32768u);
    // Red is the lowest byte of a colour: 32896 is 0x008080, red and green at 128, which is olive.
    // Read with red in the highest byte it would be teal.
    EXPECT_EQ(walk.curves[1].colour, 32896u);
    EXPECT_EQ(walk.curves[2].colour, 16711935u);
}

TEST(GraphCurvesTest, SlotRules) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> slots;
        std::vector<int> expected;
    };
    // With the key 57 + s, the expected 58, 72 and 78 are slots 1, 15 and 21; the placeholder name
    // in slot 0 and slots 13, 16 and 20 drop out. In the last case slot 11 brings in both 12 and
    // 14, giving 68, 69 and 71.
    const Case cases[] = {
        {"placeholder, calibrated and controller slots are no curves",
         {{0, "Plug and Play 1"}, {1, "S2"}, {13, "X"}, {15, "GA"}, {16, "A"}, {20, "B"}, {21, "C"}},
         {58, 72, 78}},
        {"the soil channel and slot 14 need the soil sensor before them", {{12, "CH"}, {14, "X"}}, {}},
        {"with the soil sensor they follow it", {{11, "SOIL"}, {12, "CH"}, {14, "X"}}, {68, 69, 71}},
    };
    for (const Case& c : cases) {
        GraphProject p;
        // The sensor is also added to the references, so a missing curve can only come from the
        // slot rules and not from an unknown id.
        for (auto [s, id] : c.slots) p.sensor(s, id, "V", 1);
        EXPECT_EQ(keys(graphCurves(p.doc, nullptr)), c.expected) << c.what;
    }
}

TEST(GraphCurvesTest, UnknownSensorAndMask) {
    GraphProject p;
    // Only the slot gets the id; no sensor of that name is added to the references. The curve is
    // kept all the same, with the id as its name, a substitute unit and three decimals.
    setField(p.doc.params.slotId[3], "NOWHERE");
    p.sensor(4, "KNOWN", "V", 2);
    GraphCurves walk = graphCurves(p.doc, nullptr);
    ASSERT_EQ(walk.curves.size(), 2u);
    EXPECT_EQ(walk.curves[0].name, "NOWHERE");
    EXPECT_EQ(walk.curves[0].units, "Unknown units");
    EXPECT_EQ(walk.curves[0].decimals, 3);

    ColumnMask mask;
    // A set bit keeps a curve. The mask selects by key, here 57 + 4 = 61, so NOWHERE is dropped
    // although its slot is in use.
    mask.set(slotKey(4));
    walk = graphCurves(p.doc, &mask);
    EXPECT_THAT(keys(walk), ElementsAre(61));
}

TEST(GraphCurvesTest, TimeValuesWeightsAndPlausibility) {
    // The fields are turned into seconds since 1970 as they stand, with no time zone applied, so
    // the expected numbers hold on any machine.
    EXPECT_EQ(graphTimeValue(at(1970, 1, 1, 0, 0)), 0);
    EXPECT_EQ(graphTimeValue(at(2026, 3, 1, 12, 0)), 1772366400);
    EXPECT_EQ(graphTimeValue(at(1999, 12, 31, 23, 0)), 946681200);
    EXPECT_EQ(graphTimeValue(at(2100, 1, 1, 0, 0)), 4102444800);  // past 32 bits

    // For a gap of 600 seconds y is 1 - 600/3600 = 5/6, and the weight is exp(-0.4 * 5/6), about
    // 0.7165. The factor is 0.4 in single precision; the double 0.4 would differ from the ninth
    // decimal on, which this tolerance detects.
    EXPECT_NEAR(emaWeight(600), 0.7165313070147398, 1e-15);
    EXPECT_DOUBLE_EQ(emaWeight(600), std::exp(-0.4000000059604645 * (1 - 1.0 / 6)));
    // Here y is 1 - 2 = -1, and the bare formula would give exp(0.4), about 1.49. Capping the
    // weight at 1 keeps the average from overshooting the new value.
    EXPECT_EQ(emaWeight(7200), 1.0);
    EXPECT_EQ(emaWeight(3600), 1.0);  // y = 0 is below 0.001

    // Both ends of the year range, 2000 and 3000, are inside it.
    EXPECT_TRUE(plausibleRecordTime(at(2000, 1, 1, 0, 0)));
    EXPECT_TRUE(plausibleRecordTime(at(3000, 12, 31, 23, 59, 59)));
    // Each time breaks a single limit by one step: the year on either side, month 0 and 13, day 0
    // and 32, hour 24, minute 60 and second 60.
    for (const RecordTime& t : {at(1999, 12, 31, 23, 59), at(3001, 1, 1, 0, 0), at(2026, 0, 1, 0, 0),
                                at(2026, 13, 1, 0, 0), at(2026, 1, 0, 0, 0), at(2026, 1, 32, 0, 0),
                                at(2026, 1, 1, 24, 0), at(2026, 1, 1, 0, 60), at(2026, 1, 1, 0, 0, 60)})
        EXPECT_FALSE(plausibleRecordTime(t));
}

TEST(GraphXmlTest, MovingAverageOfTheWrittenValues) {
    GraphProject p;
    p.sensor(0, "T1", "C", 3);
    GraphProject::slot(p.record(at(2026, 3, 1, 12, 0)), 0, 0.0, 3);
    GraphProject::slot(p.record(at(2026, 3, 1, 12, 10)), 0, 10.0, 3);  // weight 0.7165
    GraphProject::slot(p.record(at(2026, 3, 1, 14, 10)), 0, 20.0, 3);  // two hours: unchanged
    // The second value is 0 + 0.7165 * (10 - 0) = 7.165. The third follows after 7200 seconds,
    // where the weight is 1, so the average starts afresh at 20 and nothing of 7.165 is left in
    // it.
    const std::string ema = graphText(p.doc, GraphEma);
    EXPECT_THAT(ema, HasSubstr("<d t=\"1772366400\" v=\"" + dec("0.000") + "\" />"));
    EXPECT_THAT(ema, HasSubstr("<d t=\"1772367000\" v=\"" + dec("7.165") + "\" />"));
    EXPECT_THAT(ema, HasSubstr("<d t=\"1772374200\" v=\"" + dec("20.000") + "\" />"));
    const std::string original = graphText(p.doc, GraphOriginal);
    EXPECT_THAT(original, HasSubstr("v=\"" + dec("10.000") + "\""));
}

TEST(GraphXmlTest, EqualPointsGiveAnAxisOfTwoSteps) {
    GraphProject p;
    p.sensor(0, "T1", "C", 1);
    // Equal values would give an axis with equal ends. The expected one starts at the value and
    // gets two steps above it: 5.0 + 2 * 0.1 = 5.2.
    for (int m = 0; m < 3; ++m) GraphProject::slot(p.record(at(2026, 3, 1, 12, m * 10)), 0, 5.0, 1);
    EXPECT_THAT(graphText(p.doc, GraphOriginal),
                HasSubstr("<y-axis dwType=\"0\" dwID=\"1\" szName=\"C\" dMin=\"" + dec("5.0") + "\" dMax=\"" +
                          dec("5.2") + "\" dStep=\"" + dec("0.1") + "\" dZoom=\"0\" />"));
}

TEST(GraphXmlTest, AnImplausibleFirstRecordCountsOnlyForTheStart) {
    GraphProject p;
    p.sensor(0, "T1", "C", 1);
    GraphProject::slot(p.record(at(1999, 12, 31, 23, 0)), 0, 99.0, 1);
    GraphProject::slot(p.record(at(2026, 3, 1, 12, 0)), 0, 1.0, 1);
    const std::string text = graphText(p.doc, GraphOriginal);
    // The start is the time of the first record, plausible or not; the end is the last record's
    // time plus one second, and the step is the project's interval.
    EXPECT_THAT(text, HasSubstr("tStart=\"946681200\" tEnd=\"1772366401\" tStep=\"600\""));
    EXPECT_THAT(text, Not(HasSubstr("<d t=\"946681200\"")));
    // Searched in the whole text and not only among the points, so the value must not reach the
    // axis either.
    EXPECT_THAT(text, Not(HasSubstr(dec("99.0"))));
    // The axis is made of the one plausible point.
    EXPECT_THAT(text, HasSubstr("dMin=\"" + dec("1.0") + "\" dMax=\"" + dec("1.2") + "\""));
}

TEST(GraphXmlTest, WhichCellsArePoints) {
    GraphProject p;
    p.chamber(0, "Normal");
    p.sensor(0, "T1", "C", 1);
    p.sensor(8, "RTH-RAD", "W/m2", 0);
    // The reference points into the vector of records, and adding another record could move them,
    // so a record is filled before the next one is made.
    DataRecord& r = p.record(at(2026, 3, 1, 12, 0));
    GraphProject::cell(r, 0, 1, 400, 0);
    // Has to come after the cell call above, because that call writes the whole value and sets its
    // invalid mark back to 0.
    r.chamber[0].cell[chamberColumnPosition(1)].invalid = 1;  // still a point: chamber cells are not checked
    GraphProject::cell(r, 0, 2, 0.0, 0);                      // no data
    GraphProject::slot(r, 0, 3.0, 1, 1);                      // an invalid slot value is no point
    GraphProject::slot(r, 8, 250, 0);
    *flagAddress(r, FlagRth) = 0;  // without the RTH the radiation is no point
    const GraphCurves walk = graphCurves(p.doc, nullptr);
    std::vector<int> pointKeys;
    std::vector<GraphPrevious> previous;
    // The walk hands over the position of the curve, not its key, so the key is looked up. The
    // list of previous values starts empty, as for a walk from the first record.
    walkGraphPoints(p.doc, walk.curves, GraphOriginal, 0, p.doc.records.size(), previous,
                    [&](int i, std::int64_t, double, int) { pointKeys.push_back(walk.curves[std::size_t(i)].key); });
    // The other columns do have curves; only their points are held back. What remains is key 2,
    // column 1 of chamber 1, in spite of its invalid mark.
    EXPECT_THAT(pointKeys, ElementsAre(2));
}

TEST(GraphXmlTest, ResultCodes) {
    GraphProject p;
    p.sensor(0, "T1", "C", 1);
    // The project has a path but no record yet, so the path check is passed and the records are
    // what is missing.
    EXPECT_EQ(WriteGraphXml(p.doc, GraphOriginal).result, GraphNoRecords);
    GraphProject::slot(p.record(at(2026, 3, 1, 12, 0)), 0, 1.0, 1);

    // This document was given neither a path nor records, and the answer is GraphNoPath: the path
    // is looked at first.
    CProjectDoc closed;
    EXPECT_EQ(WriteGraphXml(closed, GraphOriginal).result, GraphNoPath);

    // The sink refuses: a failed write is reported, not taken for success.
    EXPECT_EQ(WriteGraphXmlTo(p.doc, GraphOriginal, nullptr, [](std::string_view) { return false; }),
              GraphWriteFailed);

    // A file that cannot be created is a failure too.
    const GraphFileOutcome missing =
        WriteGraphFile(p.doc, GraphOriginal, nullptr, p.data.file("no-such-folder/Beans-ag.xml"));
    // The outcome carries two answers: the general result, and the reason the file could not be
    // replaced.
    EXPECT_EQ(missing.result, GraphWriteFailed);
    EXPECT_EQ(missing.replace, ReplaceResult::CannotCreate);
}

TEST(GraphXmlTest, FileBesideTheProjectReplacedWhole) {
    GraphProject p;
    p.sensor(0, "T1", "C", 1);
    GraphProject::slot(p.record(at(2026, 3, 1, 12, 0)), 0, 1.0, 1);
    const std::string path = p.data.file("Beans-ag.xml");
    EXPECT_EQ(graphFilePath(p.doc.path()), path);
    // An older file is put in place first, so the test covers replacing it and not just creating
    // one; none of the old text may be left.
    ASSERT_TRUE(replaceFile(path, std::string_view("old")));
    ASSERT_EQ(WriteGraphXml(p.doc, GraphOriginal).result, GraphWritten);
    std::string content;
    ASSERT_TRUE(readFile(path, content));
    EXPECT_EQ(content, graphText(p.doc, GraphOriginal));
    // The graph file is the only entry, so no temporary file stays behind. The project file is
    // absent because the fixture sets its path without writing it.
    EXPECT_EQ(folderEntries(p.data.path()), (std::vector<std::string>{"Beans-ag.xml"}));
}

// The streamed text equals TinyXML's printing of the whole tree, on small projects.
TEST(GraphXmlTest, StreamedTextEqualsTinyXmlPrinting) {
    struct Case {
        const char* what;
        const char* name;
        std::function<void(GraphProject&)> build;
        int type;
    };
    const Case cases[] = {
        {"no curves: empty groups and sensors", "Empty",
         [](GraphProject& p) { p.record(at(2026, 3, 1, 12, 0)); }, GraphOriginal},
        {"chamber with RTH, moving average", "Beans",
         [](GraphProject& p) {
             rthProject(p);
             for (int m = 0; m < 4; ++m) {
                 DataRecord& r = p.record(at(2026, 3, 1, 12, m * 10));
                 GraphProject::cell(r, 0, 1, 400 + m, 0);
                 GraphProject::cell(r, 0, 2, 380 - m, 0);
                 // The four values are -0, -1.25, -2.5 and -3.75 at one decimal, so the column
                 // brings a zero and negative numbers, two of which have a digit to round away.
                 GraphProject::cell(r, 0, 13, -1.25 * m, 1);
                 GraphProject::slot(r, 8, 250 + 3 * m, 0);
                 GraphProject::slot(r, 9, 21.5 - m, 1);
             }
         },
         GraphEma},
        {"dark chamber after a normal one: micro sign, real assimilation", "Pair",
         [](GraphProject& p) {
             p.chamber(0, "Normal");
             p.chamber(1, "Dark");
             // Only chamber 2 gets values. The cells of chamber 1 stay zero, which means no data,
             // so its curves are written without points.
             DataRecord& r = p.record(at(2026, 3, 1, 12, 0));
             for (int q = 1; q <= 4; ++q) GraphProject::cell(r, 1, q, 300 + q, 0);
             GraphProject::cell(r, 1, 0, 2.5, 1);
         },
         GraphOriginal},
        {"texts that need escapes and 8-bit characters", "a&b'c",
         [](GraphProject& p) {
             // The unit literal is split because the C would otherwise be read as a further digit
             // of the hex escape. The description mixes a bare ampersand, which must be escaped,
             // with a hexadecimal character reference, which TinyXML passes through unchanged, and
             // a control character.
             p.sensor(0, "X<1>", "\xB0" "C", 2, "Leaf \"A\" & &#x41; \x01");
             p.sensor(1, "Y", "micro\"m\"", 1, "micro-probe");
             DataRecord& r = p.record(at(2026, 3, 1, 12, 0));
             // At two decimals this rounds to zero from below, so the two printings must agree on
             // the sign as well as on the digits.
             GraphProject::slot(r, 0, -0.004, 2);
             GraphProject::slot(r, 1, 12345.678, 1);
         },
         GraphOriginal},
        {"short curves after a long one, written in one walk with it", "Blocks",
         [](GraphProject& p) {
             p.sensor(0, "LONG", "C", 2);
             p.sensor(1, "SHORT", "C", 1);
             p.sensor(2, "NONE", "%", 0);
             p.sensor(3, "FEW", "%", 3);
             p.sensor(4, "LONG2", "V", 1);
             for (int i = 0; i < 120; ++i) {
                 // The records are ten minutes apart except at i = 60, where the day changes too:
                 // from 09:50 on the first to 10:00 on the second. That gap is longer than an
                 // hour, so the moving average starts afresh there.
                 DataRecord& r = p.record(at(2026, 3, 1 + i / 60, i / 6 % 24, i * 10 % 60));
                 GraphProject::slot(r, 0, 20.0 + (i % 9) * 0.37, 2);
                 // True for i = 7, 47 and 87, so this curve has three points against the 120 of
                 // LONG; slot 3 gets its three at 3, 53 and 103.
                 if (i % 40 == 7) GraphProject::slot(r, 1, 3.0 + i, 1);
                 GraphProject::slot(r, 2, 1.0, 0, 1);  // always invalid: no point
                 if (i % 50 == 3) GraphProject::slot(r, 3, 0.125 * i, 3);
                 GraphProject::slot(r, 4, 230.0 - i, 1);
             }
         },
         GraphEma},
        {"a curve without points, an implausible record", "Gaps",
         [](GraphProject& p) {
             p.sensor(0, "T1", "C", 1);
             p.sensor(1, "T2", "C", 1);
             // Month 13 makes the first record implausible, so the same value 7 counts once, from
             // the second record. T2 gets no value in either.
             GraphProject::slot(p.record(at(2026, 13, 1, 12, 0)), 0, 7, 1);
             GraphProject::slot(p.record(at(2026, 3, 1, 12, 0)), 0, 7, 1);
         },
         GraphEma},
    };
    for (const Case& c : cases) {
        // A fresh project for each case, so no sensor or record carries over; the name becomes
        // part of the project's path.
        GraphProject p(c.name);
        c.build(p);
        EXPECT_EQ(graphText(p.doc, c.type), graphThroughDom(p.doc, c.type)) << c.what;
    }
}

}  // namespace
}  // namespace vrx::test

namespace vrx::test {
namespace {

// The chart's points: the lowest and highest of each span in time order, the time range from the
// plausible records only.
TEST(GraphReduceTest, ExtremesPerSpanInTimeOrder) {
    GraphProject p;
    p.sensor(0, "T1", "C", 1);
    GraphProject::slot(p.record(at(1999, 1, 1, 0, 0)), 0, 500.0, 1);  // no point, and no part of the range
    const double values[] = {5, 9, 1, 4, 7, 7, 3, 8};
    // Minute i holds values[i], so a point's time tells which entry was kept.
    for (int i = 0; i < 8; ++i) GraphProject::slot(p.record(at(2026, 3, 1, 12, i)), 0, values[i], 1);
    const GraphCurves walk = graphCurves(p.doc, nullptr);
    const std::int64_t t0 = graphTimeValue(at(2026, 3, 1, 12, 0));

    // Two spans of four minutes: 5 9 1 4 keeps 9 then 1; 7 7 3 8 keeps 3 then 8.
    ReducedGraph g = reduceGraphPoints(p.doc, walk, GraphOriginal, 2);
    // The range starts at the first plausible record; taken from the one in 1999, it would put all
    // eight points into the last span.
    EXPECT_EQ(g.first, t0);
    EXPECT_EQ(g.last, t0 + 7 * 60);
    // Within a span the points follow time, not size: 9 at minute 1 comes before 1 at minute 2,
    // but 3 at minute 6 comes before 8 at minute 7.
    EXPECT_EQ(g.points[0], (std::vector<GraphPoint>{{t0 + 60, 9}, {t0 + 120, 1}, {t0 + 360, 3}, {t0 + 420, 8}}));
    EXPECT_EQ(g.axes[0].lowest, 1);
    EXPECT_EQ(g.axes[0].highest, 9);

    // As many spans as points: every point once.
    g = reduceGraphPoints(p.doc, walk, GraphOriginal, 100);
    // The range of 420 seconds in 100 spans gives 4.2 seconds each, so each record is alone in its
    // span. It is then both the lowest and the highest, and must still be kept once.
    EXPECT_EQ(g.points[0].size(), 8u);
    // One span: a constant stretch gives its one point.
    GraphProject flat;
    flat.sensor(0, "T1", "C", 1);
    for (int i = 0; i < 5; ++i) GraphProject::slot(flat.record(at(2026, 3, 1, 12, i)), 0, 2.5, 1);
    g = reduceGraphPoints(flat.doc, graphCurves(flat.doc, nullptr), GraphOriginal, 1);
    // Among equal values the earliest is kept, here the point at t0.
    EXPECT_EQ(g.points[0], (std::vector<GraphPoint>{{t0, 2.5}}));
}

// A window (a zoomed chart) has its own spans: the points in it at the detail the spans allow, and
// beside it the nearest point on either side, so the line reaches the edges. The moving average
// inside is the one the whole walk gives.
TEST(GraphReduceTest, AWindowHasItsOwnSpansAndTheNeighboursOfItsEdges) {
    GraphProject p;
    p.sensor(0, "T1", "C", 1);
    // One record a minute for 1000 minutes stays within one day (16:39 is the last), so the times
    // rise without a break. The value is the minute modulo 17, which lets a point be checked from
    // its time.
    for (int i = 0; i < 1000; ++i) GraphProject::slot(p.record(at(2026, 3, 1, i / 60 % 24, i % 60)), 0, double(i % 17), 1);
    const GraphCurves walk = graphCurves(p.doc, nullptr);
    const std::int64_t t0 = graphTimeValue(at(2026, 3, 1, 0, 0));

    // The whole range in 10 spans keeps 20 points of 1000; ten minutes of it in the same 10 spans
    // keep every one of its 11 records.
    EXPECT_EQ(reduceGraphPoints(p.doc, walk, GraphOriginal, 10).points[0].size(), 20u);
    // Both ends belong to the window, so it holds the 11 records from 300 to 310. With 10 spans at
    // least one of them holds two records, and these survive as its lowest and highest.
    const GraphWindow ten{t0 + 300 * 60, t0 + 310 * 60};
    ReducedGraph zoomed = reduceGraphPoints(p.doc, walk, GraphOriginal, 10, &ten);
    // The 11 records inside plus one neighbour on each side.
    ASSERT_EQ(zoomed.points[0].size(), 13u);
    // The neighbours lie one minute outside the window: 299 % 17 is 10 here, and 311 % 17 is 5 at
    // the far end.
    EXPECT_EQ(zoomed.points[0].front(), (GraphPoint{t0 + 299 * 60, double(299 % 17)}));
    EXPECT_EQ(zoomed.points[0][1], (GraphPoint{t0 + 300 * 60, double(300 % 17)}));
    EXPECT_EQ(zoomed.points[0][11], (GraphPoint{t0 + 310 * 60, double(310 % 17)}));
    EXPECT_EQ(zoomed.points[0].back(), (GraphPoint{t0 + 311 * 60, double(311 % 17)}));
    // Its axis spans what lies inside: 300..310 % 17 is 11..16 then 0..3.
    EXPECT_EQ(zoomed.axes[0].lowest, 0);
    EXPECT_EQ(zoomed.axes[0].highest, 16);

    // 2000 spans for 1000 records drop nothing, so the time looked up below is present in both
    // graphs.
    const ReducedGraph all = reduceGraphPoints(p.doc, walk, GraphEma, 2000);
    const ReducedGraph part = reduceGraphPoints(p.doc, walk, GraphEma, 2000, &ten);
    auto valueAt = [](const ReducedGraph& g, std::int64_t t) {
        for (const GraphPoint& q : g.points[0])
            if (q.t == t) return q.v;
        // Stands for a time that was not found. No real value here is negative, and the check that
        // the value is above 0 keeps two missing points from passing as equal.
        return -1.0;
    };
    EXPECT_EQ(valueAt(part, t0 + 305 * 60), valueAt(all, t0 + 305 * 60));
    EXPECT_GT(valueAt(all, t0 + 305 * 60), 0.0);
    // The average at a point depends on the records before it, so the walk covers the whole
    // project even when a small window is asked for.
    EXPECT_EQ(part.walked, p.doc.records.size());
}

}  // namespace
}  // namespace vrx::test
