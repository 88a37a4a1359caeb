// The files vrxtool is told to write or read: never clobbered, never read without bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "vrxtool_fixture.h"

namespace vrx::test {
namespace {

// Gives sensors export and import targets and sources that are special files, the data folder's
// own files, existing files or endless input, and checks the exit code, the message and what is
// left on disk. The fixture adds a project, so that there is a project file to protect, and a
// subfolder for targets that do not belong to the installation. Each step is a separate process,
// so steps affect each other only through the files.
class VrxtoolFiles : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        ASSERT_EQ(::mkdir(data.file("out").c_str(), 0755), 0);
        ASSERT_EQ(run({"project", "new", "p1"}).exitCode, 0);
    }
    // Uses lstat so that a symbolic link is reported as a link and not as the file it points to. A
    // path that does not exist gives 0, which is no file type.
    static mode_t kindOf(const std::string& path) {
        struct stat st{};
        return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }
};

TEST_F(VrxtoolFiles, SensorsExportRefusesWhatIsNoPlainFileOfItsOwn) {
    // Opening a fifo for writing blocks until someone reads it, so the refusal has to come before
    // such an open.
    ASSERT_EQ(::mkfifo(data.file("out/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(data.file("sensors.dat").c_str(), data.file("out/link-to-db").c_str()), 0);
    const std::string project = content("p1.phj");
    const std::string database = content("sensors.dat");

    // The kind after the run reveals a target that was swapped for a new regular file. The link
    // and the "out/.." path reach protected files under other names, so comparing path texts would
    // not be enough to refuse them.
    struct Case {
        std::string target;
        std::string says;
        mode_t kindAfter;
    } cases[] = {
        {"/dev/null", "not a regular file", S_IFCHR},
        {data.file("out/fifo"), "not a regular file", S_IFIFO},
        {data.file("out"), "not a regular file", S_IFDIR},
        {data.file("p1.phj"), "one of the data folder's own files", S_IFREG},
        {data.file("sensors.dat"), "one of the data folder's own files", S_IFREG},
        {data.file("out/link-to-db"), "one of the data folder's own files", S_IFLNK},
        {data.file("out/../net.xcfg"), "one of the data folder's own files", S_IFREG},
    };
    for (const Case& c : cases) {
        // --force is given every time: it settles the question about an existing file but does not
        // lift these refusals.
        ToolRun r = run({"sensors", "export", c.target, "--force"});
        EXPECT_EQ(r.exitCode, 1) << c.target;
        EXPECT_TRUE(r.oneErrorLine("vrxtool sensors export")) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(kindOf(c.target), c.kindAfter) << c.target;
    }
    EXPECT_EQ(content("p1.phj"), project);
    EXPECT_EQ(content("sensors.dat"), database);
}

TEST_F(VrxtoolFiles, AnExistingFileIsReplacedOnlyWhenTheUserSaidSo) {
    const std::string target = path("out/sensors.txt");
    ASSERT_TRUE(replaceFile(data.file("out/sensors.txt"), "keep me"));

    ToolRun asked = run({"sensors", "export", target});
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_TRUE(asked.oneErrorLine("vrxtool sensors export")) << asked.err;  // the question's line, answered No
    EXPECT_NE(asked.err.find("replace it? - No"), std::string::npos) << asked.err;
    EXPECT_EQ(content("out/sensors.txt"), "keep me");

    ToolRun yes = run({"sensors", "export", target, "--yes"});
    EXPECT_EQ(yes.exitCode, 0) << yes.err;
    EXPECT_NE(content("out/sensors.txt"), "keep me");

    // Puts the old text back, because the run with --yes has already replaced it.
    ASSERT_TRUE(replaceFile(data.file("out/sensors.txt"), "keep me"));
    ToolRun forced = run({"sensors", "export", target, "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_TRUE(forced.err.empty()) << forced.err;  // no question with --force

    ToolRun toStdout = run({"sensors", "export", "-"});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, content("out/sensors.txt"));
    EXPECT_EQ(kindOf(data.file("-")), 0u) << "no file named -";
}

TEST_F(VrxtoolFiles, InputsHaveASizeLimitThatTheMessageGives) {
    // /dev/zero never ends and reports no useful size, so the limit has to be applied while
    // reading; otherwise this run would not finish.
    ToolRun zero = run({"sensors", "import", "/dev/zero"});
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_TRUE(zero.oneErrorLine("vrxtool sensors import")) << zero.err;
    EXPECT_NE(zero.err.find("/dev/zero: larger than 16 MiB"), std::string::npos) << zero.err;

    // The sensors text can come from standard input, under the same check.
    ToolRun exported = run({"sensors", "export", "-"});
    ASSERT_EQ(exported.exitCode, 0);
    const std::string before = content("sensors.dat");
    ToolRun piped = run({"sensors", "import", "-"}, exported.out);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    // Importing an unchanged export reproduces the database byte for byte.
    EXPECT_EQ(content("sensors.dat"), before);
}

}  // namespace
}  // namespace vrx::test
