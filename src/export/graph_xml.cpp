#include "export/graph_xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "export/fixed_number.h"
#include "platform/user_locale.h"
#include "project/value_texts.h"

namespace vrx {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;
constexpr int kPointDepth = 4;  // Root, report, sensors, sensor, d
constexpr std::string_view kPointStart = "    <d t=\"";
static_assert(kPointStart.find('<') == kPointDepth, "a point's indent is its depth");
// What a point's text is taken to need when the curves held in memory are chosen: its usual size;
// the least it can be is 31 bytes.
constexpr std::size_t kPointBytes = 34;

// Prints elements and attributes as TinyXML's printer does with an indent of one blank: an element
// without children on one line closed with " />", a line feed after every line.
class XmlStream {
public:
    explicit XmlStream(const GraphSink& sink) : sink_(sink), separator_(toLocaleDecimal(".")) {
        buffer_.reserve(kFlushSize + 4096);
        target_ = &buffer_;
        // A separator that would need an escape goes the general way.
        const char c = separator_.size() == 1 ? separator_[0] : '\0';
        oneByteSeparator_ = c > ' ' && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'' &&
                            static_cast<unsigned char>(c) < 128;
    }

    void declaration() { *target_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"; }
    void start(std::string_view name) {
        target_->append(std::size_t(depth_), ' ');
        *target_ += '<';
        *target_ += name;
    }
    void attr(std::string_view name, std::string_view value) {
        // A value holding a double quote goes between single quotes, as TinyXML prints it.
        const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
        *target_ += ' ';
        *target_ += name;
        *target_ += '=';
        *target_ += quote;
        escape(value);
        *target_ += quote;
    }
    void attr(std::string_view name, std::int64_t value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        *target_ += ' ';
        *target_ += name;
        *target_ += "=\"";
        target_->append(digits, end);
        *target_ += '"';
    }
    void attr(std::string_view name, int value) { attr(name, std::int64_t(value)); }
    // A value with its decimals in the locale decimal form, as numberText prints it.
    void number(std::string_view name, double value, int decimals) { attr(name, numberText(value, decimals)); }
    void attr(std::string_view name, std::uint32_t value) { attr(name, std::int64_t(value)); }
    void empty() {
        *target_ += " />\n";
        flushIfFull();
    }
    void open() {
        *target_ += ">\n";
        ++depth_;
        flushIfFull();
    }
    void close(std::string_view name) {
        --depth_;
        target_->append(std::size_t(depth_), ' ');
        *target_ += "</";
        *target_ += name;
        *target_ += ">\n";
        flushIfFull();
    }
    // One "d" element of a curve's points, at the depth of the points.
    void point(std::int64_t t, double value, int decimals) {
        // The usual point is put together in one piece: a file of millions of them waits for
        // nothing else.
        char line[64 + kFixedNumberRoom];
        char* at = line;
        auto put = [&at](std::string_view text) {
            std::memcpy(at, text.data(), text.size());
            at += text.size();
        };
        put(kPointStart);
        at = std::to_chars(at, line + sizeof line, t).ptr;
        put("\" v=\"");
        const std::size_t digits = oneByteSeparator_ ? fixedNumber(value, decimals, at) : 0;
        if (digits == 0) {
            pointElement(t, value, decimals);
            return;
        }
        if (char* dot = static_cast<char*>(std::memchr(at, '.', digits))) *dot = separator_[0];
        at += digits;
        put("\" />\n");
        target_->append(line, std::size_t(at - line));
        flushIfFull();
    }
    // Further text goes into `held` until hold(nullptr); nothing of it reaches the sink meanwhile.
    void hold(std::string* held) {
        if (!held) flushIfFull();
        target_ = held ? held : &buffer_;
    }
    // Text made earlier with hold(), passed on as it is.
    void raw(const std::string& text) {
        flush();
        if (ok_ && !text.empty()) ok_ = sink_(text);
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
    // A point element the general way: a separator of its own length or needing an escape, or a
    // value that is not finite.
    void pointElement(std::int64_t t, double value, int decimals) {
        const int depth = depth_;
        depth_ = kPointDepth;
        start("d");
        attr("t", t);
        number("v", value, decimals);
        empty();
        depth_ = depth;
    }

    // TinyXML's escapes: the five entities and control characters as "&#xNN;". Every "&" is
    // escaped, a character reference in a name too, as the library itself prints it.
    void escape(std::string_view s) {
        static constexpr char hex[] = "0123456789ABCDEF";
        for (const char ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            switch (c) {
                case '&': *target_ += "&amp;"; break;
                case '<': *target_ += "&lt;"; break;
                case '>': *target_ += "&gt;"; break;
                case '"': *target_ += "&quot;"; break;
                case '\'': *target_ += "&apos;"; break;
                default:
                    if (c < 32) {
                        *target_ += "&#x";
                        *target_ += hex[c >> 4];
                        *target_ += hex[c & 15];
                        *target_ += ';';
                    } else {
                        *target_ += ch;
                    }
            }
        }
    }
    void flushIfFull() {
        if (target_ == &buffer_ && buffer_.size() >= kFlushSize) flush();
    }
    void flush() {
        if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_);
        buffer_.clear();
    }

    const GraphSink& sink_;
    const std::string separator_;
    bool oneByteSeparator_ = true;  // an ASCII character without an escape
    std::string buffer_;
    std::string* target_ = nullptr;
    int depth_ = 0;
    bool ok_ = true;
};

}  // namespace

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
        // the moving average is recomputed as in the first pass and gives the same values. The
        // records' times are kept for these walks when they take less than a tenth of the file
        // (which is at least 31 bytes a point).
        std::size_t points = 0;
        for (std::size_t n : pointCount) points += n;
        const std::vector<std::int64_t> times =
            80 * doc.records.size() <= 31 * points ? graphRecordTimes(doc) : std::vector<std::int64_t>{};
        auto sensorStart = [&](std::size_t i) {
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
                return false;
            }
            xml.open();
            return true;
        };
        // One walk over the records serves a block of curves: the first is written as it goes,
        // the others are held in memory until their turn, as many as fit into a twentieth of the
        // smallest file these points can make (a held text that outgrows its guess at most
        // doubles, which still keeps them within a tenth of the file).
        const std::size_t budget = points * 31 / 20;
        const std::vector<std::int64_t>* knownTimes = times.empty() ? nullptr : &times;
        // The held texts keep their memory from block to block, so the blocks do not leave the heap
        // with a trail of freed pieces.
        std::vector<std::string> heldText;
        for (std::size_t i = 0; i < walk.curves.size();) {
            std::size_t end = i + 1, held = 0;
            while (end < walk.curves.size() && held + pointCount[end] * kPointBytes <= budget)
                held += pointCount[end++] * kPointBytes;
            if (heldText.size() < end - i) heldText.resize(end - i);
            for (std::size_t k = i + 1; k < end; ++k) {
                heldText[k - i].clear();
                heldText[k - i].reserve(pointCount[k] * kPointBytes);
            }
            const bool open = sensorStart(i);
            std::vector<GraphPrevious> previous(end - i);
            for (std::size_t r = 0; r < doc.records.size(); ++r) {
                const DataRecord& record = doc.records[r];
                std::int64_t t;
                if (knownTimes) {
                    t = (*knownTimes)[r];
                    if (t == kImplausibleTime) continue;
                } else {
                    if (!plausibleRecordTime(record.time)) continue;
                    t = graphTimeValue(record.time);
                }
                for (std::size_t k = i; k < end; ++k) {
                    const DataValue* cell = graphCell(doc, record, walk.curves[k]);
                    if (!cell) continue;
                    const double value = previous[k - i].next(type, t, cell->value);
                    if (k == i) {
                        xml.point(t, value, cell->decimals);
                        continue;
                    }
                    xml.hold(&heldText[k - i]);
                    xml.point(t, value, cell->decimals);
                    xml.hold(nullptr);
                }
            }
            if (open) xml.close("sensor");
            for (std::size_t k = i + 1; k < end; ++k) {
                if (sensorStart(k)) {
                    xml.raw(heldText[k - i]);
                    xml.close("sensor");
                }
            }
            i = end;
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
