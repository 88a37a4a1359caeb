#pragma once
// The built-in chart's rules without a window: which of the project's curves it draws (the
// assimilation and transpiration of the chambers in use, or the user's last choice), the groups of
// its curve list, one y-axis per unit for the chosen curves (units that mean the same share one;
// three axes at most), a colour for each shown curve that no other shown curve has, and the text
// of a point under the mouse.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/graph_curves.h"
#include "export/table_columns.h"

namespace vrx {

class Settings;

// Section "Graph" (the graph type's section): the chosen curves' column keys, as a column mask in
// the settings' structure form.
inline constexpr std::string_view kChartCurvesKey = "ChartCurves";
inline constexpr int kChartAxes = 3;
inline constexpr int kChartColours = 12;

struct ChartColour {
    int red, green, blue;
    bool dashed;  // the palette is spent: the colour comes again with a dashed line
    bool operator==(const ChartColour&) const = default;
};

// The text that decides whether two units share an axis: "°C" and "C", "µmol" and "micromol",
// blanks and case aside, are one unit.
std::string unitKey(std::string_view units);

struct ChartGroup {
    std::string name;         // "Chamber 1 - Normal", "Inputs"
    std::vector<int> curves;  // indexes into the curves, in curve order
};
// The curve list's groups: each chamber's quantities in column order under the chamber they are
// numbered with (a dark chamber's real assimilation under the chamber it reports for), then the
// inputs.
std::vector<ChartGroup> chartGroups(const ProjectParams& params, const std::vector<GraphCurve>& curves);

// A curve's entry in the list: its name, and for a chamber quantity its units after ", ".
std::string chartCurveText(const GraphCurve& curve);

// The date and time of a time value (seconds from 1970-01-01 as the wall clock shows them).
RecordTime recordTimeOf(std::int64_t t);
// What hovering a point shows: the curve's name, then its time, value and units.
std::string chartPointText(const GraphCurve& curve, std::int64_t t, double value);

class ChartChoice {
public:
    struct Axis {
        std::string units;        // as the first of its curves names them
        int decimals = 0;         // the largest of its curves'
        std::vector<int> curves;  // chosen curves on it, in curve order
    };

    explicit ChartChoice(std::vector<GraphCurve> curves);

    // The curves whose keys `stored` holds; the default when it is null or names none of them.
    void Restore(const ColumnMask* stored);
    void LoadSettings(Settings& settings);
    void SaveSettings(Settings& settings) const;

    // Choosing a curve whose unit has no axis while three are in use gives up the axis opened
    // first: its curves are no longer chosen. Returns the curves given up (the curve itself when
    // it is not chosen after all).
    std::vector<int> Choose(int curve, bool on);

    const std::vector<GraphCurve>& curves() const { return curves_; }
    bool chosen(int curve) const;
    std::vector<int> chosenCurves() const;  // in curve order
    ColumnMask mask() const;
    // The axes of the chosen curves, in the order they were opened.
    const std::vector<Axis>& axes() const { return axes_; }
    int axisOf(int curve) const;  // -1 when the curve is not chosen
    ChartColour colourOf(int curve) const;
    // The chosen curves as the point walks take them: each with its index into axes() as axis.
    GraphCurves chosenWalk() const;

private:
    void chooseDefault();
    void arrangeAxes();

    std::vector<GraphCurve> curves_;
    std::vector<int> colour_;   // per curve: its palette place while chosen, else -1
    std::vector<int> order_;    // the chosen curves in the order they were chosen
    std::vector<Axis> axes_;
};

}  // namespace vrx
