// The polling loop tick by tick against the simulated instrument on the fake clock: the link search
// and its limits, identification, the clock question, the download states and their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "connection/calendar.h"
#include "connection/connection_writer.h"
#include "connection_fixture.h"
#include "models/command_table.h"

namespace vrx::test::loop {
namespace {

// Compares whole lines, so looking for "+" is not satisfied by "+++".
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whole lines again: the wake line "+" and the radio step "+++" are counted apart, which the test
// of an instrument in init relies on.
int countOf(const std::vector<std::string>& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

// Calls tick() a fixed number of times instead of tickUntil, so the test also pins which tick does
// what. A step that moves to another tick fails here even when the connection still comes up.
TEST(PollingLoop, FreshConnectionTickByTick) {
    ConnectionRig rig;
    rig.openProject();
    rig.connection.ConnectDevice();
    ASSERT_TRUE(rig.connection.portOpen());
    EXPECT_EQ(rig.doc.connection().connecting, 1);

    // Tick 1: the radio step; the modem's answer ends with CR, so the tick counts as unsuccessful.
    rig.tick();
    // Taking the lines also removes them from the device, so the checks after the next tick see
    // that tick's lines alone.
    auto lines = rig.device.TakeLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"+++", "ATFH,DT 0,CN"}));
    EXPECT_EQ(rig.doc.connection().pollTicks, 1);
    EXPECT_FALSE(rig.doc.connection().online);
    EXPECT_TRUE(rig.connection.progressShown());
    // The 30 is the limit of the search, the same one that LinkSearchTellsItsProgress finds in the
    // step progress.
    EXPECT_TRUE(rig.frame.has("progress 57346 30  to VRX-30C on vrx-sim:1"));

    // Tick 2: the wake line and the mode: online.
    rig.tick();
    lines = rig.device.TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "+");
    EXPECT_TRUE(contains(lines, "mode"));
    EXPECT_EQ(rig.doc.connection().online, 1);
    EXPECT_EQ(rig.doc.connection().connecting, 0);
    EXPECT_FALSE(rig.connection.progressShown());
    EXPECT_EQ(rig.doc.status.lastMode, ModeManual);
    EXPECT_EQ(rig.frame.calls.back() == "ON-LINE" || rig.frame.has("ON-LINE"), true);

    // Tick 3: identification, ending in the synchronization request.
    rig.tick();
    lines = rig.device.TakeLines();
    // The min keeps the end iterator inside the vector: with fewer than three lines the comparison
    // fails instead of reading past the end.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::min<std::size_t>(3, lines.size())),
              (std::vector<std::string>{"monitor;off", "record", "info"}));
    EXPECT_TRUE(contains(lines, "time"));
    EXPECT_STREQ(rig.doc.connection().deviceId, "VX0001");
    // Identification just sets the next state; the synchronization itself waits for the following
    // tick, so synchronized is still false here.
    EXPECT_EQ(rig.doc.connection().pollState, PollState::Synchronize);
    EXPECT_FALSE(rig.doc.connection().synchronized);

    // Tick 4: the synchronization.
    rig.tick();
    EXPECT_EQ(rig.doc.connection().synchronized, 1);
    // Synchronizing does not lead straight to Idle: the record time is read first. Tests that need
    // a loop at rest therefore tick on until Idle after connecting.
    EXPECT_EQ(rig.doc.connection().pollState, PollState::ReadRecordTime);
    EXPECT_TRUE(rig.prompts.ids.empty());
}

