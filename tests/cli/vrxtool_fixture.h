#pragma once
// vrxtool run as a user runs it: a child process (tests/support's runProgram) with its own data
// folder, a copy of the sample installation, optional standard input, both outputs collected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "platform/safe_file.h"
#include "test_support.h"

namespace vrx::test {

using Args = std::vector<std::string>;
using ToolRun = Outcome;

// vrxtool with `args` as they are, no data folder added.
inline ToolRun runTool(const Args& args, const std::string& input = {}) {
    Args all{VRXTOOL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(all, input);
}

// vrxtool on the data folder `dataDir`.
inline ToolRun runToolIn(const std::string& dataDir, const Args& args, const std::string& input = {}) {
    Args all{"--data-dir", dataDir};
    all.insert(all.end(), args.begin(), args.end());
    return runTool(all, input);
}

// The words of a command line, for a test's failure message.
inline std::string joined(const Args& args) {
    std::string line;
    for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
    return line;
}

#ifdef VIRIDEX_SAMPLE_DATA
// Copies the sample installation's databases and network list into `data`.
inline void copySampleInstallation(const ScopedDataDir& data) {
    for (const char* name : {"sensors.dat", "chambers.xcfg", "net.xcfg"}) {
        std::string content;
        ASSERT_TRUE(readFile(std::string(VIRIDEX_SAMPLE_DATA) + "/" + name, content)) << name;
        ASSERT_TRUE(replaceFile(data.file(name), content));
    }
}

// A test with a copy of the sample installation as its data folder.
class ToolTest : public ::testing::Test {
protected:
    ScopedDataDir data;

    void SetUp() override { copySampleInstallation(data); }

    ToolRun run(const Args& args, const std::string& input = {}) { return runToolIn(data.path(), args, input); }
    std::string path(const char* name) const { return data.file(name); }
    std::string content(const char* name) const {
        std::string c;
        readFile(data.file(name), c);
        return c;
    }
};
#endif

}  // namespace vrx::test
