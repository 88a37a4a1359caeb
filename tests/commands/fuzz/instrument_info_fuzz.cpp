// Fuzz target: the instrument's identification reply (the INFO data), read by ParseInstrumentInfo.
// The input is the data after "INFO;"; the reader gets an exact-size, zero-terminated copy. Checked
// against what the line itself shows: an accepted controller's name is the text before the line's
// first ";", its identification text stands in double quotes behind it, and its version's first
// number is the one that begins the version field. Written out again in the instrument's own form,
// what was read reads back the same; an RTH unit is reported only under an "RTH" name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_identification.h"
#include "commands/reply_parsing.h"
#include "platform/c_number.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "instrument info: %s in \"%.*s\"\n", what, int(line.size()), line.data());
    std::abort();
}

bool sameModule(const vrx::ModuleInfo& a, const vrx::ModuleInfo& b) {
    return std::strcmp(a.name, b.name) == 0 && std::strcmp(a.id, b.id) == 0 && a.version == b.version;
}

std::string moduleText(const vrx::ModuleInfo& m) {
    return vrx::cformat("%s;%u.%u.%u.%u;\"%s\"", m.name, m.version >> 24, (m.version >> 16) & 0xFF,
                        (m.version >> 8) & 0xFF, m.version & 0xFF, m.id);
}

bool parse(const std::string& text, vrx::InstrumentIdentity& out) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    return vrx::ParseInstrumentInfo(copy.data(), out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8190) return 0;  // the transport never delivers more
    const std::string input(reinterpret_cast<const char*>(data), size);
    vrx::InstrumentIdentity identity;
    if (!parse(input, identity)) return 0;

    // The line as the reader sees it: up to its CR or terminator.
    const std::string_view line = std::string_view(input).substr(0, input.find_first_of(std::string_view("\r\0", 2)));
    const vrx::ModuleInfo& controller = identity.controller;
    const std::size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos || line.substr(0, semicolon) != controller.name)
        fail("a controller name other than the text before the first \";\"", line);
    if (std::strchr(controller.id, '"') != nullptr ||
        line.find("\"" + std::string(controller.id) + "\"", semicolon) == std::string_view::npos)
        fail("an identification text that is not quoted in the line", line);
    long first = 0;
    if (vrx::parseCLong(line.substr(semicolon + 1), first) == 0 || (controller.version >> 24) != (std::uint32_t(first) & 0xFF))
        fail("a version that does not begin with the version field's number", line);
    if (identity.rthFitted && std::strncmp(identity.rth.name, "RTH", 3) != 0) fail("an RTH unit without its name", line);
    if (!identity.rthFitted && !sameModule(identity.rth, vrx::ModuleInfo{})) fail("an RTH unit left behind", line);

    // The instrument's own form of what was read reads back the same.
    std::string again = moduleText(controller);
    const bool rthAgain = identity.rthFitted && std::strchr(controller.id, ';') == nullptr;
    if (rthAgain) again += ";" + moduleText(identity.rth);
    vrx::InstrumentIdentity back;
    if (!parse(again + "\r", back) || !sameModule(back.controller, controller)) fail("the controller does not read back", line);
    if (rthAgain && (!back.rthFitted || !sameModule(back.rth, identity.rth))) fail("the RTH unit does not read back", line);
    return 0;
}
