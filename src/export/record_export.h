#pragma once
// The text and CSV export of the data table: the header of the table's columns and one line per
// record with the texts the table shows (values that do not apply left empty), written to a file
// the user picks. "Valid data" keeps the "*" of invalid values, "All data" drops it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/problem.h"

namespace vrx {

class CTableColumns;
class CTextTableFile;

// Table: the data table's own texts, CSV with ";" or 20-character fields by the file's extension.
// Tidy: a CSV for analysis programs (R, pandas, spreadsheets); see WriteTidyTable.
enum class ExportFormat { Table, Tidy };

inline constexpr std::string_view kExportDefaultExtension = ".csv";

// The save dialog's filters in the order offered: description and pattern ("*.csv").
struct FileFilter {
    std::string description;
    std::string pattern;
};
std::vector<FileFilter> exportFileFilters();
// The same with the tidy CSV's filter after them; its index in the list is kTidyFilterIndex.
std::vector<FileFilter> exportFileFiltersWithTidy();
inline constexpr std::size_t kTidyFilterIndex = 2;
// A chosen name without an extension gets ".csv".
std::string withDefaultExtension(std::string path);

// Writes the header line and a line per record, in the document's order; false once a write failed.
bool WriteTable(CTableColumns& columns, bool markInvalid, CTextTableFile& out);

// The tidy CSV of the table's columns: RFC 4180 (fields separated by ",", quoted when they hold a
// comma, a quote or a line break; lines ended by CR LF), UTF-8, one header line of "name [unit]" ("name"
// for a column without a unit), times in ISO 8601 ("2026-12-18T20:30:00"), values in their shortest
// exact form with "." whatever the user's locale, and an empty cell where the value does not apply
// or, unless keepInvalid, is not valid. False once a write failed.
bool WriteTidyTable(CTableColumns& columns, bool keepInvalid, CTextTableFile& out);

// Writes the table to `path` through a temporary file that takes the name only when it is complete:
// a failed export leaves an older file as it was. Table: CSV or fixed-width by the extension, "*"
// before invalid values when markInvalid; Tidy: invalid values left empty when markInvalid. A file
// that cannot be created is the problem 10007, one whose writing fails 10009, with the path.
[[nodiscard]] Done ExportToFile(CTableColumns& columns, const std::string& path, bool markInvalid,
                                ExportFormat format = ExportFormat::Table);

// What the save dialog of the export chose: the path (empty when cancelled) and the format its filter
// stands for.
struct SaveChoice {
    std::string path;
    ExportFormat format = ExportFormat::Table;
};

// The save dialog of the export. It asks before overwriting an existing file.
class SaveFileChooser {
public:
    virtual ~SaveFileChooser() = default;
    virtual SaveChoice ChooseSaveFile(const std::string& defaultName) = 0;
};

// The whole command: the dialog with the project's name, then the file in the chosen format. True
// when it was written, false when the user cancelled; a file that could not be written is
// ExportToFile's problem.
[[nodiscard]] Result<bool> ExportRecords(CTableColumns& columns, bool markInvalid, SaveFileChooser& chooser);

}  // namespace vrx
