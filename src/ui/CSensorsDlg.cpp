/*
 * Edits a list of sensor definitions through a rules object that owns both the list and the state
 * of the form. Handlers that depend on the fields copy them into the controls with pull(), call
 * one rule, and show the outcome with push() or a smaller refresh. Filling the widgets sets off
 * the same signals as the user does, so the pushing_ flag marks that time and the affected
 * handlers return at once. Coefficients take their own path: they are changed one at a time in a
 * small dialog and go straight to the rules. EditSensorsList runs the dialog and takes the list
 * back.
 */
#include "ui/CSensorsDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "platform/prompts.h"
#include "platform/settings.h"
#include "ui/CEditCoefDlg.h"

namespace vrx {
namespace {

QString fromField(const std::string& cp1252) { return QString::fromStdString(cp1252ToUtf8(cp1252)); }
std::string toField(const QString& text) { return utf8ToCp1252(text.toStdString()); }

// On an editable box this also changes the text in the edit line, first to empty and then to the
// first entry. Callers therefore set the text after the items.
void setItems(QComboBox* box, const std::vector<std::string>& items) {
    QStringList texts;
    for (const std::string& item : items) texts << fromField(item);
    box->clear();
    box->addItems(texts);
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);  // Return does nothing in this dialog
    return b;
}

// The refusal the rules returned, as its message box; the dialog shows the new state afterwards.
void tell(const Result<bool>& done) {
    // Only a failed result counts as a refusal; a successful one that holds false shows nothing.
    if (!done) ShowProblem(prompts(), done.problem());
}

}  // namespace

// Open() has to come before push(), which shows what the rules then hold. The sensors are moved
// into the rules, and the dialog keeps no second list that could drift from it.
CSensorsDlg::CSensorsDlg(std::vector<SensorDef> sensors, bool unlocked, QWidget* parent)
    : QDialog(parent), rules_(std::move(sensors), unlocked) {
    setWindowTitle(QStringLiteral("Sensors database"));
    build();
    rules_.Open();
    push();
}

