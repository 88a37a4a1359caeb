// The command table's rules on states written out by hand, and the table's shape: every command
// reachable from a menu, the toolbar or a key, and every menu entry a command of the table.
#include "models/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "export/table_columns.h"
#include "models/panel_model.h"
#include "records/records.h"

namespace vrx {
namespace {

// The view test expects these ids to be enabled with the table active and disabled in the other
// three views, so an id belongs here only if its rule depends on the table view.
const std::vector<int> kTableCommands = {CmdModeFull,   CmdModeBrief,   CmdModeCustom, CmdModeDiagnostic,
                                         CmdDefineCustom, CmdExportValid, CmdExportAll,  CmdExportGraph};
const std::vector<int> kPanelCommands = {CmdCurrentValues, CmdLastRecord, CmdDiagnosticMode};

// Offline, a project open, nothing running, the graph program found.
CommandState projectOpen(ActiveView view) {
    // Fields not set here keep the defaults of CommandState, so a test that starts from this state
    // changes just the fields its rule is about. The graph program is set because CmdExportGraph
    // would otherwise stay disabled even with the table active.
    CommandState s;
    s.projectOpen = true;
    s.activeView = view;
    s.tableMode = ModeFull;
    s.panelMode = PanelCurrentValues;
    s.graphProgram = true;
    return s;
}

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST(CommandRules, TableAndPanelCommandsFollowTheActiveView) {
    for (ActiveView view : {ActiveView::None, ActiveView::Panel, ActiveView::Table, ActiveView::Chart}) {
        // Only the view differs between the rounds. Comparing with a bool checks both directions:
        // enabled in the matching view, disabled in the three others.
        const CommandState s = projectOpen(view);
        for (int id : kTableCommands)
            EXPECT_EQ(commandEnabled(id, s), view == ActiveView::Table) << id << " view " << int(view);
        for (int id : kPanelCommands)
            EXPECT_EQ(commandEnabled(id, s), view == ActiveView::Panel) << id << " view " << int(view);
    }
    // A table window that exists but is not active still shows its mode's check mark.
    CommandState behind = projectOpen(ActiveView::Panel);
    // The table mode is kept apart from the active view, so the check mark and the enabled state
    // can differ for the same command.
    behind.tableMode = ModeBrief;
    EXPECT_TRUE(commandChecked(CmdModeBrief, behind));
    EXPECT_FALSE(commandEnabled(CmdModeBrief, behind));
}

TEST(CommandRules, AStepUnderWayHoldsBackNoCommand) {
    // A command given during a step waits for it on the link thread: every rule answers as it
    // would between two steps, in every view.
    for (ActiveView view : {ActiveView::None, ActiveView::Panel, ActiveView::Table, ActiveView::Chart}) {
        // A busy state, online, synchronized, in manual mode with the pump running, enables the
        // instrument commands, so a rule that wrongly looked at the step would have something to
        // switch off.
        CommandState s = projectOpen(view);
        s.online = true;
        s.synchronized = true;
        s.deviceMode = ModeManual;
        s.pumpRunning = true;
        s.networkDevices = 3;
        s.builtInChart = true;
        // The two states differ in stepRunning alone, so a different answer can only come from
        // that flag.
        CommandState during = s;
        during.stepRunning = true;
        // Walking the table itself, not a list written here, brings a newly added command under
        // this rule without a change to the test.
        for (const Command& c : commandTable()) {
            EXPECT_EQ(commandEnabled(c.id, during), commandEnabled(c.id, s)) << c.id << " view " << int(view);
            EXPECT_EQ(commandChecked(c.id, during), commandChecked(c.id, s)) << c.id << " view " << int(view);
        }
        // Equal answers would also come from two disabled commands. This list makes sure that
        // commands which matter during a step are really enabled.
        for (int id : {CmdOpenProject, CmdModify, CmdConnect, CmdAutomaticMode, CmdDownload, CmdSyncTime, CmdZeroGa})
            EXPECT_TRUE(commandEnabled(id, during)) << id << " view " << int(view);
    }
}

TEST(CommandRules, InstrumentCommands) {
    struct Case {
        const char* what;
        std::function<void(CommandState&)> set;
        std::vector<int> enabled;  // of the instrument's commands below
    };
    // Each case is checked against this whole list, so a command missing from the case's enabled
    // list is expected to be disabled, not merely left unchecked.
    const std::vector<int> instrument = {CmdConnect,  CmdSwitchDevice, CmdManualMode, CmdAutomaticMode,
                                         CmdStopRecord, CmdDownload,   CmdAutoDownload, CmdLogging,
                                         CmdSyncTime,  CmdZeroGa,      CmdLinkSetup,  CmdClearMemory,
                                         CmdModify,    CmdSensorsDb};
    // These are expected in each case below, even offline with no project. A rule that starts to
    // depend on the state must have its id taken out of here and added to the cases where it still
    // holds.
    const std::vector<int> always = {CmdConnect, CmdAutoDownload, CmdLogging, CmdLinkSetup, CmdSensorsDb};
    // The list is taken by value and extended, so the shared one stays as it is. Order does not
    // matter, since contains() searches the whole list.
    auto plus = [&](std::vector<int> more) {
        more.insert(more.end(), always.begin(), always.end());
        return more;
    };
    // The two radio rows mark the boundary for switching devices: two devices on the network
    // enable CmdSwitchDevice, one does not.
    const std::vector<Case> cases = {
        {"offline, no project", [](CommandState&) {}, always},
        {"a radio network of two", [](CommandState& s) { s.networkDevices = 2; }, plus({CmdSwitchDevice})},
        {"a radio network of one", [](CommandState& s) { s.networkDevices = 1; }, always},
        {"a project", [](CommandState& s) { s.projectOpen = true; }, plus({CmdModify})},
        {"online in automatic mode",
         [](CommandState& s) {
             s.online = true;
             s.deviceMode = ModeStart;
         },
         plus({CmdManualMode, CmdStopRecord, CmdSyncTime})},
        {"online, a project, not synchronized",
         [](CommandState& s) {
             // With the instrument stopped both modes can be chosen, while stopping the record
             // cannot. Download stays disabled although the instrument is online with a project,
             // because the two are not synchronized.
             s.online = true;
             s.projectOpen = true;
             s.deviceMode = ModeStop;
         },
         plus({CmdManualMode, CmdAutomaticMode, CmdSyncTime, CmdClearMemory, CmdModify})},
        {"online, synchronized, manual mode, the pump running",
         [](CommandState& s) {
             // The richest case: the one row that expects CmdDownload and CmdZeroGa. Manual mode
             // is already on, so CmdManualMode is the mode command left out.
             s.online = true;
             s.projectOpen = true;
             s.synchronized = true;
             s.deviceMode = ModeManual;
             s.pumpRunning = true;
         },
         plus({CmdAutomaticMode, CmdStopRecord, CmdDownload, CmdSyncTime, CmdZeroGa, CmdClearMemory, CmdModify})},
        {"the pump running in automatic mode",
         [](CommandState& s) {
             // This differs from the row above in two ways, the mode and the missing
             // synchronization. A running pump by itself is therefore shown not to be enough for
             // CmdZeroGa.
             s.online = true;
             s.projectOpen = true;
             s.deviceMode = ModeStart;
             s.pumpRunning = true;
         },
         plus({CmdManualMode, CmdStopRecord, CmdSyncTime, CmdClearMemory, CmdModify})},
        {"synchronized but offline",
         [](CommandState& s) {
             // Being synchronized gives nothing without a connection: the expected list is the
             // same as for an open project alone.
             s.projectOpen = true;
             s.synchronized = true;
         },
         plus({CmdModify})},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps the settings of one row from reaching the next.
        CommandState s;
        c.set(s);
        for (int id : instrument) EXPECT_EQ(commandEnabled(id, s), contains(c.enabled, id)) << c.what << ": " << id;
    }
}

TEST(CommandRules, ProjectAndViewCommands) {
    // The default state has neither a project nor a built-in chart, so what is enabled here needs
    // neither.
    CommandState none;
    EXPECT_TRUE(commandEnabled(CmdOpenProject, none));
    EXPECT_TRUE(commandEnabled(CmdControlPanel, none));
    EXPECT_FALSE(commandEnabled(CmdDataTable, none)) << "no project";
    EXPECT_FALSE(commandEnabled(CmdChart, none));
    // Checked in the emptiest state and again with a project and the table active, so that neither
    // condition turns them on.
    for (int id : {CmdCloseProject, CmdDisconnect}) {
        EXPECT_FALSE(commandEnabled(id, none)) << id << " has no handler";
        EXPECT_FALSE(commandEnabled(id, projectOpen(ActiveView::Table))) << id;
    }
    CommandState open = projectOpen(ActiveView::None);
    EXPECT_TRUE(commandEnabled(CmdDataTable, open));
    EXPECT_FALSE(commandEnabled(CmdChart, open)) << "no built-in chart in this window";
    // The chart flag is the only change between the refusal above and the acceptance below, which
    // pins the rule to it.
    open.builtInChart = true;
    EXPECT_TRUE(commandEnabled(CmdChart, open));
    // An id that is not in the table answers false to both questions, so a caller may ask about
    // one without looking it up first.
    EXPECT_FALSE(commandEnabled(12345, open));
    EXPECT_FALSE(commandChecked(12345, open));
}

TEST(CommandRules, TheGraphCommandNeedsTheTableAProjectAndAProgramOrTheChart) {
    struct Case {
        bool project, program, chart;
        bool enabled;
    };
    // Rows read project, program, chart, expected. With a project either the program or the chart
    // is enough; with neither of them, or with no project, the command is disabled.
    for (Case c : {Case{true, true, false, true}, Case{true, false, true, true}, Case{true, false, false, false},
                   Case{false, true, true, false}}) {
        CommandState s = projectOpen(ActiveView::Table);
        s.projectOpen = c.project;
        s.graphProgram = c.program;
        s.builtInChart = c.chart;
        EXPECT_EQ(commandEnabled(CmdExportGraph, s), c.enabled) << c.project << c.program << c.chart;
    }
    // The exports need the project the records come from; the view modes only the table.
    CommandState empty = projectOpen(ActiveView::Table);
    // The table stays active here, so the refusals below come from the missing project and not
    // from the view.
    empty.projectOpen = false;
    EXPECT_FALSE(commandEnabled(CmdExportValid, empty));
    EXPECT_FALSE(commandEnabled(CmdExportAll, empty));
    EXPECT_TRUE(commandEnabled(CmdModeBrief, empty));
}

TEST(CommandRules, PanelModesAndDiagnostic) {
    CommandState s = projectOpen(ActiveView::Panel);
    // ModeStart is automatic operation, where the current values are held back until
    // panelDiagnostic is set two lines further down.
    s.deviceMode = ModeStart;
    EXPECT_FALSE(commandEnabled(CmdCurrentValues, s)) << "automatic operation shows the last record";
    s.panelDiagnostic = true;
    EXPECT_TRUE(commandEnabled(CmdCurrentValues, s)) << "unless diagnostic is on";
    EXPECT_TRUE(commandChecked(CmdDiagnosticMode, s));

    // The state is built anew so that ModeStart and the diagnostic flag do not carry over into the
    // checks of the panel mode.
    s = projectOpen(ActiveView::Panel);
    s.panelMode = PanelLastRecord;
    EXPECT_TRUE(commandChecked(CmdLastRecord, s));
    EXPECT_FALSE(commandChecked(CmdCurrentValues, s));
    // panelMode still says PanelLastRecord, yet the check mark moves to the current values:
    // without a project the rule overrides the stored mode.
    s.projectOpen = false;
    EXPECT_FALSE(commandEnabled(CmdLastRecord, s));
    EXPECT_FALSE(commandChecked(CmdLastRecord, s));
    EXPECT_TRUE(commandChecked(CmdCurrentValues, s)) << "without a project the current values are shown";
    // With -1 the fallback to the current values no longer applies, so neither of the two panel
    // modes is marked.
    s.panelMode = -1;
    EXPECT_FALSE(commandChecked(CmdCurrentValues, s)) << "no panel window";
}

TEST(CommandRules, CheckMarks) {
    struct Case {
        int id;
        std::function<void(CommandState&)> set;
    };
    // Each row sets the one field that its check mark depends on. Rows that share a field, such as
    // the three views, must use different values of it.
    const std::vector<Case> cases = {
        {CmdControlPanel, [](CommandState& s) { s.activeView = ActiveView::Panel; }},
        {CmdDataTable, [](CommandState& s) { s.activeView = ActiveView::Table; }},
        {CmdChart, [](CommandState& s) { s.activeView = ActiveView::Chart; }},
        {CmdShowStartup, [](CommandState& s) { s.showStartup = true; }},
        {CmdAutoDownload, [](CommandState& s) { s.autoDownload = true; }},
        {CmdLogging, [](CommandState& s) { s.logging = true; }},
        {CmdModeDiagnostic, [](CommandState& s) { s.tableMode = ModeDiagnostic; }},
        {CmdModeCustom, [](CommandState& s) { s.tableMode = ModeCustom; }},
    };
    for (const Case& c : cases) {
        CommandState s;
        // The mark must be off in the default state, otherwise the check after set() would prove
        // nothing.
        EXPECT_FALSE(commandChecked(c.id, s)) << c.id;
        c.set(s);
        EXPECT_TRUE(commandChecked(c.id, s)) << c.id;
        // Setting one row's field must leave the other seven marks off, which catches a rule that
        // reads the wrong field or treats two views or two table modes alike.
        for (const Case& other : cases) {
            if (other.id != c.id) {
                EXPECT_FALSE(commandChecked(other.id, s)) << other.id << " with " << c.id;
            }
        }
    }
}

// Walks the menu depth first and appends to ids without clearing it. A command that appears twice
// is added twice, which the counting in the shape test relies on; separators add nothing.
void collect(const std::vector<MenuItem>& items, std::vector<int>& ids) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::CommandItem) ids.push_back(item.id);
        if (item.kind == MenuItem::SubmenuItem) {
            EXPECT_FALSE(item.title.empty());
            collect(item.items, ids);
        }
    }
}

