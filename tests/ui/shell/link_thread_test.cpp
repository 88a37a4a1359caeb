// The link thread on its own, over the connection core and the simulated line: the order in which
// it carries out what the window gives it, the document it lets go of only while it waits, and a
// stop that refuses what the step still asks of the window.
#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "connection/connection.h"
#include "platform/data_dir.h"
#include "project/document.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "shell_fixture.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "ui/link_thread.h"

namespace vrx::test {
namespace {

// The link thread over a connection to the simulated instrument (the port stays closed: the ticks
// do nothing), with the window's side counted.
struct LinkRig {
    LinkRig()
        : endpoint(modem, {}),
          device(endpoint),
          link(doc, clock.fake, device, answers, frame),
          connection(doc, ConnectionSeams{.clock = link.clock(),
                                          .prompts = link.prompts(),
                                          .frame = link.frame(),
                                          .device = link.device(),
                                          .sensors = sensors,
                                          .chambers = chambers,
                                          .devices = devices}) {
        link.onPublished = [this](const ui::LinkSnapshot&) { ++published; };
        link.Start(connection);
    }
    ~LinkRig() { link.Stop(); }

    ScopedDataDir data;
    ScopedFakeClock clock;
    ScopedPrompts answers;
    CProjectDoc doc;
    sim::RadioModem modem{{sim::InstrumentOptions{}}};
    sim::Endpoint endpoint;
    sim::SimSerialDevice device;
    FrameServices frame;
    CSensorsDb sensors{dataPath(kSensorsFileName)};
    CChambersDb chambers{dataPath(kChambersFileName)};
    std::vector<NetDevice> devices;
    ui::LinkThread link;
    CConnection connection;
    int published = 0;  // snapshots the window got
};

}  // namespace

class LinkThreadTest : public QObject {
    Q_OBJECT
private slots:
    void commandsRunInTheOrderGivenAndTicksDoNotPileUp() {
        LinkRig rig;
        std::vector<int> ran;  // written on the link thread, read once it is idle
        bool released = false;
        // The first command holds the link thread until the test lets it go, as a long step would.
        rig.link.Request(1, [&](CConnection&) {
            ran.push_back(1);
            rig.link.WaitUntil([&] { return released; }, 10000);
        });
        QVERIFY(waitFor([&] { return rig.link.Running() == 1; }));
        rig.link.Tick();
        rig.link.Tick();  // a tick waits already: this one does nothing
        rig.link.Request(2, [&](CConnection&) { ran.push_back(2); });
        rig.link.Tick();
        rig.link.Request(3, [&](CConnection&) { ran.push_back(3); });
        QCOMPARE(rig.link.Queued(), (std::vector<int>{2, 3}));
        QVERIFY(rig.link.Busy());
        rig.link.Wake([&] { released = true; });
        QVERIFY(waitFor([&] { return !rig.link.Busy() && rig.published == 4; }));
        QCOMPARE(ran, (std::vector<int>{1, 2, 3}));
        // The three commands and the one tick, each followed by its snapshot.
        QCoreApplication::processEvents();
        QCOMPARE(rig.published, 4);
        QVERIFY(rig.link.Queued().empty());
    }

    void theDocumentIsLetGoOfOnlyWhileTheLinkThreadWaits() {
        LinkRig rig;
        std::atomic<int> phase{0};
        bool released = false;
        std::promise<void> endWork;
        std::shared_future<void> workMayEnd = endWork.get_future().share();
        rig.link.Request(1, [&](CConnection&) {
            // A wait (here for the test, as for the instrument): the window may have the document.
            phase = 1;
            rig.link.WaitUntil([&] { return released; }, 10000);
            // Working, not waiting: the document is the link thread's.
            phase = 2;
            workMayEnd.wait();
        });
        QVERIFY(waitFor([&] { return phase == 1; }));
        {
            std::unique_lock<TurnLock> window(rig.doc.turn(), std::try_to_lock);
            QVERIFY(window.owns_lock());
        }
        rig.link.Wake([&] { released = true; });
        QVERIFY(waitFor([&] { return phase == 2; }));
        {
            std::unique_lock<TurnLock> window(rig.doc.turn(), std::try_to_lock);
            QVERIFY(!window.owns_lock());
        }
        endWork.set_value();
        QVERIFY(waitFor([&] { return !rig.link.Busy(); }));
        std::unique_lock<TurnLock> window(rig.doc.turn(), std::try_to_lock);
        QVERIFY(window.owns_lock());
    }

    void aStopRefusesWhatTheStepStillAsksOfTheWindow() {
        std::atomic<bool> asking{false};
        std::atomic<bool> shownOnWindow{false};
        std::atomic<int> answer{0};
        std::atomic<bool> called{true};
        {
            LinkRig rig;
            rig.link.Request(1, [&](CConnection&) {
                asking = true;
                called = rig.link.OnWindow([&] { shownOnWindow = true; });
                answer = rig.link.prompts().Show(10117, PromptIcon::Question, PromptButtons::YesNo, "?");
            });
            // The window thread stops the link thread without serving its call: no deadlock, the
            // step goes on with the refusal.
            while (!asking) std::this_thread::yield();
            rig.link.Stop();
            QVERIFY(!called);
            QCOMPARE(int(answer), int(AnswerNo));
            // What was posted before the stop does not run afterwards either.
            QCoreApplication::processEvents();
            QVERIFY(!shownOnWindow);
            QVERIFY(rig.answers.shown().empty());
        }
    }
};

VRX_SHELL_SUITE(LinkThreadTest);

}  // namespace vrx::test

#include "link_thread_test.moc"
