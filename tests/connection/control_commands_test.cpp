// The device control commands: their rules on the state read from a connection, the handlers against the simulator,
// the Devices list rules with SelectDevice, and the serial devices of Link setup.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "connection/connection_writer.h"
#include "connection/serial_devices.h"
#include "connection_fixture.h"
#include "models/command_table.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "records/record_cells.h"
#include "records/vocabulary.h"

namespace vrx::test::loop {
namespace {

// Writes the pump flag straight into the given record through flagAddress. Only the PC's copy
// changes and nothing goes out on the line, so tests use it both to set up a state and to make the
// PC disagree with the instrument.
void setPump(DataRecord& r, bool on) { *flagAddress(r, FlagPump) = on ? 1 : 0; }

// No tick runs in this test: each state is put together by hand from the online and synchronized
// flags, the last mode and the pump flag, so a changed answer can be traced to the one value just
// set.
TEST(ControlCommands, EnableRules) {
    ConnectionRig rig({quickInstrument()}, {}, {netDevice("a", 1), netDevice("b", 2)});
    // The state is read from the connection again on each call, so a flag changed between two
    // checks shows in the next answer. Capturing one state up front would freeze the rules at the
    // offline case.
    auto enabled = [&](int id) { return commandEnabled(id, exchangeState(rig.connection)); };
    // Offline, no project.
    for (int id : {CmdConnect, CmdSwitchDevice, CmdAutoDownload, CmdLogging, CmdLinkSetup, CmdSensorsDb})
        EXPECT_TRUE(enabled(id)) << id;
    for (int id : {CmdManualMode, CmdAutomaticMode, CmdStopRecord, CmdDownload, CmdSyncTime, CmdZeroGa,
                   CmdClearMemory, CmdModify})
        EXPECT_FALSE(enabled(id)) << id;
    // An id the rules do not know answers false instead of falling through to enabled.
    EXPECT_FALSE(enabled(12345));

    rig.openProject();
    EXPECT_TRUE(enabled(CmdModify));
    // doc.connection() is used for reading throughout; a test that needs to force a flag goes
    // through ConnectionWriter. The port stays closed here, so the rules below follow the flag and
    // not the port.
    ConnectionWriter(rig.doc)->online = true;
    rig.doc.status.lastMode = ModeStart;
    EXPECT_TRUE(enabled(CmdManualMode));
    EXPECT_FALSE(enabled(CmdAutomaticMode));  // already in START
    EXPECT_TRUE(enabled(CmdStopRecord));
    EXPECT_TRUE(enabled(CmdSyncTime));
    EXPECT_TRUE(enabled(CmdClearMemory));
    // Being online with a project is not enough for a download. The same check is repeated two
    // lines on with only synchronized changed, which pins the rule to that flag.
    EXPECT_FALSE(enabled(CmdDownload));  // not synchronized
    ConnectionWriter(rig.doc)->synchronized = true;
    EXPECT_TRUE(enabled(CmdDownload));

    // Zero GA: manual mode with the pump running only.
    setPump(rig.doc.current, true);
    // The last mode is still ModeStart from above, so a running pump alone does not enable the
    // command. The next two checks change one condition at a time: manual with the pump running is
    // allowed, manual with the pump off is not.
    EXPECT_FALSE(enabled(CmdZeroGa));
    rig.doc.status.lastMode = ModeManual;
    EXPECT_TRUE(enabled(CmdZeroGa));
    setPump(rig.doc.current, false);
    EXPECT_FALSE(enabled(CmdZeroGa));

    // A step under way holds no command back (one given meanwhile waits for it): every rule answers
    // as it does between steps.
    const std::vector<int> instrument = {CmdConnect,  CmdManualMode, CmdStopRecord,  CmdDownload,
                                         CmdSyncTime, CmdClearMemory, CmdModify,     CmdAutomaticMode};
    // The answers are recorded first and compared later, so the check holds whichever of these
    // commands happen to be enabled in the state built above.
    std::vector<bool> between;
    for (int id : instrument) between.push_back(enabled(id));
    // Connect must be among the enabled ones; if every recorded answer were false, the comparison
    // under the held step would prove very little.
    EXPECT_TRUE(between.front());
    {
        // The returned object stands for a step under way and is kept in a named variable so that
        // it lives to the end of the block. Discarded as a temporary, it would be gone before the
        // loop compared anything.
        const auto step = rig.connection.holdBusy();
        for (std::size_t i = 0; i < instrument.size(); ++i) EXPECT_EQ(enabled(instrument[i]), between[i]) << instrument[i];
    }
    EXPECT_TRUE(enabled(CmdModify));
    // An id that is none of the connection's is refused.
    EXPECT_FALSE(rig.connection.Run(CmdAbout));
}

// The rig's deviceRow is -1 by default, which means Cancel. Had ConnectDevice asked which
// instrument to use, the port would have stayed closed, so the open port and the count of 0 dialog
// runs support each other.
TEST(ControlCommands, OneInstrumentListDisablesSwitching) {
    ConnectionRig rig({quickInstrument()}, {}, {netDevice("a", 1)});
    EXPECT_FALSE(commandEnabled(CmdSwitchDevice, exchangeState(rig.connection)));
    rig.connection.ConnectDevice();
    EXPECT_EQ(rig.devicesDialogRuns, 0);
    EXPECT_TRUE(rig.connection.portOpen());
}

TEST(ControlCommands, SwitchesAndCheckMarks) {
    ConnectionRig rig;
    rig.openProject();
    EXPECT_FALSE(commandChecked(CmdAutoDownload, exchangeState(rig.connection)));
    // Run toggles the switch: the first call sets the check mark and the second clears it again.
    rig.connection.Run(CmdAutoDownload);
    EXPECT_TRUE(commandChecked(CmdAutoDownload, exchangeState(rig.connection)));
    rig.connection.Run(CmdAutoDownload);
    EXPECT_FALSE(commandChecked(CmdAutoDownload, exchangeState(rig.connection)));

    // Logging while disconnected: no poll.
    rig.connection.Run(CmdLogging);
    EXPECT_TRUE(commandChecked(CmdLogging, exchangeState(rig.connection)));
    EXPECT_TRUE(rig.connection.link().logging);
    EXPECT_TRUE(rig.device.written.empty());
    // Switched off again so that the Run after connecting switches logging on. Left on, that Run
    // would switch it off and there would be no poll to see.
    rig.connection.Run(CmdLogging);

    // Logging switched on while connected: one full-data poll at once.
    ASSERT_TRUE(rig.connect());
    // Throws away what connecting wrote, so that the comparison below sees the poll alone.
    rig.device.TakeLines();
    rig.connection.Run(CmdLogging);
    // No tick lies between Run and this check, so the line must have been written by the command
    // itself. Comparing the whole vector also rules out a second poll.
    EXPECT_EQ(rig.device.TakeLines(), std::vector<std::string>{"data"});
}

TEST(ControlCommands, ConnectWhileConnectedIdentifiesAgainWithoutReopening) {
    ConnectionRig rig;
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    // tickUntil ticks before it looks at its condition, so this runs at least one more step even
    // though connect() already ended in Idle.
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
    rig.device.TakeLines();
    rig.connection.Run(CmdConnect);
    // The command only sets the next step. The identification itself is done by the tick that
    // follows, which is why the written lines are looked at after it.
    EXPECT_EQ(rig.doc.connection().pollState, PollState::Identify);
    rig.tick();
    const auto lines = rig.device.TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "monitor;off");  // no link search, no reopening
    // The result is not used here; if the limit of ticks runs out, the check after it fails
    // instead.
    rig.tickUntil(
        [&] { return rig.doc.connection().synchronized && rig.doc.connection().pollState == PollState::Idle; });
    EXPECT_TRUE(rig.doc.connection().synchronized);
}

// Follows a mode change in both directions. Run notes the wanted mode and the step to take at
// once, and later ticks bring the instrument itself to that mode, so the PC's side is checked
// before the ticks and the simulator's side after them.
TEST(ControlCommands, ModeCommands) {
    ConnectionRig rig;
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
    // Forgets the frame calls made while connecting, so that a "show panel" found below can only
    // come from the mode commands.
    rig.frame.calls.clear();
    rig.connection.Run(CmdAutomaticMode);
    EXPECT_EQ(rig.doc.connection().pollState, PollState::ApplyMode);
    // Already the new mode although no tick has applied it yet. A rule that reads lastMode
    // therefore sees the choice, not the instrument's confirmed state.
    EXPECT_EQ(rig.doc.status.lastMode, ModeStart);
    EXPECT_FALSE(rig.frame.has("show panel"));
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
    EXPECT_EQ(rig.instrument().mode(), ModeStart);
    // A year of 0 means that no next record is planned. Automatic mode fills the time in, and
    // going back to manual clears it, as checked further down.
    EXPECT_NE(rig.doc.connection().nextRecordTime.year, 0);
    // Choosing it again does nothing.
    rig.device.TakeLines();
    // The second argument marks a request to the instrument, in contrast to the false below for a
    // mode it reported itself. As START is already the last mode, no ApplyMode step is started.
    rig.connection.SetDeviceMode(ModeStart, true);
    EXPECT_EQ(rig.doc.connection().pollState, PollState::Idle);
    rig.connection.Run(CmdManualMode);
    EXPECT_TRUE(rig.frame.has("show panel"));  // manual mode brings the panel forward
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
    EXPECT_EQ(rig.instrument().mode(), ModeManual);
    EXPECT_EQ(rig.doc.connection().nextRecordTime.year, 0);
    // The instrument reporting a mode itself: stored without sending, INIT as MANUAL.
    rig.connection.SetDeviceMode(ModeInit, false);
    EXPECT_EQ(rig.doc.status.lastMode, ModeManual);
    EXPECT_EQ(rig.doc.connection().pollState, PollState::Idle);
}

TEST(ControlCommands, TimeSynchronizationAsksFirst) {
    for (const int answer : {AnswerNo, AnswerYes}) {
        ConnectionRig rig;
        rig.openProject();
        ASSERT_TRUE(rig.connect());
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        // One answer is queued for the one question expected. A second question would get the
        // default answer and show up in ids.
        rig.prompts.answers = {answer};
        rig.connection.Run(CmdSyncTime);
        // The ids were not cleared after connecting, so this also shows that connecting raised no
        // message of its own.
        EXPECT_EQ(rig.prompts.ids, std::vector<int>{10031});
        // The clock is set by a later step, so Yes leaves only the SyncTime state behind and No
        // leaves the loop idle. In both cases the command has let go of its busy mark by the time
        // it returns.
        EXPECT_EQ(rig.doc.connection().pollState, answer == AnswerYes ? PollState::SyncTime : PollState::Idle);
        EXPECT_FALSE(rig.connection.busy());
    }
}

// The panel's buttons act on the state the instrument reports when the press is carried out: the
// instrument is put into each state by its own commands, and the PC's copy of the status is spoiled
// first, so a press that trusted it would send the wrong line.
TEST(ControlCommands, PanelButtons) {
    // The state the simulated instrument is put into before the presses of a case.
    struct Setting {
        int mode;
        int chamber;  // 1-based
        int state;
        bool pump;
    };
    // One row of the table: a starting state, the buttons pressed in order and the lines expected.
    // An empty list of lines means that the press must be refused.
    struct Case {
        Setting instrument;
        std::vector<int> presses;
        std::vector<std::string> sent;  // the panel's lines, the status requests left out
    };
    const Setting manualOpen2{ModeManual, 2, ChamberOpen, false};
    const Setting manualClosed4{ModeManual, 4, ChamberClose, false};
    const Setting manualOpen1{ModeManual, 1, ChamberOpen, false};
    const Setting manualClosed1{ModeManual, 1, ChamberClose, false};
    const Setting manualOff3{ModeManual, 3, ChamberOff, false};
    const Setting manualPump{ModeManual, 1, ChamberOpen, true};
    const Setting automatic{ModeStart, 1, ChamberOpen, false};
    const Setting stopped{ModeStop, 1, ChamberOpen, false};
    // The next chamber keeps the open or closed state and wraps after the fourth: from chamber 2
    // open comes "ch;3;OPEN", from chamber 4 closed "ch;1;CLOSE". Open/close turns both closed and
    // off into OPEN. The mode button goes to START only from manual; from stop it goes to MANUAL.
    // In automatic mode the pump and chamber buttons send nothing.
    const std::vector<Case> cases = {
        {manualOpen2, {PanelNextChamber}, {"ch;3;OPEN"}},
        {manualClosed4, {PanelNextChamber}, {"ch;1;CLOSE"}},
        {manualOpen1, {PanelOpenClose}, {"ch;1;CLOSE"}},
        {manualClosed1, {PanelOpenClose}, {"ch;1;OPEN"}},
        {manualOff3, {PanelOpenClose}, {"ch;3;OPEN"}},
        {manualPump, {PanelPump}, {"power;PUMP;off"}},
        {manualOpen1, {PanelPump}, {"power;PUMP;on"}},
        {automatic, {PanelPump}, {}},
        {automatic, {PanelNextChamber}, {}},
        {manualOpen1, {PanelMode}, {"mode;START"}},
        {stopped, {PanelMode}, {"mode;MANUAL"}},
        // Presses one after the other: each starts from what the one before did.
        {manualOpen1, {PanelMode, PanelMode}, {"mode;START", "mode;MANUAL"}},
        {manualOpen2, {PanelNextChamber, PanelNextChamber}, {"ch;3;OPEN", "ch;4;OPEN"}},
        {manualOpen1, {PanelPump, PanelPump}, {"power;PUMP;on", "power;PUMP;off"}},
        {manualOpen1, {PanelOpenClose, PanelOpenClose}, {"ch;1;CLOSE", "ch;1;OPEN"}},
    };
    // One connection serves the whole table, so each case has to set mode, chamber and pump again
    // and may not rely on what the case before left behind.
    ConnectionRig rig;
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sent));
        CDeviceCommands& commands = rig.connection.commands();
        // Manual comes first and the mode of the case last, so chamber and pump are always set
        // while the instrument is in manual mode, also for the automatic and stopped cases.
        ASSERT_TRUE(commands.SetMode(ModeManual));
        ASSERT_TRUE(commands.SetChamber(c.instrument.chamber, c.instrument.state));
        ASSERT_TRUE(commands.SetPower(vrx::PowerPump, c.instrument.pump));
        ASSERT_TRUE(commands.SetMode(c.instrument.mode));
        // The opposite of what the instrument does now.
        rig.doc.status.mode = c.instrument.mode == ModeManual ? ModeStart : ModeManual;
        // Counted from 0, this names the chamber after the real one: chamber 2 has index 1 and the
        // copy gets 2, while chamber 4 has index 3 and wraps to 0. A press that went by the copy
        // would send the wrong chamber number.
        rig.doc.status.activeChamber = c.instrument.chamber % 4;
        // Closed and off both become open in the copy, so trusting it would send CLOSE where the
        // table expects OPEN.
        rig.doc.status.chamberState = c.instrument.state == ChamberOpen ? ChamberClose : ChamberOpen;
        setPump(rig.doc.current, !c.instrument.pump);
        // Drops the lines that set up the case, so only what the presses send is compared.
        rig.device.TakeLines();
        bool allSent = true;
        // PanelAction stands on the left of && so that each press is carried out even after an
        // earlier one was refused. The other way round, a refusal would skip the remaining
        // presses.
        for (int press : c.presses) allSent = rig.connection.PanelAction(press) && allSent;
        std::vector<std::string> sent;
        // Each press may ask for the status first; those "data;" requests are left out, and the
        // order of the other lines is kept.
        for (const std::string& line : rig.device.TakeLines())
            if (!line.starts_with("data;")) sent.push_back(line);
        EXPECT_EQ(sent, c.sent);
        // This works because no row mixes accepted and refused presses: either each press sends a
        // line and the result is true, or the single press is refused and it is false.
        EXPECT_EQ(allSent, !c.sent.empty());
    }
    // Offline, the press is refused whatever the status says, even for the mode button, which acts
    // in each mode of the table.
    ConnectionWriter(rig.doc)->online = false;
    EXPECT_FALSE(rig.connection.PanelAction(PanelMode));
}

