#pragma once
// vrxtool COMMAND run on the data folder of the sample project "Beans" (tests/export's SampleProject),
// so that a test can hold the tool's file against the core's in this process.
#include <string>

#include "platform/safe_file.h"
#include "sample_project.h"
#include "vrxtool_fixture.h"

namespace vrx::test {

class SampleProjectTool : public ::testing::Test, public SampleProject {
protected:
    explicit SampleProjectTool(std::string command) : command_(std::move(command)) {}

    ToolRun run(const Args& args) {
        Args all{command_};
        all.insert(all.end(), args.begin(), args.end());
        return runToolIn(data.path(), all);
    }
    std::string read(const std::string& path) {
        std::string text;
        EXPECT_TRUE(readFile(path, text)) << path;
        return text;
    }

private:
    std::string command_;
};

}  // namespace vrx::test
