/*
 * Turns the document's records into line series on a Qt chart and keeps them in step with the
 * curve list beside it. Control runs from rebuild, which takes curves and choice anew, through
 * fillList to draw, which makes the axes and series, and on to fetch, which fills them with
 * reduced points. A tick in the list redraws, a changed time range fetches again, and new records
 * are appended to the series where possible. walk_.curves, seriesCurves_ and series_ run in
 * parallel: one index means the same curve in all three. The document is read under DocumentHold,
 * and these holds nest.
 */
#include "ui/CChartView.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "export/graph_xml.h"
#include "platform/settings.h"
#include "project/document.h"
#include "ui/document_hold.h"
#include "ui/qt_text.h"

namespace vrx::ui {
namespace {

// Holds a curve's index into choice_->curves() on its list entry. Group entries carry no such
// value, which is how onItemChanged tells them apart.
constexpr int kCurveRole = Qt::UserRole;
constexpr int kHoverPixels = 8;

QColor colourOf(const ChartColour& c) { return QColor(c.red, c.green, c.blue); }

QPen penOf(const ChartColour& c) {
    QPen pen(colourOf(c));
    pen.setWidth(2);
    if (c.dashed) pen.setStyle(Qt::DashLine);
    return pen;
}

// The list's mark of a chosen curve: a short stroke of its line.
QIcon swatch(const ChartColour& c) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QPen pen = penOf(c);
    pen.setWidth(3);
    painter.setPen(pen);
    painter.drawLine(1, 8, 15, 8);
    return QIcon(picture);
}

std::vector<int> keysOf(const std::vector<GraphCurve>& curves) {
    std::vector<int> keys;
    for (const GraphCurve& curve : curves) keys.push_back(curve.key);
    return keys;
}

}  // namespace

// The drawing: the chart's own zoom by wheel, rectangle and keys, panning with the middle button,
// and the tool tip of the point under the mouse.
class ChartPlot final : public QChartView {
public:
    ChartPlot(CChartView& owner, QWidget* parent) : QChartView(new QChart, parent), owner_(owner) {
        setObjectName(QStringLiteral("chartPlot"));
        setRenderHint(QPainter::Antialiasing);
        setRubberBand(QChartView::RectangleRubberBand);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        const int steps = event->angleDelta().y();
        // 1.25 and 0.8 are reciprocal, so one step in and one step out give the old scale back. A
        // purely sideways wheel has y = 0 and zooms nothing.
        if (steps != 0) chart()->zoom(steps > 0 ? 1.25 : 0.8);
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Left: chart()->scroll(-20, 0); break;
        case Qt::Key_Right: chart()->scroll(20, 0); break;
        case Qt::Key_Up: chart()->scroll(0, 20); break;
        case Qt::Key_Down: chart()->scroll(0, -20); break;
        case Qt::Key_Plus: chart()->zoomIn(); break;
        case Qt::Key_Minus: chart()->zoomOut(); break;
        case Qt::Key_Home: chart()->zoomReset(); break;
        // Returns before accept(), so the base class decides what becomes of other keys.
        default: QChartView::keyPressEvent(event); return;
        }
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::MiddleButton) {
            panning_ = true;
            panFrom_ = event->position().toPoint();
            event->accept();
            return;
        }
        QChartView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (panning_) {
            // The drawing follows the mouse: a drag from (100, 50) to (110, 45) scrolls by (-10,
            // -5). panFrom_ then moves on, so each event scrolls by its own step and not by the
            // whole drag again.
            chart()->scroll(panFrom_.x() - at.x(), at.y() - panFrom_.y());
            panFrom_ = at;
            event->accept();
            return;
        }
        const QString text = owner_.pointTextAt(at);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(viewport()->mapToGlobal(at), text, viewport());
        QChartView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Other buttons go to the base class even during a pan, since it has to finish the rubber
        // band it began on their press.
        if (panning_ && event->button() == Qt::MiddleButton) {
            panning_ = false;
            event->accept();
            return;
        }
        QChartView::mouseReleaseEvent(event);
    }

