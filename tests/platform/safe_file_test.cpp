#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/safe_file.h"
#include "test_support.h"

namespace vrx {
namespace {

class SafeFile : public testing::Test {
protected:
    mode_t modeOf(const std::string& path) const {
        struct stat st{};
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    test::ScopedDataDir data;
};

TEST_F(SafeFile, ReplacesTheWholeContentIncludingZeroBytes) {
    std::string path = data.file("a.bin");
    ASSERT_TRUE(replaceFile(path, "a much longer first content"));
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
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(replaceFile(path, "2"));
    EXPECT_EQ(modeOf(path), mode_t(0640));
}

TEST_F(SafeFile, ANewFileIsNotPrivateToTheWriter) {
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
    std::string inside = folder + "/keep";
    ASSERT_TRUE(replaceFile(inside, "kept"));
    EXPECT_FALSE(replaceFile(folder, "x")) << "a rename over a non-empty folder fails";
    EXPECT_EQ(test::folderEntries(data.path()), std::vector<std::string>{"sub"});
    std::string back;
    ASSERT_TRUE(readFile(inside, back));
    EXPECT_EQ(back, "kept");
}

TEST_F(SafeFile, ReadingAMissingFileOrAFolderFails) {
    std::string content = "untouched";
    EXPECT_FALSE(readFile(data.file("missing"), content));
    EXPECT_FALSE(readFile(data.path(), content));
    EXPECT_EQ(content, "untouched");
}

TEST_F(SafeFile, ReadsLargeFilesWhole) {
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    std::string path = data.file("big");
    ASSERT_TRUE(replaceFile(path, big));
    std::string back;
    ASSERT_TRUE(readFile(path, back));
    EXPECT_EQ(back, big);
}

}  // namespace
}  // namespace vrx