// Whom the status bar says it connects to: the instrument's name in the radio network, the
// instrument on its port on a direct line (which has no name).
TEST(PollingLoop, ConnectTargetNamesTheInstrument) {
    struct Case {
        const char* name;
        std::uint16_t address;
        const char* port;
        const char* target;
    };
    // Both 0xFFFF and 0 stand for a direct line, and the port path is shown in full. Without a
    // port the " on " goes too, leaving the model alone.
    const Case cases[] = {
        {"unit-a1", 26, "/dev/ttyUSB0", "unit-a1"},
        {"", 0xFFFF, "/dev/ttyUSB0", "VRX-30C on /dev/ttyUSB0"},
        {"", 0, "/dev/serial/by-id/usb-FTDI-if00", "VRX-30C on /dev/serial/by-id/usb-FTDI-if00"},
        {"", 0xFFFF, "", "VRX-30C"},
    };
    for (const Case& c : cases) {
        InstrumentSelection selection;
        std::strncpy(selection.deviceName, c.name, sizeof selection.deviceName - 1);
        selection.deviceAddress = c.address;
        EXPECT_EQ(ConnectTarget(selection, c.port), c.target);
    }
}

// The link search tells the frame whom it reaches and how far it got, tick by tick.
TEST(PollingLoop, LinkSearchTellsItsProgress) {
    ConnectionRig rig;
    // A deaf instrument makes the ticks fail, so the search stays open and its count goes up by
    // one a tick.
    rig.device.deaf = true;
    rig.connection.ConnectDevice();
    for (int i = 0; i < 3; ++i) rig.tick();
    ASSERT_EQ(rig.frame.steps.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The step is the number of failures before the tick: the first tick reports 0 of 30, the
        // third 2 of 30.
        EXPECT_EQ(rig.frame.steps[std::size_t(i)],
                  (StepProgress{StepProgress::Connecting, i, 30, "VRX-30C on vrx-sim:1", false}));
    }
    EXPECT_EQ(StepProgressText(rig.frame.steps.back()), "Connecting to VRX-30C on vrx-sim:1");
}

// An instrument that is still starting up is not a silent one: the ticks spent on it do not use up
// the search's limit, and the user is told nothing.
TEST(PollingLoop, InstrumentInInitKeepsTheSearchGoing) {
    sim::InstrumentOptions starting = quickInstrument();
    // Long enough that the instrument is still in init after all 40 ticks.
    starting.initSeconds = 100000;
    ConnectionRig rig({starting});
    rig.connection.ConnectDevice();
    // 40 ticks go well past the 30 at which a deaf instrument loses the connection. They split
    // evenly into 20 radio steps and 20 wake lines.
    for (int i = 0; i < 40; ++i) rig.tick();
    const auto lines = rig.device.TakeLines();
    EXPECT_EQ(countOf(lines, "+++"), 20);  // every second tick repeats the radio step
    EXPECT_EQ(countOf(lines, "+"), 20);
    EXPECT_EQ(rig.doc.connection().connecting, 1);
    EXPECT_FALSE(rig.doc.connection().online);
    // With a deaf instrument the port would have been closed ten ticks earlier.
    EXPECT_TRUE(rig.connection.portOpen());
    EXPECT_TRUE(rig.prompts.ids.empty());
}

// A link search started by a request allows 29 unsuccessful ticks; the 30th ends the connection.
TEST(PollingLoop, LinkSearchLimits) {
    struct Case {
        int deafTicks;
        bool online;
    };
    for (const Case c : {Case{29, true}, Case{30, false}}) {
        SCOPED_TRACE(c.deafTicks);
        ConnectionRig rig;
        rig.device.deaf = true;
        rig.connection.ConnectDevice();
        for (int i = 0; i < c.deafTicks; ++i) rig.tick();
        // The instrument hears again only after the deaf ticks are over. After 29 the port is
        // still open and the search can succeed; after 30 it is already closed, so tickUntil has
        // nothing left to wait for.
        rig.device.deaf = false;
        rig.tickUntil([&] { return rig.doc.connection().online || !rig.connection.portOpen(); }, 5);
        EXPECT_EQ(rig.doc.connection().online != 0, c.online);
        EXPECT_EQ(rig.connection.portOpen(), c.online);
        // 10029 is the "No response" message; it comes once, with the tick that ends the search.
        EXPECT_EQ(rig.prompts.count(10029), c.online ? 0 : 1);
    }
}

