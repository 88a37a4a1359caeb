#include "project/document.h"

#include <algorithm>
#include <cstring>

#include "platform/logs.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "platform/text_ids.h"
#include "project/line_decoder.h"
#include "project/measured_record.h"
#include "project/project_file.h"
#include "project/project_names.h"
#include "records/sensor_ids.h"
#include "project/validity.h"

namespace vrx {
namespace {

constexpr std::string_view kTemplateSection = "Project";
constexpr std::string_view kTemplateKey = "Default";
constexpr std::uint32_t kDefaultInterval = 1800;
constexpr int kFirstDefaultSlot = 8;  // slots from here on always start at their default IDs

std::string baseNameWithoutExtension(const std::string& path) {
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

CProjectDoc::CProjectDoc(const ReferenceLookup* refs, ProjectHome home) : refs_(refs), home_(std::move(home)) { reset(); }

void CProjectDoc::reset() {
    records = RecordArray();  // gives the memory of a large project back
    recordsInOrder_ = true;
    if (!home_.templates || !home_.templates->GetStruct(kTemplateSection, kTemplateKey, &params, sizeof params)) {
        params = ProjectParams{};
        params.interval = kDefaultInterval;
        params.exactTime = 1;
    }
    for (float& cover : params.cover) cover = 1.0f;
    for (int slot = kFirstDefaultSlot; slot < kSlots; ++slot) setField(params.slotId[slot], defaultSlotId(slot));
    params.reserved2 = 0;
    firstTime.year = 0;
    lastTime.year = 0;
    path_.clear();
    nameCache.clear();
    lock_.Release();
}

int CProjectDoc::load(const std::string& path, LoadReport* report, ProjectAccess access) {
    reset();
    if (access == ProjectAccess::Write) {
        lock_ = FileLock::Take(path);
        if (!lock_) return FileLocked;
    }
    const int result = readProjectFile(path, params, records, report);
    if (result != FileOk) {
        // Nothing of a file that is not a project may stay open: appends and saves would go into it.
        reset();
        return result;
    }
    SortRecords(records);
    recordsInOrder_ = true;
    updateTimeRange();
    setPath(path);
    return FileOk;
}

int CProjectDoc::save() {
    if (path_.empty()) return FileCannotOpen;
    if (const int locked = takeLock(); locked != FileOk) return locked;
    params.magic = kProjectMagic;
    params.version = kProjectVersion;
    const int result = writeProjectFile(path_, params, records);
    if (result == FileCannotOpen) return result;
    if (home_.templates) home_.templates->WriteStruct(kTemplateSection, kTemplateKey, &params, sizeof params);
    return result;
}

int CProjectDoc::appendLast() {
    if (path_.empty()) return FileCannotOpen;
    if (records.empty()) return FileOk;
    if (const int locked = takeLock(); locked != FileOk) return locked;
    const int result = appendProjectRecord(path_, records.back());
    // A file without its head (removed or damaged meanwhile) gets the whole project again.
    return result == FileBadFormat ? save() : result;
}

AddDataResult CProjectDoc::AddData(std::string_view line) {
    AddDataResult outcome;
    DataRecord record{};
    const int result = decodeLine(params, refs_, record, line, nullptr);
    TraceLog("CProjectDoc::AddData");
    if (!result) return outcome;
    outcome.decoded = true;
    TraceLog("CProjectDoc::AddData - Ok");
    evaluateRecord(params, refs_, record);
    TraceLog("CProjectDoc::AddData - calculated");
    if (!recordsInOrder_) {
        // Changed or rearranged in place since (recordsChanged): sorted once again.
        outcome.resorted = SortRecords(records);
        recordsInOrder_ = true;
    }
    if (const std::optional<std::size_t> held = FindMeasurement(record)) {
        // Asked for again (a clock that jumped, a batch read twice, a file added twice): home already.
        outcome.duplicate = true;
        outcome.row = *held;
        if (outcome.resorted && onRecordAdded) onRecordAdded(outcome);  // the rows moved all the same
        return outcome;
    }
    // Grow by an eighth rather than doubling: a loaded project stays close to its file size.
    if (records.size() == records.capacity()) records.reserve(recordCapacityFor(records.size()));
    records.push_back(record);
    TraceLog("CProjectDoc::AddData - added");
    outcome.file = appendLast();
    if (outcome.file != FileOk) {
        // A record only in memory could be cleared from the instrument as if it were stored; without
        // it lastTime stays, and the next download asks for it again.
        records.pop_back();
        return outcome;
    }
    outcome.row = placeNewestRecord();
    updateTimeRange();
    if (onRecordAdded) onRecordAdded(outcome);
    if (storedRecordSink) storedRecordSink->RecordStored(*this, records[outcome.row]);
    return outcome;
}

int CProjectDoc::UpdateStatus(std::string_view line) {
    status.mode = status.lastMode;
    const int result = decodeLine(params, refs_, current, line, &status);
    TraceLog("CProjectDoc::UpdateStatus");
    if (result && hasProject()) evaluateRecord(params, refs_, current);
    return result;
}

std::string CProjectDoc::projectName() const { return nameCache; }

std::optional<std::string> CProjectDoc::projectPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::nullopt;
    return projectFileIn(folder, name);
}

Problem CProjectDoc::fileProblem(int code, const std::string& path) {
    switch (code) {
    case FileLocked: return lockProblem(path);
    case FileBadFormat: return Problem(text_id::kFileFormatError, Severity::Error, {path});
    case FileWriteFailed: return Problem(text_id::kFileSaveError, Severity::Error, {path});
    default: return Problem(text_id::kFileOpenError, Severity::Error, {path});
    }
}

int CProjectDoc::takeLock() {
    if (holdsLock()) return FileOk;
    lock_ = FileLock::Take(path_);
    return lock_ ? FileOk : FileLocked;
}

void CProjectDoc::setPath(const std::string& path) {
    if (lock_.path() != path) lock_.Release();
    path_ = path;
    nameCache = baseNameWithoutExtension(path);
}

void CProjectDoc::UpdateAllViews(int hint) {
    if (onUpdateAllViews) onUpdateAllViews(hint);
}

std::optional<std::size_t> CProjectDoc::FindMeasurement(const DataRecord& record) const {
    const auto [first, last] = std::equal_range(records.begin(), records.end(), record, TimeBefore);
    for (auto it = first; it != last; ++it)
        if (SameMeasurement(*it, record)) return std::size_t(it - records.begin());
    return std::nullopt;
}

std::size_t CProjectDoc::RecordsBefore(const RecordTime& time) const {
    DataRecord probe{};
    probe.time = time;
    return std::size_t(std::lower_bound(records.begin(), records.end(), probe, TimeBefore) - records.begin());
}

// The newest record is last in the array, the others in order; it moves to where a full sort of
// the byte images would put it, and only the records after that place move (one block move). Equal
// images are identical bytes, so any position among them gives the same array. Returns its row.
std::size_t CProjectDoc::placeNewestRecord() {
    const auto newest = records.end() - 1;
    const auto place = std::upper_bound(records.begin(), newest, *newest, RecordBefore);
    if (place != newest) {
        const DataRecord moving = *newest;
        std::memmove(static_cast<void*>(&*place + 1), &*place, std::size_t(newest - place) * sizeof(DataRecord));
        *place = moving;
    }
    return std::size_t(place - records.begin());
}

void CProjectDoc::updateTimeRange() {
    if (records.empty()) return;
    firstTime = records.front().time;
    lastTime = records.back().time;
}

}  // namespace vrx
