// libFuzzer target over every reply reader. The input is one reply line; each reader gets its own
// zero-terminated copy of exactly that many bytes, so AddressSanitizer catches any read past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/reply_parsing.h"

namespace {

// Zero bytes inside the input are copied as they stand, so a reader may see the line end before
// the last byte. An empty input gives a line that is just the terminator.
std::vector<char> terminated(const std::uint8_t* data, std::size_t size) {
    std::vector<char> line(data, data + size);
    line.push_back('\0');
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vrx;
    if (size > 8190) return 0;  // the transport never delivers more
    std::vector<char> line = terminated(data, size);

    static const char* const kCommands[] = {"info\r", "mode\r", "sensor;3\r", "chamber;2\r", "record;s\r", "data;s\r",
                                            "time\r", "cfgtime\r", "project;period;1\r", "project;id\r"};
    for (const char* command : kCommands) {
        // The cursor is set up anew for each call because FindReplyData moves it. Lengths 6 and 8
        // also run past the four letters of a key such as INFO.
        for (int keyLength : {0, 4, 6, 8}) {
            const char* cursor = line.data();
            FindReplyData(cursor, command, keyLength);
        }
    }

    char text[32];
    ExtractQuoted(text, line.data(), sizeof text);
    // The limit is smaller than the buffer here, so the reader has to go by the limit it is given.
    ExtractQuoted(text, line.data(), 5);

    CalendarTime calendar;
    ParseDateTime(line.data(), calendar);
    RecordTime recordTime;
    ParseConfigTime(line.data(), recordTime);

    const char* cursor = line.data();
    char name[32], id[32];
    std::uint32_t version = 0;
    // A successful call moves the cursor to the next module or sets it to null, and a null cursor
    // ends the loop. The bound of 4 caps the number of modules read.
    for (int module = 0; module < 4 && ParseModuleInfo(cursor, name, id, version); ++module) {
        if (std::strlen(name) >= sizeof name || std::strlen(id) >= sizeof id) __builtin_trap();
    }

    SensorDef sensor{};
    ParseSensorLine(sensor, line.data());
    // The result of ParseSensorLine is ignored on purpose: a rejected line may have stored some
    // fields, and these texts must still end inside their arrays.
    if (strnlen(sensor.id, sizeof sensor.id) == sizeof sensor.id ||
        strnlen(sensor.units, sizeof sensor.units) == sizeof sensor.units)
        __builtin_trap();
    if (sensor.decimals < 0 || sensor.decimals > kMaxDecimals) __builtin_trap();

    ChamberDef chamber{};
    ProjectParams params{};
    for (std::uint32_t firmware : {PackVersion(1, 0, 1, 0), PackVersion(1, 0, 2, 0)}) {
        ParseChamberLine(chamber, int(size % 4), params, line.data(), firmware);
        std::uint8_t input = params.ltInput[size % 4];
        if (input > 7 && input != kNoLtInput) __builtin_trap();
    }

    int count = 0, first = 0, interval = 0;
    ParseRecordCount(line.data(), count);
    ParsePeriod(line.data(), first, interval);
    MatchOperatingMode(line.data());
    MatchChamberState(line.data());
    return 0;
}
