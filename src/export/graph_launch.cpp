/*
 * Finds the program that draws the graph and runs it on a freshly written graph file. RunGraph
 * first checks the update setting for automatic runs, then writes the file, and only after a
 * complete write asks graphLaunch for the command and passes it to the starter. A script in the
 * settings takes precedence over the program on the PATH, both in graphLaunch and in
 * graphProgramAvailable. The graph type is read from the setting that storeGraphType writes.
 */
#include "export/graph_launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "export/graph_xml.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/document.h"

namespace vrx {

// Folders are tried in order and the first match wins. `from` moves past the colon before an entry
// can be skipped, so each pass advances: for "/usr/bin:/bin" it goes 0, 9, 14 and stops beyond the
// length of 13.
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
        // Folders can carry the execute permission too, so access() alone would accept one of that
        // name.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string findGraphProgram() {
    // getenv gives null when PATH is not set; the empty text used instead finds nothing.
    const char* path = std::getenv("PATH");
    return findProgram(kGraphProgramName, path ? path : "");
}

// A script counts as soon as it is set; whether it can run shows only when it is started.
bool graphProgramAvailable(const Settings& settings, std::string_view searchPath) {
    return !settings.GetString(kGraphSection, kGraphScriptKey, "").empty() ||
           !findProgram(kGraphProgramName, searchPath).empty();
}

GraphDrawer graphDrawer(bool programAvailable, bool builtInChart) {
    if (programAvailable) return GraphDrawer::Program;
    return builtInChart ? GraphDrawer::BuiltInChart : GraphDrawer::Nothing;
}

int storedGraphType(const Settings& settings) {
    return graphTypeOf(settings.GetInt(kGraphSection, kGraphTypeKey, GraphOriginal));
}

void storeGraphType(Settings& settings, int type) { settings.WriteInt(kGraphSection, kGraphTypeKey, type); }

GraphLaunch graphLaunch(const std::string& script, const std::string& xmlPath, bool interactive) {
    if (script.empty()) {
        // By its place on the PATH, so nothing in the current folder can stand in for it.
        const std::string found = findGraphProgram();
        return {found.empty() ? std::string(kGraphProgramName) : found, {xmlPath}};
    }
    GraphLaunch launch{script, {xmlPath}};
    // Only a script is told of an automatic run; the graph program gets the file alone either way.
    if (!interactive) launch.arguments.push_back("update");
    return launch;
}

GraphRunResult RunGraph(const CProjectDoc& doc, const Settings& settings, bool interactive, ProgramStarter& starter) {
    if (!interactive && settings.GetInt(kGraphSection, kGraphUpdateKey, 0) == 0) return {RunGraphNotAsked, std::nullopt};
    // WriteGraphXml derives its path in the same way, so the program is handed the very file that
    // was written.
    const std::string xmlPath = graphFilePath(doc.path());
    const GraphFileOutcome written = WriteGraphXml(doc, storedGraphType(settings));
    switch (written.result) {
    case GraphWritten: break;
    case GraphNoRecords:
        // An automatic run reports no problem here, but the outcome still tells the caller that
        // nothing was written.
        if (!interactive) return {RunGraphNotWritten, std::nullopt};
        return {RunGraphNotWritten, Problem(text_id::kNoRecordsToDisplay, Severity::Error)};
    case GraphWriteFailed:
        // The graph program is never handed a file that was not written whole.
        if (!interactive) return {RunGraphNotWritten, std::nullopt};
        return {RunGraphNotWritten,
                CProjectDoc::fileProblem(written.replace == ReplaceResult::CannotCreate ? FileCannotOpen : FileWriteFailed,
                                         xmlPath)};
    default: return {RunGraphNotWritten, std::nullopt};  // no project: silent
    }
    const GraphLaunch launch = graphLaunch(settings.GetString(kGraphSection, kGraphScriptKey, ""), xmlPath, interactive);
    // Unlike the failures above, this one is reported after an automatic run too.
    if (!starter.StartDetached(launch.program, launch.arguments))
        return {RunGraphNotStarted, Problem(text_id::kGraphCannotRun, Severity::Error)};
    return {RunGraphStarted, std::nullopt};
}

}  // namespace vrx