// A press on a line that does not answer its status request still goes out, by the state last known.
TEST(ControlCommands, PanelButtonWithoutAStatusAnswer) {
    ConnectionRig rig;
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
    // With no answer coming, this is the state the press has to go by: manual, so the button must
    // ask for START.
    rig.doc.status.mode = ModeManual;
    rig.device.TakeLines();
    // A deaf device still records what is written, and each read costs its full time-out on the
    // fake clock and returns nothing. The lines sent can therefore be checked although the
    // instrument does not hear them.
    rig.device.deaf = true;
    rig.connection.PanelAction(PanelMode);
    const std::vector<std::string> lines = rig.device.TakeLines();
    ASSERT_FALSE(lines.empty());
    // Only the first and the last line are fixed, which leaves room for the status request to be
    // repeated before the mode command goes out.
    EXPECT_TRUE(lines.front().starts_with("data;"));
    EXPECT_EQ(lines.back(), "mode;START");
}

TEST(ControlCommands, ZeroGaSendsAtOnce) {
    ConnectionRig rig;
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    rig.device.TakeLines();
    rig.connection.ZeroGa();
    // Nothing ticks between the call and this check, so the line is written by ZeroGa itself and
    // not left to a later step. The empty list of messages shows that, unlike setting the time or
    // clearing the memory, it asks nothing.
    EXPECT_EQ(rig.device.TakeLines(), std::vector<std::string>{"power;ZERO;on"});
    EXPECT_TRUE(rig.prompts.ids.empty());
}

