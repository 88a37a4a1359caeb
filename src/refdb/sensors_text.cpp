/*
 * Converts sensor lists to an editable text and back, with one set of value rules for both
 * directions. On reading, parseSensorsText splits the lines and collects one sensor at a time in
 * an Entry: Reader::Field converts each value as it comes, and Reader::Finish checks the sensor
 * once the next section or the end of the text closes it. On writing, formatSensorsText checks
 * each sensor before it prints it. Both stop at the first problem, describe it in a
 * SensorsTextError and leave the caller's result as it was.
 */
#include "refdb/sensors_text.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "records/vocabulary.h"

namespace vrx {
namespace {

// Links a row of kFields to its case in Reader::Field; a new field needs a value here, a row
// there, a case in the switch and a line in formatSensorsText.
enum class FieldKind { Id, Type, Units, Decimals, Description, Mode, MaxVolts, Coef, Minimum, Maximum, Standard,
                       Reserved1, Reserved2 };

struct FieldName {
    FieldKind kind;
    std::string_view name;
    bool required;
};

// The names serve as keys of Entry::seen, and Finish looks up the field names of valueProblem
// among them, so the spellings in both places must agree. Only fields marked as not required may
// be missing from a sensor.
constexpr std::array<FieldName, 13> kFields = {{
    {FieldKind::Id, "id", true},
    {FieldKind::Type, "type", true},
    {FieldKind::Units, "units", true},
    {FieldKind::Decimals, "decimals", true},
    {FieldKind::Description, "description", true},
    {FieldKind::Mode, "mode", true},
    {FieldKind::MaxVolts, "maxVolts", true},
    {FieldKind::Coef, "coef", true},
    {FieldKind::Minimum, "minimum", true},
    {FieldKind::Maximum, "maximum", true},
    {FieldKind::Standard, "standard", true},
    {FieldKind::Reserved1, "reserved1", false},
    {FieldKind::Reserved2, "reserved2", false},
}};

constexpr std::string_view kSection = "[sensor]";
// Each line starts with '#', so parseSensorsText skips this header when it reads the text again.
constexpr std::string_view kHeader =
    "# Viridex sensors database in readable form: one [sensor] block per sensor, in database order.\n"
    "# Texts are in double quotes (\\\" and \\\\ inside); numbers use a decimal point.\n"
    "# decimals: 0 to 5. mode: STD (Normal), COMP (Zeroing) or AVG. maxVolts: 0 (n/a), 1.0, 2.5, 5.0, 10.0, 20.0.\n"
    "# coef: C0 to C5, finite. minimum not above maximum, both finite. standard: 1 = a standard sensor.\n"
    "# reserved1/reserved2: hexadecimal, only when not zero. A repeated id is kept; the first one is found first.\n";

// ---- writing ----

std::string number(double v) {
    auto readsBack = [v](const std::string& text) {
        double back = 0;
        // The size comparison makes sure the whole text was taken as the number, not just its
        // beginning.
        return parseCDouble(text, back) == text.size() && back == v;
    };
    // The shortest form that reads back as the same double; plain decimals where they are short.
    if (v == 0 || (std::fabs(v) >= 1e-4 && std::fabs(v) < 1e15)) {
        // 2.5 fails with no decimals, as the text is then "2", and is written as "2.5" on the next
        // turn; 5.0 is already done as "5".
        for (int decimals = 0; decimals <= 10; ++decimals) {
            std::string text = cformat("%.*f", decimals, v);
            if (readsBack(text)) return text;
        }
    }
    // Reached by very small or large values and by those that need more than 10 decimals: 0.00001
    // becomes "1e-05".
    for (int precision = 1; precision < 17; ++precision) {
        std::string text = cformat("%.*g", precision, v);
        if (readsBack(text)) return text;
    }
    // 17 significant digits are enough to identify any double, so this last form needs no check.
    return cformat("%.17g", v);
}

std::string quoted(const char* field, std::size_t size) {
    std::string out = "\"";
    // Looking at single bytes is enough: in UTF-8 the bytes of a multi-byte character are all 0x80
    // or above and cannot be mistaken for a quote or backslash.
    for (char c : cp1252ToUtf8(fieldText(field, size))) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Lets the writer leave out a reserved field that is all zeros; the reader starts from a zeroed
// sensor, so the missing field comes back as zeros.
template <std::size_t N> bool allZero(const std::uint8_t (&bytes)[N]) {
    for (std::uint8_t b : bytes) {
        if (b) return false;
    }
    return true;
}

template <std::size_t N> std::string hex(const std::uint8_t (&bytes)[N]) {
    std::string out;
    for (std::uint8_t b : bytes) out += cformat("%02x", b);
    return out;
}

std::string modeText(std::int32_t mode) { return std::string(keywordOrFirst(kSensorModeKeywords, mode)); }

void writeLine(std::string& out, std::string_view key, const std::string& value) {
    out += key;
    // The key may have at most 12 characters, or the unsigned subtraction wraps to a huge count.
    // "description" has 11 and gets one space, "id" gets 10, so the equals signs line up.
    out.append(12 - key.size(), ' ');
    out += "= ";
    out += value;
    out += '\n';
}

// ---- reading ----

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    // The '\r' dropped from the end lets a text with CRLF line ends read like one with plain line
    // feeds.
    return s;
}

// Takes the text only as a whole, so "2.5V" gives nothing. The three spellings of non-finite
// values are accepted as numbers here, and valueProblem then refuses them with a more exact
// message.
std::optional<double> wholeDouble(std::string_view s) {
    if (s == "nan") return std::nan("");
    if (s == "inf") return HUGE_VAL;
    if (s == "-inf") return -HUGE_VAL;
    double v = 0;
    if (s.empty() || parseCDouble(s, v) != s.size()) return std::nullopt;
    return v;
}

std::optional<long> wholeLong(std::string_view s) {
    long v = 0;
    // The test for empty text comes first because a parser that used no characters would match a
    // size of 0.
    if (s.empty() || parseCLong(s, v) != s.size()) return std::nullopt;
    return v;
}

// The first value of a sensor that the database does not hold: its field and why.
struct ValueProblem {
    std::string_view field;  // empty: none
    std::string why;
};

// Checks the numeric fields and the mode, not the texts; the reader, the writer and
// sensorValueProblem share it. The first rule broken decides the answer.
ValueProblem valueProblem(const SensorDef& s) {
    if (s.decimals < 0 || s.decimals > kMaxDecimals)
        return {"decimals", cformat("must be a whole number 0 to %d", kMaxDecimals)};
    if (s.mode < 0 || s.mode >= std::int32_t(kSensorModeKeywords.size())) return {"mode", "must be STD, COMP or AVG"};
    bool listed = false;
    // Exact comparison is enough, as the listed voltages are all exactly representable as doubles.
    for (double v : kMaxVoltsValues) listed = listed || s.maxVolts == v;
    if (!listed) return {"maxVolts", "must be one of 0, 1.0, 2.5, 5.0, 10.0, 20.0"};
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(s.coef[i])) return {"coef", cformat("C%d is not a finite number", i)};
    }
    if (!std::isfinite(s.minimum)) return {"minimum", "not a finite number"};
    if (!std::isfinite(s.maximum)) return {"maximum", "not a finite number"};
    // Comes after the finite checks because a comparison with NaN is false and would let it
    // through. Equal limits are allowed.
    if (s.minimum > s.maximum) return {"minimum", "above the maximum"};
    return {};
}

