// Fuzz target: the holder line of a lock file, which any program can write. The input is the lock
// file's content; it is read both as text and from a real lock file that this run holds locked, as
// another writer would. Checked against the harness's own rule: a holder is named exactly when the
// file's first 255 bytes begin with a line of up to ten decimal digits (a number above 0), one blank and a name
// without control characters (a CR before the line's end aside); the holder is that number and that
// name; written as Take writes it, the holder reads back the same; the refusal's words name it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/c_number.h"
#include "platform/file_lock.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "lock holder: %s in \"%.*s\"\n", what, int(text.size()), text.data());
    std::abort();
}

std::optional<vrx::LockHolder> reference(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos || blank > 10) return std::nullopt;
    long pid = 0;
    for (char c : line.substr(0, blank)) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid == 0) return std::nullopt;
    for (unsigned char c : line.substr(blank + 1))
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    return vrx::LockHolder{pid, std::string(line.substr(blank + 1))};
}

bool same(const std::optional<vrx::LockHolder>& a, const std::optional<vrx::LockHolder>& b) {
    return a.has_value() == b.has_value() && (!a || (a->pid == b->pid && a->program == b->program));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A lock file this run holds, as another program would hold it: lockHolder opens it anew.
    static const std::string path = vrx::fuzz::scratchFolder() + "/field.phj";
    static const int fd = [] {
        const int opened = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (opened < 0 || ::flock(opened, LOCK_EX) != 0) std::abort();
        return opened;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<vrx::LockHolder> expected = reference(text);
    const std::optional<vrx::LockHolder> holder = vrx::parseLockHolder(text);
    if (!same(holder, expected)) fail("a holder other than the line's", text);

    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    const std::optional<vrx::LockHolder> fromFile = vrx::lockHolder(path);
    if (!same(fromFile, vrx::parseLockHolder(text.substr(0, 255)))) fail("the lock file names another holder", text);

    if (holder) {
        const std::string written = vrx::cformat("%ld %s\n", holder->pid, holder->program.c_str());
        if (!same(vrx::parseLockHolder(written), holder))
            fail("the holder as Take writes it does not read back", text);
    }
    if (fromFile && !fromFile->program.empty() &&
        vrx::lockRefusal(path).find(fromFile->program + " (process " + std::to_string(fromFile->pid) + ")") ==
            std::string::npos)
        fail("the refusal does not name the holder", text);
    return 0;
}
