// The main window's title and its line of commands that wait for the step under way.
#include "models/main_window_texts.h"

#include <gtest/gtest.h>

#include "connection/connection.h"
#include "models/panel_model.h"
#include "platform/command_ids.h"

namespace vrx {
namespace {

// A closed project gives the bare product title even when an instrument name is passed, as in the
// case of "field1" with open false. While open, an empty instrument name leaves the dash followed
// directly by the bracketed project.
TEST(MainWindowTexts, TitleNamesTheInstrumentOnlyWhenItHasAName) {
    struct Case {
        const char* device;
        const char* project;
        bool open;
        const char* title;
    };
    const Case cases[] = {
        {"field1", "Field 1", true, "VRX-30C Viridex - field1 [Field 1]"},
        {"", "Field 1", true, "VRX-30C Viridex - [Field 1]"},
        {"", "Bohnen Ä", true, "VRX-30C Viridex - [Bohnen Ä]"},
        {"field1", "", false, "VRX-30C Viridex"},
        {"", "", false, "VRX-30C Viridex"},
    };
    for (const Case& c : cases) EXPECT_EQ(MainWindowTitle(c.device, c.project, c.open), c.title) << c.title;
}

TEST(MainWindowTexts, CommandNamesWithoutTheirAccessKeys) {
    EXPECT_EQ(CommandName(CmdAutomaticMode), "Automatic mode");
    EXPECT_EQ(CommandName(CmdOpenProject), "Open / New");
    EXPECT_EQ(CommandName(CmdSwitchDevice), "Switch to Next VRX-30C");
    // Panel button ids run on from kFirstPanelButton by PanelKind, so kFirstPanelButton +
    // kPanelButtons is the first id past them and has to give an empty name.
    EXPECT_EQ(CommandName(kFirstPanelButton + PanelKind::PanelMode), "Mode");
    EXPECT_EQ(CommandName(kFirstPanelButton + PanelKind::PanelOpenClose), "Open / Close Chamber");
    EXPECT_EQ(CommandName(kFirstPanelButton + kPanelButtons), "");
    EXPECT_EQ(CommandName(0), "");
}

// Repeats merge at the place of their first occurrence: automatic, mode, pump, mode reads
// "Automatic mode, Mode ×2, Pump". An id without a name, such as 0, is dropped and leaves no comma
// behind.
TEST(MainWindowTexts, QueuedCommandsAreCountedInTheOrderGiven) {
    struct Case {
        std::vector<int> ids;
        const char* text;
    };
    const int mode = kFirstPanelButton + PanelKind::PanelMode;
    const int pump = kFirstPanelButton + PanelKind::PanelPump;
    const Case cases[] = {
        {{}, ""},
        {{mode}, "Queued: Mode"},
        {{mode, mode}, "Queued: Mode \u00d72"},
        {{CmdAutomaticMode, mode, pump, mode}, "Queued: Automatic mode, Mode \u00d72, Pump"},
        {{0, CmdDownload}, "Queued: Download data records"},
    };
    for (const Case& c : cases) EXPECT_EQ(QueuedCommandsText(c.ids), c.text) << c.text;
}

}  // namespace
}  // namespace vrx
