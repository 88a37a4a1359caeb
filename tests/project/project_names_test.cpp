#include "project/project_names.h"

#include <gtest/gtest.h>
#include <string>

#include "platform/c_number.h"
#include "platform/safe_file.h"
#include "project/document.h"
#include "test_support.h"

namespace vrx {
namespace {

TEST(ProjectNames, RefusedNamesSayWhy) {
    const struct {
        std::string name;
        const char* why;  // a part of the reason; nullptr: the name is accepted
    } cases[] = {
        {"Field 1", nullptr},
        {"Wheat-2026 (north) \xE4", nullptr},
        {std::string(kMaxProjectNameBytes, 'n'), nullptr},
        {"x.phj2", nullptr},
        {"", "at least one character"},
        {std::string(kMaxProjectNameBytes + 1, 'n'), "at most 200 bytes"},
        {std::string(252, 'n'), "at most 200 bytes"},
        {"tab\there", "control character"},
        {"line\nbreak", "control character"},
        {std::string("nul\0inside", 10), "control character"},
        {"del\x7F", "control character"},
        {"a/b", "\"/\""},
        {"back\\slash", "\"/\""},
        {"..", "start with \".\""},
        {".hidden", "start with \".\""},
        {"field.phj", "\".phj\""},
        {"FIELD.PHJ", "\".phj\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = projectNameProblem(c.name);
        EXPECT_EQ(isSafeProjectName(c.name), c.why == nullptr);
        if (c.why) {
            EXPECT_NE(problem.find(c.why), std::string::npos) << problem;
        } else {
            EXPECT_EQ(problem, "");
        }
    }
}

// The longest name the limit lets through still makes every file the project needs, its
// temporary file of the safe replace included, and no longer name reaches a path.
TEST(ProjectNames, TheLongestNameMakesItsFiles) {
    test::ScopedDataDir data;
    const std::string name(kMaxProjectNameBytes, 'L');
    const auto path = CProjectDoc::projectPath(data.path(), name);
    ASSERT_TRUE(path.has_value());
    CProjectDoc doc;
    doc.setPath(*path);
    ASSERT_EQ(doc.save(), FileOk);
    CProjectDoc again;
    EXPECT_EQ(again.load(*path), FileOk);
    EXPECT_FALSE(CProjectDoc::projectPath(data.path(), name + "L").has_value());
}

}  // namespace
}  // namespace vrx
