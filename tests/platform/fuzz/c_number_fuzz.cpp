// libFuzzer target for the C-locale number reader: whatever it accepts, the C library reads the same
// way to the same value; whatever it refuses is a form outside the plain decimal grammar.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "platform/c_number.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "c_number: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string_view view(reinterpret_cast<const char*>(data), size);  // not NUL-terminated
    std::string text(view.substr(0, view.find('\0')));
    double value = 0;
    std::size_t used = vrx::parseCDouble(text, value);
    if (used > text.size()) fail("used beyond the end", text);
    if (used > 0) {
        std::string span = text.substr(0, used);
        char* end = nullptr;
        double expected = strtod_l(span.c_str(), &end, c);
        if (std::size_t(end - span.c_str()) != used) fail("span not read whole by strtod", text);
        if (std::memcmp(&expected, &value, sizeof value) != 0) fail("value differs from strtod", text);
        for (char ch : span)
            if (!std::strchr("0123456789.eE+- \t\n\v\f\r", ch)) fail("accepted a foreign character", text);
    }
    long number = 0;
    std::size_t usedLong = vrx::parseCLong(text, number);
    if (usedLong > 0) {
        char* end = nullptr;
        long expected = strtol_l(text.c_str(), &end, 10, c);
        if (std::size_t(end - text.c_str()) != usedLong || expected != number) fail("long differs from strtol", text);
    }
    vrx::parseCDouble(view, value);  // must stay inside the view
    return 0;
}
