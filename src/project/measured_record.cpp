#include "project/measured_record.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "records/slot_roles.h"

namespace vrx {
namespace {

bool sameValue(const DataValue& a, const DataValue& b) { return std::memcmp(&a.value, &b.value, sizeof a.value) == 0; }

// The first eight bytes of a record as one number that orders as memcmp does.
std::uint64_t leadingBytes(const DataRecord& r) {
    std::uint64_t v;
    std::memcpy(&v, &r, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

}  // namespace

bool SameMeasurement(const DataRecord& a, const DataRecord& b) {
    if (std::memcmp(&a.time, &b.time, kMomentBytes) != 0) return false;
    if (std::memcmp(a.flag, b.flag, sizeof a.flag) != 0) return false;
    for (int c = 0; c < kChambers; ++c)
        for (int k = 0; k < kChamberColumns; ++k)
            if (!sameValue(a.chamber[c].cell[k], b.chamber[c].cell[k])) return false;
    for (int s = 0; s < kSlots; ++s)
        if (s != kCalibratedSlot && !sameValue(a.slot[s], b.slot[s])) return false;
    return true;
}

bool SortRecords(RecordArray& records) {
    if (std::is_sorted(records.begin(), records.end(), RecordBefore)) return false;
    // The order is found on small keys, then every record is moved once along the cycles of the
    // permutation: no second array of a large project, no record copied twice.
    struct Key {
        std::uint64_t lead;
        std::uint32_t index;
    };
    std::vector<Key> keys(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) keys[i] = Key{leadingBytes(records[i]), std::uint32_t(i)};
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.lead != b.lead) return a.lead < b.lead;
        return RecordBefore(records[a.index], records[b.index]);
    });
    std::vector<std::uint32_t> from(records.size());  // from[i]: the record that belongs at i
    for (std::size_t i = 0; i < keys.size(); ++i) from[i] = keys[i].index;
    keys = {};
    for (std::size_t start = 0; start < from.size(); ++start) {
        if (from[start] == start) continue;
        const DataRecord held = records[start];
        std::size_t at = start;
        for (;;) {
            const std::size_t next = from[at];
            from[at] = std::uint32_t(at);
            if (next == start) {
                records[at] = held;
                break;
            }
            records[at] = records[next];
            at = next;
        }
    }
    return true;
}

}  // namespace vrx
