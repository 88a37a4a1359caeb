// The graph windows driven as a user drives them, on the offscreen platform: the graph type dialog,
// a graph script started for real with its arguments, and the built-in chart's curves and axes.
#include <QApplication>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <fstream>

#include "export/graph_launch.h"
#include "export/graph_xml.h"
#include "graph_fixture.h"
#include "platform/settings.h"
#include "platform/safe_file.h"
#include "test_support.h"
#include "ui/CChartView.h"
#include "ui/CGraphTypeDlg.h"
#include "ui/QtProgramStarter.h"

using namespace vrx;
using vrx::test::at;
using vrx::test::GraphProject;

namespace {

// Three sensors: two in "C", one in "%".
void threeSensors(GraphProject& p) {
    p.sensor(0, "T1", "C", 1);
    p.sensor(1, "H1", "%", 0);
    p.sensor(2, "T2", "C", 2);
}

void addPoints(GraphProject& p, int first, int count, int minutesApart) {
    for (int i = first; i < first + count; ++i) {
        const int minutes = i * minutesApart;
        DataRecord& r = p.record(at(2026, 3, 1 + minutes / 1440, minutes / 60 % 24, minutes % 60));
        GraphProject::slot(r, 0, 20.0 + (i % 7), 1);
        GraphProject::slot(r, 1, 50.0 + (i % 3), 0);
        GraphProject::slot(r, 2, 10.0 - (i % 5), 2);
    }
}

}  // namespace

