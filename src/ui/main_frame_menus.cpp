// The main window's menus, toolbar and keys, built from the command table, and the commands they give.
#include <QAction>
#include <QFile>
#include <QIcon>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

#include "connection/connection.h"
#include "models/command_table.h"
#include "models/main_window_texts.h"
#include "models/panel_model.h"
#include "project/document.h"
#include "ui/CChildFrame.h"
#include "ui/CMainFrame.h"
#include "ui/CMnemoView.h"
#include "ui/CTableView.h"
#include "ui/document_hold.h"
#include "ui/qt_text.h"

namespace vrx::ui {

void CMainFrame::buildActions() {
    for (const Command& command : commandTable()) {
        const int id = command.id;
        auto* a = new QAction(qtText(command.caption), this);
        a->setData(id);
        a->setObjectName(QStringLiteral("command%1").arg(id));
        a->setStatusTip(qtText(command.prompt));
        a->setCheckable(command.checked != nullptr);
        if (!command.accelerator.empty()) {
            // On the action, so the key works while every menu is closed.
            a->setShortcut(QKeySequence(qtText(command.accelerator), QKeySequence::PortableText));
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        // The window's only addition: our own art for the commands that have a button.
        const QString art = QStringLiteral(":/art/%1.svg").arg(id);
        if (QFile::exists(art)) a->setIcon(QIcon(art));
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        actions_[id] = a;
    }
}

QAction* CMainFrame::action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* CMainFrame::buildMenu(const MenuItem& layout, QWidget* parent) {
    auto* menu = new QMenu(qtText(layout.title), parent);
    // Enable rules and check marks are asked again whenever a menu opens.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    for (const MenuItem& item : layout.items) {
        switch (item.kind) {
        case MenuItem::CommandItem: menu->addAction(action(item.id)); break;
        case MenuItem::SeparatorItem: menu->addSeparator(); break;
        case MenuItem::SubmenuItem: menu->addMenu(buildMenu(item, menu)); break;
        }
    }
    return menu;
}

void CMainFrame::buildMenus() {
    buildActions();
    for (const MenuItem& menu : menuBarLayout(kBuiltInChart)) menuBar()->addMenu(buildMenu(menu, menuBar()));
    // Keys without a menu item: the window holds their actions, so the keys work.
    for (int id : keyOnlyCommands()) addAction(action(id));
    // The pane keys move between the child windows; they are no commands.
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
    for (int id : toolBarLayout()) {
        if (id == 0) {
            bar->addSeparator();
        } else {
            bar->addAction(action(id));
        }
    }
}

CommandState CMainFrame::commandState() const {
    // The exchange part as the link thread left it after its last tick or command.
    CommandState s = snapshot_.exchange;
    s.stepRunning = busy();
    {
        // Whether a project is open, as the document says now.
        const DocumentHold hold(document_);
        s.projectOpen = document_.hasProject();
    }
    QMdiSubWindow* active = mdi_->activeSubWindow();
    if (active && active == panelFrame_) s.activeView = ActiveView::Panel;
    else if (active && active == tableFrame_) s.activeView = ActiveView::Table;
    else if (active && active == chartFrame_) s.activeView = ActiveView::Chart;
    if (const CTableView* table = tableView()) s.tableMode = table->Mode();
    if (const CMnemoView* panel = panelView()) addPanelState(s, panel->model());
    s.showStartup = startup.showNextTime();
    s.graphProgram = graphProgramAvailable();
    s.builtInChart = kBuiltInChart;
    return s;
}

bool CMainFrame::CommandEnabled(int id) { return commandEnabled(id, commandState()); }

bool CMainFrame::CommandChecked(int id) { return commandChecked(id, commandState()); }

void CMainFrame::RunCommand(int id) {
    const Command* command = findCommand(id);
    if (!command || !connection_ || !command->enabled(commandState())) return;
    switch (command->target) {
    case CommandTarget::Connection: RequestCommand(id); break;
    case CommandTarget::Table:
        if (CTableView* view = tableView()) view->OnCommand(id);
        break;
    case CommandTarget::Panel:
        if (CMnemoView* view = panelView()) view->OnCommand(id);
        break;
    case CommandTarget::Window: RunWindowCommand(id); break;
    }
    UpdateCommands();
}

void CMainFrame::RequestCommand(int id) {
    // The one place where a command reaches the connection: on the link thread, after what was given
    // before it. Its rule is asked again there, as the command may no longer apply by its turn.
    Give(id, [this, id](CConnection& c) {
        if (commandEnabled(id, exchangeState(c))) c.Run(id);
        link_->frame().UpdateTitle();
    });
}

void CMainFrame::RunWindowCommand(int id) {
    switch (id) {
    case CmdOpenProject: OpenProject(false); break;
    case CmdControlPanel: ShowControlPanel(false); break;
    case CmdDataTable: ShowDataTable(); break;
    case CmdChart: ShowChart(); break;
    case CmdExportGraph: OnGraphCommand(); break;
    case CmdShowStartup: startup.ToggleShow(); break;
    case CmdHelp: OnHelp(); break;
    case CmdAbout: OnAbout(); break;
    case CmdExit: close(); break;
    default: break;  // the commands without a handler (close project, disconnect)
    }
}

void CMainFrame::UpdateCommands() {
    const CommandState state = commandState();
    // A command that waits for the step under way says so ("queued": how many times it was given).
    std::map<int, int> waiting;
    for (int id : queuedCommands()) ++waiting[id];
    if (const int running = runningCommand()) ++waiting[running];
    for (auto& [id, a] : actions_) {
        const Command* command = findCommand(id);
        a->setEnabled(command->enabled(state));
        if (command->checked) a->setChecked(command->checked(state));
        a->setProperty("queued", waiting.count(id) ? waiting[id] : 0);
    }
    if (CMnemoView* panel = panelView())
        for (int kind = 0; kind < kPanelButtons; ++kind)
            panel->ShowQueued(kind, waiting.count(kFirstPanelButton + kind) ? waiting[kFirstPanelButton + kind] : 0);
    // The status bar says what waits, the command under way first.
    std::vector<int> given = queuedCommands();
    if (const int running = runningCommand()) given.insert(given.begin(), running);
    ShowQueuedCommands(qtText(QueuedCommandsText(given)));
}

}  // namespace vrx::ui
