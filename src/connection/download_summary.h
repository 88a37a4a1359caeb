#pragma once
// What a download brought: how many records, the first and last time, and the gaps in the record
// times that are longer than the project's interval.
#include <cstddef>
#include <string>
#include <vector>

#include "project/document.h"
#include "records/records.h"

namespace vrx {

struct RecordGap {
    RecordTime after;   // the record before the gap (the project's last one before the download, too)
    RecordTime before;  // the record after it
    long seconds = 0;
};

struct DownloadSummary {
    std::size_t added = 0;
    std::size_t older = 0;  // of them, older than the project's last record before (a clock that jumped)
    RecordTime first{};  // of the newer ones; year 0 when none was added
    RecordTime last{};
    std::vector<RecordGap> gaps;
};

// The records `doc` gained since it held `countBefore` (its records are in time order);
// `lastBefore` is the project's last record time before the download (year 0: none). The times and
// gaps are those of the records after it.
DownloadSummary SummarizeDownload(const CProjectDoc& doc, std::size_t countBefore, const RecordTime& lastBefore);

// "YYYY-MM-DD hh:mm:ss".
std::string RecordTimeText(const RecordTime& t);

// The summary as lines for people: "records added: N", "older than the project's last record
// before: K" when there are such, "first: ...", "last: ...", "gap: ...".
std::vector<std::string> SummaryLines(const DownloadSummary& summary);

}  // namespace vrx
