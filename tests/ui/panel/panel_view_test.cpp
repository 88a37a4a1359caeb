// The control panel window on the offscreen platform: its layout, and its buttons driving the
// simulated instrument in-process through the real connection core.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "connection/connection.h"
#include "connection/headless_surface.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "project/database_lookup.h"
#include "platform/settings.h"
#include "project/document.h"
#include "project/value_texts.h"
#include "records/record_cells.h"
#include "records/slot_roles.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "line_tap.h"
#include "test_support.h"
#include "ui/CMnemoView.h"
#include "ui/CMainFrame.h"
#include "ui/CMnemoViewParts.h"
#include "ui/CViridexApp.h"

using namespace vrx;
using vrx::ui::CMnemoView;
using vrx::CmdCurrentValues;

namespace {

// The main window as far as the panel sees it: refreshes and view updates go to the panel.
class PanelFrame final : public FrameServices {
public:
    // Both calls lead to the one view. The frame exists before the view does, so until Rig sets
    // the pointer a refresh from the connection is simply dropped.
    void RefreshControlPanel() override {
        if (view) view->RebuildRows(true, false);
    }
    void UpdateAllViews(int hint) override {
        if (view) view->OnUpdate(hint);
    }
    bool IsControlPanelActive() override { return true; }
    // Borrowed, not owned: Rig sets it once the view is built and clears it before the view is
    // destroyed.
    CMnemoView* view = nullptr;
};

// The instrument most tests here start from. A test that needs another condition copies these
// options and changes one, as the alarm test does with analyzerOff.
sim::InstrumentOptions quickInstrument() {
    sim::InstrumentOptions o;
    o.initSeconds = 0;  // straight into manual mode
    o.interval = 600;
    return o;
}

// One instrument on the line, the connection core over it and the panel on the document.
struct Rig {
    // Members are built in the order they are declared, not in the order of this list. The
    // connection keeps to that order: the document, the frame and the databases it is given are
    // declared above it and exist by then. The body runs last, so the panel is created over a
    // finished connection.
    explicit Rig(sim::InstrumentOptions options = quickInstrument())
        : modem({options}),
          endpoint(modem, {}),
          device(std::make_unique<sim::SimSerialDevice>(endpoint)),
          connection(doc, ConnectionSeams{.clock = clock.fake,
                                          .prompts = prompts,
                                          .frame = frame,
                                          .device = device,
                                          .sensors = sensors,
                                          .chambers = chambers,
                                          .devices = devices,
                                          .choiceSurface = [this] {
                                              // Answers a synchronization question in the
                                              // instrument's favour without a window, so connect()
                                              // needs nobody to press a button.
                                              return SurfaceFor(clock.fake, SyncPreference::Instrument);
                                          }}) {
        // The project carries the name the simulated instrument has, "Field 1", so the two sides
        // do not differ in it. It gets its path first because save() writes to that path.
        doc.setPath(*CProjectDoc::projectPath(dataDir(), "Field 1"));
        doc.save();
        // A pressed button comes back through this callback as its kind, and the core's answer is
        // returned to the panel. Capturing this means that a Rig must stay where it was built.
        view = std::make_unique<CMnemoView>(doc, &settings, [this](int kind) { return connection.PanelAction(kind); });
        frame.view = view.get();
    }
    // The view is declared last and so is destroyed first. Clearing the pointer here keeps a frame
    // call made while the other members go down from reaching a deleted view.
    ~Rig() { frame.view = nullptr; }