// A search the loop starts by itself after lost polls is much shorter than a requested one.
// Failures 1 to 31 change nothing visible, the 32nd opens the search, and the 33rd closes the port
// with the message, where a requested search would allow 29 failures.
TEST(PollingLoop, ThirtyTwoFailedPollsStartASearchThatEndsAtTheNextFailure) {
    ConnectionRig rig;
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    rig.frame.panelActive = true;  // Idle polls the current values
    rig.device.deaf = true;
    // The first connection has already recorded the same progress line; without clearing it the
    // check after the 32nd failure would pass on the old entry.
    rig.frame.calls.clear();
    for (int i = 0; i < 31; ++i) rig.tick();
    EXPECT_FALSE(rig.connection.progressShown());
    EXPECT_EQ(rig.doc.connection().pollTicks, 31);
    rig.tick();
    EXPECT_TRUE(rig.connection.progressShown());
    EXPECT_TRUE(rig.frame.has("progress 57346 30  to VRX-30C on vrx-sim:1"));
    EXPECT_EQ(rig.doc.connection().connecting, 1);
    // Starting the search is silent; the message waits until the search has failed too.
    EXPECT_TRUE(rig.prompts.ids.empty());
    rig.tick();
    EXPECT_EQ(rig.prompts.ids, std::vector<int>{10029});
    EXPECT_FALSE(rig.connection.portOpen());
    EXPECT_FALSE(rig.doc.connection().online);
    EXPECT_FALSE(rig.connection.progressShown());
}

// ConnectDevice is not called here, so the port is closed throughout. A state set now would
// otherwise be waiting, with its limit and count, for the next connection.
TEST(PollingLoop, SetPollStateWhileClosedChangesNothing) {
    ConnectionRig rig;
    // Values to recognise afterwards: had SetPollState gone ahead, the state would be SyncTime
    // instead of Idle.
    ConnectionWriter(rig.doc)->pollState = PollState::Idle;
    ConnectionWriter(rig.doc)->pollLimit = 5;
    ConnectionWriter(rig.doc)->pollTicks = 3;
    rig.connection.SetPollState(PollState::SyncTime);
    EXPECT_EQ(rig.doc.connection().pollState, PollState::Idle);
    EXPECT_EQ(rig.doc.connection().pollLimit, 5);
    EXPECT_EQ(rig.doc.connection().pollTicks, 3);
    EXPECT_EQ(rig.doc.connection().connecting, 0);
    // A tick on a closed port must not write to the device either.
    rig.tick();
    EXPECT_TRUE(rig.device.written.empty());
}

// A request while online starts a link search only when the last line is 10 s old or older.
TEST(PollingLoop, SyncTimeSearchesOnlyAfterAQuietLine) {
    // One value on each side of the 10 s limit.
    for (const long quiet : {3L, 12L}) {
        SCOPED_TRACE(quiet);
        ConnectionRig rig;
        rig.openProject();
        ASSERT_TRUE(rig.connect());
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        // Drops the lines of the connection, so that front() below is the first line the request
        // causes.
        rig.device.TakeLines();
        // Brings the age of the last received line to exactly the wanted value. If it came 1 s ago
        // and 12 is wanted, the clock moves on by 11 s.
        rig.advanceSeconds(quiet - long(rig.clock.fake.Now() - rig.doc.selection.lastReceived));
        rig.connection.SetPollState(PollState::SyncTime);
        rig.tick();
        const auto lines = rig.device.TakeLines();
        ASSERT_FALSE(lines.empty());
        if (quiet < 10) {
            // rfind with position 0 tests for a prefix: the clock is set with the very first line,
            // with no radio or wake line before it.
            EXPECT_EQ(lines.front().rfind("time;", 0), 0u) << lines.front();
            EXPECT_EQ(rig.prompts.ids, std::vector<int>{10032});
            EXPECT_EQ(rig.doc.connection().pollState, PollState::Idle);
        } else {
            EXPECT_EQ(lines.front(), "+++");
            EXPECT_TRUE(rig.prompts.ids.empty());
            // The request is not lost in the search: once the link is back the clock is set and
            // the same message follows.
            rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
            EXPECT_EQ(rig.prompts.ids, std::vector<int>{10032});
        }
        EXPECT_EQ(rig.doc.connection().clockOffset, 0);
    }
}

