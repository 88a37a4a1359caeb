/*
 * Keeps the list of test classes, fills and reads a sample data folder, and waits for conditions
 * while events go on being processed. Modal answers are timers under one owner object, so dropping
 * them means deleting its children.
 */
#include "shell_fixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/CMainFrame.h"

namespace vrx::test {

// A static inside the function exists from its first use, so suites can register during static
// initialization in whatever order their files come.
std::vector<std::pair<const char*, SuiteFactory>>& shellSuites() {
    static std::vector<std::pair<const char*, SuiteFactory>> suites;
    return suites;
}

SampleInstallation::SampleInstallation() {
    for (const char* name : {"sensors.dat", "chambers.xcfg", "net.xcfg"}) {
        std::filesystem::copy_file(std::string(VIRIDEX_SAMPLE_DATA) + "/" + name, dir.file(name));
    }
}

void SampleInstallation::write(std::string_view name, std::string_view content) const {
    std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
    out << content;
}

std::string SampleInstallation::read(std::string_view name) const {
    std::ifstream in(dir.file(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool SampleInstallation::exists(std::string_view name) const { return std::filesystem::exists(dir.file(name)); }

QObject* modalAnswers() {
    // Its parent is qApp, so the first call must come after the QApplication is made.
    static QObject* owner = new QObject(qApp);
    return owner;
}

void dropModalAnswers() {
    for (QTimer* t : modalAnswers()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) delete t;
}

bool closeMainWindow(ui::CMainFrame* frame, int ms) {
    frame->close();
    // Ends when the window is gone or no close is pending any more, which means it stays open.
    waitFor([&] { return !frame->isVisible() || !frame->closePending(); }, ms);
    return !frame->isVisible();
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(5);
    }
    return true;
}

}  // namespace vrx::test
