#pragma once
// The sensors database "sensors.dat": the installation's catalogue of sensor definitions, in file order.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/problem.h"
#include "records/load_report.h"
#include "records/records.h"

namespace vrx {

inline constexpr std::uint32_t kSensorsMagic = 0x534E4553;  // "SENS"
inline constexpr std::uint32_t kSensorsVersion = 0x00020000;
inline constexpr std::size_t kSensorsHeadSize = 64;
inline constexpr const char* kSensorsFileName = "sensors.dat";

// The file image: 64-byte head (magic, version, count, zeros), then each sensor as its 272- and 160-byte parts.
std::string sensorsImage(const std::vector<SensorDef>& sensors);
// Appends the sensors of `image` to `out`. False for a short or foreign head or a count larger than the
// image holds; the whole sensors read before the shortfall stay in `out`. report (when given) names
// the check that failed.
bool parseSensorsImage(std::string_view image, std::vector<SensorDef>& out, LoadReport* report = nullptr);

class CSensorsDb {
public:
    // A database without a file (only in memory until LoadFile), or the one of `file`, not read yet.
    CSensorsDb() = default;
    explicit CSensorsDb(std::string file) : file_(std::move(file)) {}
    // The database's file: the one it was made for or last loaded from.
    const std::string& file() const { return file_; }

    // True when the file was read and holds at least one sensor. The array is replaced by what was read,
    // even when that was only part of a short file. LoadFile makes `path` the database's file.
    bool Load();
    bool LoadFile(const std::string& path);
    // Why the last Load or LoadFile gave false: missing, empty, wrong magic or version, a count beyond
    // the file or no sensors.
    const LoadReport& LastLoad() const { return lastLoad_; }
    // True when the whole file was written; the old file stays as it was otherwise. While another
    // program rewrites the file nothing is written, and `refusal` (when given) names that program.
    // Save writes the database's file (false without one); SaveFile the file named.
    bool Save(std::string* refusal = nullptr) const;
    bool SaveFile(const std::string& path, std::string* refusal = nullptr) const;

    // The first definition whose id equals `fullId` exactly; nullptr when there is none.
    const SensorDef* Find(std::string_view fullId) const;

    std::size_t Count() const { return sensors_.size(); }
    const SensorDef& At(std::size_t i) const { return sensors_.at(i); }
    void Append(const SensorDef& s);
    void RemoveAt(std::size_t i);
    void ReplaceAt(std::size_t i, const SensorDef& s);
    const std::vector<SensorDef>& Sensors() const { return sensors_; }
    void SetSensors(std::vector<SensorDef> sensors);

private:
    bool readSensors(const std::string& path);
    void reindex();

    std::string file_;
    std::vector<SensorDef> sensors_;
    // ID to the position of its first definition: every record evaluation looks up each slot's
    // sensor, so a table screen or an export asks this thousands of times.
    std::map<std::string, std::size_t, std::less<>> index_;
    LoadReport lastLoad_;
};

// Saves the sensors the dialog returned as the database: `db` takes them and its file is replaced
// through a temporary file. When it cannot be written, `retry` is asked (61707,
// with the file's name: the previous file is unchanged; try again?). True when the file was written.
bool saveEditedSensors(CSensorsDb& db, std::vector<SensorDef> sensors, Asker& retry);

}  // namespace vrx
