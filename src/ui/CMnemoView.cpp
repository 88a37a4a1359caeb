/*
 * Builds the panel's controls once on a canvas and then keeps them in step with the model. An
 * update, a command or a row rebuild goes into model_ while the document is held, then through
 * showModel, which writes texts and picture frames, then fitLists, which measures those texts, and
 * last placeControls, which moves the controls. controls_ and positions_ share the ids as keys;
 * the positions are layout coordinates, and origin_ is added only when a control is moved or the
 * background is painted. The constructor has to create the strips before build(), and build() has
 * to run before showModel().
 */
#include "ui/CMnemoView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include "project/document.h"
#include "project/value_texts.h"
#include "records/record_cells.h"
#include "ui/CMnemoViewParts.h"
#include "ui/document_hold.h"
#include "ui/qt_text.h"

namespace vrx::ui {
namespace {

struct Place {
    int id, x, y, width, height;
};

// The index decides more than the place: chamber i gets id 5100 + i, and odd ones take the other
// strip, so the left and right columns have to alternate here.
constexpr QPoint kChamberAt[] = {{73, 33}, {127, 33}, {73, 72}, {127, 72}};
// Lamp i gets id 5104 + i and owns frames 2 * i and 2 * i + 1 of the lamp strip, so this order has
// to match the order of the pairs in the picture.
constexpr QPoint kLampAt[] = {{179, 180}, {265, 180}, {38, 180}, {120, 140}, {124, 170}};
constexpr QPoint kAirLineAt[] = {{124, 64}, {124, 102}};
constexpr QPoint kButtonAt[] = {{230, 40}, {230, 70}, {230, 144}, {230, 185}};

enum Align { Left, Right, Centre };
struct LabelPlace {
    int id, x, y, width, height;
    Align align;
    const char* text;
};
// build() walks the ids from 5500 to 5510 without a gap and dereferences each control, so an id
// taken out of this table would leave a null pointer there. The texts of 5500 to 5502 and of 5503
// are replaced from the model in showModel.
constexpr LabelPlace kLabels[] = {
    {5500, 251, 40, 67, 16, Left, ""},
    {5501, 251, 70, 67, 16, Left, ""},
    {5502, 251, 144, 67, 16, Left, ""},
    {5503, 340, 4, 398, 14, Right, "Values"},
    {5504, 20, 284, 298, 14, Right, "Operation mode"},
    {5505, 20, 4, 298, 14, Right, "Leaf Chambers Control"},
    {5506, 97, 31, 10, 12, Centre, "1"},
    {5507, 143, 31, 10, 12, Centre, "2"},
    {5508, 97, 70, 10, 12, Centre, "3"},
    {5509, 143, 70, 10, 12, Centre, "4"},
    {5510, 20, 220, 298, 14, Right, "Alarm cause"},
};

// In the order of lists_ and of the model's list index: values, status, alarm causes. The widths
// are minimums that fitLists may exceed; the heights stay as they are.
constexpr Place kLists[] = {{5400, 340, 20, 400, 398}, {5401, 20, 300, 300, 118}, {5402, 20, 236, 300, 44}};

Qt::Alignment labelAlignment(Align a) {
    switch (a) {
    case Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case Right: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignCenter;
    }
}

// The system's interface font at 8 points, a little narrower: the layout's fixed label and column
// widths were drawn for a narrow face.
QFont panelFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    font.setStretch(92);
    return font;
}

// The cell has no owner until setItem hands it to a table.
QTableWidgetItem* item(const std::string& text, Qt::Alignment align) {
    auto* cell = new QTableWidgetItem(qtText(text));
    cell->setTextAlignment(align | Qt::AlignVCenter);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

// Sets a cell's text only when it differs, so an unchanged list is not repainted.
void setCell(QTableWidget* list, int row, int column, const std::string& text, Qt::Alignment align) {
    // Null for a row that setRowCount has just added. The alignment is applied only when the cell
    // is created, so a column has to ask for the same one each time.
    QTableWidgetItem* cell = list->item(row, column);
    const QString wanted = qtText(text);
    if (!cell)
        list->setItem(row, column, item(text, align));
    else if (cell->text() != wanted)
        cell->setText(wanted);
}

}  // namespace

// The scrolled area: white, the instrument diagram at the layout's origin, the controls on top.
class CMnemoView::Canvas final : public QWidget {
public:
    // Runs inside build() before canvas_ is assigned, so the size comes from the view, whose
    // layoutSize_ already holds its default.
    Canvas(CMnemoView& view) : QWidget(nullptr), view_(view) {
        setMinimumSize(view.layoutSize());
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Drawn at the same origin_ that placeControls adds to each control, so the chambers and
        // lamps stay on their spots in the diagram.
        QPainter painter(this);
        painter.drawPixmap(view_.origin_, view_.background_->frame(0, devicePixelRatioF()));
    }
    // The canvas follows the viewport's size, so this is where the layout is centred again after
    // the view was resized.
    void resizeEvent(QResizeEvent*) override { view_.placeControls(); }

private:
    CMnemoView& view_;
};

// The pictures and buttons keep references to the strips, so the strips come before build().
// showModel writes to the lists and labels, so it comes after it, and after the settings have been
// loaded.
CMnemoView::CMnemoView(CProjectDoc& document, Settings* settings, PanelActionFn action, QWidget* parent)
    : QScrollArea(parent), document_(document), model_(document, settings), action_(std::move(action)) {
    const DocumentHold hold(document_);
    setObjectName(QStringLiteral("mnemoView"));
    setFrameShape(QFrame::NoFrame);
    // The canvas grows with the viewport but not below its minimum size, which gives the centring
    // in a large view and the scroll bars in a small one.
    setWidgetResizable(true);
    setFocusPolicy(Qt::StrongFocus);
    background_ = std::make_unique<PanelStrip>(QStringLiteral(":/art/panel/background.svg"), QSize(340, 240), 1);
    chamberA_ = std::make_unique<PanelStrip>(QStringLiteral(":/art/panel/chamber_a.svg"), QSize(51, 33), 4);
    chamberB_ = std::make_unique<PanelStrip>(QStringLiteral(":/art/panel/chamber_b.svg"), QSize(51, 33), 4);
    // Ten frames for five lamps: an off and an on frame for each.
    lamps_ = std::make_unique<PanelStrip>(QStringLiteral(":/art/panel/lamps.svg"), QSize(30, 30), 10);
    airLine_ = std::make_unique<PanelStrip>(QStringLiteral(":/art/panel/air_line.svg"), QSize(3, 38), 3);
    buttonFaces_ = std::make_unique<PanelStrip>(QStringLiteral(":/art/panel/button.svg"), QSize(16, 16), 4);
    build();
    model_.LoadSettings();
    showModel();
}

CMnemoView::~CMnemoView() { model_.SaveSettings(); }

// The text's advance, the style's margin on both sides and 8 pixels to spare: an advance of 50
// with a margin of 2 gives 50 + 4 + 8 = 62.
int CMnemoView::textWidth(QTableWidget* list, const QString& text) const {
    return list->fontMetrics().horizontalAdvance(text) + 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
}

int CMnemoView::fittedWidth(int list, int column, int texts) const {
    // The user's width as it is; any other as wide as its texts, and as its default at least.
    if (model_.widthSet(list, column)) return model_.columnWidth(list, column);
    // With a default of 60, texts of 85 give 85 and texts of 40 give 60. A width of 30 set by the
    // user has already been returned above, even if it cuts texts off.
    return std::max(model_.columnWidth(list, column), texts);
}

// Measures first and applies afterwards, so it has to run after the cells have their new texts. It
// ends in placeControls on both paths, since the positions may have changed.
void CMnemoView::fitLists() {
    // The widest text of each column: the rows now shown, the fixed parameter and cause texts,
    // and for the values a record's time in the user's date and time form.
    auto widest = [this](QTableWidget* list, int column) {
        int width = textWidth(list, list->horizontalHeaderItem(column) ? list->horizontalHeaderItem(column)->text() : QString());
        for (int r = 0; r < list->rowCount(); ++r)
            if (const QTableWidgetItem* cell = list->item(r, column)) width = std::max(width, textWidth(list, cell->text()));
        return width;
    };
    // One sample for each month, because month names can differ in width. Measuring samples keeps
    // the column steady while the times shown change.
    int time = 0;
    for (int month = 1; month <= 12; ++month)
        time = std::max(time, textWidth(valuesList(), qtText(timeText(RecordTime{2026, std::uint8_t(month), 28, 22, 58, 58, 0}, false))));
    // All categories are measured, not just those now listed, so the column does not jump as
    // causes come and go.
    int causes = 0;
    for (int a = 0; a < kAlarmCategories; ++a) causes = std::max(causes, textWidth(alarmList(), qtText(alarmCategoryText(a))));

    // The third entry of the two-column lists stays 0 and is not read.
    int widths[kPanelLists][3] = {};
    widths[0][0] = fittedWidth(0, 0, widest(valuesList(), 0));
    widths[0][1] = fittedWidth(0, 1, std::max(widest(valuesList(), 1), time));
    widths[0][2] = fittedWidth(0, 2, widest(valuesList(), 2));
    widths[1][0] = fittedWidth(1, 0, widest(statusList(), 0));
    widths[1][1] = fittedWidth(1, 1, widest(statusList(), 1));
    widths[2][0] = fittedWidth(2, 0, std::max(widest(alarmList(), 0), causes));
    widths[2][1] = fittedWidth(2, 1, widest(alarmList(), 1));

    // The lists as wide as their columns (the values list with room for its scroll bar when its
    // rows need one), the layout's sizes at least; the left column's lists share one width.
    auto listWidth = [](QTableWidget* list, const int* columns, int count) {
        int width = 2 * list->frameWidth();
        for (int c = 0; c < count; ++c) width += columns[c];
        return width;
    };
    QTableWidget* values = valuesList();
    // Worked out from the row count instead of asking the scroll bar, whose state may lag behind
    // the new rows. With a frame of 1 there is room for 396: a header of 17 and 25 rows of 15 take
    // 392 and fit, while 26 rows take 407 and need the bar.
    const int rowsHeight = values->horizontalHeader()->height() + values->rowCount() * values->verticalHeader()->defaultSectionSize();
    const int scrollBar = rowsHeight > kLists[0].height - 2 * values->frameWidth()
                              ? values->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, values)
                              : 0;
    const int valuesWidth = std::max(kLists[0].width, listWidth(values, widths[0], 3) + scrollBar);
    const int leftWidth =
        std::max({kLists[1].width, listWidth(statusList(), widths[1], 2), listWidth(alarmList(), widths[2], 2)});

