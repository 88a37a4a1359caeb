// Start-up and shutdown of the program: the start-up choice, the settings it reads and writes, the
// databases that stop it, bad files that must not, and the one program per data folder.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "child_process.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "shell_fixture.h"
#include "ui/CMainFrame.h"
#include "ui/CMnemoView.h"
#include "ui/CStartupDlg.h"
#include "ui/CViridexApp.h"
#include "ui/instance_lock.h"
#include "ui/running_instance.h"

using vrx::ui::CMainFrame;
using vrx::ui::CStartupDlg;
using vrx::ui::CViridexApp;

namespace vrx::test {
namespace {

// Starts the program's objects in the current data folder; the start-up dialog, when it comes, is
// handed to `answer`. Returns once the first tick is over.
bool startProgram(CViridexApp& app, std::function<void(CStartupDlg*)> answer = {}) {
    // Armed before InitInstance, so that the timer is already waiting when the dialog opens.
    // Without an answer nothing is armed.
    if (answer) whenModal<CStartupDlg>(answer);
    std::string error;
    // A start that failed or found another program running gives false; the error text is dropped,
    // so tests that need it call InitInstance themselves.
    if (app.InitInstance(error) != CViridexApp::Start::Running) return false;
    // The poll timer changing to an interval of 1000 ms is the sign that the first tick is over.
    // The wait gives up after waitFor's default of five seconds.
    return waitFor([&] { return app.mainFrame()->pollTimer()->interval() == 1000; });
}

// Opens the file anew on each call, so it sees what is on disk at that moment. A missing key gives
// -12345, which matches none of the expected values, so a setting that was not written fails the
// comparison.
int iniInt(const SampleInstallation& data, const char* section, const char* key) {
    return Settings(data.file("viridex.ini")).GetInt(section, key, -12345);
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }
    void defaultLayoutWithoutSettings() {
        SampleInstallation data;
        ScopedPrompts answers;
        QSize shown;
        {
            // The program lives in this inner block, so it has closed and been destroyed before
            // the settings file is read below.
            CViridexApp app;
            QVERIFY(startProgram(app, [](CStartupDlg* dlg) { dlg->reject(); }));
            CMainFrame* frame = app.mainFrame();
            QCOMPARE(frame->pos(), QPoint(22, 22));
            QVERIFY(!frame->isMaximized());
            // The window grows from 652 x 585 until the control panel shows whole, within the screen.
            vrx::ui::CMnemoView* panel = frame->panelView();
            QVERIFY(panel);
            // The area the window may use, without panels or docks; both the growth of the window
            // and the final containment check are measured against it.
            const QRect room = frame->screen()->availableGeometry();
            const QSize layout = panel->layoutSize();
            // Each way the panel shows whole, or the window reaches the screen's edge (ctest gives
            // this test a screen that holds it).
            auto wide = [&] { return panel->viewport()->width() >= layout.width() || frame->frameGeometry().right() == room.right(); };
            // QRect's bottom() and right() name the last pixel inside the rectangle, so equality
            // means that the frame touches the edge of the usable area.
            auto tall = [&] { return panel->viewport()->height() >= layout.height() || frame->frameGeometry().bottom() == room.bottom(); };
            // The window reaches its size over several turns of the event loop, so the condition
            // is polled rather than checked once.
            QTRY_VERIFY(wide() && tall());
            // Only a screen of at least 1200 x 900 is expected to hold the whole panel; there,
            // neither scroll bar may have anything to scroll.
            if (room.width() >= 1200 && room.height() >= 900) {
                QCOMPARE(panel->horizontalScrollBar()->maximum(), 0);
                QCOMPARE(panel->verticalScrollBar()->maximum(), 0);
            }
            QVERIFY(frame->width() >= 652 && frame->height() >= 585);
            QVERIFY(room.contains(frame->frameGeometry()));
            // Copied before closing, because the frame no longer exists when the saved width and
            // height are compared with it.
            shown = frame->size();
            QVERIFY(closeMainWindow(frame));
        }
        QCOMPARE(iniInt(data, "Layout", "Left"), 22);
        QCOMPARE(iniInt(data, "Layout", "Top"), 22);
        QCOMPARE(iniInt(data, "Layout", "Width"), shown.width());
        QCOMPARE(iniInt(data, "Layout", "Height"), shown.height());
        QCOMPARE(iniInt(data, "Layout", "Maximize"), 0);
        QVERIFY(answers.shown().empty());
    }

