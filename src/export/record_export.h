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

inline constexpr std::string_view kExportDefaultExtension = ".csv";

// The save dialog's filters in the order offered: description and pattern ("*.csv").
struct FileFilter {
    std::string description;
    std::string pattern;
};
std::vector<FileFilter> exportFileFilters();
// A chosen name without an extension gets ".csv".
std::string withDefaultExtension(std::string path);

// Writes the header line and a line per record, in the document's order; false once a write failed.
bool WriteTable(CTableColumns& columns, bool markInvalid, CTextTableFile& out);

// Writes the table to `path` (CSV or fixed-width by its extension) through a temporary file that
// takes the name only when it is complete: a failed export leaves an older file as it was. A file
// that cannot be created is the problem 10007, one whose writing fails 10009, with the path.
[[nodiscard]] Done ExportToFile(CTableColumns& columns, const std::string& path, bool markInvalid);

// The save dialog of the export: returns the chosen path, empty when cancelled. It asks before
// overwriting an existing file.
class SaveFileChooser {
public:
    virtual ~SaveFileChooser() = default;
    virtual std::string ChooseSaveFile(const std::string& defaultName) = 0;
};

// The whole command: the dialog with the project's name, then the file. True when it was written,
// false when the user cancelled; a file that could not be written is ExportToFile's problem.
[[nodiscard]] Result<bool> ExportRecords(CTableColumns& columns, bool markInvalid, SaveFileChooser& chooser);

}  // namespace vrx