    // Setting widths and sizes makes the headers emit sectionResized at once. The flag keeps
    // columnResized from storing these widths as the user's.
    fitting_ = true;
    // Stops before the last column, which stretches. Its fitted width still counts, as part of the
    // list's own width.
    for (int list = 0; list < kPanelLists; ++list)
        for (int column = 0; column + 1 < CPanelModel::columnCount(list); ++column)
            lists_[list]->setColumnWidth(column, widths[list][column]);
    values->setFixedSize(valuesWidth, kLists[0].height);
    statusList()->setFixedSize(leftWidth, kLists[1].height);
    alarmList()->setFixedSize(leftWidth, kLists[2].height);
    // Captions are 2 pixels narrower than their list, as in the tables above: 298 over 300.
    for (int id : {5504, 5505, 5510}) controls_[id]->setFixedWidth(leftWidth - 2);
    controls_[5503]->setFixedWidth(valuesWidth - 2);
    // The right column moves over as far as the left one grew.
    const int shift = leftWidth - kLists[1].width;
    // If the left lists grow from 300 to 340, the shift is 40 and the values list moves from x =
    // 340 to 380.
    positions_[5400] = QPoint(kLists[0].x + shift, kLists[0].y);
    positions_[5503] = QPoint(kLists[0].x + shift, 4);
    fitting_ = false;