    // One turn of the program's timer without waiting: the core does its work, then the fake clock
    // moves on by the period the core asks for after that work. Reading the period after Tick
    // matters, since a tick may change it.
    void tick() {
        connection.Tick();
        clock.fake.Advance(connection.TimerPeriodMs());
    }
    // Ticks until the link is up, the projects are synchronized and no poll is under way. All
    // three are needed: a test that pressed a button during a poll would find other lines on the
    // tap. Gives up with false after 30 ticks.
    bool connect() {
        connection.ConnectDevice();
        for (int i = 0; i < 30; ++i) {
            tick();
            if (doc.connection().online && doc.connection().synchronized &&
                doc.connection().pollState == PollState::Idle)
                return true;
        }
        return false;
    }
    // The next status lines, as the loop asks for them while the panel is active.
    void statusLines(int count = 2) {
        // Two ticks by default: one may only send the request, with the answer taken in on the
        // next.
        for (int i = 0; i < count; ++i) tick();
    }
    // Button ids run on from kFirstPanelButton in the order of their kinds, so kind must be
    // between 0 and kPanelButtons - 1. The cast is not checked.
    QAbstractButton* button(int kind) const {
        return static_cast<QAbstractButton*>(view->control(kFirstPanelButton + kind));
    }
    // Clicks a button; the first line written after it other than the status request it begins with.
    std::string click(int kind) {
        // Empties the tap, so that what is read after the click was written because of it.
        device.TakeLines();
        QTest::mouseClick(button(kind), Qt::LeftButton);
        for (const std::string& line : device.TakeLines())
            if (!line.starts_with("data;")) return line;
        // An empty string means the click sent no command, which then fails the caller's
        // comparison and shows as such.
        return {};
    }
    // Column 1 holds the value, column 0 its description. The tests read row 0 for the link, row 1
    // for the mode and row 3 for the chamber.
    QString statusText(int row) const { return view->statusList()->item(row, 1)->text(); }

    // Must stay the first member: the initializers of the databases and the document below ask for
    // dataPath() and dataDir(), which have to mean this test's folder by then.
    test::ScopedDataDir data;
    test::ScopedFakeClock clock{1781474400};  // 2026-06-14 22:00 UTC
    test::ScopedPrompts prompts;
    sim::RadioModem modem;
    sim::Endpoint endpoint;
    // Wraps the simulated serial device and keeps the lines written to it until TakeLines()
    // collects them.
    test::LineTap device;
    CSensorsDb sensors{dataPath(kSensorsFileName)};
    CChambersDb chambers{dataPath(kChambersFileName)};
    std::vector<NetDevice> devices;
    PanelFrame frame;
    // Declared above the connection and the view because both work on it and must be destroyed
    // before it.
    CProjectDoc doc{nullptr, ProjectHome{dataDir(), &vrx::settings()}};
    Settings settings{data.file("viridex.ini")};
    CConnection connection;
    // Last, so that it is destroyed first, while the document, the settings and the connection
    // behind its callback are still there.
    std::unique_ptr<CMnemoView> view;
};

// The state word of a "ch" command. A state that is neither open nor closed is sent as OFF.
const char* stateWord(int state) { return state == ChamberOpen ? "OPEN" : state == ChamberClose ? "CLOSE" : "OFF"; }

}  // namespace

