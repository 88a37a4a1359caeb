#pragma once
// The built-in chart: the curves of the graph file drawn in the window, one y-axis per unit, the
// curves' own colours and names, over a time axis. It follows the downloads; a click on a legend
// entry hides or shows its curve; the wheel and a dragged rectangle zoom, the arrow keys and a
// middle-button drag pan, a right click zooms out.
#include <QChartView>
#include <QPoint>
#include <vector>

#include "export/graph_reduce.h"

class QAbstractAxis;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace vrx::ui {

class CChartView final : public QChartView {
    Q_OBJECT
public:
    // Each curve keeps at most two points per span, this many spans across the records' time.
    static constexpr int kSpans = 1000;

    CChartView(CProjectDoc& doc, int type, QWidget* parent = nullptr);

    int graphType() const { return type_; }
    void setGraphType(int type);
    // Records or the project changed (hint 1): everything is drawn again.
    void OnUpdate(int hint);

    const std::vector<QLineSeries*>& curveSeries() const { return series_; }
    const std::vector<QValueAxis*>& valueAxes() const { return axes_; }
    QDateTimeAxis* timeAxis() const { return time_; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void connectLegend();

    CProjectDoc& doc_;
    int type_;
    std::vector<QLineSeries*> series_;
    std::vector<QValueAxis*> axes_;
    QDateTimeAxis* time_ = nullptr;
    bool panning_ = false;
    QPoint panFrom_;
};

}  // namespace vrx::ui
