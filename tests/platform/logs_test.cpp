// The trace log and the data log with its rotation, in a scratch data folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/logs.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "platform/settings.h"
#include "test_support.h"

namespace vrx {
namespace {

// A folder at the path counts as existing too, and a symbolic link counts only if its target
// exists.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The marker keeps a file that cannot be read apart from an empty one, which gives "".
std::string contentOf(const std::string& path) {
    std::string content;
    return readFile(path, content) ? content : std::string("<missing>");
}

// Each test gets its own data folder, a clock standing still at one moment, the UTC zone and logs
// reset to their state at program start. The log code keeps what it has read from the settings, so
// a test without the reset would inherit the choices of the one before it.
class LogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trace prefix is local time; a fixed zone makes it predictable.
        const char* tz = std::getenv("TZ");
        // Copied before setenv runs, because the pointer from getenv may no longer be valid once
        // the environment changes.
        savedTz_ = tz ? tz : "";
        // Tells an unset TZ from an empty one, so that TearDown removes the variable instead of
        // leaving it set to "".
        hadTz_ = tz != nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        clock_.SetNow(1267970709);  // 07.03.2010 14:05:09 UTC
        // Milliseconds: they show up as the .250 in each expected trace prefix.
        clock_.Advance(250);
        setClock(&clock_);
        resetLogsForTest();
    }
    void TearDown() override {
        // The clock is a member of this fixture, so the global pointer to it must be gone before
        // the fixture is destroyed.
        setClock(nullptr);
        resetLogsForTest();
        if (hadTz_) ::setenv("TZ", savedTz_.c_str(), 1); else ::unsetenv("TZ");
        ::tzset();
    }

    std::string tracePath() const { return dataPath("viridex.log"); }
    std::string dataLogPath() const { return dataPath("log.csv"); }
    std::string previousPath() const { return dataPath("log_1.csv"); }

    // Built before SetUp and destroyed after TearDown, so the scratch folder is there for the
    // whole test, the log resets included.
    test::ScopedDataDir dataDir_;
    FakeClock clock_;
    std::string savedTz_;
    bool hadTz_ = false;
};

// ---------------------------------------------------------------- trace log

TEST_F(LogsTest, TraceOffCreatesNoFileAndIsDecidedOncePerRun) {
    // This call has to come before the setting is written: the first trace line is what fixes the
    // decision, here with tracing off.
    TraceLog("SendPacket(%d) [%s%s]", 5, "", "info\r");
    EXPECT_FALSE(exists(tracePath()));
    ASSERT_TRUE(settings().WriteInt("Log", "Debug", 1));
    TraceLog("later");
    EXPECT_FALSE(exists(tracePath())) << "the setting takes effect at the next start";
}

TEST_F(LogsTest, TraceOnStaysOnWhenSettingChanges) {
    ASSERT_TRUE(settings().WriteInt("Log", "Debug", 1));
    TraceLog("first");
    ASSERT_TRUE(settings().WriteInt("Log", "Debug", 0));
    TraceLog("second");
    EXPECT_EQ(contentOf(tracePath()), "07.03.2010 14:05:09.250 - first\r\n07.03.2010 14:05:09.250 - second\r\n");
}

struct TraceCase {
    const char* name;
    std::string message;  // formatted with "%s"
    std::string written;  // what follows the time prefix
};

class TraceLines : public LogsTest, public ::testing::WithParamInterface<TraceCase> {};