TEST(CommandTableShape, EveryCommandIsReachableOnceAndEveryEntryIsACommand) {
    std::set<int> ids;
    for (const Command& c : commandTable()) {
        // insert() reports false in second when the id is already there, so two table rows with
        // the same id are caught here.
        EXPECT_TRUE(ids.insert(c.id).second) << "twice: " << c.id;
        EXPECT_FALSE(c.caption.empty()) << c.id;
        EXPECT_FALSE(c.prompt.empty()) << c.id;
        EXPECT_NE(c.enabled, nullptr) << c.id;
    }
    // The layout with the chart is used because CmdChart is missing from the other one and would
    // be reported as unreachable.
    std::vector<int> inMenus;
    collect(menuBarLayout(true), inMenus);
    // Counts the places where a command is offered. A toolbar button that repeats a menu item is
    // not counted, so a command in one menu and on the toolbar still has 1, while one in two menus
    // has 2 and fails.
    std::map<int, int> times;
    for (int id : inMenus) ++times[id];
    for (int id : keyOnlyCommands()) ++times[id];
    for (int id : toolBarLayout()) {
        // 0 in the toolbar layout is no command, so it is passed over before the lookup.
        if (id == 0) continue;
        EXPECT_NE(findCommand(id), nullptr) << "toolbar: " << id;
        if (!contains(inMenus, id)) ++times[id];  // a button without a menu item
    }
    // One direction of the match: whatever a menu, a key or the toolbar offers must be in the
    // table, and be offered once.
    for (const auto& [id, count] : times) {
        EXPECT_NE(findCommand(id), nullptr) << id;
        EXPECT_EQ(count, 1) << id;
    }
    // The other direction: each id of the table must have been counted. count() is used because
    // times[id] would insert the missing id.
    for (int id : ids) EXPECT_EQ(times.count(id), 1u) << "not reachable: " << id;

    std::vector<int> withoutChart;
    collect(menuBarLayout(false), withoutChart);
    EXPECT_FALSE(contains(withoutChart, CmdChart));
    // The size check shows that leaving out the chart removes that single entry and nothing else
    // from the menus.
    EXPECT_EQ(withoutChart.size() + 1, inMenus.size());
}