    void layoutIsRestoredAndMaximizeShown() {
        SampleInstallation data;
        data.write("viridex.ini", "[Layout]\nLeft=40\nTop=50\nWidth=800\nHeight=600\nMaximize=1\n");
        ScopedPrompts answers;
        CViridexApp app;
        QVERIFY(startProgram(app, [](CStartupDlg* dlg) { dlg->reject(); }));
        QVERIFY(app.mainFrame()->isMaximized());
        // size() of a maximized window would give the maximized size; normalGeometry() gives the
        // size it returns to, which is the one from the file.
        QCOMPARE(app.mainFrame()->normalGeometry().size(), QSize(800, 600));
    }

    void showZeroConnectsAndSavesActionTwo() {
        SampleInstallation data;
        // Action starts at 1 so that the 2 found at the end must have been put there by this run.
        data.write("viridex.ini", "[StartUp]\nShow=0\nAction=1\n");
        ScopedPrompts answers;
        QString firstDialog;
        {
            CViridexApp app;
            // Connecting with three instruments in the list and none chosen asks which one first;
            // no start-up dialog comes before it.
            whenModal<QDialog>([&](QDialog* dlg) {
                firstDialog = dlg->objectName();
                dlg->reject();
            });
            std::string error;
            // Called directly rather than through startProgram, as the dialog to be answered here
            // belongs to connecting and not to the start-up choice.
            QVERIFY(app.InitInstance(error) == CViridexApp::Start::Running);
            QVERIFY(waitFor([&] { return !firstDialog.isEmpty(); }));
            QCOMPARE(app.mainFrame()->startup.action(), 2);
            // Rejecting the choice of an instrument leaves the line unopened, yet the program runs
            // on and the action stays 2.
            QVERIFY(!app.device().IsOpen());
            QVERIFY(closeMainWindow(app.mainFrame()));
        }
        // The handler takes a QDialog of whatever class, so a start-up dialog coming first would
        // have left its own name here.
        QCOMPARE(firstDialog, QStringLiteral("devicesDlg"));
        QCOMPARE(iniInt(data, "StartUp", "Action"), 2);
        QCOMPARE(iniInt(data, "StartUp", "Show"), 0);
    }

    void cancelLeavesSettingsAsTheyWere() {
        SampleInstallation data;
        // The file already has the keys with the values this run starts from, so closing the
        // window must leave it the same byte for byte.
        const std::string before =
            "[Layout]\nLeft=22\nTop=22\nWidth=652\nHeight=585\nMaximize=0\n[StartUp]\nShow=1\nAction=1\n[Connect]\nPDownload=0\n";
        data.write("viridex.ini", before);
        ScopedPrompts answers;
        {
            CViridexApp app;
            int presetChoice = -1;
            QVERIFY(startProgram(app, [&](CStartupDlg* dlg) {
                // The preset is read before it is changed: Action=1 in the file must show as
                // choice 1. The new choice and the ticked box are then thrown away by reject(),
                // and neither may reach the file.
                presetChoice = dlg->choice();
                dlg->setChoice(2);
                dlg->setDontShowAgain(true);
                dlg->reject();
            }));
            QCOMPARE(presetChoice, 1);
            QVERIFY(!app.document().hasProject());
            QVERIFY(!app.document().connection().online);
            QVERIFY(closeMainWindow(app.mainFrame()));
        }
        QCOMPARE(data.read("viridex.ini"), before);
        QVERIFY(answers.shown().empty());
    }

    void okTakesTheChoiceAndTheCheckBox() {
        SampleInstallation data;
        ScopedPrompts answers;
        {
            CViridexApp app;
            // "Open existing project" with the check box ticked; the projects dialog then comes.
            QString next;
            QVERIFY(startProgram(app, [&](CStartupDlg* dlg) {
                QVERIFY(!dlg->dontShowAgain());
                // A real click on the radio button, where the cancel test calls setChoice; choice1
                // must come out as action 1.
                dlg->findChild<QRadioButton*>(QStringLiteral("choice1"))->click();
                dlg->setDontShowAgain(true);
                dlg->accept();
                // Armed from inside the first answer. whenModal ignores the dialog that is active
                // when it is called, so the start-up dialog cannot be taken for the next one.
                whenModal<QDialog>([&](QDialog* projects) {
                    next = projects->objectName();
                    projects->reject();
                });
            }));
            QVERIFY(waitFor([&] { return !next.isEmpty(); }));
            QCOMPARE(next, QStringLiteral("projectsDlg"));
            QCOMPARE(app.mainFrame()->startup.action(), 1);
            // The ticked box is stored the other way round: "don't show again" becomes Show=0 in
            // the file.
            QVERIFY(!app.mainFrame()->startup.showNextTime());
            QVERIFY(closeMainWindow(app.mainFrame()));
        }
        QCOMPARE(iniInt(data, "StartUp", "Show"), 0);
        QCOMPARE(iniInt(data, "StartUp", "Action"), 1);
    }

