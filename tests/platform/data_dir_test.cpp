/*
 * Runs the choice of the data folder against temporary folder trees. useDefaultDataDir decides
 * between the program's own folder and one for the user found through XDG_DATA_HOME or HOME, and
 * fills the latter from the shipped samples; applyDataDirArgument takes --data-dir out of the
 * arguments and otherwise leaves the decision to that rule. The result is read back with
 * dataDir(). This folder and the environment are shared by the whole process, so scoped helpers
 * put them back after a test. A failed choice must leave the earlier folder in force.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "test_support.h"

namespace vrx {
namespace {

// argv as a program gets it: modifiable strings, terminated by a null pointer.
class Argv {
public:
    // Pointers are taken only after the strings are in their final place, because moving a short
    // string can move its characters. The closing null is not counted in argc.
    explicit Argv(std::vector<std::string> args) : storage_(std::move(args)) {
        for (auto& s : storage_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
        argc = int(storage_.size());
    }
    char** argv() { return pointers_.data(); }
    // Reads through the pointers rather than the stored strings, because removing an option
    // changes the pointer array and argc and leaves the storage as it was.
    std::vector<std::string> rest() const {
        std::vector<std::string> out;
        for (int i = 0; i < argc; ++i) out.emplace_back(pointers_[std::size_t(i)]);
        return out;
    }
    // Checked at the current argc, so after an option is removed the null must have moved down
    // with the arguments.
    bool terminated() const { return pointers_[std::size_t(argc)] == nullptr; }
    int argc;

private:
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
};

class DataDirArgument : public testing::Test {
protected:
    test::ScopedDataDir data;  // restores the run's folder afterwards
};

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied before the change, since setenv may invalidate the pointer getenv
    // returned. An empty optional means that the variable was not set, which is different from
    // being set to an empty text.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps after another scope had changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Gives a fixed text for a file that cannot be read, so the tables below can expect absence in the
// same way as content.
std::string content(const std::string& path) {
    std::string c;
    return readFile(path, c) ? c : "(missing)";
}

// An installation in a temporary root: programs in usr/bin, the shipped samples in
// usr/share/viridex, and a home folder whose user has never started a program.
class DefaultDataDir : public testing::Test {
protected:
    // Stays first: the paths below are built from it, and homeVar needs home. Destruction runs in
    // reverse, so the environment is restored before the root goes.
    test::ScopedDataDir root;
    std::string bin = root.file("usr/bin");
    std::string samples = root.file("usr/share/viridex");
    std::string home = root.file("home/ann");
    // Unset so that a value from the machine running the tests cannot decide the outcome. A test
    // that needs one sets it in an inner scope.
    ScopedEnv xdg{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv homeVar{"HOME", home};

    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(samples);
        std::filesystem::create_directories(home);
        // The content carries the file's name, so a test can tell a copied sample from a user's
        // file and one sample from another.
        for (const char* name : {"sensors.dat", "chambers.xcfg", "net.xcfg", "Viridex.html"})
            ASSERT_TRUE(replaceFile(samples + "/" + name, std::string("shipped ") + name));
    }
    std::string userFolder() const { return home + "/.local/share/viridex"; }
    // Applies the default rule and returns the folder now in force. A failure is recorded with its
    // error text, but the test goes on.
    std::string use(const std::string& programFolder) {
        std::string error;
        EXPECT_TRUE(useDefaultDataDir(programFolder, error)) << error;
        return dataDir();
    }
};

// A sensors database beside the program marks a portable copy. That alone decides here, although
// samples and a home folder exist as well.
TEST_F(DefaultDataDir, APortableCopyKeepsItsDataInItsOwnFolder) {
    ASSERT_TRUE(replaceFile(bin + "/sensors.dat", "own sensors"));
    EXPECT_EQ(use(bin), bin);
    EXPECT_FALSE(std::filesystem::exists(home + "/.local")) << "nothing is made for the user";
}

TEST_F(DefaultDataDir, TheFirstStartOfAnInstalledCopyMakesThePrivateUserFolderFromTheSamples) {
    // The trailing slash must not disturb the way from the program's folder to the samples in the
    // neighbouring share folder.
    EXPECT_EQ(use(bin + "/"), userFolder());
    struct stat st{};
    ASSERT_EQ(stat(userFolder().c_str(), &st), 0);
    // The mask removes the file type bits and leaves the permissions: full access for the owner,
    // none for the group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(test::folderEntries(userFolder()), (std::vector<std::string>{"chambers.xcfg", "net.xcfg", "sensors.dat"}))
        << "the help page stays where it was installed";
    EXPECT_EQ(content(userFolder() + "/sensors.dat"), "shipped sensors.dat");
    EXPECT_EQ(content(userFolder() + "/net.xcfg"), "shipped net.xcfg");
}

TEST_F(DefaultDataDir, TheUsersFilesAreNeverReplaced) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> before;  // the user's folder before the start
        std::vector<std::pair<std::string, std::string>> after;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{{"sensors.dat", "mine"}}, {{"sensors.dat", "mine"}, {"chambers.xcfg", "(missing)"}, {"net.xcfg", "(missing)"}},
         "a folder with a sensors database is the user's as it is: a network list removed stays removed"},
        {{{"chambers.xcfg", "my chambers"}, {"Field.phj", "records"}},
         {{"sensors.dat", "shipped sensors.dat"}, {"chambers.xcfg", "my chambers"}, {"Field.phj", "records"},
          {"net.xcfg", "shipped net.xcfg"}},
         "without a sensors database the missing samples are added beside the user's files"},
    };
    for (const Case& c : cases) {
        // Emptied before a case, or the samples copied in one would count as the user's files in
        // the next.
        std::filesystem::remove_all(userFolder());
        std::filesystem::create_directories(userFolder());
        for (const auto& [name, text] : c.before) ASSERT_TRUE(replaceFile(userFolder() + "/" + name, text));
        EXPECT_EQ(use(bin), userFolder()) << c.why;
        for (const auto& [name, text] : c.after) EXPECT_EQ(content(userFolder() + "/" + name), text) << c.why << ": " << name;
    }
}

// A relative or empty value counts as if the variable were unset, and trailing slashes are
// dropped. The cases share one root, so the second finds the folder the first one filled, and the
// fourth that of the third.
TEST_F(DefaultDataDir, XdgDataHomeNamesTheUsersFolderWhenItIsAbsolute) {
    struct Case {
        std::optional<std::string> xdg;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {root.file("xdg/data"), root.file("xdg/data/viridex")},  // parents are made too
        {root.file("xdg/data") + "//", root.file("xdg/data/viridex")},
        {std::string("relative/data"), home + "/.local/share/viridex"},  // ignored, as the rules say
        {std::string(), home + "/.local/share/viridex"},
    };
    for (const Case& c : cases) {
        ScopedEnv xdgHere("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(use(bin), c.expected) << c.xdg.value_or("(unset)");
        EXPECT_EQ(content(c.expected + "/chambers.xcfg"), "shipped chambers.xcfg");
    }
}

TEST_F(DefaultDataDir, AFolderThatCannotBeMadeIsNamedAndNotApplied) {
    // A plain file where the parent folder should be makes creation fail below it, whatever the
    // user's permissions are.
    ASSERT_TRUE(replaceFile(root.file("blocked"), "a file where a folder should be"));
    ScopedEnv xdgHere("XDG_DATA_HOME", root.file("blocked"));
    // Puts a known folder in force, so the last check can show that the failed attempt did not
    // replace it.
    setDataDir(root.path());
    std::string error;
    EXPECT_FALSE(useDefaultDataDir(bin, error));
    EXPECT_NE(error.find(root.file("blocked")), std::string::npos) << error;
    EXPECT_EQ(dataDir(), root.path());
}

TEST_F(DefaultDataDir, WithoutTheOptionTheArgumentsKeepTheirOrderAndTheDefaultRuleDecides) {
    ScopedEnv xdgHere("XDG_DATA_HOME", root.file("xdg"));
    Argv args({"vrxtool", "sensors", "list"});
    std::string error;
    ASSERT_TRUE(applyDataDirArgument(args.argc, args.argv(), error)) << error;
    // The test program's folder holds no sensors database, so it counts as installed.
    EXPECT_EQ(dataDir(), root.file("xdg/viridex"));
    EXPECT_EQ(args.rest(), (std::vector<std::string>{"vrxtool", "sensors", "list"}));
    EXPECT_EQ(shippedFilesDir(), std::filesystem::path(programFolder()).parent_path().string() + "/share/viridex");
}

TEST_F(DataDirArgument, BothFormsAreTakenOutOfTheArguments) {
    // The empty argument and the bare "--data-dir=" are placeholders filled in below with the
    // temporary folder. The option stands once before and once after the first command word, so
    // its place must not matter.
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
        // The separate form removes two arguments and takes argc from 5 to 3; the joined form
        // removes one and takes it from 4 to 3.
        EXPECT_EQ(args.rest(), (std::vector<std::string>{"vrxtool", "sensors", "list"}));
        EXPECT_TRUE(args.terminated());
    }
}

// Only the last level is missing here. A path whose parent is missing as well is refused, as the
// table of unusable folders shows.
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
    // The working folder is put back before the result is asserted, because a failed assertion
    // leaves the test at once and later tests would run in the temporary folder.
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(applied) << error;
    char real[4096];
    ASSERT_NE(realpath(data.path().c_str(), real), nullptr);
    // Either spelling is right: the working folder may be reported with symbolic links resolved,
    // which differs from data.path() if the temporary folder is reached through one.
    EXPECT_TRUE(dataDir() == data.path() + "/lab" || dataDir() == std::string(real) + "/lab") << dataDir();
}

// The same call gives two answers, because the data folder is looked at when the path is asked for
// and not once at the start.
TEST_F(DataDirArgument, TheHelpPageBesideTheDataIsPreferredToTheInstalledOne) {
    const std::string installed = shippedFilesDir() + "/Viridex.html";
    EXPECT_EQ(shippedFilePath("Viridex.html"), installed);
    ASSERT_TRUE(replaceFile(data.file("Viridex.html"), "<html>"));
    EXPECT_EQ(shippedFilePath("Viridex.html"), data.file("Viridex.html"));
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
        // Set again for each case, so a folder wrongly applied by one cannot affect the check of
        // the next.
        setDataDir(data.path());
        Argv args(c.args);
        std::string error;
        EXPECT_FALSE(applyDataDirArgument(args.argc, args.argv(), error)) << c.why;
        // The message has to name the option, so the user can see which argument was refused.
        EXPECT_NE(error.find("--data-dir"), std::string::npos) << c.why << ": " << error;
        EXPECT_EQ(dataDir(), data.path()) << c.why;
    }
}

}  // namespace
}  // namespace vrx
