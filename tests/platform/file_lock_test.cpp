// One writer per file: locks between programs (child processes here), shared within one program,
// and never blocked by a program that ended without giving its lock back.
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "other_process.h"
#include "platform/safe_file.h"
#include "test_support.h"

namespace vrx {
namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(FileLock, AnotherProgramIsRefusedWithTheHolderNamed) {
    test::ScopedDataDir data;
    const std::string path = data.file("field.phj");
    FileLock childLock;
    test::OtherProcess other([&] { return (childLock = FileLock::Take(path)).held(); });
    ASSERT_TRUE(other.held());

    std::string refusal;
    const FileLock mine = FileLock::Take(path, &refusal);
    EXPECT_FALSE(mine.held());
    EXPECT_EQ(refusal, path + " is being written by " + program_invocation_short_name + " (process " +
                           std::to_string(other.pid()) + ").");
    const auto holder = lockHolder(path);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, long(other.pid()));

    // It ends without giving the lock back (as a crash would): its lock file stays, naming it, and blocks nobody.
    other.end();
    ASSERT_TRUE(exists(path + ".lock"));
    EXPECT_FALSE(lockHolder(path).has_value());
    const FileLock after = FileLock::Take(path, &refusal);
    ASSERT_TRUE(after.held());
    EXPECT_EQ(lockHolder(path)->pid, long(::getpid()));
}

TEST(FileLock, LocksOfOneProgramShareAndTheLastGivesTheFileBack) {
    test::ScopedDataDir data;
    const std::string path = data.file("sensors.dat");
    FileLock first = FileLock::Take(path);
    FileLock second = FileLock::Take(path);
    ASSERT_TRUE(first.held());
    ASSERT_TRUE(second.held());
    EXPECT_EQ(second.path(), path);
    first.Release();
    ASSERT_TRUE(lockHolder(path).has_value()) << "still held through the second lock";
    EXPECT_EQ(lockHolder(path)->pid, long(::getpid()));
    second.Release();
    EXPECT_FALSE(lockHolder(path).has_value());
    EXPECT_FALSE(exists(path + ".lock")) << "nothing left beside the file";
    test::OtherProcess afterwards([&] { return FileLock::Take(path).held(); });
    EXPECT_TRUE(afterwards.held());
}

TEST(FileLock, AFolderWhereNoLockFileCanBeMadeDoesNotStopTheWriter) {
    test::ScopedDataDir data;
    const std::string folder = data.file("readonly");
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "root writes whatever the mode says";
    EXPECT_TRUE(FileLock::Take(folder + "/field.phj").held());
}

// The lock file is text anybody can write: only the line Take writes names a holder, and a name that
// would put control characters into a message or onto a terminal names nobody.
TEST(FileLock, OnlyAWellFormedHolderLineNamesAHolder) {
    const struct {
        const char* text;
        long pid;  // 0: names nobody
        const char* program;
    } cases[] = {
        {"4242 viridex\n", 4242, "viridex"},
        {"17 vrxtool", 17, "vrxtool"},
        {"17 vrx tool\r\n", 17, "vrx tool"},
        {"17 \n", 17, ""},
        {"17 first\nsecond line", 17, "first"},
        {"0 viridex\n", 0, ""},
        {"-5 viridex\n", 0, ""},
        {"+5 viridex\n", 0, ""},
        {"12abc viridex\n", 0, ""},
        {" 12 viridex\n", 0, ""},
        {"viridex 12\n", 0, ""},
        {"12\n", 0, ""},
        {"", 0, ""},
        {"99999999999999999999 viridex\n", 0, ""},
        {"17 vi\x1b[2Jridex\n", 0, ""},
        {"17 vi\tridex\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto holder = parseLockHolder(c.text);
        ASSERT_EQ(holder.has_value(), c.pid != 0);
        if (!holder) continue;
        EXPECT_EQ(holder->pid, c.pid);
        EXPECT_EQ(holder->program, c.program);
    }
}

}  // namespace
}  // namespace vrx