// The access key of a caption: the letter after a single "&" ("&&" is a plain "&"), in lower case;
// 0 when it has none.
char accessKey(std::string_view caption) {
    // Writing i + 1 < size keeps an empty caption out of the loop, where size - 1 would wrap
    // round. A lone "&" at the very end marks no key.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            // Together with the loop's own step this passes both characters. In "Save && &quit"
            // the pair at 5 and 6 is skipped and the "&" at 8 gives 'q'.
            ++i;
            continue;
        }
        const char c = caption[i + 1];
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return 0;
}

// Every entry of one menu (the menu bar counts as one) has an access key, and no two share it, so
// Alt and the letter reach each entry; then the same for each submenu.
void expectUniqueAccessKeys(const std::string& where, const std::vector<MenuItem>& items) {
    // Holds the keys of this level only. Each submenu gets its own map from the recursive call, so
    // the same letter may be used again in another menu.
    std::map<char, std::string> taken;
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::SeparatorItem) continue;
        // A submenu carries its own title, while a command's caption comes from the table.
        const std::string_view caption = item.kind == MenuItem::SubmenuItem ? item.title : findCommand(item.id)->caption;
        const char key = accessKey(caption);
        EXPECT_NE(key, 0) << where << ": \"" << caption << "\" has no access key";
        // Entries with no key are left out of the map; two of them would otherwise also be
        // reported as sharing key 0.
        if (key == 0) continue;
        // emplace() leaves an existing entry alone and returns it, so on a clash at->second is the
        // earlier caption and the message names both.
        const auto [at, fresh] = taken.emplace(key, std::string(caption));
        EXPECT_TRUE(fresh) << where << ": \"" << caption << "\" and \"" << at->second << "\" share '" << key << "'";
        if (item.kind == MenuItem::SubmenuItem) expectUniqueAccessKeys(where + " > " + std::string(item.title), item.items);
    }
}

TEST(CommandTableShape, EveryMenuEntryHasItsOwnAccessKey) {
    // The helper is checked first, since the walk over the menus below is only as good as its
    // answers.
    EXPECT_EQ(accessKey("Table view &mode"), 'm');
    EXPECT_EQ(accessKey("Save && &quit"), 'q');
    EXPECT_EQ(accessKey("Sensors database..."), 0);
    for (bool chart : {false, true}) expectUniqueAccessKeys(chart ? "menu bar with the chart" : "menu bar", menuBarLayout(chart));
}

}  // namespace
}  // namespace vrx
