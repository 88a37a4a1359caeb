#pragma once
// The application object: the single-instance lock of the data folder, the workspace (settings,
// databases, network list and the one project document, loaded by the window's policy) and the main
// window, created in the start-up order and kept for the whole run.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "connection/workspace.h"
#include "link/capture.h"
#include "link/serial_device.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "project/document.h"
#include "records/records.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "ui/instance_lock.h"
#include "ui/running_instance.h"

namespace vrx::ui {

class CMainFrame;

class CViridexApp {
public:
    enum class Start { Running, AlreadyRunning, Failed };

    // device: the serial device (the termios port when none is given); clock: the clock of the
    // connection (the system clock when none is given). The window's link thread waits on both.
    explicit CViridexApp(std::unique_ptr<SerialDevice> device = nullptr, Clock* clock = nullptr);
    ~CViridexApp();
    CViridexApp(const CViridexApp&) = delete;
    CViridexApp& operator=(const CViridexApp&) = delete;

    // Start-up in its order, for the data folder set before. AlreadyRunning: another program holds
    // the folder, and nothing here was touched; Failed: a database is missing or corrupt (its
    // message, 10051 or 10050, was shown) or the folder is unusable (`error` says why).
    Start InitInstance(std::string& error);

    // Data folder + name + extension.
    std::string MakeAppPath(std::string_view name, std::string_view extension) const;

    CMainFrame* mainFrame() const { return mainFrame_.get(); }
    Workspace& workspace() { return *workspace_; }
    CProjectDoc& document() { return workspace_->document(); }
    CSensorsDb& sensors() { return workspace_->sensors(); }
    CChambersDb& chambers() { return workspace_->chambers(); }
    const std::vector<NetDevice>& devices() const { return workspace_->devices(); }
    const std::string& appDir() const { return appDir_; }
    // The serial device the connection talks through: captured when the settings ask for it.
    SerialDevice& device() { return captured_ ? static_cast<SerialDevice&>(*captured_) : *device_; }
    Clock& clock() { return *clock_; }
    // The prompts installed for the process at the moment of each message.
    Prompts& prompts() { return currentPrompts_; }

private:
    class CurrentPrompts final : public Prompts {
    public:
        int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) override {
            return vrx::prompts().Show(id, icon, buttons, text);
        }
    };

    void StartCapture();

    InstanceLock instanceLock_;
    RunningInstance running_;  // a second start for the folder brings the window forward
    std::unique_ptr<SerialDevice> device_;
    std::unique_ptr<CaptureFile> capture_;
    std::unique_ptr<CaptureDevice> captured_;  // wraps device_: the capture holds the wire's bytes
    std::unique_ptr<Clock> ownClock_;
    Clock* clock_;
    CurrentPrompts currentPrompts_;
    std::string appDir_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<CMainFrame> mainFrame_;
};

}  // namespace vrx::ui