// Why a text field cannot be written so that it reads back to the same bytes; empty when it can.
std::string textFieldProblem(const char* field, std::size_t size) {
    const std::size_t length = strnlen(field, size);
    // No terminating zero was found within the field, so the text leaves no room for one.
    if (length == size) return cformat("fills all %zu bytes; at most %zu characters", size, size - 1);
    for (std::size_t i = length; i < size; ++i) {
        // The text form ends at the first zero byte, so anything behind it would be lost: a 4-byte
        // field holding 'A', 0, 'X', 0 is refused.
        if (field[i] != '\0') return "bytes after the end of the text";
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (std::uint8_t(field[i]) < 0x20) return "control character in the text";
    }
    return {};
}

// "sensor 3 (\"ID\")" for messages, the ID's control characters written as \xNN.
std::string sensorName(std::size_t index, const SensorDef& s) {
    std::string id;
    for (char c : cp1252ToUtf8(fieldText(s.id))) id += std::uint8_t(c) < 0x20 ? cformat("\\x%02x", unsigned(c)) : std::string(1, c);
    return cformat("sensor %zu (\"%s\")", index + 1, id.c_str());
}

// The sensor starts zeroed, which supplies the value of optional fields that are not given. `line`
// is that of the [sensor] heading, used when a required field is missing and so has no line of its
// own.
struct Entry {
    SensorDef sensor{};
    int line = 0;
    std::map<std::string_view, int> seen;  // field name -> line
};

