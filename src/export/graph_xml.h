#pragma once
// The graph program's XML file: the project's curves and points as one report, written beside the
// project file as NAME-ag.xml. The text is streamed, never held whole in memory: a first pass over
// the records finds each curve's point count and each axis's range, the second writes the elements
// in their order with the points.
#include <functional>
#include <string>
#include <string_view>

#include "export/graph_curves.h"
#include "platform/safe_file.h"
#include "project/project_names.h"  // graphFilePath

namespace vrx {

// Result codes: 0 written, 1 no project path, 3 a write failed (or the file could not be created),
// 4 the project has no records.
enum GraphResult : int { GraphWritten = 0, GraphNoPath = 1, GraphWriteFailed = 3, GraphNoRecords = 4 };

// The settings of section "Graph": the graph type (taken modulo 2), the update after every
// download, and a program run instead of the graph program.
inline constexpr std::string_view kGraphSection = "Graph";
inline constexpr std::string_view kGraphTypeKey = "Type";
inline constexpr std::string_view kGraphUpdateKey = "GraphPUpdate";
inline constexpr std::string_view kGraphScriptKey = "GraphScript";
constexpr int graphTypeOf(int stored) { return ((stored % 2) + 2) % 2; }

// Receives the text piece by piece; false stops the writing.
using GraphSink = std::function<bool(std::string_view)>;

// Writes the whole document to sink. GraphNoRecords when firstTime or lastTime is unset;
// GraphWriteFailed when the sink refused a piece.
int WriteGraphXmlTo(const CProjectDoc& doc, int type, const ColumnMask* mask, const GraphSink& sink);

// What became of writing a file: the result code, and for GraphWriteFailed whether the file could
// not even be created (for the message).
struct GraphFileOutcome {
    int result = GraphWritten;
    ReplaceResult replace = ReplaceResult::Done;
};
// Writes the document to `path` through a temporary file and a rename.
GraphFileOutcome WriteGraphFile(const CProjectDoc& doc, int type, const ColumnMask* mask, const std::string& path);

// Writes the project's "-ag.xml"; GraphNoPath without a project file.
GraphFileOutcome WriteGraphXml(const CProjectDoc& doc, int type, const ColumnMask* mask = nullptr);

}  // namespace vrx