    // The bracket is the drawn right margin, 760 - 340 - 400 = 20. A shift of 40 and a values list
    // of 430 give 340 + 40 + 430 + 20 = 830.
    const QSize layout(kLists[0].x + shift + valuesWidth + (kLayoutWidth - kLists[0].x - kLists[0].width), kLayoutHeight);
    if (layout != layoutSize_) {
        // Stored before the canvas is resized, because the canvas's resize event calls
        // placeControls, which centres by this size. The signal goes out once the controls are in
        // place.
        layoutSize_ = layout;
        canvas_->setMinimumSize(layoutSize_);
        placeControls();
        emit layoutSizeChanged();
    } else {
        // The total can stay the same while the parts move: left lists 10 wider and a values list
        // 10 narrower still shift the right column.
        placeControls();
    }
}

void CMnemoView::columnResized(int list, int column, int width) {
    // A width the user drags is the user's from then on; the stretched last column follows the others.
    if (fitting_ || column + 1 >= CPanelModel::columnCount(list)) return;
    model_.setColumnWidth(list, column, width);
    // Put off until the header has finished its own resize handling, since fitLists changes the
    // same header. With the view as context, the call is dropped if the view is gone by then.
    QTimer::singleShot(0, this, [this] { fitLists(); });
}

// The canvas is the parent of every control made here and the scroll area owns the canvas, so none
// of them is deleted by hand.
void CMnemoView::build() {
    canvas_ = new Canvas(*this);
    canvas_->setFont(panelFont());
    setWidget(canvas_);

    // Only records the place; the control is moved later by placeControls. The id has to be
    // unique, since a second use would replace the first control in the maps.
    auto put = [this](int id, QWidget* w, QPoint at) {
        w->setObjectName(QStringLiteral("mnemo%1").arg(id));
        controls_[id] = w;
        positions_[id] = at;
    };
    for (int i = 0; i < kPanelButtons; ++i) {
        buttons_[i] = new PanelButton(*buttonFaces_, qtText(kPanelButtonNames[std::size_t(i)]), canvas_);
        // The action may be empty. Its result is not used here; the queued presses come back
        // through ShowQueued.
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, i] {
            if (action_) action_(i);
        });
        put(kFirstPanelButton + i, buttons_[i], kButtonAt[i]);
    }
    for (int i = 0; i < kChambers; ++i) {
        chambers_[i] = new StripPicture(i % 2 ? *chamberB_ : *chamberA_, canvas_);
        put(5100 + i, chambers_[i], kChamberAt[i]);
    }
    for (int i = 0; i < kPanelLamps; ++i) {
        lampPictures_[i] = new StripPicture(*lamps_, canvas_);
        // The off frame of lamp i; showModel adds 1 for on.
        lampPictures_[i]->setFrame(2 * i);
        put(5104 + i, lampPictures_[i], kLampAt[i]);
    }
    for (int i = 0; i < kPanelAirLines; ++i) {
        airLines_[i] = new StripPicture(*airLine_, canvas_);
        put(5109 + i, airLines_[i], kAirLineAt[i]);
    }
    for (const LabelPlace& l : kLabels) {
        auto* label = new QLabel(QString::fromLatin1(l.text), canvas_);
        label->setAlignment(labelAlignment(l.align));
        label->setFixedSize(l.width, l.height);
        label->setAutoFillBackground(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        put(l.id, label, {l.x, l.y});
    }
    // The casts hold because the loop above put a QLabel under each of these ids.
    for (int i = 0; i < 3; ++i) buttonLabels_[i] = static_cast<QLabel*>(controls_[5500 + i]);
    caption_ = static_cast<QLabel*>(controls_[5503]);
    alarmCaption_ = static_cast<QLabel*>(controls_[5510]);
    for (int id = 5500; id <= 5510; ++id) {
        QPalette p = controls_[id]->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, QColor(0x1f, 0x29, 0x37));
        controls_[id]->setPalette(p);
    }
    for (int id : {5503, 5504, 5505, 5510}) {
        QFont bold = panelFont();
        bold.setBold(true);
        controls_[id]->setFont(bold);
    }

    const QStringList headers[] = {{QStringLiteral("Description"), QStringLiteral("Value"), QStringLiteral("Units")},
                                   {QStringLiteral("Parameter"), QStringLiteral("Value")},
                                   {QStringLiteral("Parameter"), QStringLiteral("Value")}};
    // Compact rows, so the status list shows its seven rows whole.
    const int rowHeight = QFontMetrics(panelFont()).height() + 1;
    for (int i = 0; i < 3; ++i) {
        auto* list = new QTableWidget(canvas_);
        // A stretched last column never shrinks below the width it had, so it starts small.
        list->horizontalHeader()->setMinimumSectionSize(24);
        list->horizontalHeader()->setDefaultSectionSize(48);
        list->setColumnCount(int(headers[i].size()));
        list->setHorizontalHeaderLabels(headers[i]);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // showModel addresses rows by their index in the model; sorting would move rows while they
        // are being filled.
        list->setSortingEnabled(false);
        list->setShowGrid(true);
        list->setWordWrap(false);
        list->setFrameShape(QFrame::StyledPanel);
        list->verticalHeader()->hide();
        list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        list->verticalHeader()->setMinimumSectionSize(rowHeight);
        list->verticalHeader()->setDefaultSectionSize(rowHeight);
        list->horizontalHeader()->setSectionsClickable(false);
        list->horizontalHeader()->setHighlightSections(false);
        // The last column takes what the border leaves, so a list of the default widths needs no
        // scroll bar.
        list->horizontalHeader()->setStretchLastSection(true);
        list->horizontalHeader()->setFixedHeight(rowHeight + 2);
        list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        if (i == 0) {
            // Descriptions and values line up on the right, next to each other.
            for (int column : {0, 1})
                list->model()->setHeaderData(column, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter),
                                             Qt::TextAlignmentRole);
            list->model()->setHeaderData(2, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
        } else {
            for (int column : {0, 1})
                list->model()->setHeaderData(column, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter),
                                             Qt::TextAlignmentRole);
        }
        if (i == 2) list->horizontalHeader()->hide();
        list->setFixedSize(kLists[i].width, kLists[i].height);
        // Connected after the sizes above are set, so they do not arrive as widths dragged by the
        // user.
        connect(list->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this, i](int column, int, int width) { columnResized(i, column, width); });
        lists_[i] = list;
        put(kLists[i].id, list, {kLists[i].x, kLists[i].y});
    }
    alarmList()->hide();
    alarmCaption_->hide();
    placeControls();
}

