#pragma once
// Each group of vrxtool subcommands registers itself on the application here.
#include <CLI/CLI.hpp>

namespace vrx::cli {

// Every subcommand's action; returns the process exit code.
using Action = std::function<int()>;
// Attaches `action` to `cmd`; main runs the one that was chosen.
void setAction(CLI::App* cmd, Action action);

void addReferenceCommands(CLI::App& app);  // sensors, chambers, devices
void addProjectCommands(CLI::App& app);    // project new/add/show/list
void addLinkCommands(CLI::App& app);       // term
void addProbeCommand(CLI::App& app);       // probe
void addExportCommand(CLI::App& app);      // export

}  // namespace vrx::cli
