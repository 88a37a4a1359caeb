#include "ui/CViridexApp.h"

#include <QCoreApplication>

#include <chrono>

#include "link/serial_port.h"
#include "platform/problem.h"
#include "platform/prompts.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "ui/CMainFrame.h"

#ifndef VIRIDEX_VERSION
#define VIRIDEX_VERSION "unknown"
#endif

namespace vrx::ui {
namespace {

constexpr std::chrono::milliseconds kClosingPublishWait{2000};

}  // namespace

CViridexApp::CViridexApp(std::unique_ptr<SerialDevice> device, Clock* clock) : device_(std::move(device)), clock_(clock) {
    if (!device_) device_ = std::make_unique<CSerialPort>(settings());
    if (!clock_) {
        ownClock_ = std::make_unique<SystemClock>();
        clock_ = ownClock_.get();
    }
}

CViridexApp::~CViridexApp() {
    // The window goes before the document it shows; the lock goes last.
    mainFrame_.reset();
    // What the publisher was given goes to the store if it can within a moment; a store that hangs
    // is not waited for: the records wait in the project file for the next run.
    if (AutoPublisher* publisher = workspace_ ? workspace_->publisher() : nullptr)
        publisher->Wait(kClosingPublishWait, kClosingPublishWait);
    workspace_.reset();
    // The port closes before the lock goes, so the next program finds the device free.
    if (device_ && device().IsOpen()) device().Close();
    captured_.reset();
    capture_.reset();
}

void CViridexApp::StartCapture() {
    const std::string name = settings().GetString("Log", "Capture", "");
    if (name.empty()) return;
    const std::string file = name.front() == '/' ? name : MakeAppPath(name, "");
    Result<std::unique_ptr<CaptureFile>> opened = CaptureFile::Open(file, "viridex/" VIRIDEX_VERSION, *clock_);
    if (!opened) {
        ShowProblem(prompts(), opened.problem());  // the program goes on without a capture
        return;
    }
    capture_ = std::move(*opened);
    captured_ = std::make_unique<CaptureDevice>(*device_, *capture_);
}

CViridexApp::Start CViridexApp::InitInstance(std::string& error) {
    // 1. The lock comes before anything reads or writes the folder, so a second start touches nothing.
    switch (instanceLock_.Acquire(dataDir(), error)) {
    case InstanceLock::Acquired: break;
    case InstanceLock::HeldByAnother: return Start::AlreadyRunning;
    case InstanceLock::Failed: return Start::Failed;
    }
    // 2. The data folder holds the settings file and everything else.
    appDir_ = dataDir();
    // 3. Whether the companion graph program can be started is asked when the graph command is
    // (export/graph_launch.h), so one installed while the program runs is found.
    // 4-6. The workspace by the window's policy: the databases, without which the program does not
    // start (nothing is shown before their stop message), the network list (missing or unreadable
    // gives an empty list; the entries it leaves out are not shown) and the one document, empty.
    workspace_ = std::make_unique<Workspace>(appDir_);
    if (Done loaded = workspace_->Load(ProgramKind::Window); !loaded) {
        ShowProblem(prompts(), loaded.problem());
        return Start::Failed;
    }
    // Automatic publishing to the settings' Store/Url, on the publisher's own thread; what it tells is
    // posted to the window's thread and shown in a message box of its own.
    workspace_->StartPublishing([](const Problem& problem) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [problem] { ShowProblem(vrx::prompts(), problem); }, Qt::QueuedConnection);
    });
    // A capture of the serial session when the settings name a file for it (Log/Capture, in the data
    // folder unless it is a path): the link thread talks through it from the first open on.
    StartCapture();
    // 7. The main window.
    mainFrame_ = std::make_unique<CMainFrame>(*this);
    if (!mainFrame_->Create()) {
        mainFrame_.reset();
        return Start::Failed;
    }
    // 8. Shown maximized when the settings say so, else at its restored place.
    if (settings().GetInt("Layout", "Maximize", 0) != 0) {
        mainFrame_->showMaximized();
    } else {
        mainFrame_->show();
    }
    // 9. The control panel, not switched to its current-values mode.
    mainFrame_->ShowControlPanel(false);
    // 10. A second start for this folder asks for the window instead of starting.
    running_.Listen(dataDir());
    QObject::connect(&running_, &RunningInstance::showRequested, mainFrame_.get(), &CMainFrame::BringToFront);
    return Start::Running;
}

std::string CViridexApp::MakeAppPath(std::string_view name, std::string_view extension) const {
    std::string path = appDir_;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    path += extension;
    return path;
}

}  // namespace vrx::ui
