// vrxtool project new|add|show|list: the projects of the data folder. "add" takes record lines (the
// text after "RECORD;") from stdin; "show --json" prints one JSON object per record.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_files.h"
#include "cli/commands.h"
#include "cli/input_lines.h"
#include "cli/json_records.h"
#include "cli/publishing.h"
#include "cli/record_lines.h"
#include "cli/voice.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/prompts.h"
#include "platform/text_ids.h"
#include "project/database_lookup.h"
#include "project/document.h"
#include "project/line_decoder.h"
#include "project/project_file.h"
#include "project/project_library.h"
#include "project/project_names.h"
#include "project/validity.h"
#include "project/value_texts.h"
#include "records/load_report.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"

namespace vrx::cli {
namespace {

int newProject(Workspace& workspace, const std::string& name) {
    const auto named = projectFilePath(name);
    if (!named) return 1;
    // The parameters of the project saved last, as the Projects dialog's New makes one.
    if (const Done made = CreateProject(workspace.document(), workspace.folder(), name); !made)
        return fail(made.problem());
    std::printf("created %s\n", named->c_str());
    return 0;
}

// Reads standard input line by line without holding it all; a line longer than any record line is
// cut there and reported, the rest of it skipped.
class StdinLines {
public:
    static constexpr std::size_t kLongest = kMaxLineChars;

