#pragma once
// vrxtool run as a user runs it: a child process with its own data folder (a copy of the sample
// installation), optional standard input, both outputs collected.
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/safe_file.h"
#include "test_support.h"

namespace vrx::test {

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
    std::vector<std::string> outLines() const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Exactly one line on stderr that begins with "vrxtool COMMAND: ".
    bool oneErrorLine(const std::string& command) const {
        return !err.empty() && err.find('\n') == err.size() - 1 && err.rfind("vrxtool " + command + ": ", 0) == 0;
    }
};

inline ToolRun runTool(const QStringList& args, const std::string& input = {}) {
    QProcess p;
    p.start(VRXTOOL_PATH, args);
    if (!p.waitForStarted(10000)) return {};
    if (!input.empty()) p.write(input.data(), qint64(input.size()));
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    ToolRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// A test with a copy of the sample installation as its data folder.
class ToolTest : public ::testing::Test {
protected:
    ScopedDataDir data;

    void SetUp() override {
        for (const char* name : {"sensors.dat", "chambers.xcfg", "net.xcfg"}) {
            std::string content;
            ASSERT_TRUE(readFile(std::string(VIRIDEX_SAMPLE_DATA) + "/" + name, content)) << name;
            ASSERT_TRUE(replaceFile(data.file(name), content));
        }
    }

    ToolRun run(const QStringList& args, const std::string& input = {}) {
        return runTool(QStringList{"--data-dir", QString::fromStdString(data.path())} + args, input);
    }
    QString path(const char* name) const { return QString::fromStdString(data.file(name)); }
    std::string content(const char* name) const {
        std::string c;
        readFile(data.file(name), c);
        return c;
    }
};

}  // namespace vrx::test
