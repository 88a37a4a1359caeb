// The headless synchronization surface: each preference decides the project-name question, and an
// asker that gives no answer cancels.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "connection/preference_surface.h"
#include "connection_fixture.h"

namespace vrx::test::loop {
namespace {

TEST(PreferenceSurface, Words) {
    EXPECT_EQ(ParseSyncPreference("pc"), SyncPreference::PC);
    EXPECT_EQ(ParseSyncPreference("instrument"), SyncPreference::Instrument);
    EXPECT_EQ(ParseSyncPreference("ask"), SyncPreference::Ask);
    EXPECT_FALSE(ParseSyncPreference("PC"));
    EXPECT_FALSE(ParseSyncPreference(""));
}

// The PC's project "Field 2" against the instrument's "Field 1".
TEST(PreferenceSurface, TheNameQuestionByPreference) {
    struct Case {
        SyncPreference preference;
        std::optional<SyncButton> asked;  // the asker's answer
        bool synchronized;
        const char* instrumentProject;  // what the instrument holds afterwards
    };
    const Case cases[] = {
        {SyncPreference::PC, std::nullopt, true, "Field 2"},
        {SyncPreference::Instrument, std::nullopt, true, "Field 1"},
        {SyncPreference::Ask, ButtonPC, true, "Field 2"},
        {SyncPreference::Ask, std::nullopt, false, "Field 1"},  // Cancel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.preference));
        ConnectionRig rig;
        int questions = 0;
        rig.surface = [&] {
            return std::make_unique<PreferenceSurface>(rig.clock.fake, c.preference,
                                                       [&](const CSyncEngine&) {
                                                           ++questions;
                                                           return c.asked;
                                                       });
        };
        rig.openProject("Field 2");
        rig.connection.ConnectDevice();
        rig.tickUntil(
            [&] {
                return !rig.connection.portOpen() ||
                       (rig.doc.connection().synchronized && rig.doc.connection().pollState == PollState::Idle);
            },
            20);
        EXPECT_EQ(rig.doc.connection().synchronized != 0, c.synchronized);
        EXPECT_EQ(questions > 0, c.preference == SyncPreference::Ask);
        // A synchronization that fails ends the connection at once, without "No response".
        EXPECT_EQ(rig.connection.portOpen(), c.synchronized);
        EXPECT_EQ(rig.prompts.count(10029), 0);
        const std::string reply = rig.instrument().Handle("project;id");
        EXPECT_NE(reply.find(std::string("\"") + c.instrumentProject + "\""), std::string::npos) << reply;
    }
}

}  // namespace
}  // namespace vrx::test::loop
