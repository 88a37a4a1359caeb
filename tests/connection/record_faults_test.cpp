// Every record home exactly once, with the values the instrument measured, under the faults that
// used to lose, double or spoil records: the instrument's clock set forward and back during a watch,
// bytes lost or spoiled on their way to the PC, and measurement intervals whose pump never stops.
// Each trial watches on the fake clock, then brings what is left with one more download, and
// compares the project with the simulator's own list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "connection/connection_writer.h"
#include "connection/download_summary.h"
#include "connection/headless_driver.h"
#include "connection_fixture.h"
#include "record_audit.h"

namespace vrx::test::loop {
namespace {

constexpr std::uint64_t kHourMs = 3600ull * 1000;

struct Trial {
    std::string name;
    unsigned interval = 600;
    std::vector<sim::ClockJump> jumps;
    double dropBytes = 0, flipBytes = 0;
    bool radio = false;  // behind the radio modem: the records are confirmed
    std::uint64_t watchMs = 24 * kHourMs;
    RecordConfirmation confirmation = RecordConfirmation::Auto;
};

struct Outcome {
    RecordAudit audit;
    std::vector<int> messages;
    std::vector<std::string> texts;
    std::size_t afterWatch = 0;  // records in the project when the watch ended
};

Outcome runTrial(const Trial& t) {
    sim::InstrumentOptions o = quickInstrument();
    o.interval = t.interval;
    o.history = 12;
    o.clockJumps = t.jumps;
    if (t.radio) {
        o.name = "unit-a1";
        o.address = 26;
    }
    sim::FaultOptions faults;
    faults.byteDropRate = t.dropBytes;
    faults.byteFlipRate = t.flipBytes;
    faults.seed = 11;
    ConnectionRig rig({o}, faults);
    if (t.radio) {
        std::strcpy(rig.doc.selection.deviceName, "unit-a1");
        rig.doc.selection.deviceAddress = 26;
    }
    rig.openProject();
    rig.connection.setRecordConfirmation(t.confirmation);
    rig.instrument().Handle("mode;START");
    HeadlessDriver driver(rig.connection, rig.clock.fake);
    WatchHooks hooks;
    hooks.onLost = [&] {
        if (rig.device.pulled()) rig.device.Plug();
    };
    Watch(rig.connection, driver, hooks, 60000, t.watchMs);
    const std::size_t afterWatch = rig.doc.records.size();

    // What fell due and was not fetched yet comes with the next downloads, as a user would start them.
    rig.connection.setAutoDownload(false);
    rig.connection.DisconnectDevice(false);
    rig.instrument().Handle("mode;STOP");
    rig.connection.ConnectDevice();
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (driver.RunUntil([&] { return SettledOnline(rig.doc); }, 30 * 60 * 1000) != DriveEnd::Done) {
            rig.connection.ConnectDevice();
            continue;
        }
        rig.connection.RequestDownload(true);
        driver.RunUntil([&] { return SettledOnline(rig.doc) && rig.doc.connection().pollTicks == 0; }, 3 * kHourMs);
        if (auditRecords(rig.doc, rig.instrument()).exact()) break;
    }
    Outcome out{auditRecords(rig.doc, rig.instrument()), rig.prompts.ids, rig.prompts.texts, afterWatch};
    CProjectDoc reloaded;
    EXPECT_EQ(reloaded.load(rig.doc.path()), FileOk);
    const RecordAudit fromFile = auditRecords(reloaded, rig.instrument());
    EXPECT_EQ(fromFile.row(t.name), out.audit.row(t.name)) << "the file holds what the document holds";
    std::printf("%s\n", out.audit.row(t.name).c_str());
    return out;
}

int countOf(const std::vector<int>& ids, int id) { return int(std::count(ids.begin(), ids.end(), id)); }

// The instrument's clock set forward a day for a while and back (the records of that while were the
// project's newest, and later downloads asked from the future), or set back by an hour or ten minutes
// (the records taken again are older than the project's last): the watch keeps up, each record comes
// once, and the user is told that the clock jumped.
TEST(RecordFaults, ClockJumpsDuringAWatch) {
    const Trial trials[] = {
        {"clock a day forward and back", 600, {{3 * 3600 + 300, 86400}, {3 * 3600 + 1500, -86400}}},
        {"clock an hour back", 600, {{3 * 3600 + 30, -3600}}},
        {"clock ten minutes back", 600, {{3 * 3600 + 30, -600}}},
        {"clock back, then forward again", 600, {{2 * 3600 + 30, -1800}, {5 * 3600, 3600}}},
    };
    for (const Trial& t : trials) {
        SCOPED_TRACE(t.name);
        const Outcome out = runTrial(t);
        EXPECT_TRUE(out.audit.exact()) << out.audit.row(t.name);
        EXPECT_GE(out.afterWatch + 2, out.audit.expected) << "the watch downloaded as it went";
        EXPECT_GE(countOf(out.messages, 13108), 1) << "told that the clock jumped";
        // The clock question comes with the next connection, when the clock stayed away from the PC's.
        for (int id : out.messages) EXPECT_TRUE(id == 13108 || id == 10030 || id == 10118 || id == 10066) << id;
    }
}

// Bytes lost or spoiled on the way to the PC, over a day of records behind the radio modem: every
// record is confirmed by two reads alike, none is stored with a wrong value, none is lost.
TEST(RecordFaults, LostAndSpoiledBytesOverADay) {
    const Trial trials[] = {
        {"0.01 % of bytes lost", 600, {}, 0.0001, 0, true},
        {"0.03 % of bytes lost", 600, {}, 0.0003, 0, true},
        {"0.01 % of bytes spoiled", 600, {}, 0, 0.0001, true},
        {"0.03 % of bytes spoiled", 600, {}, 0, 0.0003, true},
        {"0.015 % lost and 0.015 % spoiled", 600, {}, 0.00015, 0.00015, true},
    };
    for (const Trial& t : trials) {
        SCOPED_TRACE(t.name);
        const Outcome out = runTrial(t);
        EXPECT_TRUE(out.audit.exact()) << out.audit.row(t.name);
    }
}

// At 0.1 % a record line of some 850 bytes comes whole less than half the time, and now and then two
// reads lose the same byte: against the same line trusted as it comes, confirmation keeps nine wrong
// records in ten out, never doubles one, and every record it could not confirm in the downloads
// that followed is told with its time (it stays in the instrument, asked for again).
TEST(RecordFaults, ALineThatSpoilsOneByteInAThousand) {
    const Trial trials[] = {
        {"0.1 % of bytes lost", 600, {}, 0.001, 0, true},
        {"0.05 % lost and 0.05 % spoiled", 600, {}, 0.0005, 0.0005, true},
    };
    for (const Trial& confirmed : trials) {
        SCOPED_TRACE(confirmed.name);
        Trial trusted = confirmed;
        trusted.name += ", not confirmed";
        trusted.confirmation = RecordConfirmation::Off;
        const Outcome off = runTrial(trusted);
        const Outcome on = runTrial(confirmed);
        EXPECT_EQ(on.audit.doubled, 0u);
        EXPECT_GE(off.audit.wrong, 10u) << "the line spoils records that still read as records";
        EXPECT_LE(on.audit.wrong * 10, off.audit.wrong) << on.audit.row(confirmed.name);
        for (const RecordTime& lost : on.audit.lostTimes) {
            const std::string when = RecordTimeText(lost);
            EXPECT_TRUE(std::any_of(on.texts.begin(), on.texts.end(), [&](const std::string& text) {
                return text.find("could not be read twice alike") != std::string::npos && text.find(when) != std::string::npos;
            })) << when << " lost without being told";
        }
    }
}

// Intervals shorter than the instrument's measuring cycle (three chambers of a minute each): its
// pump never stops, and the automatic download goes ahead one interval after each record, told once.
TEST(RecordFaults, ShortIntervalsWithAPumpThatNeverStops) {
    for (const unsigned interval : {10u, 30u, 60u}) {
        const Trial t{"interval " + std::to_string(interval) + " s", interval, {}, 0, 0, false, kHourMs};
        SCOPED_TRACE(t.name);
        const Outcome out = runTrial(t);
        EXPECT_TRUE(out.audit.exact()) << out.audit.row(t.name);
        EXPECT_EQ(countOf(out.messages, 13107), 1) << "the cut wait told once";
        EXPECT_GE(out.afterWatch + 2, out.audit.expected) << "the watch downloaded as it went";
    }
}

}  // namespace
}  // namespace vrx::test::loop