TEST(ControlCommands, ClearMemory) {
    {
        ConnectionRig rig;
        rig.openProject();
        ASSERT_TRUE(rig.connect());
        // With No, nothing may reach the line and the connection stays as it was.
        rig.prompts.answers = {AnswerNo};
        rig.device.TakeLines();
        rig.connection.Run(CmdClearMemory);
        EXPECT_EQ(rig.prompts.ids, std::vector<int>{10052});
        EXPECT_TRUE(rig.device.TakeLines().empty());
        EXPECT_TRUE(rig.doc.connection().online);
    }
    {
        ConnectionRig rig;
        rig.openProject();
        ASSERT_TRUE(rig.connect());
        rig.prompts.answers = {AnswerYes, AnswerYes};  // clear, then disconnect from manual mode
        rig.device.TakeLines();
        rig.connection.Run(CmdClearMemory);
        // TakeLines removes what it returns, so the lines are kept in a variable for the two
        // checks.
        const auto lines = rig.device.TakeLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "sensor;clear");
        // The order matters: the question about clearing comes before the one about leaving an
        // instrument in manual mode. After both are answered Yes, the connection has ended and the
        // port is closed.
        EXPECT_EQ(rig.prompts.ids, (std::vector<int>{10052, 10117}));
        EXPECT_FALSE(rig.doc.connection().online);
        EXPECT_FALSE(rig.connection.portOpen());
    }
}

