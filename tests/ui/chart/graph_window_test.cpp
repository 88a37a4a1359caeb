// The graph commands of the whole program against the simulated instrument: after a download the
// graph script is run with "update" when GraphPUpdate is set; the graph command opens the graph type
// dialog and then starts plotvine found on the PATH, or opens the built-in chart without it.
#include <QFile>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "connection/connection.h"
#include "export/graph_xml.h"
#include "platform/settings.h"
#include "project/document.h"
#include "shell_fixture.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "ui/CChartView.h"
#include "ui/CGraphTypeDlg.h"
#include "ui/CMainFrame.h"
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

// A program in `folder` that writes its arguments, one a line, to `name`.txt beside itself.
std::string argumentRecorder(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n"
                           "d=$(dirname \"$0\")\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/" << name << ".tmp\" && mv \"$d/"
                        << name << ".tmp\" \"$d/" << name << ".txt\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// PATH for one test (a folder of its own before the system folders), restored afterwards.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& first) : old_(qgetenv("PATH")) {
        qputenv("PATH", (first + ":/usr/bin:/bin").c_str());
    }
    ~ScopedPath() { qputenv("PATH", old_); }

private:
    QByteArray old_;
};

struct SimulatedRun {
    explicit SimulatedRun(const std::string& settings) : endpoint(modem, sim::FaultOptions{}) {
        std::filesystem::remove(data.file("net.xcfg"));
        data.write("viridex.ini", "[StartUp]\nShow=0\n" + settings);
        std::filesystem::create_directory(data.file("bin"));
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
    // As the link thread left the connection after its last tick.
    bool downloaded() const {
        const ui::LinkSnapshot& s = frame()->linkState();
        return s.connection.synchronized && s.records == kHistory;
    }
    std::string bin() const { return data.file("bin"); }

    SampleInstallation data;
    ScopedFakeClock clock;
    sim::RadioModem modem{{wiredInstrument()}};
    sim::Endpoint endpoint;
    std::unique_ptr<CViridexApp> app;
};

// Answers the graph type dialog: the item `row`, then Draw.
void drawWith(int row) {
    whenModal<ui::CGraphTypeDlg>([row](ui::CGraphTypeDlg* dialog) {
        dialog->list()->setCurrentRow(row);
        dialog->drawButton()->click();
    });
}

}  // namespace

class GraphWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }

    void downloadsRunTheGraphScriptWithUpdate() {
        SampleInstallation scripts;
        const std::string script = argumentRecorder(scripts.path(), "after download");
        SimulatedRun run("[Graph]\nGraphPUpdate=1\nGraphScript=" + script + "\n");
        ScopedPath path(run.bin());
        ScopedPrompts answers;
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.downloaded(); }, 15000));
        const std::string recorded = scripts.file("after download.txt");
        QVERIFY(waitFor([&] { return std::filesystem::exists(recorded); }, 10000));
        const std::string xml = run.data.file("Field 1-ag.xml");
        QCOMPARE(readText(recorded), xml + "\nupdate\n");
        // The file handed on is the project's graph file with every downloaded record's time.
        const std::string text = readText(xml);
        QVERIFY(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root>\n", 0) == 0);
        QVERIFY(answers.ids().empty());
    }

    void graphCommandOpensTheChartWithoutTheGraphProgram() {
        SimulatedRun run("");
        ScopedPath path(run.bin());  // no plotvine on it
        ScopedPrompts answers;
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.downloaded(); }, 15000));
        CMainFrame* frame = run.frame();
        QVERIFY(!frame->graphProgramAvailable());
        // The graph command is the data table's: enabled while the table is the active view.
        QVERIFY(!frame->CommandEnabled(CmdExportGraph));
        frame->RunCommand(CmdDataTable);
        QVERIFY(frame->CommandEnabled(CmdExportGraph));
        drawWith(1);
        frame->RunCommand(CmdExportGraph);
        auto* chart = qobject_cast<ui::CChartView*>(frame->chartView());
        QVERIFY(chart);
        QCOMPARE(chart->graphType(), int(GraphEma));
        QCOMPARE(settings().GetInt(kGraphSection, kGraphTypeKey, -1), 1);
        QVERIFY(!chart->curveSeries().empty());
        QVERIFY(frame->CommandChecked(CmdChart));
        // No graph file is written for the chart.
        QVERIFY(!run.data.exists("Field 1-ag.xml"));
    }

    void graphCommandStartsPlotvineFromThePath() {
        SimulatedRun run("");
        argumentRecorder(run.bin(), "plotvine");
        ScopedPath path(run.bin());
        ScopedPrompts answers;
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return run.downloaded(); }, 15000));
        QVERIFY(run.frame()->graphProgramAvailable());
        run.frame()->RunCommand(CmdDataTable);
        drawWith(0);
        run.frame()->RunCommand(CmdExportGraph);
        const std::string recorded = run.bin() + "/plotvine.txt";
        QVERIFY(waitFor([&] { return std::filesystem::exists(recorded); }, 10000));
        QCOMPARE(readText(recorded), run.data.file("Field 1-ag.xml") + "\n");
        QCOMPARE(settings().GetInt(kGraphSection, kGraphTypeKey, -1), 0);
        QVERIFY(run.frame()->chartView() == nullptr);
        QVERIFY(answers.ids().empty());
    }
};

VRX_SHELL_SUITE(GraphWindowTest);

}  // namespace vrx::test

#include "graph_window_test.moc"
