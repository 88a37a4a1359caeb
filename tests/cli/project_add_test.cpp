// vrxtool project add when the project file cannot take the records: a read-only file and a full
// disk (a file size limit the child process inherits, with SIGXFSZ ignored so the write fails).
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/safe_file.h"
#include "project/document.h"
#include "test_support.h"
#include "vrxtool_fixture.h"

namespace vrx {
namespace {

constexpr std::size_t kBlock = 2048;  // the head and each record

using test::runToolIn;
using test::ToolRun;

std::string recordLines(int count) {
    std::string lines;
    for (int m = 0; m < count; ++m) lines += "2026-03-01 12:" + std::string(m < 10 ? "0" : "") + std::to_string(m) + ":00;S1;1\n";
    return lines;
}

// The error that ended the run (the notes before it say which databases are missing).
std::string lastLine(const std::string& text) {
    if (text.empty() || text.back() != '\n') return {};
    const auto start = text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

std::size_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::size_t(st.st_size) : 0;
}

// Writes beyond `bytes` fail with EFBIG in this process and its children while the object lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

TEST(ProjectAdd, AFailedWriteIsReportedAndNothingAfterItCountsAsAdded) {
    test::ScopedDataDir data;
    const std::string path = data.file("field.phj");
    ASSERT_EQ(runToolIn(data.path(), {"project", "new", "field"}).exitCode, 0);
    ASSERT_EQ(fileSize(path), kBlock);

    ToolRun added = runToolIn(data.path(), {"project", "add", "field"}, recordLines(2));
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "added 2\n");

    {
        FileSizeLimit full(kBlock * 4 + 100);  // room for one more record
        ToolRun r = runToolIn(data.path(), {"project", "add", "field"}, recordLines(10));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(lastLine(r.err).find("field.phj"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("added 10"), std::string::npos) << r.out;
    }
    EXPECT_EQ(fileSize(path), kBlock * 4);

    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    if (::access(path.c_str(), W_OK) != 0) {  // root writes whatever the mode says
        ToolRun r = runToolIn(data.path(), {"project", "add", "field"}, recordLines(1));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(lastLine(r.err).find("field.phj"), std::string::npos) << r.err;
        EXPECT_EQ(fileSize(path), kBlock * 4);
    }
}

// One writer per project: while this test (another program to vrxtool) has the project open for
// writing, vrxtool adds nothing and says who holds it; showing the project still works.
TEST(ProjectAdd, AProjectOpenInAnotherProgramIsRefusedNamingIt) {
    test::ScopedDataDir data;
    const std::string path = data.file("field.phj");
    ASSERT_EQ(runToolIn(data.path(), {"project", "new", "field"}).exitCode, 0);
    {
        CProjectDoc window;
        ASSERT_EQ(window.load(path), FileOk);
        ToolRun r = runToolIn(data.path(), {"project", "add", "field"}, recordLines(3));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(path + " is being written by " + program_invocation_short_name + " (process " +
                             std::to_string(::getpid()) + ")"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(fileSize(path), kBlock);
        EXPECT_EQ(runToolIn(data.path(), {"project", "show", "field"}).exitCode, 0) << "reading needs no lock";
    }
    ToolRun r = runToolIn(data.path(), {"project", "add", "field"}, recordLines(3));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileSize(path), kBlock * 4);
}

}  // namespace
}  // namespace vrx
