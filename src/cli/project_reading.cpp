/*
 * Tries both reference databases, then resolves the name to a path and loads the document
 * read-only; each way out with a nonzero result has said its message first.
 */
#include "cli/project_reading.h"

#include <filesystem>

#include "cli/voice.h"

namespace vrx::cli {

int openProjectForReading(const std::string& name, ReadProject& project) {
    // Missing databases leave every sensor and chamber unknown, which the evaluation allows.
    if (!project.sensors.Load()) say(std::string("no usable ") + kSensorsFileName + "; sensors are unknown");
    if (!project.chambers.Load()) say(std::string("no usable ") + kChambersFileName + "; chambers are unknown");
    const auto named = CProjectDoc::projectPath(name);
    if (!named) {
        say(CProjectDoc::fileProblem(FileCannotOpen, name));
        return 1;
    }
    const std::string& path = *named;
    // With an error code exists() does not throw; a path whose status cannot be read counts as
    // missing.
    std::error_code unknown;
    if (!std::filesystem::exists(path, unknown)) return fail("no project " + name + " (" + path + ")");
    if (const int result = project.doc.load(path, ProjectAccess::Read); result != FileOk) {
        say(CProjectDoc::fileProblem(result, path));
        return 1;
    }
    return 0;
}

}  // namespace vrx::cli
