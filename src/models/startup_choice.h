#pragma once
// The start-up choice on the first tick: whether the start-up dialog is offered, what its answer
// (or its absence) makes of the "StartUp" settings, and what is carried out. The window shows the
// dialog and carries the step out.
namespace vrx {

class Settings;

enum class StartupStep { Nothing, CreateProject, OpenProject, Connect };

// The choices of the dialog's radio group, in order.
enum StartupAction : int { StartupCreate = 0, StartupOpen = 1, StartupConnect = 2 };

class StartupChoice {
public:
    // "StartUp"/"Show" (default 1) and "StartUp"/"Action" (default 0).
    void Load(const Settings& settings);
    void Save(Settings& settings) const;

    // Show the dialog, preset to action(), with its check box cleared.
    bool offersDialog() const { return show_; }
    int action() const { return action_; }

    // The dialog's OK: the chosen action, shown again next time unless the box was ticked.
    StartupStep Accepted(int choice, bool dontShowAgain);
    // The dialog's Cancel: nothing is carried out and nothing changes.
    StartupStep Cancelled() const { return StartupStep::Nothing; }
    // No dialog offered: connect and synchronize, and that is what is saved.
    StartupStep WithoutDialog();

    // The View menu's switch.
    bool showNextTime() const { return show_; }
    void ToggleShow() { show_ = !show_; }

private:
    StartupStep stepOf() const;

    bool show_ = true;
    int action_ = StartupCreate;
};

}  // namespace vrx