TEST(ControlCommands, ClearMemoryRefusedWhenTheProjectCannotBeSaved) {
    ConnectionRig rig;
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    // A folder where the project file should be: no save can replace it, whoever runs the test.
    std::filesystem::remove(rig.doc.path());
    std::filesystem::create_directory(rig.doc.path());
    rig.device.TakeLines();
    // No answer is queued, so the prompts answer Yes by themselves and the command gets as far as
    // saving the project, which fails.
    rig.connection.Run(CmdClearMemory);
    ASSERT_EQ(rig.prompts.ids.size(), 2u);
    EXPECT_EQ(rig.prompts.ids[0], 10052);
    EXPECT_GE(rig.prompts.ids[1], 10007);  // the file error, with the path
    EXPECT_NE(rig.prompts.texts[1].find(rig.doc.path()), std::string::npos);
    // rfind with position 0 tests for a prefix and gives 0 when the line starts with the text.
    // Other lines are allowed; the clear command must not be among them, since the instrument's
    // records may only go once the project is on disk.
    for (const auto& line : rig.device.TakeLines()) EXPECT_NE(line.rfind("sensor;clear", 0), 0u);
    EXPECT_TRUE(rig.doc.connection().online);
}

// What follows the Projects dialog's OK: a new project's descriptor, the end of a connection, and
// the offer to send the project to the instrument, which connects.
TEST(ControlCommands, AfterTheProjectsDialog) {
    // One way out of the Projects dialog, with the messages expected in their order and whether a
    // connection follows.
    struct Case {
        const char* what;
        bool created;
        int descriptor;  // -1 none shown; 0 Cancel; 1 OK with a changed interval
        bool online;
        bool pending;              // transferPending before
        std::vector<int> answers;  // to the messages, in order
        std::vector<int> shown;    // the messages as they came (10035: a sensor the database lacks)
        bool connects;
    };
    // A transfer already pending connects without asking 10116 again. Cancelling the descriptor of
    // a new project ends without that question and without connecting. With an OK, the question
    // comes from the descriptor, so 10116 stands before 10035, where an opened project has them
    // the other way round.
    const std::vector<Case> cases = {
        {"opened, Yes", false, -1, false, false, {AnswerOk, AnswerYes}, {10035, 10116}, true},
        {"opened, No", false, -1, false, false, {AnswerOk, AnswerNo}, {10035, 10116}, false},
        {"opened with a transfer pending", false, -1, false, true, {}, {10035}, true},
        {"created, descriptor cancelled", true, 0, false, false, {}, {10035}, false},
        // The descriptor's own question counts: it is not asked twice.
        {"created, descriptor OK, Yes", true, 1, false, false, {AnswerYes}, {10116, 10035}, true},
        {"created, descriptor OK, No", true, 1, false, false, {AnswerNo}, {10116, 10035}, false},
        {"opened while connected", false, -1, true, false, {AnswerYes, AnswerNo}, {10117, 10116}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectionRig rig;
        rig.openProject();
        if (c.online) {
            ASSERT_TRUE(rig.connect());  // the instrument is in manual mode: 10117 comes
        }
        int descriptorShown = 0;
        if (c.descriptor >= 0) {
            // The interval is changed before the answer is known, so the Cancel row also hands
            // back altered parameters together with false.
            rig.descriptor = [&](ProjectParams& p) {
                ++descriptorShown;
                p.interval += 60;
                return c.descriptor == 1;
            };
        }
        if (c.pending) ConnectionWriter(rig.doc)->transferPending = true;
        // Forgets messages from connecting, so that the list holds only what ProjectChosen shows.
        rig.prompts.ids.clear();
        rig.prompts.answers = c.answers;
        rig.connection.ProjectChosen(c.created);
        EXPECT_EQ(rig.prompts.ids, c.shown);
        EXPECT_EQ(descriptorShown, c.created ? 1 : 0);
        EXPECT_FALSE(rig.doc.connection().online) << "a connection in place is ended first";
        // Compared as two truth values, so a connection that should not have started fails the row
        // as well. No tick has run yet: Identify is only the first step waiting, which is also why
        // the transfer is still pending on the next line.
        EXPECT_EQ(rig.doc.connection().pollState == PollState::Identify, c.connects);
        EXPECT_EQ(rig.doc.connection().transferPending, c.connects);
    }
}

// Online, a changed descriptor goes straight to synchronizing without a question. Offline, the
// user is asked, and the answer decides both the result and whether a connection starts.
TEST(ControlCommands, DescriptorAfterOk) {
    struct Case {
        bool online;
        bool change;
        int answer;
        bool result;
        // -1 leaves the state unchecked.
        int pollState;
        bool transfer;
    };
    const Case cases[] = {
        {true, false, 0, true, PollState::Idle, false},
        {true, true, 0, true, PollState::Synchronize, true},
        {false, true, AnswerNo, false, -1, false},
        {false, true, AnswerYes, true, PollState::Identify, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.online) + std::to_string(c.change) + std::to_string(c.answer));
        ConnectionRig rig;
        rig.openProject();
        if (c.online) {
            ASSERT_TRUE(rig.connect());
            rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        }
        // A year other than 0 is stored first; otherwise the check that a change clears it would
        // pass without any clearing.
        rig.doc.params.configTime.year = 2026;
        rig.doc.save();
        ProjectParams edited = rig.doc.params;
        if (c.change) edited.interval += 60;
        // 0 in the table means that no answer is queued, for the rows in which no question is
        // expected.
        if (c.answer) rig.prompts.answers = {c.answer};
        EXPECT_EQ(rig.connection.ApplyDescriptor(edited), c.result);
        EXPECT_EQ(rig.doc.connection().transferPending != 0, c.transfer);
        if (c.pollState >= 0) {
            EXPECT_EQ(rig.doc.connection().pollState, c.pollState);
        }
        EXPECT_EQ(rig.prompts.count(10116), c.online ? 0 : 1);
        // This holds for the No row too: declining the transfer still keeps the edit and saves it.
        // The project is loaded into a second document so that the file is checked and not the
        // copy in memory.
        if (c.change) {
            EXPECT_EQ(rig.doc.params.configTime.year, 0);  // cleared: the instrument side is to be rewritten
            CProjectDoc saved;
            ASSERT_EQ(saved.load(rig.doc.path()), FileOk);
            EXPECT_EQ(saved.params.interval, edited.interval);
        }
    }
}

