#pragma once
// Command ids of the main window's menus, toolbar and keys.
namespace vrx::ui {

enum CommandId : int {
    IdModify = 32780,
    IdCloseProject = 32781,  // toolbar only; no handler, so always disabled
    IdSensorsDb = 32773,
    IdOpenProject = 32779,
    IdControlPanel = 32782,
    IdDataTable = 32783,
    IdSynchronize = 32777,
    IdDisconnect = 32778,  // F3; no handler
    IdSyncTime = 32784,
    IdLinkSetup = 32788,
    IdTableFull = 32794,
    IdTableBrief = 32795,
    IdTableCustom = 32796,
    IdTableDiagnostic = 32797,
    IdTableColumns = 32793,
    IdDownload = 32799,
    IdPanelCurrent = 32800,
    IdPanelList = 32801,
    IdExportValid = 32803,
    IdExportAll = 32804,
    IdHelp = 32805,
    IdShowStartup = 32807,
    IdManualMode = 32810,
    IdAutomaticMode = 32811,
    IdStopRecord = 32812,
    IdExportGraph = 32818,
    IdChart = 32850,  // View > Chart, the built-in chart window
    IdClearMemory = 32819,
    IdAutoDownload = 32821,
    IdDiagnosticMode = 32822,
    IdNextDevice = 32823,
    IdZeroGa = 32825,
    IdLogging = 32826,
    IdAbout = 57664,
    IdExit = 57665,
};

}  // namespace vrx::ui
