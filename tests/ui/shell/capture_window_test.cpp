// The window's capture of its serial session, switched by the settings (Log/Capture): a connection,
// synchronization and download against the simulated instrument is in the capture file, byte for
// byte; a file the capture may not use is told once and the program goes on without it.
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "connection/connection.h"
#include "link/capture_format.h"
#include "platform/text_ids.h"
#include "shell_fixture.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "ui/CMainFrame.h"
#include "ui/CViridexApp.h"
#include "ui/link_thread.h"

using vrx::ui::CViridexApp;

namespace vrx::test {
namespace {

// Both the number of records the instrument holds and the number the tests expect, so the two
// can't drift apart.
constexpr std::size_t kHistory = 4;

struct CapturedRun {
    // The program is created in the body, after the data folder has its final files. Show=0 avoids
    // the start-up choice, and capture becomes the file name under Log.
    explicit CapturedRun(const std::string& capture) : endpoint(modem, {}) {
        std::filesystem::remove(data.file("net.xcfg"));  // a direct line
        data.write("viridex.ini", "[StartUp]\nShow=0\n[Log]\nCapture=" + capture + "\n");
        app = std::make_unique<CViridexApp>(std::make_unique<sim::SimSerialDevice>(endpoint), &clock.fake);
    }
    bool start() {
        std::string error;
        if (app->InitInstance(error) != CViridexApp::Start::Running) return false;
        // Divides the timer's period, so that connecting and downloading take seconds of real time
        // at most instead of minutes.
        app->mainFrame()->timerDivisor = 50;
        return true;
    }
    // As the link thread left the connection after its last tick.
    bool downloaded() const {
        const ui::LinkSnapshot& state = app->mainFrame()->linkState();
        const ConnectionState& c = state.connection;
        // The record count is part of the condition because an idle, synchronized link alone could
        // also be seen before the download.
        return c.online && c.synchronized && state.records == kHistory && c.pollState == PollState::Idle;
    }
    static sim::InstrumentOptions instrument() {
        sim::InstrumentOptions o;
        o.initSeconds = 0;
        o.history = kHistory;
        o.interval = 600;
        return o;
    }

    SampleInstallation data;
    ScopedFakeClock clock;
    sim::RadioModem modem{{instrument()}};
    sim::Endpoint endpoint;
    // Held by pointer so that a test can end the program with reset() and look at the files while
    // the data folder still exists.
    std::unique_ptr<CViridexApp> app;
};

}  // namespace

class CaptureWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and drops dialog answers that an earlier one left unused.
    void init() { dropModalAnswers(); }

    void theSessionIsCapturedFromTheFirstOpen() {
        CapturedRun run("session.vrxcap");
        ScopedPrompts answers({AnswerYes});  // the close in manual mode
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.downloaded(); }, 15000));
        QVERIFY(closeMainWindow(run.app->mainFrame()));
        // The program must be gone before the file is read: the session's last event, Close,
        // belongs to the shutdown.
        run.app.reset();

        std::ifstream in(run.data.file("session.vrxcap"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        CaptureContent content;
        // Holds a value only if the text could not be parsed; what then gives the reason for the
        // failure message.
        const auto damage = ParseCapture(text.str(), content);
        QVERIFY2(!damage, damage ? damage->what.c_str() : "");
        QCOMPARE(content.sessions.size(), std::size_t(1));
        const CaptureSession& session = content.sessions[0];
        // rfind from position 0 matches only at the very start, so it serves as a prefix test here
        // and in the loop below.
        QVERIFY(session.field("program").rfind("viridex/", 0) == 0);
        QCOMPARE(session.events.front().kind, CaptureKind::Open);
        QCOMPARE(session.events.back().kind, CaptureKind::Close);
        std::size_t records = 0;
        bool asked = false;
        // Looks for both sides of the download: the request that was sent, and one received line
        // for each stored record.
        for (const CaptureEvent& e : session.events) {
            if (e.kind == CaptureKind::Sent && e.data.rfind("record;s;from;", 0) == 0) asked = true;
            if (e.kind == CaptureKind::Received && e.data.rfind("RECORD;20", 0) == 0) ++records;
        }
        QVERIFY(asked);
        QCOMPARE(records, kHistory);
        // One prompt in the whole run, the question on closing, so the capture itself raised no
        // message.
        QCOMPARE(answers.ids(), std::vector<int>{10117});
    }

    void aFileTheCaptureMayNotUseIsToldAndTheProgramGoesOn() {
        CapturedRun run("viridex.log");  // the trace log's name
        // Answers are used in order: Ok for the message about the file, then Yes for closing in
        // manual mode.
        ScopedPrompts answers({AnswerOk, AnswerYes});
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.downloaded(); }, 15000));
        QCOMPARE(answers.ids().front(), text_id::kCaptureDataFolderFile);
        QVERIFY(closeMainWindow(run.app->mainFrame()));
        run.app.reset();
        // The refused name was not created as a capture either.
        QVERIFY(!run.data.exists("viridex.log"));
    }
};

VRX_SHELL_SUITE(CaptureWindowTest);

}  // namespace vrx::test

#include "capture_window_test.moc"
