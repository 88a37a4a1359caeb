/*
 * Runs a throwaway PostgreSQL server in a temporary folder and makes databases on it. The
 * constructor finds the server programs, makes the folder, hands it to the server's account, runs
 * initdb and starts the server; the first step that fails leaves its reason in failure_ and ends
 * the set-up. Start and Stop both go through pgCtl on the same data folder, so databases made
 * earlier are there again after a restart. The destructor removes the folder with everything in
 * it.
 */
#include "scratch_postgres.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vrx::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSuperuser = "viridex";

bool executable(const fs::path& p) { return ::access(p.c_str(), X_OK) == 0; }

// The folder that holds initdb, pg_ctl and postgres: the search path's, else Debian's newest version.
std::string serverPrograms() {
    if (const char* path = std::getenv("PATH")) {
        std::istringstream dirs(path);
        for (std::string dir; std::getline(dirs, dir, ':');) {
            if (dir.empty()) continue;
            const fs::path initdb = fs::path(dir) / "initdb";
            std::error_code ec;
            // Both programs must be there; canonical follows a symlinked initdb to the folder it
            // really lives in.
            if (executable(initdb) && executable(fs::path(dir) / "pg_ctl"))
                return fs::canonical(initdb, ec).parent_path().string();
        }
    }
    std::vector<fs::path> found;
    std::error_code ec;
    // With the error_code forms a missing folder ends the loop instead of throwing.
    for (fs::directory_iterator it("/usr/lib/postgresql", ec), end; !ec && it != end; it.increment(ec))
        if (executable(it->path() / "bin" / "initdb")) found.push_back(it->path() / "bin");
    if (found.empty()) return {};
    // Versions compare as numbers, taken from the folder above bin: as text "9.6" would sort after
    // "16", as numbers 9 comes before 16.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
    });
    return found.back().string();
}

std::string lastLines(const std::string& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

}  // namespace

bool postgresRequired() {
    const char* flag = std::getenv("VIRIDEX_REQUIRE_POSTGRESQL");
    return flag && std::string_view(flag) == "1";
}

ScratchPostgres::ScratchPostgres() : account_(unprivilegedAccount()), bin_(serverPrograms()) {
    if (bin_.empty()) {
        failure_ = "initdb and pg_ctl are not installed (Debian package postgresql)";
        return;
    }
    // PostgreSQL refuses to run as root.
    if (::geteuid() == 0 && !account_.dropped) {
        failure_ = "the tests run as root and there is no account without privileges to run the server";
        return;
    }
    // The socket's path must stay short (about 100 bytes), so the folder is made in /tmp when TMPDIR is long.
    const char* base = std::getenv("TMPDIR");
    // A base of at most 39 bytes plus 18 for this name and 14 for "/.s.PGSQL.5432" gives 71.
    std::string pattern = std::string(base && *base && std::string_view(base).size() < 40 ? base : "/tmp") +
                          "/viridex-pg-XXXXXX";
    // mkdtemp writes the final name into pattern; folder_ is set only afterwards, so after a
    // failure here the destructor removes nothing.
    if (!::mkdtemp(pattern.data())) {
        failure_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    // mkdtemp lets only its owner in, so another account could not use the folder without this.
    if (!giveTo(account_, folder_)) {
        failure_ = "cannot give " + folder_ + " to the server's account";
        return;
    }
    const std::string log = folder_ + "/initdb.log";
    if (runAs(account_, {bin_ + "/initdb", "-D", folder_ + "/data", "-U", kSuperuser, "-A", "trust", "-E", "UTF8",
                         "--locale=C", "--no-sync"},
              folder_, log) != 0) {
        failure_ = "initdb failed: " + lastLines(log);
        return;
    }
    if (!Start()) failure_ = "the server did not start: " + lastLines(folder_ + "/server.log");
}

ScratchPostgres::~ScratchPostgres() {
    if (!folder_.empty()) {
        if (failure_.empty()) Stop();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

int ScratchPostgres::pgCtl(const std::vector<std::string>& arguments) {
    // -w makes pg_ctl wait, up to 60 seconds, until the server is up or down, so callers can go on
    // at once.
    std::vector<std::string> args{bin_ + "/pg_ctl", "-D", folder_ + "/data", "-w", "-t", "60"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return runAs(account_, args, folder_, folder_ + "/pg_ctl.log");
}

bool ScratchPostgres::Start() {
    // Only the socket in the folder; no durability is needed for a test's data.
    return pgCtl({"-l", folder_ + "/server.log", "-o",
                  "-k " + folder_ + " -c listen_addresses= -c fsync=off -c full_page_writes=off", "start"}) == 0;
}

// Fast mode disconnects open sessions and rolls their transactions back instead of waiting for
// them to leave.
bool ScratchPostgres::Stop() { return pgCtl({"-m", "fast", "stop"}) == 0; }

std::string ScratchPostgres::url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + folder_ + "&user=" + kSuperuser;
}

// Returns the new database's URL, or an empty string when the server is unreachable or refuses, as
// for a name already taken.
std::string ScratchPostgres::NewDatabase(const std::string& name) {
    PGconn* c = PQconnectdb(url().c_str());
    bool made = PQstatus(c) == CONNECTION_OK;
    if (made) {
        // The name is the test's own text.
        PGresult* r = PQexec(c, ("CREATE DATABASE \"" + name + "\"").c_str());
        made = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    // A connection that failed must be finished too, or its memory leaks.
    PQfinish(c);
    return made ? url(name) : std::string();
}

// The server starts at the first call and is shared until the program exits.
ScratchPostgres& scratchPostgres() {
    static ScratchPostgres server;
    return server;
}

}  // namespace vrx::test