TEST(ControlCommands, LinkSetupTakesEffectAtTheNextConnection) {
    ConnectionRig rig;
    Settings settings(rig.data.file("viridex.ini"));
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    // The new index is stored while the open port goes on being used; it counts from the next time
    // a port is opened.
    rig.connection.ApplyLinkSetup(LinkSetupChoice{3, ""});
    EXPECT_TRUE(rig.connection.portOpen());  // an open link is left alone
    EXPECT_EQ(rig.connection.portIndex(), 3);
}

TEST(ControlCommands, LinkSetupStoresTheFormChosenLast) {
    ScopedDataDir data;
    Settings settings(data.file("viridex.ini"));
    sim::RadioModem modem({quickInstrument()});
    TappedDevice device(modem, {});
    CSensorsDb sensors{dataPath(kSensorsFileName)};
    CChambersDb chambers{dataPath(kChambersFileName)};
    std::vector<NetDevice> devices;
    RecordingFrame frame;
    ScriptedPrompts prompts;
    CProjectDoc doc;
    // Built by hand because ConnectionRig passes no settings of its own, and this test needs to
    // read back what the connection stores. The same settings object is given to a second
    // connection further down, which plays the next run of the program.
    CConnection connection(doc, ConnectionSeams{.clock = clock(),
                                                .prompts = prompts,
                                                .frame = frame,
                                                .device = device,
                                                .sensors = sensors,
                                                .chambers = chambers,
                                                .devices = devices,
                                                .settings = &settings});
    connection.ApplyLinkSetup(LinkSetupChoice{0, "/dev/ttyUSB0"});
    // The default "?" is a value the test never stores, so a missing key cannot pass for a stored
    // one.
    EXPECT_EQ(settings.GetString("Port", "Device", "?"), "/dev/ttyUSB0");
    EXPECT_EQ(ReadLinkSetup(settings).devicePath, "/dev/ttyUSB0");
    connection.ApplyLinkSetup(LinkSetupChoice{4, ""});
    EXPECT_EQ(settings.GetInt("Port", "PortNo", -1), 4);
    EXPECT_EQ(settings.GetString("Port", "Device", "?"), "");  // the index form now names the port
    const LinkSetupChoice read = ReadLinkSetup(settings);
    EXPECT_EQ(read.portIndex, 4);
    EXPECT_EQ(read.devicePath, "");
    // The next run starts with the port chosen last.
    CConnection next(doc, ConnectionSeams{.clock = clock(),
                                          .prompts = prompts,
                                          .frame = frame,
                                          .device = device,
                                          .sensors = sensors,
                                          .chambers = chambers,
                                          .devices = devices,
                                          .settings = &settings});
    // The second connection was never told a port; it has taken both values from the settings when
    // it was constructed.
    EXPECT_EQ(next.portIndex(), 4);
    EXPECT_EQ(next.devicePath(), "");
}

