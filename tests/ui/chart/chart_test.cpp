// The graph windows driven as a user drives them, on the offscreen platform: the graph type dialog,
// a graph script started for real with its arguments, and the built-in chart's curves and axes.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <fstream>

#include "export/graph_launch.h"
#include "export/graph_xml.h"
#include "models/chart_choice.h"
#include "graph_fixture.h"
#include "platform/settings.h"
#include "platform/safe_file.h"
#include "platform/text_ids.h"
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
    // The slot numbers 0 to 2 are the ones addPoints fills, and the tests find these curves again
    // by slotKey of the same number.
    p.sensor(0, "T1", "C", 1);
    p.sensor(1, "H1", "%", 0);
    p.sensor(2, "T2", "C", 2);
}

// The window on the screen at this size.
bool shown(ui::CChartView& view, int width, int height) {
    // The size is set before the window is shown, and the wait lets it reach the screen, because
    // tests that map points to pixels need a finished layout.
    view.resize(width, height);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// The names come in the order of curveSeries, so a comparison with this list checks the order of
// the curves as well as which ones are drawn.
QStringList seriesNames(const ui::CChartView& view) {
    QStringList names;
    for (QLineSeries* s : view.curveSeries()) names << s->name();
    return names;
}

// Turns a slot or chamber key into the index that curveItem expects; -1 when the project has no
// such curve.
int curveOf(const ui::CChartView& view, int key) {
    const auto& curves = view.choice().curves();
    for (int i = 0; i < int(curves.size()); ++i)
        if (curves[std::size_t(i)].key == key) return i;
    return -1;
}

// Appends records numbered from `first`, each at its number times `minutesApart` after midnight on
// 1 March, so a second call that starts where the first ended continues the series. The values
// repeat in short cycles: slot 0 runs from 20 to 26, slot 1 from 50 to 52 and slot 2 from 10 down
// to 6.
void addPoints(GraphProject& p, int first, int count, int minutesApart) {
    for (int i = first; i < first + count; ++i) {
        const int minutes = i * minutesApart;
        // Minutes are split into day, hour and minute, and the day is never carried into April, so
        // the last record must stay within March. Record 19999 at one minute apart gives day 14,
        // 21:19.
        DataRecord& r = p.record(at(2026, 3, 1 + minutes / 1440, minutes / 60 % 24, minutes % 60));
        GraphProject::slot(r, 0, 20.0 + (i % 7), 1);
        GraphProject::slot(r, 1, 50.0 + (i % 3), 0);
        GraphProject::slot(r, 2, 10.0 - (i % 5), 2);
    }
}

}  // namespace

