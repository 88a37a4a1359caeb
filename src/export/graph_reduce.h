#pragma once
// The curves' points for drawing on screen: however many records there are, each curve keeps at
// most the lowest and the highest point of each of a fixed number of equal time spans, so the
// picture of the extremes stays while a drawing costs the same for any record count.
#include <cstdint>
#include <vector>

#include "export/graph_curves.h"

namespace vrx {

struct GraphPoint {
    std::int64_t t;  // time value
    double v;
    bool operator==(const GraphPoint&) const = default;
};

struct ReducedGraph {
    std::int64_t first = 0, last = 0;  // times of the first and the last plausible record
    std::vector<std::vector<GraphPoint>> points;  // per curve, in time order
    std::vector<GraphAxis> axes;  // the curves' axes with the lowest and highest value drawn
    // Where the walk stopped: each curve's last point and the records walked, so that records
    // added later can go on from here.
    std::vector<GraphPrevious> previous;
    std::size_t walked = 0;
};

// A stretch of time, both ends included.
struct GraphWindow {
    std::int64_t from, to;
};

// `spans` >= 1. The values are those of the graph file (type 1: the moving average). With a
// window the spans divide the window, and each curve keeps only the points in it and its nearest
// point on either side (so that its line runs to the window's edges); the axes take the points in
// the window.
ReducedGraph reduceGraphPoints(const CProjectDoc& doc, const GraphCurves& walk, int type, int spans,
                               const GraphWindow* window = nullptr);

}  // namespace vrx
