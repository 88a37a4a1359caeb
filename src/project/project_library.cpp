/*
 * Lists, opens, creates and deletes the projects of a folder by name. Opening, creating and
 * deleting first turn the name into a path through projectFileIn, and a refused name ends the step
 * before any file is touched. The document belongs to the caller; a failed open or save resets it,
 * so it is not left half set up.
 */
#include "project/project_library.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/c_number.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "project/project_file.h"
#include "project/project_names.h"

namespace vrx {
namespace {

// Removes a file; a file that is already gone counts as removed.
Done removeFile(const std::string& path) {
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return {};
    return Problem(text_id::kDeleteFailed, Severity::Error, {path, std::strerror(errno)});
}

// There is no path to report for a refused name, so the problem carries the bare name.
Problem unusableName(std::string_view name) { return CProjectDoc::fileProblem(FileCannotOpen, std::string(name)); }

}  // namespace

Result<std::vector<LibraryEntry>> ListProjects(const std::string& folder) {
    std::vector<LibraryEntry> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        std::error_code kindError;
        // The size test drops a file called just ".phj", whose project name would be empty. An
        // entry whose kind cannot be found out counts as not regular and is skipped.
        if (!entry.is_regular_file(kindError) || file.size() <= kProjectExtension.size() ||
            !file.ends_with(kProjectExtension))
            continue;
        LibraryEntry listed{file.substr(0, file.size() - kProjectExtension.size())};
        if (readProjectSpan(entry.path().string(), listed.first, listed.last) != FileOk) continue;
        entries.push_back(std::move(listed));
    }
    // A folder that cannot be opened gives an end iterator, so the loop does not run and the error
    // is seen here.
    if (error) return Problem(text_id::kFolderUnreadable, Severity::Error, {folder, error.message()});
    return entries;
}

Done OpenLibraryProject(CProjectDoc& doc, const std::string& folder, std::string_view name) {
    const std::optional<std::string> path = projectFileIn(folder, name);
    doc.reset();
    if (!path) return unusableName(name);
    if (const int loaded = doc.load(*path); loaded != FileOk) {
        doc.reset();
        return CProjectDoc::fileProblem(loaded, *path);
    }
    // Set only after a successful load, so the document never points at a file that failed to
    // load.
    doc.setPath(*path);
    return {};
}

Done CreateProject(CProjectDoc& doc, const std::string& folder, std::string_view name) {
    // A name that would place the file outside the folder never becomes a path.
    const std::optional<std::string> path = projectFileIn(folder, name);
    if (!path) return unusableName(name);
    std::error_code unknown;  // a path the system cannot look at is left to the save to report
    // Checked before the reset, so a name already taken leaves the open project as it was.
    if (std::filesystem::exists(*path, unknown)) return Problem(text_id::kProjectExists, Severity::Error);
    doc.reset();
    // save() takes no path, so the document must have it first.
    doc.setPath(*path);
    if (const int saved = doc.save(); saved != FileOk) {
        doc.reset();
        return CProjectDoc::fileProblem(saved, *path);
    }
    return {};
}

Done DeleteProject(CProjectDoc& doc, const std::string& folder, std::string_view name) {
    const std::optional<std::string> path = projectFileIn(folder, name);
    if (!path) return unusableName(name);
    // The document stays closed even when the removal then fails.
    if (doc.hasProject() && doc.projectName() == name) doc.reset();
    // If the project file cannot be removed, its graph file is kept with it.
    if (Done removed = removeFile(*path); !removed) return removed;
    return removeFile(graphFilePath(*path));
}

std::string proposedProjectName(int year, int month, int day, int hour, int minute) {
    // Month 3, day 7, 9:05 ends in "0307_0905"; the zero padding makes names sort by time.
    return cformat("%04d%02d%02d_%02d%02d", year, month, day, hour, minute);
}

}  // namespace vrx
