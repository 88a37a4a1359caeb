// The project-parameters phase of the synchronization and the runner around it: names, the
// configuration time, the questions and their buttons, the operating mode and the commit.
#include <filesystem>

#include "sync_fixture.h"

namespace vrx::test {
namespace {

using Step = ScriptedSurface::Step;

class SyncParams : public SyncFixture {
protected:
    // No project on the PC, and the instrument's "Field 1" not on file: the PC takes everything.
    void takeInstrumentProject() {
        learnDatabases();
        ScriptedSurface surface;
        ASSERT_TRUE(synchronize(surface));
        ASSERT_FALSE(surface.unexpected);
        ASSERT_EQ(doc_.projectName(), "Field 1");
        device_.lines.clear();
    }
};

TEST_F(SyncParams, NewProjectNamedAfterTheInstrumentsReceivesEverything) {
    learnDatabases();
    ScriptedSurface surface;
    ASSERT_TRUE(synchronize(surface));
    EXPECT_FALSE(surface.unexpected);
    EXPECT_TRUE(surface.questions.empty());
    EXPECT_EQ(doc_.synchronized, 1);
    ASSERT_TRUE(std::filesystem::exists(data_.file("Field 1.phj")));

    CProjectDoc reread;
    ASSERT_EQ(reread.load(data_.file("Field 1.phj")), FileOk);
    EXPECT_EQ(fieldText(reread.params.slotId[0]), "LT 1");
    EXPECT_EQ(fieldText(reread.params.slotId[15]), "VRX/CO2");
    EXPECT_EQ(fieldText(reread.params.chamberType[0]), "LC4 Standard");
    EXPECT_EQ(reread.params.interval, 600u);
    EXPECT_EQ(reread.params.exactTime, 1u);
    EXPECT_NE(reread.params.configTime.year, 0);
    // Nothing was written to the instrument.
    EXPECT_TRUE(device_.sent("project;id;").empty());
    EXPECT_TRUE(device_.sent("sensor;clear").empty());
}

TEST_F(SyncParams, EqualConfigurationTimesEndAfterTwoSteps) {
    takeInstrumentProject();
    ScriptedSurface surface;
    ASSERT_TRUE(synchronize(surface));
    EXPECT_EQ(doc_.synchronized, 1);
    EXPECT_TRUE(surface.questions.empty());
    EXPECT_EQ(device_.sent("project;id").size(), 1u);
    EXPECT_EQ(device_.sent("cfgtime").size(), 1u);
    EXPECT_TRUE(device_.sent("chamber").empty());
    EXPECT_TRUE(device_.sent("sensor").empty());
    EXPECT_TRUE(device_.sent("project;f").empty());
}

}  // namespace
}  // namespace vrx::test