// Anybody's editor can change the settings file: a port index no serial device has reads as the
// first port, so that the COM number (one more) and the device name stay sound.
TEST(ControlCommands, LinkSetupReadsOnlyPortsThatExist) {
    ScopedDataDir data;
    Settings settings(data.file("viridex.ini"));
    // 255 is the last index accepted and 256 the first one refused. 2147483647 is the largest
    // 32-bit int, so adding one for the COM number would overflow, and 99999999999 does not fit at
    // all. Negative numbers and text also give 0.
    const struct {
        const char* stored;
        int index;
    } cases[] = {{"4", 4}, {"255", 255}, {"256", 0}, {"-3", 0}, {"2147483647", 0}, {"99999999999", 0}, {"x", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written as text, since some of these values could not be passed as an int.
        ASSERT_TRUE(settings.WriteString("Port", "PortNo", c.stored));
        EXPECT_EQ(ReadLinkSetup(settings).portIndex, c.index);
    }
}

TEST(ControlCommands, PortThatCannotBeOpenedSaysWhy) {
    struct Case {
        int error;
        const char* words;
    };
    // The first three errors each get words of their own. EIO stands for the rest, where the
    // message falls back on the system's description.
    for (const Case c : {Case{ENOENT, "does not exist"}, Case{EACCES, "'dialout' group"},
                         Case{EBUSY, "held by another program"}, Case{EIO, "The system reports: "}}) {
        SCOPED_TRACE(c.words);
        const std::string text = SerialOpenMessage("/dev/ttyUSB3", c.error);
        EXPECT_EQ(text.rfind("Error accessing serial port /dev/ttyUSB3!", 0), 0u) << text;
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
    }
    // Through ConnectDevice: the pulled cable's device cannot be opened.
    ConnectionRig rig;
    // Pulled before the connection is tried, so the opening itself fails and not a later read.
    rig.device.Pull();
    rig.connection.ConnectDevice();
    EXPECT_FALSE(rig.connection.portOpen());
    ASSERT_EQ(rig.prompts.ids, std::vector<int>{10110});
    EXPECT_NE(rig.prompts.texts[0].find("vrx-sim:1"), std::string::npos);
    EXPECT_NE(rig.prompts.texts[0].find("does not exist"), std::string::npos);
    // A failed opening leaves no step behind, so later ticks do not start searching on a closed
    // port.
    EXPECT_EQ(rig.doc.connection().pollState, PollState::Idle);
}

TEST(ControlCommands, SerialDevicesThatExist) {
    // A temporary folder takes the place of the device folder, so the result does not depend on
    // the machine that runs the test.
    ScopedDataDir root;
    namespace fs = std::filesystem;
    // Created out of order on purpose. ttySX has no number after its prefix, and tty0 and null are
    // no serial ports by name; none of the three may be listed.
    for (const char* name : {"ttyUSB10", "ttyS1", "ttyUSB2", "ttyACM0", "ttyS0", "ttySX", "tty0", "null"})
        std::ofstream(root.file(name)).put('x');
    fs::create_directories(root.file("serial/by-id"));
    std::ofstream(root.file("serial/by-id/usb-FTDI_FT232R-if00-port0")).put('x');
    // The order is by kind first (ttyS, ttyUSB, ttyACM, then the by-id names) and by number within
    // a kind. Plain text order would put ttyACM0 first and ttyUSB10 before ttyUSB2.
    EXPECT_EQ(ListSerialDevices(root.path()),
              (std::vector<std::string>{root.file("ttyS0"), root.file("ttyS1"), root.file("ttyUSB2"),
                                        root.file("ttyUSB10"), root.file("ttyACM0"),
                                        root.file("serial/by-id/usb-FTDI_FT232R-if00-port0")}));
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(ListSerialDevices(root.file("missing")).empty());
}

// ---- the Devices list and SelectDevice ----

TEST(DeviceChoice, RowsAndPreselection) {
    // Row 0 is the direct connection, so the device at index i stands in row i + 1: "bare" has
    // index 1 and is found in row 2. Its address 0 is left out of the text. Names must match
    // exactly, and an empty name selects nothing, not even the direct row.
    const std::vector<NetDevice> devices{netDevice("unit-a1", 26), netDevice("bare", 0)};
    EXPECT_EQ(DeviceRows(devices), (std::vector<std::string>{"Direct connection", "unit-a1 [26]", "bare"}));
    EXPECT_EQ(PreselectedRow(devices, "bare"), 2);
    EXPECT_EQ(PreselectedRow(devices, "Bare"), -1);
    EXPECT_EQ(PreselectedRow(devices, ""), -1);
}

TEST(DeviceChoice, ChoosingARow) {
    const std::vector<NetDevice> devices{netDevice("unit-a1", 26)};
    ScriptedPrompts prompts;
    DeviceChoice choice{"unit-a1", 26};
    // A refused choice leaves the caller's DeviceChoice as it was, whether no row was selected or
    // the direct connection was declined.
    EXPECT_FALSE(ChooseDeviceRow(devices, -1, choice, prompts));  // nothing selected
    prompts.answers = {AnswerNo};
    EXPECT_FALSE(ChooseDeviceRow(devices, 0, choice, prompts));  // the dialog stays open
    EXPECT_EQ(prompts.ids, std::vector<int>{32775});
    EXPECT_EQ(choice.address, 26);
    // The queued No is used up, so the prompts now answer Yes and the direct connection is taken,
    // which also empties the name.
    EXPECT_TRUE(ChooseDeviceRow(devices, 0, choice, prompts));
    EXPECT_EQ(choice.address, kDirectAddress);
    EXPECT_EQ(choice.name, "");
    EXPECT_TRUE(ChooseDeviceRow(devices, 1, choice, prompts));
    EXPECT_EQ(choice.name, "unit-a1");
    EXPECT_EQ(choice.address, 26);
}

sim::InstrumentOptions networked(const char* name, std::uint16_t address) {
    sim::InstrumentOptions o = quickInstrument();
    o.name = name;
    o.address = address;
    // The serial number is made from the name, so the id read during identification tells which of
    // several instruments answered.
    o.serialNumber = std::string("SN-") + name;
    return o;
}

TEST(DeviceChoice, ConnectWithoutChoiceShowsTheDevicesDialog) {
    ConnectionRig rig({networked("unit-a1", 26), networked("unit-b2", 27)}, {},
                      {netDevice("unit-a1", 26), netDevice("unit-b2", 27)});
    rig.deviceRow = -1;  // Cancel
    rig.connection.ConnectDevice();
    EXPECT_EQ(rig.devicesDialogRuns, 1);
    EXPECT_FALSE(rig.connection.portOpen());
    // The cancelled dialog must not leave the connection marked busy, or the second attempt below
    // could not be relied on.
    EXPECT_FALSE(rig.connection.busy());

    rig.deviceRow = 2;
    rig.connection.ConnectDevice();
    EXPECT_STREQ(rig.doc.selection.deviceName, "unit-b2");
    EXPECT_TRUE(rig.connection.portOpen());
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Synchronize; });
    EXPECT_STREQ(rig.doc.connection().deviceId, "SN-unit-b2");
    // Copied rather than taken with TakeLines, which would strip the CR that both searches
    // include.
    const std::string written = rig.device.written;
    // The address is written in hexadecimal: 27 becomes 1B. After the radio is set to that
    // address, the command lines carry the instrument's name in front, as the next check shows.
    EXPECT_NE(written.find("ATFH,DT 1B,CN\r"), std::string::npos);
    EXPECT_NE(written.find(":unit-b2;info\r"), std::string::npos);
}