// The expected text is the prefix, the message less at most one final CR, then CR LF. So "x\r\r"
// ends up in the file as "x\r\r\n". The cut at 4095 characters applies to the message alone: the
// 26-character prefix and the line end come on top of it.
TEST_P(TraceLines, MessageEndsInCrLf) {
    ASSERT_TRUE(settings().WriteInt("Log", "Debug", 1));
    TraceLog("%s", GetParam().message.c_str());
    EXPECT_EQ(contentOf(tracePath()), "07.03.2010 14:05:09.250 - " + GetParam().written + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Logs, TraceLines,
    ::testing::Values(TraceCase{"Plain", "CProjectDoc::AddData", "CProjectDoc::AddData"},
                      TraceCase{"FinalCrDropped", "RecvPacket(1) [MODE]\r", "RecvPacket(1) [MODE]"},
                      TraceCase{"InnerCrKept", "RecvPacket(1) [MODE\r]", "RecvPacket(1) [MODE\r]"},
                      TraceCase{"OnlyOneCrDropped", "x\r\r", "x\r"},
                      TraceCase{"Empty", "", ""},
                      TraceCase{"LongMessageCutToBuffer", std::string(10000, 'm'), std::string(4095, 'm')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogsTest, TraceNumbersAreCLocale) {
    ASSERT_TRUE(settings().WriteInt("Log", "Debug", 1));
    TraceLog("Out: %.3f", 0.002);
    EXPECT_EQ(contentOf(tracePath()), "07.03.2010 14:05:09.250 - Out: 0.002\r\n");
}

TEST_F(LogsTest, TraceFileThatCannotBeOpenedLosesTheLineQuietly) {
    ASSERT_TRUE(settings().WriteInt("Log", "Debug", 1));
    // A folder in the log's place makes opening it for writing fail, even for root. Once it is
    // gone the next line is written, so one failure does not turn tracing off, and the lost line
    // is not made up for later.
    ASSERT_EQ(::mkdir(tracePath().c_str(), 0755), 0);
    TraceLog("lost");
    ::rmdir(tracePath().c_str());
    TraceLog("kept");
    EXPECT_EQ(contentOf(tracePath()), "07.03.2010 14:05:09.250 - kept\r\n");
}

// ---------------------------------------------------------------- data log

struct DataCase {
    const char* name;
    const char* line;
    std::string written;  // "" = nothing
};

class DataLines : public LogsTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(DataLines, OnlyDataLinesWithoutTheirKeyword) {
    // The result is 1 for ignored lines as well; it tells whether a rotation took place, not
    // whether something was written.
    EXPECT_EQ(DataLog(GetParam().line), 1);
    if (GetParam().written.empty())
        EXPECT_FALSE(exists(dataLogPath()));
    else
        EXPECT_EQ(contentOf(dataLogPath()), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Logs, DataLines,
                         ::testing::Values(DataCase{"DataLine", "DATA;1;2;3\r", "1;2;3\r\n"},
                                           DataCase{"WithoutCr", "DATA;1;2", "1;2\r\n"},
                                           DataCase{"OnlyKeyword", "DATA;\r", "\r\n"},
                                           DataCase{"InnerCrKept", "DATA;1\r2\r", "1\r2\r\n"},
                                           DataCase{"LowerCaseIgnored", "data;1;2;3\r", ""},
                                           DataCase{"StatusLineIgnored", "MODE;STOP\r", ""},
                                           DataCase{"KeywordNotAtStartIgnored", " DATA;1\r", ""},
                                           DataCase{"KeywordWithoutSemicolonIgnored", "DATA\r", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogsTest, RotationAtSize100) {
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 100));
    // The keyword and the final CR are dropped and CR LF is added: 38 + 2 = 40.
    const std::string line = "DATA;" + std::string(38, 'v') + "\r";  // 40 bytes in the file
    EXPECT_EQ(DataLog(line.c_str()), 1);  // 40
    EXPECT_EQ(DataLog(line.c_str()), 1);  // 80
    EXPECT_FALSE(exists(previousPath()));
    // The size is compared after the write, so the log may pass the limit by its last line, and
    // that line goes into the previous log.
    EXPECT_EQ(DataLog(line.c_str()), 0);  // 120: written, then rotated
    EXPECT_FALSE(exists(dataLogPath()));
    EXPECT_EQ(contentOf(previousPath()).size(), 120u);
    EXPECT_EQ(DataLog("DATA;new\r"), 1);
    EXPECT_EQ(contentOf(dataLogPath()), "new\r\n");
}

TEST_F(LogsTest, RotationReplacesThePreviousLog) {
    ASSERT_TRUE(replaceFile(previousPath(), "old\r\n"));
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 5));
    // 6 characters and CR LF make 8 bytes, above 5, so the very first line rotates and the old
    // content is replaced, not appended to.
    EXPECT_EQ(DataLog("DATA;123456\r"), 0);
    EXPECT_EQ(contentOf(previousPath()), "123456\r\n");
}

// The file holds 10, then 20 bytes under the limit of 100, though the setting already says 5. The
// long line adds 92, and 112 is above 100, so it rotates and the limit is read again, now 15.
// After that 10 bytes stay and 20 rotate. The value 5 is never used.
TEST_F(LogsTest, LimitIsReadAtStartAndAfterEachRotation) {
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 100));
    EXPECT_EQ(DataLog("DATA;12345678\r"), 1);
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 5));
    EXPECT_EQ(DataLog("DATA;12345678\r"), 1) << "the limit read at the first line still holds";
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 15));
    EXPECT_EQ(DataLog(("DATA;" + std::string(90, 'x') + "\r").c_str()), 0);
    EXPECT_EQ(DataLog("DATA;12345678\r"), 1);  // 10 bytes under the new limit of 15
    EXPECT_EQ(DataLog("DATA;12345678\r"), 0);
}

TEST_F(LogsTest, DefaultLimitIsFiftyMegabytes) {
    // A sparse file just under the default limit: "1\r\n" brings it exactly to the limit.
    int fd = ::open(dataLogPath().c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 52428800 is 50 * 1024 * 1024. The bytes were not written through DataLog, so the test also
    // shows that the size already on disk counts towards the limit.
    ASSERT_EQ(::ftruncate(fd, 52428800 - 3), 0);
    ::close(fd);
    EXPECT_EQ(DataLog("DATA;1\r"), 1);  // exactly the limit: not greater
    EXPECT_EQ(DataLog("DATA;1\r"), 0);
}

TEST_F(LogsTest, FailedRenameKeepsLoggingWithoutClaimingARotation) {
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 5));
    // A folder with content in the way of the previous log: neither delete nor rename can succeed.
    ASSERT_EQ(::mkdir(previousPath().c_str(), 0755), 0);
    ASSERT_TRUE(replaceFile(previousPath() + "/keep", "x"));
    // 8 bytes are over the limit of 5, but the log could not be moved, so the result stays 1 and
    // the next line is appended to the same file.
    EXPECT_EQ(DataLog("DATA;123456\r"), 1);
    EXPECT_EQ(DataLog("DATA;7\r"), 1);
    EXPECT_EQ(contentOf(dataLogPath()), "123456\r\n7\r\n");
    ::unlink((previousPath() + "/keep").c_str());
    ::rmdir(previousPath().c_str());
    // The file has 14 bytes by now; every line over the limit tries the rotation again.
    EXPECT_EQ(DataLog("DATA;8\r"), 0) << "the rotation happens once the way is clear";
}

TEST_F(LogsTest, DataLogThatCannotBeOpenedLosesTheLine) {
    ASSERT_EQ(::mkdir(dataLogPath().c_str(), 0755), 0);
    // Still 1, although the line is lost: a caller cannot learn of a failed write from the result.
    EXPECT_EQ(DataLog("DATA;1\r"), 1);
    ::rmdir(dataLogPath().c_str());
}

}  // namespace
}  // namespace vrx
