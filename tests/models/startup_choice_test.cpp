// The start-up choice without a window: what each answer of the dialog (or its absence) carries out
// and leaves in the settings.
#include "models/startup_choice.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/settings.h"
#include "test_support.h"

namespace vrx {
namespace {

class StartupChoiceTest : public ::testing::Test {
protected:
    // The choice as a start reads it from a settings file holding `ini`.
    StartupChoice loaded(const char* ini) {
        std::ofstream(data.file("viridex.ini"), std::ios::trunc) << ini;
        StartupChoice choice;
        choice.Load(Settings(data.file("viridex.ini")));
        return choice;
    }
    // What the choice writes when the window goes.
    int saved(const StartupChoice& choice, const char* key) {
        Settings out(data.file("saved.ini"));
        choice.Save(out);
        return Settings(data.file("saved.ini")).GetInt("StartUp", key, -1);
    }

    test::ScopedDataDir data;
};

TEST_F(StartupChoiceTest, TheDialogsAnswerIsCarriedOutAndRemembered) {
    struct Case {
        int choice;
        bool dontShowAgain;
        StartupStep step;
    };
    for (Case c : {Case{StartupCreate, false, StartupStep::CreateProject}, Case{StartupOpen, true, StartupStep::OpenProject},
                   Case{StartupConnect, false, StartupStep::Connect}}) {
        StartupChoice choice = loaded("[StartUp]\nShow=1\nAction=0\n");
        ASSERT_TRUE(choice.offersDialog());
        EXPECT_EQ(choice.Accepted(c.choice, c.dontShowAgain), c.step) << c.choice;
        EXPECT_EQ(saved(choice, "Action"), c.choice);
        EXPECT_EQ(saved(choice, "Show"), c.dontShowAgain ? 0 : 1);
    }
}

TEST_F(StartupChoiceTest, CancelCarriesOutNothingAndChangesNothing) {
    StartupChoice choice = loaded("[StartUp]\nShow=1\nAction=1\n");
    EXPECT_EQ(choice.action(), StartupOpen) << "the dialog opens on the last choice";
    EXPECT_EQ(choice.Cancelled(), StartupStep::Nothing);
    EXPECT_EQ(saved(choice, "Action"), 1);
    EXPECT_EQ(saved(choice, "Show"), 1);
}

TEST_F(StartupChoiceTest, WithoutTheDialogItConnectsAndSavesActionTwo) {
    StartupChoice choice = loaded("[StartUp]\nShow=0\nAction=1\n");
    ASSERT_FALSE(choice.offersDialog());
    EXPECT_EQ(choice.WithoutDialog(), StartupStep::Connect);
    EXPECT_EQ(saved(choice, "Action"), StartupConnect);
    EXPECT_EQ(saved(choice, "Show"), 0);
}

TEST_F(StartupChoiceTest, DefaultsAndAnActionTheProgramNeverWrites) {
    StartupChoice fresh = loaded("");
    EXPECT_TRUE(fresh.offersDialog());
    EXPECT_EQ(fresh.action(), StartupCreate);
    // A value no dialog gives connects, as the last choice does.
    StartupChoice odd = loaded("[StartUp]\nShow=1\nAction=7\n");
    EXPECT_EQ(odd.Accepted(odd.action(), false), StartupStep::Connect);
    // The View menu's switch.
    odd.ToggleShow();
    EXPECT_FALSE(odd.showNextTime());
    EXPECT_EQ(saved(odd, "Show"), 0);
}

}  // namespace
}  // namespace vrx