// The question starts at a full 60 s, in both directions: 59 s either way passes without it.
TEST(PollingLoop, ClockDifferenceQuestion) {
    struct Case {
        long instrumentAhead;
        bool asked;
    };
    for (const Case c : {Case{59, false}, Case{-59, false}, Case{60, true}, Case{-60, true}}) {
        SCOPED_TRACE(c.instrumentAhead);
        sim::InstrumentOptions o = quickInstrument();
        o.clockOffset = c.instrumentAhead;
        ConnectionRig rig({o});
        rig.openProject();
        // Answering No leaves the difference in place, so the offset can be checked in the asked
        // cases as well; Yes would bring it to 0.
        rig.prompts.answers = {AnswerNo};
        rig.connection.ConnectDevice();
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Synchronize; });
        EXPECT_EQ(rig.prompts.count(10030), c.asked ? 1 : 0);
        EXPECT_EQ(rig.doc.connection().clockOffset, -c.instrumentAhead);  // PC minus instrument; No keeps it
    }
}

// No answer is queued, so this test depends on the rig's prompts answering Yes by default.
TEST(PollingLoop, ClockQuestionYesSetsTheInstrumentClock) {
    sim::InstrumentOptions o = quickInstrument();
    o.clockOffset = 3600;
    ConnectionRig rig({o});
    rig.openProject();
    rig.connection.ConnectDevice();
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Synchronize; });
    EXPECT_EQ(rig.prompts.ids, std::vector<int>{10030});
    EXPECT_EQ(rig.doc.connection().clockOffset, 0);
    // One second of slack, since both clocks are compared in whole seconds.
    EXPECT_LE(std::labs(long(rig.instrument().instrumentTime() - rig.clock.fake.Now())), 1);
}

TEST(PollingLoop, FirmwareVersionWarning) {
    struct Case {
        const char* firmware;
        bool warned;
    };
    for (const Case c : {Case{"1.0.2.9", false}, Case{"1.0.3.0", true}, Case{"2.0.0.0", true}}) {
        SCOPED_TRACE(c.firmware);
        sim::InstrumentOptions o = quickInstrument();
        o.firmware = c.firmware;
        ConnectionRig rig({o});
        rig.openProject();
        rig.connection.ConnectDevice();
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Synchronize; });
        EXPECT_EQ(rig.prompts.count(10068), c.warned ? 1 : 0);
        // Shows that the version was really read, so a missing warning does not come from an
        // unread version.
        EXPECT_NE(rig.doc.connection().deviceVersion, 0u);
        EXPECT_TRUE(rig.doc.connection().online);  // only a warning
    }
}

