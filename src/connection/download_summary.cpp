/*
 * Works out what a download added by comparing the document's records with the count and last time
 * noted before it, then words the result as text. SummarizeDownload splits the time-ordered
 * records at that earlier last time and walks the later part once, collecting gaps. SummaryLines
 * formats the finished summary and needs no document.
 */
#include "connection/download_summary.h"

#include <algorithm>

#include "connection/calendar.h"
#include "project/measured_record.h"
#include "platform/c_number.h"

namespace vrx {

DownloadSummary SummarizeDownload(const CProjectDoc& doc, std::size_t countBefore, const RecordTime& lastBefore) {
    DownloadSummary s;
    const std::size_t total = doc.records.size();
    if (countBefore >= total) return s;
    s.added = total - countBefore;
    // The records are in time order: the new ones are those after the last one before, and those
    // found older than it (a clock that had jumped) are only counted.
    std::size_t newer = 0;
    // Without a plausible earlier time, newer stays 0 and the whole list counts as new. A record
    // with exactly the time of lastBefore falls on the old side.
    if (PlausibleTime(lastBefore)) {
        DataRecord limit{};
        limit.time = lastBefore;
        newer = std::size_t(std::upper_bound(doc.records.begin(), doc.records.end(), limit, TimeBefore) - doc.records.begin());
    }
    const std::size_t newCount = total - newer;
    // With 10 records before, 15 now and newer at 12, added is 5 and newCount 3, so older is 2.
    // The comparison keeps the unsigned subtraction from wrapping.
    s.older = s.added > newCount ? s.added - newCount : 0;
    if (newCount == 0) return s;
    s.first = doc.records[newer].time;
    s.last = doc.records[total - 1].time;
    const long interval = long(doc.params.interval);
    RecordTime previous = lastBefore;
    for (std::size_t i = newer; i < total; ++i) {
        const RecordTime& t = doc.records[i].time;
        // The first pass measures from lastBefore, so a gap across the start of the download is
        // found too.
        if (interval > 0 && PlausibleTime(previous) && PlausibleTime(t)) {
            const long seconds = long(LocalSeconds(t) - LocalSeconds(previous));
            if (seconds > interval) s.gaps.push_back(RecordGap{previous, t, seconds});
        }
        previous = t;
    }
    return s;
}

std::string RecordTimeText(const RecordTime& t) {
    return cformat("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::vector<std::string> SummaryLines(const DownloadSummary& s) {
    std::vector<std::string> lines{cformat("records added: %zu", s.added)};
    if (s.older > 0) lines.push_back(cformat("older than the project's last record before: %zu", s.older));
    if (s.added == s.older) return lines;
    lines.push_back("first: " + RecordTimeText(s.first));
    lines.push_back("last: " + RecordTimeText(s.last));
    for (const RecordGap& g : s.gaps)
        lines.push_back("gap: " + RecordTimeText(g.after) + " to " + RecordTimeText(g.before) +
                        cformat(" (%ld s)", g.seconds));
    return lines;
}

}  // namespace vrx
