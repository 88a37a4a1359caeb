#include "export/graph_xml.h"

#include <charconv>
#include <cstdint>

#include "project/value_texts.h"

namespace vrx {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

// Prints elements and attributes as TinyXML's printer does with an indent of one blank: an element
// without children on one line closed with " />", a line feed after every line.
class XmlStream {
public:
    explicit XmlStream(const GraphSink& sink) : sink_(sink) { buffer_.reserve(kFlushSize + 4096); }

    void declaration() { buffer_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"; }
    void start(std::string_view name) {
        buffer_.append(std::size_t(depth_), ' ');
        buffer_ += '<';
        buffer_ += name;
    }
    void attr(std::string_view name, std::string_view value) {
        // A value holding a double quote goes between single quotes, as TinyXML prints it.
        const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
        buffer_ += ' ';
        buffer_ += name;
        buffer_ += '=';
        buffer_ += quote;
        escape(value);
        buffer_ += quote;
    }
    void attr(std::string_view name, std::int64_t value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        buffer_ += ' ';
        buffer_ += name;
        buffer_ += "=\"";
        buffer_.append(digits, end);
        buffer_ += '"';
    }
    void attr(std::string_view name, int value) { attr(name, std::int64_t(value)); }
    void attr(std::string_view name, std::uint32_t value) { attr(name, std::int64_t(value)); }
    void empty() {
        buffer_ += " />\n";
        flushIfFull();
    }
    void open() {
        buffer_ += ">\n";
        ++depth_;
        flushIfFull();
    }
    void close(std::string_view name) {
        --depth_;
        buffer_.append(std::size_t(depth_), ' ');
        buffer_ += "</";
        buffer_ += name;
        buffer_ += ">\n";
        flushIfFull();
    }
    void leaf(std::string_view name) {
        start(name);
        empty();
    }
    bool finish() {
        flush();
        return ok_;
    }

private:
    // TinyXML's escapes: the five entities and control characters as "&#xNN;". Every "&" is
    // escaped, a character reference in a name too, as the library itself prints it.
    void escape(std::string_view s) {
        static constexpr char hex[] = "0123456789ABCDEF";
        for (const char ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            switch (c) {
                case '&': buffer_ += "&amp;"; break;
                case '<': buffer_ += "&lt;"; break;
                case '>': buffer_ += "&gt;"; break;
                case '"': buffer_ += "&quot;"; break;
                case '\'': buffer_ += "&apos;"; break;
                default:
                    if (c < 32) {
                        buffer_ += "&#x";
                        buffer_ += hex[c >> 4];
                        buffer_ += hex[c & 15];
                        buffer_ += ';';
                    } else {
                        buffer_ += ch;
                    }
            }
        }
    }
    void flushIfFull() {
        if (buffer_.size() >= kFlushSize) flush();
    }
    void flush() {
        if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_);
        buffer_.clear();
    }

    const GraphSink& sink_;
    std::string buffer_;
    int depth_ = 0;
    bool ok_ = true;
};

}  // namespace

std::string graphFilePath(const std::string& projectPath) {
    if (projectPath.empty()) return {};
    std::string path = projectPath;
    if (path.ends_with(kProjectExtension)) path.resize(path.size() - kProjectExtension.size());
    return path + std::string(kGraphFileSuffix);
}

