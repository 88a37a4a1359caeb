#pragma once
// Pure readers of the instrument's reply lines. Every reader works on a zero-terminated line (the
// transport's reply buffer), never looks past its terminator and reads numbers in the C locale.
// A cursor is a position inside such a line; nullptr stands for "absent".
#include <cstddef>
#include <cstdint>

#include "records/records.h"

namespace vrx {

// ---- firmware versions ----

// a.b.c.d in one word, a in the most significant byte; each number keeps its low 8 bits.
constexpr std::uint32_t PackVersion(int a, int b, int c, int d) {
    return (std::uint32_t(a & 0xFF) << 24) | (std::uint32_t(b & 0xFF) << 16) | (std::uint32_t(c & 0xFF) << 8) |
           std::uint32_t(d & 0xFF);
}
// From this firmware on the instrument uses the long chamber line (cover, coefficient, LT-LC input).
inline constexpr std::uint32_t kLongChamberLineVersion = PackVersion(1, 0, 2, 0);

constexpr bool UsesLongChamberLine(std::uint32_t deviceVersion) { return deviceVersion >= kLongChamberLineVersion; }

// ---- keyword lists: the first keyword that begins the field wins; -1 when none does ----

int MatchOperatingMode(const char* field);  // INIT MANUAL START STOP
int MatchChamberState(const char* field);   // OFF OPEN CLOSE
int MatchChamberKind(const char* field);    // STD AVG DRK
int MatchSensorMode(const char* field);     // STD COMP AVG

// ---- reply helpers ----

// Finds the data of the reply to `command`: the command without its CR (its first keyLength
// characters when keyLength is given and shorter), in upper case, followed by ";". On success the
// cursor is moved to the first data field. Not found: the cursor is unchanged; found without ";":
// the cursor stays behind the key. Fails for an absent cursor or a command of 0 or > 8191 characters.
bool FindReplyData(const char*& cursor, const char* command, int keyLength = 0);

// The text between the first double quote of the field (before the field's ";") and the next one,
// on the same line. Fails when there is no such pair or the text has `limit` characters or more;
// out (limit bytes) is written only on success.
bool ExtractQuoted(char* out, const char* field, std::size_t limit = 32);

// "%d-%d-%d %d:%d:%d": all six numbers must convert and fit 16 bits; only year, month, day, hour,
// minute and second are written (day of week and milliseconds keep their values).
bool ParseDateTime(const char* text, CalendarTime& out);

// year-month-day hour:minute:second with every separator exactly in place; the year must fit
// 16 bits and the others 8 bits. The reserved byte becomes 0. `out` is written only on success.
bool ParseConfigTime(const char* text, RecordTime& out);

// One module record of the INFO data: name;a.b.c.d;"id"; . On success the cursor points to the
// next module, or is absent when the line holds no further ";".
bool ParseModuleInfo(const char*& cursor, char (&name)[32], char (&id)[32], std::uint32_t& version);

// The 14 fields of a SENSOR reply into `out`. Fields read before a fault stay stored, fields not
// present keep the caller's values; false when the line was rejected.
bool ParseSensorLine(SensorDef& out, const char* cursor);

// The fields of a CHAMBER reply into `out` and the chamber's cover and LT-LC input in `params`;
// the short line (up to the time constant) for firmware below 1.0.2.0. False when the line was
// rejected; fields read before the fault stay stored.
bool ParseChamberLine(ChamberDef& out, int chamber, ProjectParams& params, const char* cursor,
                      std::uint32_t deviceVersion);

// The count of a RECORD data field: 0 for "Empty", else the decimal number at its start.
bool ParseRecordCount(const char* data, int& count);

// The two numbers "%d;%d" of a PROJECT;PERIOD reply; true when at least the first converted
// (the second is written only when it converted too).
bool ParsePeriod(const char* data, int& first, int& interval);

}  // namespace vrx