// Turns the values of one text into sensor fields. It keeps a reference to the caller's error,
// which must outlive it, and its methods return false once they have filled that error.
class Reader {
public:
    explicit Reader(SensorsTextError& error) : error_(error) {}

    // Returns false in every case, so that a caller can report and leave in one statement.
    bool Fail(int line, std::string message) {
        error_.line = line;
        error_.message = std::move(message);
        return false;
    }

    // A text value in double quotes, converted into a field of `size` bytes.
    bool Text(int line, std::string_view name, std::string_view value, char* field, std::size_t size) {
        // The size check catches a lone quote, which would count as both the opening and the
        // closing one.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return Fail(line, std::string(name) + ": text must be in double quotes");
        std::string utf8;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            char c = value[i];
            if (c == '\\') {
                // The second character after the backslash must still exist, because the closing
                // quote cannot be the escaped one: "ab\" is refused, as its last quote would be
                // used up and the text left open.
                if (i + 2 >= value.size() || (value[i + 1] != '"' && value[i + 1] != '\\'))
                    return Fail(line, std::string(name) + ": only \\\" and \\\\ may follow a backslash");
                // Steps over the escaped character so that the next turn does not take it for a
                // bare quote or the start of another escape.
                c = value[++i];
            } else if (c == '"') {
                return Fail(line, std::string(name) + ": a double quote inside the text must be written \\\"");
            } else if (std::uint8_t(c) < 0x20) {
                return Fail(line, std::string(name) + ": control character in the text");
            }
            utf8 += c;
        }
        std::string text = utf8ToCp1252(utf8);
        // Converting back and comparing finds characters that were replaced or dropped on the way,
        // which would otherwise change the text without notice.
        if (cp1252ToUtf8(text) != utf8)
            return Fail(line, std::string(name) + ": character that Windows-1252 cannot hold");
        // Measured after the conversion, in stored bytes, with one kept for the terminating zero:
        // an "é" takes two bytes in UTF-8 but counts as one here.
        if (text.size() > size - 1)
            return Fail(line, cformat("%.*s: longer than %zu characters", int(name.size()), name.data(), size - 1));
        setField(field, size, text);
        return true;
    }

    bool Double(int line, std::string_view name, std::string_view value, double& out) {
        auto v = wholeDouble(value);
        if (!v) return Fail(line, std::string(name) + ": not a number");
        out = *v;
        return true;
    }

    bool Int(int line, std::string_view name, std::string_view value, long lo, long hi, std::int32_t& out) {
        auto v = wholeLong(value);
        // The range is checked while the value is still a long, so the narrowing below cannot cut
        // it off.
        if (!v || *v < lo || *v > hi)
            return Fail(line, cformat("%.*s: must be a whole number %ld to %ld", int(name.size()), name.data(), lo, hi));
        out = std::int32_t(*v);
        return true;
    }

    bool Mode(int line, std::string_view value, std::int32_t& out) {
        // The number stored is the keyword's position in kSensorModeKeywords, and modeText goes
        // back through the same table, so changing its order would change what existing databases
        // mean.
        const int mode = keywordIndex(kSensorModeKeywords, value);
        if (mode < 0) return Fail(line, "mode: must be STD, COMP or AVG");
        out = std::int32_t(mode);
        return true;
    }

    bool Coef(int line, std::string_view value, double (&coef)[6]) {
        std::size_t n = 0;
        while (!(value = trimmed(value)).empty()) {
            std::size_t end = value.find_first_of(" \t");
            // For the last coefficient `end` is npos and substr takes the rest. That is why
            // item.size(), not `end`, is removed below.
            std::string_view item = value.substr(0, end);
            auto v = wholeDouble(item);
            if (!v) return Fail(line, "coef: not a number: " + std::string(item));
            // Must come before the store, or a seventh number would be written past the end of the
            // array.
            if (n == 6) return Fail(line, "coef: more than 6 coefficients");
            coef[n++] = *v;
            value.remove_prefix(item.size());
        }
        if (n != 6) return Fail(line, "coef: needs 6 coefficients C0 to C5");
        return true;
    }

    template <std::size_t N> bool Bytes(int line, std::string_view name, std::string_view value, std::uint8_t (&out)[N]) {
        // Two digits for each byte and no separators; the exact length also keeps the indexing
        // below within the value.
        if (value.size() != 2 * N)
            return Fail(line, cformat("%.*s: needs %zu hexadecimal digits", int(name.size()), name.data(), 2 * N));
        for (std::size_t i = 0; i < N; ++i) {
            int hi = hexDigit(value[2 * i]), lo = hexDigit(value[2 * i + 1]);
            if (hi < 0 || lo < 0) return Fail(line, std::string(name) + ": not hexadecimal");
            // "a0" gives 10 * 16 + 0 = 160.
            out[i] = std::uint8_t(hi * 16 + lo);
        }
        return true;
    }

    // Converts one value by the kind of its field. Decimals and mode are checked in full here, but
    // maxVolts, the coefficients and the limits only for being numbers; their rules wait for
    // Finish, since the minimum and maximum can come in either order.
    bool Field(int line, FieldKind kind, std::string_view name, std::string_view value, SensorDef& s) {
        switch (kind) {
            case FieldKind::Id: return Text(line, name, value, s.id, sizeof s.id);
            case FieldKind::Type: return Text(line, name, value, s.type, sizeof s.type);
            case FieldKind::Units: return Text(line, name, value, s.units, sizeof s.units);
            case FieldKind::Description: return Text(line, name, value, s.description, sizeof s.description);
            case FieldKind::Decimals: return Int(line, name, value, 0, kMaxDecimals, s.decimals);
            case FieldKind::Mode: return Mode(line, value, s.mode);
            case FieldKind::MaxVolts: return Double(line, name, value, s.maxVolts);
            case FieldKind::Coef: return Coef(line, value, s.coef);
            case FieldKind::Minimum: return Double(line, name, value, s.minimum);
            case FieldKind::Maximum: return Double(line, name, value, s.maximum);
            case FieldKind::Standard: return Int(line, name, value, INT32_MIN, INT32_MAX, s.standard);
            case FieldKind::Reserved1: return Bytes(line, name, value, s.reserved1);
            case FieldKind::Reserved2: return Bytes(line, name, value, s.reserved2);
        }
        return false;
    }

    // Closes a sensor: required fields first, then the values, then the ID, and only then is it
    // added to `done`. The order matters, as the later steps look up lines of required fields with
    // at(), which throws for a missing one.
    bool Finish(const Entry& e, std::vector<SensorDef>& done, std::map<std::string, int>& idLines,
                std::vector<SensorsTextError>* duplicates) {
        for (const FieldName& f : kFields) {
            if (f.required && !e.seen.count(f.name))
                return Fail(e.line, "sensor entry lacks the field " + std::string(f.name));
        }
        if (const ValueProblem problem = valueProblem(e.sensor); !problem.field.empty()) {
            // valueProblem names only required fields, so the line is known. A minimum above the
            // maximum is reported at the line of the minimum.
            return Fail(e.seen.at(problem.field), std::string(problem.field) + ": " + problem.why);
        }
        std::string id = fieldText(e.sensor.id);
        if (id.empty()) return Fail(e.seen.at("id"), "id: a sensor needs an ID");
        // The database may hold an ID twice (the first one is found); the text keeps them all.
        auto [it, fresh] = idLines.emplace(id, e.seen.at("id"));
        if (!fresh && duplicates) {
            duplicates->push_back({e.seen.at("id"), cformat("id: \"%s\" is already used at line %d; the first one is found first",
                                                            cp1252ToUtf8(id).c_str(), it->second)});
        }
        done.push_back(e.sensor);
        return true;
    }

