#include "ui/CChartView.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <QWheelEvent>

#include "export/graph_xml.h"
#include "ui/qt_text.h"

namespace vrx::ui {
namespace {

QColor colourOf(std::uint32_t packed) {
    return QColor(int(packed & 0xFF), int(packed >> 8 & 0xFF), int(packed >> 16 & 0xFF));
}

}  // namespace

CChartView::CChartView(CProjectDoc& doc, int type, QWidget* parent)
    : QChartView(new QChart, parent), doc_(doc), type_(graphTypeOf(type)) {
    setObjectName(QStringLiteral("chartView"));
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    setFocusPolicy(Qt::StrongFocus);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setMargins(QMargins(4, 4, 4, 4));
    rebuild();
}

void CChartView::setGraphType(int type) {
    type_ = graphTypeOf(type);
    rebuild();
}

void CChartView::OnUpdate(int hint) {
    if (hint == HintRecords) rebuild();
}

void CChartView::rebuild() {
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    series_.clear();
    axes_.clear();
    time_ = nullptr;

    const GraphCurves walk = graphCurves(doc_, nullptr);
    const ReducedGraph graph = reduceGraphPoints(doc_, walk, type_, kSpans);
    c->setTitle(qtText(doc_.projectName()) + (type_ == GraphEma ? tr(" - Exponential moving average") : QString()));

    // Record times are wall-clock times as they stand: drawn at the same local time of day.
    const qint64 first = graph.first * 1000;
    QDateTime wall = QDateTime::fromMSecsSinceEpoch(first, Qt::UTC);
    wall.setTimeSpec(Qt::LocalTime);
    const qint64 shift = wall.toMSecsSinceEpoch() - first;

    time_ = new QDateTimeAxis;
    time_->setObjectName(QStringLiteral("timeAxis"));
    time_->setTitleText(tr("Time"));
    time_->setFormat(QStringLiteral("dd.MM. HH:mm"));
    time_->setTickCount(6);
    c->addAxis(time_, Qt::AlignBottom);
    time_->setRange(QDateTime::fromMSecsSinceEpoch(first + shift),
                    QDateTime::fromMSecsSinceEpoch(graph.last * 1000 + shift + (graph.last == graph.first ? 1000 : 0)));

    for (std::size_t a = 0; a < graph.axes.size(); ++a) {
        const GraphAxis& axis = graph.axes[a];
        const GraphAxis::Range range = axis.range();
        auto* y = new QValueAxis;
        y->setObjectName(QStringLiteral("valueAxis%1").arg(a + 1));
        y->setTitleText(qtText(axis.units));
        y->setLabelFormat(QStringLiteral("%.") + QString::number(std::clamp(axis.decimals, 0, kMaxDecimals)) +
                          QStringLiteral("f"));
        y->setRange(range.min, range.max);
        c->addAxis(y, a % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        axes_.push_back(y);
    }
    for (std::size_t i = 0; i < walk.curves.size(); ++i) {
        const GraphCurve& curve = walk.curves[i];
        auto* s = new QLineSeries;
        s->setName(qtText(curve.name));
        QPen pen(colourOf(curve.colour));
        pen.setWidth(2);
        s->setPen(pen);
        QList<QPointF> points;
        points.reserve(qsizetype(graph.points[i].size()));
        for (const GraphPoint& p : graph.points[i]) points.append(QPointF(double(p.t * 1000 + shift), p.v));
        s->replace(points);
        c->addSeries(s);
        s->attachAxis(time_);
        s->attachAxis(axes_[std::size_t(curve.axis)]);
        series_.push_back(s);
    }
    connectLegend();
}

void CChartView::connectLegend() {
    for (QLegendMarker* marker : chart()->legend()->markers()) {
        connect(marker, &QLegendMarker::clicked, this, [marker] {
            QAbstractSeries* s = marker->series();
            s->setVisible(!s->isVisible());
            // The entry stays in the legend, dimmed while its curve is hidden.
            marker->setVisible(true);
            QColor label = marker->labelBrush().color();
            label.setAlphaF(s->isVisible() ? 1.0 : 0.4);
            marker->setLabelBrush(label);
        });
    }
}

void CChartView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y();
    if (steps != 0) chart()->zoom(steps > 0 ? 1.25 : 0.8);
    event->accept();
}

void CChartView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: chart()->scroll(-20, 0); break;
    case Qt::Key_Right: chart()->scroll(20, 0); break;
    case Qt::Key_Up: chart()->scroll(0, 20); break;
    case Qt::Key_Down: chart()->scroll(0, -20); break;
    case Qt::Key_Plus: chart()->zoomIn(); break;
    case Qt::Key_Minus: chart()->zoomOut(); break;
    case Qt::Key_Home: chart()->zoomReset(); break;
    default: QChartView::keyPressEvent(event); return;
    }
    event->accept();
}

void CChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        panning_ = true;
        panFrom_ = event->position().toPoint();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void CChartView::mouseMoveEvent(QMouseEvent* event) {
    if (panning_) {
        const QPoint at = event->position().toPoint();
        chart()->scroll(panFrom_.x() - at.x(), at.y() - panFrom_.y());
        panFrom_ = at;
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void CChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_ && event->button() == Qt::MiddleButton) {
        panning_ = false;
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

}  // namespace vrx::ui
