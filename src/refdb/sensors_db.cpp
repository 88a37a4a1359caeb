/*
 * Converts sensor records to and from a binary image and keeps the loaded ones in memory with a
 * lookup by ID. A load goes from the file's bytes through parseSensorsImage into sensors_, and a
 * save goes back through sensorsImage under a file lock. The map index_ holds positions in
 * sensors_, so the methods that change the array finish with reindex, and Find relies on that.
 */
#include "refdb/sensors_db.h"

#include <cerrno>
#include <cstring>

#include "platform/c_number.h"
#include "platform/file_lock.h"
#include "platform/safe_file.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

// Lowest byte first whatever the machine's own order: 0x534E4553 is stored as 53 45 4E 53, which
// reads "SENS". The string must already reach to at + 4.
void putU32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

std::uint32_t getU32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    // The step through uint8_t matters where char is signed: a byte of 0x80 or more would
    // otherwise widen with its upper bits set and spoil the bytes above it.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(in[at + i])) << (8 * i);
    return v;
}

}  // namespace

std::string sensorsImage(const std::vector<SensorDef>& sensors) {
    std::string image(kSensorsHeadSize, '\0');
    putU32(image, 0, kSensorsMagic);
    putU32(image, 4, kSensorsVersion);
    putU32(image, 8, std::uint32_t(sensors.size()));
    image.reserve(kSensorsHeadSize + sensors.size() * sizeof(SensorDef));
    // The two parts of a sensor follow each other without a gap, as in the record itself.
    for (const SensorDef& s : sensors) image.append(reinterpret_cast<const char*>(&s), sizeof s);
    return image;
}

bool parseSensorsImage(std::string_view image, std::vector<SensorDef>& out, LoadReport* report) {
    LoadReport scratch;
    LoadReport& r = report ? *report : scratch;
    r = LoadReport{};
    if (image.empty()) {
        r.fail(LoadCheck::Empty);
        return false;
    }
    if (image.size() < kSensorsHeadSize) {
        r.fail(LoadCheck::ShortHead);
        return false;
    }
    if (getU32(image, 0) != kSensorsMagic) {
        r.fail(LoadCheck::WrongMagic);
        return false;
    }
    if (getU32(image, 4) != kSensorsVersion) {
        r.fail(LoadCheck::WrongVersion, cformat("0x%08x (this program reads 0x%08x)", getU32(image, 4), kSensorsVersion));
        return false;
    }
    const std::uint32_t count = getU32(image, 8);
    // Needed only for the message; the loop below does its own check for each sensor.
    const std::size_t whole = (image.size() - kSensorsHeadSize) / sizeof(SensorDef);
    std::size_t at = kSensorsHeadSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // `at` stays within the image, so the subtraction cannot wrap. With a count of 3 and room
        // for 2, two sensors are appended before this fails.
        if (image.size() - at < sizeof(SensorDef)) {
            r.fail(LoadCheck::CountBeyondFile, cformat("%u %s, the file holds %zu", count, count == 1 ? "sensor" : "sensors", whole));
            return false;
        }
        SensorDef s;
        // Copied rather than read through a cast pointer, since the image gives no alignment for a
        // SensorDef.
        std::memcpy(&s, image.data() + at, sizeof s);
        out.push_back(s);
        at += sizeof(SensorDef);
    }
    return true;
}

bool CSensorsDb::Load() { return LoadFile(file_); }

bool CSensorsDb::LoadFile(const std::string& path) {
    file_ = path;
    const bool read = readSensors(path);
    reindex();  // also over what a short file gave
    return read;
}

bool CSensorsDb::readSensors(const std::string& path) {
    sensors_.clear();
    lastLoad_ = LoadReport{};
    std::string image;
    if (!readFile(path, image)) {
        // errno must be read straight after the failed readFile, before another call can change
        // it.
        lastLoad_ = unreadableFile(path, errno);
        return false;
    }
    if (!parseSensorsImage(image, sensors_, &lastLoad_)) return false;
    // A count of 0 is a valid image for parseSensorsImage, so the empty database is refused here.
    if (sensors_.empty()) {
        lastLoad_.fail(LoadCheck::NoEntries);
        return false;
    }
    return true;
}

bool CSensorsDb::Save(std::string* refusal) const { return !file_.empty() && SaveFile(file_, refusal); }

bool CSensorsDb::SaveFile(const std::string& path, std::string* refusal) const {
    const FileLock lock = FileLock::Take(path, refusal);  // one writer at a time
    return lock && replaceFile(path, sensorsImage(sensors_));
}

const SensorDef* CSensorsDb::Find(std::string_view fullId) const {
    const auto found = index_.find(fullId);
    // The pointer goes into sensors_, so it must not be kept across a load or a change of the
    // array.
    return found == index_.end() ? nullptr : &sensors_[found->second];
}

void CSensorsDb::Append(const SensorDef& s) {
    sensors_.push_back(s);
    reindex();
}

void CSensorsDb::RemoveAt(std::size_t i) {
    // An index past the end is ignored here, while ReplaceAt throws through at().
    if (i < sensors_.size()) sensors_.erase(sensors_.begin() + std::ptrdiff_t(i));
    reindex();
}

void CSensorsDb::ReplaceAt(std::size_t i, const SensorDef& s) {
    sensors_.at(i) = s;
    reindex();
}

void CSensorsDb::SetSensors(std::vector<SensorDef> sensors) {
    sensors_ = std::move(sensors);
    reindex();
}

void CSensorsDb::reindex() {
    index_.clear();
    // emplace keeps the entry already there: the first definition of an ID wins.
    for (std::size_t i = 0; i < sensors_.size(); ++i)
        index_.emplace(std::string(sensors_[i].id, strnlen(sensors_[i].id, sizeof sensors_[i].id)), i);
}

bool saveEditedSensors(CSensorsDb& db, std::vector<SensorDef> sensors, Asker& retry) {
    // The edited sensors stay in `db` even when the user gives up on saving.
    db.SetSensors(std::move(sensors));
    const std::string& path = db.file();
    while (!db.Save()) {
        if (!retry.Confirm(Question(text_id::kSensorsNotSaved, {path}, true))) return false;
    }
    return true;
}

}  // namespace vrx
