// Fuzz target: the simulator's command-line handling, which serves every end-to-end test: its end of
// the serial line gathering bytes into lines, the radio modem's command mode and forwarding, and each
// instrument's commands with their field splitting and date-time, sensor and chamber readers. The
// first byte picks the setup: bit 0 two named instruments behind the radio modem (else one wired
// directly), bit 1 the older firmware with the short chamber line, bit 2 no RTH unit, bit 3 an
// echoing line, bit 4 a line feed after every CR. The rest arrives on the line; the clock moves one
// second after each CR and the instruments may speak on their own.
//
// Checked: replies are whole CR-ended lines; behind the modem every line an instrument sends carries
// its own address prefix; every status and record line the simulator sends is one the program's
// decoder reads; a sensor, chamber, project name or clock that an instrument confirmed reads back
// from it through the simulator's own readers, and its sensor and chamber lines through the
// program's reply readers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply_parsing.h"
#include "platform/clock.h"
#include "project/line_decoder.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/setup.h"
#include "sim/wire_text.h"

namespace {

using namespace vrx::sim;

[[noreturn]] void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "simulator: %s: \"%.*s\"\n", what, int(line.size()), line.data());
    std::abort();
}

struct Setup {
    bool radio, oldFirmware, noRth, echo, lineFeed;
};

std::vector<InstrumentOptions> instruments(const Setup& s) {
    InstrumentOptions o;
    o.initSeconds = 2;
    o.capacity = 40;  // a clock set far ahead fills the memory at most this far each run
    o.firmware = s.oldFirmware ? "1.0.1.0" : "1.0.2.0";
    o.rth = !s.noRth;
    if (!s.radio) return {o};
    InstrumentOptions second = o;
    o.name = "n7";
    o.address = 26;
    second.name = "n8";
    second.address = 27;
    second.serialNumber = "VX0002";
    return {o, second};
}

// The lines of what the simulator sent, without CR (and the LF of a line-feeding line).
std::vector<std::string> linesOf(const std::string& bytes, const Setup& s, std::string_view sent) {
    if (bytes.empty()) return {};
    const std::string_view end = s.lineFeed ? "\r\n" : "\r";
    if (!std::string_view(bytes).ends_with(end)) fail("a reply that is no whole line", sent);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t cr = bytes.find(end, at);
        lines.push_back(bytes.substr(at, cr - at));
        at = cr + end.size();
    }
    return lines;
}

// An instrument's line without its prefix; the modem's own answers and echoes have none.
std::string_view content(std::string_view line, const Setup& s, std::string_view sent) {
    if (!s.radio || line == "OK" || line == "ERROR" || (s.echo && line == sent)) return line;
    if (!line.starts_with(":n7;") && !line.starts_with(":n8;")) fail("an instrument's line without its prefix", line);
    return line.substr(4);
}

// Status and record lines decode in the program: a status line with its status block, a record line
// (the text after "RECORD;", CR included) without.
void checkDataLine(std::string_view line) {
    static const vrx::ProjectParams params{};
    const bool status = line.starts_with("DATA;");
    // A record line's data begin with its time ("RECORD;2026-..."); a count ("RECORD;17") is none.
    const bool record = line.starts_with("RECORD;") && line.size() > 12 && line[11] == '-' &&
                        std::all_of(line.begin() + 7, line.begin() + 11, [](char c) { return c >= '0' && c <= '9'; });
    if (!status && !record) return;
    std::string text(line.substr(status ? 5 : 7));
    vrx::DataRecord r{};
    vrx::DeviceStatus block{};
    std::string_view rest;
    if (status) {
        rest = text;
        if (!vrx::decodeLine(params, nullptr, r, rest, &block)) fail("a status line the program does not read", line);
    } else {
        text += '\r';
        rest = text;
        if (!vrx::decodeLine(params, nullptr, r, rest, nullptr)) fail("a record line the program does not read", line);
    }
}

class Line {
public:
    Line(const Setup& setup) : setup_(setup), modem_(instruments(setup)), endpoint_(modem_, FaultOptions{setup.echo, 0, 0, setup.lineFeed}) {}

    // Sends bytes that end at a CR (or the input's end) and returns the lines that came back.
    std::vector<std::string> Send(std::string_view bytes, std::string_view line) {
        endpoint_.Receive(bytes);
        std::vector<std::string> lines = linesOf(endpoint_.Take(endpoint_.pending()), setup_, line);
        for (const std::string& l : lines)
            if (!(setup_.echo && l == line)) checkDataLine(content(l, setup_, line));  // an echo is the PC's own line
        return lines;
    }

