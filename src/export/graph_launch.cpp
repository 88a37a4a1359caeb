#include "export/graph_launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "export/graph_xml.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "project/document.h"

namespace vrx {

std::string findProgram(std::string_view name, std::string_view searchPath) {
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    std::size_t from = 0;
    while (from <= searchPath.size()) {
        std::size_t to = searchPath.find(':', from);
        if (to == std::string_view::npos) to = searchPath.size();
        std::string folder(searchPath.substr(from, to - from));
        from = to + 1;
        // An empty entry would mean the current folder; a program is never taken from there.
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/" + std::string(name);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string findGraphProgram() {
    const char* path = std::getenv("PATH");
    return findProgram(kGraphProgramName, path ? path : "");
}

int storedGraphType(const Settings& settings) {
    return graphTypeOf(settings.GetInt(kGraphSection, kGraphTypeKey, GraphOriginal));
}

GraphLaunch graphLaunch(const std::string& script, const std::string& xmlPath, bool interactive) {
    if (script.empty()) {
        // By its place on the PATH, so nothing in the current folder can stand in for it.
        const std::string found = findGraphProgram();
        return {found.empty() ? std::string(kGraphProgramName) : found, {xmlPath}};
    }
    GraphLaunch launch{script, {xmlPath}};
    if (!interactive) launch.arguments.push_back("update");
    return launch;
}

int RunGraph(const CProjectDoc& doc, const Settings& settings, bool interactive, ProgramStarter& starter, Prompts& to) {
    if (!interactive && settings.GetInt(kGraphSection, kGraphUpdateKey, 0) == 0) return RunGraphNotAsked;
    const std::string xmlPath = graphFilePath(doc.path());
    const GraphFileOutcome written = WriteGraphXml(doc, storedGraphType(settings));
    switch (written.result) {
    case GraphWritten: break;
    case GraphNoRecords:
        if (interactive) ShowMessage(to, kNoRecordsToDisplayText, PromptIcon::Error, PromptButtons::Ok);
        return RunGraphNotWritten;
    case GraphWriteFailed:
        // The graph program is never handed a file that was not written whole.
        if (interactive)
            ShowProblem(to, CProjectDoc::fileProblem(
                                written.replace == ReplaceResult::CannotCreate ? FileCannotOpen : FileWriteFailed, xmlPath));
        return RunGraphNotWritten;
    default: return RunGraphNotWritten;  // no project: silent
    }
    const GraphLaunch launch = graphLaunch(settings.GetString(kGraphSection, kGraphScriptKey, ""), xmlPath, interactive);
    if (!starter.StartDetached(launch.program, launch.arguments)) {
        ShowMessage(to, kCannotExecuteGraphText, PromptIcon::Error, PromptButtons::Ok);
        return RunGraphNotStarted;
    }
    return RunGraphStarted;
}

}  // namespace vrx