// In automatic mode the download waits while the pump runs (5 s ticks unless the control panel is in
// front), then goes ahead at the sixth tick without it.
TEST(PollingLoop, AutomaticDownloadWaitsForThePump) {
    for (const bool panelInFront : {false, true}) {
        SCOPED_TRACE(panelInFront);
        ConnectionRig rig;
        rig.openProject();
        rig.connection.setAutoDownload(true);
        ASSERT_TRUE(rig.connect());
        rig.connection.SetDeviceMode(ModeStart, true);
        // A year of 0 means that the next record time has not been read; the due time computed
        // below needs a real one.
        rig.tickUntil([&] {
            return rig.doc.connection().pollState == PollState::Idle && rig.doc.connection().nextRecordTime.year != 0;
        });
        ASSERT_EQ(rig.instrument().mode(), ModeStart);
        // The new record is measured against this count, whatever the connection has already
        // brought.
        const std::size_t before = rig.doc.records.size();

        // The panel's polls keep the line fresh, so the request needs no link search.
        rig.frame.panelActive = true;
        const std::time_t due = LocalSeconds(rig.doc.connection().nextRecordTime);
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::DownloadAuto; }, 2000);
        ASSERT_EQ(rig.doc.connection().pollState, PollState::DownloadAuto);
        // The loop asks for the download shortly before the record is due, at most 3 s ahead and
        // not after it.
        EXPECT_GE(rig.clock.fake.Now(), due - 3);
        ASSERT_LT(rig.clock.fake.Now(), due);
        ASSERT_FALSE(rig.doc.connection().connecting);

        // The panel was in front for both cases until now; from here its state decides the timer
        // period.
        rig.frame.panelActive = panelInFront;
        rig.tick();  // the pump runs for the record under way: the download waits
        EXPECT_EQ(rig.doc.connection().pollState, PollState::DownloadAuto);
        // While the pump runs the count is held at 0, so the wait of five ticks starts only once
        // it has stopped.
        EXPECT_EQ(rig.doc.connection().pollTicks, 0);
        EXPECT_EQ(rig.connection.TimerPeriodMs(), panelInFront ? kPeriodMs : kPumpWaitPeriodMs);
        EXPECT_EQ(rig.frame.period, rig.connection.TimerPeriodMs());
        EXPECT_EQ(rig.doc.records.size(), before);

        // Once the record is taken the pump stops; five ticks wait, the sixth downloads.
        std::vector<int> waits;
        for (int i = 0; i < 20 && rig.doc.records.size() == before; ++i) {
            rig.tick();
            waits.push_back(rig.doc.connection().pollTicks);
        }
        ASSERT_EQ(rig.doc.records.size(), before + 1);
        ASSERT_GE(waits.size(), 6u);
        // Only the tail is compared, because ticks with the pump still running may come first and
        // add zeros. The last 0 is the tick that downloads: the count is reset as the state
        // returns to Idle.
        EXPECT_EQ(std::vector<int>(waits.end() - 6, waits.end()), (std::vector<int>{1, 2, 3, 4, 5, 0}));
        EXPECT_EQ(rig.doc.connection().pollState, PollState::Idle);
        EXPECT_EQ(rig.connection.TimerPeriodMs(), kPeriodMs);
        EXPECT_TRUE(rig.frame.has("graph"));
    }
}

// Switched to automatic mode, the instrument's next record time was not read (its reply came
// spoiled): the download falls due at once, whichever clock is ahead, and every record comes.
TEST(PollingLoop, AnUnreadNextRecordTimeIsDueAtOnce) {
    for (const long pcAhead : {0L, 30L, -30L}) {
        SCOPED_TRACE(pcAhead);
        sim::InstrumentOptions o = quickInstrument();
        o.clockOffset = -pcAhead;  // the instrument's clock minus the PC's: no clock question below 60 s
        o.history = 2;
        ConnectionRig rig({o});
        rig.openProject();
        rig.connection.setAutoDownload(true);
        ASSERT_TRUE(rig.connect());
        // No request is made here: with automatic download on, the two records of the history come
        // by themselves.
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle && rig.doc.records.size() == 2; });
        ASSERT_EQ(rig.doc.connection().clockOffset, pcAhead);

        // Set after the first download, so that the spoiled reply is the one to the change of
        // mode. The fault happens once; later replies arrive intact.
        rig.device.spoilAfter = "RECORD;TIME;";
        rig.connection.SetDeviceMode(ModeStart, true);
        rig.tick();  // ApplyMode: the mode is set, its record time unreadable
        ASSERT_EQ(rig.instrument().mode(), ModeStart);
        // The unread time stays at year 0, which the next Idle tick takes as already due.
        ASSERT_EQ(rig.doc.connection().nextRecordTime.year, 0);
        ASSERT_EQ(rig.doc.connection().pollState, PollState::Idle);
        rig.tick();
        EXPECT_EQ(rig.doc.connection().pollState, PollState::DownloadAuto) << "due at once";

        // The next record of the instrument (every 600 s) comes as it falls due.
        rig.tickUntil([&] { return rig.doc.records.size() == 3; }, 1500);
        // Comparing with the instrument's own list shows that the early download neither lost a
        // record nor stored one twice.
        EXPECT_EQ(rig.doc.records.size(), rig.instrument().records().size());
        EXPECT_EQ(rig.doc.records.size(), 3u);
    }
}

