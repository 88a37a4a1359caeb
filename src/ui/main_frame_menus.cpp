// The main window's menus, toolbar and keys, and the commands they give.
#include <QAction>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

#include "ui/CMainFrame.h"
#include "ui/CChildFrame.h"
#include "ui/CViridexApp.h"
#include "ui/command_ids.h"
#include "connection/connection.h"
#include "project/document.h"
#include "platform/strings.h"
#include "ui/CMnemoView.h"
#include "ui/CTableView.h"
#include "ui/qt_text.h"

namespace vrx::ui {
namespace {

// The data table's own commands: view modes, custom columns, the text and CSV exports.
bool isTableCommand(int id) {
    return (id >= IdTableFull && id <= IdTableDiagnostic) || id == IdTableColumns || id == IdExportValid || id == IdExportAll;
}

}  // namespace

QAction* CMainFrame::addCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key) {
    QString caption = text;
    // The key goes to the action (so it works while the menu is closed), not into the caption.
    caption = caption.section(QLatin1Char('\t'), 0, 0);
    auto* a = new QAction(caption, this);
    a->setData(id);
    a->setObjectName(QStringLiteral("command%1").arg(id));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    const QString art = QStringLiteral(":/art/%1.svg").arg(id);
    if (QFile::exists(art)) a->setIcon(QIcon(art));
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    if (menu) menu->addAction(a);
    actions_[id] = a;
    return a;
}

