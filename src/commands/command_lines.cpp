/*
 * Builds the instrument's command lines as text, each ending in CR; sending them is left to the
 * caller. Definition lines pass their texts through quotableText and return nullopt rather than
 * send a changed text. Numbers that select a keyword never fail: they wrap around or fall back to
 * a fixed keyword, depending on the command. Slots, periods and chamber definitions count from 0
 * in the program and from 1 on the line.
 */
#include "commands/command_lines.h"

#include <cstring>
#include <string_view>

#include "records/vocabulary.h"
#include "commands/reply_parsing.h"
#include "platform/c_number.h"

namespace vrx {
namespace {

// A positive remainder, so a negative selector still names a keyword.
int wrapIndex(int value, int count) { return ((value % count) + count) % count; }

// The text of a fixed field, or nullopt when it has no terminator or holds what would break the
// line: a double quote ends the quoted field early, a CR would end the command.
std::optional<std::string_view> quotableText(const char* field, std::size_t capacity) {
    std::size_t n = strnlen(field, capacity);
    // strnlen stops at the capacity, so reaching it means no terminator was found within the
    // field.
    if (n == capacity) return std::nullopt;
    std::string_view text(field, n);
    // Unsigned on purpose: where char is signed, bytes from 0x80 up would compare below 0x20 and
    // accented text would be refused.
    for (unsigned char c : text) {
        if (c == '"' || c < 0x20 || c == 0x7F) return std::nullopt;
    }
    return text;
}

// Adds the separator and the quotes but escapes nothing, so the text must have passed quotableText
// first.
void appendQuoted(std::string& line, std::string_view text) {
    line += ";\"";
    line += text;
    line += '"';
}

}  // namespace

std::string MonitorLine(int n) { return n == 0 ? std::string("monitor;off\r") : cformat("monitor;%d\r", n); }

std::string ModeLine(int mode) {
    // An unknown mode becomes MANUAL instead of wrapping, so a stray number can't start or stop
    // the instrument.
    bool named = mode == ModeInit || mode == ModeStart || mode == ModeStop;
    return "mode;" + std::string(kOperatingModeKeywords[std::size_t(named ? mode : ModeManual)]) + "\r";
}

std::string ClockLine(const LocalTime& now) {
    return cformat("time;%04d-%02d-%02d %02d:%02d:%02d\r", now.year, now.month, now.day, now.hour, now.minute,
                   now.second);
}

std::string PeriodQueryLine(int index) { return cformat("project;period;%d\r", index + 1); }

// The middle field is a constant 0: index 0 with an interval of 60 gives "project;period;1;0;60".
std::string PeriodLine(const ProjectParams& params, int index) {
    return cformat("project;period;%d;%d;%u\r", index + 1, 0, unsigned(params.interval));
}

std::string ExactTimeLine(const ProjectParams& params) {
    return params.exactTime != 0 ? "project;f;exact;on\r" : "project;f;exact;off\r";
}

std::string PowerLine(int device, bool on) {
    // Wraps over 13 keywords: 13 gives SLOW again and -1 gives J-HSHT.
    std::string_view keyword = kPowerDeviceKeywords[std::size_t(wrapIndex(device, int(kPowerDeviceKeywords.size())))];
    return "power;" + std::string(keyword) + (on ? ";on\r" : ";off\r");
}

// The chamber number goes out as passed, without the + 1 of the definition lines. The state wraps
// over three keywords, so 3 gives OFF and -1 gives CLOSE.
std::string ChamberSwitchLine(int chamber, int state) {
    std::string_view keyword = kChamberStateKeywords[std::size_t(wrapIndex(state, int(kChamberStateKeywords.size())))];
    return cformat("ch;%d;", chamber) + std::string(keyword) + "\r";
}

std::string RecordsFromLine(const CalendarTime& from) {
    // A year of 0 selects this fixed early start, whatever the other fields hold.
    if (from.year == 0) return "record;s;from;1980-01-01 00:00:01\r";
    return cformat("record;s;from;%04d-%02d-%02d %02d:%02d:%02d\r", from.year, from.month, from.day, from.hour,
                   from.minute, from.second);
}

std::optional<std::string> ProjectIdLine(const std::string& name) {
    // At most 31 characters, what a 32-byte field holds with its terminator. The capacity below is
    // one more than the size, so that the scan reaches the terminator of c_str.
    if (name.size() >= 32) return std::nullopt;
    auto text = quotableText(name.c_str(), name.size() + 1);
    if (!text) return std::nullopt;
    std::string line = "project;id";
    appendQuoted(line, *text);
    return line + "\r";
}

std::string SensorDefaultLine(int slot) {
    // Slots 8 and 11, sensors 9 and 12 on the line, get a full definition with empty texts; the
    // others get the short clear command, so slot 0 gives "sensor;clear;1".
    if (slot == 8 || slot == 11) {
        return cformat("sensor;%d;\"\";\"\";\"\";1;0.0;2.5;STD;2.500;0.00000E+00;1.00000E+00;0.00000E+00;"
                       "0.00000E+00;0.00000E+00;0.00000E+00\r",
                       slot + 1);
    }
    return cformat("sensor;clear;%d\r", slot + 1);
}

std::optional<std::string> SensorDefinitionLine(const SensorDef& sensor, int slot) {
    auto id = quotableText(sensor.id, sizeof sensor.id);
    auto description = quotableText(sensor.description, sizeof sensor.description);
    auto units = quotableText(sensor.units, sizeof sensor.units);
    // One unusable text drops the whole line, so the instrument never receives a partly filled
    // definition.
    if (!id || !description || !units) return std::nullopt;

    std::string line = cformat("sensor;%d", slot + 1);
    appendQuoted(line, *id);
    appendQuoted(line, *description);
    appendQuoted(line, *units);
    line += cformat(";%d", int(sensor.decimals));
    // A negative precision would print six decimals, a huge one an endless line: keep it 0..5.
    int precision = sensor.decimals < 0 ? 0 : sensor.decimals > kMaxDecimals ? kMaxDecimals : int(sensor.decimals);
    // The limits follow the sensor's own decimals: with 2, a minimum of 0 prints as 0.00. Volts
    // and coefficients below have fixed formats.
    line += cformat(";%.*f", precision, sensor.minimum);
    line += cformat(";%.*f", precision, sensor.maximum);
    line += ";";
    // A mode outside 0 to 2 falls back to STD and does not wrap.
    line += sensor.mode >= 0 && sensor.mode <= 2 ? kSensorModeKeywords[std::size_t(sensor.mode)] : kSensorModeKeywords[0];
    line += cformat(";%.3f", sensor.maxVolts);
    for (double c : sensor.coef) line += cformat(";%.5e", c);
    return line + "\r";
}

std::string ChamberDefaultLine(int chamber, std::uint32_t deviceVersion) {
    // The long form appends cover, dfuRes and input, the same three fields ChamberDefinitionLine
    // adds under the same version test.
    if (UsesLongChamberLine(deviceVersion))
        return cformat("chamber;%d;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00;1.00;0.000;0\r", chamber + 1);
    return cformat("chamber;%d;\"\";STD;0.0020;30;30;0.80;1.00;0.00000E+00\r", chamber + 1);
}

std::optional<std::string> ChamberDefinitionLine(const ChamberDef& def, int chamber, const ProjectParams& params,
                                                 std::uint32_t deviceVersion) {
    // Guards the indexing of ltInput and cover further down, and refuses a bad chamber for the
    // short form as well.
    if (chamber < 0 || chamber >= kChambers) return std::nullopt;
    auto name = quotableText(def.name, sizeof def.name);
    if (!name) return std::nullopt;

    std::string line = cformat("chamber;%d", chamber + 1);
    appendQuoted(line, *name);
    line += ";";
    line += def.kind >= 0 && def.kind <= 2 ? kChamberKindKeywords[std::size_t(def.kind)] : kChamberKindKeywords[0];
    // Order and precision match the default line: a square of 0.002 prints as 0.0020 in both.
    line += cformat(";%.4f;%d;%d;%.2f;%.2f;%.5e", def.square, int(def.tOpen), int(def.tClose), def.flowMin,
                    def.flowMax, def.tau);
    if (UsesLongChamberLine(deviceVersion)) {
        // Inputs 0 to 7 go out as 1 to 8, which leaves 0 on the line for a value above 7.
        int input = params.ltInput[chamber] > 7 ? 0 : params.ltInput[chamber] + 1;
        line += cformat(";%.2f;%.3f;%d", double(params.cover[chamber]), def.dfuRes, input);
    }
    return line + "\r";
}

}  // namespace vrx