class PanelViewTest : public QObject {
    Q_OBJECT

private slots:
    // Checks positions against the measured list widths instead of fixed numbers, because the
    // fonts of the machine decide how wide the lists become. The view has no settings and an empty
    // callback, as no width is kept and no button pressed here.
    void layoutIsCentredAndScrolls() {
        test::ScopedDataDir data;
        CProjectDoc doc;
        CMnemoView view(doc, nullptr, {});
        view.resize(1000, 600);
        // Shown before anything is measured: a child of a hidden window reports itself as not
        // visible, and the visibility checks below would then prove nothing.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The lists fit their texts: as large as the layout's at least, the left ones one width,
        // the values list beside them, the layout as large as they make it.
        const int left = view.statusList()->width(), values = view.valuesList()->width();
        // These are the smallest widths; a wider font may only make them larger.
        QVERIFY(left >= 300 && values >= 400);
        QCOMPARE(view.alarmList()->width(), left);
        // What the left lists need beyond 300 pixels moves everything to their right by the same
        // amount. With left at 330, shift is 30 and the values list starts at 370 instead of 340.
        const int shift = left - 300;
        // With both lists at their smallest this is 340 + 0 + 400 + 20 = 760 wide. The height does
        // not depend on the texts.
        QCOMPARE(view.layoutSize(), QSize(340 + shift + values + 20, 438));
        // For a layout of 760 by 438 in a view of 1000 by 600, the origin is ((1000 - 760) / 2,
        // (600 - 438) / 2) = (120, 81).
        const QPoint origin((1000 - view.layoutSize().width()) / 2, 81);
        QCOMPARE(view.layoutOrigin(), origin);

        struct Place {
            int id, x, y, width, height;
        };
        // Positions are relative to the layout's origin. Only the values list and its caption
        // (5400, 5503) carry the shift; the captions over the lists are two pixels narrower than
        // their list.
        const Place places[] = {
            {5000, 230, 40, 16, 16},  {5001, 230, 70, 16, 16},  {5002, 230, 144, 16, 16}, {5003, 230, 185, 16, 16},
            {5100, 73, 33, 51, 33},   {5101, 127, 33, 51, 33},  {5102, 73, 72, 51, 33},   {5103, 127, 72, 51, 33},
            {5104, 179, 180, 30, 30}, {5105, 265, 180, 30, 30}, {5106, 38, 180, 30, 30},  {5107, 120, 140, 30, 30},
            {5108, 124, 170, 30, 30}, {5109, 124, 64, 3, 38},   {5110, 124, 102, 3, 38},  {5500, 251, 40, 67, 16},
            {5501, 251, 70, 67, 16},  {5502, 251, 144, 67, 16}, {5503, 340 + shift, 4, values - 2, 14},
            {5504, 20, 284, left - 2, 14}, {5505, 20, 4, left - 2, 14}, {5506, 97, 31, 10, 12},   {5507, 143, 31, 10, 12},
            {5508, 97, 70, 10, 12},  {5509, 143, 70, 10, 12},  {5510, 20, 220, left - 2, 14}, {5400, 340 + shift, 20, values, 398},
            {5401, 20, 300, left, 118}, {5402, 20, 236, left, 44},
        };
        for (const Place& p : places) {
            QWidget* control = view.control(p.id);
            // Checked first since the next line dereferences it; the message gives the id, which
            // the loop would otherwise hide.
            QVERIFY2(control, qPrintable(QString::number(p.id)));
            // With the origin at (120, 81), button 5000 at (230, 40) in the table is expected at
            // (350, 121).
            QCOMPARE(control->geometry(), QRect(origin + QPoint(p.x, p.y), QSize(p.width, p.height)));
        }
        QCOMPARE(static_cast<QLabel*>(view.control(5505))->text(), QStringLiteral("Leaf Chambers Control"));
        QCOMPARE(static_cast<QLabel*>(view.control(5503))->text(), QStringLiteral("Current values"));
        QCOMPARE(view.valuesList()->horizontalHeaderItem(0)->text(), QStringLiteral("Description"));
        QVERIFY(view.valuesList()->columnWidth(0) >= 170);
        QCOMPARE(view.statusList()->rowCount(), 7);
        QCOMPARE(view.statusList()->item(0, 1)->text(), QStringLiteral("OFF-LINE"));
        // With no alarm, both the list and its caption 5510 are hidden, not just empty.
        QVERIFY(!view.alarmList()->isVisible());
        QVERIFY(!view.control(5510)->isVisible());
        // Without a connection there is nothing a button could drive, so each of them is disabled.
        for (int kind = 0; kind < kPanelButtons; ++kind)
            QVERIFY(!view.control(kFirstPanelButton + kind)->isEnabled());

        // Smaller than the layout: the layout stays at the top left and the view scrolls over it.
        view.resize(500, 300);
        // Retried because the new layout may come with a later event. Centring alone would give
        // (500 - 760) / 2 = -130, which would put the left edge out of reach of the scroll bars,
        // so the origin stops at 0.
        QTRY_COMPARE(view.layoutOrigin(), QPoint(0, 0));
        QCOMPARE(view.control(5400)->pos(), QPoint(340 + shift, 20));
        QVERIFY(view.horizontalScrollBar()->maximum() > 0);
        QVERIFY(view.verticalScrollBar()->maximum() > 0);
    }

