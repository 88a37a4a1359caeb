#include "platform/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/c_number.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

constexpr int kTakeAttempts = 5;
constexpr std::size_t kMaxHolderText = 256;

std::string lockFileOf(const std::string& path) { return path + ".lock"; }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string readHolderText(int fd) {
    char text[kMaxHolderText];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::string(text, std::size_t(n)) : std::string();
}

}  // namespace

// This program's hold of one lock file; the last FileLock that shares it gives it back.
struct FileLock::Hold {
    std::string path;      // the file locked
    std::string lockPath;  // its lock file
    int fd = -1;
    struct stat id {};

    ~Hold();
};

namespace {

// The holds of this program, so that a second lock on the same file shares the first. Recursive:
// the last share of a hold may be dropped while Take looks through the list.
std::recursive_mutex holdsMutex;
std::vector<std::weak_ptr<FileLock::Hold>> holds;

std::shared_ptr<FileLock::Hold> heldHere(const struct stat& id) {
    for (auto it = holds.begin(); it != holds.end();) {
        if (auto hold = it->lock()) {
            if (sameFile(hold->id, id)) return hold;
            ++it;
        } else {
            it = holds.erase(it);
        }
    }
    return nullptr;
}

}  // namespace

FileLock::Hold::~Hold() {
    std::lock_guard guard(holdsMutex);
    // The lock file goes while still locked, and only when it is still ours: whoever opens the
    // name afterwards makes a new one and checks that it locked the file the name leads to.
    struct stat now {};
    if (::stat(lockPath.c_str(), &now) == 0 && sameFile(now, id)) ::unlink(lockPath.c_str());
    ::close(fd);
}

const std::string& FileLock::path() const {
    static const std::string none;
    return hold_ ? hold_->path : none;
}

FileLock FileLock::unguarded(const std::string& path) {
    FileLock lock;
    lock.hold_ = std::make_shared<Hold>();
    lock.hold_->path = path;
    return lock;
}

FileLock FileLock::Take(const std::string& path, std::string* refusal) {
    std::lock_guard guard(holdsMutex);
    const std::string lockPath = lockFileOf(path);
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // No lock file can be made (a read-only folder): nobody else can lock it either, and
        // refusing would stop writes that may well succeed.
        if (fd < 0) return unguarded(path);
        struct stat id {};
        if (::fstat(fd, &id) != 0) {
            ::close(fd);
            break;
        }
        if (auto shared = heldHere(id)) {
            ::close(fd);
            FileLock lock;
            lock.hold_ = shared;
            return lock;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK) return unguarded(path);  // a file system without locks
            if (refusal) *refusal = lockRefusal(path);
            return {};
        }
        // Locked; but the holder before may have removed the name meanwhile, leaving this an
        // orphan that nobody else would see.
        struct stat named {};
        if (::stat(lockPath.c_str(), &named) != 0 || !sameFile(named, id)) {
            ::close(fd);
            continue;
        }
        const std::string holder =
            cformat("%ld %s\n", long(::getpid()), program_invocation_short_name ? program_invocation_short_name : "");
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, holder.data(), holder.size(), 0);
        }
        auto hold = std::make_shared<Hold>();
        hold->path = path;
        hold->lockPath = lockPath;
        hold->fd = fd;
        hold->id = id;
        holds.push_back(hold);
        FileLock lock;
        lock.hold_ = std::move(hold);
        return lock;
    }
    if (refusal) *refusal = lockRefusal(path);
    return {};
}

std::optional<LockHolder> parseLockHolder(std::string_view text) {
    const std::string_view line = text.substr(0, text.find('\n'));
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank == 0) return std::nullopt;
    const std::string_view digits = line.substr(0, blank);
    // Process numbers stay below 2^22; ten digits leave no room for a saturated reading.
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    long pid = 0;
    if (parseCLong(digits, pid) != digits.size() || pid <= 0) return std::nullopt;
    std::string_view program = line.substr(blank + 1);
    if (program.ends_with('\r')) program.remove_suffix(1);
    // The name goes into a message and onto a terminal: a line that holds control characters names nobody.
    for (const char c : program)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    return LockHolder{pid, std::string(program)};
}

std::optional<LockHolder> lockHolder(const std::string& path) {
    const int fd = ::open(lockFileOf(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<LockHolder> holder;
    // Only a lock file that is locked names a holder; one left by an ended program names nobody.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) holder = parseLockHolder(readHolderText(fd));
    ::close(fd);
    return holder;
}

Problem lockProblem(const std::string& path) {
    if (auto holder = lockHolder(path); holder && !holder->program.empty())
        return Problem(text_id::kFileHeldBy, Severity::Error, {path, holder->program, std::to_string(holder->pid)});
    return Problem(text_id::kFileHeld, Severity::Error, {path});
}

std::string lockRefusal(const std::string& path) { return lockProblem(path).text(); }

}  // namespace vrx
