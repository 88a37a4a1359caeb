#pragma once
// The built-in chart: the project's curves listed by chamber and quantity, each with a check box,
// and the chosen ones drawn over a time axis, one y-axis per unit (three at most), each curve in a
// colour no other shown curve has and named in the legend below. Hovering a point shows its time
// and value. The wheel and a dragged rectangle zoom, and the records of the zoomed stretch are then
// drawn in full detail; the arrow keys and a middle-button drag pan, a right click zooms out, Home
// shows everything. A download adds its points to the curves; a changed project draws anew. The
// rules (which curves, which axes, which colours) are ChartChoice's.
#include <QDateTime>
#include <QPoint>
#include <QWidget>
#include <memory>
#include <vector>

#include "export/graph_reduce.h"
#include "models/chart_choice.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QTreeWidget;
class QTreeWidgetItem;
class QValueAxis;

namespace vrx {
class Settings;
}

namespace vrx::ui {

class ChartPlot;

class CChartView final : public QWidget {
    Q_OBJECT
public:
    // The points of a curve are reduced to the lowest and highest of each of this many equal spans
    // of the time shown: the whole range, or the zoomed stretch.
    static constexpr int kSpans = 1000;

    // settings may be null: the default choice of curves, nothing remembered.
    CChartView(CProjectDoc& doc, int type, Settings* settings = nullptr, QWidget* parent = nullptr);
    ~CChartView() override;

    int graphType() const { return type_; }
    void setGraphType(int type);
    // Records or the project changed (hint 1): new records at the end add their points, anything
    // else draws the chart anew.
    void OnUpdate(int hint);

    // ---- what the window shows (tests and screenshots) ----
    QTreeWidget* curveList() const { return list_; }
    QChartView* plot() const;
    QChart* chart() const;
    const ChartChoice& choice() const { return *choice_; }
    // The chosen curves' series in curve order, and the index of the curve each one draws.
    const std::vector<QLineSeries*>& curveSeries() const { return series_; }
    const std::vector<int>& seriesCurves() const { return seriesCurves_; }
    const std::vector<QValueAxis*>& valueAxes() const { return axes_; }
    QDateTimeAxis* timeAxis() const { return time_; }
    QLabel* legend() const { return legend_; }
    // The list entry of a curve.
    QTreeWidgetItem* curveItem(int curve) const;
    // What hovering shows at this point of the plot's viewport: the nearest point's curve, time and
    // value; empty when no point lies within a few pixels.
    QString pointTextAt(QPoint at) const;

private:
    void rebuild();
    void fillList();
    void draw();
    void fetch(const GraphWindow* window);
    bool appendRecords();
    void onItemChanged(QTreeWidgetItem* item);
    void onTimeRangeChanged();
    void updateLegend();
    qint64 axisTime(std::int64_t t) const { return t * 1000 + shift_; }
    std::int64_t recordTime(qint64 msecs) const { return (msecs - shift_) / 1000; }

    CProjectDoc& doc_;
    int type_;
    Settings* settings_;
    std::unique_ptr<ChartChoice> choice_;
    std::vector<int> curveKeys_;  // of the curves the list shows, to tell a changed project
    GraphCurves walk_;            // the chosen curves as the point walks take them
    std::vector<GraphPrevious> previous_;
    std::size_t walked_ = 0;
    RecordTime firstWalked_{}, lastWalked_{};  // to tell records added at the end from others
    std::string path_;

    QTreeWidget* list_ = nullptr;
    ChartPlot* plot_ = nullptr;
    QLabel* legend_ = nullptr;
    std::vector<QLineSeries*> series_;
    std::vector<int> seriesCurves_;
    std::vector<QValueAxis*> axes_;
    QDateTimeAxis* time_ = nullptr;
    qint64 shift_ = 0;  // record time values are wall-clock times: drawn at the same local time
    std::int64_t first_ = 0, last_ = 0;
    bool settingRange_ = false;
    bool fetchPending_ = false;
};

}  // namespace vrx::ui