class ChartTest : public QObject {
    Q_OBJECT
private slots:
    void typeDialogOpensWithTheStoredTypeAndDrawsTheChosenOne() {
        ui::CGraphTypeDlg dialog(3);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose Graph Type"));
        QCOMPARE(dialog.list()->count(), 2);
        QCOMPARE(dialog.list()->item(0)->text(), QStringLiteral("Original"));
        QCOMPARE(dialog.list()->item(1)->text(), QStringLiteral("EMA"));
        QVERIFY(!dialog.list()->item(0)->icon().isNull());
        QCOMPARE(dialog.list()->currentRow(), 1);
        QCOMPARE(dialog.list()->selectedItems().size(), 1);
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.list()));
        QCOMPARE(dialog.text()->text(), QStringLiteral("Exponential moving average"));

        // The user clicks the other icon and Draw.
        const QRect first = dialog.list()->visualItemRect(dialog.list()->item(0));
        QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(dialog.text()->text(), QStringLiteral("Original values"));
        QCOMPARE(dialog.drawButton()->text(), QStringLiteral("Draw"));
        dialog.drawButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), 0);

        ui::CGraphTypeDlg stored0(0);
        QCOMPARE(stored0.choice(), 0);
        QCOMPARE(stored0.text()->text(), QStringLiteral("Original values"));
    }

    // The script is run directly: every argument arrives whole, and nothing in the names is
    // taken for a command.
    void automaticRunStartsTheScriptWithTheFileAndUpdate() {
        GraphProject p("Beans $(touch pwned); x");
        p.sensor(0, "T1", "C", 1);
        GraphProject::slot(p.record(at(2026, 3, 1, 12, 0)), 0, 1.0, 1);
        QDir(QString::fromStdString(p.data.path())).mkdir(QStringLiteral("my scripts"));
        const std::string script = p.data.file("my scripts/record args");
        {
            std::ofstream out(script);
            out << "#!/bin/sh\n"
                   "d=$(dirname \"$0\")\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args.txt\"\n";
        }
        QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Settings settings(p.data.file("viridex.ini"));
        settings.WriteInt(kGraphSection, kGraphUpdateKey, 1);
        settings.WriteString(kGraphSection, kGraphScriptKey, script);

        ui::QtProgramStarter starter;
        test::ScopedPrompts prompts;
        QCOMPARE(RunGraph(p.doc, settings, false, starter, prompts), int(RunGraphStarted));
        const QString args = QString::fromStdString(p.data.file("my scripts/args.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(args), 10000);
        std::string text;
        QVERIFY(readFile(args.toStdString(), text));
        QCOMPARE(text, p.data.file("Beans $(touch pwned); x-ag.xml") + "\nupdate\n");
        QVERIFY(!QFile::exists(QStringLiteral("pwned")) && !QFile::exists(QString::fromStdString(p.data.file("pwned"))));
        QVERIFY(prompts.ids().empty());

        // A script that cannot be started is told.
        settings.WriteString(kGraphSection, kGraphScriptKey, p.data.file("no such script"));
        QCOMPARE(RunGraph(p.doc, settings, false, starter, prompts), int(RunGraphNotStarted));
        QCOMPARE(prompts.ids(), std::vector<int>{kCannotExecuteGraphText});
    }

    void chartShowsTheCurvesOnOneAxisPerUnit() {
        GraphProject p;
        threeSensors(p);
        addPoints(p, 0, 3, 10);
        ui::CChartView view(p.doc, GraphOriginal);
        view.resize(800, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const auto& series = view.curveSeries();
        QCOMPARE(int(series.size()), 3);
        QCOMPARE(series[0]->name(), QStringLiteral("Test sensor-T1, C"));
        QCOMPARE(series[1]->name(), QStringLiteral("Test sensor-H1, %"));
        // The graph file's colours: keys 57, 58, 59 are green, olive, magenta.
        QCOMPARE(series[0]->pen().color(), QColor(0, 128, 0));
        QCOMPARE(series[1]->pen().color(), QColor(128, 128, 0));
        QCOMPARE(series[2]->pen().color(), QColor(255, 0, 255));

        const auto& axes = view.valueAxes();
        QCOMPARE(int(axes.size()), 2);
        QCOMPARE(axes[0]->titleText(), QStringLiteral("C"));
        QCOMPARE(axes[1]->titleText(), QStringLiteral("%"));
        auto attachedTo = [](QLineSeries* s, QValueAxis* a) { return s->attachedAxes().contains(a); };
        QVERIFY(attachedTo(series[0], axes[0]) && attachedTo(series[2], axes[0]) && attachedTo(series[1], axes[1]));
        QVERIFY(!attachedTo(series[1], axes[0]));
        // The "C" axis takes the graph file's range: lowest 8.0, highest 22.0.
        QCOMPARE(axes[0]->min(), 8.0);
        QCOMPARE(axes[0]->max(), 22.0);

        // Wall-clock times as they stand.
        QCOMPARE(view.timeAxis()->min().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2026-03-01 00:00"));
        QCOMPARE(view.timeAxis()->max().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2026-03-01 00:20"));
        QCOMPARE(series[0]->count(), 3);
        QCOMPARE(series[0]->at(1).y(), 21.0);
    }

    void chartDrawsTheChosenTypeAndFollowsDownloads() {
        GraphProject p;
        threeSensors(p);
        addPoints(p, 0, 2, 10);
        ui::CChartView view(p.doc, GraphEma);
        // 20 then 21 ten minutes later: 20 + 1 x 0.7165.
        QVERIFY(std::fabs(view.curveSeries()[0]->at(1).y() - (20.0 + emaWeight(600))) < 1e-9);
        view.setGraphType(GraphOriginal);
        QCOMPARE(view.curveSeries()[0]->at(1).y(), 21.0);

        addPoints(p, 2, 2, 10);
        view.OnUpdate(HintStatus);  // live values change no curve
        QCOMPARE(view.curveSeries()[0]->count(), 2);
        view.OnUpdate(HintRecords);
        QCOMPARE(view.curveSeries()[0]->count(), 4);
        QCOMPARE(view.timeAxis()->max().toString(QStringLiteral("HH:mm")), QStringLiteral("00:30"));
    }

    void chartKeepsABoundedNumberOfPointsWithTheExtremes() {
        GraphProject p;
        threeSensors(p);
        addPoints(p, 0, 20000, 1);
        // One spike in the middle must survive the reduction.
        GraphProject::slot(p.doc.records[12345], 0, 99.5, 1);
        ui::CChartView view(p.doc, GraphOriginal);
        for (QLineSeries* s : view.curveSeries()) QVERIFY(s->count() <= 2 * ui::CChartView::kSpans);
        const QList<QPointF> points = view.curveSeries()[0]->points();
        QVERIFY(std::any_of(points.begin(), points.end(), [](const QPointF& q) { return q.y() == 99.5; }));
        QVERIFY(std::is_sorted(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
    }

    void legendSwitchesCurvesAndTheViewZooms() {
        GraphProject p;
        threeSensors(p);
        addPoints(p, 0, 50, 10);
        ui::CChartView view(p.doc, GraphOriginal);
        view.resize(800, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QList<QLegendMarker*> markers = view.chart()->legend()->markers(view.curveSeries()[1]);
        QCOMPARE(markers.size(), 1);
        emit markers[0]->clicked();
        QVERIFY(!view.curveSeries()[1]->isVisible());
        QVERIFY(markers[0]->isVisible());
        QVERIFY(view.curveSeries()[0]->isVisible());
        emit markers[0]->clicked();
        QVERIFY(view.curveSeries()[1]->isVisible());

        const qint64 span = view.timeAxis()->min().msecsTo(view.timeAxis()->max());
        const QPointF centre = view.rect().center();
        QWheelEvent wheel(centre, view.mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        const qint64 zoomed = view.timeAxis()->min().msecsTo(view.timeAxis()->max());
        QVERIFY2(zoomed < span, "the wheel zooms in");
        const QDateTime left = view.timeAxis()->min();
        QTest::keyClick(&view, Qt::Key_Right);
        QVERIFY2(view.timeAxis()->min() > left, "the arrow keys pan");
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.timeAxis()->min().msecsTo(view.timeAxis()->max()), span);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vrx::test::installRunUserLocale();
    vrx::test::ScopedDataDir runData;
    ChartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "chart_test.moc"