    // Long sensor titles and units: every list's columns fit their texts, the lists and the layout
    // grow for them, and a width the user drags stays as it is, also after a restart.
    void listsFitTheirTextsUntilTheUserSetsAWidth() {
        test::ScopedDataDir data;
        CSensorsDb sensors;
        CChambersDb chambers;
        QVERIFY(sensors.LoadFile(std::string(VIRIDEX_SAMPLE_DATA) + "/sensors.dat"));
        QVERIFY(chambers.LoadFile(std::string(VIRIDEX_SAMPLE_DATA) + "/chambers.xcfg"));
        // Turns the type and slot ids set below into the titles and units of the sample databases.
        // The document keeps a pointer to it, so it is declared before the document.
        DatabaseLookup lookup(sensors, chambers);
        CProjectDoc doc(&lookup);
        setField(doc.params.chamberType[0], "LC-4 Broad");
        setField(doc.params.slotId[0], "RTH/SMTE/VWC Mineral");
        setField(doc.params.slotId[1], "RTH/R PAR");
        setField(doc.params.slotId[2], "TEMP DIFF");
        doc.setPath(*CProjectDoc::projectPath(dataDir(), "Long titles"));
        doc.status.lastMode = ModeManual;  // the inputs are shown live in manual mode
        Settings settings(data.file("viridex.ini"));

        // Returns an empty string if each text fits its column, otherwise the first one that does
        // not and the column's width. A text 100 pixels wide with a frame margin of 3 needs 106.
        // Cells without an item are skipped.
        auto fits = [](QTableWidget* list) {
            const int margin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
            for (int r = 0; r < list->rowCount(); ++r)
                for (int c = 0; c < list->columnCount(); ++c)
                    if (const QTableWidgetItem* cell = list->item(r, c))
                        if (list->fontMetrics().horizontalAdvance(cell->text()) + margin > list->columnWidth(c))
                            return QStringLiteral("\"%1\" in %2 px").arg(cell->text()).arg(list->columnWidth(c));
            return QString();
        };
        // Outside the block, because the width is compared again after the first view is gone.
        int dragged = 0;
        {
            // Lives only in this block: the settings are read after its end, as they would be at
            // the next start of the program.
            CMnemoView view(doc, &settings, {});
            view.resize(1200, 700);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            view.RebuildRows(true, false);
            QTableWidget* values = view.valuesList();
            QVERIFY(values->rowCount() >= 4);
            // Proves that the long title really reached the list. Without it the fitting checks
            // could pass on short texts alone.
            bool longTitle = false;
            for (int r = 0; r < values->rowCount(); ++r)
                longTitle |= values->item(r, 0)->text().startsWith(QStringLiteral("Soil moisture, mineral soil"));
            QVERIFY(longTitle);
            // Comparing with an empty string instead of testing a flag makes a failure print the
            // text that was cut.
            for (QTableWidget* list : {values, view.statusList(), view.alarmList()}) QCOMPARE(fits(list), QString());
            QVERIFY(values->width() > 400);
            QVERIFY(view.layoutSize().width() > CMnemoView::kLayoutWidth);
            // A maximum of 0 means that the list has nothing to scroll to sideways.
            QVERIFY2(values->horizontalScrollBar()->maximum() == 0, "no column hides behind a scroll bar");
            // The layout is centred whole: nothing sticks out on the right.
            QVERIFY(view.control(5400)->geometry().right() < view.widget()->width());

            // The user narrows the description: it stays so, whatever the rows say.
            dragged = values->columnWidth(0) - 60;
            // Stands for the user's drag: the header reports a section resized this way just as
            // one moved with the mouse. The width is 60 pixels below the fitted one, so fitting
            // the column again would be noticed.
            values->horizontalHeader()->resizeSection(0, dragged);
            // A rebuild is what fits the columns, so it is the step that could undo the user's
            // width. The events are run as well in case a change is still queued.
            view.RebuildRows(true, false);
            QApplication::processEvents();
            QCOMPARE(values->columnWidth(0), dragged);
        }
        // The default of -1 can't be a real width, so it tells a stored value from an absent one
        // here and in the next line.
        QCOMPARE(settings.GetInt("MnemoList1", "ColWidth0", -1), dragged);
        QCOMPARE(settings.GetInt("MnemoList1", "ColWidth1", -1), -1);  // fitted, not the user's: not stored
        // A second view on the same settings takes the place of a restart. It must take the width
        // from them, as it never saw the drag.
        CMnemoView again(doc, &settings, {});
        again.RebuildRows(true, false);
        QCOMPARE(again.valuesList()->columnWidth(0), dragged);
    }