// Creates the widgets, lays them out and connects them last, so that filling the fixed choice
// lists does not run a handler.
void CSensorsDlg::build() {
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("sensors"));
    new_ = button(QStringLiteral("&New"), QStringLiteral("new"), this);
    remove_ = button(QStringLiteral("&Remove"), QStringLiteral("remove"), this);
    modify_ = button(QStringLiteral("&Modify"), QStringLiteral("modify"), this);

    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("type"));
    type_->setEditable(true);
    type_->setInsertPolicy(QComboBox::NoInsert);
    // lineEdit() exists only once the box is editable, so setEditable(true) has to stand above
    // this. The limits here and below count characters: 16 for the type, 15 for ID and units, 31
    // for the description.
    type_->lineEdit()->setMaxLength(16);
    id_ = new QLineEdit(this);
    id_->setObjectName(QStringLiteral("id"));
    id_->setMaxLength(15);
    description_ = new QLineEdit(this);
    description_->setObjectName(QStringLiteral("description"));
    description_->setMaxLength(31);
    units_ = new QComboBox(this);
    units_->setObjectName(QStringLiteral("units"));
    units_->setEditable(true);
    units_->setInsertPolicy(QComboBox::NoInsert);
    units_->lineEdit()->setMaxLength(15);
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("format"));
    // The position in the list is the value: pull() stores the index as the number of decimals.
    // Measurement mode and maximum volts are kept as indices as well, so reordering any of these
    // choices would change what a stored sensor means.
    for (const char* f : kFormatChoices) format_->addItem(QString::fromLatin1(f));
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("mode"));
    for (const char* m : kModeChoices) mode_->addItem(QString::fromLatin1(m));
    minimum_ = new QLineEdit(this);
    minimum_->setObjectName(QStringLiteral("minimum"));
    maximum_ = new QLineEdit(this);
    maximum_->setObjectName(QStringLiteral("maximum"));
    minUnits_ = new QLabel(this);
    maxUnits_ = new QLabel(this);
    maxVolts_ = new QComboBox(this);
    maxVolts_->setObjectName(QStringLiteral("maxVolts"));
    for (int i = 0; i < int(kMaxVoltsChoices.size()); ++i) maxVolts_->addItem(QString::fromStdString(maxVoltsText(i)));
    standard_ = new QCheckBox(QStringLiteral("Standard"), this);
    standard_->setObjectName(QStringLiteral("standard"));
    coefficients_ = new QTreeWidget(this);
    coefficients_->setObjectName(QStringLiteral("coefficients"));
    coefficients_->setColumnCount(2);
    coefficients_->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Coefficient")});
    coefficients_->setRootIsDecorated(false);
    coefficients_->setSelectionBehavior(QAbstractItemView::SelectRows);
    coefficients_->header()->resizeSection(0, 24);
    coefficients_->header()->resizeSection(1, 92);
    edit_ = button(QStringLiteral("&Edit"), QStringLiteral("edit"), this);
    defaults_ = button(QStringLiteral("&Defaults"), QStringLiteral("defaults"), this);
    save_ = button(QStringLiteral("&Save"), QStringLiteral("save"), this);
    cancel_ = button(QStringLiteral("&Cancel"), QStringLiteral("cancel"), this);
    close_ = button(QStringLiteral("Close"), QStringLiteral("close"), this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Sensors"), this));
    left->addWidget(list_, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(new_);
    listButtons->addWidget(remove_);
    listButtons->addWidget(modify_);
    left->addLayout(listButtons);

    auto* fields = new QGridLayout;
    int row = 0;
    // `row` is captured by reference and moves on with each call, so the order of the calls is the
    // order on screen. The optional third widget goes into column 2, which Minimum and Maximum use
    // for their units. Nine calls fill rows 0 to 8, and the Standard box lands in row 9.
    auto addRow = [&](const QString& caption, QWidget* w, QWidget* after = nullptr) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(w);
        fields->addWidget(label, row, 0);
        fields->addWidget(w, row, 1);
        if (after) fields->addWidget(after, row, 2);
        ++row;
    };
    addRow(QStringLiteral("Type"), type_);
    addRow(QStringLiteral("ID"), id_);
    addRow(QStringLiteral("Description"), description_);
    addRow(QStringLiteral("Units"), units_);
    addRow(QStringLiteral("Format"), format_);
    addRow(QStringLiteral("Measurement mode"), mode_);
    addRow(QStringLiteral("Minimum"), minimum_, minUnits_);
    addRow(QStringLiteral("Maximum"), maximum_, maxUnits_);
    addRow(QStringLiteral("Max Volts"), maxVolts_);
    fields->addWidget(standard_, row++, 1);

    auto* coefButtons = new QVBoxLayout;
    coefButtons->addWidget(edit_);
    coefButtons->addWidget(defaults_);
    coefButtons->addStretch(1);
    auto* coefRow = new QHBoxLayout;
    coefRow->addWidget(coefficients_, 1);
    coefRow->addLayout(coefButtons);

    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch(1);
    editButtons->addWidget(save_);
    editButtons->addWidget(cancel_);
    editButtons->addWidget(close_);

    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(coefRow, 1);
    right->addLayout(editButtons);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);

    QWidget* order[] = {list_,    new_,     remove_,   modify_,  type_, id_,           description_, units_, format_,
                        mode_,    minimum_, maximum_,  maxVolts_, standard_, coefficients_, edit_, defaults_, save_,
                        cancel_,  close_};
    // Links neighbours pair by pair from the front, so the array alone decides the tab order; the
    // order of creation has no say.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // push() clears the list and selects a row again, and both change the current row. Without
        // this test push() would call Select() and then itself, over and over.
        if (pushing_) return;
        rules_.Select(row);
        push();
    });
    connect(new_, &QPushButton::clicked, this, [this] {
        rules_.New();
        push();
        // A disabled widget does not take the focus, and type_ is enabled only by push() when the
        // rules allow full editing, so the focus is set last.
        type_->setFocus();
    });
    connect(modify_, &QPushButton::clicked, this, [this] {
        tell(rules_.Modify());
        push();
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        PromptAsker asker(prompts());
        tell(rules_.Remove(asker));
        push();
    });
    connect(type_, &QComboBox::activated, this, [this](int index) {
        // The other fields are pulled first, so the rule works on what is typed now and push()
        // does not bring back older text. The chosen type is passed separately, taken from the
        // list by its index.
        pull();
        rules_.ChooseType(toField(type_->itemText(index)));
        push();
    });
    connect(defaults_, &QPushButton::clicked, this, [this] {
        pull();
        rules_.Defaults();
        push();
    });
    connect(format_, &QComboBox::activated, this, [this](int) {
        // The rule needs the new number of decimals, which reaches the controls only through
        // pull().
        pull();
        rules_.FormatChanged();
        push();
    });
    connect(units_, &QComboBox::editTextChanged, this, [this](const QString&) {
        // While push() refills this box, its text is briefly empty. A pull() at that moment would
        // store the empty units in the very controls that push() is reading, and the sensor's
        // units would be lost before they were shown.
        if (pushing_) return;
        pull();
        rules_.UnitsChanged();
        // Runs at each keystroke, so only the two unit labels are refreshed. A full push() would
        // rebuild the box under the user's hands and move the cursor.
        pushUnits();
    });
    connect(standard_, &QCheckBox::toggled, this, [this](bool) {
        // setChecked() in push() also raises this signal when the state changes, at a time when
        // only part of the widgets are up to date.
        if (pushing_) return;
        pull();
        push();  // the coefficients follow the box
    });
    connect(edit_, &QPushButton::clicked, this, &CSensorsDlg::editCoefficient);
    connect(coefficients_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (rules_.CoefficientsEditable()) editCoefficient();
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        pull();
        tell(rules_.Save());
        push();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // There is no pull() here on purpose of the flow: text still waiting in the widgets is
        // dropped, and push() covers it with what the rules hold after Cancel().
        rules_.Cancel();
        push();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
}

