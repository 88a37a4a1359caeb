// The whole program against the simulated instrument wired in-process: connect, synchronize and
// download through the real window, its dialogs answered by the test; closing while the instrument
// is in manual mode; the instrument's cable pulled while connected. And the exchange beside the
// window: a step that waits for an answer of the user, and what the user does meanwhile.
#include <QAbstractButton>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <libpq-fe.h>
#include <set>
#include <filesystem>
#include <pty.h>
#include <sqlite3.h>
#include <unistd.h>

#include "connection/connection.h"
#include "platform/settings.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "project/value_texts.h"
#include "line_tap.h"
#include "scratch_postgres.h"
#include "silent_listener.h"
#include "shell_fixture.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "ui/CMainFrame.h"
#include "ui/CMnemoView.h"
#include "ui/CMnemoViewParts.h"
#include "ui/link_thread.h"
#include "ui/CStartupDlg.h"
#include "ui/CSyncDlg.h"
#include "ui/CTableView.h"
#include "ui/CViridexApp.h"
#include "stores/publish.h"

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

// One instrument on the line, and a copy of what the program sent; the program runs on a fake clock
// with its timers fifty times faster.
struct SimulatedRun {
    explicit SimulatedRun(sim::FaultOptions faults = {}, sim::InstrumentOptions instrument = wiredInstrument())
        : modem({instrument}), endpoint(modem, faults) {
        std::filesystem::remove(data.file("net.xcfg"));  // no radio network: a direct line
        data.write("viridex.ini", "[StartUp]\nShow=0\n");
        auto device = std::make_unique<LineTap>(std::make_unique<sim::SimSerialDevice>(endpoint));
        tap = device.get();
        app = std::make_unique<CViridexApp>(std::move(device), &clock.fake);
    }
    // A new program on the same data folder and instrument, after the last one ended.
    void restart() {
        app.reset();
        auto device = std::make_unique<LineTap>(std::make_unique<sim::SimSerialDevice>(endpoint));
        tap = device.get();
        app = std::make_unique<CViridexApp>(std::move(device), &clock.fake);
    }
    bool start() {
        std::string error;
        if (app->InitInstance(error) != CViridexApp::Start::Running) return false;
        frame()->timerDivisor = 50;
        return true;
    }
    CMainFrame* frame() const { return app->mainFrame(); }
    CProjectDoc& doc() const { return app->document(); }
    // As the link thread left the connection after its last tick.
    const ui::LinkSnapshot& state() const { return frame()->linkState(); }
    bool synchronizedAndDownloaded() const {
        const ConnectionState& c = state().connection;
        return c.online && c.synchronized && state().records == kHistory && c.pollState == PollState::Idle;
    }

    SampleInstallation data;
    ScopedFakeClock clock;
    sim::RadioModem modem;
    sim::Endpoint endpoint;
    LineTap* tap = nullptr;
    std::unique_ptr<CViridexApp> app;
};

// Counts the paint events of a window and its children while a step of its link thread runs.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(CMainFrame* frame) : frame_(frame) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && frame_->busy()) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == frame_ || frame_->isAncestorOf(widget))) ++whileBusy;
        }
        return false;
    }
    int whileBusy = 0;

