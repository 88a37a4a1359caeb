// libFuzzer target for the store URL reader: whatever the text, the password libpq would read from it
// never survives into the text messages show, and a URL that is taken holds none.
#include <libpq-fe.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "stores/store_url.h"

namespace {

// The password libpq reads from a text; empty when none or when libpq reads nothing from it.
std::string passwordIn(const std::string& text) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    if (error) PQfreemem(error);
    std::string password;
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val) password = o->val;
    PQconninfoFree(options);
    return password;
}

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "store_url: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

// A text shown for `text` keeps the password when libpq reads one from it that is not the "***" put
// in its place (only where `text` has a password to keep).
bool showsPassword(const std::string& shown, const std::string& password) {
    if (password.empty()) return false;
    const std::string inShown = passwordIn(shown);
    return !inShown.empty() && inShown != "***";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string view(reinterpret_cast<const char*>(data), size);
    const std::string text = view.substr(0, view.find('\0'));
    const std::string password = passwordIn(text);
    if (showsPassword(vrx::RedactedStoreUrl(text), password)) fail("the shown text keeps the password", text);
    const auto url = vrx::ParseStoreUrl(text);
    if (url.ok()) {
        if (url->kind == vrx::StoreKind::Postgres && !password.empty()) fail("a URL with a password was taken", text);
        if (url->target.empty()) fail("a store without a target", text);
    } else {
        for (const std::string& arg : url.problem().args)
            if (showsPassword(arg, password)) fail("a refusal quotes the password", text);
    }
    return 0;
}
