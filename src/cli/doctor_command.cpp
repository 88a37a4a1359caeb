// vrxtool doctor: why the instrument cannot be reached, in words a user can act on. Without --port,
// every serial device there is: its stable names and USB adapter, whether this user may open it,
// who holds it, and what answers on it. With --port, the connection step by step as the program
// makes it, and the step that failed. Exit 0 only when an instrument answered; --json for scripts.
// It only asks (no mode, clock or project command) and writes no file.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/link_arguments.h"
#include "cli/voice.h"
#include "connection/port_doctor.h"
#include "platform/c_number.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/text_ids.h"

namespace vrx::cli {
namespace {

using Json = nlohmann::json;

struct DoctorArguments {
    LinkArguments instrument;
    bool json = false;
};

// These words are values in the JSON output, so changing one changes what scripts read.
const char* severityName(Severity s) {
    switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Information: return "information";
    }
    // Reached only by a value outside the enumerators; without a default case a compiler can warn
    // about a new one that has no word here.
    return "";
}

// Starting from array() makes an empty list come out as [], where a default Json would be null.
Json findingsJson(const std::vector<Problem>& findings) {
    Json out = Json::array();
    for (const Problem& p : findings) out.push_back(Json{{"id", p.id}, {"severity", severityName(p.severity)}, {"text", p.text()}});
    return out;
}

// Keys are kept when a fact is missing: device and usb become null, so a script finds the same
// keys for every device.
Json factsJson(const DeviceFacts& f) {
    Json out{{"path", f.path}, {"device", f.node.empty() ? Json() : Json(f.node)}, {"stableNames", f.stableNames}};
    out["usb"] = f.usb ? Json{{"vendorId", f.usb->vendorId},
                              {"productId", f.usb->productId},
                              {"manufacturer", f.usb->manufacturer},
                              {"product", f.usb->product},
                              {"serial", f.usb->serial}}
                       : Json();
    // All three must hold. A path without a node gives false even when accessError is 0, because
    // nothing was there to open.
    out["mayOpen"] = !f.node.empty() && f.terminal && f.accessError == 0;
    Json holders = Json::array();
    for (const DeviceHolder& h : f.holders) holders.push_back(Json{{"pid", h.pid}, {"program", h.program}});
    out["heldBy"] = holders;
    out["holdersHidden"] = f.holdersHidden;
    return out;
}

Json identityJson(const std::optional<InstrumentIdentity>& identity) {
    if (!identity) return Json();
    const ModuleInfo& c = identity->controller;
    return Json{{"name", fieldText(c.name)},
                {"id", fieldText(c.id)},
                {"firmware", cformat("%u.%u.%u.%u", c.version >> 24, (c.version >> 16) & 0xFF, (c.version >> 8) & 0xFF,
                                     c.version & 0xFF)}};
}

// Used for the "answers" value of the JSON form only; the person's form relies on the findings
// instead.
const char* answerName(LineAnswer a) {
    switch (a) {
    case LineAnswer::NotAsked: return "not asked";
    case LineAnswer::Instrument: return "instrument";
    case LineAnswer::Modem: return "radio modem";
    case LineAnswer::Nothing: return "nothing";
    case LineAnswer::Other: return "something else";
    }
    return "";
}

// ---- the person's form ----

void printSentence(const char* lead, const Problem& p) {
    // Only warnings get a prefix; errors and information are printed bare, while the JSON form
    // gives the severity of each.
    const std::string warning = p.severity == Severity::Warning ? "Warning: " : "";
    std::printf("%s%s%s\n", lead, warning.c_str(), shownText(oneLine(p.text())).c_str());
}

void printFacts(const DeviceFacts& f) {
    std::printf("%s\n", shownText(f.path).c_str());
    // The device line appears only when it adds something: a stable name that leads to
    // /dev/ttyUSB0 shows the node, /dev/ttyUSB0 itself does not.
    if (!f.node.empty() && f.node != f.path) std::printf("  %-12s %s\n", "device", shownText(f.node).c_str());
    for (const std::string& name : f.stableNames) std::printf("  %-12s %s\n", "stable name", shownText(name).c_str());
    if (f.usb) {
        std::string usb = f.usb->vendorId + ":" + f.usb->productId;
        // Empty parts are skipped with their space: ids 1234 and 5678, no manufacturer and product
        // "Adapter" give "1234:5678 Adapter".
        for (const std::string* part : {&f.usb->manufacturer, &f.usb->product})
            if (!part->empty()) usb += " " + *part;
        if (!f.usb->serial.empty()) usb += ", serial " + f.usb->serial;
        std::printf("  %-12s %s\n", "USB", shownText(usb).c_str());
    }
}

// A person watching a slow step sees which one it is (on a terminal only).
void showProgress(DoctorStep step) {
    if (!::isatty(STDERR_FILENO)) return;
    std::fprintf(stderr, "\r\033[Kchecking: %s", DoctorStepName(step));
    std::fflush(stderr);
}

// Must run before results are printed: on a terminal shared by stdout and stderr, the first result
// would otherwise continue the progress line.
void endProgress() {
    if (!::isatty(STDERR_FILENO)) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

// Diagnoses the one given port and reports it in either form. Arguments that do not resolve end
// with code 2 before the diagnosis starts; after it, the code is 0 or 1 by whether an instrument
// answered.
int diagnosePort(Workspace& workspace, const DoctorArguments& arguments) {
    DoctorOptions options;
    std::string path, error;
    if (!resolveLinkArguments(arguments.instrument, workspace.devices(), path, options.selection, error))
        return fail(error, 2);
    options.network = workspace.devices();
    if (!arguments.json) options.progress = showProgress;
    const ConnectionDiagnosis d = DiagnoseConnection(path, clock(), options);
    endProgress();
    const StepOutcome* failed = d.failed();
    // An unanswered diagnosis can still have no failed step; the summary then names "identify",
    // while failedStep in the JSON stays null.
    const Problem summary = d.answered() ? Problem(text_id::kDoctorFound, Severity::Information, {path})
                                         : Problem(text_id::kDoctorFailedAt, Severity::Error,
                                                   {path, failed != nullptr ? DoctorStepName(failed->step) : "identify"});
    if (arguments.json) {
        Json steps = Json::array();
        for (const StepOutcome& s : d.steps)
            steps.push_back(Json{{"step", DoctorStepName(s.step)}, {"ok", s.ok}, {"findings", findingsJson(s.findings)}});
        // The device facts form the top level of the document, and the results of the steps are
        // added beside them.
        Json out = factsJson(d.facts);
        out["steps"] = steps;
        out["failedStep"] = failed != nullptr ? Json(DoctorStepName(failed->step)) : Json();
        out["instrument"] = identityJson(d.identity);
        out["instrumentAnswered"] = d.answered();
        out["summary"] = summary.text();
        // Invalid UTF-8 in a string, such as one from a USB descriptor, is written as the
        // replacement character; the default handler would throw and lose the whole document.
        std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    } else {
        printFacts(d.facts);
        for (const StepOutcome& s : d.steps) {
            // The lead is 20 columns wide: 2 spaces, 9 for the step, a space, 7 for the result, a
            // space. The first finding shares its line and later ones are indented by a blank lead
            // of equal width, so three findings make one labelled row and two blank ones. A step
            // without findings still prints its lead.
            const std::string lead = cformat("  %-9s %-7s ", DoctorStepName(s.step), s.ok ? "ok" : "FAILED");
            if (s.findings.empty()) std::printf("%s\n", lead.c_str());
            for (std::size_t i = 0; i < s.findings.size(); ++i)
                printSentence(i == 0 ? lead.c_str() : cformat("  %-9s %-7s ", "", "").c_str(), s.findings[i]);
        }
        printSentence("", summary);
    }
    return d.answered() ? 0 : 1;
}

// Checks the devices one after another. The person's form prints each as soon as it is checked,
// while the JSON form collects them in listed and prints one document at the end.
int diagnoseAll(const DoctorArguments& arguments) {
    const std::vector<DeviceFacts> devices = ExamineSerialDevices();
    Json listed = Json::array();
    std::string answeredOn;
    for (const DeviceFacts& facts : devices) {
        if (!arguments.json) {
            showProgress(DoctorStep::Device);
            std::fflush(stdout);
        }
        const LineCheck check = CheckLine(facts, clock());
        endProgress();
        // Collects the paths that answered, as in "/dev/ttyUSB0, /dev/ttyUSB1". An empty string
        // later means that none did, which decides both the summary and the exit code.
        if (check.answer == LineAnswer::Instrument) answeredOn += (answeredOn.empty() ? "" : ", ") + facts.path;
        // What was found by examining the device comes first, then what asking on its line added;
        // both forms show this order.
        std::vector<Problem> findings = facts.findings;
        findings.insert(findings.end(), check.findings.begin(), check.findings.end());
        if (arguments.json) {
            Json entry = factsJson(facts);
            entry["answers"] = answerName(check.answer);
            entry["instrument"] = identityJson(check.identity);
            entry["findings"] = findingsJson(findings);
            listed.push_back(std::move(entry));
        } else {
            printFacts(facts);
            for (const Problem& p : findings) printSentence("  ", p);
            // Flushing after each device puts its facts out before the next progress line, which
            // goes through stderr and its own buffer.
            std::fflush(stdout);
        }
    }
    const bool answered = !answeredOn.empty();
    // The empty list is tested first, since answeredOn is empty then too and the summary would
    // speak of devices that did not answer.
    const Problem summary = devices.empty() ? Problem(text_id::kDoctorNoDevices, Severity::Error)
                            : answered      ? Problem(text_id::kDoctorFound, Severity::Information, {answeredOn})
                                            : Problem(text_id::kDoctorNoneFound, Severity::Error);
    if (arguments.json) {
        Json out{{"devices", listed}, {"instrumentAnswered", answered}, {"summary", summary.text()}};
        std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    } else {
        printSentence("", summary);
    }
    return answered ? 0 : 1;
}

}  // namespace

void addDoctorCommand(CLI::App& app) {
    // The options are bound by reference and filled during parsing, after this function has
    // returned; the action's copy of the pointer keeps them alive.
    auto arguments = std::make_shared<DoctorArguments>();
    CLI::App* cmd = app.add_subcommand("doctor", "why the instrument cannot be reached: the serial devices, or --port step by step");
    addLinkOptions(*cmd, arguments->instrument, false, false);
    cmd->add_flag("--json", arguments->json, "one JSON document for scripts");
    setAction(
        cmd,
        [arguments](Workspace& workspace) {
            const LinkArguments& a = arguments->instrument;
            if (a.port.empty()) {
                // Without --port these would have no effect, since diagnoseAll does not read the
                // link arguments, so they are refused with code 2.
                if (!a.name.empty() || !a.address.empty() || !a.device.empty())
                    return fail("--name, --address and --device name the instrument on --port; give --port too", 2);
                return diagnoseAll(*arguments);
            }
            return diagnosePort(workspace, *arguments);
        },
        ProgramKind::Instrument);
    setFiles(cmd, Files::None);
}

}  // namespace vrx::cli