private:
    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    SensorsTextError& error_;
};

}  // namespace

// Gives the value rules to callers outside this file as one message, empty when the values are
// acceptable. Text fields and a missing ID are not looked at.
std::string sensorValueProblem(const SensorDef& s) {
    const ValueProblem problem = valueProblem(s);
    return problem.field.empty() ? std::string() : std::string(problem.field) + ": " + problem.why;
}

bool formatSensorsText(const std::vector<SensorDef>& sensors, std::string& text, SensorsTextError& error) {
    std::string out(kHeader);
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const SensorDef& s = sensors[i];
        auto refuse = [&](std::string_view field, const std::string& why) {
            error.line = 0;
            error.message = sensorName(i, s) + ": " + std::string(field) + ": " + why;
            return false;
        };
        const struct {
            std::string_view name;
            const char* field;
            std::size_t size;
        } texts[] = {{"id", s.id, sizeof s.id},
                     {"type", s.type, sizeof s.type},
                     {"units", s.units, sizeof s.units},
                     {"description", s.description, sizeof s.description}};
        for (const auto& t : texts) {
            // Has to pass before quoted is used, which writes a field only up to its end and would
            // drop what follows.
            if (std::string why = textFieldProblem(t.field, t.size); !why.empty()) return refuse(t.name, why);
        }
        if (fieldText(s.id).empty()) return refuse("id", "a sensor needs an ID");
        if (const ValueProblem problem = valueProblem(s); !problem.field.empty()) return refuse(problem.field, problem.why);

        out += '\n';
        out += kSection;
        out += '\n';
        writeLine(out, "id", quoted(s.id, sizeof s.id));
        writeLine(out, "type", quoted(s.type, sizeof s.type));
        writeLine(out, "units", quoted(s.units, sizeof s.units));
        writeLine(out, "decimals", cformat("%d", s.decimals));
        writeLine(out, "description", quoted(s.description, sizeof s.description));
        writeLine(out, "mode", modeText(s.mode));
        writeLine(out, "maxVolts", number(s.maxVolts));
        std::string coef;
        // Separated by single spaces, where Reader::Coef splits them again.
        for (double c : s.coef) coef += (coef.empty() ? "" : " ") + number(c);
        writeLine(out, "coef", coef);
        writeLine(out, "minimum", number(s.minimum));
        writeLine(out, "maximum", number(s.maximum));
        writeLine(out, "standard", cformat("%d", s.standard));
        if (!allZero(s.reserved1)) writeLine(out, "reserved1", hex(s.reserved1));
        if (!allZero(s.reserved2)) writeLine(out, "reserved2", hex(s.reserved2));
    }
    // Handed over only after every sensor has passed, so a refusal leaves the caller's text
    // unchanged.
    text = std::move(out);
    return true;
}

