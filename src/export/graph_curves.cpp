/*
 * Turns a project's columns into curves grouped on axes, and gives the times and cells those
 * curves are drawn from. graphCurves walks the chamber columns and then the input slots; the mask,
 * availability and slot tests decide which become curves, and curves with equal units share an
 * axis. An axis starts without a range, so GraphAxis::take must see the written values before
 * range() reflects them. graphCell then decides record by record whether a curve has a point,
 * using the chamber, column or slot kept in the curve.
 */
#include "export/graph_curves.h"

#include <algorithm>

#include "platform/codepage.h"
#include "records/sensor_ids.h"
#include "records/slot_roles.h"

namespace vrx {
namespace {

constexpr std::uint32_t kColours[10] = {16711680, 8388608, 8421504, 0, 255, 128, 32768, 32896, 16711935, 8421376};
constexpr std::string_view kUnknownUnits = "Unknown units";
constexpr int kUnknownSensorDecimals = 3;

// Decimals of chamber column 0..13, as the decoder gives its cells.
constexpr int kChamberDecimals[kChamberColumns] = {1, 0, 0, 0, 0, 1, 1, 1, 2, 2, 1, 2, 2, 1};

// The search resumes two bytes on, just past the UTF-8 micro sign put in, so the rest of the text
// is still examined.
std::string withMicroSign(std::string text) {
    constexpr std::string_view micro = "micro";
    for (std::size_t at = text.find(micro); at != std::string::npos; at = text.find(micro, at + 2))
        text.replace(at, micro.size(), "\xC2\xB5");
    return text;
}

// soilIsCurve must tell whether the soil slot has already been taken as a curve. Empty slots have
// no id and are refused first.
bool slotIsCurve(const ProjectParams& params, int s, bool soilIsCurve) {
    const std::string id = fieldText(params.slotId[s]);
    if (id.empty() || id.starts_with(kPlugAndPlay) || s == kCalibratedSlot || (s >= 16 && s <= 20)) return false;
    // The soil sensor's channel and its companion mean something only beside the soil sensor.
    if ((s == kSoilChannelSlot || s == 14) && !soilIsCurve) return false;
    return true;
}

}  // namespace

// The first value sets both ends; compared with the initial zeros instead, values 20 and 25 would
// give an axis from 0 to 25.
void GraphAxis::take(double v) {
    if (!hasPoint) {
        lowest = highest = v;
        hasPoint = true;
        return;
    }
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
}

// A range narrower than p, one unit of the last decimal, is widened to two such units. A single
// value of 20 at one decimal gives ends 20 and 20.2 and step 0.1; 10 to 30 gives step 4, a fifth
// of the range. The step does not fall below p, as a smaller one would be lost in the printed
// decimals.
GraphAxis::Range GraphAxis::range() const {
    const double p = std::pow(10.0, -decimals);
    double high = highest;
    if (high - lowest < p) high = lowest + 2 * p;
    return {lowest, high, std::max(std::fabs(high - lowest) * 0.2, p)};
}

// Adding 10 before the second modulo keeps the index in 0 to 9 for keys below 1 too: key 0 gives
// -1, then 9.
std::uint32_t graphColour(int key) { return kColours[((key - 1) % 10 + 10) % 10]; }

std::int64_t graphTimeValue(const RecordTime& time) {
    // Days from the civil date (proleptic Gregorian), whatever the fields hold.
    std::int64_t y = time.year;
    const int m = time.month;
    // Years are counted from March, so the leap day falls at the year's end and the month formula
    // needs no leap case. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080,
    // and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + time.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

bool plausibleRecordTime(const RecordTime& t) {
    return t.year >= 2000 && t.year <= 3000 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

// The weight grows with the gap: 0 s gives about 0.67, 1800 s about 0.82, and from 3597 s on it is
// 1, so the average starts again at the measured value.
double emaWeight(std::int64_t seconds) {
    const double y = 1.0 - double(seconds) / 3600.0;
    // The factor is single precision, as the graph program's readers have always been given it.
    constexpr float kFactor = -0.4f;
    return y < 0.001 ? 1.0 : std::exp(double(kFactor) * y);
}

GraphCurves graphCurves(const CProjectDoc& doc, const ColumnMask* mask) {
    GraphCurves out;
    const ProjectParams& params = doc.params;
    const ReferenceLookup* refs = doc.references();
    // Units are converted before the search, so axes are matched by the text that is written. The
    // axis takes the largest decimals of its curves. The curve's index is noted before the curve
    // is pushed, while it still equals the size.
    auto add = [&](GraphCurve curve, std::string units) {
        curve.units = withMicroSign(cp1252ToUtf8(units));
        curve.colour = graphColour(curve.key);
        auto same = std::find_if(out.axes.begin(), out.axes.end(), [&](const GraphAxis& a) { return a.units == curve.units; });
        if (same == out.axes.end()) {
            out.axes.push_back({});
            out.axes.back().units = curve.units;
            // Taken afresh, because push_back may have moved the axes.
            same = out.axes.end() - 1;
        }
        curve.axis = int(same - out.axes.begin());
        same->decimals = same->curves.empty() ? curve.decimals : std::max(same->decimals, curve.decimals);
        same->curves.push_back(int(out.curves.size()));
        out.curves.push_back(std::move(curve));
    };

    for (int c = 0; c < kChambers; ++c) {
        if (params.chamberType[c][0] == '\0') continue;
        for (int q = 0; q < kChamberColumns; ++q) {
            const int key = chamberKey(c, q);
            if ((mask && !mask->has(key)) || !columnAvailable(doc, c, q, false)) continue;
            GraphCurve curve;
            curve.key = key;
            curve.chamber = c;
            curve.column = q;
            curve.decimals = kChamberDecimals[q];
            curve.name = cp1252ToUtf8(chamberColumnTitle(q == 0 ? lastUsedChamber(doc, c) : c, q));
            add(std::move(curve), std::string(chamberColumnUnits(q)));
        }
    }
    bool soilIsCurve = false;
    for (int s = 0; s < kSlots; ++s) {
        const int key = slotKey(s);
        if ((mask && !mask->has(key)) || !slotIsCurve(params, s, soilIsCurve)) continue;
        // Set only after the mask test, so masking out the soil slot also drops the slots that
        // depend on it.
        if (s == kSoilSlot) soilIsCurve = true;
        const std::string id = fieldText(params.slotId[s]);
        const SensorDef* sensor = refs ? refs->findSensor(id) : nullptr;
        GraphCurve curve;
        curve.key = key;
        curve.slot = s;
        std::string units(kUnknownUnits);
        if (sensor) {
            units = fieldText(sensor->units);
            curve.decimals = sensor->decimals;
            curve.name = cp1252ToUtf8(fieldText(sensor->description) + "-" + id + ", " + units);
        } else {
            curve.decimals = kUnknownSensorDecimals;
            curve.name = cp1252ToUtf8(id);
        }
        add(std::move(curve), units);
    }
    return out;
}

// Implausible times are marked, not dropped, so an index here is also the record's index.
std::vector<std::int64_t> graphRecordTimes(const CProjectDoc& doc) {
    std::vector<std::int64_t> times(doc.records.size());
    for (std::size_t r = 0; r < times.size(); ++r) {
        const RecordTime& t = doc.records[r].time;
        times[r] = plausibleRecordTime(t) ? graphTimeValue(t) : kImplausibleTime;
    }
    return times;
}

const DataValue* graphCell(const CProjectDoc& doc, const DataRecord& record, const GraphCurve& curve) {
    if (curve.slot < 0) {
        // The walk admitted only available columns; the invalid flag is not consulted here.
        return cellHasData(doc, record, curve.chamber, curve.column) ? cellAddress(record, curve.chamber, curve.column)
                                                                     : nullptr;
    }
    // The pointer leads into the record itself, so it holds only while the record stays in place.
    const DataValue& cell = record.slot[curve.slot];
    return slotAvailable(doc, &record, curve.slot, false) && cell.invalid == 0 ? &cell : nullptr;
}

}  // namespace vrx
