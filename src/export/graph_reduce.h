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
};

// `spans` >= 1. The values are those of the graph file (type 1: the moving average).
ReducedGraph reduceGraphPoints(const CProjectDoc& doc, const GraphCurves& walk, int type, int spans);

}  // namespace vrx
