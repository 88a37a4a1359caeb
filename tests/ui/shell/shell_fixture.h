#pragma once
// What the shell's QtTests share: the registry of test classes, a sample installation in a fresh
// data folder, and answering modal dialogs from the test.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace vrx::ui {
class CMainFrame;
}

namespace vrx::test {

using SuiteFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<std::pair<const char*, SuiteFactory>>& shellSuites();

template <class T> struct RegisterSuite {
    explicit RegisterSuite(const char* name) { shellSuites().emplace_back(name, [] { return std::make_unique<T>(); }); }
};
#define VRX_SHELL_SUITE(Class) static ::vrx::test::RegisterSuite<Class> registered##Class(#Class)

// A data folder with the sample sensors, chambers and network list of the build.
class SampleInstallation {
public:
    SampleInstallation();
    const std::string& path() const { return dir.path(); }
    std::string file(std::string_view name) const { return dir.file(name); }
    void write(std::string_view name, std::string_view content) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;

    ScopedDataDir dir;
};

// Calls `act` with the first modal dialog of type T that opens within ten seconds (other than the
// one active now); the caller checks what the action saw. The action may arrange the next one.
// Pending answers of the test that ran before: init() of every suite drops them.
QObject* modalAnswers();
void dropModalAnswers();

template <class T> void whenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer(modalAnswers());
    timer->setInterval(5);
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto deadline = std::make_shared<int>(2000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, before, deadline] {
        if (--*deadline <= 0) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        QWidget* active = QApplication::activeModalWidget();
        if (active == before) return;
        if (auto* dlg = qobject_cast<T*>(active)) {
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start();
}

// Waits (processing events) until `done` holds or about five seconds passed.
bool waitFor(const std::function<bool()>& done, int ms = 5000);

// Asks the main window to close and waits until it has closed or decided to stay open (a close
// waits for the step under way and may ask 10117); true when it closed.
bool closeMainWindow(ui::CMainFrame* frame, int ms = 15000);

}  // namespace vrx::test
