#pragma once
// The instrument's date-times as the loop reads them: plausibility, seconds as local time, and the
// start of a record request.
#include <ctime>

#include "records/records.h"

namespace vrx {

// Year 1900-2099, month 1-12, day 1-31, hour <= 23, minute <= 59, second <= 59.
bool PlausibleTime(const CalendarTime& t);
// The same, and a year that is not 0.
bool PlausibleTime(const RecordTime& t);

// The date-time read as local wall-clock time.
std::time_t LocalSeconds(const CalendarTime& t);
std::time_t LocalSeconds(const RecordTime& t);
CalendarTime ToCalendar(std::time_t t);
// The record time of the same moment (year to second); year 0 for an all-zero calendar time.
RecordTime ToRecordTime(const CalendarTime& t);

// Seconds from `now` until `t`; 0 when t's year is 1900 or less (not read yet).
long SecondsUntil(const CalendarTime& t, std::time_t now);
// Seconds until the instrument's next record `t`, by the instrument's clock (`clockOffset`: PC
// minus instrument); 0 when t is not read yet, whatever the offset: a record time nobody has read
// is due at once.
long SecondsUntilRecord(const CalendarTime& t, std::time_t now, long clockOffset);

// The time one second after `t`, as local time.
CalendarTime NextSecond(const RecordTime& t);

}  // namespace vrx
