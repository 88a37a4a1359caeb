#pragma once
// A PostgreSQL server of a test program's own: initdb into a new temporary folder as an account
// without privileges, reached through a Unix socket in that folder only (no TCP port), stopped and
// removed when the object goes. The tests and the benchmarks share one per program.
#include <string>

#include "unprivileged.h"

namespace vrx::test {

class ScratchPostgres {
public:
    ScratchPostgres();  // set up and started; failure() says why not
    ~ScratchPostgres();
    ScratchPostgres(const ScratchPostgres&) = delete;
    ScratchPostgres& operator=(const ScratchPostgres&) = delete;

    // Empty while the server is up; else what went wrong (the programs missing, initdb failing, ...).
    const std::string& failure() const { return failure_; }
    bool installed() const { return !bin_.empty(); }

    bool Stop();   // a fast shutdown: sessions are ended
    bool Start();
    // A URL of database `database` as the tests' superuser (without a password, which the server
    // does not ask for on its socket).
    std::string url(const std::string& database = "postgres") const;
    // Creates a new empty database; its URL, empty when it failed.
    std::string NewDatabase(const std::string& name);
    const std::string& folder() const { return folder_; }

private:
    int pgCtl(const std::vector<std::string>& arguments);

    Account account_;
    std::string bin_;     // the folder of initdb, pg_ctl and postgres
    std::string folder_;  // data in data/, the socket in the folder itself
    std::string failure_;
};

// The one server of this program, started on first use.
ScratchPostgres& scratchPostgres();

// GTest: skips the test with the reason when PostgreSQL is not installed, or fails it when the
// environment says VIRIDEX_REQUIRE_POSTGRESQL=1 (CI installs it, so there it never skips).
#define VRX_NEED_POSTGRES()                                                                              \
    do {                                                                                               \
        auto& server = ::vrx::test::scratchPostgres();                                                 \
        if (!server.installed() && !::vrx::test::postgresRequired())                                   \
            GTEST_SKIP() << "PostgreSQL is not installed here (Debian package postgresql): skipped";   \
        ASSERT_EQ(server.failure(), "") << "the test's PostgreSQL server";                            \
    } while (false)
bool postgresRequired();

}  // namespace vrx::test