    void stripsAreDrawn() {
        // Every strip renders from the built-in art; frames outside a strip are empty.
        const struct {
            // The resource path, the size of one frame in pixels and the number of frames expected
            // in the strip.
            const char* path;
            QSize frame;
            int frames;
        } strips[] = {{":/art/panel/background.svg", {340, 240}, 1}, {":/art/panel/chamber_a.svg", {51, 33}, 4},
                      {":/art/panel/chamber_b.svg", {51, 33}, 4},    {":/art/panel/lamps.svg", {30, 30}, 10},
                      {":/art/panel/air_line.svg", {3, 38}, 3},      {":/art/panel/button.svg", {16, 16}, 4}};
        for (const auto& s : strips) {
            ui::PanelStrip strip(QString::fromLatin1(s.path), s.frame, s.frames);
            QVERIFY2(!strip.isNull(), s.path);
            for (int f = 0; f < s.frames; ++f) {
                // At a scale of 1.0 the picture has as many pixels as the frame's nominal size,
                // which the next line relies on.
                const QImage image = strip.frame(f, 1.0).toImage();
                QCOMPARE(image.size(), s.frame);
                // A frame that loads but holds only transparent pixels would look like no control
                // at all, so one pixel with some opacity is searched for. Both loops stop at the
                // first.
                bool drawn = false;
                for (int y = 0; y < image.height() && !drawn; ++y)
                    for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
                QVERIFY2(drawn, qPrintable(QStringLiteral("%1 frame %2").arg(s.path).arg(f)));
            }
            // Frames count from 0, so the index s.frames is one past the last: the ten lamps are 0
            // to 9, and 10 gives a null picture.
            QVERIFY(strip.frame(s.frames, 1.0).isNull());
        }
        // A lamp looks different on and off.
        ui::PanelStrip lamps(QStringLiteral(":/art/panel/lamps.svg"), {30, 30}, 10);
        // Frames 4 and 5 are the alarm lamp's off and on pictures, the pair the alarm test below
        // reads from control 5106.
        QVERIFY(lamps.frame(4, 1.0).toImage() != lamps.frame(5, 1.0).toImage());
    }

