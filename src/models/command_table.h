#pragma once
// The program's commands in one table: each command's caption, key, status-bar prompt, who carries
// it out, and its enable and check rules; with the layout of the menus and the toolbar. The window
// builds its menus, toolbar and keys from it (adding only icons) and asks the rules whenever a menu
// opens and after each tick. The rules are pure functions of a CommandState the window fills, so
// they read no live object and hold without a window.
#include <string_view>
#include <vector>

#include "platform/command_ids.h"

namespace vrx {

class CConnection;
class CPanelModel;

// The view of the main window that is active (its commands are enabled only then).
enum class ActiveView { None, Panel, Table, Chart };

// Everything the rules read.
struct CommandState {
    // ---- the exchange (the connection and the document's connection state) ----
    // A tick or a command runs on the link thread or waits for it. No rule holds a command back for
    // it: a command given meanwhile waits for its turn and is carried out after it.
    bool stepRunning = false;
    bool online = false;
    bool synchronized = false;
    int deviceMode = 0;  // the mode the instrument was last set to or reported (DeviceMode)
    bool pumpRunning = false;
    bool autoDownload = false;
    bool logging = false;
    int networkDevices = 0;  // instruments in the radio network list

    // ---- the project and the window ----
    bool projectOpen = false;
    ActiveView activeView = ActiveView::None;
    int tableMode = -1;  // the data table's view mode; -1: no table window
    int panelMode = -1;  // the control panel's mode (PanelMode); -1: no panel window
    bool panelDiagnostic = false;
    bool showStartup = false;
    bool graphProgram = false;  // the graph program (or the script that stands for it) can be started
    bool builtInChart = false;  // the window has the built-in chart, which stands in without one
};

// The exchange part of the state, read from the connection and its document. Call it where the
// connection's ticks run; a window beside that thread keeps the copy it was last handed.
CommandState exchangeState(const CConnection& connection);
// The control panel's part: its mode and diagnostic switch.
void addPanelState(CommandState& state, const CPanelModel& panel);

// Who carries a command out: the window itself (its dialogs and child windows), the connection
// (a request for the instrument), the data table or the control panel (while it is the active view).
enum class CommandTarget { Window, Connection, Table, Panel };

using CommandRule = bool (*)(const CommandState&);

struct Command {
    int id;
    std::string_view caption;      // with "&" before the access key
    std::string_view accelerator;  // in the portable key form, e.g. "Ctrl+O"; empty: none
    std::string_view prompt;       // the status-bar prompt
    CommandTarget target;
    CommandRule enabled;
    CommandRule checked;  // null: the command carries no check mark
};

// Every command, in no particular order.
const std::vector<Command>& commandTable();
// Null for an id that is no command.
const Command* findCommand(int id);
// False for an id that is no command.
bool commandEnabled(int id, const CommandState& state);
bool commandChecked(int id, const CommandState& state);

// The menus: an item is a command, a separator, or a submenu with its title and items.
struct MenuItem {
    enum Kind { CommandItem, SeparatorItem, SubmenuItem } kind = CommandItem;
    int id = 0;
    std::string_view title;  // a submenu's
    std::vector<MenuItem> items;
};
// The menu bar's menus (each a submenu item). The chart's command is there only when the window
// has the built-in chart.
std::vector<MenuItem> menuBarLayout(bool builtInChart);
// The toolbar's buttons left to right; 0 stands for a separator.
const std::vector<int>& toolBarLayout();
// Commands that have a key but no menu item or button.
const std::vector<int>& keyOnlyCommands();

}  // namespace vrx