// QTest::qExec runs each private slot as a test of its own. A slot builds its own project, dialog
// or view, so none relies on what an earlier one left behind.
class ChartTest : public QObject {
    Q_OBJECT
private slots:
    void typeDialogOpensWithTheStoredTypeAndDrawsTheChosenOne() {
        // The number handed in is a graph type and not a row: 3 opens on row 1 of a list with two
        // entries.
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
        // visualItemRect answers in the viewport's coordinates, so the click has to go to the
        // viewport and not to the list around it.
        QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(dialog.text()->text(), QStringLiteral("Original values"));
        QCOMPARE(dialog.drawButton()->text(), QStringLiteral("Draw"));
        // The dialog was shown rather than run with exec(), so the click returns here and the
        // result can be read at once.
        dialog.drawButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), 0);

        // This one is never shown: the choice and its text must already be right when the
        // constructor is done.
        ui::CGraphTypeDlg stored0(0);
        QCOMPARE(stored0.choice(), 0);
        QCOMPARE(stored0.text()->text(), QStringLiteral("Original values"));
    }

    // The script is run directly: every argument arrives whole, and nothing in the names is
    // taken for a command.
    void automaticRunStartsTheScriptWithTheFileAndUpdate() {
        // A shell reading this name would run the part in $( ) and create a file called pwned, and
        // would split the rest at the semicolon and the spaces.
        GraphProject p("Beans $(touch pwned); x");
        p.sensor(0, "T1", "C", 1);
        GraphProject::slot(p.record(at(2026, 3, 1, 12, 0)), 0, 1.0, 1);
        // The space in the folder's name puts the path of the script itself to the same test as
        // its arguments.
        QDir(QString::fromStdString(p.data.path())).mkdir(QStringLiteral("my scripts"));
        const std::string script = p.data.file("my scripts/record args");
        {
            // The inner scope closes the stream before the script is started: its text must be on
            // the disk by then, and Linux refuses to execute a file that is still open for
            // writing.
            std::ofstream out(script);
            // The script writes one argument per line to args.tmp and then renames it, so args.txt
            // appears only when it is complete. The test reads it as soon as it exists and would
            // otherwise risk half a list.
            out << "#!/bin/sh\n"
                   "d=$(dirname \"$0\")\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args.txt\"\n";
        }
        QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Settings settings(p.data.file("viridex.ini"));
        settings.WriteInt(kGraphSection, kGraphUpdateKey, 1);
        settings.WriteString(kGraphSection, kGraphScriptKey, script);

        ui::QtProgramStarter starter;
        const GraphRunResult started = RunGraph(p.doc, settings, false, starter);
        QCOMPARE(started.outcome, int(RunGraphStarted));
        const QString args = QString::fromStdString(p.data.file("my scripts/args.txt"));
        // RunGraph reports that the script was started, not that it has finished, so its output
        // has to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(args), 10000);
        std::string text;
        QVERIFY(readFile(args.toStdString(), text));
        // The whole file is compared: a name split at a space would give more lines, and a missing
        // update setting would leave out the last one.
        QCOMPARE(text, p.data.file("Beans $(touch pwned); x-ag.xml") + "\nupdate\n");
        // A relative name would land in the working directory of whichever process ran the
        // command, so both the test's own and the data folder are looked at.
        QVERIFY(!QFile::exists(QStringLiteral("pwned")) && !QFile::exists(QString::fromStdString(p.data.file("pwned"))));
        QVERIFY(!started.problem);

        // A script that cannot be started is told.
        settings.WriteString(kGraphSection, kGraphScriptKey, p.data.file("no such script"));
        const GraphRunResult failed = RunGraph(p.doc, settings, false, starter);
        QCOMPARE(failed.outcome, int(RunGraphNotStarted));
        QVERIFY(failed.problem);
        QCOMPARE(failed.problem->id, text_id::kGraphCannotRun);
    }

    // The list holds every curve by chamber and quantity; a project with chambers starts with
    // their assimilation and transpiration; the user's choice is kept in the settings.
    void chartListsTheCurvesAndStartsWithTheChambersOwn() {
        GraphProject p;
        p.chamber(0, "Normal");
        p.chamber(1, "Dark");
        threeSensors(p);
        addPoints(p, 0, 3, 10);
        for (DataRecord& r : p.doc.records) {
            GraphProject::cell(r, 0, ColTranspiration, 1.5, 1);
            for (int q : {ColCo2Ref, ColCo2Lc, ColCo2Lc2, ColCo2Ref2}) GraphProject::cell(r, 1, q, 400, 0);
            GraphProject::cell(r, 1, ColRealAssimilation, 7.5, 1);
        }
        Settings settings(p.data.file("viridex.ini"));
        {
            // This view is gone before the second one is made. The two share only the project and
            // the settings, so the user's ticks can reach the second one only through the
            // settings.
            ui::CChartView view(p.doc, GraphOriginal, &settings);
            QTreeWidget* list = view.curveList();
            QCOMPARE(list->topLevelItemCount(), 3);
            QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Chamber 1 - Normal"));
            QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("Inputs"));
            QCOMPARE(list->topLevelItem(2)->childCount(), 3);
            QCOMPARE(list->topLevelItem(2)->child(1)->text(0), QStringLiteral("Test sensor-H1, %"));
            QStringList checked;
            for (QTreeWidgetItemIterator it(list); *it; ++it)
                if ((*it)->checkState(0) == Qt::Checked) checked << (*it)->text(0);
            // The ticks are collected in tree order but the series follow the curve order, so the
            // same two curves stand the other way round in the next comparison.
            QCOMPARE(checked, (QStringList{QStringLiteral("Real Assimilation 1, \u00B5mol(CO2)/m2*s"),
                                           QStringLiteral("Transpiration 1, mg/m2*s")}));
            // Series in curve order: chamber 1's transpiration comes before the dark chamber's curves.
            QCOMPARE(seriesNames(view), (QStringList{QStringLiteral("Transpiration 1"), QStringLiteral("Real Assimilation 1")}));
            // The two curves have different units, so each needs an axis of its own.
            QCOMPARE(int(view.valueAxes().size()), 2);

            // The user ticks a sensor and unticks the transpiration, as with the mouse.
            view.curveItem(curveOf(view, slotKey(1)))->setCheckState(0, Qt::Checked);
            view.curveItem(curveOf(view, chamberKey(0, ColTranspiration)))->setCheckState(0, Qt::Unchecked);
            QCOMPARE(seriesNames(view), (QStringList{QStringLiteral("Real Assimilation 1"), QStringLiteral("Test sensor-H1, %")}));
        }
        ui::CChartView again(p.doc, GraphOriginal, &settings);
        QCOMPARE(seriesNames(again), (QStringList{QStringLiteral("Real Assimilation 1"), QStringLiteral("Test sensor-H1, %")}));
    }

    void chartShowsTheCurvesOnOneAxisPerUnit() {
        GraphProject p;
        threeSensors(p);
        p.sensor(3, "T3", "\xB0" "C", 1);  // "°C" means "C"
        p.sensor(4, "P1", "kPa", 1);
        p.sensor(5, "W1", "V", 1);
        // Only slots 0 to 2 get values here and slot 3 in the next line. P1 and W1 stay without
        // any, which shows further down that a ticked curve claims an axis even with no point to
        // draw.
        addPoints(p, 0, 3, 10);
        for (DataRecord& r : p.doc.records) GraphProject::slot(r, 3, 15.0, 1);
        ui::CChartView view(p.doc, GraphOriginal);
        QVERIFY(shown(view, 900, 500));
        QCOMPARE(seriesNames(view), QStringList{QStringLiteral("Test sensor-T1, C")});  // no chambers: the first curve
        // The first curve is ticked already, so these three make four series, in curve order T1,
        // H1, T2, T3.
        for (int s : {1, 2, 3}) view.curveItem(curveOf(view, slotKey(s)))->setCheckState(0, Qt::Checked);

        const auto& series = view.curveSeries();
        QCOMPARE(int(series.size()), 4);
        const auto& axes = view.valueAxes();
        QCOMPARE(int(axes.size()), 2);
        QCOMPARE(axes[0]->titleText(), QStringLiteral("\u00B0C"));
        QCOMPARE(axes[1]->titleText(), QStringLiteral("%"));
        auto attachedTo = [](QLineSeries* s, QValueAxis* a) { return s->attachedAxes().contains(a); };
        QVERIFY(attachedTo(series[0], axes[0]) && attachedTo(series[2], axes[0]) && attachedTo(series[3], axes[0]));
        QVERIFY(attachedTo(series[1], axes[1]) && !attachedTo(series[1], axes[0]));
        // The temperature axis spans the curves drawn on it, lowest 8.0 (T2), highest 22.0 (T1),
        // with round numbers at its ends.
        QVERIFY(axes[0]->min() <= 8.0 && axes[0]->min() > 0.0);
        // H1 is above 50 in the same chart, so an upper end below 30 shows that curves on the
        // other axis do not stretch this one.
        QVERIFY(axes[0]->max() >= 22.0 && axes[0]->max() < 30.0);
        QCOMPARE(series[0]->count(), 3);
        // Record 1 holds 20 + 1 % 7 = 21.
        QCOMPARE(series[0]->at(1).y(), 21.0);
        // Wall-clock times as they stand.
        QCOMPARE(view.timeAxis()->min().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2026-03-01 00:00"));
        // The axis ends exactly at the last of three records ten minutes apart, without a margin.
        QCOMPARE(view.timeAxis()->max().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2026-03-01 00:20"));

        // Two more units make a third axis and then give up the first: three at most.
        view.curveItem(curveOf(view, slotKey(4)))->setCheckState(0, Qt::Checked);
        QCOMPARE(int(view.valueAxes().size()), 3);
        view.curveItem(curveOf(view, slotKey(5)))->setCheckState(0, Qt::Checked);
        // A fourth unit takes away the oldest axis together with all its curves: T1, T2 and T3 go,
        // and the percent axis moves up to the front.
        QCOMPARE(int(view.valueAxes().size()), 3);
        QCOMPARE(view.valueAxes()[0]->titleText(), QStringLiteral("%"));
        QCOMPARE(view.curveItem(curveOf(view, slotKey(0)))->checkState(0), Qt::Unchecked);  // the list says what went
        QCOMPARE(seriesNames(view), (QStringList{QStringLiteral("Test sensor-H1, %"), QStringLiteral("Test sensor-P1, kPa"),
                                                 QStringLiteral("Test sensor-W1, V")}));
    }

    // Every shown curve has a colour of its own, the legend names each in that colour, and the
    // list marks the chosen ones with it.
    void legendNamesEveryCurveInItsOwnColour() {
        GraphProject p;
        // All eight share one unit, so they need a single axis and the limit of three axes cannot
        // drop any of them.
        for (int s = 0; s < 8; ++s) p.sensor(s, "S" + std::to_string(s + 1), "V", 1, "Input " + std::to_string(s + 1));
        addPoints(p, 0, 3, 10);
        ui::CChartView view(p.doc, GraphOriginal);
        QVERIFY(shown(view, 1000, 600));
        for (int s = 1; s < 8; ++s) view.curveItem(curveOf(view, slotKey(s)))->setCheckState(0, Qt::Checked);
        QCOMPARE(int(view.curveSeries().size()), 8);
        QSet<QRgb> colours;
        const QString legend = view.legend()->text();
        for (QLineSeries* s : view.curveSeries()) {
            colours.insert(s->pen().color().rgb());
            // The label's text is HTML in which the spaces of a name are non-breaking, so the
            // expected name is changed the same way before it is looked for.
            QVERIFY2(legend.contains(QString(s->name()).replace(QLatin1Char(' '), QStringLiteral("&nbsp;"))), qPrintable(s->name()));
            QVERIFY2(legend.contains(s->pen().color().name()), qPrintable(s->name()));
        }
        // A set drops duplicates, so eight entries mean that no two curves share a colour.
        QCOMPARE(colours.size(), 8);
        // The chart's built-in legend stays hidden, since the view's own label takes its place and
        // both together would name every curve twice.
        QVERIFY(!view.chart()->legend()->isVisible());
        QVERIFY(view.legend()->isVisible());
        // The legend's lines hold the names whole: the label is as tall as its wrapped text needs.
        QTRY_VERIFY(view.legend()->height() >= view.legend()->heightForWidth(view.legend()->width()));
        for (int s = 0; s < 8; ++s) QVERIFY(!view.curveItem(curveOf(view, slotKey(s)))->icon(0).isNull());
    }

    void hoveringAPointShowsItsTimeAndValue() {
        GraphProject p;
        threeSensors(p);
        addPoints(p, 0, 7, 10);
        ui::CChartView view(p.doc, GraphOriginal);
        QVERIFY(shown(view, 900, 500));
        QLineSeries* s = view.curveSeries()[0];
        const QPointF point = s->at(3);  // 00:30, 23.0
        // The point goes from axis values to chart coordinates, then to the scene and last to the
        // plot's pixels, which is what pointTextAt and the mouse events work in.
        const QPoint at = view.plot()->mapFromScene(view.chart()->mapToScene(view.chart()->mapToPosition(point, s)));
        // The local variable `at` hides the helper of the same name, hence the qualified call.
        const std::string expected = chartPointText(view.choice().curves()[0], graphTimeValue(test::at(2026, 3, 1, 0, 30)), 23.0);
        // A few pixels off the point must still find it, as a user seldom hits it exactly.
        QCOMPARE(view.pointTextAt(at + QPoint(3, -2)).toStdString(), expected);
        QCOMPARE(view.pointTextAt(QPoint(2, 2)), QString());  // outside the plot

        // Mouse events of a graphics view arrive at its viewport. The tooltip may come up later,
        // so its text is polled.
        QTest::mouseMove(view.plot()->viewport(), at + QPoint(2, 1));
        QTRY_COMPARE(QToolTip::text().toStdString(), expected);
        // The tooltip belongs to the whole application and would still be there for the next test.
        QToolTip::hideText();
    }

    void chartDrawsTheChosenTypeAndFollowsDownloads() {
        GraphProject p;
        threeSensors(p);
        addPoints(p, 0, 2, 10);
        ui::CChartView view(p.doc, GraphEma);
        // 20 then 21 ten minutes later: 20 + 1 x 0.7165.
        QVERIFY(std::fabs(view.curveSeries()[0]->at(1).y() - (20.0 + emaWeight(600))) < 1e-9);
        // Changing the type may make new series, so the pointers compared below are taken only
        // after this call.
        view.setGraphType(GraphOriginal);
        QCOMPARE(view.curveSeries()[0]->at(1).y(), 21.0);

        // A download adds its points to the series already drawn: nothing is made anew.
        QLineSeries* drawn = view.curveSeries()[0];
        QValueAxis* axis = view.valueAxes()[0];
        // Replacing a series' points as a whole emits this signal, whereas appending does not, so
        // a count of zero shows that the new points were added one after another.
        QSignalSpy replaced(drawn, &QXYSeries::pointsReplaced);
        addPoints(p, 2, 2, 10);
        // Record 3 would hold 23; 40 lies well above the range drawn so far and forces the
        // existing axis to grow.
        GraphProject::slot(p.doc.records.back(), 0, 40.0, 1);
        // The project has four records by now, yet the series must stay at two until the hint says
        // that records changed.
        view.OnUpdate(HintStatus);  // live values change no curve
        QCOMPARE(drawn->count(), 2);
        view.OnUpdate(HintRecords);
        QCOMPARE(view.curveSeries()[0], drawn);
        QCOMPARE(view.valueAxes()[0], axis);
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(drawn->count(), 4);
        QCOMPARE(drawn->at(3).y(), 40.0);
        QVERIFY(axis->max() >= 40.0);
        QCOMPARE(view.timeAxis()->max().toString(QStringLiteral("HH:mm")), QStringLiteral("00:30"));

        // Records that are not simply new at the end draw the chart anew.
        p.doc.records[0].time = at(2026, 2, 28, 23, 0);
        // The number of records is still four. Only the first time has moved, from midnight back
        // to 23:00 on the day before, so appending could not bring the chart up to date.
        view.OnUpdate(HintRecords);
        QVERIFY(view.curveSeries()[0] != drawn);
        QCOMPARE(view.curveSeries()[0]->count(), 4);
        QCOMPARE(view.timeAxis()->min().toString(QStringLiteral("dd HH:mm")), QStringLiteral("28 23:00"));
    }

    void chartKeepsABoundedNumberOfPointsWithTheExtremes() {
        GraphProject p;
        threeSensors(p);
        addPoints(p, 0, 20000, 1);
        // One spike in the middle must survive the reduction.
        GraphProject::slot(p.doc.records[12345], 0, 99.5, 1);
        ui::CChartView view(p.doc, GraphOriginal);
        // The bound leaves room for two points in each span, enough for its lowest and its highest
        // value.
        for (QLineSeries* s : view.curveSeries()) QVERIFY(s->count() <= 2 * ui::CChartView::kSpans);
        const QList<QPointF> points = view.curveSeries()[0]->points();
        // The other values of this curve are at most 26, so averaging or keeping every nth record
        // would lose the 99.5.
        QVERIFY(std::any_of(points.begin(), points.end(), [](const QPointF& q) { return q.y() == 99.5; }));
        // Within a span the highest value may come before the lowest or after it; the points must
        // still follow the time, or the line would run backwards.
        QVERIFY(std::is_sorted(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
    }

    // Zoomed in, the stretch shown has every one of its records; zoomed out again, the reduced
    // picture of the whole comes back.
    void zoomingInFetchesTheRecordsOfTheStretchInFull() {
        GraphProject p;
        threeSensors(p);
        addPoints(p, 0, 20000, 1);
        ui::CChartView view(p.doc, GraphOriginal);
        QVERIFY(shown(view, 900, 500));
        QLineSeries* s = view.curveSeries()[0];
        const int reduced = s->count();
        // Without a reduction at the start, the rest of the test would prove nothing.
        QVERIFY(reduced < 20000);

        // The user drags a rectangle over 1 % of the time axis.
        const QRectF area = view.chart()->plotArea();
        // The rectangle has the full height, so only the time is narrowed: 1 % of 19999 minutes is
        // about 200 minutes.
        const QRectF stretch(area.left() + area.width() * 0.5, area.top(), area.width() * 0.01, area.height());
        view.chart()->zoomIn(stretch);
        const qint64 from = view.timeAxis()->min().toMSecsSinceEpoch(), to = view.timeAxis()->max().toMSecsSinceEpoch();
        // Both ends count, hence the one added: a stretch of exactly 200 minutes that starts on a
        // record holds 201.
        const int inside = int((to - from) / 60000) + 1;  // one record a minute
        auto shownInside = [&] {
            int n = 0;
            for (const QPointF& q : s->points()) n += q.x() >= double(from) && q.x() <= double(to);
            return n;
        };
        // The records may be fetched after zoomIn has returned, so the count is polled; a record
        // right at an edge may fall on either side.
        QTRY_VERIFY(std::abs(shownInside() - inside) <= 1);
        QVERIFY(inside > 150);
        // The extra points are neighbours just outside the stretch, which let the line run on to
        // the edges of the plot.
        QVERIFY2(s->count() <= inside + 3, "only the stretch and its neighbours");

        QTest::keyClick(view.plot(), Qt::Key_Home);
        // The same series object is read before, during and after the zoom, so the view has to
        // exchange its points in place.
        QTRY_COMPARE(s->count(), reduced);
    }

    void theViewZoomsAndPansByKeysAndWheel() {
        GraphProject p;
        threeSensors(p);
        addPoints(p, 0, 50, 10);
        ui::CChartView view(p.doc, GraphOriginal);
        QVERIFY(shown(view, 800, 500));
        const qint64 span = view.timeAxis()->min().msecsTo(view.timeAxis()->max());
        QWidget* viewport = view.plot()->viewport();
        const QPointF centre = viewport->rect().center();
        // A delta of 120 is one notch of an ordinary wheel, away from the user.
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent handles the event before it returns, so the new range can be read in the next
        // line.
        QApplication::sendEvent(viewport, &wheel);
        const qint64 zoomed = view.timeAxis()->min().msecsTo(view.timeAxis()->max());
        QVERIFY2(zoomed < span, "the wheel zooms in");
        // Taken after the zoom, so that the comparison below sees only the shift made by the arrow
        // key.
        const QDateTime left = view.timeAxis()->min();
        QTest::keyClick(view.plot(), Qt::Key_Right);
        QVERIFY2(view.timeAxis()->min() > left, "the arrow keys pan");
        QTest::keyClick(view.plot(), Qt::Key_Home);
        // The span must come back to the millisecond: 49 steps of ten minutes, or 490 minutes.
        QCOMPARE(view.timeAxis()->min().msecsTo(view.timeAxis()->max()), span);
    }
};

// Widgets need a QApplication, which the shared main() does not create, so this program repeats
// its steps: the application first, then the run's user locale and a temporary data folder that
// outlives the tests.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vrx::test::installRunUserLocale();
    vrx::test::ScopedDataDir runData;
    ChartTest test;
    // qExec returns the number of failed tests, so the exit code is 0 only when all of them
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "chart_test.moc"
