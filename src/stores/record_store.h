#pragma once
// A record store: a database that holds copies of projects' records for analysis programs, SQL and
// time-series tools. The project file stays the record of truth; a store can always be rebuilt from
// it. One interface, two back ends: an SQLite file on this PC and a PostgreSQL server for a station.
//
// What a store holds (the same tables in both, see the README): instruments; projects with their
// chambers, slots and quantities; one row per record (time, digest of what the instrument measured,
// flags) and one row per record and quantity (value, valid). A record is known by its project and the
// digest, so publishing again adds nothing twice, and two different records of the same time are both
// kept.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/problem.h"
#include "stores/store_url.h"

namespace vrx {

// Texts are UTF-8; times are ISO 8601 local times "YYYY-MM-DD hh:mm:ss".
struct StoreInstrument {
    std::string controllerId;  // the instrument's identification, the key
    std::string name;          // its network name; empty on a direct line
    std::optional<int> radioAddress;
    std::string firmware;      // "1.0.2.0"
    std::string rthId, rthFirmware;
    bool operator==(const StoreInstrument&) const = default;
};

struct StoreChamber {
    int chamber = 0;  // 1..4
    std::string type, kind, note;  // kind: STD, AVG, DRK; empty when the type is unknown
    double cover = 1;
    std::optional<double> leafArea;  // m2, from the chamber type
    std::string ltInput;             // "S1".."S8"; empty for none
    bool operator==(const StoreChamber&) const = default;
};

struct StoreSlot {
    std::string slot;  // "S1".."S23"
    std::string sensorId, description, unit, note;
    bool operator==(const StoreSlot&) const = default;
};

// One quantity of the project, as the data table's column of it.
struct StoreQuantity {
    int columnKey = 0;
    std::string title;  // the column's title without units: "Real Assimilation 1"
    std::string name;   // without the chamber number: "Real Assimilation"
    std::string unit;
    int chamber = 0;    // 1..4; 0 for a slot
    std::string slot;   // "S1".."S23"; empty for a chamber quantity
    std::string sensorId;
    bool operator==(const StoreQuantity&) const = default;
};

struct StoreProject {
    std::string name;
    std::optional<StoreInstrument> instrument;  // none when the program does not know it (a file alone)
    int intervalSeconds = 0;
    bool exactTime = false;
    std::string configTime;  // empty for none
    std::vector<StoreChamber> chambers;
    std::vector<StoreSlot> inputSlots;  // not "slots", which is a word of Qt
    std::vector<StoreQuantity> quantities;
    bool operator==(const StoreProject&) const = default;
};

// Where a project and its quantities are in a store.
struct StoreProjectKeys {
    std::int64_t project = 0;
    std::vector<std::int64_t> quantities;  // in the order of StoreProject::quantities
};

struct StoreReading {
    std::uint32_t quantity = 0;  // index into StoreProject::quantities
    std::optional<double> value;  // none for a value that is no number
    bool valid = false;
};

struct StoreRecord {
    std::string time;
    std::string digest;
    std::string flags;
    std::size_t firstReading = 0;  // readings[firstReading, firstReading + readingCount) of its batch
    std::size_t readingCount = 0;
};

// Records written in one transaction.
struct RecordBatch {
    std::vector<StoreRecord> records;
    std::vector<StoreReading> readings;
    void clear() {
        records.clear();
        readings.clear();
    }
};

class RecordStore {
public:
    virtual ~RecordStore() = default;

    // The store as messages name it.
    virtual const std::string& shown() const = 0;
    // Adds the project with its instrument, chambers, slots and quantities, or brings them up to date
    // (an instrument already there stays when `project` knows none).
    virtual Result<StoreProjectKeys> PutProject(const StoreProject& project) = 0;
    // The digests of the records of the project that the store holds.
    virtual Result<std::unordered_set<std::string>> HeldDigests(std::int64_t project) = 0;
    // Adds the batch in one transaction: all of it, or (with the problem) nothing. Records the store
    // holds already are left as they are. Returns how many records were added.
    virtual Result<std::size_t> AddRecords(const StoreProjectKeys& keys, const RecordBatch& batch) = 0;
};

// Cuts short what a store waits for (a server that does not answer, a lock another program holds),
// from another thread: once asked, the call under way and every later one of the stores opened with
// it fail at once. What a transaction cut short did is rolled back by the database.
class StoreStop {
public:
    StoreStop();
    ~StoreStop();
    StoreStop(const StoreStop&) = delete;
    StoreStop& operator=(const StoreStop&) = delete;

    void Request();  // any thread
    bool requested() const { return requested_.load(); }

    // Waits until `fd` is ready for `events` (poll's POLLIN, POLLOUT), the stop is asked for or
    // `deadline` passes. `stop` may be null (nothing cuts the wait short); fd -1 only waits.
    enum class Wake { Ready, Stopped, TimedOut, Failed };
    static Wake Wait(const StoreStop* stop, int fd, short events, std::chrono::steady_clock::time_point deadline);

private:
    std::atomic<bool> requested_{false};
    int event_ = -1;  // readable once asked: what a poll() watches beside the store's socket
};

// Opens (and, when new, sets up) the store the URL names. `stop` (may be null; it must outlive the
// store) cuts short the waits of the store's calls.
Result<std::unique_ptr<RecordStore>> OpenStore(const StoreUrl& url, const StoreStop* stop = nullptr);

}  // namespace vrx
