#include "export/graph_reduce.h"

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

ReducedGraph reduceGraphPoints(const CProjectDoc& doc, const GraphCurves& walk, int type, int spans) {
    ReducedGraph out;
    out.axes = walk.axes;
    out.points.resize(walk.curves.size());
    const auto& records = doc.records;
    std::size_t begin = 0, end = records.size();
    while (begin < end && !plausibleRecordTime(records[begin].time)) ++begin;
    while (end > begin && !plausibleRecordTime(records[end - 1].time)) --end;
    if (begin == end) return out;
    out.first = graphTimeValue(records[begin].time);
    out.last = graphTimeValue(records[end - 1].time);
    const std::int64_t width = out.last - out.first + 1;
    const std::int64_t count = spans < 1 ? 1 : spans;

    std::vector<Span> open(walk.curves.size());
    std::vector<GraphPrevious> previous;
    walkGraphPoints(doc, walk.curves, type, begin, end, previous, [&](int i, std::int64_t t, double v, int) {
        // A record out of order (edited files) goes into the span it falls in, clamped to the ends.
        std::int64_t index = (t - out.first) * count / width;
        index = index < 0 ? 0 : (index >= count ? count - 1 : index);
        Span& span = open[std::size_t(i)];
        const GraphPoint p{t, v};
        if (span.index != index) {
            flush(span, out.points[std::size_t(i)]);
            span = {index, p, p};
        } else {
            if (v < span.low.v) span.low = p;
            if (v > span.high.v) span.high = p;
        }
        out.axes[std::size_t(walk.curves[std::size_t(i)].axis)].take(v);
    });
    for (std::size_t i = 0; i < open.size(); ++i) flush(open[i], out.points[i]);
    return out;
}

}  // namespace vrx
