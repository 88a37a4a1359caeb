#pragma once
// What the connection core asks of the main window: the status bar's first pane and its connection
// progress bar, the online indicator, the title, the views and the polling timer's period. The Qt
// shell paints; vrxtool and the tests record what they care about. Every default does nothing, and
// the decisions (when a bar is shown, how far it moved) stay in the core.
#include <string>

#include "connection/step_progress.h"

namespace vrx {

class FrameServices {
public:
    virtual ~FrameServices() = default;

    // The first status pane shows string `textId` (57345 "Ready", 57347 "Please wait", ...).
    virtual void SetStatusText(int /*textId*/) {}
    // The first pane shows string `textId` followed by `suffix`, with a progress bar from 0 to
    // `range` inside it, at position 1.
    virtual void ShowConnectProgress(int /*textId*/, int /*range*/, const std::string& /*suffix*/) {}
    // Moves the bar; the core only ever moves it forward.
    virtual void StepConnectProgress(int /*position*/) {}
    // Removes the bar; the core sets "Ready" afterwards through SetStatusText.
    virtual void HideConnectProgress() {}
    // What the step under way is doing (the link search, the synchronization, a download of
    // several records), each time that changes; StepProgressText words it.
    virtual void ShowStepProgress(const StepProgress& /*progress*/) {}
    // The online pane shows "ON-LINE" (10038) or "OFF-LINE" (10039).
    virtual void UpdateOnlineIndicator(bool /*online*/) {}
    virtual void UpdateTitle() {}
    virtual void RefreshControlPanel() {}
    virtual void RefreshDataTable() {}
    virtual void ShowControlPanel(bool /*activate*/) {}
    virtual bool IsControlPanelActive() { return false; }
    virtual bool IsDataTableActive() { return false; }
    // All views of the document: hint 1 records or project changed, hint 2 current values and status.
    virtual void UpdateAllViews(int /*hint*/) {}
    // The polling timer is to fire every `ms` milliseconds from now on.
    virtual void SetTimerPeriod(unsigned /*ms*/) {}
    // Lets the companion graph program update its file; does nothing until the graph export exists.
    virtual void RunGraph(bool /*interactive*/) {}
};

}  // namespace vrx