    // False at the end of the input.
    bool next(InputLine& line) {
        while (!lines_.Next(line)) {
            if (lines_.ended()) return false;
            const std::size_t n = std::fread(buffer_, 1, sizeof buffer_, stdin);
            if (n == 0) lines_.End();
            else lines_.Add(std::string_view(buffer_, n));
        }
        return true;
    }

private:
    LineSplitter lines_{kLongest};
    char buffer_[65536];
};

int addRecords(Workspace& workspace, const std::string& name, const std::optional<std::string>& store) {
    // The records are evaluated with the workspace's databases; missing ones leave every sensor and
    // chamber unknown, which the evaluation allows.
    if (!openNamedProject(workspace, name, ProjectAccess::Write)) return 1;
    CProjectDoc& doc = workspace.document();
    // Each record added is published beside the reading; what the store lacks of the project from
    // before goes with the first (the project file is the outbox).
    AutoPublisher* publisher = startPublishing(workspace, store);
    int added = 0, skipped = 0;
    std::vector<int> rejected;
    int lineNumber = 0;
    InputLine input;
    StdinLines lines;
    while (lines.next(input)) {
        ++lineNumber;
        if (input.text.empty() && !input.cut) continue;
        if (input.cut) {
            say(cformat("line %d: longer than %zu characters, no record line", lineNumber, StdinLines::kLongest));
            rejected.push_back(lineNumber);
            continue;
        }
        std::string& line = input.text;
        line += '\r';
        // The same rule as a download's: a measurement the project holds is not stored again,
        // whatever the databases made of it then and now.
        const AddDataResult result = doc.AddData(line);
        if (!result.decoded) {
            DataRecord record{};
            std::string_view rest = line;
            decodeLine(doc, record, rest, nullptr);
            say(cformat("line %d: ", lineNumber) + rejectionReason(line, rest));
            rejected.push_back(lineNumber);
        } else if (result.file != FileOk) {
            // Nothing after a failed write is stored either; the lines before it are on disk.
            finishPublishing(publisher, doc);
            return fail(cformat("cannot write line %d to %s (added %d)", lineNumber, doc.path().c_str(), added));
        } else if (result.duplicate) {
            ++skipped;
        } else {
            ++added;
        }
    }
    std::printf("added %d\n", added);
    std::fflush(stdout);
    finishPublishing(publisher, doc);
    if (skipped > 0) say(counted(skipped, "line", "lines") + " skipped: " + (skipped == 1 ? "its record is" : "their records are") + " already in the project");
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

int showProject(Workspace& workspace, const std::string& name, bool json) {
    // The records are shown as they were stored: no database is needed.
    if (!openNamedProject(workspace, name, ProjectAccess::Read)) return 1;
    const CProjectDoc& doc = workspace.document();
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

int listProjects(Workspace& workspace, bool json) {
    Result<std::vector<LibraryEntry>> listed = ListProjects(workspace.folder());
    if (!listed) return fail(listed.problem());
    std::vector<LibraryEntry>& projects = *listed;
    std::sort(projects.begin(), projects.end(), [](const LibraryEntry& a, const LibraryEntry& b) { return a.name < b.name; });
    for (const LibraryEntry& project : projects) {
        const std::string& name = project.name;
        const RecordTime& first = project.first;
        const RecordTime& last = project.last;
        if (json) {
            const Json entry{{"name", name},
                             {"first", first.year ? Json(recordTimeText(first)) : Json()},
                             {"last", last.year ? Json(recordTimeText(last)) : Json()}};
            std::printf("%s\n", entry.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
            continue;
        }
        std::printf("%s\t%s\t%s\n", shownText(name).c_str(), timeText(first, true).c_str(), timeText(last, true).c_str());
    }
    return 0;
}

// The project file and its graph file (NAME-ag.xml), after the question.
int deleteProject(Workspace& workspace, const std::string& name) {
    const auto path = projectFilePath(name);
    if (!path) return 1;
    struct stat st{};
    if (::lstat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(*path + ": no such project file");
    const std::string graph = graphFilePath(*path);
    const bool withGraph = ::lstat(graph.c_str(), &st) == 0;
    const std::string also = withGraph ? " and its graph file " + std::filesystem::path(graph).filename().string() : "";
    if (ShowMessage(text_id::kDeleteProjectFilesQuestion, PromptIcon::Question, PromptButtons::YesNo, {name, also}) != AnswerYes)
        return 1;  // the question's line says that nothing was deleted
    if (const Done deleted = DeleteProject(workspace.document(), workspace.folder(), name); !deleted) {
        const std::vector<std::string>& what = deleted.problem().args;  // the file that stayed, and why
        if (what.size() < 2) return fail(deleted.problem());
        return fail(what[0] + ": cannot delete: " + what[1] + (what[0] == graph ? " (the project file is deleted)" : ""));
    }
    std::printf("deleted %s%s\n", shownText(*path).c_str(), withGraph ? (" and " + shownText(graph)).c_str() : "");
    return 0;
}

}  // namespace

void addProjectCommands(CLI::App& app) {
    CLI::App* group = app.add_subcommand("project", "the projects of the data folder (NAME.phj)");
    group->require_subcommand(1);

    auto name = std::make_shared<std::string>();
    CLI::App* create = group->add_subcommand("new", "create a project with the parameters of the project saved last");
    create->add_option("NAME", *name, "project name")->required();
    setAction(create, [name](Workspace& workspace) { return newProject(workspace, *name); }, ProgramKind::Folder,
              DataFolder::Write);

    CLI::App* add = group->add_subcommand("add", "add record lines (the text after RECORD;) from stdin");
    add->add_option("NAME", *name, "project name")->required();
    auto store = std::make_shared<std::optional<std::string>>();
    add->add_option("--store", *store,
                    "publish the project's records to this record store too (\"\" for none; default: Url in "
                    "section Store of the settings)");
    setAction(add, [name, store](Workspace& workspace) { return addRecords(workspace, *name, *store); },
              ProgramKind::Records, DataFolder::Write);

    auto json = std::make_shared<bool>(false);
    CLI::App* show = group->add_subcommand("show", "the parameters and every record");
    show->add_option("NAME", *name, "project name")->required();
    show->add_flag("--json", *json, "the parameters, then one JSON object per record, a line each");
    setAction(show, [name, json](Workspace& workspace) { return showProject(workspace, *name, *json); },
              ProgramKind::Folder);

    auto listJson = std::make_shared<bool>(false);
    CLI::App* list = group->add_subcommand("list", "the projects with their first and last record times");
    list->add_flag("--json", *listJson, "one JSON object per project");
    setAction(list, [listJson](Workspace& workspace) { return listProjects(workspace, *listJson); },
              ProgramKind::Folder);

    CLI::App* remove = group->add_subcommand("delete", "delete a project and its graph file, after a question (--yes)");
    remove->add_option("NAME", *name, "project name")->required();
    setAction(remove, [name](Workspace& workspace) { return deleteProject(workspace, *name); }, ProgramKind::Folder);
}

}  // namespace vrx::cli
