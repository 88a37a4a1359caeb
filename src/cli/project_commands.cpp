// vrxtool project new|add|show|list: the projects of the data folder. "add" takes record lines (the
// text after "RECORD;") from stdin; "show --json" prints one JSON object per record.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/json_records.h"
#include "cli/voice.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/prompts.h"
#include "project/database_lookup.h"
#include "project/document.h"
#include "project/project_file.h"
#include "project/value_texts.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"

namespace vrx::cli {
namespace {

constexpr int kProjectExistsText = 10080;

// The databases of the data folder, as the evaluation of added records sees them. Missing ones
// leave every sensor and chamber unknown, which the evaluation allows.
struct References {
    CSensorsDb sensors;
    CChambersDb chambers;
    DatabaseLookup lookup{sensors, chambers};
    References() {
        if (!sensors.Load()) say(std::string("no usable ") + kSensorsFileName + "; sensors are unknown");
        if (!chambers.Load()) say(std::string("no usable ") + kChambersFileName + "; chambers are unknown");
    }
};

// Opens the named project into doc; false (the message shown) when it cannot.
bool openProject(CProjectDoc& doc, const std::string& name) {
    const auto path = CProjectDoc::projectPath(name);
    if (!path) {
        CProjectDoc::reportFileError(FileCannotOpen, name);
        return false;
    }
    const int result = doc.load(*path);
    if (result != FileOk) {
        CProjectDoc::reportFileError(result, *path);
        return false;
    }
    return true;
}

int newProject(const std::string& name) {
    const auto named = CProjectDoc::projectPath(name);
    if (!named) {
        CProjectDoc::reportFileError(FileCannotOpen, name);
        return 1;
    }
    const std::string& path = *named;
    if (std::filesystem::exists(path)) {
        ShowMessage(kProjectExistsText, PromptIcon::Error, PromptButtons::Ok);
        return 1;
    }
    CProjectDoc doc;
    doc.setPath(path);
    const int result = doc.save();
    if (result != FileOk) {
        CProjectDoc::reportFileError(result, path);
        return 1;
    }
    std::printf("created %s\n", path.c_str());
    return 0;
}

// Record lines end with CR, LF or both; each goes to AddData with the CR the instrument sends.
int addRecords(const std::string& name) {
    References refs;
    CProjectDoc doc(&refs.lookup);
    if (!openProject(doc, name)) return 1;
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    int added = 0;
    std::vector<int> rejected;
    int lineNumber = 0;
    std::string line;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = std::min(input.find_first_of("\r\n", at), input.size());
        ++lineNumber;
        line.assign(input, at, end - at);
        at = end;
        if (at < input.size() && input[at] == '\r') ++at;
        if (at < input.size() && input[at] == '\n') ++at;
        if (line.empty()) continue;
        line += '\r';
        const AddDataResult result = doc.AddData(line);
        if (!result.decoded) {
            rejected.push_back(lineNumber);
        } else if (result.file != FileOk) {
            // Nothing after a failed write is stored either; the lines before it are on disk.
            std::fprintf(stderr, "vrxtool project add: cannot write line %d to %s (added %d)\n", lineNumber,
                         doc.path().c_str(), added);
            return 1;
        } else {
            ++added;
        }
    }
    std::printf("added %d\n", added);
    if (!rejected.empty()) {
        std::string numbers;
        for (int n : rejected) numbers += (numbers.empty() ? "" : " ") + std::to_string(n);
        say("rejected lines: " + numbers);
    }
    return rejected.empty() ? 0 : 1;
}

std::string isoTime(const RecordTime& t) { return recordTimeText(t); }

// Names and notes from the file, for the terminal: UTF-8 with control characters escaped.
template <std::size_t N> std::string text(const char (&field)[N]) { return shownText(cp1252ToUtf8(fieldText(field))); }

// A cell for people: its decimals in the user's decimal form, "*" first when invalid.
std::string cellText(const DataValue& cell) { return valueText(cell, true); }

void printParameters(const CProjectDoc& doc) {
    const ProjectParams& p = doc.params;
    std::printf("project %s\n", shownText(doc.projectName()).c_str());
    std::printf("interval %s\nexact time %s\nconfiguration time %s\n", intervalText(int(p.interval)).c_str(),
                p.exactTime == 1 ? "on" : "off", p.configTime.year ? isoTime(p.configTime).c_str() : "-");
    for (int c = 0; c < kChambers; ++c) {
        const std::string lt = p.ltInput[c] < kUserInputs ? "S" + std::to_string(p.ltInput[c] + 1) : "-";
        std::printf("chamber %d: type \"%s\" note \"%s\" cover %s LT-LC %s\n", c + 1, text(p.chamberType[c]).c_str(),
                    text(p.chamberNote[c]).c_str(), numberText(p.cover[c], 2).c_str(), lt.c_str());
    }
    for (int k = 0; k < kSlots; ++k) {
        std::printf("S%d: \"%s\"", k + 1, text(p.slotId[k]).c_str());
        if (k < kUserInputs) std::printf(" note \"%s\"", text(p.inputNote[k]).c_str());
        std::printf("\n");
    }
    std::printf("records %zu\n", doc.records.size());
}

void printRecord(const DataRecord& r) {
    std::printf("record %s\n", isoTime(r.time).c_str());
    for (int c = 0; c < kChambers; ++c) {
        std::string line = "  C" + std::to_string(c + 1) + ":";
        for (const DataValue& cell : r.chamber[c].cell) line += " " + cellText(cell);
        std::printf("%s\n", line.c_str());
    }
    std::string slots = "  S:";
    for (const DataValue& cell : r.slot) slots += " " + cellText(cell);
    std::string flags = "  F:";
    for (std::int32_t f : r.flag) flags += " " + std::to_string(f);
    std::printf("%s\n%s\n", slots.c_str(), flags.c_str());
}

int showProject(const std::string& name, bool json) {
    CProjectDoc doc;
    if (!openProject(doc, name)) return 1;
    if (json) {
        // The parameters first, then one line per record, written as they go.
        Json head{{"project", doc.projectName()}, {"parameters", paramsJson(doc.params)},
                  {"records", doc.records.size()}};
        std::printf("%s\n", head.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
        std::string line;
        for (const DataRecord& r : doc.records) {
            line.clear();
            appendRecordJson(r, line);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        return 0;
    }
    printParameters(doc);
    for (const DataRecord& r : doc.records) printRecord(r);
    return 0;
}

int listProjects() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir(), error)) {
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file() && file.size() > kProjectExtension.size() && file.ends_with(kProjectExtension)) {
            names.push_back(file.substr(0, file.size() - kProjectExtension.size()));
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        RecordTime first{}, last{};
        // Files that are not projects are left out, as in the projects dialog.
        if (readProjectSpan(dataPath(name + std::string(kProjectExtension)), first, last) != FileOk) continue;
        std::printf("%s\t%s\t%s\n", shownText(name).c_str(), timeText(first, true).c_str(), timeText(last, true).c_str());
    }
    return 0;
}

}  // namespace

void addProjectCommands(CLI::App& app) {
    CLI::App* group = app.add_subcommand("project", "the projects of the data folder (NAME.phj)");
    group->require_subcommand(1);

    auto name = std::make_shared<std::string>();
    CLI::App* create = group->add_subcommand("new", "create a project with the parameters of the project saved last");
    create->add_option("NAME", *name, "project name")->required();
    setAction(create, [name] { return newProject(*name); }, DataFolder::Write);

    CLI::App* add = group->add_subcommand("add", "add record lines (the text after RECORD;) from stdin");
    add->add_option("NAME", *name, "project name")->required();
    setAction(add, [name] { return addRecords(*name); }, DataFolder::Write);

    auto json = std::make_shared<bool>(false);
    CLI::App* show = group->add_subcommand("show", "the parameters and every record");
    show->add_option("NAME", *name, "project name")->required();
    show->add_flag("--json", *json, "one JSON object per record");
    setAction(show, [name, json] { return showProject(*name, *json); });

    CLI::App* list = group->add_subcommand("list", "the projects with their first and last record times");
    setAction(list, [] { return listProjects(); });
}

}  // namespace vrx::cli
