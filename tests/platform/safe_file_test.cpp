/*
 * Runs replaceFile and readFile on real files in a scoped data folder and inspects the outcome
 * with stat, lstat and folder listings. replaceFile takes either the whole content or a callback
 * that streams it into a FileOut, and a failed call must leave what was there before. Several
 * tests end with a listing because a forgotten temporary file would show up only there.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/safe_file.h"
#include "test_support.h"

namespace vrx {
namespace {

class SafeFile : public testing::Test {
protected:
    // stat follows links, so for a link this is the mode of the file it leads to. The mask drops
    // the file type and keeps the permission bits with setuid, setgid and sticky.
    mode_t modeOf(const std::string& path) const {
        struct stat st{};
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    // Google Test builds a new fixture for each test. The listings compare exact names, so they
    // count on this folder starting out empty.
    test::ScopedDataDir data;
};

TEST_F(SafeFile, ReplacesTheWholeContentIncludingZeroBytes) {
    std::string path = data.file("a.bin");
    ASSERT_TRUE(replaceFile(path, "a much longer first content"));
    // The length is given because a string built from the bare literal would end at the zero byte
    // and hold only "x". The first content is longer so that leftovers of it behind the new three
    // bytes would be noticed.
    std::string second("x\0y", 3);
    ASSERT_TRUE(replaceFile(path, second));
    std::string back;
    ASSERT_TRUE(readFile(path, back));
    EXPECT_EQ(back, second);
    EXPECT_EQ(test::folderEntries(data.path()), std::vector<std::string>{"a.bin"});
}

TEST_F(SafeFile, KeepsThePermissionsOfTheFileItReplaces) {
    std::string path = data.file("shared.ini");
    ASSERT_TRUE(replaceFile(path, "1"));
    // 0640 is neither the 0600 of a temporary file nor the 0644 of a new file under umask 022, so
    // it shows that the mode was taken from the replaced file.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(replaceFile(path, "2"));
    EXPECT_EQ(modeOf(path), mode_t(0640));
}

TEST_F(SafeFile, ANewFileIsNotPrivateToTheWriter) {
    // The umask belongs to the whole process, so it is set to a known value only around the call
    // and then put back. 0666 without the bits of 022 gives the expected 0644.
    mode_t mask = umask(022);
    std::string path = data.file("new.dat");
    ASSERT_TRUE(replaceFile(path, "x"));
    umask(mask);
    EXPECT_EQ(modeOf(path), mode_t(0644)) << "not the 0600 of a temporary file";
}

TEST_F(SafeFile, FailureInAMissingFolderLeavesNothing) {
    EXPECT_FALSE(replaceFile(data.file("no/such/folder/f.txt"), "x"));
    EXPECT_TRUE(test::folderEntries(data.path()).empty());
}

TEST_F(SafeFile, FailureWhenThePathIsAFolderKeepsItAndLeavesNoTemporary) {
    std::string folder = data.file("sub");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The file inside shows that the folder's content survives, not just its name.
    std::string inside = folder + "/keep";
    ASSERT_TRUE(replaceFile(inside, "kept"));
    EXPECT_FALSE(replaceFile(folder, "x")) << "a rename over a non-empty folder fails";
    EXPECT_EQ(test::folderEntries(data.path()), std::vector<std::string>{"sub"});
    std::string back;
    ASSERT_TRUE(readFile(inside, back));
    EXPECT_EQ(back, "kept");
}

TEST_F(SafeFile, ReadingAMissingFileOrAFolderFails) {
    // Filled beforehand to show that a failed read does not clear or partly fill the caller's
    // string. On Linux a folder can be opened for reading and fails only when read, so it may fail
    // at a later step than a missing file.
    std::string content = "untouched";
    EXPECT_FALSE(readFile(data.file("missing"), content));
    EXPECT_FALSE(readFile(data.path(), content));
    EXPECT_EQ(content, "untouched");
}

TEST_F(SafeFile, ReadsLargeFilesWhole) {
    std::string big(300000, '\0');
    // Seven is odd, so i * 7 passes through all 256 byte values before it repeats, zero and line
    // ends included.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    std::string path = data.file("big");
    ASSERT_TRUE(replaceFile(path, big));
    std::string back;
    ASSERT_TRUE(readFile(path, back));
    EXPECT_EQ(back, big);
}

TEST_F(SafeFile, AWriterStreamsTheContentAndAFailingOneChangesNothing) {
    const std::string path = data.file("rows.txt");
    ASSERT_TRUE(replaceFile(path, "old"));
    // The callback's return value decides: true puts the new content in place, false gives
    // WriteFailed. A failed Write is passed on the same way.
    const ReplaceResult done = replaceFile(path, [](FileOut& out) {
        for (int row = 0; row < 3; ++row)
            if (!out.Write("row " + std::to_string(row) + "\n")) return false;
        return true;
    });
    EXPECT_EQ(done, ReplaceResult::Done);
    std::string back;
    ASSERT_TRUE(readFile(path, back));
    EXPECT_EQ(back, "row 0\nrow 1\nrow 2\n");

    // Write stands first in the && so that "half" really goes out before the callback reports
    // failure; the three rows must survive that.
    const ReplaceResult stopped = replaceFile(path, [](FileOut& out) { return out.Write("half") && false; });
    EXPECT_EQ(stopped, ReplaceResult::WriteFailed);
    ASSERT_TRUE(readFile(path, back));
    EXPECT_EQ(back, "row 0\nrow 1\nrow 2\n");
    EXPECT_EQ(test::folderEntries(data.path()), std::vector<std::string>{"rows.txt"});
}

// A file shared between installations through a link: the link stays, the file it leads to is
// replaced with its own mode, and the temporary file was made beside that file.
TEST_F(SafeFile, WritingThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
    const std::string shared = data.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(data.file("install").c_str(), 0755), 0);
    const std::string target = shared + "/sensors.dat";
    ASSERT_TRUE(replaceFile(target, "first"));
    ASSERT_EQ(chmod(target.c_str(), 0664), 0);
    // The link path is taken from the data folder, but a relative "to" is resolved from the folder
    // holding the link: "../shared/sensors.dat" seen from install leads to shared/sensors.dat.
    struct Case {
        const char* link;
        std::string to;
    };
    // The order matters: the last row points at the link made by the first row, which must still
    // exist and still be a link by then.
    const Case cases[] = {
        {"install/sensors.dat", "../shared/sensors.dat"},  // relative, as installations are usually linked
        {"absolute.dat", target},
        {"second-hop.dat", "install/sensors.dat"},           // a link to a link
    };
    int round = 0;
    for (const Case& c : cases) {
        const std::string link = data.file(c.link);
        ASSERT_EQ(symlink(c.to.c_str(), link.c_str()), 0) << c.link;
        // A different text in each round, so the content left by the round before cannot pass for
        // a successful write.
        const std::string content = "round " + std::to_string(++round);
        ASSERT_TRUE(replaceFile(link, content)) << c.link;
        struct stat st{};
        // lstat looks at the link itself; stat would follow it and report a regular file.
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link << " stays a link";
        std::string back;
        ASSERT_TRUE(readFile(target, back));
        EXPECT_EQ(back, content) << c.link;
        EXPECT_EQ(modeOf(target), mode_t(0664)) << c.link;
    }
    EXPECT_EQ(test::folderEntries(shared), std::vector<std::string>{"sensors.dat"});
}

TEST_F(SafeFile, ALinkToAMissingFileCreatesItAndALoopFails) {
    const std::string link = data.file("new.ini");
    // The link leads nowhere yet. The new file must appear under the name the link gives, next to
    // the link.
    ASSERT_EQ(symlink("made-later.ini", link.c_str()), 0);
    ASSERT_TRUE(replaceFile(link, "x"));
    std::string back;
    ASSERT_TRUE(readFile(data.file("made-later.ini"), back));
    EXPECT_EQ(back, "x");

    // Each of the two links leads to the other, so following them never reaches a file and has to
    // end in a failure.
    ASSERT_EQ(symlink("loop-b", data.file("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", data.file("loop-b").c_str()), 0);
    EXPECT_FALSE(replaceFile(data.file("loop-a"), "x"));
}

TEST_F(SafeFile, ADeviceOrAFifoIsNeverReplacedByAFile) {
    const std::string fifo = data.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string toDevice = data.file("null-link");
    ASSERT_EQ(symlink("/dev/null", toDevice.c_str()), 0);
    // The fifo is named directly and the device is reached through a link, so the kind of file has
    // to be checked after links are followed.
    for (const std::string& path : {fifo, toDevice}) {
        EXPECT_EQ(replaceFile(path, [](FileOut& out) { return out.Write("x"); }), ReplaceResult::CannotCreate) << path;
    }
    struct stat st{};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // The names are expected in alphabetical order, not in order of creation. The extra
    // parentheses keep the comma between them from splitting the macro's arguments.
    EXPECT_EQ(test::folderEntries(data.path()), (std::vector<std::string>{"null-link", "pipe"}));
}

}  // namespace
}  // namespace vrx
