#include "stores/record_store.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "stores/postgres_store.h"
#include "stores/sqlite_store.h"

namespace vrx {

StoreStop::StoreStop() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StoreStop::~StoreStop() {
    if (event_ >= 0) ::close(event_);
}

void StoreStop::Request() {
    requested_.store(true);
    // Never read: the descriptor stays readable, so every later wait ends at once as well.
    const std::uint64_t one = 1;
    if (event_ >= 0) (void)!::write(event_, &one, sizeof one);
}

StoreStop::Wake StoreStop::Wait(const StoreStop* stop, int fd, short events,
                                std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    for (;;) {
        if (stop && stop->requested()) return Wake::Stopped;
        // Rounded up: a wait never ends before its deadline.
        const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) return Wake::TimedOut;
        pollfd fds[2] = {{fd, events, 0}, {stop ? stop->event_ : -1, POLLIN, 0}};
        // A stop without its descriptor (none could be made) is looked at every 50 ms.
        const bool watched = stop == nullptr || stop->event_ >= 0;
        const int slice = int(left > 50 && !watched ? 50 : left > 60000 ? 60000 : left);
        const int n = ::poll(fds, 2, slice);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Wake::Failed;
        }
        if (fds[1].revents != 0) return Wake::Stopped;
        if (fds[0].revents != 0) return Wake::Ready;
    }
}

Result<std::unique_ptr<RecordStore>> OpenStore(const StoreUrl& url, const StoreStop* stop) {
    return url.kind == StoreKind::Sqlite ? OpenSqliteStore(url, stop) : OpenPostgresStore(url, stop);
}

}  // namespace vrx