// Takes over each field that push() writes, except the coefficients, which SetCoefficient() stores
// directly. Minimum and maximum are handed over as typed text; they are not turned into numbers
// here.
void CSensorsDlg::pull() {
    SensorControls& k = rules_.controls();
    k.shortId = toField(id_->text());
    k.type = toField(type_->currentText());
    k.units = toField(units_->currentText());
    k.description = toField(description_->text());
    k.decimals = format_->currentIndex();
    k.mode = mode_->currentIndex();
    k.maxVolts = maxVolts_->currentIndex();
    k.minimum = minimum_->text().toStdString();
    k.maximum = maximum_->text().toStdString();
    k.standard = standard_->isChecked();
}

// Rebuilds the whole view from the rules: sensor list, fields, enabled states and coefficients.
// Anything typed but not pulled is overwritten. The flag must cover the list and all fields,
// because `k` refers to the live controls and a pull() halfway through would change them while
// they are being shown.
void CSensorsDlg::push() {
    pushing_ = true;
    list_->clear();
    for (std::size_t i = 0; i < rules_.EntryCount(); ++i) list_->addItem(fromField(rules_.EntryText(i)));
    list_->setCurrentRow(rules_.ListSelection());

    const SensorControls& k = rules_.controls();
    // Choices first, then text: setItems() leaves the first entry in the edit line, and
    // setEditText() replaces it with the sensor's own type, which need not be in the list.
    setItems(type_, rules_.typeChoices());
    type_->setEditText(fromField(k.type));
    setItems(units_, rules_.unitsChoices());
    units_->setEditText(fromField(k.units));
    id_->setText(fromField(k.shortId));
    description_->setText(fromField(k.description));
    format_->setCurrentIndex(k.decimals);
    mode_->setCurrentIndex(k.mode);
    maxVolts_->setCurrentIndex(k.maxVolts);
    minimum_->setText(QString::fromStdString(k.minimum));
    maximum_->setText(QString::fromStdString(k.maximum));
    standard_->setChecked(k.standard);
    // The units handler returned early while the box was being filled, so the labels have to be
    // updated here.
    pushUnits();

    // Three states of the rules drive three groups. Browsing enables the list, its buttons and
    // Close; editing enables Save, Cancel and Defaults; full editing enables most fields. ID and
    // measurement mode have conditions of their own. The casts give the braced lists one common
    // element type, which the loops need.
    bool browsing = rules_.Browsing(), editing = rules_.editing(), full = rules_.FullEdit();
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(new_), static_cast<QWidget*>(remove_),
                       static_cast<QWidget*>(modify_), static_cast<QWidget*>(close_)})
        w->setEnabled(browsing);
    for (QWidget* w : {static_cast<QWidget*>(save_), static_cast<QWidget*>(cancel_), static_cast<QWidget*>(defaults_)})
        w->setEnabled(editing);
    for (QWidget* w : {static_cast<QWidget*>(standard_), static_cast<QWidget*>(type_), static_cast<QWidget*>(units_),
                       static_cast<QWidget*>(format_), static_cast<QWidget*>(description_),
                       static_cast<QWidget*>(maxVolts_), static_cast<QWidget*>(minimum_),
                       static_cast<QWidget*>(maximum_)})
        w->setEnabled(full);
    id_->setEnabled(rules_.IdEditable());
    mode_->setEnabled(rules_.ModeEditable());
    pushing_ = false;
    // No row is asked for here, so a full refresh does not restore the coefficient that was
    // selected before.
    pushCoefficients(-1);
}