    // The reply of the addressed instrument to one line of the harness's own.
    std::string Ask(std::string_view command, std::string_view prefix) {
        const std::string line = std::string(prefix) + std::string(command);
        for (const std::string& l : Send(line + "\r", line))
            if (std::string_view c = content(l, setup_, line); c != line && !(setup_.echo && l == line)) return std::string(c);
        return {};
    }

    void Tick() {
        clock_.Advance(1000);
        endpoint_.Poll();
        const std::string spoken = endpoint_.Take(endpoint_.pending());
        for (const std::string& l : linesOf(spoken, setup_, "(on its own)")) checkDataLine(content(l, setup_, l));
    }

    vrx::FakeClock& clock() { return clock_; }

private:
    vrx::FakeClock clock_{1767225600};
    Setup setup_;
    RadioModem modem_;
    Endpoint endpoint_;
};

// After a confirmed setting, what the instrument now says of it reads back.
void checkReadBack(Line& wire, std::string_view command, std::string_view prefix) {
    const std::vector<std::string_view> f = splitFields(command);
    const std::string word = lowerCase(f[0]);
    if (word == "sensor" && f.size() == 16) {
        const std::string reply = wire.Ask("sensor;" + std::string(f[1]), prefix);
        const std::vector<std::string_view> r = splitFields(reply);
        SensorSlot slot;
        if (r.size() != 16 || !parseSensorFields({r.begin() + 2, r.end()}, slot)) fail("a sensor does not read back", reply);
        vrx::SensorDef sensor{};
        const std::size_t data = reply.find(';', 7);
        if (!vrx::ParseSensorLine(sensor, reply.c_str() + data + 1)) fail("a sensor line the program does not read", reply);
    } else if (word == "chamber" && (f.size() == 10 || f.size() == 13)) {
        const std::string reply = wire.Ask("chamber;" + std::string(f[1]), prefix);
        const std::vector<std::string_view> r = splitFields(reply);
        ChamberSetup chamber;
        if (r.size() < 3 || !parseChamberFields({r.begin() + 2, r.end()}, chamber)) fail("a chamber does not read back", reply);
        vrx::ChamberDef def{};
        vrx::ProjectParams params{};
        const std::size_t data = reply.find(';', 8);
        const std::uint32_t firmware = r.size() == 13 ? vrx::PackVersion(1, 0, 2, 0) : vrx::PackVersion(1, 0, 1, 0);
        if (!vrx::ParseChamberLine(def, 0, params, reply.c_str() + data + 1, firmware))
            fail("a chamber line the program does not read", reply);
    } else if (word == "project" && f.size() == 3 && lowerCase(f[1]) == "id") {
        std::string name, back;
        unquote(f[2], kMaxText, name);
        const std::string reply = wire.Ask("project;id", prefix);
        if (!unquote(reply, kMaxText, back) || back != name) fail("a project name does not read back", reply);
    } else if (word == "time" && f.size() == 2) {
        std::time_t set = 0, now = 0;
        parseDateTime(f[1], set);
        const std::string reply = wire.Ask("time", prefix);
        if (!reply.starts_with("TIME;") || !parseDateTime(std::string_view(reply).substr(5), now) || now != set)
            fail("the clock does not read back", reply);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Setup setup{bool(data[0] & 1), bool(data[0] & 2), bool(data[0] & 4), bool(data[0] & 8), bool(data[0] & 16)};
    Line wire(setup);
    vrx::setClock(&wire.clock());
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!rest.empty()) {
        const std::size_t cr = rest.find('\r');
        const std::string_view bytes = rest.substr(0, cr == std::string_view::npos ? rest.size() : cr + 1);
        rest.remove_prefix(bytes.size());
        // The line as the simulator's end of the line gathers it: without LF, up to the CR, and after
        // the modem's escapes ("+++" at a line's start counts at once, without a CR).
        std::string line;
        for (char c : bytes) {
            if (c == '\n' || c == '\r') continue;
            line += c;
            if (line == "+++") line.clear();
        }
        const std::vector<std::string> replies = wire.Send(bytes, line);
        // A setting the addressed instrument confirmed (in upper case) reads back from it.
        std::string_view command = line, prefix;
        if (setup.radio && (command.starts_with(":n7;") || command.starts_with(":n8;"))) {
            prefix = command.substr(0, 4);
            command.remove_prefix(4);
        }
        const std::string confirmation = std::string(prefix) + upperCase(command);
        bool confirmed = false;
        for (const std::string& r : replies) confirmed = confirmed || (r == confirmation && !(setup.echo && r == line));
        if (confirmed && bytes.ends_with('\r') && (!setup.radio || !prefix.empty())) checkReadBack(wire, command, prefix);
        wire.Tick();
    }
    vrx::setClock(nullptr);
    return 0;
}
