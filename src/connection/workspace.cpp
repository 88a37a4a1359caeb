#include "connection/workspace.h"

#include <filesystem>

#include "platform/text_ids.h"
#include "project/project_library.h"
#include "refdb/net_list.h"

namespace vrx {
namespace {

// A database that did not load but whose rewrite loses nothing: there is no file, or it holds no
// entries (a chambers file whose "chambers" element is empty is updated in place, like any other).
bool nothingToLose(LoadCheck check) {
    return check == LoadCheck::Missing || check == LoadCheck::Empty || check == LoadCheck::NoEntries ||
           check == LoadCheck::NoChamberElement;
}

struct DatabaseTexts {
    int windowMissing;  // the window's stop message (10051, 10050)
    int unknown;        // the note of a database that only evaluates records
};

void clear(CSensorsDb& db) { db.SetSensors({}); }
void clear(CChambersDb& db) { db.SetChambers({}); }

// Loads one database by its need; the problem that stops the program, if any. A database that did
// not load is not used, not even the entries read before the damage: it is empty.
template <class Db>
Done loadDatabase(Db& db, const std::string& path, Need need, bool window, const DatabaseTexts& texts,
                  LoadReport& report, std::vector<Problem>& notes) {
    report = LoadReport{};
    if (need == Need::Unused) return {};
    if (db.LoadFile(path)) return {};
    report = db.LastLoad();
    clear(db);
    const std::string why = loadReportText(report);
    switch (need) {
    case Need::Required:
        if (window) return Problem(texts.windowMissing, Severity::Error);
        return Problem(text_id::kFileNotUsable, Severity::Error, {path, why});
    case Need::Kept:
        if (nothingToLose(report.check)) return {};
        return Problem(text_id::kDatabaseRefused, Severity::Error, {path, why});
    case Need::Optional:
        notes.emplace_back(texts.unknown, Severity::Warning, std::initializer_list<std::string_view>{path, why});
        return {};
    case Need::Unused: break;
    }
    return {};
}

}  // namespace

LoadPolicy PolicyOf(ProgramKind kind) {
    switch (kind) {
    case ProgramKind::Window: return {Need::Required, Need::Required, Need::Optional};
    case ProgramKind::Exchange: return {Need::Kept, Need::Kept, Need::Optional};
    case ProgramKind::Records: return {Need::Optional, Need::Optional, Need::Unused};
    case ProgramKind::Instrument: return {Need::Unused, Need::Unused, Need::Optional};
    case ProgramKind::Sensors: return {Need::Required, Need::Unused, Need::Unused};
    case ProgramKind::Chambers: return {Need::Unused, Need::Required, Need::Unused};
    case ProgramKind::Network: return {Need::Unused, Need::Unused, Need::Optional};
    case ProgramKind::Folder: return {};
    }
    return {};
}

Workspace::Workspace(std::string folder)
    : folder_(std::move(folder)),
      settings_(path(kSettingsFileName)),
      sensors_(path(kSensorsFileName)),
      chambers_(path(kChambersFileName)),
      document_(std::make_unique<CProjectDoc>(&lookup_, ProjectHome{folder_, &settings_})) {}

std::string Workspace::path(std::string_view fileName) const {
    std::string p = folder_;
    if (p.empty() || p.back() != '/') p += '/';
    p += fileName;
    return p;
}

Done Workspace::Load(ProgramKind kind) {
    notes_.clear();
    sensors_.SetSensors({});
    chambers_.SetChambers({});
    devices_.clear();
    const LoadPolicy policy = PolicyOf(kind);
    const bool window = kind == ProgramKind::Window;
    // The sensors first, then the chambers: the order in which the window reports them.
    if (Done loaded = loadDatabase(sensors_, path(kSensorsFileName), policy.sensors, window,
                                   {text_id::kSensorsDbMissing, text_id::kSensorsUnknown}, sensorsLoad_, notes_);
        !loaded)
        return loaded;
    if (Done loaded = loadDatabase(chambers_, path(kChambersFileName), policy.chambers, window,
                                   {text_id::kChambersDbMissing, text_id::kChambersUnknown}, chambersLoad_, notes_);
        !loaded)
        return loaded;
    if (policy.network != Need::Unused) {
        std::vector<std::string> skipped;
        devices_ = loadNetDevicesFile(path(kNetListFileName), &skipped);
        for (const std::string& why : skipped)
            note(Problem(text_id::kNetEntryLeftOut, Severity::Warning, {kNetListFileName, why}));
    }
    return {};
}

Done Workspace::OpenProject(std::string_view name, ProjectAccess access) {
    const std::optional<std::string> named = CProjectDoc::projectPath(folder_, name);
    if (!named) return CProjectDoc::fileProblem(FileCannotOpen, std::string(name));
    const std::string& file = *named;
    LoadReport report;
    const int result = document_->load(file, access, &report);
    if (result != FileOk) {
        if (report.check == LoadCheck::Missing)
            return Problem(text_id::kNoSuchProject, Severity::Error, {name, file, loadReportText(report)});
        // The check that failed says more than the general file error, where the loader found one.
        if (const std::string why = loadReportText(report); !why.empty())
            return Problem(text_id::kFileNotUsable, Severity::Error, {file, why});
        return CProjectDoc::fileProblem(result, file);
    }
    // The loader leaves out a partial record at the end; the user is told how much that was.
    if (const std::string cut = bytesCutText(report); !cut.empty())
        note(Problem(text_id::kFileNotUsable, Severity::Warning, {file, cut}));
    return {};
}

AutoPublisher* Workspace::StartPublishing(AutoPublisher::Tell tell, const std::optional<std::string>& url) {
    document_->storedRecordSink = nullptr;
    publisher_ = AutoPublisherFromSettings(settings_, std::move(tell), url);
    document_->storedRecordSink = publisher_.get();
    return publisher_.get();
}

Done Workspace::OpenOrCreateProject(std::string_view name, bool& created) {
    created = false;
    const std::optional<std::string> named = CProjectDoc::projectPath(folder_, name);
    if (!named) return CProjectDoc::fileProblem(FileCannotOpen, std::string(name));
    const std::string& file = *named;
    std::error_code unknown;  // a path the system cannot look at is left to the load to report
    if (std::filesystem::exists(file, unknown) || unknown) return OpenProject(name, ProjectAccess::Write);
    if (Done made = CreateProject(*document_, folder_, name); !made) return made;
    created = true;
    return {};
}

}  // namespace vrx
