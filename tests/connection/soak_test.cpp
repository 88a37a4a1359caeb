// Days of unattended collection on the fake clock, against a simulated instrument on a bad line:
// noise, lost replies, silences, bytes lost and spoiled, a cable pulled out and plugged back in, and
// the instrument's clock set forward and back. Afterwards every record the instrument took is in the
// project file exactly once, with the values it measured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/calendar.h"
#include "connection/headless_driver.h"
#include "connection/headless_surface.h"
#include "connection_fixture.h"
#include "record_audit.h"
#include "platform/data_dir.h"
#include "platform/settings.h"

namespace vrx::test::loop {
namespace {

constexpr unsigned kInterval = 900;
constexpr std::uint64_t kDays = 7;
constexpr std::uint64_t kDayMs = 24ull * 3600 * 1000;

std::vector<std::time_t> projectTimes(const CProjectDoc& doc) {
    std::vector<std::time_t> times;
    for (const DataRecord& r : doc.records) times.push_back(LocalSeconds(r.time));
    return times;
}

TEST(Soak, DaysOnABadLineLoseAndDoubleNothing) {
    sim::InstrumentOptions o = quickInstrument();
    o.interval = kInterval;
    o.history = 20;
    o.name = "unit-a1";  // behind the radio modem, where noise comes from
    o.address = 26;
    o.clockJumps = {{2 * 86400, 86400}, {2 * 86400 + 1500, -86400},  // a day ahead for 25 minutes
                    {4 * 86400 + 100, -3600},                        // an hour back
                    {5 * 86400 + 7300, -600}};                       // ten minutes back
    sim::FaultOptions faults;
    faults.noiseBytes = 2;
    faults.dropProbability = 0.03;
    faults.silenceMs = 40000;         // deaf for 40 s ...
    faults.silenceEveryLines = 700;   // ... now and then
    faults.pullAfterLines = 1500;     // and the cable comes out (every new line end pulls again)
    faults.byteDropRate = 0.0002;     // one byte in 5000 lost ...
    faults.byteFlipRate = 0.0002;     // ... and one spoiled
    faults.seed = 7;

    ScopedDataDir data;
    ScopedFakeClock clock{localMidnight()};
    ScriptedPrompts prompts;
    sim::RadioModem modem({o});
    modem.instrument(0).Handle("mode;START");
    TappedDevice device(modem, faults);
    CSensorsDb sensors{dataPath(kSensorsFileName)};
    CChambersDb chambers{dataPath(kChambersFileName)};
    const std::vector<NetDevice> none;
    RecordingFrame frame;
    CProjectDoc doc{nullptr, ProjectHome{dataDir(), &settings()}};
    std::strcpy(doc.selection.deviceName, "unit-a1");
    doc.selection.deviceAddress = 26;
    doc.setPath(*CProjectDoc::projectPath(dataDir(), "Field 1"));
    ASSERT_EQ(doc.save(), FileOk);
    CConnection connection(doc, ConnectionSeams{.clock = clock.fake,
                                                .prompts = prompts,
                                                .frame = frame,
                                                .device = device,
                                                .sensors = sensors,
                                                .chambers = chambers,
                                                .devices = none,
                                                .choiceSurface = [&] {
                                                    return SurfaceFor(clock.fake, SyncPreference::Instrument);
                                                }});
    HeadlessDriver driver(connection, clock.fake);

    int losses = 0, pulls = 0;
    WatchHooks hooks;
    hooks.onLost = [&] {
        ++losses;
        // Whoever finds the cable out plugs it back in before the next try.
        if (device.pulled()) {
            device.Plug();
            ++pulls;
        }
    };
    // Pull once by hand, too, in the middle of whatever the loop is doing.
    hooks.onRecords = [&] {
        if (doc.records.size() == 100) device.Pull();
    };
    EXPECT_EQ(Watch(connection, driver, hooks, 60000, kDays * kDayMs), DriveEnd::TimedOut);

    // Whatever came due before the end and was not fetched yet comes with one more download.
    connection.setAutoDownload(false);
    connection.DisconnectDevice(false);
    device.Plug();
    connection.ConnectDevice();
    ASSERT_EQ(driver.RunUntil([&] { return SettledOnline(doc); }, 30 * 60 * 1000), DriveEnd::Done);
    modem.instrument(0).Handle("mode;STOP");
    // A record no two reads gave alike is asked for again by the next download.
    for (int download = 0; download < 4 && !test::auditRecords(doc, modem.instrument(0)).exact(); ++download) {
        connection.RequestDownload(true);
        ASSERT_EQ(driver.RunUntil([&] { return SettledOnline(doc) && doc.connection().pollTicks == 0; }, 30 * 60 * 1000),
                  DriveEnd::Done);
    }

    const test::RecordAudit audit = test::auditRecords(doc, modem.instrument(0));
    std::printf("%s\n", audit.row("soak, 7 days").c_str());
    ASSERT_GT(audit.expected, kDays * 24 * 3600 / kInterval);
    EXPECT_TRUE(audit.exact()) << audit.row("soak");
    std::vector<std::time_t> taken;
    for (const auto& m : modem.instrument(0).records()) taken.push_back(m.time);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(projectTimes(doc), taken) << "in time order";
    CProjectDoc reloaded;
    ASSERT_EQ(reloaded.load(doc.path()), FileOk);
    EXPECT_TRUE(test::auditRecords(reloaded, modem.instrument(0)).exact());
    EXPECT_EQ(projectTimes(reloaded), taken);
    EXPECT_GE(losses, 3);
    EXPECT_GE(pulls, 3);
    EXPECT_GE(prompts.count(13108), 3) << "every clock jump told";
    // Told every time the line gave out, once for each pulled cable, of the clock and of records not
    // confirmed; never about a file.
    for (int id : prompts.ids)
        EXPECT_TRUE(id == 10029 || id == 10110 || id == 13105 || id == 13106 || id == 13108 || id == 13109 || id == 10030 ||
                    id == 10118 || id == 10125 || id == 10066)
            << id;
    EXPECT_EQ(prompts.count(13106), pulls);
}

}  // namespace
}  // namespace vrx::test::loop
