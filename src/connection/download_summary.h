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
    RecordTime first{};  // year 0 when nothing was added
    RecordTime last{};
    std::vector<RecordGap> gaps;
};

// The records of `doc` after the first `countBefore` ones (a download appends in time order);
// `lastBefore` is the project's last record time before the download (year 0: none).
DownloadSummary SummarizeDownload(const CProjectDoc& doc, std::size_t countBefore, const RecordTime& lastBefore);

// "YYYY-MM-DD hh:mm:ss".
std::string RecordTimeText(const RecordTime& t);

// The summary as lines for people: "records added: N", "first: ...", "last: ...", "gap: ...".
std::vector<std::string> SummaryLines(const DownloadSummary& summary);

}  // namespace vrx
