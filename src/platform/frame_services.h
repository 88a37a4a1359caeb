#pragma once
// What the core asks of the main window: status text, connection progress, online indicator, title,
// refreshes. The Qt shell paints; vrxtool and the tests record or ignore the calls.
#include <string>

namespace vrx {

class FrameServices {
public:
    virtual ~FrameServices() = default;
    virtual void SetStatusText(const std::string&) {}
    virtual void ShowConnectProgress(int /*steps*/) {}
    virtual void StepConnectProgress() {}
    virtual void HideConnectProgress() {}
    virtual void UpdateOnlineIndicator() {}
    virtual void UpdateTitle() {}
    virtual void SetDeviceMode(int /*mode*/) {}
    virtual void RefreshControlPanel() {}
    virtual void RefreshDataTable() {}
    virtual void UpdateAllViews(int /*hint*/) {}
    virtual bool IsControlPanelActive() { return false; }
};

}  // namespace vrx
