#pragma once
// The ids of the program's commands (menus, toolbar, keys), one enum for the whole system: the
// command table (models/command_table.h) describes each one, the connection carries out those that
// reach the instrument, the views those of their own.
namespace vrx {

enum CommandId : int {
    CmdSensorsDb = 32773,       // sensors database dialog
    CmdConnect = 32777,         // connect and synchronize the project (F2)
    CmdDisconnect = 32778,      // F3; no handler
    CmdOpenProject = 32779,     // the Projects dialog
    CmdModify = 32780,          // the project descriptor dialog
    CmdCloseProject = 32781,    // toolbar only; no handler
    CmdControlPanel = 32782,    // show the control panel
    CmdDataTable = 32783,       // show the data table
    CmdSyncTime = 32784,        // set the instrument's clock
    CmdLinkSetup = 32788,       // the serial port
    CmdDefineCustom = 32793,    // the table's custom columns dialog
    CmdModeFull = 32794,        // the table's view modes, 32794 to 32797
    CmdModeBrief = 32795,
    CmdModeCustom = 32796,
    CmdModeDiagnostic = 32797,
    CmdDownload = 32799,        // download the records now
    CmdCurrentValues = 32800,   // the control panel's modes
    CmdLastRecord = 32801,
    CmdExportValid = 32803,     // the table's text and CSV exports
    CmdExportAll = 32804,
    CmdHelp = 32805,            // F1
    CmdShowStartup = 32807,     // offer the start-up choice next time
    CmdManualMode = 32810,      // the instrument's operating modes
    CmdAutomaticMode = 32811,
    CmdStopRecord = 32812,
    CmdExportGraph = 32818,     // the graph program (or the built-in chart)
    CmdClearMemory = 32819,
    CmdAutoDownload = 32821,
    CmdDiagnosticMode = 32822,  // the control panel's diagnostic rows
    CmdSwitchDevice = 32823,    // the next instrument of the radio network
    CmdZeroGa = 32825,
    CmdLogging = 32826,         // the data log
    CmdChart = 32850,           // the built-in chart window
    CmdAbout = 57664,
    CmdExit = 57665,
};

}  // namespace vrx