QWidget* CMnemoView::control(int id) const {
    // find, not the index operator: that one would insert a null control for an unknown id, and
    // placeControls would then dereference it.
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CMnemoView::placeControls() {
    // The canvas can send a resize event before build() has stored it.
    if (!canvas_) return;
    if (ready_) {
        // A canvas of 1000 x 600 around a layout of 760 x 438 gives the origin (120, 81). A canvas
        // smaller than the layout gives 0, so nothing lands at a negative place out of the scroll
        // bars' reach.
        origin_ = QPoint(std::max(0, (canvas_->width() - layoutSize_.width()) / 2),
                         std::max(0, (canvas_->height() - layoutSize_.height()) / 2));
    }
    for (const auto& [id, w] : controls_) w->move(origin_ + positions_[id]);
    // Moving the controls does not repaint the diagram, which is drawn at origin_ too.
    canvas_->update();
}

void CMnemoView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (ready_) return;
    // The first showing: from now on the layout follows the view's size.
    ready_ = true;
    placeControls();
    OnUpdate(0);
}

// The model reads the document: every way into it holds the document.
void CMnemoView::OnUpdate(int hint) {
    // Returns before the document is held, so these updates cost nothing here.
    if (hint == HintRecords) return;
    const DocumentHold hold(document_);
    model_.Update(hint);
    showModel();
}

