// The whole program against the simulated instrument wired in-process: connect, synchronize and
// download through the real window, its dialogs answered by the test; closing while the instrument
// is in manual mode; the instrument's cable pulled while connected.
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QElapsedTimer>
#include <algorithm>
#include <filesystem>
#include <pty.h>
#include <sqlite3.h>
#include <unistd.h>

#include "connection/connection.h"
#include "platform/settings.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "shell_fixture.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "ui/CMainFrame.h"
#include "ui/CStartupDlg.h"
#include "ui/CSyncDlg.h"
#include "ui/CTableView.h"
#include "ui/CViridexApp.h"

using vrx::ui::CMainFrame;
using vrx::ui::CViridexApp;

namespace vrx::test {
namespace {

constexpr std::size_t kHistory = 6;

sim::InstrumentOptions wiredInstrument() {
    sim::InstrumentOptions o;
    o.initSeconds = 0;
    o.history = kHistory;
    o.interval = 600;
    return o;
}

// One instrument on the line; the program runs on a fake clock with its timers fifty times faster.
struct SimulatedRun {
    explicit SimulatedRun(sim::FaultOptions faults = {}) : endpoint(modem, faults) {
        std::filesystem::remove(data.file("net.xcfg"));  // no radio network: a direct line
        data.write("viridex.ini", "[StartUp]\nShow=0\n");
        app = std::make_unique<CViridexApp>(std::make_unique<sim::SimSerialDevice>(endpoint), &clock.fake);
    }
    bool start() {
        std::string error;
        if (app->InitInstance(error) != CViridexApp::Start::Running) return false;
        frame()->timerDivisor = 50;
        return true;
    }
    CMainFrame* frame() const { return app->mainFrame(); }
    CProjectDoc& doc() const { return app->document(); }
    bool synchronizedAndDownloaded() const {
        return doc().connection().online && doc().connection().synchronized && doc().records.size() == kHistory &&
               doc().connection().pollState == PollState::Idle;
    }

