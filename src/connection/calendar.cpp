/*
 * Checks date-times from the instrument and converts them to and from time_t in the PC's local
 * time zone. The calendar and record forms share one range check and one conversion. These are
 * separate steps: the conversion does not check its numbers, and mktime carries out-of-range ones
 * over instead of refusing them.
 */
#include "connection/calendar.h"

namespace vrx {
namespace {

bool plausible(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1900 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::time_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // With -1 mktime finds out itself whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

bool PlausibleTime(const CalendarTime& t) { return plausible(t.year, t.month, t.day, t.hour, t.minute, t.second); }

bool PlausibleTime(const RecordTime& t) {
    return t.year != 0 && plausible(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::time_t LocalSeconds(const CalendarTime& t) {
    return localSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::time_t LocalSeconds(const RecordTime& t) {
    return localSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

CalendarTime ToCalendar(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    CalendarTime out;
    out.year = std::uint16_t(tm.tm_year + 1900);
    out.month = std::uint16_t(tm.tm_mon + 1);
    out.dayOfWeek = std::uint16_t(tm.tm_wday);
    out.day = std::uint16_t(tm.tm_mday);
    out.hour = std::uint16_t(tm.tm_hour);
    out.minute = std::uint16_t(tm.tm_min);
    out.second = std::uint16_t(tm.tm_sec);
    return out;
}

RecordTime ToRecordTime(const CalendarTime& t) {
    return RecordTime{t.year, std::uint8_t(t.month), std::uint8_t(t.day), std::uint8_t(t.hour), std::uint8_t(t.minute),
                      std::uint8_t(t.second), 0};
}

long SecondsUntil(const CalendarTime& t, std::time_t now) {
    if (t.year <= 1900) return 0;
    return long(LocalSeconds(t) - now);
}

long SecondsUntilRecord(const CalendarTime& t, std::time_t now, long clockOffset) {
    // Tested here as well, or the offset would be added to the 0 of an unread time: with an offset
    // of 300 it would seem 300 seconds away instead of due.
    if (t.year <= 1900) return 0;
    return SecondsUntil(t, now) + clockOffset;
}

// Goes through time_t so that the carry comes out right: 23:59:59 on 31 December gives 00:00:00 on
// 1 January of the next year.
CalendarTime NextSecond(const RecordTime& t) { return ToCalendar(LocalSeconds(t) + 1); }

}  // namespace vrx
