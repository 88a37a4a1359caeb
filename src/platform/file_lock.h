#pragma once
// One writer per file across programs: an advisory lock held for as long as a program writes a
// file (a project it has open, a database while it is rewritten). The lock lives in a lock file
// beside the file ("field.phj.lock"), which names the holder and goes away when the lock is given
// back. A lock of a program that ended is gone with it, so nothing stale ever blocks.
// Within one program, locks on the same file share one hold: the rule is between programs.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/problem.h"

namespace vrx {

struct LockHolder {
    long pid = 0;
    std::string program;
};

class FileLock {
public:
    FileLock() = default;

    // Takes the lock of `path` for this program. An empty lock when another program holds it;
    // `refusal` then says so, naming the holder where the lock file tells it.
    static FileLock Take(const std::string& path, std::string* refusal = nullptr);

    bool held() const { return hold_ != nullptr; }
    explicit operator bool() const { return held(); }
    // The file locked; empty when nothing is held.
    const std::string& path() const;
    void Release() { hold_.reset(); }

    struct Hold;

private:
    // Held without a lock file, where none can be made or the file system has no locks.
    static FileLock unguarded(const std::string& path);

    std::shared_ptr<Hold> hold_;
};

// The holder as the lock file of `path` names it, while a program (this one too) holds the lock.
std::optional<LockHolder> lockHolder(const std::string& path);
// The holder a lock file's text names: its first line, "<pid> <program>" as Take writes it (a
// decimal process number above 0, one blank, a name without control characters); nothing otherwise.
std::optional<LockHolder> parseLockHolder(std::string_view text);

// The refusal of a lock on `path`: 62010 naming the holder where the lock file tells it, else 62011.
[[nodiscard]] Problem lockProblem(const std::string& path);
// Its message.
std::string lockRefusal(const std::string& path);

}  // namespace vrx
