#include "stores/publish.h"

#include <QCryptographicHash>

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "project/document.h"
#include "project/validity.h"
#include "project/value_texts.h"
#include "records/record_cells.h"
#include "records/vocabulary.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

constexpr std::size_t kDigestBytes = 16;

template <std::size_t N> std::string utf8(const char (&field)[N]) { return cp1252ToUtf8(fieldText(field)); }

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A record time a timestamp can hold: the decoder keeps whatever numbers the line had.
bool calendarTime(const RecordTime& t) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    return t.day <= kDays[t.month - 1] + (t.month == 2 && leapYear(t.year));
}

// "a.b.c.d", a in the most significant byte.
std::string firmwareText(std::uint32_t v) {
    return cformat("%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The cover factor as the descriptor offers it ("0.9", not the float's 0.8999999761581421).
double coverValue(float cover) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, cover);
    double value = cover;
    if (ec == std::errc()) std::from_chars(buffer, end, value);
    return value;
}

// The set flags by keyword, in the record's order, separated by blanks; a value other than 1 after
// "=" ("GA-AL=2").
std::string flagsText(const DataRecord& r) {
    std::string text;
    for (int k = 0; k < kFlagKeywords; ++k) {
        const std::int32_t* value = flagAddress(r, k);
        if (!value || *value == 0) continue;
        if (!text.empty()) text += ' ';
        text += kFlagKeywordTexts[std::size_t(k)];
        if (*value != 1) text += "=" + std::to_string(*value);
    }
    return text;
}

std::string slotName(int slot) { return cformat("S%d", slot + 1); }

// Texts named by the file system reach the store as UTF-8 either way.
std::string nameText(const std::string& bytes) { return isUtf8(bytes) ? bytes : cp1252ToUtf8(bytes); }

}  // namespace

std::string RecordDigest(const DataRecord& r) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    auto add = [&](const void* data, std::size_t size) { hash.addData(QByteArrayView(static_cast<const char*>(data), qsizetype(size))); };
    add(&r.time, sizeof r.time);
    for (const ChamberValues& chamber : r.chamber)
        for (const DataValue& cell : chamber.cell) add(&cell.value, sizeof cell.value);
    for (const DataValue& cell : r.slot) add(&cell.value, sizeof cell.value);
    add(r.flag, sizeof r.flag);
    return hash.result().left(kDigestBytes).toHex().toStdString();
}

std::optional<StoreInstrument> InstrumentOf(const CProjectDoc& doc) {
    if (doc.connection().deviceId[0] == '\0') return std::nullopt;
    StoreInstrument instrument;
    instrument.controllerId = utf8(doc.connection().deviceId);
    instrument.name = utf8(doc.selection.deviceName);
    if (doc.selection.deviceAddress != 0 && doc.selection.deviceAddress != kDirectAddress)
        instrument.radioAddress = doc.selection.deviceAddress;
    instrument.firmware = firmwareText(doc.connection().deviceVersion);
    instrument.rthId = utf8(doc.connection().rthId);
    if (doc.connection().rthVersion != 0) instrument.rthFirmware = firmwareText(doc.connection().rthVersion);
    return instrument;
}

