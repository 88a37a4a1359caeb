// vrxtool export NAME FILE: the project's records as the data table's export writes them, or as the
// tidy CSV for analysis programs, with the table's columns of the chosen (or the saved) view mode.
// "-" writes to standard output.
#include <cstdio>
#include <map>
#include <string>

#include "cli/cli_files.h"
#include "cli/commands.h"
#include "cli/voice.h"
#include "export/record_export.h"
#include "export/table_columns.h"
#include "export/text_table_file.h"
#include "platform/text_ids.h"
#include "platform/settings.h"
#include "project/document.h"

namespace vrx::cli {
namespace {

struct Options {
    std::string name;
    std::string file;
    std::string mode;
    std::string format = "table";
    bool valid = false;
    bool all = false;
    bool force = false;
};

int exportProject(Workspace& workspace, const Options& o) {
    // Without the writer's lock: the desktop program or a download may be adding records meanwhile.
    if (!openNamedProject(workspace, o.name, ProjectAccess::Read)) return 1;
    CProjectDoc& doc = workspace.document();

    // The window's saved mode and custom columns, unless a mode is asked for; nothing is written back.
    CTableColumns table(&doc, &workspace.settings());
    table.LoadSettings();
    static const std::map<std::string, int> kModes = {
        {"full", ModeFull}, {"brief", ModeBrief}, {"custom", ModeCustom}, {"diagnostic", ModeDiagnostic}};
    if (!o.mode.empty()) table.setMode(kModes.at(o.mode));
    table.RebuildColumns();
    const bool markInvalid = !o.all;
    const ExportFormat format = o.format == "tidy" ? ExportFormat::Tidy : ExportFormat::Table;

    if (o.file == "-") {
        StdoutSink out;
        const bool written = format == ExportFormat::Tidy ? [&] {
            CTextTableFile writer(out, ',');
            return WriteTidyTable(table, !markInvalid, writer);
        }() : [&] {
            CTextTableFile writer(out, false);
            return WriteTable(table, markInvalid, writer);
        }();
        return written ? 0 : fail("cannot write to standard output");
    }
    if (std::string refusal; !mayWriteOutput(o.file, o.force, refusal)) return refusal.empty() ? 1 : fail(refusal);
    if (const Done written = ExportToFile(table, o.file, markInvalid, format); !written)
        return fail((written.problem().id == text_id::kFileOpenError ? "cannot create " : "cannot write ") + o.file);
    return 0;
}

}  // namespace

void addExportCommand(CLI::App& app) {
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "export", "write a project's records as the data table shows them: CSV for FILE.csv, else 20-character fields");
    cmd->add_option("NAME", options->name, "project name")->required();
    cmd->add_option("FILE", options->file, "file to write; - for standard output (fixed-width fields)")->required();
    cmd->add_option("--mode", options->mode, "columns: full, brief, custom or diagnostic (default: the table's)")
        ->check(CLI::IsMember({"full", "brief", "custom", "diagnostic"}));
    cmd->add_option("--format", options->format,
                    "table: as the data table shows it (the default); tidy: a CSV for R, pandas and spreadsheets "
                    "(\",\" between fields, \"name [unit]\" headers, ISO 8601 times, \".\" decimals, invalid values left empty)")
        ->check(CLI::IsMember({"table", "tidy"}));
    auto* valid = cmd->add_flag("--valid", options->valid,
                                "mark invalid values with \"*\" (the default; tidy: leave them empty)");
    auto* all = cmd->add_flag("--all", options->all, "write every value without marks (tidy: invalid values too)");
    valid->excludes(all);
    cmd->add_flag("--force", options->force, "replace FILE when it exists, without asking (never a file of the data folder)");
    setAction(cmd, [options](Workspace& workspace) { return exportProject(workspace, *options); }, ProgramKind::Records);
}

}  // namespace vrx::cli