private:
    CMainFrame* frame_;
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
        // A direct line: the title names no instrument, and leaves no gap for one.
        QCOMPARE(frame->windowTitle(), QStringLiteral("VRX-30C Viridex - [Field 1]"));
        // The download's dialog said which record it read, and when the one before it was taken.
        auto* sync = frame->findChild<ui::CSyncDlg*>();
        QVERIFY(sync);
        QString fifth;
        {
            const std::lock_guard<TurnLock> hold(run.doc().turn());
            fifth = QString::fromStdString(timeText(run.doc().records[kHistory - 2].time, false));
        }
        QCOMPARE(sync->progressText()->text(), QStringLiteral("Downloading record 6 of 6, last stored: ") + fifth);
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
        QCOMPARE(run.state().lastMode, int(ModeManual));
        const std::size_t before = answers.shown().size();
        QVERIFY(!closeMainWindow(run.frame()));
        QVERIFY(run.frame()->isVisible());
        QVERIFY(waitFor([&] { return !run.frame()->busy(); }));
        QVERIFY(run.state().connection.online);
        QCOMPARE(answers.ids().back(), 10117);
        QCOMPARE(answers.shown().size(), before + 1);
        // Yes ends the connection and the program.
        ScopedPrompts yes({AnswerYes});
        QVERIFY(closeMainWindow(run.frame()));
        QCOMPARE(yes.ids(), std::vector<int>{10117});
        QVERIFY(!run.doc().connection().online);  // the link thread has ended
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
            // The checks run from a timer: while a step waits for the instrument on the link thread,
            // the window's event loop runs on, and this timer firing at all shows that it does.
            bool sawBusy = false, resized = false, taken = false, closeRefused = false, progress = false;
            // Paints of the window while a step waits, and the longest the probe's 20 ms timer went
            // unserved then (shown, not asserted: the machine may be loaded).
            PaintCounter paints(frame);
            qint64 longestGapMs = 0;
            QElapsedTimer sinceLast;
            QTimer probe;
            probe.setInterval(20);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                if (!frame->busy()) {
                    sinceLast.invalidate();
                    return;
                }
                if (sinceLast.isValid()) longestGapMs = std::max(longestGapMs, sinceLast.elapsed());
                sinceLast.start();
                // The link search shows its progress bar (posted by the link thread as it begins).
                if (frame->progressBar()) progress = true;
                if (sawBusy) return;
                sawBusy = true;
                frame->resize(700, 500);
                resized = frame->size() == QSize(700, 500);
                // A command given meanwhile waits for the step, and its menu item says it was taken.
                const bool enabled = frame->CommandEnabled(CmdAutoDownload);
                frame->RunCommand(CmdAutoDownload);
                taken = enabled && frame->queuedCommands() == std::vector<int>{CmdAutoDownload} &&
                        frame->action(CmdAutoDownload)->property("queued").toInt() == 1;
                // A close request is taken up once the step under way has ended.
                closeRefused = !frame->close() && frame->isVisible();
            });
            probe.start();
            QVERIFY(waitFor([&] { return sawBusy && !frame->isVisible(); }, 15000));
            qInfo("while the step waited for the silent line: %d paints, the 20 ms timer at most %lld ms late",
                  paints.whileBusy, longestGapMs - 20);
            QVERIFY(paints.whileBusy > 0);
            QVERIFY(progress);
            QVERIFY(resized);
            QVERIFY(taken);
            QVERIFY(closeRefused);
            QVERIFY(!app.device().IsOpen());
        }
        // The command given during the step was carried out before the close.
        QCOMPARE(Settings(data.file("viridex.ini")).GetInt("Connect", "PDownload", -1), 0);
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
        // once, before any view update, and is not rebuilt. (The test holds the document as the link
        // thread does when it adds a record.)
        {
            const std::lock_guard<TurnLock> hold(run.doc().turn());
            QVERIFY(run.doc().AddData("2020-01-01 00:00:00;S1;1.0\r").stored());
        }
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
            const auto published = [&] {
                sqlite3* db = nullptr;
                std::size_t n = 0;
                if (sqlite3_open_v2(run.data.file("records.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                    sqlite3_stmt* s = nullptr;
                    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &s, nullptr) == SQLITE_OK &&
                        sqlite3_step(s) == SQLITE_ROW)
                        n = std::size_t(sqlite3_column_int64(s, 0));
                    sqlite3_finalize(s);
                }
                sqlite3_close(db);
                return n;
            };
            // The publisher works on its own thread; what it tells is posted to the window's.
            QVERIFY(waitFor([&] { return published() == c.published && told() == c.told; }));
            QVERIFY(run.app->workspace().publisher()->Wait(std::chrono::seconds(10)));
            QCoreApplication::processEvents();
            QCOMPARE(told(), c.told);
            QCOMPARE(published(), c.published);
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
                return run.state().records >= kHistory + 2 && !run.frame()->busy();
            },
            15000));
        // Holding the document, as the link thread holds it while it stores a record.
        const std::lock_guard<TurnLock> hold(run.doc().turn());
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
        QVERIFY(waitFor([&] { return !run.state().connection.online && !run.frame()->busy(); }, 15000));
        QCOMPARE(answers.ids().back(), 13106);
        QCOMPARE(run.frame()->onlineText(), QStringLiteral("OFF-LINE"));
        QVERIFY(run.frame()->progressBar() == nullptr);
        QCOMPARE(run.state().records, kHistory);
        QCOMPARE(recordsOnFile(run.data.file("Field 1.phj")), kHistory);
        QVERIFY(closeMainWindow(run.frame()));
    }
};

