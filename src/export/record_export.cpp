/*
 * Turns the data table into an export file. ExportRecords takes a path and format from the chooser
 * and passes them to ExportToFile, which picks the field separator, wraps the opened file in a
 * sink and lets WriteTable or WriteTidyTable push rows through a CTextTableFile. Both writers use
 * the columns as last rebuilt; the first writes display texts, the second takes its numbers
 * straight from the record cells.
 */
#include "export/record_export.h"

#include <cmath>

#include "export/table_columns.h"
#include "export/text_table_file.h"
#include "platform/safe_file.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "platform/c_number.h"
#include "project/document.h"
#include "project/validity.h"
#include "project/value_texts.h"

namespace vrx {

std::vector<FileFilter> exportFileFilters() {
    // "description|pattern|description|pattern|"
    std::vector<FileFilter> filters;
    std::string_view text = LoadText(text_id::kExportFilter);
    // Each pass needs both bars of a pair, so "A|*.a|B|*.b|" gives two filters, while a last pair
    // without its closing bar is dropped.
    while (!text.empty()) {
        const auto bar = text.find('|');
        if (bar == std::string_view::npos) break;
        const auto end = text.find('|', bar + 1);
        if (end == std::string_view::npos) break;
        filters.push_back({std::string(text.substr(0, bar)), std::string(text.substr(bar + 1, end - bar - 1))});
        text.remove_prefix(end + 1);
    }
    return filters;
}

std::vector<FileFilter> exportFileFiltersWithTidy() {
    std::vector<FileFilter> filters = exportFileFilters();
    // kTidyFilterIndex is fixed at 2, so it points at this entry only while the loaded text yields
    // exactly two filters.
    filters.push_back({std::string(LoadText(text_id::kTidyCsvFilter)), "*.csv"});
    return filters;
}

std::string withDefaultExtension(std::string path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "/data.v2/run" still gets the extension,
    // "/data/run.txt" does not.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += kExportDefaultExtension;
    return path;
}

bool WriteTable(CTableColumns& columns, bool markInvalid, CTextTableFile& out) {
    out.AddHeader(columns.columnTitles());
    std::vector<std::string> texts;
    const int rows = columns.rowCount();
    for (int row = 0; row < rows && !out.failed(); ++row) {
        columns.GetRowTexts(row, markInvalid, false, texts);
        out.BeginLine();
        for (const std::string& text : texts) out.AddField(text);
        out.EndLine();
    }
    return out.Flush();
}

bool WriteTidyTable(CTableColumns& columns, bool keepInvalid, CTextTableFile& out) {
    // The header comes from columnQuantities() and the cells from columnKeys(); insertColumn fills
    // both in step, which keeps each heading over its values.
    out.BeginLine();
    for (const ColumnQuantity& q : columns.columnQuantities())
        out.AddField(q.unit.empty() ? q.name : q.name + " [" + q.unit + "]");
    out.EndLine();
    const std::vector<int>& keys = columns.columnKeys();
    std::string text;
    const int rows = columns.rowCount();
    for (int row = 0; row < rows && !out.failed(); ++row) {
        // Dereferencing is sound because row stays below rowCount(), which is 0 without a
        // document.
        const DataRecord& record = *columns.EvaluatedRecord(row);
        out.BeginLine();
        for (const int key : keys) {
            // The buffer is shared by all cells and the number is appended to it; without the
            // clear, a cell with no value would repeat the text before it.
            text.clear();
            if (key == kTimeKey) {
                text = isoTimeText(record.time, 'T');
            } else if (key >= kFirstAlarmKey) {
                text = alarmText(record, key - kFirstAlarmKey);
            } else if (const DataValue* cell = columns.KeyCell(record, key);
                       cell && (keepInvalid || cell->invalid == 0) && std::isfinite(cell->value)) {
                // NaN and infinity never get here, even with keepInvalid; their field stays empty
                // but is still added, so later columns do not shift.
                appendShortestNumber(cell->value, text);
            }
            out.AddField(text);
        }
        out.EndLine();
    }
    return out.Flush();
}

Done ExportToFile(CTableColumns& columns, const std::string& path, bool markInvalid, ExportFormat format) {
    const bool tidy = format == ExportFormat::Tidy;
    // The tidy form uses the comma whatever the extension; only the table form looks at the path.
    const char separator = tidy ? ',' : isCsvPath(path) ? ';' : '\0';
    const ReplaceResult result = replaceFile(path, [&](FileOut& file) {
        struct FileSink final : TextSink {
            explicit FileSink(FileOut& f) : file(f) {}
            bool Write(std::string_view bytes) override { return file.Write(bytes); }
            FileOut& file;
        } sink(file);
        CTextTableFile out(sink, separator);
        // The flag is passed on negated: markInvalid stars invalid values in the table form but
        // drops them in the tidy one.
        return tidy ? WriteTidyTable(columns, !markInvalid, out) : WriteTable(columns, markInvalid, out);
    });
    switch (result) {
    case ReplaceResult::Done: return {};
    case ReplaceResult::CannotCreate: return CProjectDoc::fileProblem(FileCannotOpen, path);
    default: return CProjectDoc::fileProblem(FileWriteFailed, path);
    }
}

Result<bool> ExportRecords(CTableColumns& columns, bool markInvalid, SaveFileChooser& chooser) {
    const CProjectDoc* doc = columns.document();
    const SaveChoice choice = chooser.ChooseSaveFile(doc ? doc->projectName() : std::string());
    // An empty path means cancelled, which is reported as false and not as a problem. Otherwise
    // the path is used exactly as the chooser returned it; no extension is added here.
    if (choice.path.empty()) return false;
    if (Done written = ExportToFile(columns, choice.path, markInvalid, choice.format); !written) return written.problem();
    return true;
}

}  // namespace vrx