void CSensorsDlg::pushUnits() {
    QString units = fromField(rules_.controls().units);
    minUnits_->setText(units);
    maxUnits_->setText(units);
}

// Rebuilds the six rows in index order, so a row number is also the coefficient's index in the
// rules. Clearing drops the selection, which is why the caller passes the row to select again, or
// -1 for none. The table and its Edit button are enabled together.
void CSensorsDlg::pushCoefficients(int selectRow) {
    coefficients_->clear();
    for (int i = 0; i < 6; ++i) {
        auto* item = new QTreeWidgetItem(coefficients_);
        item->setText(0, QString::fromStdString(rules_.coefficientName(i)));
        item->setText(1, QString::fromStdString(rules_.coefficientText(i)));
    }
    if (selectRow >= 0) coefficients_->setCurrentItem(coefficients_->topLevelItem(selectRow));
    bool editable = rules_.CoefficientsEditable();
    coefficients_->setEnabled(editable);
    edit_->setEnabled(editable);
}

void CSensorsDlg::editCoefficient() {
    QTreeWidgetItem* current = coefficients_->currentItem();
    // There may be no current row after a refresh, and the double click and the button both end up
    // here, so both conditions are tested before anything is opened.
    if (!current || !rules_.CoefficientsEditable()) return;
    int row = coefficients_->indexOfTopLevelItem(current);
    CEditCoefDlg dialog(rules_.coefficientName(row), rules_.coefficientText(row), this);
    if (dialog.exec() != QDialog::Accepted) return;
    rules_.SetCoefficient(row, dialog.value());
    // Only the table is refreshed. A full push() without a pull() would replace text the user has
    // typed in the other fields with the older controls. Passing `row` keeps the edited
    // coefficient selected, ready for the next change.
    pushCoefficients(row);
}

// QDialog would press a default button on Return or Enter and reject on Escape; taking these keys
// here means that a stray press neither saves nor ends the dialog.
void CSensorsDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CSensorsDlg::closeEvent(QCloseEvent* event) {
    // The close box ends the dialog like Close: the caller keeps sensors() either way.
    event->accept();
    accept();
}

// The dialog works on a copy, and the setting Input/Open, 0 when absent, decides whether it starts
// unlocked. The result of exec() is not looked at, since leaving the dialog is no undo: sensors
// saved or removed in it come back in the list. The Cancel button inside concerns the rules'
// current edit, not the whole session.
void EditSensorsList(std::vector<SensorDef>& sensors, QWidget* parent) {
    CSensorsDlg dialog(sensors, settings().GetInt("Input", "Open", 0) != 0, parent);
    dialog.exec();
    sensors = dialog.sensors();
}

}  // namespace vrx