void CMnemoView::RebuildRows(bool refreshAfter, bool keepValueRows) {
    const DocumentHold hold(document_);
    model_.RebuildRows(refreshAfter, keepValueRows);
    showModel();
}

void CMnemoView::ShowCurrentValues() {
    const DocumentHold hold(document_);
    model_.SetMode(PanelCurrentValues);
    showModel();
}

bool CMnemoView::OnCommand(int id) {
    const DocumentHold hold(document_);
    // When the model does not take the command, the display stays as it is and the caller gets
    // false.
    if (!model_.Run(id)) return false;
    showModel();
    return true;
}

void CMnemoView::ShowQueued(int kind, int presses) {
    // button() gives null for a kind out of range, which is then ignored.
    if (PanelButton* b = button(kind)) b->setQueued(presses);
}

void CMnemoView::fillValues() {
    QTableWidget* list = valuesList();
    const std::vector<PanelValueRow>& rows = model_.values();
    list->setUpdatesEnabled(false);
    // Rows that remain keep their cells, so setCell can compare texts; rows past the new end are
    // deleted with theirs.
    list->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const PanelValueRow& row = rows[std::size_t(r)];
        setCell(list, r, 0, row.description, Qt::AlignRight);
        setCell(list, r, 1, row.value, Qt::AlignRight);
        setCell(list, r, 2, row.units, Qt::AlignLeft);
    }
    list->setUpdatesEnabled(true);
}

