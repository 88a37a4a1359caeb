#pragma once
// A project's records published to a record store: the project as the store holds it (its quantities
// are the data table's columns in the diagnostic view, so they are named as the table titles them),
// and each record evaluated as the table evaluates it, one reading per quantity that applies to it.
// Only what the store lacks is added, in batches that each go in whole or not at all.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "export/table_columns.h"
#include "platform/problem.h"
#include "project/record_array.h"
#include "stores/record_store.h"

namespace vrx {

class CProjectDoc;

inline constexpr std::size_t kPublishBatchRecords = 1000;

// The key of a record in a store: 32 hexadecimal digits, the first 16 bytes of the SHA-256 of what the
// instrument measured, as the project file holds it: the time (8 bytes), the values of the chamber
// cells (4 x 14 doubles, in the file's order), of the input slots (23 doubles) and the stored flags
// (17 int32), all little-endian. Display precision and validity, which the program decides, are not
// part of it.
std::string RecordDigest(const DataRecord& record);

// The instrument the document's connection identified; none before an identification (a project
// published from its file alone).
std::optional<StoreInstrument> InstrumentOf(const CProjectDoc& doc);

// The document's project in a store's terms, and its records as rows.
class ProjectPublication {
public:
    explicit ProjectPublication(CProjectDoc& doc) : ProjectPublication(doc, InstrumentOf(doc)) {}
    // The instrument given, not the document's (a copy of its file publishes what the program knew).
    ProjectPublication(CProjectDoc& doc, std::optional<StoreInstrument> instrument);

    const StoreProject& project() const { return project_; }
    // Appends the record (evaluated against the databases as they are now) with its digest; false,
    // and nothing appended, when its time is no calendar time, which a store's timestamp cannot hold.
    bool AddRecord(const DataRecord& record, const std::string& digest, RecordBatch& batch);

private:
    CProjectDoc& doc_;
    CTableColumns columns_;
    std::vector<int> keys_;  // the column key of each quantity
    StoreProject project_;
};

struct PublishReport {
    std::size_t added = 0;        // records the store did not hold
    std::size_t held = 0;         // records it held already (or that the project holds twice)
    std::size_t withoutTime = 0;  // records whose time is no calendar time: not published
};

// Adds those of `records` the store lacks, in batches of `batchRecords`. A failure stops at its
// batch, which leaves the store as it was; the problem says how many records went in before it.
// `afterBatch` (may be empty) is told after every batch that went in.
Result<PublishReport> PublishRecords(RecordStore& store, const StoreProjectKeys& keys, ProjectPublication& publication,
                                     const RecordArray& records, std::size_t batchRecords = kPublishBatchRecords,
                                     const std::function<void()>& afterBatch = {});

// The project (PutProject), then every record of it the store lacks.
Result<PublishReport> PublishProject(RecordStore& store, CProjectDoc& doc,
                                     std::size_t batchRecords = kPublishBatchRecords);

}  // namespace vrx
