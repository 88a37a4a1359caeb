/*
 * Keeps the start-up choice in two members that Load fills from the settings and Save writes back;
 * Accepted and WithoutDialog change only those members, so a choice outlasts the run only if Save
 * follows.
 */
#include "models/startup_choice.h"

#include "platform/settings.h"

namespace vrx {

void StartupChoice::Load(const Settings& settings) {
    show_ = settings.GetInt("StartUp", "Show", 1) != 0;
    action_ = settings.GetInt("StartUp", "Action", StartupCreate);
}

void StartupChoice::Save(Settings& settings) const {
    settings.WriteInt("StartUp", "Show", show_ ? 1 : 0);
    settings.WriteInt("StartUp", "Action", action_);
}

StartupStep StartupChoice::Accepted(int choice, bool dontShowAgain) {
    action_ = choice;
    show_ = !dontShowAgain;
    return stepOf();
}

StartupStep StartupChoice::WithoutDialog() {
    // Only the action changes; show_ keeps its value, so a later Save does not turn the dialog
    // back on.
    action_ = StartupConnect;
    return stepOf();
}

StartupStep StartupChoice::stepOf() const {
    switch (action_) {
    case StartupCreate: return StartupStep::CreateProject;
    case StartupOpen: return StartupStep::OpenProject;
    // Any other value a settings file may hold connects, as the last choice does.
    default: return StartupStep::Connect;
    }
}

}  // namespace vrx
