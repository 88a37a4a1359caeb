// The polling loop's download steps: the wait for the pump, the request for the records after the
// project's last one, reading them (confirmed when the line asks for it), and the check for records
// the instrument holds that the project never received.
#include <algorithm>
#include <cstring>
#include <string>

#include "connection/calendar.h"
#include "connection/connection.h"
#include "connection/download_summary.h"
#include "connection/identity.h"
#include "connection/pump_flag.h"
#include "platform/c_number.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/measured_record.h"
#include "project/value_texts.h"

namespace vrx {
namespace {

constexpr int kPumpFreeTicks = 5;  // the download goes ahead at the sixth tick without the pump
constexpr int kRecordLineTries = 3;
constexpr int kUnreadDownloadsTold = 3;
constexpr std::size_t kUnconfirmedTimesShown = 5;

bool sameMoment(const RecordTime& a, const RecordTime& b) { return std::memcmp(&a, &b, kMomentBytes) == 0; }
bool momentBefore(const RecordTime& a, const RecordTime& b) { return std::memcmp(&a, &b, kMomentBytes) < 0; }

}  // namespace

RecordConfirmation ReadRecordConfirmation(const Settings& settings) {
    const int value = settings.GetInt("Connect", "ConfirmRecords", int(RecordConfirmation::Auto));
    return value == int(RecordConfirmation::Off) || value == int(RecordConfirmation::On) ? RecordConfirmation(value)
                                                                                         : RecordConfirmation::Auto;
}

bool CConnection::ConfirmingRecords() const {
    switch (confirmation_) {
    case RecordConfirmation::On: return true;
    case RecordConfirmation::Off: return false;
    case RecordConfirmation::Auto: break;
    }
    const InstrumentSelection& sel = doc_.selection;
    const bool radio = sel.deviceName[0] != '\0' || (sel.deviceAddress != 0 && sel.deviceAddress != kDirectAddress);
    return radio || lineNoisy_;
}

// The automatic download waits while the pump runs and until six polls in a row found it off. The
// wait is bounded: once it has lasted a measurement interval and the record is due, the download
// goes ahead, pump or not (an instrument whose measuring fills the interval never stops its pump).
bool CConnection::PumpWaitOver() {
    const std::time_t now = seams_.clock.Now();
    if (!pumpWaitSince_) pumpWaitSince_ = now;
    const long interval = std::max<long>(long(doc_.params.interval), kDueSeconds);
    if (now - *pumpWaitSince_ < interval) return false;
    if (SecondsUntilRecord(state_.nextRecordTime, now, state_.clockOffset) > 0) return false;
    if (!pumpWaitTold_) {
        pumpWaitTold_ = true;
        Tell(text_id::kPumpWaitCut, PromptIcon::Information, {intervalText(int(interval))});
    }
    return true;
}

bool CConnection::NextRecordTimeStale(long secondsLeft) {
    const long interval = std::max<long>(long(doc_.params.interval), kDueSeconds);
    const std::time_t now = seams_.clock.Now();
    if (secondsLeft <= interval + kDueSeconds || now < nextTimeCheck_) return false;
    nextTimeCheck_ = now + interval;
    return true;
}

// The instrument's clock read again, as at identification (without its question): after a jump,
// the next record falls due by the clock the instrument keeps now.
void CConnection::MeasureClockOffset() {
    CalendarTime instrument;
    if (!commands_->GetClock(instrument)) return;
    const ClockCheck clock = CheckClock(instrument, seams_.clock.Now());
    if (clock.plausible) state_.clockOffset = std::int32_t(clock.offsetSeconds);
}

CConnection::StepEnd CConnection::StepDownload(bool manual) {
    if (!doc_.hasProject() || !state_.online || !state_.synchronized) return StepEnd::Success;
    if (!manual && doc_.status.lastMode == ModeStart) {
        if (!GetData(0)) return StepEnd::Failure;
        const bool pumpFree = !PumpRunning(doc_.current) && state_.pollTicks >= kPumpFreeTicks;
        if (!pumpFree && !PumpWaitOver()) {
            if (PumpRunning(doc_.current)) {
                // A measurement is under way: wait, more slowly while nobody watches the panel.
                SetTimerPeriod(seams_.frame.IsControlPanelActive() ? kPeriodMs : kPumpWaitPeriodMs);
                return StepEnd::Success;
            }
            return StepEnd::Failure;
        }
    }
    pumpWaitSince_.reset();
    SetTimerPeriod(kPeriodMs);

    // What the instrument holds, before it is asked: the check for holes afterwards compares.
    const std::size_t recordsBefore = doc_.records.size();
    const RecordTime lastBefore = doc_.lastTime;
    int held = -1;
    if (!commands_->HeldRecordCount(held)) held = -1;
    CalendarTime from;  // all zero: from the beginning
    if (PlausibleTime(doc_.lastTime)) from = NextSecond(doc_.lastTime);
    state_.recordsWaiting = 0;
    if (!commands_->RequestRecordsFrom(state_.recordsWaiting, from)) {
        commands_->CheckRecords();
        return StepEnd::Failure;
    }

    bool result = true;
    fileFailed_ = false;
    unconfirmed_.clear();
    RecordFetch batch(from, ConfirmingRecords(), false);
    batch.StartPass(state_.recordsWaiting);
    if (state_.recordsWaiting > 0) result = FetchBatch(batch);
    // All the project held lies before `from`, the second after its newest record.
    if (result && held >= 0) result = CheckForHoles(held, lastBefore, recordsBefore, batch.added() + batch.held());
    if (state_.recordsWaiting <= 0 && manual && doc_.records.size() == recordsBefore) {
        if (doc_.records.size() == 0) {
            Tell(text_id::kNoDataYet, PromptIcon::Information);
        } else if (autoDownload_) {
            const std::string text = cformat(std::string(LoadText(text_id::kAutomaticModeDownloaded)).c_str(),
                                             int(doc_.records.size()));
            Ask(text_id::kAutomaticModeDownloaded, PromptIcon::Information, PromptButtons::Ok, text);
        } else {
            Tell(text_id::kNoNewerData, PromptIcon::Information);
        }
    }
    ReportUnconfirmed();
    UpdateViews(HintRecords);
    seams_.frame.RefreshControlPanel();
    if (!result) {
        commands_->CheckRecords();
        // Records that cannot be stored stay in the instrument; the next connection asks for them again.
        if (fileFailed_) return StepEnd::Disconnect;
        NoteUnreadDownload(recordsBefore);
        return StepEnd::Failure;
    }
    unreadDownloads_ = 0;
    return StepReadRecordTime();
}

void CConnection::NoteUnreadDownload(std::size_t recordsBefore) {
    // The instrument answers, yet no record comes through: a line that never decodes holds back every
    // record after it. The loop tries on; the user is told once, as nothing else would show it.
    const bool answering = seams_.clock.Now() - doc_.selection.lastReceived < kStaleLineSeconds;
    if (!answering || doc_.records.size() != recordsBefore) {
        unreadDownloads_ = 0;
        return;
    }
    if (++unreadDownloads_ == kUnreadDownloadsTold && !unreadTold_) {
        Tell(text_id::kRecordsUnread, PromptIcon::Warning);
        unreadTold_ = true;
    }
}

// A batch whose first pass was asked for: one record is read in this step, more in records mode.
bool CConnection::FetchBatch(RecordFetch& batch) {
    bool result;
    if (batch.firstCount() == 1) {
        result = ReadBatchHere(batch);
    } else {
        const std::int32_t waiting = state_.recordsWaiting;
        state_.recordsWaiting = batch.firstCount();  // the records mode's progress and time budget
        seams_.frame.SetStatusText(text_id::kPleaseWait);
        result = RunSynchronization(&batch);
        seams_.frame.SetStatusText(text_id::kReady);
        state_.recordsWaiting = waiting;
    }
    if (batch.sawBadLine()) lineNoisy_ = true;
    // Read twice alike and still no record the decoder takes: no noise, a line it cannot read.
    if (batch.unreadable() > 0 && !unreadTold_) {
        Tell(text_id::kRecordsUnread, PromptIcon::Warning);
        unreadTold_ = true;
    }
    // Only a batch read to its end has records that could not be confirmed; one cut short (the line
    // gave out) is asked for again whole.
    if (result && batch.confirming()) {
        // A time before the batch's own start is a spoiled time stamp, of no use for asking again.
        const RecordTime start = ToRecordTime(batch.from());
        for (const RecordTime& t : batch.Unconfirmed(doc_))
            if (!momentBefore(t, start)) unconfirmed_.push_back(t);
    }
    return result;
}

bool CConnection::ReadRecordLine(char* line) {
    for (int i = 0; i < kRecordLineTries && !link_->deviceGone(); ++i) {
        line[0] = '\0';
        if (link_->RecvPacket(line) || line[0] != '\0') return true;
    }
    return false;
}

// The batch read within this step, pass after pass; false when a line that decoded could not be
// stored, or (the newest records, each stored as it comes) the one line did not come as a record.
bool CConnection::ReadBatchHere(RecordFetch& batch) {
    char line[kReplyBufferSize];
    bool anyLine = false;
    for (;;) {
        while (!batch.passComplete()) {
            if (!ReadRecordLine(line)) {
                batch.Missed();
                break;
            }
            anyLine = true;
            // One record: the text after the line's first ";", whatever the key before it.
            const char* separator = std::strchr(line, ';');
            if (separator == nullptr) {
                batch.TakeOther();
                if (!batch.fromStart()) return false;
                continue;
            }
            const RecordLine taken = batch.Take(doc_, separator + 1);
            if (taken == RecordLine::FileFailed) {
                ShowProblem(seams_.prompts, CProjectDoc::fileProblem(batch.last().file, doc_.path()));
                fileFailed_ = true;
                return false;
            }
            if (!batch.fromStart() && taken == RecordLine::Unreadable) return false;
        }
        if (!batch.fromStart()) return anyLine;
        if (!batch.NeedsAnotherPass()) return anyLine;
        int count = -1;
        if (!commands_->RequestRecordsFrom(count, batch.from())) return false;
        if (count <= 0) return true;
        batch.StartPass(count);
    }
}

// After a download: the instrument held `held` records before it was asked, the project held
// `olderRecords` before the request's time (all it had: `lastBefore` was its newest), and `home` of
// the records from that time on are now in the project. When the instrument holds more than these,
// some never reached the project: its clock was set forward (the records after it were asked for
// from the future) or back (the records taken again were older than the project's last), or a
// record could not be confirmed. They are asked for from the earliest time that can explain the
// difference: from as many records back as are missing, then twice as many, at worst from the start
// of the instrument's memory. What the project holds already is not stored again.
bool CConnection::CheckForHoles(int held, const RecordTime& lastBefore, std::size_t olderRecords, int home) {
    long missing = long(held) - long(olderRecords) - long(home);
    if (missing <= unexplainedRecords_) {
        toldUnconfirmed_.clear();  // nothing is missing: what was not confirmed came since
        jumpTold_ = false;
        return true;
    }
    Recovery recovery{lastBefore};

    // Records that could not be confirmed (of this download, or told of before) explain the
    // difference when there are as many of them: they are asked for from the earliest one, once.
    std::vector<RecordTime> candidates = unconfirmed_;
    candidates.insert(candidates.end(), toldUnconfirmed_.begin(), toldUnconfirmed_.end());
    if (!candidates.empty() && long(candidates.size()) >= missing - unexplainedRecords_) {
        const RecordTime earliest = *std::min_element(candidates.begin(), candidates.end(), momentBefore);
        if (!RecoverFrom(ToCalendar(LocalSeconds(earliest)), doc_.RecordsBefore(earliest), recovery)) return !fileFailed_;
        if (recovery.added > 0 || recovery.missing <= unexplainedRecords_) return TellRecovered(recovery);
    }

    long back = missing - unexplainedRecords_;
    for (;;) {
        // From the `back`-th record of those at or before the newest one the download started from.
        DataRecord limit{};
        limit.time = lastBefore;
        const std::size_t before =
            lastBefore.year == 0 ? 0
                                 : std::size_t(std::upper_bound(doc_.records.begin(), doc_.records.end(), limit, TimeBefore) -
                                               doc_.records.begin());
        CalendarTime from{};
        std::size_t older = 0;
        if (std::size_t(back) < before) {
            const RecordTime& t = doc_.records[before - std::size_t(back)].time;
            from = ToCalendar(LocalSeconds(t));
            older = doc_.RecordsBefore(t);
        }
        if (!RecoverFrom(from, older, recovery)) {
            if (fileFailed_) return false;
            break;
        }
        if (recovery.missing <= unexplainedRecords_) {
            toldUnconfirmed_.clear();
            break;
        }
        // Records of this batch that could not be confirmed may be the ones missing: they are asked
        // for with the next download, rather than reading further back now.
        if (!recovery.allTaken) break;
        if (from.year == 0) {
            // The whole memory was read whole and some are still missing: lines that cannot be read
            // (or records alike to the last bit). They are not asked for again.
            unexplainedRecords_ = recovery.missing;
            break;
        }
        back *= 2;
    }
    return TellRecovered(recovery);
}

// One request for the records from `from` (the project holding `older` records before it), read as
// any batch; what it brought is added to the recovery. False when the request was not answered or
// a record could not be stored.
bool CConnection::RecoverFrom(const CalendarTime& from, std::size_t older, Recovery& recovery) {
    int held = -1, count = -1;
    if (!commands_->HeldRecordCount(held) || !commands_->RequestRecordsFrom(count, from)) return false;
    // Records asked for again come with those the project holds: unless told to trust the line, they
    // are confirmed, so that a spoiled copy of a record held is not stored beside it.
    RecordFetch again(from, confirmation_ != RecordConfirmation::Off, true);
    again.StartPass(count);
    if (count > 0 && !FetchBatch(again) && fileFailed_) return false;
    for (const RecordTime& t : again.addedTimes()) {
        if (momentBefore(recovery.lastBefore, t)) continue;  // of the download itself: not confirmed at first
        const auto told = std::find_if(toldUnconfirmed_.begin(), toldUnconfirmed_.end(),
                                       [&](const RecordTime& u) { return sameMoment(u, t); });
        if (told != toldUnconfirmed_.end()) toldUnconfirmed_.erase(told);  // asked for again, as promised
        else ++recovery.jumped;
    }
    recovery.added += again.added();
    recovery.missing = long(held) - long(older) - long(again.added() + again.held());
    recovery.allTaken = again.allTaken();
    return true;
}

bool CConnection::TellRecovered(const Recovery& recovery) {
    if (recovery.jumped > 0) MeasureClockOffset();
    if (recovery.jumped > 0 && !jumpTold_) {
        Tell(text_id::kClockJumpRecovered, PromptIcon::Information, {std::to_string(recovery.jumped)});
        jumpTold_ = true;  // once while the clock's records keep coming back
    }
    return true;
}

// Records no two reads gave alike, and still missing from the project: told once, with their times.
void CConnection::ReportUnconfirmed() {
    std::vector<RecordTime> missing;
    for (const RecordTime& t : unconfirmed_) {
        DataRecord probe{};
        probe.time = t;
        const auto [first, last] = std::equal_range(doc_.records.begin(), doc_.records.end(), probe, TimeBefore);
        const bool held = first != last;
        const auto same = [&](const RecordTime& m) { return sameMoment(m, t); };
        const bool listed = std::any_of(missing.begin(), missing.end(), same) ||
                            std::any_of(toldUnconfirmed_.begin(), toldUnconfirmed_.end(), same);
        if (!held && !listed) missing.push_back(t);
    }
    unconfirmed_.clear();
    if (missing.empty()) return;
    toldUnconfirmed_.insert(toldUnconfirmed_.end(), missing.begin(), missing.end());
    std::string times;
    for (std::size_t i = 0; i < missing.size() && i < kUnconfirmedTimesShown; ++i)
        times += (i ? ", " : "") + RecordTimeText(missing[i]);
    if (missing.size() > kUnconfirmedTimesShown) times += ", ...";
    Tell(text_id::kRecordsUnconfirmed, PromptIcon::Warning, {std::to_string(missing.size()), times});
}

}  // namespace vrx