    // The steps build on one another. Four chamber changes end on chamber 1, which the open and
    // close commands then name, and the switch to automatic comes last because it disables the
    // manual buttons.
    void buttonsDriveTheInstrument() {
        Rig rig;
        rig.view->resize(1000, 600);
        rig.view->show();
        QVERIFY(rig.connect());
        rig.statusLines();
        QVERIFY(rig.statusText(0).startsWith(QStringLiteral("ON-LINE")));
        QCOMPARE(rig.statusText(1), QStringLiteral("Manual"));
        for (int kind = 0; kind < kPanelButtons; ++kind) QVERIFY(rig.button(kind)->isEnabled());
        QCOMPARE(static_cast<QLabel*>(rig.view->control(5500))->text(), QStringLiteral("Number"));

        // Switch Chamber walks 1, 2, 3, 4 and back to 1, keeping the chamber's state word.
        for (int step = 0; step < 4; ++step) {
            // Read before the click, as the status lines that follow overwrite it.
            const int active = rig.doc.status.activeChamber;
            // The document counts chambers from 0, the command from 1. With chamber 1 active,
            // active is 0 and the command names (0 + 1) % 4 + 1 = 2; with chamber 4, active is 3
            // and (3 + 1) % 4 + 1 wraps to 1.
            const std::string expected =
                cformat("ch;%d;%s", (active + 1) % kChambers + 1, stateWord(rig.doc.status.chamberState));
            QCOMPARE(rig.click(PanelNextChamber), expected);
            // The click only sends the command. The document learns of the new chamber from the
            // instrument's own status, so this checks the whole way there and back.
            rig.statusLines();
            QCOMPARE(rig.doc.status.activeChamber, (active + 1) % kChambers);
            // Ten characters take in the blank after the number; the state text behind it is left
            // out.
            QCOMPARE(rig.statusText(3).left(10), QStringLiteral("Chamber %1 ").arg((active + 1) % kChambers + 1));
            if (active == 3) QCOMPARE(expected.substr(0, 5), std::string("ch;1;"));
        }

        // Open / Close turns a chamber that is not open to OPEN, and an open one to CLOSE.
        for (int press = 0; press < 3; ++press) {
            // The state changes with each press, so three presses go through both directions
            // whatever the first state was.
            const bool open = rig.doc.status.chamberState == ChamberOpen;
            QCOMPARE(rig.click(PanelOpenClose), std::string(open ? "ch;1;CLOSE" : "ch;1;OPEN"));
            rig.statusLines();
            QCOMPARE(rig.doc.status.chamberState, int(open ? ChamberClose : ChamberOpen));
            // Sixteen characters reach the fourth letter of the state word, which is why CLOSE is
            // compared as CLOS.
            QCOMPARE(rig.statusText(3).left(16), open ? QStringLiteral("Chamber 1 - CLOS") : QStringLiteral("Chamber 1 - OPEN"));
        }

        // Read before the click: the command asks for the opposite of what the pump does now.
        const bool pumpWasOn = flagSet(rig.doc.current, FlagPump);
        QCOMPARE(rig.click(PanelPump), std::string(pumpWasOn ? "power;PUMP;off" : "power;PUMP;on"));

        // The space bar does not press a focused button.
        rig.button(PanelMode)->setFocus();
        // Drops earlier lines, so that an empty tap afterwards shows that the key sent nothing,
        // not even a status request.
        rig.device.TakeLines();
        QTest::keyClick(rig.button(PanelMode), Qt::Key_Space);
        QVERIFY(rig.device.TakeLines().empty());

        // From here the instrument runs by itself, and the rest of the test depends on it.
        QCOMPARE(rig.click(PanelMode), std::string("mode;START"));
        rig.statusLines(3);
        QCOMPARE(rig.statusText(1), QStringLiteral("Automatic"));
        QVERIFY(!rig.button(PanelNextChamber)->isEnabled());
        QVERIFY(!rig.button(PanelPump)->isEnabled());
        // The mode button stays usable, being the way back to manual mode.
        QVERIFY(rig.button(PanelMode)->isEnabled());
        QCOMPARE(static_cast<QLabel*>(rig.view->control(5500))->text(), QString());
        QCOMPARE(static_cast<QLabel*>(rig.view->control(5503))->text(), QStringLiteral("Last downloaded record"));
        // In automatic mode the manual-only buttons send no command even when pressed from the core
        // (only the status request that tells the mode).
        rig.device.TakeLines();
        // Calls the core directly, past the disabled button, to show that the core refuses by
        // itself and does not rely on the panel. The false result is what the panel's callback
        // would get.
        QVERIFY(!rig.connection.PanelAction(PanelNextChamber));
        QCOMPARE(rig.device.TakeLines(), std::vector<std::string>{"data;s"});
    }

