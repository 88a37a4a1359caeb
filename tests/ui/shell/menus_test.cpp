// The menus, toolbar and keys the user sees in the real main window, read back from its QMenuBar and
// QToolBar and compared with the program's documented captions, keys, prompts and button order; and
// the table's and the panel's commands enabled only while their view is the active one.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <map>

#include "platform/command_ids.h"
#include "project/document.h"
#include "shell_fixture.h"
#include "ui/CMainFrame.h"
#include "ui/CStartupDlg.h"
#include "ui/CTableView.h"
#include "ui/CViridexApp.h"

using vrx::ui::CMainFrame;
using vrx::ui::CStartupDlg;
using vrx::ui::CViridexApp;

namespace vrx::test {
namespace {

// The menu bar as the user reads it: one line per entry, submenus indented, each command with its
// id and its key.
const char* const kMenus[] = {
    "&Project",
    "  &Open / New... (32779) Ctrl+O",
    "  &Modify... (32780)",
    "  &Export... >",
    "    &Valid data (32803)",
    "    &All data (32804)",
    "    &Plotvine (32818) Ctrl+G",
    "  -",
    "  &Sensors database... (32773)",
    "  -",
    "  E&xit (57665) Alt+X",
    "&View",
    "  Control &panel (32782) Ctrl+P",
    "  Data &table (32783) Ctrl+T",
#ifdef VIRIDEX_HAS_CHARTS
    "  C&hart (32850)",
#endif
    "  -",
    "  Table view &mode >",
    "    &Full (32794)",
    "    &Brief (32795)",
    "    &Custom (32796)",
    "    D&iagnostic mode (32797)",
    "    -",
    "    &Define custom columns... (32793)",
    "  &Control panel view mode >",
    "    &Current values view (32800)",
    "    &Last data record (32801)",
    "  -",
    "  &Show start-up dialog (32807)",
    "V&RX-30C",
    "  &Syncronize project (32777) F2",
    "  S&witch to Next VRX-30C (32823)",
    "  -",
    "  &Manual mode (32810)",
    "  A&utomatic mode (32811)",
    "  Stop &record (32812)",
    "  -",
    "  Download &data records (32799)",
    "  &Automatic data download (32821)",
    "  D&iagnostic >",
    "    D&iagnostic mode (32822)",
    "  Lo&gging (32826)",
    "  -",
    "  Synchronize &time (32784)",
    "  &Zero GA (32825)",
    "  -",
    "  &Link setup... (32788)",
    "  &Clear VRX-30C memory (32819)",
    "&?",
    "  &About (57664)",
};

// Left to right; 0 is a separator.
const int kToolBar[] = {32779, 32780, 32781, 0,     32773, 0,     32782, 32783, 0,     32800, 32801, 0,
                        32777, 0,     32799, 0,     32784, 32825, 0,     32810, 32811, 32812, 0,     32818};

const std::pair<const char*, int> kKeys[] = {{"Ctrl+G", 32818}, {"Ctrl+O", 32779}, {"Ctrl+P", 32782},
                                             {"Ctrl+T", 32783}, {"F1", 32805},     {"F2", 32777},
                                             {"F3", 32778},     {"Alt+X", 57665}};

const std::pair<int, const char*> kPrompts[] = {
    {32794, "All data"},
    {32795, "Brief data"},
    {32796, "Custom defined columns"},
    {32797, "Diagnostic mode"},
    {32793, "Define columns for the custom view mode"},
    {32803, "Export valid project data to .txt or .csv file"},
    {32804, "Export all project data to .txt or .csv file"},
    {32800, "Current values"},
    {32801, "Last record"},
};

void outline(QMenu* menu, int depth, QStringList& lines, std::map<int, QAction*>& byId) {
    const QString indent(depth * 2, QLatin1Char(' '));
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            lines << indent + QStringLiteral("-");
        } else if (a->menu()) {
            lines << indent + a->text() + QStringLiteral(" >");
            outline(a->menu(), depth + 1, lines, byId);
        } else {
            QString line = indent + a->text() + QStringLiteral(" (%1)").arg(a->data().toInt());
            if (!a->shortcut().isEmpty()) line += QLatin1Char(' ') + a->shortcut().toString(QKeySequence::PortableText);
            lines << line;
            byId[a->data().toInt()] = a;
        }
    }
}

