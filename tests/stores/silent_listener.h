#pragma once
// A listener on a PostgreSQL socket path that lets programs connect and never answers them: a store
// that hangs in its connection for as long as the test keeps the listener.
#include <cstddef>
#include <string>
#include <vector>

namespace vrx::test {

class SilentListener {
public:
    // Listens on `path` (a server's socket file, ".s.PGSQL.5432" in its folder; one left there is
    // replaced).
    explicit SilentListener(std::string path);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool listening() const { return fd_ >= 0; }
    // Takes the connections that came meanwhile; how many it holds.
    std::size_t Held();
    // How many of the connections held their programs have closed (what they sent is read and dropped).
    std::size_t ClosedByTheirPrograms();

private:
    std::string path_;
    int fd_ = -1;
    std::vector<int> held_;
};

}  // namespace vrx::test
