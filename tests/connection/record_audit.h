#pragma once
// The project's records held against the simulated instrument's own list: each record the
// instrument took is expected exactly once, with the values it measured.
#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/c_number.h"
#include "project/document.h"
#include "project/line_decoder.h"
#include "project/measured_record.h"
#include "sim/data_lines.h"
#include "sim/instrument.h"

namespace vrx::test {

struct RecordAudit {
    std::size_t expected = 0;  // records the instrument took and holds
    std::size_t stored = 0;    // records of the project
    std::size_t lost = 0;      // taken, and not in the project
    std::size_t doubled = 0;   // in the project more than once
    std::size_t wrong = 0;     // in the project, but no record the instrument took
    std::vector<RecordTime> lostTimes;

    bool exact() const { return lost == 0 && doubled == 0 && wrong == 0 && stored == expected; }
    std::string row(const std::string& trial) const {
        return cformat("%-34s expected %5zu  stored %5zu  lost %3zu  doubled %3zu  wrong %3zu", trial.c_str(), expected,
                       stored, lost, doubled, wrong);
    }
};

// Every record of the instrument's memory as the PC decodes its line, against the project's.
inline RecordAudit auditRecords(const CProjectDoc& doc, sim::Instrument& instrument) {
    std::vector<DataRecord> taken;
    for (const sim::Measurement& m : instrument.records()) {
        const std::string line = sim::recordLine(m, sim::LineForm{});
        std::string_view text = std::string_view(line).substr(line.find(';') + 1);
        DataRecord r{};
        decodeLine(doc, r, text, nullptr);
        taken.push_back(r);
    }
    std::sort(taken.begin(), taken.end(), TimeBefore);
    RecordAudit a;
    a.expected = taken.size();
    a.stored = doc.records.size();
    std::vector<std::size_t> found(taken.size(), 0);
    for (const DataRecord& r : doc.records) {
        const auto [first, last] = std::equal_range(taken.begin(), taken.end(), r, TimeBefore);
        std::size_t match = taken.size();
        for (auto it = first; it != last; ++it) {
            if (!SameMeasurement(*it, r)) continue;
            const auto i = std::size_t(it - taken.begin());
            if (match == taken.size() || found[match] > 0) match = i;  // an unmatched one of equal records first
        }
        if (match == taken.size()) {
            ++a.wrong;
            {  // what differs from the instrument's records of that time
                std::printf("wrong record %04d-%02d-%02d %02d:%02d:%02d\n", r.time.year, r.time.month, r.time.day, r.time.hour, r.time.minute, r.time.second);
                for (auto it = first; it != last; ++it) {
                    for (int c = 0; c < kChambers; ++c) for (int k = 0; k < kChamberColumns; ++k)
                        if (it->chamber[c].cell[k].value != r.chamber[c].cell[k].value) std::printf("  C%d %d: %.9g vs %.9g\n", c, k, r.chamber[c].cell[k].value, it->chamber[c].cell[k].value);
                    for (int k = 0; k < kSlots; ++k) if (it->slot[k].value != r.slot[k].value) std::printf("  S%d: %.9g vs %.9g\n", k+1, r.slot[k].value, it->slot[k].value);
                    for (int k = 0; k < kStoredFlags; ++k) if (it->flag[k] != r.flag[k]) std::printf("  F%d: %d vs %d\n", k, r.flag[k], it->flag[k]);
                }
            }
        }
        else ++found[match];
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::size_t n = found[i];
        if (n == 0) {
            ++a.lost;
            a.lostTimes.push_back(taken[i].time);
        }
        if (n > 1) a.doubled += n - 1;
    }
    return a;
}

}  // namespace vrx::test
