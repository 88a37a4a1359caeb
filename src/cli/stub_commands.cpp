// Placeholders until each command group lands; each engineer deletes their function from this file.
#include "cli/commands.h"

namespace vrx::cli {
void addProjectCommands(CLI::App&) {}
}  // namespace vrx::cli