bool parseSensorsText(std::string_view text, std::vector<SensorDef>& out, SensorsTextError& error,
                      std::vector<SensorsTextError>* duplicates) {
    std::vector<SensorsTextError> found;
    Reader reader(error);
    std::vector<SensorDef> done;
    std::map<std::string, int> idLines;
    std::optional<Entry> entry;
    // A UTF-8 byte order mark would otherwise hide the '#' or '[' at the start of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    int lineNo = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // The last line may lack a line feed; the rest is then removed whole, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank lines and comments are skipped, so that messages give the line an
        // editor shows.
        ++lineNo;
        // A comment needs its own line; a '#' after a value is taken as part of that value.
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line != kSection) return reader.Fail(lineNo, "unknown section " + std::string(line) + "; expected [sensor]");
            // A new heading closes the sensor before it, so a problem of the whole sensor appears
            // only now, though it is reported at its own line.
            if (entry && !reader.Finish(*entry, done, idLines, &found)) return false;
            // Builds a new Entry, so neither values nor seen fields carry over from the previous
            // sensor.
            entry.emplace();
            entry->line = lineNo;
            continue;
        }
        // Only the first equals sign separates, so a quoted text may contain more of them.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return reader.Fail(lineNo, "expected field = value");
        std::string_view name = trimmed(line.substr(0, eq));
        std::string_view value = trimmed(line.substr(eq + 1));
        if (!entry) return reader.Fail(lineNo, "field before the first [sensor]");
        const FieldName* field = nullptr;
        for (const FieldName& f : kFields) {
            if (f.name == name) field = &f;
        }
        if (!field) return reader.Fail(lineNo, "unknown field " + std::string(name));
        // Recorded before the value is converted; a field given twice is an error even when both
        // values agree.
        if (auto [it, fresh] = entry->seen.emplace(field->name, lineNo); !fresh)
            return reader.Fail(lineNo, cformat("%s: already given at line %d", std::string(name).c_str(), it->second));
        if (!reader.Field(lineNo, field->kind, field->name, value, entry->sensor)) return false;
    }
    // No heading follows the last sensor, so it is closed here.
    if (entry && !reader.Finish(*entry, done, idLines, &found)) return false;
    if (done.empty()) return reader.Fail(0, "no [sensor] entry; a sensors database needs at least one sensor");
    // Replaces what the caller had in `out`, unlike parseSensorsImage, which appends.
    out = std::move(done);
    if (duplicates) *duplicates = std::move(found);
    return true;
}

}  // namespace vrx
