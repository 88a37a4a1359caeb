#pragma once
// Each group of vrxtool subcommands registers itself on the application here.
#include <CLI/CLI.hpp>

#include "connection/workspace.h"

namespace vrx::cli {

// Every subcommand's action, on the workspace main built for it; returns the process exit code.
using Action = std::function<int(Workspace& workspace)>;

// What a subcommand does with the data folder: a reader never creates it (a --data-dir that does not
// exist is an error), a writer creates a new folder whose parent exists.
enum class DataFolder { Read, Write };

// Attaches `action` to `cmd`; main builds the workspace by the load policy of `kind` (a file the kind
// cannot do without ends the run with its problem, notes are said) and runs the chosen action on it.
void setAction(CLI::App* cmd, Action action, ProgramKind kind, DataFolder folder = DataFolder::Read);

// How a command touches files beyond its own: one that talks to the instrument takes --capture FILE;
// one that writes no file at all (doctor) takes no --capture and never makes the data folder (it
// reads the default one only when it is there).
enum class Files { Capture, None };
void setFiles(CLI::App* cmd, Files files);

void addReferenceCommands(CLI::App& app);  // sensors, chambers, devices
void addProjectCommands(CLI::App& app);    // project new/add/show/list/delete
void addLinkCommands(CLI::App& app);       // term
void addProbeCommand(CLI::App& app);       // probe
void addDownloadCommand(CLI::App& app);    // download
void addExportCommand(CLI::App& app);      // export
void addGraphCommand(CLI::App& app);       // graph
void addSyncCommand(CLI::App& app);        // sync
void addPublishCommand(CLI::App& app);     // publish
void addDoctorCommand(CLI::App& app);      // doctor

}  // namespace vrx::cli
