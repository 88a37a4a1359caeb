#include "export/graph_reduce.h"

#include <algorithm>
#include <optional>

namespace vrx {
namespace {

// One span of one curve: its lowest and highest point so far.
struct Span {
    std::int64_t index = -1;
    GraphPoint low{}, high{};
};

void flush(const Span& span, std::vector<GraphPoint>& out) {
    if (span.index < 0) return;
    if (span.low == span.high) {
        out.push_back(span.low);
    } else if (span.low.t <= span.high.t) {
        out.push_back(span.low);
        out.push_back(span.high);
    } else {
        out.push_back(span.high);
        out.push_back(span.low);
    }
}

}  // namespace

ReducedGraph reduceGraphPoints(const CProjectDoc& doc, const GraphCurves& walk, int type, int spans,
                               const GraphWindow* window) {
    ReducedGraph out;
    out.axes = walk.axes;
    out.points.resize(walk.curves.size());
    const auto& records = doc.records;
    std::size_t begin = 0, end = records.size();
    while (begin < end && !plausibleRecordTime(records[begin].time)) ++begin;
    while (end > begin && !plausibleRecordTime(records[end - 1].time)) --end;
    out.walked = records.size();
    out.previous.resize(walk.curves.size());
    if (begin == end) return out;
    out.first = graphTimeValue(records[begin].time);
    out.last = graphTimeValue(records[end - 1].time);
    const std::int64_t from = window ? window->from : out.first;
    const std::int64_t to = window ? std::max(window->to, window->from) : out.last;
    const std::int64_t width = to - from + 1;
    const std::int64_t count = spans < 1 ? 1 : spans;

    std::vector<Span> open(walk.curves.size());
    // The nearest points outside the window, before and after it.
    std::vector<std::optional<GraphPoint>> before(walk.curves.size()), after(walk.curves.size());
    // The moving average of a point depends on every point before it: the walk always starts at
    // the first record.
    walkGraphPoints(doc, walk.curves, type, 0, records.size(), out.previous, [&](int i, std::int64_t t, double v, int) {
        const GraphPoint p{t, v};
        if (t < from) {
            before[std::size_t(i)] = p;
            return;
        }
        if (t > to) {
            if (!after[std::size_t(i)]) after[std::size_t(i)] = p;
            return;
        }
        // A record out of order (edited files) goes into the span it falls in.
        const std::int64_t index = (t - from) * count / width;
        Span& span = open[std::size_t(i)];
        if (span.index != index) {
            flush(span, out.points[std::size_t(i)]);
            span = {index, p, p};
        } else {
            if (v < span.low.v) span.low = p;
            if (v > span.high.v) span.high = p;
        }
        out.axes[std::size_t(walk.curves[std::size_t(i)].axis)].take(v);
    });
    for (std::size_t i = 0; i < open.size(); ++i) {
        flush(open[i], out.points[i]);
        if (before[i]) out.points[i].insert(out.points[i].begin(), *before[i]);
        if (after[i]) out.points[i].push_back(*after[i]);
    }
    return out;
}

}  // namespace vrx