    void pollingFollowsTheActiveChild() {
        // The whole program on the simulated line: the current values are asked for only while
        // the panel is the active child.
        test::ScopedDataDir data;
        // The databases and settings must be in the folder before the program starts and reads
        // them. Show=0 keeps the start-up choice away, which nobody would answer here.
        for (const char* name : {"sensors.dat", "chambers.xcfg"})
            std::filesystem::copy_file(std::string(VIRIDEX_SAMPLE_DATA) + "/" + name, data.file(name));
        std::ofstream(data.file("viridex.ini")) << "[StartUp]\nShow=0\n";
        test::ScopedFakeClock clock;
        test::ScopedPrompts answers;
        sim::RadioModem modem{{quickInstrument()}};
        sim::Endpoint endpoint(modem, {});
        auto tap = std::make_unique<test::LineTap>(std::make_unique<sim::SimSerialDevice>(endpoint));
        // The program takes over the tap, so a plain pointer is kept to read the lines. It is
        // valid only as long as the app lives.
        test::LineTap* line = tap.get();
        ui::CViridexApp app(std::move(tap), &clock.fake);
        std::string error;
        QVERIFY(app.InitInstance(error) == ui::CViridexApp::Start::Running);
        ui::CMainFrame* frame = app.mainFrame();
        // Shortens the real timer's period: 1000 ms divided by 50 gives a tick every 20 ms.
        frame->timerDivisor = 50;
        // Runs the event loop while it waits, so the window's timer goes on. The state comes from
        // the frame's link state, not from the document.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const ConnectionState& link = frame->linkState().connection;
                return link.online && link.synchronized && link.pollState == PollState::Idle;
            },
            15000));

        int polls = 0;
        // Adds the status requests since the last call to a running total and returns it. Because
        // each call takes the lines away, the total may grow over several rounds of a wait without
        // counting a line twice.
        auto countPolls = [&] {
            for (const std::string& l : line->TakeLines()) polls += l == "data;s";
            return polls;
        };
        QVERIFY(frame->IsControlPanelActive());
        QVERIFY(QTest::qWaitFor([&] { return countPolls() >= 3; }, 5000));
        CMnemoView* panel = frame->panelView();
        QVERIFY(panel);
        QVERIFY(panel->statusList()->item(0, 1)->text().startsWith(QStringLiteral("ON-LINE")));
        QCOMPARE(panel->statusList()->item(1, 1)->text(), QStringLiteral("Manual"));
        QVERIFY(panel->control(kFirstPanelButton)->isEnabled());
        QVERIFY(frame->CommandEnabled(CmdCurrentValues));

        frame->RunCommand(32783);  // the data table
        QVERIFY(frame->IsDataTableActive());
        QVERIFY2(!frame->CommandEnabled(CmdCurrentValues), "the panel commands follow the panel");
        // Collects requests written before the panel lost its place, then forgets them. The reset
        // has to come second, as the call itself adds to the total.
        countPolls();
        polls = 0;
        QTest::qWait(400);  // some twenty ticks
        QCOMPARE(countPolls(), 0);

        frame->RunCommand(32782);  // the control panel again
        QVERIFY(frame->IsControlPanelActive());
        // The count goes on from the 0 checked above, so two requests prove that polling has
        // started again.
        QVERIFY(QTest::qWaitFor([&] { return countPolls() >= 2; }, 5000));
        // Closing in manual mode asks first; the scripted answer is Yes.
        frame->close();
        // The window closes some time after the request, not within the call, so the test waits
        // for it to disappear.
        QVERIFY(QTest::qWaitFor([&] { return !frame->isVisible(); }, 15000));
        // The last prompt shown has to be the question asked on closing in manual mode.
        QCOMPARE(answers.ids().back(), 10117);
    }

    void alarmOfTheInstrument() {
        // The analyzer switched off: once enough status lines confirm it, the alarm lamp lights
        // and the cause is listed.
        sim::InstrumentOptions options = quickInstrument();
        // The single difference from the usual instrument, so the alarm below can have no other
        // cause among the options.
        options.analyzerOff = true;
        Rig rig(options);
        rig.view->resize(1000, 600);
        rig.view->show();
        QVERIFY(rig.connect());
        auto* alarmLamp = static_cast<ui::StripPicture*>(rig.view->control(5106));
        rig.statusLines(2);
        // Two status lines after connecting the lamp still shows its off frame, so one bad line
        // can't raise an alarm.
        QCOMPARE(alarmLamp->frame(), 4);  // not confirmed yet
        // The test does not fix the exact number of lines needed, only that fourteen more are
        // enough.
        rig.statusLines(14);
        QCOMPARE(alarmLamp->frame(), 5);
        QVERIFY(rig.view->alarmList()->isVisible());
        QVERIFY(rig.view->control(5510)->isVisible());
        QCOMPARE(rig.view->alarmList()->item(0, 0)->text(), QStringLiteral("CO2 Analyzer"));
        QCOMPARE(rig.view->alarmList()->item(0, 1)->text(), QStringLiteral("Off"));
    }

    // Changing the chamber while the last record is on show must refresh the status list but leave
    // the values list untouched. Both lists are watched, so a refresh that reaches the wrong one
    // is caught.
    void statusLineLeavesTheLastRecordAlone() {
        Rig rig;
        rig.view->resize(1000, 600);
        rig.view->show();
        QVERIFY(rig.connect());
        // Put straight into the document, ending in a carriage return like a line from the
        // instrument, so no download is needed.
        QVERIFY(rig.doc.AddData("2026-06-14 21:50:00;S1;1.5;F:PUMP;1\r").stored());
        QVERIFY(rig.view->OnCommand(CmdLastRecord));
        QTableWidget* values = rig.view->valuesList();
        const QString time = values->item(0, 1)->text();
        QVERIFY(!time.isEmpty());
        // The item itself is remembered too: a rebuilt row with the same text would be a different
        // object.
        QTableWidgetItem* const timeItem = values->item(0, 1);

        // The spies start after the switch to the last record, since that switch changes the list
        // itself.
        QSignalSpy valuesChanged(values->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy statusChanged(rig.view->statusList()->model(), &QAbstractItemModel::dataChanged);
        QCOMPARE(rig.click(PanelNextChamber).substr(0, 5), std::string("ch;2;"));
        rig.statusLines();
        QCOMPARE(valuesChanged.count(), 0);
        // The counterpart of the zero above: the status did arrive and was shown, so the values
        // list was not left alone for want of news.
        QVERIFY(statusChanged.count() > 0);
        QCOMPARE(values->item(0, 1), timeItem);
        QCOMPARE(values->item(0, 1)->text(), time);
        QCOMPARE(rig.view->statusList()->item(3, 1)->text().left(10), QStringLiteral("Chamber 2 "));
        auto* chamber2 = static_cast<ui::StripPicture*>(rig.view->control(5101));
        // Index 1 is chamber 2. The expected frame is taken from the view's model, so the check is
        // that the picture on screen follows the model.
        QCOMPARE(chamber2->frame(), rig.view->model().picture().chamberFrame[1]);

        // Back to current values: the live time with seconds.
        QVERIFY(rig.view->OnCommand(CmdCurrentValues));
        QCOMPARE(values->item(0, 1)->text(), QString::fromStdString(timeText(rig.doc.current.time, false)));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vrx::test::installRunUserLocale();
    // A data folder for the whole run, for tests that open none of their own, such as
    // stripsAreDrawn.
    vrx::test::ScopedDataDir runData;
    PanelViewTest test;
    // The result is 0 only if no test failed, and it becomes the exit code that a test runner
    // reads.
    return QTest::qExec(&test, argc, argv);
}

#include "panel_view_test.moc"
