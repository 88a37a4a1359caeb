// vrxtool probe: connects to one instrument on a serial device, as the desktop program would, and
// shows what it holds - identification with the program's warnings, mode, clock, project settings,
// chambers, sensors, record count and one decoded status line. For a person, or --json for scripts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "commands/command_identification.h"
#include "commands/command_keywords.h"
#include "commands/device_commands.h"
#include "cli/link_arguments.h"
#include "commands/reply_parsing.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "platform/c_number.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/strings.h"
#include "project/document.h"
#include "records/record_cells.h"
#include "project/validity.h"
#include "project/value_texts.h"

namespace vrx::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kForeignInstrumentText = 10065;
constexpr int kNewerFirmwareText = 10068;

struct ProbeOptions {
    LinkArguments instrument;
    bool json = false;
};

int usageError(const std::string& what) {
    std::fprintf(stderr, "vrxtool probe: %s\n", what.c_str());
    return 2;
}

std::string versionText(std::uint32_t v) {
    return cformat("%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::string dateTimeText(const CalendarTime& t) {
    return cformat("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string recordTimeText(const RecordTime& t) {
    return cformat("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool plausible(const CalendarTime& t) {
    return t.year >= 1900 && t.year <= 2099 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

std::time_t asLocalTime(const CalendarTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The instrument's texts are 8-bit Windows-1252; JSON and the terminal want UTF-8.
template <std::size_t N>
std::string utf8(const char (&field)[N]) {
    return cp1252ToUtf8(fieldText(field));
}

template <std::size_t N>
std::string keywordOf(const std::array<std::string_view, N>& keywords, int value) {
    return value >= 0 && std::size_t(value) < N ? std::string(keywords[std::size_t(value)]) : cformat("%d", value);
}

Json moduleJson(const ModuleInfo& m) {
    return Json{{"name", utf8(m.name)}, {"id", utf8(m.id)}, {"firmware", versionText(m.version)}};
}

Json chamberJson(int chamber, const ChamberDef& c, const ProjectParams& p) {
    Json slot = p.ltInput[chamber] < kUserInputs ? Json(cformat("S%d", p.ltInput[chamber] + 1)) : Json(nullptr);
    return Json{{"chamber", chamber + 1},   {"name", utf8(c.name)},         {"kind", keywordOf(kChamberKindKeywords, c.kind)},
                {"square", c.square},       {"tOpen", c.tOpen},       {"tClose", c.tClose},
                {"flowMin", c.flowMin},     {"flowMax", c.flowMax},   {"tau", c.tau},
                {"cover", p.cover[chamber]}, {"dfuRes", c.dfuRes},    {"ltInput", slot}};
}

Json sensorJson(int slot, const SensorDef& s) {
    return Json{{"slot", cformat("S%d", slot + 1)},
                {"id", utf8(s.id)},
                {"description", utf8(s.description)},
                {"units", utf8(s.units)},
                {"decimals", s.decimals},
                {"minimum", s.minimum},
                {"maximum", s.maximum},
                {"mode", keywordOf(kSensorModeKeywords, s.mode)},
                {"maxVolts", s.maxVolts},
                {"coef", s.coef}};
}

// Asks everything the instrument holds; names what went unanswered.
class Probe {
public:
    Probe(CDeviceCommands& commands, CProjectDoc& doc) : commands_(commands), doc_(doc) {}

    Json run() {
        Json out;
        identify(out);
        int mode = 0;
        out["mode"] = ask("mode", commands_.GetMode(mode)) ? Json(keywordOf(kOperatingModeKeywords, mode)) : Json();
        clockSection(out);
        projectSection(out);
        chambersSection(out);
        sensorsSection(out);
        int count = 0;
        out["records"] = ask("record count", commands_.HeldRecordCount(count)) ? Json(count) : Json();
        statusSection(out);
        return out;
    }

    const std::vector<std::string>& unanswered() const { return unanswered_; }

private:
    bool ask(const char* what, bool answered) {
        if (!answered) unanswered_.push_back(what);
        return answered;
    }

    void identify(Json& out) {
        commands_.SetMonitor(0);  // no unasked status lines between the replies
        char info[kReplyBufferSize];
        InstrumentIdentity identity;
        if (!ask("identification", commands_.GetInfo(info, sizeof info) && ParseInstrumentInfo(info, identity))) {
            out["controller"] = nullptr;
            return;
        }
        doc_.deviceVersion = identity.controller.version;  // chooses the chamber line form
        out["controller"] = moduleJson(identity.controller);
        out["rth"] = identity.rthFitted ? moduleJson(identity.rth) : Json();
        Json warnings = Json::array();
        if (IsForeignController(identity.controller)) warnings.push_back(LoadText(kForeignInstrumentText));
        if (IsNewerFirmware(identity.controller.version)) warnings.push_back(LoadText(kNewerFirmwareText));
        out["warnings"] = warnings;
    }

    void clockSection(Json& out) {
        CalendarTime t;
        if (!ask("clock", commands_.GetClock(t))) {
            out["clock"] = nullptr;
            return;
        }
        Json clock{{"instrument", dateTimeText(t)}, {"plausible", plausible(t)}};
        clock["offsetSeconds"] = plausible(t) ? Json(long(vrx::clock().Now() - asLocalTime(t))) : Json();
        out["clock"] = clock;
    }

    void projectSection(Json& out) {
        Json project;
        char name[32];
        project["name"] = ask("project name", commands_.GetProjectId(name)) ? Json(utf8(name)) : Json();
        RecordTime configured{};
        project["configTime"] =
            ask("configuration time", commands_.GetConfigTime(configured)) ? Json(recordTimeText(configured)) : Json();
        int first = 0, interval = 0;
        project["interval"] = ask("interval", commands_.GetPeriod(0, first, interval)) ? Json(interval) : Json();
        project["exactTime"] = ask("exact time", commands_.GetExactTime(params_)) ? Json(params_.exactTime != 0) : Json();
        out["project"] = project;
    }

    void chambersSection(Json& out) {
        Json chambers = Json::array();
        for (int c = 0; c < kChambers; ++c) {
            ChamberDef def{};
            bool read = commands_.ReadChamber(def, c, params_);
            chambers.push_back(ask("chamber", read) ? chamberJson(c, def, params_) : Json{{"chamber", c + 1}});
        }
        out["chambers"] = chambers;
    }

    void sensorsSection(Json& out) {
        Json sensors = Json::array();
        for (int slot = 0; slot < kSlots; ++slot) {
            SensorDef s{};
            bool read = commands_.ReadSensor(s, slot);
            sensors.push_back(ask("sensor", read) ? sensorJson(slot, s) : Json{{"slot", cformat("S%d", slot + 1)}});
        }
        out["sensors"] = sensors;
    }

    void statusSection(Json& out) {
        if (!ask("status line", commands_.GetData(1))) {
            out["status"] = nullptr;
            return;
        }
        const DeviceStatus& s = doc_.status;
        const std::int32_t* pump = flagAddress(doc_.current, FlagPump);
        Json alarms = Json::array();
        for (int category = 0; category < kAlarmCategories; ++category) {
            if (!alarmActive(doc_.current, category, &s)) continue;
            alarms.push_back(Json{{"category", alarmCategoryText(category)}, {"state", alarmText(doc_.current, category)}});
        }
        out["status"] = Json{{"time", recordTimeText(doc_.current.time)},
                             {"mode", keywordOf(kOperatingModeKeywords, s.mode)},
                             {"activeChamber", s.activeChamber + 1},
                             {"chamberState", keywordOf(kChamberStateKeywords, s.chamberState)},
                             {"pump", pump != nullptr && *pump != 0},
                             {"gaInfo", utf8(s.gaInfo)},
                             {"alarms", alarms}};
    }

    CDeviceCommands& commands_;
    CProjectDoc& doc_;
    ProjectParams params_{};
    std::vector<std::string> unanswered_;
};

// ---- the person's form ----

std::string text(const Json& value) {
    if (value.is_null()) return "(no answer)";
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
    return value.dump();
}

void printModule(const char* role, const Json& m) {
    if (m.is_null()) return;
    std::printf("%-12s %s, ID \"%s\", firmware %s\n", role, text(m["name"]).c_str(), text(m["id"]).c_str(),
                text(m["firmware"]).c_str());
}

void printReport(const Json& r, const std::string& device) {
    std::printf("Instrument on %s\n", device.c_str());
    if (r["controller"].is_null()) std::printf("%-12s (no answer)\n", "Controller");
    printModule("Controller", r["controller"]);
    printModule("RTH unit", r.value("rth", Json()));
    for (const auto& w : r.value("warnings", Json::array())) std::printf("Warning: %s\n", text(w).c_str());
    std::printf("%-12s %s\n", "Mode", text(r["mode"]).c_str());
    const Json& clock = r["clock"];
    if (clock.is_null()) {
        std::printf("%-12s (no answer)\n", "Clock");
    } else if (clock["offsetSeconds"].is_null()) {
        std::printf("%-12s %s (not a valid time)\n", "Clock", text(clock["instrument"]).c_str());
    } else {
        std::printf("%-12s %s, PC minus instrument %ld s\n", "Clock", text(clock["instrument"]).c_str(),
                    clock["offsetSeconds"].get<long>());
    }
    const Json& p = r["project"];
    std::printf("%-12s \"%s\", configured %s, interval %s s, exact time %s\n", "Project", text(p["name"]).c_str(),
                text(p["configTime"]).c_str(), text(p["interval"]).c_str(), text(p["exactTime"]).c_str());

    std::printf("Chambers\n");
    for (const auto& c : r["chambers"]) {
        if (!c.contains("name")) {
            std::printf("  %d  (no answer)\n", c["chamber"].get<int>());
            continue;
        }
        std::printf("  %d  \"%s\" %s, area %.4f m2, open %s s, closed %s s, flow %.2f-%.2f, tau %.5e, cover %.2f, "
                    "coefficient %.3f, LT-LC %s\n",
                    c["chamber"].get<int>(), text(c["name"]).c_str(), text(c["kind"]).c_str(), c["square"].get<double>(),
                    text(c["tOpen"]).c_str(), text(c["tClose"]).c_str(), c["flowMin"].get<double>(),
                    c["flowMax"].get<double>(), c["tau"].get<double>(), c["cover"].get<double>(),
                    c["dfuRes"].get<double>(), c["ltInput"].is_null() ? "none" : text(c["ltInput"]).c_str());
    }
    std::printf("Sensors\n");
    for (const auto& s : r["sensors"]) {
        if (!s.contains("id")) {
            std::printf("  %-4s (no answer)\n", text(s["slot"]).c_str());
        } else if (s["id"].get<std::string>().empty()) {
            std::printf("  %-4s -\n", text(s["slot"]).c_str());
        } else {
            const int decimals = s["decimals"].get<int>();
            std::printf("  %-4s \"%s\" %s [%s], %d decimals, %.*f to %.*f, %s, %.3f V\n", text(s["slot"]).c_str(),
                        text(s["id"]).c_str(), text(s["description"]).c_str(), text(s["units"]).c_str(), decimals,
                        decimals, s["minimum"].get<double>(), decimals, s["maximum"].get<double>(),
                        text(s["mode"]).c_str(), s["maxVolts"].get<double>());
        }
    }
    std::printf("%-12s %s\n", "Records", text(r["records"]).c_str());
    const Json& st = r["status"];
    if (st.is_null()) {
        std::printf("%-12s (no answer)\n", "Status");
        return;
    }
    std::string alarms;
    for (const auto& a : st["alarms"]) {
        if (!alarms.empty()) alarms += ", ";
        alarms += text(a["category"]);
        if (!a["state"].get<std::string>().empty()) alarms += " (" + text(a["state"]) + ")";
    }
    std::printf("%-12s %s: mode %s, chamber %s %s, pump %s, alarms: %s\n", "Status", text(st["time"]).c_str(),
                text(st["mode"]).c_str(), text(st["activeChamber"]).c_str(), text(st["chamberState"]).c_str(),
                text(st["pump"]).c_str(), alarms.empty() ? "none" : alarms.c_str());
}

double secondsSince(std::uint64_t startMs) { return double(clock().TickMs() - startMs) / 1000.0; }

int runProbe(const ProbeOptions& options) {
    CProjectDoc doc;
    InstrumentSelection& selection = doc.selection;
    std::string path, error;
    if (!resolveLinkArguments(options.instrument, path, selection, error)) return usageError(error);
    const bool addressed = !options.instrument.address.empty();

    CSerialPort port(path);
    CPacketLink link(port, selection);
    if (!link.OpenLink(1)) {
        std::fprintf(stderr, "vrxtool probe: cannot open %s: %s\n", path.c_str(), std::strerror(link.openError()));
        return 1;
    }
    CDeviceCommands commands(link, doc);
    const std::uint64_t startMs = clock().TickMs();
    if (addressed) {
        // A modem that ends its answers with CR never reports a complete connect; the wake decides.
        link.RadioConnect();
    }
    char reply[kReplyBufferSize];
    if (!link.RadioWake()) {
        std::fprintf(stderr, "vrxtool probe: no answer from the instrument on %s (waited %.1f s)\n", path.c_str(),
                     secondsSince(startMs));
        link.CloseLink();
        return 1;
    }
    if (addressed) {
        while (link.RecvPacket(reply) && std::strncmp(reply, "OK", 2) == 0) {
            // the modem's further answers
        }
    }

    Probe probe(commands, doc);
    Json report{{"device", path}};
    report.update(probe.run());
    link.CloseLink();
    if (report["controller"].is_null()) {
        std::fprintf(stderr, "vrxtool probe: the instrument on %s woke but did not identify itself (waited %.1f s)\n",
                     path.c_str(), secondsSince(startMs));
        return 1;
    }
    if (options.json) std::printf("%s\n", report.dump(2).c_str());
    else printReport(report, path);
    if (!probe.unanswered().empty()) {
        std::string what;
        for (const auto& w : probe.unanswered()) what += (what.empty() ? "" : ", ") + w;
        std::fprintf(stderr, "vrxtool probe: no answer from %s to: %s\n", path.c_str(), what.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

void addProbeCommand(CLI::App& app) {
    auto options = std::make_shared<ProbeOptions>();
    CLI::App* probe = app.add_subcommand("probe", "connect to an instrument and show what it holds");
    probe->add_option("--port", options->instrument.port, "serial device path, or port number n for /dev/ttyS(n-1)")
        ->required();
    probe->add_option("--name", options->instrument.name, "instrument name for the address prefix (radio network)");
    probe->add_option("--address", options->instrument.address,
                      "radio address in hexadecimal; connects the radio modem first");
    probe->add_flag("--json", options->json, "one JSON document for scripts");
    setAction(probe, [options] { return runProbe(*options); });
}

}  // namespace vrx::cli