private:
    CChartView& owner_;
    bool panning_ = false;
    QPoint panFrom_;
};

CChartView::CChartView(CProjectDoc& doc, int type, Settings* settings, QWidget* parent)
    : QWidget(parent), doc_(doc), type_(graphTypeOf(type)), settings_(settings) {
    setObjectName(QStringLiteral("chartView"));
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    list_ = new QTreeWidget(splitter);
    list_->setObjectName(QStringLiteral("chartCurves"));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(true);
    list_->setUniformRowHeights(true);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(false);

    auto* right = new QWidget(splitter);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    plot_ = new ChartPlot(*this, right);
    plot_->chart()->legend()->hide();  // the legend below names the curves whole
    plot_->chart()->setMargins(QMargins(4, 4, 4, 4));
    legend_ = new QLabel(right);
    legend_->setObjectName(QStringLiteral("chartLegend"));
    legend_->setWordWrap(true);
    legend_->setTextFormat(Qt::RichText);
    legend_->setContentsMargins(8, 2, 8, 4);
    column->addWidget(plot_, 1);
    column->addWidget(legend_);
    splitter->addWidget(list_);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(1, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(list_, &QTreeWidget::itemChanged, this, &CChartView::onItemChanged);
    rebuild();
    // The list as wide as its entries, within a third of the window.
    int entries = 0;
    // Text plus two indentations, then 72 for the box and the mark: a widest text of 180 pixels
    // with an indentation of 20 gives 180 + 40 + 72 = 292. Anything above 360 is cut to 360.
    for (QTreeWidgetItemIterator it(list_); *it; ++it)
        entries = std::max(entries, list_->fontMetrics().horizontalAdvance((*it)->text(0)) + 2 * list_->indentation());
    splitter->setSizes({std::min(entries + 72, 360), 900});  // with the check box and the colour mark
}

CChartView::~CChartView() = default;

QChartView* CChartView::plot() const { return plot_; }
QChart* CChartView::chart() const { return plot_->chart(); }

void CChartView::setGraphType(int type) {
    type_ = graphTypeOf(type);
    draw();
}

void CChartView::OnUpdate(int hint) {
    if (hint != HintRecords) return;
    if (!appendRecords()) rebuild();
}

void CChartView::rebuild() {
    // The old choice's mask must be read before choice_ is replaced. curveKeys_ and path_ record
    // what this list was built from, for appendRecords to compare later. fillList has to run
    // before draw, because draw sets check marks and icons on the entries it made.
    const DocumentHold hold(doc_);  // the window reads the shared document
    const GraphCurves all = graphCurves(doc_, nullptr);
    // The user's choice goes on over the new curves; the stored one starts a new list.
    const ColumnMask kept = choice_ ? choice_->mask() : ColumnMask{};
    const bool had = choice_ != nullptr;
    choice_ = std::make_unique<ChartChoice>(all.curves);
    if (had)
        choice_->Restore(&kept);
    else if (settings_)
        choice_->LoadSettings(*settings_);
    curveKeys_ = keysOf(all.curves);
    path_ = doc_.path();
    fillList();
    draw();
}

void CChartView::fillList() {
    const DocumentHold hold(doc_);
    // Without the blocker, setting data on an entry already in the tree would emit itemChanged,
    // and onItemChanged would take its still empty box for the user clearing the curve.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const ChartGroup& group : chartGroups(doc_.params, choice_->curves())) {
        auto* top = new QTreeWidgetItem(list_, {qtText(group.name)});
        top->setFlags(Qt::ItemIsEnabled);
        for (int curve : group.curves) {
            auto* item = new QTreeWidgetItem(top, {qtText(chartCurveText(choice_->curves()[std::size_t(curve)]))});
            item->setData(0, kCurveRole, curve);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setToolTip(0, item->text(0));
        }
        top->setExpanded(true);
    }
}

