// vrxtool download: brings an instrument's new records into a project file with the desktop
// program's own polling loop - connect, identify, synchronize, download - and prints what came.
// With --watch it stays connected and downloads every record as it falls due (a field PC, a
// systemd service) until SIGTERM or SIGINT; the project file is whole after every record.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/line_trace.h"
#include "cli/link_arguments.h"
#include "cli/publishing.h"
#include "cli/terminal_asker.h"
#include "cli/voice.h"
#include "connection/connection.h"
#include "connection/download_summary.h"
#include "connection/headless_driver.h"
#include "connection/headless_surface.h"
#include "connection/serial_devices.h"
#include "connection/traced_device.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "project/database_lookup.h"
#include "project/document.h"
#include "refdb/chambers_db.h"
#include "refdb/net_list.h"
#include "refdb/sensors_db.h"

namespace vrx::cli {
namespace {

constexpr std::uint64_t kSettleLimitMs = 15 * 60 * 1000;  // link search, identification, synchronization
constexpr std::uint64_t kDownloadLimitMs = 6 * 60 * 60 * 1000;  // 10000 records at 9600 baud, with room
constexpr std::uint64_t kReconnectPauseMs = 60 * 1000;

volatile std::sig_atomic_t stopRequested = 0;
extern "C" void requestStop(int) { stopRequested = 1; }

struct DownloadOptions {
    LinkArguments instrument;
    std::string project;
    std::string prefer = "ask";
    bool watch = false;
    std::optional<std::string> store;  // --store URL; without it Store/Url of the settings
    std::string confirm;               // --confirm-records; without it Connect/ConfirmRecords of the settings
};

std::optional<RecordConfirmation> parseConfirmation(const std::string& word) {
    if (word == "auto") return RecordConfirmation::Auto;
    if (word == "on") return RecordConfirmation::On;
    if (word == "off") return RecordConfirmation::Off;
    return std::nullopt;
}

// The frame of a program without a window: nothing to paint.
class NoFrame final : public FrameServices {};

void printSummary(const CProjectDoc& doc, std::size_t countBefore, const RecordTime& lastBefore) {
    for (const std::string& line : SummaryLines(SummarizeDownload(doc, countBefore, lastBefore)))
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

const char* driveProblem(DriveEnd end) {
    switch (end) {
    case DriveEnd::Disconnected: return "the connection ended";
    case DriveEnd::TimedOut: return "the instrument did not finish in time";
    case DriveEnd::Stopped: return "stopped";
    default: return "";
    }
}

int runDownload(Workspace& workspace, const DownloadOptions& options) {
    const auto preference = ParseSyncPreference(options.prefer);
    if (!preference) return fail("--prefer takes pc, instrument or ask", 2);
    const std::optional<RecordConfirmation> confirmation =
        options.confirm.empty() ? ReadRecordConfirmation(workspace.settings()) : parseConfirmation(options.confirm);
    if (!confirmation) return fail("--confirm-records takes auto, on or off", 2);

    CSensorsDb& sensors = workspace.sensors();
    CChambersDb& chambers = workspace.chambers();
    CProjectDoc& doc = workspace.document();
    std::string path, error;
    if (!resolveLinkArguments(options.instrument, workspace.devices(), path, doc.selection, error)) return fail(error, 2);
    // A new project of this name is made; the synchronization fills it from the instrument or sends it there.
    bool created = false;
    if (Done opened = workspace.OpenOrCreateProject(options.project, created); !opened) return fail(opened.problem());
    // Every record stored is published too; what the store lacks from earlier goes first.
    AutoPublisher* publisher = startPublishing(workspace, options.store);
    if (publisher) publisher->CatchUp(doc);

    Clock& time = clock();
    TracedPort port(path, lineTrace(), capture());
    NoFrame frame;
    // Only the named instrument: the network list is not offered for choosing.
    const std::vector<NetDevice> none;
    // Each difference for the preferred side, or put to the person at the terminal as vrxtool sync does.
    InputLines input;
    PreferenceAsker forSide(*preference);
    TerminalAsker person(input);
    SyncAsker& asker = *preference == SyncPreference::Ask ? static_cast<SyncAsker&>(person) : forSide;
    CConnection connection(doc, ConnectionSeams{.clock = time,
                                                .prompts = prompts(),
                                                .frame = frame,
                                                .device = port.device(),
                                                .sensors = sensors,
                                                .chambers = chambers,
                                                .devices = none,
                                                .choiceSurface = [&] {
                                                    return std::make_unique<HeadlessSurface>(time, asker, kSyncTickMs,
                                                                                             &stopRequested);
                                                }});

    connection.setRecordConfirmation(*confirmation);

    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    HeadlessDriver driver(connection, time, &stopRequested);

    const std::size_t countBefore = doc.records.size();
    const RecordTime lastBefore = doc.lastTime;
    auto settle = [&] {
        connection.ConnectDevice();
        if (!connection.portOpen()) return DriveEnd::Disconnected;
        return driver.RunUntil([&] { return SettledOnline(doc); }, kSettleLimitMs);
    };

    if (!options.watch) {
        DriveEnd end = settle();
        if (end == DriveEnd::Done) {
            connection.RequestDownload(true);
            end = driver.RunUntil([&] { return SettledOnline(doc) && doc.connection().pollTicks == 0; },
                                  kDownloadLimitMs);
        }
        connection.DisconnectDevice(false);
        printSummary(doc, countBefore, lastBefore);
        finishPublishing(publisher, doc);
        // The loop has said which device disappeared.
        if (connection.deviceLost()) return 1;
        if (end != DriveEnd::Done) return fail(std::string("download not finished: ") + driveProblem(end));
        return 0;
    }

    std::size_t reported = countBefore;
    RecordTime reportedLast = lastBefore;
    WatchHooks hooks;
    hooks.onRecords = [&] {
        printSummary(doc, reported, reportedLast);
        reported = doc.records.size();
        reportedLast = doc.lastTime;
    };
    // A device that went away is waited for where it was, or under its stable name on a new node.
    std::string device = path;
    std::string stable = StableDeviceName(path);
    hooks.onLost = [&] {
        if (connection.deviceLost()) say("waiting for " + device + " to come back");
        else say("connection lost; trying again in a minute");
        if (publisher) publisher->CatchUpIfBehind(doc);
    };
    hooks.deviceBack = [&] {
        const std::string back = ReturnedDevice(device, stable);
        if (back.empty()) return false;
        if (back != device) port.SetDevicePath(back);
        device = back;
        if (stable.empty()) stable = StableDeviceName(device);
        say(device + " is back; connecting");
        return true;
    };
    Watch(connection, driver, hooks, kReconnectPauseMs, ~std::uint64_t(0));
    connection.DisconnectDevice(false);
    if (doc.records.size() > reported) printSummary(doc, reported, reportedLast);
    finishPublishing(publisher, doc);
    return 0;
}

}  // namespace

void addDownloadCommand(CLI::App& app) {
    auto options = std::make_shared<DownloadOptions>();
    CLI::App* cmd = app.add_subcommand("download", "bring an instrument's new records into a project");
    // The polling loop runs its own link search: no --search-ticks here.
    addLinkOptions(*cmd, options->instrument, false);
    cmd->add_option("--project", options->project, "the project that receives the records")->required();
    cmd->add_option("--prefer", options->prefer, "the side that wins a difference: pc, instrument or ask (ask)");
    cmd->add_flag("--watch", options->watch, "stay connected and download each record as it falls due");
    cmd->add_option("--confirm-records", options->confirm,
                    "store a record only when two reads of it agree: auto (over the radio modem, and once the line "
                    "has spoiled a record line), on or off (default: ConfirmRecords in section Connect of the "
                    "settings, else auto)")
        ->check(CLI::IsMember({"auto", "on", "off"}));
    cmd->add_option("--store", options->store,
                    "publish every record to this record store too (sqlite:FILE or postgresql://...; \"\" for none; "
                    "default: Url in section Store of the settings)");
    // The synchronization may add to the databases and save them: an unreadable one is refused.
    setAction(cmd, [options](Workspace& workspace) { return runDownload(workspace, *options); }, ProgramKind::Exchange,
              DataFolder::Write);
    setFiles(cmd, Files::Capture);
}

}  // namespace vrx::cli