ProjectPublication::ProjectPublication(CProjectDoc& doc, std::optional<StoreInstrument> instrument)
    : doc_(doc), columns_(&doc, nullptr) {
    // Every quantity the project has: the diagnostic view's columns but the time and the alarm texts.
    columns_.setMode(ModeDiagnostic);
    const std::vector<int>& keys = columns_.columnKeys();
    for (std::size_t p = 0; p < keys.size(); ++p) {
        if (keys[p] == kTimeKey || keys[p] >= kFirstAlarmKey) continue;
        const ColumnQuantity& q = columns_.columnQuantities()[p];
        keys_.push_back(keys[p]);
        project_.quantities.push_back(StoreQuantity{keys[p], q.name, q.quantity, q.unit, q.chamber,
                                                    q.slot ? slotName(q.slot - 1) : std::string(), q.sensorId});
    }

    const ProjectParams& params = doc.params;
    const ReferenceLookup* refs = doc.references();
    project_.name = nameText(doc.projectName());
    project_.intervalSeconds = int(params.interval);
    project_.exactTime = params.exactTime == 1;
    if (calendarTime(params.configTime)) project_.configTime = isoTimeText(params.configTime);
    for (int c = 0; c < kChambers; ++c) {
        if (params.chamberType[c][0] == '\0') continue;
        StoreChamber chamber;
        chamber.chamber = c + 1;
        chamber.type = utf8(params.chamberType[c]);
        chamber.note = utf8(params.chamberNote[c]);
        chamber.cover = coverValue(params.cover[c]);
        if (params.ltInput[c] < kUserInputs) chamber.ltInput = slotName(params.ltInput[c]);
        if (const ChamberDef* def = refs ? refs->findChamber(fieldText(params.chamberType[c])) : nullptr) {
            if (def->kind >= 0 && std::size_t(def->kind) < kChamberKindKeywords.size())
                chamber.kind = kChamberKindKeywords[std::size_t(def->kind)];
            chamber.leafArea = def->square;
        }
        project_.chambers.push_back(std::move(chamber));
    }
    for (int s = 0; s < kSlots; ++s) {
        StoreSlot slot;
        slot.slot = slotName(s);
        slot.sensorId = utf8(params.slotId[s]);
        if (s < kUserInputs) slot.note = utf8(params.inputNote[s]);
        if (const SensorDef* sensor = refs ? refs->findSensor(fieldText(params.slotId[s])) : nullptr) {
            slot.description = utf8(sensor->description);
            slot.unit = utf8(sensor->units);
        }
        project_.inputSlots.push_back(std::move(slot));
    }
    project_.instrument = std::move(instrument);
}

bool ProjectPublication::AddRecord(const DataRecord& stored, const std::string& digest, RecordBatch& batch) {
    if (!calendarTime(stored.time)) return false;
    DataRecord record = stored;
    evaluateRecord(doc_, record);
    StoreRecord row;
    row.time = isoTimeText(record.time);
    row.digest = digest;
    row.flags = flagsText(record);
    row.firstReading = batch.readings.size();
    for (std::size_t q = 0; q < keys_.size(); ++q) {
        const DataValue* cell = columns_.KeyCell(record, keys_[q]);
        if (!cell) continue;  // the quantity does not apply to this record
        StoreReading reading;
        reading.quantity = std::uint32_t(q);
        if (std::isfinite(cell->value)) reading.value = cell->value;
        reading.valid = cell->invalid == 0 && reading.value.has_value();
        batch.readings.push_back(reading);
    }
    row.readingCount = batch.readings.size() - row.firstReading;
    batch.records.push_back(std::move(row));
    return true;
}

Result<PublishReport> PublishRecords(RecordStore& store, const StoreProjectKeys& keys, ProjectPublication& publication,
                                     const RecordArray& records, std::size_t batchRecords,
                                     const std::function<void()>& afterBatch) {
    auto held = store.HeldDigests(keys.project);
    if (!held) return held.problem();
    std::unordered_set<std::string> known = std::move(*held);
    PublishReport report;
    RecordBatch batch;
    auto flush = [&]() -> Done {
        if (batch.records.empty()) return {};
        auto added = store.AddRecords(keys, batch);
        if (!added) {
            if (report.added == 0) return added.problem();
            return Problem(text_id::kPublishStopped, Severity::Error,
                           {store.shown(), added.problem().text(), std::to_string(report.added)});
        }
        report.added += *added;
        report.held += batch.records.size() - *added;  // another program put them in meanwhile
        batch.clear();
        if (afterBatch) afterBatch();
        return {};
    };
    for (const DataRecord& record : records) {
        std::string digest = RecordDigest(record);
        if (!known.insert(digest).second) {
            ++report.held;
            continue;
        }
        if (!publication.AddRecord(record, digest, batch)) {
            ++report.withoutTime;
            continue;
        }
        if (batch.records.size() >= batchRecords)
            if (Done done = flush(); !done) return done.problem();
    }
    if (Done done = flush(); !done) return done.problem();
    return report;
}

Result<PublishReport> PublishProject(RecordStore& store, CProjectDoc& doc, std::size_t batchRecords) {
    ProjectPublication publication(doc);
    auto keys = store.PutProject(publication.project());
    if (!keys) return keys.problem();
    return PublishRecords(store, *keys, publication, doc.records, batchRecords);
}

}  // namespace vrx