// Searches by the stored index, as an entry's place in the tree depends on its group. Returns null
// when no entry has that index.
QTreeWidgetItem* CChartView::curveItem(int curve) const {
    for (int g = 0; g < list_->topLevelItemCount(); ++g) {
        QTreeWidgetItem* top = list_->topLevelItem(g);
        for (int i = 0; i < top->childCount(); ++i)
            if (top->child(i)->data(0, kCurveRole).toInt() == curve) return top->child(i);
    }
    return nullptr;
}

void CChartView::onItemChanged(QTreeWidgetItem* item) {
    const QVariant curve = item->data(0, kCurveRole);
    if (!curve.isValid()) return;
    choice_->Choose(curve.toInt(), item->checkState(0) == Qt::Checked);
    if (settings_) choice_->SaveSettings(*settings_);
    // draw sets every box from choice_ again, so the list ends up showing what the choice holds,
    // whatever was clicked.
    draw();
}

// Starts from nothing each time and ends with the whole time range, so a zoom is lost when a curve
// is ticked or the graph type changes.
void CChartView::draw() {
    const DocumentHold hold(doc_);
    QChart* c = chart();
    // removeAllSeries deletes the series, while removeAxis hands the axis back to the caller,
    // hence the delete. The pointers kept in series_, axes_ and time_ are stale from here until
    // they are cleared below.
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    series_.clear();
    seriesCurves_.clear();
    axes_.clear();
    time_ = nullptr;
    walk_ = choice_->chosenWalk();
    seriesCurves_ = choice_->chosenCurves();
    c->setTitle(qtText(doc_.projectName()) + (type_ == GraphEma ? tr(" - Exponential moving average") : QString()));

    {
        // The list shows what is chosen and in which colour.
        const QSignalBlocker quiet(list_);
        // Signals are blocked because setCheckState would otherwise call onItemChanged, which
        // calls draw again.
        for (int i = 0; i < int(choice_->curves().size()); ++i) {
            QTreeWidgetItem* item = curveItem(i);
            if (!item) continue;
            const bool on = choice_->chosen(i);
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            item->setIcon(0, on ? swatch(choice_->colourOf(i)) : QIcon());
        }
    }

    time_ = new QDateTimeAxis;
    time_->setObjectName(QStringLiteral("timeAxis"));
    time_->setTitleText(tr("Time"));
    time_->setFormat(QStringLiteral("dd.MM. HH:mm"));
    time_->setTickCount(6);
    c->addAxis(time_, Qt::AlignBottom);
    for (std::size_t a = 0; a < walk_.axes.size(); ++a) {
        auto* y = new QValueAxis;
        y->setObjectName(QStringLiteral("valueAxis%1").arg(a + 1));
        y->setTitleText(qtText(walk_.axes[a].units));
        // One decimal gives the format "%.1f". The clamp keeps a negative or very large count out
        // of the format string.
        y->setLabelFormat(QStringLiteral("%.") + QString::number(std::clamp(walk_.axes[a].decimals, 0, kMaxDecimals)) +
                          QStringLiteral("f"));
        c->addAxis(y, a == 0 ? Qt::AlignLeft : Qt::AlignRight);
        axes_.push_back(y);
    }
    for (std::size_t i = 0; i < walk_.curves.size(); ++i) {
        auto* s = new QLineSeries;
        s->setName(qtText(walk_.curves[i].name));
        s->setPen(penOf(choice_->colourOf(seriesCurves_[i])));
        // The series must belong to the chart before axes can be attached to it, and so must the
        // axes, which is why those were added first.
        c->addSeries(s);
        s->attachAxis(time_);
        s->attachAxis(axes_[std::size_t(walk_.curves[i].axis)]);
        series_.push_back(s);
    }
    fetch(nullptr);
    // Connected once per draw because the axis is new each time; the former connection went with
    // the deleted axis.
    connect(time_, &QDateTimeAxis::rangeChanged, this, &CChartView::onTimeRangeChanged);
    updateLegend();
}

