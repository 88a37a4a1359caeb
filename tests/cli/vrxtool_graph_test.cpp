// vrxtool graph run as a user runs it: the file is the core's text of the same project.
#include <gtest/gtest.h>

#include <string>

#include "export/graph_xml.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "full_record_line.h"
#include "sample_project_tool.h"

namespace vrx {
namespace {

using test::ToolRun;

class VrxtoolGraph : public test::SampleProjectTool {
protected:
    VrxtoolGraph() : SampleProjectTool("graph") {}
    std::string core(int type) {
        CProjectDoc fresh(&lookup);
        EXPECT_EQ(fresh.load(doc.path()), FileOk);
        std::string text;
        EXPECT_EQ(WriteGraphXmlTo(fresh, type, nullptr, [&](std::string_view piece) {
                      text += piece;
                      return true;
                  }),
                  GraphWritten);
        return text;
    }
};

TEST_F(VrxtoolGraph, WritesTheProjectsFileWithTheStoredOrTheAskedType) {
    // Records 84 seconds after the first one, where the moving average differs from the values.
    for (int k = 1; k <= 3; ++k) ASSERT_TRUE(doc.AddData(test::fullRecordLine(84 * k)).stored());
    settings().WriteInt(kGraphSection, kGraphTypeKey, 3);  // taken modulo 2: the moving average
    ASSERT_EQ(run({"Beans"}).exitCode, 0);
    const std::string besideProject = data.file("Beans-ag.xml");
    EXPECT_EQ(read(besideProject), core(GraphEma));
    EXPECT_NE(core(GraphEma), core(GraphOriginal));

    const std::string file = data.file("out.xml");
    ToolRun r = run({"Beans", file, "--type", "original"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(read(file), core(GraphOriginal));
    // An existing FILE stays unless --force.
    r = run({"Beans", file, "--type", "ema"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("replace it? - No"), std::string::npos) << r.err;
    EXPECT_EQ(read(file), core(GraphOriginal));
    ASSERT_EQ(run({"Beans", file, "--type", "ema", "--force"}).exitCode, 0);
    EXPECT_EQ(read(file), core(GraphEma));
}

TEST_F(VrxtoolGraph, FailuresAreNamed) {
    struct Case {
        test::Args args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"Nothing"}, "no project Nothing"},
        {{"Beans", data.file("missing/out.xml")}, "cannot create"},
        {{"Beans", "--type", "smooth"}, "smooth"},
        // The data folder's own files stay, even with --force.
        {{"Beans", data.file("Beans.phj"), "--force"}, "data folder's own files"},
        {{"Beans", data.file("sensors.dat"), "--force"}, "data folder's own files"},
        {{"Beans", "-"}, "cannot go to standard output"},
    };
    const std::string projectBefore = read(data.file("Beans.phj"));
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_NE(r.exitCode, 0) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    EXPECT_EQ(read(data.file("Beans.phj")), projectBefore);
    // A project without records.
    CProjectDoc empty(&lookup);
    empty.setPath(*CProjectDoc::projectPath(dataDir(), "Empty"));
    ASSERT_EQ(empty.save(), FileOk);
    const ToolRun r = run({"Empty"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("no records"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vrx