TEST(DeviceChoice, SameInstrumentChangesNothingAnotherResetsAndReconnects) {
    ConnectionRig rig({networked("unit-a1", 26), networked("unit-b2", 27)}, {},
                      {netDevice("unit-a1", 26), netDevice("unit-b2", 27)});
    rig.deviceRow = 1;
    rig.connection.ConnectDevice();
    rig.openProject();
    const ConnectionState& link = rig.doc.connection();
    // tickUntil returns -1 when it gives up, which counts as true in a condition, so the result
    // has to be compared with 0.
    ASSERT_TRUE(rig.tickUntil([&] { return link.synchronized && link.pollState == PollState::Idle; }) > 0);
    const std::string path = rig.doc.path();

    rig.connection.Run(CmdSwitchDevice);  // the same row again
    EXPECT_EQ(rig.doc.path(), path);
    EXPECT_TRUE(rig.doc.connection().online);

    rig.deviceRow = 2;
    // Declining must undo the switch as a whole: the selection, the project and the connection all
    // stay with the first instrument.
    rig.prompts.answers = {AnswerNo};  // keep the instrument in manual mode connected
    rig.connection.Run(CmdSwitchDevice);
    EXPECT_STREQ(rig.doc.selection.deviceName, "unit-a1");
    EXPECT_EQ(rig.doc.path(), path);
    EXPECT_TRUE(rig.doc.connection().online);

    // The queue is empty again, so the question gets Yes by default.
    rig.connection.Run(CmdSwitchDevice);  // Yes this time
    EXPECT_STREQ(rig.doc.selection.deviceName, "unit-b2");
    EXPECT_EQ(rig.doc.selection.deviceAddress, 27);
    EXPECT_TRUE(rig.doc.path().empty());  // a new, empty project
    EXPECT_TRUE(rig.connection.portOpen());
    // Switching also starts the new connection. The port is open and identification waits for the
    // next tick, with no separate Connect command.
    EXPECT_EQ(rig.doc.connection().pollState, PollState::Identify);
    EXPECT_FALSE(rig.connection.busy());
}

