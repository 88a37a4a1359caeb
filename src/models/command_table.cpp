/*
 * Describes each user command once, as a table row with its texts, shortcut, target and the tests
 * for being enabled and checked. The tests read nothing but a CommandState, so callers first take
 * a snapshot with exchangeState and addPanelState and set the view, table mode and chart fields
 * themselves. commandEnabled and commandChecked then find the row by id and run its test on that
 * snapshot. The menu, tool bar and key-only lists hold ids rather than texts, so a command's
 * wording and rules are changed in its row alone.
 */
#include "models/command_table.h"

#include "connection/connection.h"
#include "connection/pump_flag.h"
#include "export/table_columns.h"
#include "models/panel_model.h"
#include "project/document.h"
#include "records/records.h"

namespace vrx {
namespace {

using S = const CommandState&;

// Named tests serve rows that share a rule; a rule used by one row is written as a lambda in that
// row. Either way the test sees only the snapshot it is given.
bool always(S) { return true; }
bool never(S) { return false; }
// A step under way holds nothing back: a command given meanwhile waits for it and is carried out
// after it, in the order given.
bool withProject(S s) { return s.projectOpen; }

bool online(S s) { return s.online; }
// Offers a mode only when it would change something. With the instrument online in ModeManual, the
// manual command is disabled while the automatic and stop commands are enabled. Offline, all three
// are disabled whatever mode was last noted.
bool modeOther(S s, int mode) { return online(s) && s.deviceMode != mode; }

// Tests which view is in front, not whether there is data to show; tableExport adds the open
// project for commands that need records.
bool tableActive(S s) { return s.activeView == ActiveView::Table; }
bool tableExport(S s) { return tableActive(s) && s.projectOpen; }
// The mode is a template argument so that each table mode gets a test taking just the state, the
// form a row needs. It does not look at the active view.
template <int mode> bool tableModeChecked(S s) { return s.tableMode == mode; }

// The table and the panel have separate diagnostic settings: CmdModeDiagnostic follows tableMode,
// while CmdDiagnosticMode follows panelDiagnostic and needs this view in front.
bool panelActive(S s) { return s.activeView == ActiveView::Panel; }

constexpr std::string_view kNoKey;

// A row gives id, menu text, shortcut, description, target, enabled test and checked test, in that
// order. The enabled test is called without a null check, so every row must have one; a null
// checked test means the command carries no check mark. Ids must be unique, because findCommand
// stops at the first match and a second row with the same id would not be reached.
const std::vector<Command> kCommands = {
    // ---- Project ----
    {CmdOpenProject, "&Open / New...", "Ctrl+O", "Open a project of the data folder or create a new one",
     CommandTarget::Window, always, nullptr},
    {CmdModify, "&Modify...", kNoKey, "Edit the project's chambers, inputs and interval", CommandTarget::Connection,
     withProject, nullptr},
    {CmdCloseProject, "Close current project", kNoKey, "Close the current project", CommandTarget::Window, never,
     nullptr},
    {CmdExportValid, "&Valid data", kNoKey, "Export valid project data to .txt or .csv file", CommandTarget::Table,
     tableExport, nullptr},
    {CmdExportAll, "&All data", kNoKey, "Export all project data to .txt or .csv file", CommandTarget::Table,
     tableExport, nullptr},
    {CmdExportGraph, "&Plotvine", "Ctrl+G", "Draw the project's records with the graph program",
     CommandTarget::Window,
     [](S s) { return tableActive(s) && s.projectOpen && (s.graphProgram || s.builtInChart); }, nullptr},
    {CmdSensorsDb, "&Sensors database...", kNoKey, "Edit the sensors database", CommandTarget::Connection, always,
     nullptr},
    {CmdExit, "E&xit", "Alt+X", "Quit the program", CommandTarget::Window, always, nullptr},

    // ---- View ----
    {CmdControlPanel, "Control &panel", "Ctrl+P", "Show the control panel", CommandTarget::Window, always,
     [](S s) { return s.activeView == ActiveView::Panel; }},
    {CmdDataTable, "Data &table", "Ctrl+T", "Show the data table", CommandTarget::Window, withProject,
     [](S s) { return s.activeView == ActiveView::Table; }},
    {CmdChart, "C&hart", kNoKey, "Show the project's curves in a chart", CommandTarget::Window,
     [](S s) { return s.builtInChart && s.projectOpen; }, [](S s) { return s.activeView == ActiveView::Chart; }},
    {CmdModeFull, "&Full", kNoKey, "All data", CommandTarget::Table, tableActive, tableModeChecked<ModeFull>},
    {CmdModeBrief, "&Brief", kNoKey, "Brief data", CommandTarget::Table, tableActive, tableModeChecked<ModeBrief>},
    {CmdModeCustom, "&Custom", kNoKey, "Custom defined columns", CommandTarget::Table, tableActive,
     tableModeChecked<ModeCustom>},
    {CmdModeDiagnostic, "D&iagnostic mode", kNoKey, "Diagnostic mode", CommandTarget::Table, tableActive,
     tableModeChecked<ModeDiagnostic>},
    {CmdDefineCustom, "&Define custom columns...", kNoKey, "Define columns for the custom view mode",
     CommandTarget::Table, tableActive, nullptr},
    {CmdCurrentValues, "&Current values view", kNoKey, "Current values", CommandTarget::Panel,
     [](S s) { return panelActive(s) && !(s.deviceMode == ModeStart && !s.panelDiagnostic); },
     [](S s) { return s.panelMode >= 0 && (s.panelMode == PanelCurrentValues || !s.projectOpen); }},
    {CmdLastRecord, "&Last data record", kNoKey, "Last record", CommandTarget::Panel,
     [](S s) { return panelActive(s) && s.projectOpen; },
     [](S s) { return s.panelMode == PanelLastRecord && s.projectOpen; }},
    {CmdShowStartup, "&Show start-up dialog", kNoKey, "Offer the start-up choice when the program starts",
     CommandTarget::Window, always, [](S s) { return s.showStartup; }},

    // ---- VRX-30C ----
    {CmdConnect, "&Syncronize project", "F2", "Connect to the instrument and synchronize the project",
     CommandTarget::Connection, always, nullptr},
    {CmdSwitchDevice, "S&witch to Next VRX-30C", kNoKey, "Connect to the next instrument of the radio network",
     CommandTarget::Connection, [](S s) { return s.networkDevices > 1; }, nullptr},
    {CmdManualMode, "&Manual mode", kNoKey, "Switch the instrument to manual operation", CommandTarget::Connection,
     [](S s) { return modeOther(s, ModeManual); }, nullptr},
    {CmdAutomaticMode, "A&utomatic mode", kNoKey, "Start the instrument's automatic measurements",
     CommandTarget::Connection, [](S s) { return modeOther(s, ModeStart); }, nullptr},
    {CmdStopRecord, "Stop &record", kNoKey, "Stop the instrument's measurements", CommandTarget::Connection,
     [](S s) { return modeOther(s, ModeStop); }, nullptr},
    {CmdDownload, "Download &data records", kNoKey, "Download the instrument's new records now",
     CommandTarget::Connection, [](S s) { return online(s) && s.projectOpen && s.synchronized; }, nullptr},
    {CmdAutoDownload, "&Automatic data download", kNoKey, "Download each record as soon as the instrument took it",
     CommandTarget::Connection, always, [](S s) { return s.autoDownload; }},
    {CmdDiagnosticMode, "D&iagnostic mode", kNoKey, "Show the instrument's diagnostic values on the control panel",
     CommandTarget::Panel, panelActive, [](S s) { return s.panelDiagnostic; }},
    {CmdLogging, "Lo&gging", kNoKey, "Write every line received from the instrument to the data log",
     CommandTarget::Connection, always, [](S s) { return s.logging; }},
    {CmdSyncTime, "Synchronize &time", kNoKey, "Set the instrument's clock to the time of the PC",
     CommandTarget::Connection, online, nullptr},
    {CmdZeroGa, "&Zero GA", kNoKey, "Zero the gas analyzer", CommandTarget::Connection,
     [](S s) { return online(s) && s.projectOpen && s.deviceMode == ModeManual && s.pumpRunning; }, nullptr},
    {CmdLinkSetup, "&Link setup...", kNoKey, "Choose the serial port of the instrument", CommandTarget::Connection,
     always, nullptr},
    {CmdClearMemory, "&Clear VRX-30C memory", kNoKey, "Clear the project and the records in the instrument",
     CommandTarget::Connection, [](S s) { return online(s) && s.projectOpen; }, nullptr},
    {CmdDisconnect, "Disconnect from VRX-30C", "F3", "Disconnect from the instrument", CommandTarget::Window, never,
     nullptr},

    // ---- ? ----
    {CmdAbout, "&About", kNoKey, "Program information and version", CommandTarget::Window, always, nullptr},
    {CmdHelp, "Help", "F1", "Open the help page", CommandTarget::Window, always, nullptr},
};

// A menu entry for a command carries only its id; text, shortcut and state are found through the
// table. An id used here therefore needs a row there.
MenuItem command(int id) { return {MenuItem::CommandItem, id, {}, {}}; }
MenuItem separator() { return {MenuItem::SeparatorItem, 0, {}, {}}; }
// Takes the items by value and moves them on, so a list built in place is not copied again at this
// step and submenus can be nested.
MenuItem submenu(std::string_view title, std::vector<MenuItem> items) {
    return {MenuItem::SubmenuItem, 0, title, std::move(items)};
}

}  // namespace

// Copies the values at the time of the call, so a state kept for later does not follow the
// connection. The active view, table mode, start-up flag and chart availability are not known here
// and are left to the caller.
CommandState exchangeState(const CConnection& connection) {
    CommandState s;
    const CProjectDoc& doc = connection.document();
    s.online = doc.connection().online;
    // Downloading needs this as well as an online instrument and an open project; being connected
    // is not enough.
    s.synchronized = doc.connection().synchronized;
    // Besides the three mode commands, this decides two others: zeroing the gas analyzer needs
    // ModeManual, and the current values view is withheld in ModeStart unless the panel is in
    // diagnostic mode.
    s.deviceMode = doc.status.lastMode;
    // Zeroing the gas analyzer also requires a running pump, on top of manual mode and an open
    // project.
    s.pumpRunning = PumpRunning(doc.current);
    s.autoDownload = connection.autoDownload();
    s.logging = connection.logging();
    // Switching to the next instrument is offered from two devices up, so a count of 0 or 1
    // disables it.
    s.networkDevices = int(connection.seams().devices.size());
    s.projectOpen = doc.hasProject();
    return s;
}

// Adds to a state that exchangeState has filled and leaves its other fields alone. The panel mode
// works together with projectOpen: without a project, any mode from 0 up checks the current values
// command and never the last record, while a negative mode checks neither.
void addPanelState(CommandState& state, const CPanelModel& panel) {
    state.panelMode = panel.mode();
    state.panelDiagnostic = panel.diagnostic() != 0;
}

// The table is built during static initialization, so it should not be asked for from another
// file's static initializers, which may run earlier.
const std::vector<Command>& commandTable() { return kCommands; }

// The pointer leads into the constant table and stays valid while the program runs. An id without
// a row gives null, which callers must test.
const Command* findCommand(int id) {
    for (const Command& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

// An id without a row counts as disabled, so the caller needs no test of its own.
bool commandEnabled(int id, const CommandState& state) {
    const Command* c = findCommand(id);
    return c && c->enabled(state);
}

// Independent of commandEnabled: with tableMode at ModeFull, the full mode stays checked while the
// panel is in front, although it is disabled there.
bool commandChecked(int id, const CommandState& state) {
    const Command* c = findCommand(id);
    return c && c->checked && c->checked(state);
}

// Builds a new layout at each call. The flag only decides whether the chart entry exists; whether
// it is enabled depends on builtInChart in the state, so both should be given the same value.
std::vector<MenuItem> menuBarLayout(bool builtInChart) {
    std::vector<MenuItem> view = {command(CmdControlPanel), command(CmdDataTable)};
    // Added before the separator so that the chart stands with the other two views.
    if (builtInChart) view.push_back(command(CmdChart));
    view.push_back(separator());
    view.push_back(submenu("Table view &mode", {command(CmdModeFull), command(CmdModeBrief), command(CmdModeCustom),
                                                 command(CmdModeDiagnostic), separator(), command(CmdDefineCustom)}));
    view.push_back(submenu("&Control panel view mode", {command(CmdCurrentValues), command(CmdLastRecord)}));
    view.push_back(separator());
    view.push_back(command(CmdShowStartup));
    // CmdCloseProject is left out of the menus and appears on the tool bar only.
    return {
        submenu("&Project", {command(CmdOpenProject), command(CmdModify),
                             submenu("&Export...", {command(CmdExportValid), command(CmdExportAll),
                                                    command(CmdExportGraph)}),
                             separator(), command(CmdSensorsDb), separator(), command(CmdExit)}),
        submenu("&View", std::move(view)),
        submenu("V&RX-30C", {command(CmdConnect), command(CmdSwitchDevice), separator(), command(CmdManualMode),
                             command(CmdAutomaticMode), command(CmdStopRecord), separator(), command(CmdDownload),
                             command(CmdAutoDownload), submenu("D&iagnostic", {command(CmdDiagnosticMode)}),
                             command(CmdLogging), separator(), command(CmdSyncTime), command(CmdZeroGa),
                             separator(), command(CmdLinkSetup), command(CmdClearMemory)}),
        submenu("&?", {command(CmdAbout)}),
    };
}

// Buttons from left to right, with 0 as a break between groups, so no command may have the id 0.
// The list is built at the first call and shared by later ones.
const std::vector<int>& toolBarLayout() {
    static const std::vector<int> buttons = {
        CmdOpenProject, CmdModify,    CmdCloseProject,  0, CmdSensorsDb, 0,  CmdControlPanel, CmdDataTable,
        0,              CmdCurrentValues, CmdLastRecord, 0, CmdConnect,  0,  CmdDownload,     0,
        CmdSyncTime,    CmdZeroGa,    0,                CmdManualMode, CmdAutomaticMode, CmdStopRecord, 0,
        CmdExportGraph};
    return buttons;
}

// These have shortcuts in the table, F1 and F3, but stand in neither the menus nor the tool bar.
// Code that binds keys while walking those layouts would miss them, so it has to go through this
// list too.
const std::vector<int>& keyOnlyCommands() {
    static const std::vector<int> keys = {CmdHelp, CmdDisconnect};
    return keys;
}

}  // namespace vrx
