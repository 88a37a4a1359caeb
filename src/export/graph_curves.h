#pragma once
// The curves of a project as the graph program and the chart window draw them: which columns
// become curves (walked by column key), their names, units, decimals, colours and y-axes, and
// the points the records give them, as measured or as an exponential moving average.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "export/table_columns.h"
#include "project/availability.h"
#include "project/document.h"
#include "records/record_cells.h"
#include "records/records.h"

namespace vrx {

enum GraphType : int { GraphOriginal = 0, GraphEma = 1 };

struct GraphCurve {
    int key = 0;
    int chamber = -1;  // -1 for an input slot
    int column = 0;
    int slot = -1;     // -1 for a chamber column
    std::string name;   // UTF-8
    std::string units;  // UTF-8, "micro" written as the micro sign
    int decimals = 0;
    std::uint32_t colour = 0;  // blue * 65536 + green * 256 + red
    int axis = 0;              // index into the axes
};

struct GraphAxis {
    std::string units;
    int decimals = 0;
    std::vector<int> curves;  // indexes into the curves, in curve order
    // The lowest and highest written value; both 0 until the first point.
    double lowest = 0, highest = 0;
    bool hasPoint = false;
    void take(double v);
    // The ends and the tick step the graph program is given.
    struct Range {
        double min, max, step;
    };
    Range range() const;
};

struct GraphCurves {
    std::vector<GraphCurve> curves;
    std::vector<GraphAxis> axes;
};

// The colour table, indexed by (key - 1) mod 10.
std::uint32_t graphColour(int key);
// Seconds from 1970-01-01 00:00:00 to the time as it stands (wall-clock, no time-zone adjustment).
std::int64_t graphTimeValue(const RecordTime& time);
// Years 2000 to 3000 with a month, day, hour, minute and second in range.
bool plausibleRecordTime(const RecordTime& time);
// The moving average's weight of a point `seconds` after the curve's previous one.
double emaWeight(std::int64_t seconds);

// The curves and their axes; mask may be null (every key).
GraphCurves graphCurves(const CProjectDoc& doc, const ColumnMask* mask);

// The cell a record gives a curve, or null when it gives that curve no point.
const DataValue* graphCell(const CProjectDoc& doc, const DataRecord& record, const GraphCurve& curve);

// Walks the points of records [first, end) in record order, calling
// point(curveIndex, time value, value, decimals). `previous` carries each curve's last point
// between calls, so a walk can go on where an earlier one stopped.
struct GraphPrevious {
    bool has = false;
    std::int64_t t = 0;
    double value = 0;
    // The value written for a point at t: with the moving average it moves from the previous
    // written value by the weight of the time between; the first point as it is.
    double next(int type, std::int64_t at, double v) {
        if (type == GraphEma && has) {
            // Points mostly follow at the measurement interval: its weight is worked out once.
            if (!hasWeight || at - t != weightSeconds) {
                weightSeconds = at - t;
                weight = emaWeight(weightSeconds);
                hasWeight = true;
            }
            v = value + (v - value) * weight;
        }
        has = true;
        t = at;
        value = v;
        return v;
    }
    bool hasWeight = false;
    std::int64_t weightSeconds = 0;
    double weight = 1;
};
template <typename PointFn>
void walkGraphPoints(const CProjectDoc& doc, const std::vector<GraphCurve>& curves, int type, std::size_t first,
                     std::size_t end, std::vector<GraphPrevious>& previous, PointFn&& point) {
    previous.resize(curves.size());
    // The records are 2 KiB apart and each curve's test reads a few lines of them: asked for a few
    // records ahead, those lines are there when their turn comes, where otherwise each record
    // would wait for memory in turn (a chart of 100,000 records opens in half the time).
    constexpr std::size_t kAhead = 8;
    for (std::size_t r = first; r < end && r < doc.records.size(); ++r) {
        const DataRecord& record = doc.records[r];
        if (r + kAhead < doc.records.size()) {
            const DataRecord& next = doc.records[r + kAhead];
            __builtin_prefetch(&next.time);
            __builtin_prefetch(&next.flag[0]);
            __builtin_prefetch(&next.flag[kStoredFlags - 1]);
            for (const GraphCurve& c : curves) {
                if (c.slot >= 0) {
                    __builtin_prefetch(&next.slot[c.slot]);
                    continue;
                }
                const char* values = reinterpret_cast<const char*>(&next.chamber[c.chamber]);
                for (std::size_t at = 0; at < sizeof(ChamberValues); at += 64) __builtin_prefetch(values + at);
            }
        }
        if (!plausibleRecordTime(record.time)) continue;
        const std::int64_t t = graphTimeValue(record.time);
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const DataValue* cell = graphCell(doc, record, curves[i]);
            if (!cell) continue;
            point(int(i), t, previous[i].next(type, t, cell->value), int(cell->decimals));
        }
    }
}

// The time value of every record, kImplausibleTime where the time is not plausible: for walks that
// go over the records again and again and would read each record's time every time.
inline constexpr std::int64_t kImplausibleTime = INT64_MIN;
std::vector<std::int64_t> graphRecordTimes(const CProjectDoc& doc);

}  // namespace vrx
