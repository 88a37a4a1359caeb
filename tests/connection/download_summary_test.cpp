// What vrxtool download reports: the records added, their first and last time, and the gaps longer
// than the interval, also the one between the project's last record and the first new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/calendar.h"
#include "connection/download_summary.h"
#include "project/document.h"

namespace vrx {
namespace {

RecordTime at(int hour, int minute) { return RecordTime{2026, 6, 15, std::uint8_t(hour), std::uint8_t(minute), 0, 0}; }

// A project of interval 600 s holding records of these times, in this order.
void holdRecords(CProjectDoc& doc, std::initializer_list<RecordTime> times) {
    doc.params.interval = 600;
    for (const RecordTime& t : times) {
        DataRecord r{};
        r.time = t;
        doc.records.push_back(r);
    }
}

TEST(DownloadSummary, CountsTimesAndGaps) {
    CProjectDoc doc;
    holdRecords(doc, {at(9, 0), at(9, 10), at(9, 40), at(9, 50), at(10, 0), at(11, 0)});
    // The first two were there before.
    const DownloadSummary s = SummarizeDownload(doc, 2, at(9, 10));
    EXPECT_EQ(s.added, 4u);
    EXPECT_EQ(RecordTimeText(s.first), "2026-06-15 09:40:00");
    EXPECT_EQ(RecordTimeText(s.last), "2026-06-15 11:00:00");
    EXPECT_EQ(SummaryLines(s), (std::vector<std::string>{
                                   "records added: 4",
                                   "first: 2026-06-15 09:40:00",
                                   "last: 2026-06-15 11:00:00",
                                   "gap: 2026-06-15 09:10:00 to 2026-06-15 09:40:00 (1800 s)",
                                   "gap: 2026-06-15 10:00:00 to 2026-06-15 11:00:00 (3600 s)",
                               }));
    EXPECT_EQ(SummaryLines(SummarizeDownload(doc, 6, at(11, 0))), std::vector<std::string>{"records added: 0"});
    // A project that had no records: no gap before the first.
    EXPECT_EQ(SummarizeDownload(doc, 0, RecordTime{}).gaps.size(), 2u);
}

// Records found older than the project's last one (its clock had jumped) are counted, and the
// times and gaps are those of the new ones after it.
TEST(DownloadSummary, OlderRecordsAreCountedApart) {
    CProjectDoc doc;
    holdRecords(doc, {at(9, 0), at(9, 5), at(9, 10), at(9, 15), at(9, 20), at(9, 30)});
    // 09:00, 09:10 and 09:20 were there; 09:05 and 09:15 came back, 09:30 is new.
    const DownloadSummary s = SummarizeDownload(doc, 3, at(9, 20));
    EXPECT_EQ(SummaryLines(s), (std::vector<std::string>{
                                   "records added: 3",
                                   "older than the project's last record before: 2",
                                   "first: 2026-06-15 09:30:00",
                                   "last: 2026-06-15 09:30:00",
                               }));
    EXPECT_EQ(SummaryLines(SummarizeDownload(doc, 5, at(9, 30))),
              (std::vector<std::string>{"records added: 1", "older than the project's last record before: 1"}));
}

}  // namespace
}  // namespace vrx
