/*
 * Decides for each line of a batch whether it enters the project, over up to three passes.
 * StartPass must come before the first Take, which uses the pass number as an index. When
 * confirming, lines are tallied by their exact text and reach AddData once two passes agree;
 * otherwise they go there directly.
 */
#include "connection/record_fetch.h"

#include <algorithm>

#include "connection/calendar.h"
#include "project/line_decoder.h"
#include "project/measured_record.h"

namespace vrx {

RecordFetch::RecordFetch(const CalendarTime& from, bool confirm, bool fromStart)
    : from_(from), confirm_(confirm), fromStart_(fromStart) {}

void RecordFetch::StartPass(int count) {
    ++pass_;
    passCount_ = count;
    linesThisPass_ = 0;
    if (pass_ == 1) firstCount_ = count;
}

bool RecordFetch::NeedsAnotherPass() const {
    if (pass_ >= kMaxRecordPasses) return false;
    // Measured against the first pass: if it announced 12 lines and the second 13, twelve
    // confirmed lines are enough.
    if (confirm_) return confirmedLines_ < firstCount_;
    return fromStart_ && !passComplete();
}

// How many copies of a line two passes gave alike: the second largest count of its passes.
int RecordFetch::agreeing(const Reads& reads) {
    // Sorted ascending, the middle of three counts is the second largest: 2, 1, 0 gives 1, and 2,
    // 2, 1 gives 2.
    std::array<int, kMaxRecordPasses> counts = reads.perPass;
    std::sort(counts.begin(), counts.end());
    return counts[kMaxRecordPasses - 2];
}

RecordLine RecordFetch::Take(CProjectDoc& doc, std::string_view text) {
    ++linesThisPass_;
    if (confirm_) {
        Reads& reads = reads_[std::string(text)];
        reads.perPass[std::size_t(pass_ - 1)] += 1;
        reads.lastPass = pass_;
        // With one copy in each pass, the second pass gives 1 against 0 and the line is taken; the
        // third gives 1 against 1 and it is not stored twice.
        if (agreeing(reads) <= reads.confirmed) return RecordLine::Waiting;
        reads.confirmed += 1;
        confirmedLines_ += 1;
    }
    last_ = doc.AddData(text);
    if (!last_.decoded) {
        if (confirm_) ++unreadable_;
        sawBadLine_ = true;
        return RecordLine::Unreadable;
    }
    if (!last_.stored()) return RecordLine::FileFailed;
    if (last_.duplicate) {
        ++held_;
        return RecordLine::Held;
    }
    ++added_;
    addedTimes_.push_back(doc.records[last_.row].time);
    return RecordLine::Added;
}

std::vector<RecordTime> RecordFetch::Unconfirmed(const CProjectDoc& doc) const {
    std::vector<RecordTime> times;
    // Lines beyond the first pass's count are records taken since: they come with the next download.
    if (confirmedLines_ >= firstCount_) return times;
    for (const auto& [text, reads] : reads_) {
        // Skips lines the last pass did not bring, such as a damaged read from an earlier one.
        if (reads.lastPass != pass_ || reads.confirmed >= reads.perPass[std::size_t(pass_ - 1)]) continue;
        DataRecord scratch{};
        std::string_view rest = text;
        decodeLine(doc, scratch, rest, nullptr);  // the time stamp comes first, whatever follows
        if (!PlausibleTime(scratch.time)) continue;
        times.push_back(scratch.time);
    }
    // Sorting brings equal times together, which unique needs; two differing reads of one record
    // then report its time once.
    std::sort(times.begin(), times.end(), [](const RecordTime& a, const RecordTime& b) {
        return std::memcmp(&a, &b, kMomentBytes) < 0;
    });
    times.erase(std::unique(times.begin(), times.end(),
                            [](const RecordTime& a, const RecordTime& b) { return std::memcmp(&a, &b, kMomentBytes) == 0; }),
                times.end());
    return times;
}

}  // namespace vrx