// A manual download that finds nothing new must say so, and which message it gives depends on
// whether the project holds records and whether automatic download is on.
TEST(PollingLoop, ManualDownloadMessages) {
    struct Case {
        std::size_t history;
        bool downloadFirst;
        int autoDownload;
        int message;
    };
    const Case cases[] = {
        {0, false, 0, 10125},  // nothing recorded, nothing in the project
        {3, true, 1, 10124},   // all downloaded, automatic download on
        {3, true, 0, 10118},   // all downloaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        sim::InstrumentOptions o = quickInstrument();
        o.history = c.history;
        ConnectionRig rig({o});
        rig.openProject();
        ASSERT_TRUE(rig.connect());
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        if (c.downloadFirst) {
            rig.connection.RequestDownload(true);
            rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
            ASSERT_EQ(rig.doc.records.size(), c.history);
        }
        // Switched only after the first download, so that one is the manual request's work in all
        // cases.
        rig.connection.setAutoDownload(c.autoDownload != 0);
        // The setup may have left messages; the check below expects exactly the one from this
        // command.
        rig.prompts.ids.clear();
        rig.prompts.texts.clear();
        // Checks first that the command is on offer in this state, then runs it by its id instead
        // of calling RequestDownload.
        ASSERT_TRUE(commandEnabled(CmdDownload, exchangeState(rig.connection)));
        rig.connection.Run(CmdDownload);
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        ASSERT_EQ(rig.prompts.ids, std::vector<int>{c.message});
        if (c.message == 10124) {
            EXPECT_NE(rig.prompts.texts[0].find("3 records have been already downloaded."), std::string::npos);
        }
    }
}

// One waiting record is read at once, several go through records mode, so both ways are covered.
// The second request finds nothing new and must leave the count as it is.
TEST(PollingLoop, ManualDownloadBringsEveryWaitingRecordOnce) {
    for (const std::size_t history : {std::size_t(1), std::size_t(7)}) {
        SCOPED_TRACE(history);
        sim::InstrumentOptions o = quickInstrument();
        o.history = history;
        ConnectionRig rig({o});
        rig.openProject();
        ASSERT_TRUE(rig.connect());
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        rig.connection.RequestDownload(true);
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        EXPECT_EQ(rig.doc.records.size(), history);
        rig.connection.RequestDownload(true);
        rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle; });
        EXPECT_EQ(rig.doc.records.size(), history);
        // A fresh document reads the file back: a record appended twice or not written would show
        // here even if the one in memory is right.
        CProjectDoc reloaded;
        ASSERT_EQ(reloaded.load(rig.doc.path()), FileOk);
        EXPECT_EQ(reloaded.records.size(), history);
    }
}

// Refusing leaves the connection as it was; agreeing closes the port and clears the state of the
// instrument.
TEST(PollingLoop, DisconnectInManualModeAsksFirst) {
    ConnectionRig rig;
    rig.openProject();
    ASSERT_TRUE(rig.connect());
    // One answer is queued, for the first call. The second call finds none and gets the default,
    // Yes.
    rig.prompts.answers = {AnswerNo};
    EXPECT_FALSE(rig.connection.DisconnectDevice(true));
    EXPECT_EQ(rig.prompts.ids, std::vector<int>{10117});
    EXPECT_TRUE(rig.doc.connection().online);
    EXPECT_TRUE(rig.connection.portOpen());
    EXPECT_TRUE(rig.connection.DisconnectDevice(true));
    EXPECT_FALSE(rig.doc.connection().online);
    EXPECT_FALSE(rig.doc.connection().synchronized);
    EXPECT_FALSE(rig.connection.portOpen());
    // The identity goes with the connection, so a closed one does not show the last instrument's
    // id.
    EXPECT_EQ(rig.doc.connection().deviceId[0], '\0');
    EXPECT_EQ(rig.frame.calls.back(), "OFF-LINE");
}

}  // namespace
}  // namespace vrx::test::loop
