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
#include "cli/connect_progress.h"
#include "cli/json_records.h"
#include "cli/voice.h"
#include "cli/line_trace.h"
#include "cli/link_arguments.h"
#include "connection/instrument_session.h"
#include "connection/serial_devices.h"
#include "platform/c_number.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/codepage.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "records/record_cells.h"
#include "project/validity.h"
#include "project/value_texts.h"

namespace vrx::cli {
namespace {

struct ProbeOptions {
    LinkArguments instrument;
    bool json = false;
};

std::string versionText(std::uint32_t v) {
    return cformat("%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::string dateTimeText(const CalendarTime& t) {
    return cformat("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The instrument's texts are 8-bit Windows-1252; JSON and the terminal want UTF-8.
std::string utf8(const std::string& field) { return cp1252ToUtf8(field); }
// Fixed-size character fields become a string through fieldText before the conversion; with this
// overload callers need not care which kind of field they pass.
template <std::size_t N>
std::string utf8(const char (&field)[N]) {
    return cp1252ToUtf8(fieldText(field));
}

Json moduleJson(const ModuleInfo& m) {
    return Json{{"name", utf8(m.name)}, {"id", utf8(m.id)}, {"firmware", versionText(m.version)}};
}

// An unanswered question becomes JSON null instead of a missing key, so scripts find the key
// either way. form may be a function or a lambda and runs only on a present value.
template <typename T, typename F>
Json orNull(const std::optional<T>& value, F&& form) {
    return value ? Json(form(*value)) : Json();
}

// The snapshot in the form that both the JSON and the person's report are made of.
Json reportJson(const ProbeSnapshot& s, const CProjectDoc& doc) {
    // Json keeps insertion order, so the order of the assignments is the order of the printed
    // document.
    Json out;
    if (s.identification) {
        const InstrumentIdentity& identity = s.identification->identity;
        out["controller"] = moduleJson(identity.controller);
        // Null means that no unit is fitted. Without an identification the rth and warnings keys
        // are absent altogether, which printReport allows for.
        out["rth"] = identity.rthFitted ? moduleJson(identity.rth) : Json();
        Json warnings = Json::array();
        for (const Problem& finding : s.identification->findings()) warnings.push_back(finding.text());
        out["warnings"] = warnings;
    } else {
        out["controller"] = nullptr;
    }
    out["mode"] = orNull(s.mode, operatingModeName);
    if (s.clock) {
        // offsetSeconds can be null although the clock was read; printReport then calls the time
        // invalid.
        out["clock"] = Json{{"instrument", dateTimeText(*s.clock)},
                            {"plausible", s.clockPlausible},
                            {"offsetSeconds", orNull(s.clockOffsetSeconds, [](long v) { return v; })},
                            {"offsetTooLarge", s.clockOffsetTooLarge}};
    } else {
        out["clock"] = nullptr;
    }
    out["project"] = Json{{"name", orNull(s.projectName, [](const std::string& n) { return utf8(n); })},
                          {"configTime", orNull(s.configTime, recordTimeText)},
                          {"interval", orNull(s.interval, [](int v) { return v; })},
                          {"exactTime", orNull(s.exactTime, [](bool v) { return v; })}};
    Json chambers = Json::array();
    for (int c = 0; c < kChambers; ++c) {
        Json entry{{"chamber", c + 1}};
        // A chamber without an answer keeps its number alone, so the array has kChambers entries
        // in any case and printReport recognises the gap by the missing name.
        if (const auto& def = s.chambers[std::size_t(c)]) {
            entry.update(chamberJson(*def));
            entry["cover"] = s.params.cover[c];
            // ltInput counts from 0: 0 becomes "S1", and a value of kUserInputs or more means no
            // input and becomes null.
            entry["ltInput"] = s.params.ltInput[c] < kUserInputs ? Json(cformat("S%d", s.params.ltInput[c] + 1)) : Json();
        }
        chambers.push_back(std::move(entry));
    }
    out["chambers"] = chambers;
    Json sensors = Json::array();
    for (int slot = 0; slot < kSlots; ++slot) {
        Json entry{{"slot", cformat("S%d", slot + 1)}};
        if (const auto& def = s.sensors[std::size_t(slot)]) entry.update(sensorJson(*def));
        sensors.push_back(std::move(entry));
    }
    out["sensors"] = sensors;
    out["records"] = orNull(s.records, [](int v) { return v; });
    // The status values come from the document, not the snapshot, so they are used only when this
    // probe read a status line; otherwise they say nothing about this instrument.
    if (!s.statusRead) {
        out["status"] = nullptr;
        return out;
    }
    const DeviceStatus& st = doc.status;
    // The pointer may be null; the pump is then reported as off.
    const std::int32_t* pump = flagAddress(doc.current, FlagPump);
    Json alarms = Json::array();
    for (int category = 0; category < kAlarmCategories; ++category) {
        if (!alarmActive(doc.current, category, &st)) continue;
        alarms.push_back(Json{{"category", alarmCategoryText(category)}, {"state", alarmText(doc.current, category)}});
    }
    out["status"] = Json{{"time", recordTimeText(doc.current.time)},
                         {"mode", operatingModeName(st.mode)},
                         {"activeChamber", st.activeChamber + 1},
                         {"chamberState", chamberStateName(st.chamberState)},
                         {"pump", pump != nullptr && *pump != 0},
                         {"gaInfo", utf8(st.gaInfo)},
                         {"alarms", alarms}};
    return out;
}

// ---- the person's form ----

std::string text(const Json& value) {
    // Null is tested first and stands for a question without an answer; callers for which null
    // means something else, such as ltInput, test it themselves.
    if (value.is_null()) return "(no answer)";
    if (value.is_string()) return shownText(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
    return value.dump();
}

void printModule(const char* role, const Json& m) {
    if (m.is_null()) return;
    std::printf("%-12s %s, ID \"%s\", firmware %s\n", role, text(m["name"]).c_str(), text(m["id"]).c_str(),
                text(m["firmware"]).c_str());
}

// Works from the JSON alone, so both output forms show the same values. r is const, and operator[]
// on a const object needs an existing key: keys that may be absent go through value() or
// contains().
void printReport(const Json& r, const std::string& device) {
    std::printf("Instrument on %s\n", shownText(device).c_str());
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
        // Three cases: no id key means no answer, an empty id is a slot without a sensor and
        // prints a dash, and any other id comes with the full definition.
        if (!s.contains("id")) {
            std::printf("  %-4s (no answer)\n", text(s["slot"]).c_str());
        } else if (s["id"].get<std::string>().empty()) {
            std::printf("  %-4s -\n", text(s["slot"]).c_str());
        } else {
            // Sets the precision of both range limits: with 2 decimals a range of 0 to 50 prints
            // as "0.00 to 50.00".
            const int decimals = s["decimals"].get<int>();
            std::printf("  %-4s \"%s\" %s [%s], %s, %.*f to %.*f, %s, %.3f V\n", text(s["slot"]).c_str(),
                        text(s["id"]).c_str(), text(s["description"]).c_str(), text(s["units"]).c_str(),
                        counted(decimals, "decimal", "decimals").c_str(),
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
        // Gives "first (state), second"; an alarm without a state text has no brackets.
        if (!alarms.empty()) alarms += ", ";
        alarms += text(a["category"]);
        if (!a["state"].get<std::string>().empty()) alarms += " (" + text(a["state"]) + ")";
    }
    std::printf("%-12s %s: mode %s, chamber %s %s, pump %s, alarms: %s\n", "Status", text(st["time"]).c_str(),
                text(st["mode"]).c_str(), text(st["activeChamber"]).c_str(), text(st["chamberState"]).c_str(),
                text(st["pump"]).c_str(), alarms.empty() ? "none" : alarms.c_str());
}

// Connects, reads one snapshot, may set the clock, closes the link and then reports. Success is
// returned only when snapshot.unanswered is empty.
int runProbe(Workspace& workspace, const ProbeOptions& options) {
    CProjectDoc& doc = workspace.document();
    std::string path, error;
    if (!resolveLinkArguments(options.instrument, workspace.devices(), path, doc.selection, error)) return fail(error, 2);

    InstrumentSession session(doc, path, lineTrace(), clock(), capture());
    const ConnectResult connected = session.Connect(connectOptions(options.instrument, path));
    // A device that would not open and one that went away have their own messages; the test for
    // connected after them is left with an instrument that did not answer.
    if (connected.failed == ConnectStep::Open) return fail("cannot open " + path + ": " + openFailureText(connected.openError));
    if (connected.failed == ConnectStep::Gone) return fail(DeviceGoneProblem(path));
    if (!connected.connected) {
        session.Close();
        return fail(noAnswerText(path, connected));
    }
    // Moved back by the time the search took, so that the wait reported below covers both: 3000 ms
    // of search and 1500 ms of probing give 4.5 s.
    const std::uint64_t startMs = clock().TickMs() - connected.waitedMs;
    const ProbeSnapshot snapshot = session.Probe();
    // What a device that went away left unanswered is no finding about the instrument.
    if (session.deviceGone()) return fail(DeviceGoneProblem(path));
    // The question is asked only for an offset that is too large. The prompts set by main answer
    // Yes only under --yes, so a plain probe leaves the clock alone.
    if (snapshot.clockOffsetTooLarge &&
        ShowMessage(text_id::kClockOffsetQuestion, PromptIcon::Question, PromptButtons::YesNo) == AnswerYes) {
        // The snapshot is not read again, so the report still shows the clock and offset from
        // before the setting.
        session.SetClock();
        say("the instrument's clock is set to the PC's");
    }
    session.Close();
    if (!snapshot.identification) {
        return fail(cformat("the instrument on %s woke but did not identify itself (waited %.1f s)", path.c_str(),
                            double(clock().TickMs() - startMs) / 1000.0));
    }
    Json report{{"device", path}};
    report.update(reportJson(snapshot, doc));
    // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8, where dump()
    // would otherwise throw; the device path, for example, is passed through unconverted.
    if (options.json) std::printf("%s\n", report.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    else printReport(report, path);
    // Checked after printing, so a partial result still reaches the user and a script learns from
    // the failure that values are missing.
    if (!snapshot.unanswered.empty()) {
        std::string what;
        for (const auto& w : snapshot.unanswered) what += (what.empty() ? "" : ", ") + w;
        return fail("no answer from " + path + " to: " + what);
    }
    return 0;
}

}  // namespace

void addProbeCommand(CLI::App& app) {
    // The action's lambda shares ownership, so the options stay alive from the parse until the
    // command runs, after this function has returned.
    auto options = std::make_shared<ProbeOptions>();
    CLI::App* probe = app.add_subcommand("probe", "connect to an instrument and show what it holds");
    addLinkOptions(*probe, options->instrument);
    probe->add_flag("--json", options->json, "one JSON document for scripts");
    setAction(probe, [options](Workspace& workspace) { return runProbe(workspace, *options); }, ProgramKind::Instrument);
    setFiles(probe, Files::Capture);
}

}  // namespace vrx::cli
