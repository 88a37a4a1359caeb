#pragma once
// Programs run as an account without privileges: a PostgreSQL server refuses to run as root, and a
// file "this user may not write" means nothing to root. When the tests run as root (CI), the account
// is Debian's postgres account, else nobody; otherwise it is the tests' own account.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vrx::test {

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    bool dropped = false;  // runAs switches to it (the tests run as root)
};

// The account; when the tests run as root and there is no such account, uid stays 0 and dropped false.
Account unprivilegedAccount();

// Gives the file or folder to the account (when the tests run as root).
bool giveTo(const Account& account, const std::string& path);

// Runs args[0] with its arguments as the account, in folder `cwd`, standard input from /dev/null and
// both outputs appended to `log`; waits for its end. The exit code, or -1 when it did not run.
int runAs(const Account& account, const std::vector<std::string>& args, const std::string& cwd, const std::string& log);

}  // namespace vrx::test