QAction* CMainFrame::action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::buildMenus() {
    QMenuBar* bar = menuBar();
    auto addMenu = [&](const QString& title) {
        QMenu* m = bar->addMenu(title);
        // Enable rules and check marks are asked again whenever a menu opens.
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
        return m;
    };

    QMenu* project = addMenu(tr("&Project"));
    addCommand(project, IdOpenProject, tr("&Open / New...\tCtrl+O"), QKeySequence(Qt::CTRL | Qt::Key_O));
    addCommand(project, IdModify, tr("&Modify..."));
    QMenu* exportMenu = project->addMenu(tr("&Export..."));
    connect(exportMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    addCommand(exportMenu, IdExportValid, tr("&Valid data"));
    addCommand(exportMenu, IdExportAll, tr("&All data"));
    addCommand(exportMenu, IdExportGraph, tr("&Plotvine"), QKeySequence(Qt::CTRL | Qt::Key_G));
    project->addSeparator();
    addCommand(project, IdSensorsDb, tr("Sensors database..."));
    project->addSeparator();
    addCommand(project, IdExit, tr("E&xit\tAlt+X"), QKeySequence(Qt::ALT | Qt::Key_X));

    QMenu* view = addMenu(tr("&View"));
    addCommand(view, IdControlPanel, tr("Control &panel\tCtrl+P"), QKeySequence(Qt::CTRL | Qt::Key_P))->setCheckable(true);
    addCommand(view, IdDataTable, tr("Data &table\tCtrl+T"), QKeySequence(Qt::CTRL | Qt::Key_T))->setCheckable(true);
#ifdef VIRIDEX_HAS_CHARTS
    addCommand(view, IdChart, tr("C&hart"))->setCheckable(true);
#endif
    view->addSeparator();
    QMenu* tableMode = view->addMenu(tr("Table view &mode"));
    connect(tableMode, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    addCommand(tableMode, IdTableFull, tr("&Full"))->setCheckable(true);
    addCommand(tableMode, IdTableBrief, tr("&Brief"))->setCheckable(true);
    addCommand(tableMode, IdTableCustom, tr("&Custom"))->setCheckable(true);
    addCommand(tableMode, IdTableDiagnostic, tr("&Diagnostic"))->setCheckable(true);
    tableMode->addSeparator();
    addCommand(tableMode, IdTableColumns, tr("Custom &columns..."));
    QMenu* panelMode = view->addMenu(tr("&Control panel view mode"));
    connect(panelMode, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    addCommand(panelMode, IdPanelCurrent, tr("&Current values view"))->setCheckable(true);
    addCommand(panelMode, IdPanelList, tr("&Last data record"))->setCheckable(true);
    // The panel's status-bar prompts.
    for (int id : {IdPanelCurrent, IdPanelList}) action(id)->setStatusTip(qtText(LoadText(id)));
    view->addSeparator();
    addCommand(view, IdShowStartup, tr("Show start-up dialog"))->setCheckable(true);

    QMenu* device = addMenu(tr("V&RX-30C"));
    addCommand(device, IdSynchronize, tr("&Syncronize project\tF2"), QKeySequence(Qt::Key_F2));
    addCommand(device, IdNextDevice, tr("S&witch to Next VRX-30C"));
    device->addSeparator();
    addCommand(device, IdManualMode, tr("Manual mode"));
    addCommand(device, IdAutomaticMode, tr("Automatic mode"));
    addCommand(device, IdStopRecord, tr("Stop record"));
    device->addSeparator();
    addCommand(device, IdDownload, tr("Download &data records"));
    addCommand(device, IdAutoDownload, tr("&Automatic data download"))->setCheckable(true);
    addCommand(device, IdLogging, tr("Lo&gging"))->setCheckable(true);
    device->addSeparator();
    addCommand(device, IdSyncTime, tr("Synchronize &time"));
    addCommand(device, IdZeroGa, tr("&Zero GA"));
    QMenu* diagnostic = device->addMenu(tr("Diagnostic"));
    connect(diagnostic, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    addCommand(diagnostic, IdDiagnosticMode, tr("D&iagnostic mode"))->setCheckable(true);
    device->addSeparator();
    addCommand(device, IdLinkSetup, tr("&Link setup..."));
    addCommand(device, IdClearMemory, tr("&Clear VRX-30C memory"));

    QMenu* help = addMenu(tr("&?"));
    addCommand(help, IdAbout, tr("&About"));

    // Keys without a menu item: help, the unhandled disconnect key, and the pane keys.
    addCommand(nullptr, IdHelp, tr("Help"), QKeySequence(Qt::Key_F1));
    addCommand(nullptr, IdDisconnect, tr("Disconnect from VRX-30C"), QKeySequence(Qt::Key_F3));
    addCommand(nullptr, IdCloseProject, tr("Close current project"));
    addAction(action(IdHelp));
    addAction(action(IdDisconnect));
    auto* next = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(next, &QShortcut::activated, this, [this] { mdi_->activateNextSubWindow(); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(previous, &QShortcut::activated, this, [this] { mdi_->activatePreviousSubWindow(); });
}

void CMainFrame::buildToolBar() {
    QToolBar* bar = addToolBar(tr("Toolbar"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setIconSize(QSize(20, 20));
    bar->setMovable(true);  // the band's gripper
    bar->setFloatable(false);
    static constexpr int kButtons[] = {IdOpenProject, IdModify,  IdCloseProject, 0, IdSensorsDb,     0,
                                       IdControlPanel, IdDataTable, 0,           IdPanelCurrent, IdPanelList, 0,
                                       IdSynchronize, 0,         IdDownload,     0, IdSyncTime,      IdZeroGa,
                                       0,              IdManualMode, IdAutomaticMode, IdStopRecord, 0, IdExportGraph};
    for (int id : kButtons) {
        if (id == 0) {
            bar->addSeparator();
        } else {
            bar->addAction(action(id));
        }
    }
}

bool CMainFrame::CommandEnabled(int id) {
    switch (id) {
    // The window's own commands that never reach the instrument or the project.
    case IdControlPanel:
    case IdShowStartup:
    case IdAbout:
    case IdHelp:
    case IdExit: return true;
    case IdDataTable: return document_.hasProject();
    case IdChart: return document_.hasProject();
    case IdCloseProject:
    case IdDisconnect: return false;
    default: break;
    }
    // While a tick or a command dialog runs, nothing may start that talks to the instrument or
    // changes the project under the running step.
    if (!connection_ || busy()) return false;
    if (id == IdOpenProject) return true;
#ifdef VIRIDEX_HAS_CHARTS
    // Without a graph program the command offers the built-in chart.
    if (id == IdExportGraph) return document_.hasProject();
#else
    if (id == IdExportGraph) return document_.hasProject() && graphProgramAvailable();
#endif
    // The panel's mode commands belong to the panel while it is the active view.
    if (CMnemoView::IsPanelCommand(id)) return IsControlPanelActive() && panelView() && panelView()->IsCommandEnabled(id);
    if (isTableCommand(id)) {
        if (!tableView()) return false;
        // The exports need a project to take the records from; the view modes only the table.
        return (id == IdExportValid || id == IdExportAll) ? document_.hasProject() : true;
    }
    return connection_->Enabled(id);
}

bool CMainFrame::CommandChecked(int id) {
    switch (id) {
    case IdControlPanel: return IsControlPanelActive();
    case IdDataTable: return IsDataTableActive();
    case IdChart: return chartFrame_ && mdi_->activeSubWindow() == chartFrame_;
    case IdShowStartup: return showStartup != 0;
    default:
        if (CMnemoView::IsPanelCommand(id)) return panelView() && panelView()->IsCommandChecked(id);
        if (isTableCommand(id)) return tableView() && tableView()->IsCommandChecked(id);
        return connection_ && connection_->Checked(id);
    }
}

void CMainFrame::RunCommand(int id) {
    if (!CommandEnabled(id)) return;
    switch (id) {
    case IdOpenProject: OpenProject(false); break;
    case IdControlPanel: ShowControlPanel(false); break;
    case IdDataTable: ShowDataTable(); break;
    case IdChart: ShowChart(); break;
    case IdExportGraph: OnGraphCommand(); break;
    case IdShowStartup: showStartup = showStartup ? 0 : 1; break;
    case IdHelp: OnHelp(); break;
    case IdAbout: OnAbout(); break;
    case IdExit: close(); break;
    default:
        if (CMnemoView::IsPanelCommand(id)) {
            panelView()->OnCommand(id);
            break;
        }
        if (isTableCommand(id)) {
            tableView()->OnCommand(id);
            break;
        }
        connection_->Run(id);
        UpdateTitle();
        break;
    }
    UpdateCommands();
}

void CMainFrame::UpdateCommands() {
    for (auto& [id, a] : actions_) {
        a->setEnabled(CommandEnabled(id));
        if (a->isCheckable()) a->setChecked(CommandChecked(id));
    }
}

}  // namespace vrx::ui