int WriteGraphXmlTo(const CProjectDoc& doc, int type, const ColumnMask* mask, const GraphSink& sink) {
    if (doc.firstTime.year == 0 || doc.lastTime.year == 0) return GraphNoRecords;

    // First pass: each curve's point count (a sensor without points is an empty element) and each
    // axis's range, which is printed before the points.
    GraphCurves walk = graphCurves(doc, mask);
    std::vector<std::size_t> pointCount(walk.curves.size(), 0);
    {
        std::vector<GraphPrevious> previous;
        walkGraphPoints(doc, walk.curves, type, 0, doc.records.size(), previous,
                        [&](int i, std::int64_t, double value, int) {
                            ++pointCount[std::size_t(i)];
                            walk.axes[std::size_t(walk.curves[std::size_t(i)].axis)].take(value);
                        });
    }

    XmlStream xml(sink);
    xml.declaration();
    xml.start("Root");
    xml.open();
    xml.start("report");
    xml.attr("szErr", "");
    xml.attr("dwID", 1);
    xml.attr("dwType", 1);
    xml.attr("szName", "VRX-30C");
    xml.attr("szDescription", doc.projectName());
    xml.attr("szRepPath", "");
    xml.attr("tStart", graphTimeValue(doc.firstTime));
    xml.attr("tEnd", graphTimeValue(doc.lastTime) + 1);
    xml.attr("tStep", doc.params.interval);
    xml.attr("dwJob", 0);
    xml.attr("dwVis", 544);
    xml.open();

    xml.start("forms");
    xml.open();
    xml.start("form");
    xml.attr("name", "Input data using forms");
    xml.attr("url", "");
    xml.empty();
    xml.close("forms");

    xml.start("axes");
    xml.open();
    xml.start("x-axis");
    xml.attr("dwZoom", 0);
    xml.empty();
    for (std::size_t a = 0; a < walk.axes.size(); ++a) {
        const GraphAxis& axis = walk.axes[a];
        const GraphAxis::Range range = axis.range();
        xml.start("y-axis");
        xml.attr("dwType", 0);
        xml.attr("dwID", int(a + 1));
        xml.attr("szName", axis.units);
        xml.attr("dMin", numberText(range.min, axis.decimals));
        xml.attr("dMax", numberText(range.max, axis.decimals));
        xml.attr("dStep", numberText(range.step, axis.decimals));
        xml.attr("dZoom", 0);
        xml.empty();
    }
    xml.close("axes");

    xml.start("sen-groups");
    if (walk.axes.empty()) {
        xml.empty();
    } else {
        xml.open();
        for (std::size_t a = 0; a < walk.axes.size(); ++a) {
            xml.start("group");
            xml.attr("id", int(a + 1));
            xml.attr("name", walk.axes[a].units);
            xml.attr("dwHdn", 0);
            xml.open();
            for (int i : walk.axes[a].curves) {
                xml.start("sen");
                xml.attr("dwID", walk.curves[std::size_t(i)].key);
                xml.empty();
            }
            xml.close("group");
        }
        xml.close("sen-groups");
    }

    xml.start("sensors");
    xml.attr("AllowEdit", 1);
    xml.attr("x", 0);
    xml.attr("y", 0);
    xml.attr("cx", 707);
    xml.attr("cy", 236);
    if (walk.curves.empty()) {
        xml.empty();
    } else {
        xml.open();
        // The points of one curve lie together in the file, so each curve walks the records once;
        // the moving average is recomputed as in the first pass and gives the same values.
        for (std::size_t i = 0; i < walk.curves.size(); ++i) {
            const GraphCurve& curve = walk.curves[i];
            xml.start("sensor");
            xml.attr("dwID", curve.key);
            xml.attr("szName", curve.name);
            xml.attr("AxisID", curve.axis + 1);
            xml.attr("dwClr", curve.colour);
            xml.attr("dwThk", 2);
            xml.attr("dwHdn", 0);
            xml.attr("dwShp", 0);
            xml.attr("dwShpSz", 0);
            xml.attr("dwTotal", 0);
            xml.attr("dwRaw", 0);
            xml.attr("dwPrecision", curve.decimals);
            if (pointCount[i] == 0) {
                xml.empty();
                continue;
            }
            xml.open();
            const std::vector<GraphCurve> one{curve};
            std::vector<GraphPrevious> previous;
            walkGraphPoints(doc, one, type, 0, doc.records.size(), previous,
                            [&](int, std::int64_t t, double value, int decimals) {
                                xml.start("d");
                                xml.attr("t", t);
                                xml.attr("v", numberText(value, decimals));
                                xml.empty();
                            });
            xml.close("sensor");
        }
        xml.close("sensors");
    }

    xml.leaf("vert-lines");
    xml.leaf("horz-lines");
    xml.start("fert-irrs");
    xml.open();
    xml.leaf("fertilizers");
    xml.leaf("irrigations");
    xml.close("fert-irrs");
    xml.close("report");
    xml.close("Root");
    return xml.finish() ? GraphWritten : GraphWriteFailed;
}

GraphFileOutcome WriteGraphFile(const CProjectDoc& doc, int type, const ColumnMask* mask, const std::string& path) {
    if (doc.firstTime.year == 0 || doc.lastTime.year == 0) return {GraphNoRecords};
    int written = GraphWritten;
    const ReplaceResult replaced = replaceFile(path, [&](FileOut& out) {
        written = WriteGraphXmlTo(doc, type, mask, [&](std::string_view piece) { return out.Write(piece); });
        return written == GraphWritten;
    });
    if (replaced == ReplaceResult::Done) return {GraphWritten};
    return {GraphWriteFailed, replaced};
}

GraphFileOutcome WriteGraphXml(const CProjectDoc& doc, int type, const ColumnMask* mask) {
    const std::string path = graphFilePath(doc.path());
    if (path.empty()) return {GraphNoPath};
    return WriteGraphFile(doc, type, mask, path);
}

}  // namespace vrx
