#pragma once
// The projects of a data folder: every file NAME.phj that reads as a project. Listing them with the
// times of their first and last records, opening one into the document, making a new one and
// deleting one with its graph file, for the Projects dialog and vrxtool's project commands alike.
// Nothing is shown here: a step that fails returns the problem to show.
#include <string>
#include <string_view>
#include <vector>

#include "platform/problem.h"
#include "records/records.h"

namespace vrx {

class CProjectDoc;

struct LibraryEntry {
    std::string name;            // the file name without ".phj"
    RecordTime first{}, last{};  // year 0 for a project without records
};

// The projects of `folder` in the order the folder lists them; only each file's head and its first
// and last records are read, and a file that does not read as a project is left out. A problem when
// the folder cannot be read.
[[nodiscard]] Result<std::vector<LibraryEntry>> ListProjects(const std::string& folder);

// Opens project `name` of `folder` into `doc`, which is reset first; a project that does not load
// leaves it reset (no project open) and returns the file's problem (10007 to 10009, or the writer
// that holds it).
[[nodiscard]] Done OpenLibraryProject(CProjectDoc& doc, const std::string& folder, std::string_view name);

// Makes project `name` in `folder`: the document is reset to the template's parameters and saved at
// once, so the file exists without records. 10080 when a file of that name is there already (it is
// left alone); the save's problem when it cannot be written (the document is then reset).
[[nodiscard]] Done CreateProject(CProjectDoc& doc, const std::string& folder, std::string_view name);

// Deletes project `name` of `folder` and then its graph file; when `doc` has that project open it is
// closed first. A file that is not there counts as deleted; one that cannot be removed is the
// problem 61004 with its path and the system's reason.
[[nodiscard]] Done DeleteProject(CProjectDoc& doc, const std::string& folder, std::string_view name);

// The name the New project dialog proposes at this local time: "%04d%02d%02d_%02d%02d".
std::string proposedProjectName(int year, int month, int day, int hour, int minute);

}  // namespace vrx