QStringList menuBarOutline(CMainFrame* frame, std::map<int, QAction*>& byId) {
    QStringList lines;
    for (QAction* top : frame->menuBar()->actions()) {
        lines << top->text();
        outline(top->menu(), 1, lines, byId);
    }
    return lines;
}

QMenu* submenu(CMainFrame* frame, const QString& title) {
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
        if (menu->title() == title) return menu;
    return nullptr;
}

// Opens the menu as the user does (its rules are asked then) and closes it again.
void openAndClose(QMenu* menu) {
    menu->popup(QPoint(10, 10));
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

// The program in a fresh sample installation, the start-up dialog cancelled, the project "Beans"
// open (made as the Projects dialog's New makes one).
struct OpenProgram {
    OpenProgram() {
        whenModal<CStartupDlg>([](CStartupDlg* dlg) { dlg->reject(); });
        std::string error;
        started = app.InitInstance(error) == CViridexApp::Start::Running &&
                  waitFor([&] { return app.mainFrame()->pollTimer()->interval() == 1000; });
        if (!started) return;
        const std::lock_guard<TurnLock> hold(app.document().turn());  // as the link thread holds it
        app.document().setPath(data.file("Beans.phj"));
        started = app.document().save() == FileOk;
        app.mainFrame()->UpdateTitle();
    }
    CMainFrame* frame() { return app.mainFrame(); }

    SampleInstallation data;
    ScopedPrompts answers;
    CViridexApp app;
    bool started = false;
};

}  // namespace

class MenusTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }

    void menusShowTheCommandsWithTheirCaptionsAndKeys() {
        OpenProgram run;
        QVERIFY(run.started);
        std::map<int, QAction*> byId;
        QStringList expected;
        for (const char* line : kMenus) expected << QString::fromUtf8(line);
        QCOMPARE(menuBarOutline(run.frame(), byId), expected);

        for (const auto& [id, prompt] : kPrompts) {
            QVERIFY2(byId.count(id), qPrintable(QString::number(id)));
            QCOMPARE(byId[id]->statusTip(), QString::fromUtf8(prompt));
        }
        // Every other entry says on the status bar what it does, too.
        for (const auto& [id, a] : byId) QVERIFY2(!a->statusTip().isEmpty(), qPrintable(a->text()));
    }

    // Alt and a letter reach every entry of a menu the user opens: each entry of the menu bar and of
    // every menu has its own access key there.
    void everyMenuEntryHasItsOwnAccessKey() {
        OpenProgram run;
        QVERIFY(run.started);
        QList<QWidget*> menus = {run.frame()->menuBar()};
        for (QMenu* menu : run.frame()->menuBar()->findChildren<QMenu*>()) menus << menu;
        QVERIFY(menus.size() > 5);
        for (QWidget* menu : menus) {
            QMap<QChar, QString> taken;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                const QKeySequence key = QKeySequence::mnemonic(a->text());
                QVERIFY2(!key.isEmpty(), qPrintable(QStringLiteral("\"%1\" has no access key").arg(a->text())));
                const QChar letter = key.toString().back().toLower();
                QVERIFY2(!taken.contains(letter), qPrintable(QStringLiteral("\"%1\" and \"%2\" share %3")
                                                                 .arg(a->text(), taken.value(letter), letter)));
                taken.insert(letter, a->text());
            }
        }
    }

    void toolBarButtonsAndKeys() {
        OpenProgram run;
        QVERIFY(run.started);
        auto* bar = run.frame()->findChild<QToolBar*>(QStringLiteral("toolBar"));
        QVERIFY(bar);
        QList<int> buttons;
        for (QAction* a : bar->actions()) {
            buttons << (a->isSeparator() ? 0 : a->data().toInt());
            if (!a->isSeparator()) QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
        }
        QCOMPARE(buttons, QList<int>(std::begin(kToolBar), std::end(kToolBar)));

        // Each key belongs to exactly one command, and the keys of commands without a menu item
        // (help, disconnect) work because the window holds their actions.
        const QList<QAction*> all = run.frame()->findChildren<QAction*>();
        for (const auto& [key, id] : kKeys) {
            QList<int> owners;
            for (QAction* a : all)
                if (a->shortcut() == QKeySequence(QString::fromLatin1(key))) owners << a->data().toInt();
            QCOMPARE(owners, QList<int>{id});
        }
        for (int id : {CmdHelp, CmdDisconnect}) QVERIFY(run.frame()->actions().contains(run.frame()->action(id)));
        // The close-project button and the disconnect key have no handler.
        QVERIFY(!run.frame()->action(CmdCloseProject)->isEnabled());
        QVERIFY(!run.frame()->action(CmdDisconnect)->isEnabled());
    }

    void tableAndPanelCommandsFollowTheActiveView() {
        OpenProgram run;
        QVERIFY(run.started);
        CMainFrame* frame = run.frame();
        std::map<int, QAction*> byId;
        menuBarOutline(frame, byId);
        QMenu* tableModes = submenu(frame, QStringLiteral("Table view &mode"));
        QMenu* panelModes = submenu(frame, QStringLiteral("&Control panel view mode"));
        QMenu* exports = submenu(frame, QStringLiteral("&Export..."));
        QVERIFY(tableModes && panelModes && exports);
        const QList<int> table = {32794, 32795, 32796, 32797, 32793, 32803, 32804};
        const QList<int> panel = {32800, 32801};

        // The project came after the last update: the View menu asks the rules again as it opens.
        openAndClose(submenu(frame, QStringLiteral("&View")));
        byId[CmdDataTable]->trigger();
        QVERIFY(frame->tableView());
        for (QMenu* m : {tableModes, panelModes, exports}) openAndClose(m);
        for (int id : table) QVERIFY2(byId[id]->isEnabled(), qPrintable(QString::number(id)));
        for (int id : panel) QVERIFY2(!byId[id]->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(byId[CmdDataTable]->isChecked());
        QVERIFY(byId[CmdModeFull]->isChecked());

        // A mode chosen in the menu shows its check mark; its prompt comes on the status bar.
        byId[CmdModeBrief]->trigger();
        QCOMPARE(frame->tableView()->Mode(), int(ModeBrief));
        QVERIFY(byId[CmdModeBrief]->isChecked());
        QVERIFY(!byId[CmdModeFull]->isChecked());
        tableModes->popup(QPoint(10, 10));
        QTRY_VERIFY(tableModes->isVisible());
        QTest::mouseMove(tableModes, tableModes->actionGeometry(byId[CmdModeBrief]).center());
        QTRY_COMPARE(frame->statusBar()->currentMessage(), QStringLiteral("Brief data"));
        tableModes->hide();

        byId[CmdControlPanel]->trigger();
        QVERIFY(frame->IsControlPanelActive());
        for (QMenu* m : {tableModes, panelModes, exports}) openAndClose(m);
        for (int id : table) QVERIFY2(!byId[id]->isEnabled(), qPrintable(QString::number(id)));
        for (int id : panel) QVERIFY2(byId[id]->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(byId[CmdModeBrief]->isChecked());  // the table behind keeps its mode
        QVERIFY(byId[CmdControlPanel]->isChecked());
        QVERIFY(!byId[CmdDataTable]->isChecked());
        // A table command given while the panel is active does nothing.
        frame->RunCommand(CmdModeDiagnostic);
        QCOMPARE(frame->tableView()->Mode(), int(ModeBrief));
    }
};

VRX_SHELL_SUITE(MenusTest);

}  // namespace vrx::test

#include "menus_test.moc"