    void controlPanelIsShownMaximized() {
        SampleInstallation data;
        ScopedPrompts answers;
        CViridexApp app;
        QVERIFY(startProgram(app, [](CStartupDlg* dlg) { dlg->reject(); }));
        QMdiSubWindow* panel = app.mainFrame()->panelFrame();
        QVERIFY(panel);
        QVERIFY(panel->isMaximized());
        // The user gets no button to minimize the panel. Minimizing it from code, as the next step
        // does, must also end with the panel maximized again, which may take a few turns of the
        // event loop.
        QVERIFY(!(panel->windowFlags() & Qt::WindowMinimizeButtonHint));
        panel->showMinimized();
        QVERIFY(waitFor([&] { return panel->isMaximized(); }));
        QVERIFY(app.mainFrame()->IsControlPanelActive());
        QVERIFY(app.mainFrame()->CommandChecked(32782));
        // Without a project the data table cannot be asked for.
        QVERIFY(!app.mainFrame()->CommandEnabled(32783));
    }

    void secondStartTouchesNothing() {
        SampleInstallation data;
        // This lock plays the running program: it is held in the same process, so the second start
        // meets it without another process being launched.
        ui::InstanceLock first;
        std::string error;
        QCOMPARE(first.Acquire(data.path(), error), ui::InstanceLock::Acquired);
        ScopedPrompts answers;
        CViridexApp second;
        QVERIFY(second.InitInstance(error) == CViridexApp::Start::AlreadyRunning);
        // The start ends before a window is made or settings are written, and it leaves the
        // reporting to its return value: no message box appears.
        QVERIFY(second.mainFrame() == nullptr);
        QVERIFY(!data.exists("viridex.ini"));
        QVERIFY(answers.shown().empty());
        // Another data folder is another installation: it starts beside the first.
        SampleInstallation other;
        ui::InstanceLock beside;
        // The lock belongs to the folder, so one on a different folder is granted while the first
        // is still held.
        QCOMPARE(beside.Acquire(other.path(), error), ui::InstanceLock::Acquired);
    }

    void secondProgramEndsWithOneLine() {
        SampleInstallation data;
        ui::InstanceLock first;
        std::string error;
        QCOMPARE(first.Acquire(data.path(), error), ui::InstanceLock::Acquired);
        // Runs the real executable, so that its exit code and error output are tested, not only
        // InitInstance.
        const test::Outcome program = test::runProgram({VIRIDEX_EXE, "--data-dir", data.path()});
        QCOMPARE(program.exitCode, 1);
        const QStringList lines = QString::fromStdString(program.err).split('\n', Qt::SkipEmptyParts);
        // Other lines may reach the error output, from Qt for example, so only those with the
        // program's own prefix are counted.
        const QStringList ours = lines.filter(QStringLiteral("viridex:"));
        QCOMPARE(ours.size(), 1);
        QVERIFY(ours.front().contains(QStringLiteral("already running")));
        QVERIFY(ours.front().contains(QString::fromStdString(data.path())));
        QVERIFY(!data.exists("viridex.ini"));
    }

    // Started again for the same folder, say from a launcher: the running program's window comes
    // forward, the second still ends with its line.
    void secondProgramBringsTheFirstWindowForward() {
        SampleInstallation data;
        ScopedPrompts answers;
        CViridexApp app;
        QVERIFY(startProgram(app, [](CStartupDlg* dlg) { dlg->reject(); }));
        CMainFrame* frame = app.mainFrame();
        frame->showMinimized();
        QTRY_VERIFY(frame->isMinimized());
        const test::Outcome program = test::runProgram({VIRIDEX_EXE, "--data-dir", data.path()});
        QCOMPARE(program.exitCode, 1);
        QVERIFY(QString::fromStdString(program.err).contains(QStringLiteral("already running")));
        // The request is served by this process's event loop, so the window may come back some
        // time after the second program has ended; QTRY_VERIFY keeps processing events until then.
        QTRY_VERIFY(!frame->isMinimized() && frame->isVisible());
        QTRY_VERIFY(frame->isActiveWindow());
        // Another folder's program does not reach this one.
        SampleInstallation other;
        QVERIFY(ui::RunningInstance::socketPath(other.path()) != ui::RunningInstance::socketPath(data.path()));
        QVERIFY(!ui::RunningInstance::AskToShow(other.path()));
        // The same folder spelled differently must still reach the running program, so the path
        // has to be brought to one form before the socket is looked up.
        QVERIFY(ui::RunningInstance::AskToShow(data.path() + "/."));
    }