VRX_SHELL_SUITE(WindowFlowTest);

namespace {

// Where in `lines` the first line beginning with `start` is, from `from` on; -1 when none is.
int lineAt(const std::vector<std::string>& lines, std::string_view start, int from = 0) {
    for (int i = std::max(0, from); i < int(lines.size()); ++i)
        if (lines[std::size_t(i)].starts_with(start)) return i;
    return -1;
}

int linesStarting(const std::vector<std::string>& lines, std::string_view start) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); }));
}

// The process's prompts: every question answered Yes; while the clock question 10030 waits for its
// answer, the test's action runs on the thread that shows it.
class ClockQuestion final : public Prompts {
public:
    explicit ClockQuestion(std::function<void()> whileAsked) : whileAsked_(std::move(whileAsked)) { setPrompts(this); }
    ~ClockQuestion() override { setPrompts(nullptr); }
    int Show(int id, PromptIcon, PromptButtons buttons, const std::string&) override {
        ids.push_back(id);
        if (id == 10030) {
            askedOnWindowThread = QThread::currentThread() == qApp->thread();
            ++asked;
            if (whileAsked_) whileAsked_();
        }
        return buttons == PromptButtons::YesNo ? AnswerYes : AnswerOk;
    }

    std::vector<int> ids;
    int asked = 0;
    bool askedOnWindowThread = false;

private:
    std::function<void()> whileAsked_;
};

// The program connects at once to an instrument whose clock is an hour ahead: its identification
// step asks 10030 and waits for the answer, with the step under way on the link thread.
struct PausedStep : SimulatedRun {
    PausedStep() : SimulatedRun({}, hourAhead()) {}
    static sim::InstrumentOptions hourAhead() {
        sim::InstrumentOptions o = wiredInstrument();
        o.clockOffset = 3600;
        return o;
    }
    // The step's own answer reached the instrument: the clock was set.
    bool clockSet() const { return lineAt(tap->lines(), "time;") >= 0; }
};

}  // namespace

class StepCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }

    void aQuestionOfTheStepIsAskedOnTheWindowAndItsAnswerReachesTheStep() {
        PausedStep run;
        bool setBeforeTheAnswer = true, stepUnderWay = false;
        ClockQuestion question([&] {
            setBeforeTheAnswer = run.clockSet();
            stepUnderWay = run.frame()->busy();
        });
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.clockSet(); }, 15000));
        QCOMPARE(question.asked, 1);
        QVERIFY(question.askedOnWindowThread);
        QVERIFY(stepUnderWay);
        QVERIFY(!setBeforeTheAnswer);
        // Yes set the instrument's clock after the clock was read, within the same step.
        const std::vector<std::string> lines = run.tap->lines();
        QVERIFY(lineAt(lines, "time;") > lineAt(lines, "time"));
        QVERIFY(closeMainWindow(run.frame()));
    }

    void aCommandGivenDuringTheStepIsCarriedOutOnTheNextTick() {
        PausedStep run;
        bool taken = false, sentAtOnce = true;
        ClockQuestion question([&] {
            CMainFrame* frame = run.frame();
            if (!frame->CommandEnabled(CmdAutomaticMode)) return;
            frame->RunCommand(CmdAutomaticMode);
            frame->UpdateCommands();
            taken = frame->queuedCommands() == std::vector<int>{CmdAutomaticMode} &&
                    frame->action(CmdAutomaticMode)->property("queued").toInt() == 1;
            sentAtOnce = lineAt(run.tap->lines(), "mode;") >= 0;
        });
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return lineAt(run.tap->lines(), "mode;START") >= 0; }, 15000));
        QVERIFY(taken);
        QVERIFY(!sentAtOnce);
        // The step ended first (its clock answer), then the command asked for the mode, which the
        // next tick sent.
        const std::vector<std::string> lines = run.tap->lines();
        QVERIFY(lineAt(lines, "mode;START") > lineAt(lines, "time;"));
        QVERIFY(waitFor([&] { return run.frame()->linkState().lastMode == ModeStart && !run.frame()->busy(); }));
        QVERIFY(run.frame()->queuedCommands().empty());
        QCOMPARE(run.frame()->action(CmdAutomaticMode)->property("queued").toInt(), 0);
        QVERIFY(closeMainWindow(run.frame()));
    }

    // Two presses of Mode while a step waits for the user: the button shows both were taken until
    // they have been carried out, the status bar says what waits, and after the step each press
    // switches the instrument from the mode it reports then: to automatic, and back to manual.
    void theModeButtonPressedTwiceDuringTheStepIsNotLost() {
        PausedStep run;
        int queued = 0;
        ui::PanelButton::Face face = ui::PanelButton::Up;
        QString toolTip, waiting;
        QImage pressedLook;
        ClockQuestion question([&] {
            ui::CMnemoView* panel = run.frame()->panelView();
            ui::PanelButton* mode = panel ? panel->button(PanelMode) : nullptr;
            if (!mode || !mode->isEnabled()) return;
            mode->click();
            mode->click();
            QCoreApplication::processEvents();
            queued = mode->queued();
            face = mode->face();
            toolTip = mode->toolTip();
            waiting = run.frame()->queuedText();
            pressedLook = mode->grab().toImage();
        });
        QVERIFY(run.start());
        auto modeLinesAfterTheStep = [&] {
            const std::vector<std::string> lines = run.tap->lines();
            const int stepEnd = lineAt(lines, "time;");
            std::vector<std::string> modes;
            if (stepEnd < 0) return modes;
            for (std::size_t i = std::size_t(stepEnd); i < lines.size(); ++i)
                if (lines[i].starts_with("mode;")) modes.push_back(lines[i]);
            return modes;
        };
        QVERIFY(waitFor([&] { return modeLinesAfterTheStep().size() == 2 && !run.frame()->busy(); }, 15000));
        QCOMPARE(queued, 2);
        QCOMPARE(face, ui::PanelButton::Pressed);
        QVERIFY2(toolTip.contains(QStringLiteral("pressed 2 times")), qPrintable(toolTip));
        QCOMPARE(waiting, QStringLiteral("Queued: Mode \u00d72"));
        QCOMPARE(modeLinesAfterTheStep(), (std::vector<std::string>{"mode;START", "mode;MANUAL"}));
        QCOMPARE(linesStarting(run.tap->lines(), "mode;"), 2);
        // Carried out: the button is up again, looks as it did before, and nothing waits.
        ui::PanelButton* mode = run.frame()->panelView()->button(PanelMode);
        QCOMPARE(mode->queued(), 0);
        QVERIFY(mode->face() != ui::PanelButton::Pressed);
        QCOMPARE(mode->toolTip(), QStringLiteral("Mode"));
        QVERIFY(mode->grab().toImage() != pressedLook);
        QVERIFY(run.frame()->queuedText().isEmpty());
        QVERIFY(closeMainWindow(run.frame()));
    }

    void closeWaitsForTheStepUnderWay() {
        PausedStep run;
        bool refused = false, clockSetBefore = true;
        ClockQuestion question([&] {
            refused = !run.frame()->close() && run.frame()->isVisible() && run.frame()->closePending();
            clockSetBefore = run.clockSet();
        });
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return !run.frame()->isVisible(); }, 15000));
        QVERIFY(refused);
        QVERIFY(!clockSetBefore);
        // The step went on to its end (the answer set the clock) before the connection closed.
        QVERIFY(run.clockSet());
        QVERIFY(!run.app->device().IsOpen());
        QCOMPARE(question.asked, 1);
    }
};

VRX_SHELL_SUITE(StepCommandsTest);

namespace {

// The digests of the records a PostgreSQL store holds, one per row.
std::multiset<std::string> storedDigests(const std::string& url) {
    std::multiset<std::string> digests;
    PGconn* c = PQconnectdb(url.c_str());
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult* r = PQexec(c, "SELECT digest FROM records");
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            for (int row = 0; row < PQntuples(r); ++row) digests.insert(PQgetvalue(r, row, 0));
        PQclear(r);
    }
    PQfinish(c);
    return digests;
}

std::multiset<std::string> projectDigests(const std::string& path) {
    std::multiset<std::string> digests;
    CProjectDoc d;
    if (d.load(path, ProjectAccess::Read) == FileOk)
        for (const DataRecord& r : d.records) digests.insert(RecordDigest(r));
    return digests;
}

}  // namespace

class PublishingBesideTheWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }

    // The record store hangs (a server that takes the connection and never answers) while the window
    // downloads: the window paints on, the download does not wait for the store, closing does not
    // wait for it either, and the next run brings every record to the store once.
    void aStoreThatHangsHoldsNeitherTheWindowNorTheExchange() {
        ScratchPostgres& server = scratchPostgres();
        if (!server.installed() && !postgresRequired()) QSKIP("PostgreSQL is not installed here (Debian package postgresql)");
        QCOMPARE(QString::fromStdString(server.failure()), QString());
        const std::string url = server.NewDatabase("window_store_hangs");
        QVERIFY(!url.empty());
        QVERIFY(server.Stop());
        auto silent = std::make_unique<SilentListener>(server.folder() + "/.s.PGSQL.5432");
        QVERIFY(silent->listening());

        SimulatedRun run;
        run.data.write("viridex.ini", "[StartUp]\nShow=0\n[Store]\nUrl=" + url + "&connect_timeout=300\n");
        ScopedPrompts answers;
        QVERIFY(run.start());
        CMainFrame* frame = run.frame();
        // The data table paints what it shows holding the document, as the window's views do; the probe
        // repaints it every 20 ms and notes how late it fires (shown, not asserted: the machine may be loaded).
        int paintsWhileHanging = 0;
        qint64 longestGapMs = 0;
        QElapsedTimer sinceLast;
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (sinceLast.isValid()) longestGapMs = std::max(longestGapMs, sinceLast.elapsed());
            sinceLast.start();
            if (!frame->tableView() && run.state().hasProject) frame->RunCommand(CmdDataTable);
            CTableView* table = frame->tableView();
            if (!table) return;
            table->viewport()->repaint();
            if (silent->Held() > 0 && silent->ClosedByTheirPrograms() == 0) ++paintsWhileHanging;
        });
        probe.start();
        QVERIFY(waitFor([&] { return run.synchronizedAndDownloaded(); }, 30000));
        // The download ended with the store's first connection still unanswered.
        QVERIFY(silent->Held() >= 1);
        QCOMPARE(silent->ClosedByTheirPrograms(), std::size_t(0));
        QVERIFY(waitFor([&] { return paintsWhileHanging >= 5; }));
        probe.stop();
        qInfo("while the store hung: %d paints of the data table, the 20 ms timer at most %lld ms late",
              paintsWhileHanging, longestGapMs - 20);
        QCOMPARE(recordsOnFile(run.data.file("Field 1.phj")), kHistory);

        // Closing gives the store's attempt up rather than waiting it out.
        QElapsedTimer closing;
        closing.start();
        QVERIFY(closeMainWindow(frame));
        run.app.reset();
        qInfo("closed with the store hanging in %lld ms", closing.elapsed());
        QCOMPARE(silent->ClosedByTheirPrograms(), silent->Held());
        // Nothing of the store was told: it did not fail, it was given up.
        const auto toldOfTheStore = [&] {
            const std::vector<int> ids = answers.ids();
            return std::count_if(ids.begin(), ids.end(), [](int id) { return id / 100 == text_id::kStoreFailed / 100; });
        };
        QCOMPARE(toldOfTheStore(), 0);

        // The next run, with the server back: the first record it stores brings the store the
        // project's records, each once.
        silent.reset();
        QVERIFY(server.Start());
        run.restart();
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.synchronizedAndDownloaded(); }, 15000));
        QVERIFY(run.frame()->CommandEnabled(CmdAutomaticMode));
        run.frame()->RunCommand(CmdAutomaticMode);
        const std::string file = run.data.file("Field 1.phj");
        QVERIFY(waitFor(
            [&] {
                run.clock.fake.Advance(5000);
                return run.state().records > kHistory && storedDigests(url).size() == recordsOnFile(file);
            },
            15000));
        QVERIFY(closeMainWindow(run.frame()));
        run.app.reset();
        QVERIFY(storedDigests(url) == projectDigests(file));
        QCOMPARE(toldOfTheStore(), 0);
    }
};

VRX_SHELL_SUITE(PublishingBesideTheWindowTest);

}  // namespace vrx::test

#include "window_flow_test.moc"
