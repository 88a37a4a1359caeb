#pragma once
// One batch of record lines asked for from a time ("record;s;from;"), and what each line brings
// into the project.
//
// The line protocol has no checksum: a line that lost or changed a byte on the way can still read
// as a valid record with wrong values. A batch that confirms its lines therefore stores a record
// only when two reads of it agree byte for byte: the batch is read again (a second pass, asked for
// from the same time), and a line is stored once two passes gave it alike; a record whose reads
// disagree is read a third time and decided by the two that agree. What no two passes agree on
// after the third pass is not stored; the caller reports it with its time. Without confirmation
// every line that decodes is stored as it comes.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "project/document.h"
#include "records/records.h"

namespace vrx {

inline constexpr int kMaxRecordPasses = 3;

// What became of one received record line.
enum class RecordLine {
    Added,       // stored now
    Held,        // the project holds this measurement already
    Waiting,     // confirming: not stored until another pass gives it alike
    Unreadable,  // not a record line the decoder takes
    FileFailed,  // decoded, but it could not be written (the AddDataResult says why)
};

class RecordFetch {
public:
    // confirm: the lines are stored only when two passes agree. fromStart: a pass cut short is
    // asked for again from `from` (and not from after the project's last record): the batch is not
    // the newest records, or its lines are read more than once anyway.
    RecordFetch(const CalendarTime& from, bool confirm, bool fromStart);

    const CalendarTime& from() const { return from_; }
    bool confirming() const { return confirm_; }
    bool fromStart() const { return fromStart_ || confirm_; }

    // A pass begins: the instrument announced `count` record lines for it.
    void StartPass(int count);
    int pass() const { return pass_; }
    int firstCount() const { return firstCount_; }
    // The pass has had every line it announced.
    bool passComplete() const { return linesThisPass_ >= passCount_; }
    // A pass cut short: the lines that did not come (a time-out, or a line that was no record line).
    void Missed() { sawBadLine_ = true; }
    // Another pass is worth asking for: confirming with records of the first pass not yet
    // confirmed, or a pass cut short that is to be asked for from the start; at most three passes.
    bool NeedsAnotherPass() const;
    // Every record the first pass announced was taken: confirmed, or (not confirming) the pass whole.
    bool allTaken() const { return confirm_ ? confirmedLines_ >= firstCount_ : passComplete(); }

    // The text after "RECORD;" of one received line (CR included). last: what AddData said, for a
    // line that was stored, held or could not be written.
    RecordLine Take(CProjectDoc& doc, std::string_view text);
    // A line of the pass came that was no record line (noise, a line cut into another).
    void TakeOther() {
        ++linesThisPass_;
        sawBadLine_ = true;
    }
    const AddDataResult& last() const { return last_; }

    int added() const { return added_; }
    const std::vector<RecordTime>& addedTimes() const { return addedTimes_; }
    int held() const { return held_; }
    // Lines that two passes gave alike and that still do not decode.
    int unreadable() const { return unreadable_; }
    // A line came that was no readable record line, or a pass was cut short: the line is noisy.
    bool sawBadLine() const { return sawBadLine_; }
    // The times (as their lines say) of the records of the last pass that no two passes gave alike;
    // none when every record the first pass announced was confirmed.
    std::vector<RecordTime> Unconfirmed(const CProjectDoc& doc) const;

private:
    struct Reads {
        std::array<int, kMaxRecordPasses> perPass{};
        int confirmed = 0;  // copies taken (stored, held or unreadable) after two passes agreed
        int lastPass = 0;
    };
    static int agreeing(const Reads& reads);

    CalendarTime from_;
    bool confirm_;
    bool fromStart_;
    int pass_ = 0;
    int passCount_ = 0;
    int firstCount_ = 0;
    int linesThisPass_ = 0;
    int confirmedLines_ = 0;
    int added_ = 0;
    int held_ = 0;
    int unreadable_ = 0;
    std::vector<RecordTime> addedTimes_;
    bool sawBadLine_ = false;
    AddDataResult last_;
    std::unordered_map<std::string, Reads> reads_;
};

}  // namespace vrx