// A null window means the whole range: first_, last_ and shift_ are then set anew, and the axes
// after them. With a window only the points change. Either way previous_ and walked_ are kept, as
// the place from which appendRecords goes on.
void CChartView::fetch(const GraphWindow* window) {
    const DocumentHold hold(doc_);
    const ReducedGraph graph = reduceGraphPoints(doc_, walk_, type_, kSpans, window);
    previous_ = graph.previous;
    walked_ = graph.walked;
    lastWalked_ = walked_ > 0 ? doc_.records[walked_ - 1].time : RecordTime{};
    firstWalked_ = walked_ > 0 ? doc_.records[0].time : RecordTime{};
    if (!window) {
        first_ = graph.first;
        last_ = graph.last;
        // Record times are wall-clock times as they stand: drawn at the same local time of day.
        QDateTime wall = QDateTime::fromMSecsSinceEpoch(first_ * 1000, Qt::UTC);
        // Keeps the clock reading and changes its zone: where local time is UTC+2, 12:00 UTC
        // becomes 12:00 local, two hours earlier, and shift_ is -7,200,000 ms. It must be set
        // before the points below, which pass through axisTime. One shift serves all points, so
        // recordTime(axisTime(t)) gives t back.
        wall.setTimeSpec(Qt::LocalTime);
        shift_ = wall.toMSecsSinceEpoch() - first_ * 1000;
    }
    for (std::size_t i = 0; i < series_.size(); ++i) {
        QList<QPointF> points;
        points.reserve(qsizetype(graph.points[i].size()));
        for (const GraphPoint& p : graph.points[i]) points.append(QPointF(double(axisTime(p.t)), p.v));
        series_[i]->replace(points);
    }
    if (window) return;  // a zoom keeps the ranges the user chose

    // setRange emits rangeChanged at once; the flag keeps onTimeRangeChanged from answering that
    // with another fetch.
    settingRange_ = true;
    // When all points share one time, the end is moved on by 1000 ms so that the axis has a
    // length.
    time_->setRange(QDateTime::fromMSecsSinceEpoch(axisTime(first_)),
                    QDateTime::fromMSecsSinceEpoch(axisTime(last_) + (last_ == first_ ? 1000 : 0)));
    for (std::size_t a = 0; a < axes_.size(); ++a) {
        const GraphAxis::Range range = graph.axes[a].range();
        axes_[a]->setRange(range.min, range.max);
        axes_[a]->applyNiceNumbers();  // ticks at round values around the curves' range
    }
    settingRange_ = false;
}

void CChartView::onTimeRangeChanged() {
    if (settingRange_ || fetchPending_) return;
    // Zoomed or panned: the stretch shown is fetched at its own detail once the zoom has settled.
    fetchPending_ = true;
    // Runs when control is back in the event loop, so several range changes in a row lead to one
    // fetch. With this as its context, the timer does not fire once the view is gone.
    QTimer::singleShot(0, this, [this] {
        fetchPending_ = false;
        if (!time_) return;
        const GraphWindow window{recordTime(time_->min().toMSecsSinceEpoch()), recordTime(time_->max().toMSecsSinceEpoch())};
        // Once everything is in view, the full fetch also sets the ranges again, so zooming out
        // past the records returns to their own range. Otherwise kSpans covers just the window:
        // ten days make spans of 864 seconds, one hour spans of 3.6.
        if (window.from <= first_ && window.to >= last_)
            fetch(nullptr);
        else
            fetch(&window);
    });
}

