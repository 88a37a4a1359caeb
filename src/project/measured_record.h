#pragma once
// When two records are the same measurement, and the order the document keeps its records in.
//
// A record is what the instrument measured at one moment: its time, the values of its chambers and
// inputs, and the device flags, as the record line carried them. What the PC made of them is not
// part of it: each cell's decimals and validity follow the databases of the day, and the soil
// channel that the PC calibrates (S14) holds what the sensors database's polynomial made of the
// reading when it was stored. So a record downloaded again, or added again from a file, under other
// databases is still known for the one already stored, and two different records with the same
// time (an instrument whose clock was set back measures that moment anew) are both kept.
#include <cstddef>
#include <cstring>

#include "project/record_array.h"
#include "records/records.h"

namespace vrx {

// The same time (year to second) and bit for bit the same measured values and flags.
bool SameMeasurement(const DataRecord& a, const DataRecord& b);

// The document's order: a byte-wise comparison of the whole images. A record starts with its time,
// year low byte first, so this is time order for the years 1792 to 2047; equal times are ordered
// by the rest of their bytes.
inline bool RecordBefore(const DataRecord& a, const DataRecord& b) {
    return std::memcmp(&a, &b, sizeof(DataRecord)) < 0;
}

// The bytes of a RecordTime that name the moment: year to second, without the reserved byte.
inline constexpr std::size_t kMomentBytes = 7;

// Time order alone (the moment's bytes, as RecordBefore sees them): records in RecordBefore order
// are in this order too, and stay so when their cells are evaluated again in place.
inline bool TimeBefore(const DataRecord& a, const DataRecord& b) {
    return std::memcmp(&a.time, &b.time, kMomentBytes) < 0;
}

// Sorts records into RecordBefore order, moving each record at most once; true when anything
// moved. An array already in order is only read.
bool SortRecords(RecordArray& records);

}  // namespace vrx
