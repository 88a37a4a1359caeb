/*
 * Keeps the set of drawn curves and derives their axes and colours from it. The default choice, a
 * stored mask and single toggles all select curves through Choose, which gives a palette place in
 * colour_, appends to order_ and has arrangeAxes rebuild axes_ from order_. A curve counts as
 * chosen while its colour_ entry is 0 or more, so colour_ and order_ have to change together.
 * chosenWalk then turns the result into a self-contained set of curves and axes for drawing. The
 * free functions group curves for the list and write their texts.
 */
#include "models/chart_choice.h"

#include <algorithm>

#include "export/graph_xml.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "project/availability.h"
#include "project/value_texts.h"
#include "records/record_cells.h"

namespace vrx {
namespace {

// Needs kChartColours entries: a shorter list would still compile, and the places left over would
// be undashed black.
constexpr ChartColour kPalette[kChartColours] = {
    {0, 114, 178, false},   {213, 94, 0, false},    {0, 158, 115, false},  {204, 121, 167, false},
    {230, 159, 0, false},   {86, 180, 233, false},  {0, 0, 0, false},      {140, 86, 75, false},
    {117, 112, 179, false}, {127, 127, 127, false}, {128, 128, 0, false},  {178, 24, 43, false},
};

// `at` may not exceed the text's size, or substr throws. Near the end substr clips the piece, so a
// cut-off sequence simply does not match.
bool startsWith(std::string_view text, std::size_t at, std::string_view part) {
    return text.substr(at, part.size()) == part;
}

// The chamber a chamber curve is numbered with: a dark chamber's real assimilation is that of the
// chamber before it.
int groupChamber(const ProjectParams& params, const GraphCurve& curve) {
    return curve.column == ColRealAssimilation ? lastUsedChamber(params, curve.chamber) : curve.chamber;
}

}  // namespace

// Works on UTF-8 bytes, which is why the special signs advance by two. Both code points that look
// like a mu give "micro", so "µmol m" becomes "micromolm" with either of them.
std::string unitKey(std::string_view units) {
    std::string key;
    for (std::size_t i = 0; i < units.size();) {
        if (units[i] == ' ') {
            ++i;
        } else if (startsWith(units, i, "\xC2\xB0")) {  // the degree sign
            i += 2;
        } else if (startsWith(units, i, "\xC2\xB5") || startsWith(units, i, "\xCE\xBC")) {  // micro sign, mu
            key += "micro";
            i += 2;
        } else {
            key += units[i++];
        }
    }
    return key;
}

std::vector<ChartGroup> chartGroups(const ProjectParams& params, const std::vector<GraphCurve>& curves) {
    std::vector<ChartGroup> groups;
    for (int c = 0; c < kChambers; ++c) {
        ChartGroup group;
        group.name = cformat("Chamber %d - %s", c + 1, cp1252ToUtf8(fieldText(params.chamberType[c])).c_str());
        // A slot below 0 marks a chamber quantity; the inputs, with slots from 0 up, are gathered
        // after the chambers. Groups hold indexes, so they are valid only for this vector of
        // curves.
        for (int i = 0; i < int(curves.size()); ++i)
            if (curves[std::size_t(i)].slot < 0 && groupChamber(params, curves[std::size_t(i)]) == c) group.curves.push_back(i);
        // In the order of the chamber's quantities, the real assimilation first.
        std::stable_sort(group.curves.begin(), group.curves.end(), [&](int a, int b) {
            return curves[std::size_t(a)].column < curves[std::size_t(b)].column;
        });
        // A chamber without curves gets no group, so a group's position is not its chamber number:
        // with curves for chambers 1 and 3 only, the second group is Chamber 3.
        if (!group.curves.empty()) groups.push_back(std::move(group));
    }
    ChartGroup inputs{"Inputs", {}};
    for (int i = 0; i < int(curves.size()); ++i)
        if (curves[std::size_t(i)].slot >= 0) inputs.curves.push_back(i);
    if (!inputs.curves.empty()) groups.push_back(std::move(inputs));
    return groups;
}

std::string chartCurveText(const GraphCurve& curve) {
    return curve.slot < 0 ? curve.name + ", " + curve.units : curve.name;
}

RecordTime recordTimeOf(std::int64_t t) {
    // The civil date of a day count (proleptic Gregorian), the inverse of graphTimeValue.
    std::int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    // The day count above is rounded down, not towards zero, so this stays within 0 to 86399
    // before 1970 too: t = -1 gives day -1 and 86399 seconds, read as 23:59:59.
    const std::int64_t seconds = t - days * 86400;
    // Counting from 1 March of year 0 puts the leap day last in the counted year, so the month
    // arithmetic needs no leap-year case. Day 0 becomes 719468: era 4, doe 135080, yoe 369, doy
    // 306, mp 10, hence day 1 of month 1.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, so they add
    // one: 369 + 4 * 400 + 1 = 1970.
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    return RecordTime{std::uint16_t(year), std::uint8_t(month), std::uint8_t(day), std::uint8_t(seconds / 3600),
                      std::uint8_t(seconds / 60 % 60), std::uint8_t(seconds % 60), 0};
}

std::string chartPointText(const GraphCurve& curve, std::int64_t t, double value) {
    return curve.name + "\n" + timeText(recordTimeOf(t), false) + "   " + numberText(value, curve.decimals) + " " +
           curve.units;
}

// colour_ takes its size from the member curves_, as the parameter has been moved from by then.
// This relies on curves_ being declared before colour_ in the class.
ChartChoice::ChartChoice(std::vector<GraphCurve> curves)
    : curves_(std::move(curves)), colour_(curves_.size(), -1) {
    chooseDefault();
}

void ChartChoice::chooseDefault() {
    // The chambers' assimilation and transpiration; a project without them starts with its first curve.
    for (int i = 0; i < int(curves_.size()); ++i) {
        const GraphCurve& curve = curves_[std::size_t(i)];
        if (curve.slot < 0 && (curve.column == ColRealAssimilation || curve.column == ColTranspiration)) Choose(i, true);
    }
    if (order_.empty() && !curves_.empty()) Choose(0, true);
}

void ChartChoice::Restore(const ColumnMask* stored) {
    std::fill(colour_.begin(), colour_.end(), -1);
    order_.clear();
    // The mask holds no order of choosing, so curves are chosen in curve order here; axes and
    // colours can therefore come out differently from when the mask was saved.
    if (stored)
        for (int i = 0; i < int(curves_.size()); ++i)
            if (stored->has(curves_[std::size_t(i)].key)) Choose(i, true);
    if (order_.empty()) chooseDefault();
    arrangeAxes();
}

void ChartChoice::LoadSettings(Settings& settings) {
    ColumnMask stored;
    Restore(settings.GetStruct(kGraphSection, kChartCurvesKey, stored.bytes.data(), stored.bytes.size()) ? &stored
                                                                                                           : nullptr);
}

void ChartChoice::SaveSettings(Settings& settings) const {
    const ColumnMask chosenKeys = mask();
    settings.WriteStruct(kGraphSection, kChartCurvesKey, chosenKeys.bytes.data(), chosenKeys.bytes.size());
}

std::vector<int> ChartChoice::Choose(int curve, bool on) {
    // Asking for the state a curve already has changes nothing, so a repeated call cannot enter it
    // in order_ twice.
    if (curve < 0 || curve >= int(curves_.size()) || chosen(curve) == on) return {};
    if (!on) {
        colour_[std::size_t(curve)] = -1;
        order_.erase(std::find(order_.begin(), order_.end(), curve));
        arrangeAxes();
        return {};
    }
    std::vector<int> given;
    const std::string key = unitKey(curves_[std::size_t(curve)].units);
    const bool hasAxis = std::any_of(order_.begin(), order_.end(), [&](int c) { return unitKey(curves_[std::size_t(c)].units) == key; });
    if (!hasAxis && int(axes_.size()) >= kChartAxes) {
        // A copy, because arrangeAxes replaces axes_ below while this list is still to be
        // returned.
        given = axes_.front().curves;
        for (int c : given) {
            colour_[std::size_t(c)] = -1;
            order_.erase(std::find(order_.begin(), order_.end(), c));
        }
    }
    // Takes the lowest place no shown curve holds, so the others keep their colours. With places
    // 0, 1 and 2 in use and 1 given back, the next curve gets 1.
    int place = 0;
    while (std::any_of(order_.begin(), order_.end(), [&](int c) { return colour_[std::size_t(c)] == place; })) ++place;
    colour_[std::size_t(curve)] = place;
    order_.push_back(curve);
    arrangeAxes();
    return given;
}

// Rebuilds everything from order_, so an axis ranks by its earliest curve still chosen. If A and C
// share a unit and B has another, chosen as A, B, C, dropping A puts B's axis first.
void ChartChoice::arrangeAxes() {
    axes_.clear();
    std::vector<std::string> keys;
    for (int c : order_) {
        const GraphCurve& curve = curves_[std::size_t(c)];
        const std::string key = unitKey(curve.units);
        auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            axes_.push_back({curve.units, curve.decimals, {}});
            // push_back may have moved the keys, so the iterator is taken afresh. keys and axes_
            // grow together, which lets its position index axes_.
            at = keys.end() - 1;
        }
        Axis& axis = axes_[std::size_t(at - keys.begin())];
        axis.curves.push_back(c);
        axis.decimals = std::max(axis.decimals, curve.decimals);
        // The fuller spelling names the axis: "°C" rather than "C".
        if (curve.units.size() > axis.units.size()) axis.units = curve.units;
    }
    // Curves were added in the order they were chosen; sorting comes last because the loop above
    // depends on that order.
    for (Axis& axis : axes_) std::sort(axis.curves.begin(), axis.curves.end());
}

