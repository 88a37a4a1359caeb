// vrxtool sensors list|export|import, chambers list, devices list: the reference databases of the
// data folder, for people (aligned columns) or, with --json, one JSON object per entry with the
// fields in record order.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_files.h"
#include "cli/commands.h"
#include "cli/json_records.h"
#include "cli/voice.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "platform/user_locale.h"
#include "refdb/chambers_db.h"
#include "refdb/net_list.h"
#include "refdb/sensors_db.h"
#include "refdb/sensors_text.h"
#include "records/vocabulary.h"

namespace vrx::cli {
namespace {

using Row = std::vector<std::string>;

// Characters, not bytes, decide the width of a column: units such as "°C" are two bytes in UTF-8.
std::size_t displayWidth(const std::string& utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so each code point counts
    // once: "°C" is the bytes C2 B0 43 and gives 2.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// Takes two passes, because the first row cannot be padded before the widest cell of each column
// is known.
void printTable(const std::vector<Row>& rows) {
    std::vector<std::size_t> width;
    for (const Row& row : rows) {
        // Rows may differ in length; width grows to the longest one, and the new entries start at
        // 0.
        if (width.size() < row.size()) width.resize(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], displayWidth(row[i]));
    }
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // The last cell gets no padding, so lines do not end in blanks. With a width of 5, the
            // cell "ID" is followed by 5 - 2 + 2 = 5 blanks. The unsigned subtraction cannot wrap,
            // since width holds the maximum over these same cells.
            if (i + 1 < row.size()) line.append(width[i] - displayWidth(row[i]) + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
}

// Names and texts from files, for the terminal: UTF-8 with control characters escaped.
template <std::size_t N> std::string text(const char (&field)[N]) { return shownText(cp1252ToUtf8(fieldText(field))); }

// Numbers for people are in the user's decimal form; JSON keeps its own.
std::string shown(const char* fmt, double v) { return toLocaleDecimal(cformat(fmt, v)); }

std::string modeName(std::int32_t mode) {
    switch (mode) {
        case SensorModeStd: return "Normal";
        case SensorModeComp: return "Zeroing";
        case SensorModeAvg: return "AVG";
    }
    // A mode outside the three known ones is shown as its number, so an odd entry in the database
    // still gets its row.
    return cformat("%d", mode);
}

std::string kindName(std::int32_t kind) {
    // The range check must come before the index: a negative kind cast to size_t would become a
    // huge one. Kinds without a name are shown as numbers.
    if (kind < 0 || kind >= std::int32_t(kChamberKindNames.size())) return cformat("%d", kind);
    return std::string(kChamberKindNames[std::size_t(kind)]);
}

void printJsonLine(const Json& entry) {
    // The indent of -1 keeps the object on one line, and false leaves non-ASCII characters as
    // UTF-8. With replace, bytes that are not valid UTF-8 become U+FFFD; the default handler would
    // throw instead.
    std::printf("%s\n", entry.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
}

// JSON entries are printed as they are met, while table rows are collected until the end because
// the column widths depend on all of them. An empty database gives the heading row alone, or no
// output with --json.
int listSensors(Workspace& workspace, bool json) {
    const CSensorsDb& db = workspace.sensors();
    std::vector<Row> rows = {{"ID", "Type", "Units", "Dec", "Mode", "MaxV", "Minimum", "Maximum", "Std", "Description",
                              "C0 .. C5"}};
    for (const SensorDef& s : db.Sensors()) {
        if (json) {
            printJsonLine(sensorJson(s));
            continue;
        }
        // All coefficients are joined into one cell, so they share the last column and its single
        // heading.
        std::string coef;
        for (double c : s.coef) coef += (coef.empty() ? "" : " ") + shown("%g", c);
        // Template IDs begin with a blank; quotes keep it visible.
        rows.push_back({"\"" + text(s.id) + "\"", text(s.type), text(s.units), cformat("%d", s.decimals),
                        modeName(s.mode), s.maxVolts == 0 ? "n/a" : shown("%.1f", s.maxVolts),
                        shown("%g", s.minimum), shown("%g", s.maximum), s.standard ? "yes" : "no",
                        text(s.description), coef});
    }
    if (!json) printTable(rows);
    return 0;
}

// The whole text is built in memory before the destination is looked at, so a refused sensor
// leaves an existing file as it was. Inside this function the local text hides the text() helper.
int exportSensors(Workspace& workspace, const std::string& file, bool force) {
    const CSensorsDb& db = workspace.sensors();
    std::string text;
    SensorsTextError refused;
    // A sensor the text cannot carry whole would not import back the same: nothing is written.
    if (!formatSensorsText(db.Sensors(), text, refused)) return fail(refused.message);
    if (file == "-") {
        // fwrite may merely fill the buffer, so a full disk or a closed pipe can show up first at
        // the flush; both results are checked.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            return fail("standard output: cannot write");
        // Returns without the "exported" line, which would otherwise end up in the exported data.
        return 0;
    }
    std::string refusal;
    // An empty refusal ends the command with 1 and prints nothing further here; otherwise the
    // refusal is the message.
    if (!mayWriteOutput(file, force, refusal)) return refusal.empty() ? 1 : fail(refusal);
    if (!replaceFile(file, text)) return fail(file + ": cannot write the file");
    std::printf("exported %s to %s\n", counted(long(db.Count()), "sensor", "sensors").c_str(), shownText(file).c_str());
    return 0;
}

// The steps run from harmless to final: read, parse, warn about duplicates, replace the sensors in
// memory, save. A failure in the first two returns before the database is changed in memory or on
// disk.
int importSensors(Workspace& workspace, const std::string& file) {
    std::string content, error;
    if (!readInput(file, kTextInputLimit, content, error)) return fail(error);
    std::vector<SensorDef> sensors;
    SensorsTextError parseError;
    // The whole file is checked before sensors.dat is touched.
    std::vector<SensorsTextError> duplicates;
    if (!parseSensorsText(content, sensors, parseError, &duplicates)) {
        // A positive line number is put after the file name, as in "FILE:12: message"; without one
        // the message stands for the file as a whole.
        return fail(parseError.line > 0
                        ? cformat("%s:%d: %s", file.c_str(), parseError.line, parseError.message.c_str())
                        : file + ": " + parseError.message);
    }
    // Duplicates are warnings and do not stop the import.
    for (const SensorsTextError& d : duplicates) say(cformat("warning: %s:%d: %s", file.c_str(), d.line, d.message.c_str()));
    CSensorsDb& db = workspace.sensors();
    // The vector is moved from here, so the count reported at the end is taken from db.
    db.SetSensors(std::move(sensors));
    const std::string target = workspace.path(kSensorsFileName);
    std::string refusal;
    if (!db.SaveFile(target, &refusal))
        return fail(refusal.empty() ? target + ": cannot write the sensors database" : refusal);
    std::printf("imported %s into %s\n", counted(long(db.Count()), "sensor", "sensors").c_str(),
                shownText(target).c_str());
    return 0;
}

// Works as listSensors does: JSON at once, the table after the last entry. Tau is printed in
// exponent form, so a small value keeps its digits: 0.00123 becomes 1.23000e-03, where a fixed
// four decimals would leave 0.0012.
int listChambers(Workspace& workspace, bool json) {
    const CChambersDb& db = workspace.chambers();
    std::vector<Row> rows = {{"Name", "Kind", "Square", "FlowMin", "FlowMax", "Tau", "DfuRes", "Topen", "Tclose",
                              "Description"}};
    for (const ChamberDef& c : db.Chambers()) {
        if (json) {
            printJsonLine(chamberJson(c));
            continue;
        }
        rows.push_back({text(c.name), kindName(c.kind), shown("%.4f", c.square), shown("%.2f", c.flowMin),
                        shown("%.2f", c.flowMax), shown("%.5e", c.tau), shown("%.3f", c.dfuRes),
                        cformat("%d", c.tOpen), cformat("%d", c.tClose), text(c.description)});
    }
    if (!json) printTable(rows);
    return 0;
}

int listDevices(Workspace& workspace, bool json) {
    // A missing or broken list is no error: the program then works with direct lines only (the
    // entries it left out were said with the workspace's notes).
    const std::vector<NetDevice>& devices = workspace.devices();
    std::vector<Row> rows = {{"Name", "Address"}};
    for (const NetDevice& d : devices) {
        if (json) {
            // The name goes in without shownText, because the JSON writer escapes control
            // characters itself. An address of 0 stays 0 here, while the table shows "-".
            printJsonLine({{"name", cp1252ToUtf8(fieldText(d.name))}, {"address", d.address}});
            continue;
        }
        rows.push_back({text(d.name), d.address ? cformat("%u", unsigned(d.address)) : "-"});
    }
    // Leaves before the sentence about an empty list, so that JSON output holds nothing but
    // objects.
    if (json) return 0;
    if (devices.empty()) {
        std::printf("no instruments in %s: only direct connections\n", shownText(workspace.path(kNetListFileName)).c_str());
    } else {
        printTable(rows);
    }
    return 0;
}

// Both the parser and the action need the flag after this function has returned: parsing writes
// it, the action then reads it. The lambda's copy of the shared_ptr keeps it alive, and *json is
// read when the action runs, not when it is registered.
void listCommand(CLI::App& group, const std::string& description, int (*list)(Workspace&, bool), ProgramKind kind) {
    auto json = std::make_shared<bool>(false);
    CLI::App* cmd = group.add_subcommand("list", description);
    cmd->add_flag("--json", *json, "one JSON object per entry");
    setAction(cmd, [json, list](Workspace& workspace) { return list(workspace, *json); }, kind);
}

// file and force are shared with the action for the same reason as the flag in listCommand.
void exportCommand(CLI::App& group) {
    auto file = std::make_shared<std::string>();
    auto force = std::make_shared<bool>(false);
    CLI::App* cmd = group.add_subcommand("export", "write the sensors in readable form to FILE (- for standard output)");
    cmd->add_option("FILE", *file, "the readable sensors file")->required();
    cmd->add_flag("--force", *force, "replace FILE when it exists, without asking");
    setAction(cmd, [file, force](Workspace& workspace) { return exportSensors(workspace, *file, *force); },
              ProgramKind::Sensors);
}

void importCommand(CLI::App& group) {
    // Holds its own string, separate from the one of export, so the two subcommands do not share
    // an argument.
    auto file = std::make_shared<std::string>();
    CLI::App* cmd =
        group.add_subcommand("import", "replace sensors.dat by the sensors of FILE (- for standard input), after checking all of it");
    cmd->add_option("FILE", *file, "the readable sensors file")->required();
    // The import replaces sensors.dat whole: the old file is not read, so a damaged one can be mended.
    setAction(cmd, [file](Workspace& workspace) { return importSensors(workspace, *file); }, ProgramKind::Folder,
              DataFolder::Write);
}

}  // namespace

void addReferenceCommands(CLI::App& app) {
    CLI::App* sensors = app.add_subcommand("sensors", "the sensors database (sensors.dat)");
    // Exactly one subcommand must follow; without this a bare "sensors" would be accepted and do
    // nothing.
    sensors->require_subcommand(1);
    listCommand(*sensors, "list the sensors", listSensors, ProgramKind::Sensors);
    exportCommand(*sensors);
    importCommand(*sensors);

    CLI::App* chambers = app.add_subcommand("chambers", "the chambers database (chambers.xcfg)");
    chambers->require_subcommand(1);
    listCommand(*chambers, "list the chamber types", listChambers, ProgramKind::Chambers);

    CLI::App* devices = app.add_subcommand("devices", "the instruments of the radio network (net.xcfg)");
    devices->require_subcommand(1);
    // The kind given here is passed on to setAction, and each of the three lists names its own.
    listCommand(*devices, "list the instruments", listDevices, ProgramKind::Network);
}

}  // namespace vrx::cli