// A project edited offline and to be transferred (10116 Yes), two instruments in the network list
// and none chosen yet: the choice made for the transfer's connection keeps the project, which then
// reaches the chosen instrument whole; the instrument's project is never cleared for an empty one.
TEST(DeviceChoice, TheTransfersConnectKeepsTheProjectItSends) {
    ConnectionRig rig({networked("unit-a1", 26), networked("unit-b2", 27)}, {},
                      {netDevice("unit-a1", 26), netDevice("unit-b2", 27)});
    // The name has to differ from "Field 1", the project the simulated instruments already hold;
    // otherwise the checks at the end could not tell a transfer from an untouched instrument.
    rig.openProject("Beans");
    ProjectParams edited = rig.doc.params;
    edited.interval = 900;
    rig.deviceRow = 2;
    rig.prompts.answers = {AnswerYes};  // 10116: transfer it now
    // The question, the Devices dialog and the start of the connection all happen within this
    // call; the transfer itself is left to the ticks below.
    ASSERT_TRUE(rig.connection.ApplyDescriptor(edited));
    EXPECT_EQ(rig.devicesDialogRuns, 1);
    EXPECT_STREQ(rig.doc.selection.deviceName, "unit-b2");
    EXPECT_EQ(rig.doc.projectName(), "Beans") << "the project to transfer stays open";
    EXPECT_TRUE(rig.doc.connection().transferPending);

    const ConnectionState& link = rig.doc.connection();
    ASSERT_GT(rig.tickUntil([&] { return link.synchronized && link.pollState == PollState::Idle; }, 200), 0);
    EXPECT_EQ(rig.doc.projectName(), "Beans");
    // Handle asks the simulated instrument directly, past the serial line, so this is what it
    // really holds and not what the PC believes. Index 1 is unit-b2, and the 900 in the next reply
    // is the edited interval.
    EXPECT_EQ(rig.instrument(1).Handle("project;id"), "PROJECT;ID;\"Beans\"\r");
    EXPECT_EQ(rig.instrument(1).Handle("project;period;1"), "PROJECT;PERIOD;1;0;900\r");
    EXPECT_EQ(rig.instrument(0).Handle("project;id"), "PROJECT;ID;\"Field 1\"\r") << "the other one untouched";
    EXPECT_FALSE(link.transferPending);
}

// Switching to another instrument closes the project, and a transfer asked for it goes with it:
// nothing is sent in its place.
TEST(DeviceChoice, SwitchingInstrumentsDropsTheTransferOfTheClosedProject) {
    ConnectionRig rig({networked("unit-a1", 26), networked("unit-b2", 27)}, {},
                      {netDevice("unit-a1", 26), netDevice("unit-b2", 27)});
    // Set before the descriptor is applied, because the connection started there asks for an
    // instrument and needs row 1 as its answer.
    rig.deviceRow = 1;
    rig.openProject("Beans");
    rig.device.deaf = true;  // the first instrument does not answer; the transfer waits for it
    rig.prompts.answers = {AnswerYes};
    ProjectParams edited = rig.doc.params;
    edited.interval = 900;
    ASSERT_TRUE(rig.connection.ApplyDescriptor(edited));
    ASSERT_TRUE(rig.doc.connection().transferPending);
    // One tick against the silent instrument, so the switch comes while the transfer is still
    // waiting.
    rig.tick();

    // The line must answer again before the switch, since the second instrument is reached through
    // the same device.
    rig.device.deaf = false;
    rig.deviceRow = 2;
    rig.connection.Run(CmdSwitchDevice);
    EXPECT_STREQ(rig.doc.selection.deviceName, "unit-b2");
    EXPECT_FALSE(rig.doc.hasProject());
    EXPECT_FALSE(rig.doc.connection().transferPending);
    const ConnectionState& link = rig.doc.connection();
    // The result is not checked here; if the connection never settles, the project name expected
    // at the end is missing.
    rig.tickUntil([&] { return link.synchronized && link.pollState == PollState::Idle; }, 200);
    EXPECT_EQ(rig.instrument(1).Handle("project;id"), "PROJECT;ID;\"Field 1\"\r") << "its project is kept";
    EXPECT_EQ(rig.doc.projectName(), "Field 1") << "and opened on the PC";
}

}  // namespace
}  // namespace vrx::test::loop