bool CChartView::appendRecords() {
    const DocumentHold hold(doc_);
    // Only records added at the end of the same project, whose curves are the same, go on from
    // where the chart stopped; anything else is drawn anew.
    const std::size_t count = doc_.records.size();
    // The order matters: walked_ == 0 and count < walked_ must be ruled out before records[0] and
    // records[walked_ - 1] are read. The curves are compared last, as that means building them
    // again.
    if (walked_ == 0 || count < walked_ || doc_.path() != path_ ||
        std::memcmp(&doc_.records[0].time, &firstWalked_, sizeof firstWalked_) != 0 ||
        std::memcmp(&doc_.records[walked_ - 1].time, &lastWalked_, sizeof lastWalked_) != 0 ||
        keysOf(graphCurves(doc_, nullptr).curves) != curveKeys_)
        return false;
    if (count == walked_) return true;
    // Taken before last_ moves on. A view that reaches the last point has its right edge extended
    // to the new one, with its left edge left in place; a view of an earlier stretch stays put.
    const bool following = time_->max().toMSecsSinceEpoch() >= axisTime(last_);
    std::vector<QList<QPointF>> added(series_.size());
    std::vector<std::pair<double, double>> ranges(axes_.size());
    for (std::size_t a = 0; a < axes_.size(); ++a) ranges[a] = {axes_[a]->min(), axes_[a]->max()};
    // With walked_ at 500 and count at 512, just the twelve new records are walked, going on from
    // previous_. Their points are added unreduced and stay so until the next fetch. Value ranges
    // start from those shown and can only widen: 20 to 30 with a new value of 31.5 becomes 20 to
    // 31.5.
    walkGraphPoints(doc_, walk_.curves, type_, walked_, count, previous_, [&](int i, std::int64_t t, double v, int) {
        added[std::size_t(i)].append(QPointF(double(axisTime(t)), v));
        auto& range = ranges[std::size_t(walk_.curves[std::size_t(i)].axis)];
        range = {std::min(range.first, v), std::max(range.second, v)};
        last_ = std::max(last_, t);
    });
    walked_ = count;
    lastWalked_ = doc_.records[count - 1].time;
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (!added[i].isEmpty()) series_[i]->append(added[i]);
    // Guards against a fetch as in fetch itself, since setMax changes the time range too.
    settingRange_ = true;
    if (following) time_->setMax(QDateTime::fromMSecsSinceEpoch(axisTime(last_)));
    for (std::size_t a = 0; a < axes_.size(); ++a) axes_[a]->setRange(ranges[a].first, ranges[a].second);
    settingRange_ = false;
    return true;
}

void CChartView::updateLegend() {
    QStringList entries;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const ChartColour colour = choice_->colourOf(seriesCurves_[i]);
        const QString stroke = colour.dashed ? QStringLiteral("&#x254D;&#x254D;") : QStringLiteral("&#x2501;&#x2501;");
        // The name is escaped first and its spaces replaced after, or the ampersands of the
        // inserted entities would be escaped as well. Hard spaces keep a name on one line, so the
        // legend wraps between entries.
        entries << QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;%3")
                       .arg(colourOf(colour).name(), stroke, series_[i]->name().toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
    }
    legend_->setText(entries.isEmpty() ? tr("No curve chosen: tick curves in the list.") : entries.join(QStringLiteral(" &nbsp; ")));
}

QString CChartView::pointTextAt(QPoint at) const {
    const QPointF inChart = chart()->mapFromScene(plot_->mapToScene(at));
    if (!chart()->plotArea().contains(inChart)) return {};
    // The comparison below is strict, so a point counts when it is less than 9 pixels away.
    double best = kHoverPixels + 1;
    QString text;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        QLineSeries* s = series_[i];
        if (!s->isVisible() || s->count() == 0) continue;
        const QList<QPointF> points = s->points();
        // Mapped per series because each may have its own value axis; x comes back in the axis's
        // milliseconds.
        const double x = chart()->mapToValue(inChart, s).x();
        const auto after = std::lower_bound(points.begin(), points.end(), x, [](const QPointF& p, double v) { return p.x() < v; });
        // Tests the points on either side of the mouse: with points at 10, 20 and 30 and x = 22,
        // those at 20 and 30. Left of the first point just that one is tested, and right of the
        // last, where after is the end, just the last. The binary search needs the points in
        // ascending time.
        for (auto p = after == points.begin() ? after : after - 1; p != points.end() && p <= after; ++p) {
            const QPointF on = chart()->mapToPosition(*p, s);
            const double distance = std::hypot(on.x() - inChart.x(), on.y() - inChart.y());
            if (distance < best) {
                best = distance;
                text = qtText(chartPointText(walk_.curves[i], recordTime(qint64(p->x())), p->y()));
            }
        }
    }
    return text;
}

}  // namespace vrx::ui