bool ChartChoice::chosen(int curve) const {
    return curve >= 0 && curve < int(colour_.size()) && colour_[std::size_t(curve)] >= 0;
}

std::vector<int> ChartChoice::chosenCurves() const {
    std::vector<int> out;
    for (int i = 0; i < int(curves_.size()); ++i)
        if (chosen(i)) out.push_back(i);
    return out;
}

ColumnMask ChartChoice::mask() const {
    ColumnMask out;
    for (int i : chosenCurves()) out.set(curves_[std::size_t(i)].key);
    return out;
}

int ChartChoice::axisOf(int curve) const {
    for (std::size_t a = 0; a < axes_.size(); ++a)
        if (std::find(axes_[a].curves.begin(), axes_[a].curves.end(), curve) != axes_[a].curves.end()) return int(a);
    return -1;
}

ChartColour ChartChoice::colourOf(int curve) const {
    if (!chosen(curve)) return {};
    const int place = colour_[std::size_t(curve)];
    // Place 12 wraps round to the first colour and is told apart from place 0 by its dashes.
    ChartColour colour = kPalette[place % kChartColours];
    colour.dashed = place >= kChartColours;
    return colour;
}

GraphCurves ChartChoice::chosenWalk() const {
    GraphCurves walk;
    walk.axes.resize(axes_.size());
    for (std::size_t a = 0; a < axes_.size(); ++a) {
        walk.axes[a].units = axes_[a].units;
        walk.axes[a].decimals = axes_[a].decimals;
    }
    for (int i : chosenCurves()) {
        GraphCurve curve = curves_[std::size_t(i)];
        curve.axis = axisOf(i);
        // The walk's axes index the walk's own curves, so the size is read before the curve is
        // appended: chosen curves 2 and 5 become 0 and 1.
        walk.axes[std::size_t(curve.axis)].curves.push_back(int(walk.curves.size()));
        walk.curves.push_back(std::move(curve));
    }
    return walk;
}

}  // namespace vrx
