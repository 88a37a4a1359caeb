#pragma once
// Texts of the main window that follow from the document and the commands: its title, and what
// waits for the step under way.
#include <string>
#include <string_view>
#include <vector>

namespace vrx {

// "VRX-30C Viridex", with a project "VRX-30C Viridex - field1 [Field 1]"; on a direct line (no
// instrument name) "VRX-30C Viridex - [Field 1]". UTF-8.
std::string MainWindowTitle(std::string_view deviceName, std::string_view projectName, bool hasProject);

// A command's caption as text, without its access key ("Automatic mode"); the panel's buttons
// (kFirstPanelButton + kind) by their names. Empty for an id that is neither.
std::string CommandName(int id);

// The commands given and not yet carried out, in the order first given, each with how often it
// was given: "Queued: Mode ×2, Automatic mode"; empty when nothing waits. UTF-8.
std::string QueuedCommandsText(const std::vector<int>& ids);

}  // namespace vrx