    void brokenDatabaseStopsTheStart_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");  // null: the file is missing
        QTest::addColumn<int>("message");
        QTest::newRow("sensors missing") << "sensors.dat" << QByteArray() << 10051;
        // QByteArray("") is empty but not null, so this row writes a file of zero bytes, while the
        // null one above leaves no file at all.
        QTest::newRow("sensors empty") << "sensors.dat" << QByteArray("") << 10051;
        QTest::newRow("sensors foreign") << "sensors.dat" << QByteArray(200, 'x') << 10051;
        QTest::newRow("chambers missing") << "chambers.xcfg" << QByteArray() << 10050;
        QTest::newRow("chambers empty") << "chambers.xcfg" << QByteArray("") << 10050;
        // Cut off in the middle of a tag, so that the XML parser itself fails.
        QTest::newRow("chambers not xml") << "chambers.xcfg" << QByteArray("<chambers><chamber") << 10050;
    }
    void brokenDatabaseStopsTheStart() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, message);
        SampleInstallation data;
        const std::string name = file.toStdString();
        // The sample copy goes first in each row; it is replaced only when the row has content, so
        // a null row tests the missing file.
        std::filesystem::remove(data.file(name));
        if (!content.isNull()) data.write(name, content.toStdString());
        ScopedPrompts answers;
        CViridexApp app;
        std::string error;
        QVERIFY(app.InitInstance(error) == CViridexApp::Start::Failed);
        QVERIFY(app.mainFrame() == nullptr);
        // Exactly one message: the first broken database ends the start, and no start-up dialog or
        // second box follows.
        QCOMPARE(answers.ids(), std::vector<int>{message});
        QCOMPARE(answers.shown().front().icon, PromptIcon::Error);
    }

    void badSettingsOrNetworkListStartWithDefaults_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("settings empty") << "viridex.ini" << QByteArray("");
        // The length is passed because the text has zero bytes in it, at which the plain
        // constructor would stop. The 28 bytes end with the 5 of "Width=-5", after the last zero
        // byte.
        QTest::newRow("settings garbage") << "viridex.ini" << QByteArray("\x01\xff[Layout\nLeft==x\n\0\0Width=-5\n", 28);
        // 99999999999 does not fit a 32-bit int, whose largest value is 2147483647, and "abc" is
        // no number at all.
        QTest::newRow("settings numbers out of range") << "viridex.ini"
                                                       << QByteArray("[Layout]\nWidth=99999999999\nHeight=abc\n");
        QTest::newRow("network list empty") << "net.xcfg" << QByteArray("");
        QTest::newRow("network list not xml") << "net.xcfg" << QByteArray("<net><device id=");
    }
    void badSettingsOrNetworkListStartWithDefaults() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        SampleInstallation data;
        data.write(file.toStdString(), content.toStdString());
        ScopedPrompts answers;
        CViridexApp app;
        QVERIFY(startProgram(app, [](CStartupDlg* dlg) { dlg->reject(); }));
        QVERIFY(app.mainFrame()->isVisible());
        // A wide range rather than an exact size: the width has only to be usable, whatever the
        // bad settings held.
        QVERIFY(app.mainFrame()->width() >= 200 && app.mainFrame()->width() <= 100000);
        // A network list that cannot be read counts as an empty one, unlike the sensors and
        // chambers, which stop the start.
        if (file == QLatin1String("net.xcfg")) QVERIFY(app.devices().empty());
        QVERIFY(answers.shown().empty());
    }

    void unusableDataFolderIsReported() {
        SampleInstallation data;
        const std::string gone = data.file("no-such-folder");
        // Points the program at a folder that was never created, inside one that is cleaned up
        // with the test.
        setDataDir(gone);
        ScopedPrompts answers;
        CViridexApp app;
        std::string error;
        const auto start = app.InitInstance(error);
        // Set back before the first check: a failing QVERIFY returns at once and would leave the
        // tests after it with the missing folder.
        setDataDir(data.path());
        QVERIFY(start == CViridexApp::Start::Failed);
        // The error text has to name the folder, so that the user can see which path was meant.
        QVERIFY(QString::fromStdString(error).contains(QString::fromStdString(gone)));
    }
};

VRX_SHELL_SUITE(StartupTest);

}  // namespace vrx::test

#include "startup_test.moc"