    SampleInstallation data;
    ScopedFakeClock clock;
    sim::RadioModem modem{{wiredInstrument()}};
    sim::Endpoint endpoint;
    std::unique_ptr<CViridexApp> app;
};

std::size_t recordsOnFile(const std::string& path) {
    CProjectDoc d;
    return d.load(path) == FileOk ? d.records.size() : 0;
}

}  // namespace

class WindowFlowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }

    void connectSynchronizeDownload() {
        SimulatedRun run;
        ScopedPrompts answers;
        QVERIFY(run.start());
        bool syncShown = false;
        whenModal<ui::CSyncDlg>([&](ui::CSyncDlg*) { syncShown = true; });
        QVERIFY(waitFor([&] { return run.synchronizedAndDownloaded(); }, 15000));
        QVERIFY(syncShown);
        CMainFrame* frame = run.frame();
        QCOMPARE(frame->onlineText(), QStringLiteral("ON-LINE"));
        QCOMPARE(frame->statusText(), QStringLiteral("Ready"));
        QVERIFY(frame->progressBar() == nullptr);
        QVERIFY(frame->windowTitle().contains(QStringLiteral("[Field 1]")));
        // What came is on file, not only in memory.
        QCOMPARE(recordsOnFile(run.data.file("Field 1.phj")), kHistory);
        // The instrument's commands follow the core's rules now that it is online.
        QVERIFY(frame->CommandEnabled(CmdSyncTime));
        QVERIFY(frame->CommandEnabled(CmdDownload));
        // The table shows one row per record.
        frame->RunCommand(32783);
        QVERIFY(frame->tableView());
        QCOMPARE(frame->tableView()->model()->rowCount(), int(kHistory));
        QVERIFY(frame->CommandChecked(32783));
    }

    void closingInManualModeAsksAndNoKeepsRunning() {
        SimulatedRun run;
        ScopedPrompts answers({AnswerNo});
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.synchronizedAndDownloaded(); }, 15000));
        QCOMPARE(run.doc().status.lastMode, int(ModeManual));
        const std::size_t before = answers.shown().size();
        QVERIFY(!run.frame()->close());
        QVERIFY(run.frame()->isVisible());
        QVERIFY(run.doc().connection().online);
        QCOMPARE(answers.ids().back(), 10117);
        QCOMPARE(answers.shown().size(), before + 1);
        // Yes ends the connection and the program.
        ScopedPrompts yes({AnswerYes});
        QVERIFY(run.frame()->close());
        QCOMPARE(yes.ids(), std::vector<int>{10117});
        QVERIFY(!run.doc().connection().online);
        QCOMPARE(Settings(run.data.file("viridex.ini")).GetInt("StartUp", "Action", -1), 2);
    }

    void windowStaysAliveWhileTheInstrumentIsSilent() {
        // A pseudo-terminal that nobody answers: every exchange waits out its receive time-out on
        // the real serial code and the real clock.
        int master = -1, slave = -1;
        char name[128] = {};
        QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        SampleInstallation data;
        std::filesystem::remove(data.file("net.xcfg"));
        data.write("viridex.ini", std::string("[StartUp]\nShow=0\n[Port]\nDevice=") + name + "\n");
        ScopedPrompts answers;
        {
            CViridexApp app;
            std::string error;
            QVERIFY(app.InitInstance(error) == CViridexApp::Start::Running);
            CMainFrame* frame = app.mainFrame();
            // The checks run from a timer: while a step waits for the instrument, only the event
            // loop runs, and this timer firing at all shows that it does.
            bool sawBusy = false, resized = false, openDisabled = false, closeRefused = false, progress = false;
            QTimer probe;
            probe.setInterval(20);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                if (!frame->busy()) return;
                probe.stop();
                sawBusy = true;
                progress = frame->progressBar() != nullptr;
                frame->resize(700, 500);
                resized = frame->size() == QSize(700, 500);
                frame->UpdateCommands();
                openDisabled = !frame->CommandEnabled(32779) && !frame->action(32779)->isEnabled();
                // A close request is taken up once the step under way has ended.
                closeRefused = !frame->close() && frame->isVisible();
            });
            probe.start();
            QVERIFY(waitFor([&] { return sawBusy && !frame->isVisible(); }, 15000));
            QVERIFY(progress);
            QVERIFY(resized);
            QVERIFY(openDisabled);
            QVERIFY(closeRefused);
            QVERIFY(!app.device().IsOpen());
        }
        ::close(master);
        QVERIFY(answers.shown().empty());
    }

    void aStoredRecordBecomesOneInsertedRowAtItsPlace() {
        SimulatedRun run;
        ScopedPrompts answers;
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.synchronizedAndDownloaded(); }, 15000));
        run.frame()->RunCommand(32783);
        QAbstractItemModel* model = run.frame()->tableView()->model();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        // A record older than every other one lands first: the table inserts that row itself, at
        // once, before any view update, and is not rebuilt.
        QVERIFY(run.doc().AddData("2020-01-01 00:00:00;S1;1.0\r").stored());
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model->rowCount(), int(kHistory + 1));
    }

    // With Store/Url set, every record the window stores is published; a store out of reach is told
    // once, in a message box after the step, and the records are stored all the same.
    void storedRecordsArePublishedToTheSettingsStore() {
        struct Case {
            const char* url;
            std::size_t published;
            int told;
        };
        for (const Case c : {Case{"sqlite:records.db", kHistory, 0}, Case{"sqlite:no folder/records.db", 0, 1}}) {
            SimulatedRun run;
            run.data.write("viridex.ini", std::string("[StartUp]\nShow=0\n[Store]\nUrl=") + c.url + "\n");
            ScopedPrompts answers;
            QVERIFY(run.start());
            QVERIFY(waitFor([&] { return run.synchronizedAndDownloaded(); }, 15000));
            QCOMPARE(recordsOnFile(run.data.file("Field 1.phj")), kHistory);
            const auto told = [&] {
                const std::vector<int> ids = answers.ids();
                return std::count(ids.begin(), ids.end(), text_id::kPublishingPaused);
            };
            // What the steps told is posted to the window; every message posted so far is delivered.
            QCoreApplication::processEvents();
            QCOMPARE(told(), c.told);
            sqlite3* db = nullptr;
            std::size_t published = 0;
            if (sqlite3_open_v2(run.data.file("records.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                sqlite3_stmt* s = nullptr;
                if (sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &s, nullptr) == SQLITE_OK &&
                    sqlite3_step(s) == SQLITE_ROW)
                    published = std::size_t(sqlite3_column_int64(s, 0));
                sqlite3_finalize(s);
            }
            sqlite3_close(db);
            QCOMPARE(published, c.published);
        }
    }

    void projectFileThatVanishesIsWrittenAgainWhole() {
        SimulatedRun run;
        ScopedPrompts answers;
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.synchronizedAndDownloaded(); }, 15000));
        const std::string file = run.data.file("Field 1.phj");
        std::filesystem::remove(file);
        // Measuring automatically; time runs on until the next records are taken and fetched.
        QVERIFY(run.frame()->CommandEnabled(CmdAutomaticMode));
        run.frame()->RunCommand(CmdAutomaticMode);
        QVERIFY(waitFor(
            [&] {
                run.clock.fake.Advance(5000);
                return run.doc().records.size() >= kHistory + 2 && !run.frame()->busy();
            },
            15000));
        QCOMPARE(recordsOnFile(file), run.doc().records.size());
        QVERIFY(run.doc().connection().online);
    }

    void pulledCableEndsTheConnectionAndKeepsTheRecords() {
        SimulatedRun run;
        ScopedPrompts answers;
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.synchronizedAndDownloaded(); }, 15000));
        // The control panel in front polls current values every tick; then the cable comes out.
        run.frame()->ShowControlPanel(false);
        run.endpoint.Pull();
        QVERIFY(waitFor([&] { return !run.doc().connection().online; }, 15000));
        QCOMPARE(answers.ids().back(), 10029);
        QCOMPARE(run.frame()->onlineText(), QStringLiteral("OFF-LINE"));
        QVERIFY(run.frame()->progressBar() == nullptr);
        QCOMPARE(run.doc().records.size(), kHistory);
        QCOMPARE(recordsOnFile(run.data.file("Field 1.phj")), kHistory);
        QVERIFY(run.frame()->close());
    }
};

VRX_SHELL_SUITE(WindowFlowTest);

}  // namespace vrx::test

#include "window_flow_test.moc"
