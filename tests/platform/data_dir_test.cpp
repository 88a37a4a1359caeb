#include <gtest/gtest.h>
#include <string>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "test_support.h"

namespace vrx {
namespace {

// argv as a program gets it: modifiable strings, terminated by a null pointer.
class Argv {
public:
    explicit Argv(std::vector<std::string> args) : storage_(std::move(args)) {
        for (auto& s : storage_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
        argc = int(storage_.size());
    }
    char** argv() { return pointers_.data(); }
    std::vector<std::string> rest() const {
        std::vector<std::string> out;
        for (int i = 0; i < argc; ++i) out.emplace_back(pointers_[std::size_t(i)]);
        return out;
    }
    bool terminated() const { return pointers_[std::size_t(argc)] == nullptr; }
    int argc;

private:
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
};

std::string executableFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path(buf, n > 0 ? std::size_t(n) : 0);
    return path.substr(0, path.rfind('/'));
}

class DataDirArgument : public testing::Test {
protected:
    test::ScopedDataDir data;  // restores the run's folder afterwards
};

TEST_F(DataDirArgument, WithoutTheOptionTheExecutablesFolderIsUsed) {
    Argv args({"vrxtool", "sensors", "list"});
    std::string error;
    ASSERT_TRUE(applyDataDirArgument(args.argc, args.argv(), error));
    EXPECT_EQ(dataDir(), executableFolder());
    EXPECT_EQ(args.rest(), (std::vector<std::string>{"vrxtool", "sensors", "list"}));
}

TEST_F(DataDirArgument, BothFormsAreTakenOutOfTheArguments) {
    for (auto form : {std::vector<std::string>{"vrxtool", "--data-dir", "", "sensors", "list"},
                      std::vector<std::string>{"vrxtool", "sensors", "--data-dir=", "list"}}) {
        for (auto& a : form) {
            if (a.empty()) a = data.path();
            else if (a == "--data-dir=") a += data.path() + "/";
        }
        Argv args(form);
        std::string error;
        ASSERT_TRUE(applyDataDirArgument(args.argc, args.argv(), error)) << error;
        EXPECT_EQ(dataDir(), data.path()) << "trailing slashes dropped";
        EXPECT_EQ(dataPath("net.xcfg"), data.path() + "/net.xcfg");
        EXPECT_EQ(args.rest(), (std::vector<std::string>{"vrxtool", "sensors", "list"}));
        EXPECT_TRUE(args.terminated());
    }
}

TEST_F(DataDirArgument, ANewFolderInAnExistingOneIsCreated) {
    std::string fresh = data.file("lab");
    Argv args({"vrxtool", "--data-dir", fresh});
    std::string error;
    ASSERT_TRUE(applyDataDirArgument(args.argc, args.argv(), error)) << error;
    struct stat st{};
    EXPECT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(dataDir(), fresh);
}

TEST_F(DataDirArgument, ARelativeFolderBecomesAbsolute) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(data.path().c_str()), 0);
    Argv args({"vrxtool", "--data-dir=./lab/"});
    std::string error;
    bool applied = applyDataDirArgument(args.argc, args.argv(), error);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(applied) << error;
    char real[4096];
    ASSERT_NE(realpath(data.path().c_str(), real), nullptr);
    EXPECT_TRUE(dataDir() == data.path() + "/lab" || dataDir() == std::string(real) + "/lab") << dataDir();
}

struct BadFolder {
    std::vector<std::string> args;
    const char* why;
};

TEST_F(DataDirArgument, UnusableFoldersAreReportedAndNotApplied) {
    ASSERT_TRUE(replaceFile(data.file("plain-file"), "x"));
    const std::vector<BadFolder> cases = {
        {{"vrxtool", "--data-dir"}, "no folder name"},
        {{"vrxtool", "--data-dir="}, "an empty name"},
        {{"vrxtool", "--data-dir", data.file("plain-file")}, "a file, not a folder"},
        {{"vrxtool", "--data-dir", data.file("a/b/c")}, "a parent that does not exist"},
    };
    for (const auto& c : cases) {
        setDataDir(data.path());
        Argv args(c.args);
        std::string error;
        EXPECT_FALSE(applyDataDirArgument(args.argc, args.argv(), error)) << c.why;
        EXPECT_NE(error.find("--data-dir"), std::string::npos) << c.why << ": " << error;
        EXPECT_EQ(dataDir(), data.path()) << c.why;
    }
}

}  // namespace
}  // namespace vrx