// Callers hold the document and have brought the model up to date. The values are refilled only
// when their revision has changed; the two short lists are compared cell by cell on each call.
void CMnemoView::showModel() {
    if (model_.valuesRevision() != shownValues_) {
        fillValues();
        shownValues_ = model_.valuesRevision();
    }

    const std::vector<PanelPairRow>& status = model_.statusRows();
    statusList()->setRowCount(int(status.size()));
    for (int r = 0; r < int(status.size()); ++r) {
        setCell(statusList(), r, 0, status[std::size_t(r)].parameter, Qt::AlignLeft);
        setCell(statusList(), r, 1, status[std::size_t(r)].value, Qt::AlignLeft);
    }

    const std::vector<PanelPairRow>& alarms = model_.alarmRows();
    alarmList()->setRowCount(int(alarms.size()));
    for (int r = 0; r < int(alarms.size()); ++r) {
        setCell(alarmList(), r, 0, alarms[std::size_t(r)].parameter, Qt::AlignLeft);
        setCell(alarmList(), r, 1, alarms[std::size_t(r)].value, Qt::AlignLeft);
    }
    alarmList()->setVisible(model_.alarmsVisible());
    alarmCaption_->setVisible(model_.alarmsVisible());

    caption_->setText(qtText(model_.valuesCaption()));

    const PanelPicture& picture = model_.picture();
    for (int i = 0; i < kChambers; ++i) chambers_[i]->setFrame(picture.chamberFrame[std::size_t(i)]);
    // Lamp 3 shows frame 6 when off and frame 7 when on.
    for (int i = 0; i < kPanelLamps; ++i) lampPictures_[i]->setFrame(2 * i + (picture.lampOn[std::size_t(i)] ? 1 : 0));
    for (int i = 0; i < kPanelAirLines; ++i) airLines_[i]->setFrame(picture.airLineFrame[std::size_t(i)]);
    for (int i = 0; i < kPanelButtons; ++i) buttons_[i]->setEnabled(picture.buttonEnabled[std::size_t(i)]);
    for (int i = 0; i < 3; ++i) buttonLabels_[i]->setText(qtText(picture.buttonLabel[std::size_t(i)]));
    // Last, because it measures the texts written above.
    fitLists();
}

}  // namespace vrx::ui
