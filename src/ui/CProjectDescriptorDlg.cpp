/*
 * Shows the state of a DescriptorRules object in a modal form and carries the user's changes back
 * to it. A handler that involves the rules runs in three steps: pull() copies the widgets into the
 * rules' controls, one rule reacts, and push() writes the resulting controls back into the
 * widgets. Fields without a handler, such as notes, covers and soil, wait in their widgets until
 * the next pull(). OK also pulls first and then lets the rules decide whether the dialog may
 * close. EditProjectDescriptor wraps all this and changes the caller's parameters only after OK.
 */
#include "ui/CProjectDescriptorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "platform/prompts.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"

namespace vrx {
namespace {

// Longest note in characters. The limit also cuts text set by push(), not just typing: a stored
// note of 40 characters would show its first 31, and the next pull() would put that shortened note
// into the controls.
constexpr int kNoteChars = 31;

// The two conversions mirror each other, since QString speaks UTF-8 through std::string while the
// fields hold code page bytes. A degree sign is the single byte B0 in a field and the two bytes C2
// B0 in UTF-8, so a field shown without fromField would come out garbled.
QString fromField(const std::string& cp1252) { return QString::fromStdString(cp1252ToUtf8(cp1252)); }
std::string toField(const QString& text) { return utf8ToCp1252(text.toStdString()); }

// The width follows the fixed minimum of 14 characters instead of the longest entry, so a long
// sensor or chamber text cannot stretch the two tables that stand side by side.
QComboBox* dropDown(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(14);
    return box;
}

QLineEdit* noteEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(kNoteChars);
    return edit;
}

}  // namespace

// The order matters: build() creates the widgets and fills most lists from the rules, Open() runs
// the rules' start, and push() then shows the controls. There is no pull() here, because the new
// widgets hold only their own defaults and would overwrite the rules' state.
CProjectDescriptorDlg::CProjectDescriptorDlg(DescriptorMembers members, std::vector<SensorDef> sensors,
                                             std::vector<ChamberDef> chambers, QWidget* parent)
    : QDialog(parent), rules_(std::move(members), std::move(sensors), std::move(chambers)) {
    setWindowTitle(QStringLiteral("Project descriptor"));
    help_ = [] { ShowMessage(text_id::kHelpMissing, PromptIcon::Information, PromptButtons::Ok); };
    build();
    rules_.Open();
    push();
}

// Runs once, before rules_.Open(), so whatever it reads from lists(), members() and the record
// texts has to be ready when rules_ is constructed. The interval list stays empty here and is
// filled by the first push(). `order` collects the input widgets in reading order for the tab
// chain below.
void CProjectDescriptorDlg::build() {
    const DescriptorLists& lists = rules_.lists();
    const DescriptorMembers& m = rules_.members();
    std::vector<QWidget*> order;

    // Project
    auto* project = new QGridLayout;
    auto addInfo = [&](int row, const QString& caption, const QString& text, const QString& name) {
        project->addWidget(new QLabel(caption, this), row, 0);
        auto* value = new QLabel(text, this);
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        project->addWidget(value, row, 1);
    };
    // The title is the project file's name, UTF-8 as file names are; the fields are the code page's.
    addInfo(0, QStringLiteral("Project"), QString::fromStdString(m.title), QStringLiteral("project"));
    addInfo(1, QStringLiteral("First record"), QString::fromStdString(rules_.firstRecordText()), QStringLiteral("firstRecord"));
    addInfo(2, QStringLiteral("Last record"), QString::fromStdString(rules_.lastRecordText()), QStringLiteral("lastRecord"));

    // Timing
    auto* timing = new QGroupBox(QStringLiteral("Timing"), this);
    auto* timingLayout = new QGridLayout(timing);
    interval_ = new QComboBox(timing);
    interval_->setObjectName(QStringLiteral("interval"));
    interval_->setEditable(true);
    // A typed interval is kept as text only and does not become a list entry, so the list goes on
    // showing just what the rules offer. The cover boxes further down work the same way.
    interval_->setInsertPolicy(QComboBox::NoInsert);
    exactTime_ = new QCheckBox(QStringLiteral("Exact measurement time"), timing);
    exactTime_->setObjectName(QStringLiteral("exactTime"));
    auto* intervalLabel = new QLabel(QStringLiteral("Measurement time interval"), timing);
    intervalLabel->setBuddy(interval_);
    timingLayout->addWidget(intervalLabel, 0, 0);
    timingLayout->addWidget(interval_, 0, 1);
    timingLayout->addWidget(new QLabel(QStringLiteral("(hh:mm:ss)"), timing), 0, 2);
    timingLayout->addWidget(exactTime_, 1, 0, 1, 3);
    order.insert(order.end(), {interval_, exactTime_});

    // RTH
    auto* rth = new QGroupBox(QStringLiteral("RTH"), this);
    auto* rthLayout = new QGridLayout(rth);
    radiation_ = dropDown(QStringLiteral("radiation"), rth);
    // Entries are added in the order of the rules' list, because pull() and push() exchange
    // positions and not texts. Sorting or filtering the box here would make an index point to
    // another sensor; the soil, input and chamber boxes depend on this too.
    for (const std::string& id : lists.radiation) radiation_->addItem(fromField(id));
    soil_ = dropDown(QStringLiteral("soil"), rth);
    for (const DescriptorEntry& e : lists.soil) soil_->addItem(fromField(e.text));
    rthLayout->addWidget(new QLabel(QStringLiteral("Radiation"), rth), 0, 0);
    rthLayout->addWidget(radiation_, 0, 1);
    rthLayout->addWidget(new QLabel(QStringLiteral("Soil type"), rth), 1, 0);
    rthLayout->addWidget(soil_, 1, 1);
    order.insert(order.end(), {radiation_, soil_});

    // Inputs
    auto* inputs = new QGridLayout;
    inputs->addWidget(new QLabel(QStringLiteral("In #"), this), 0, 0);
    inputs->addWidget(new QLabel(QStringLiteral("Sensor"), this), 0, 1);
    inputs->addWidget(new QLabel(QStringLiteral("Chamber"), this), 0, 2);
    inputs->addWidget(new QLabel(QStringLiteral("Notes"), this), 0, 3);
    // Grid row 0 holds the captions, so index i sits in row i + 1 and carries the number i + 1.
    // Index 0 gives the label "1", the object name "input1" and row 1.
    for (int i = 0; i < kUserInputs; ++i) {
        QString n = QString::number(i + 1);
        inputs->addWidget(new QLabel(n, this), i + 1, 0);
        input_[std::size_t(i)] = dropDown(QStringLiteral("input") + n, this);
        for (const std::string& id : lists.input) input_[std::size_t(i)]->addItem(fromField(id));
        ltChamber_[std::size_t(i)] = new QComboBox(this);
        ltChamber_[std::size_t(i)]->setObjectName(QStringLiteral("ltChamber") + n);
        // The controls store the index, not the label: choosing "3" puts 2 into ltChamber.
        ltChamber_[std::size_t(i)]->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        inputNote_[std::size_t(i)] = noteEdit(QStringLiteral("inputNote") + n, this);
        inputs->addWidget(input_[std::size_t(i)], i + 1, 1);
        inputs->addWidget(ltChamber_[std::size_t(i)], i + 1, 2);
        inputs->addWidget(inputNote_[std::size_t(i)], i + 1, 3);
        order.insert(order.end(), {input_[std::size_t(i)], ltChamber_[std::size_t(i)], inputNote_[std::size_t(i)]});
    }

    // Chambers
    auto* chambers = new QGridLayout;
    chambers->addWidget(new QLabel(QStringLiteral("#"), this), 0, 0);
    chambers->addWidget(new QLabel(QStringLiteral("Leaf Chamber"), this), 0, 1);
    chambers->addWidget(new QLabel(QStringLiteral("Cover"), this), 0, 2);
    ltTitle_ = new QLabel(QStringLiteral("LT-LC"), this);
    chambers->addWidget(ltTitle_, 0, 3);
    chambers->addWidget(new QLabel(QStringLiteral("Notes"), this), 0, 4);
    for (int c = 0; c < kChambers; ++c) {
        QString n = QString::number(c + 1);
        chambers->addWidget(new QLabel(n, this), c + 1, 0);
        chamber_[std::size_t(c)] = dropDown(QStringLiteral("chamber") + n, this);
        for (const DescriptorEntry& e : lists.chamber) chamber_[std::size_t(c)]->addItem(fromField(e.text));
        cover_[std::size_t(c)] = new QComboBox(this);
        cover_[std::size_t(c)]->setObjectName(QStringLiteral("cover") + n);
        cover_[std::size_t(c)]->setEditable(true);
        cover_[std::size_t(c)]->setInsertPolicy(QComboBox::NoInsert);
        for (const std::string& cover : lists.covers) cover_[std::size_t(c)]->addItem(QString::fromStdString(cover));
        ltText_[std::size_t(c)] = new QLabel(this);
        ltText_[std::size_t(c)]->setObjectName(QStringLiteral("ltText") + n);
        chamberNote_[std::size_t(c)] = noteEdit(QStringLiteral("chamberNote") + n, this);
        chambers->addWidget(chamber_[std::size_t(c)], c + 1, 1);
        chambers->addWidget(cover_[std::size_t(c)], c + 1, 2);
        chambers->addWidget(ltText_[std::size_t(c)], c + 1, 3);
        chambers->addWidget(chamberNote_[std::size_t(c)], c + 1, 4);
        order.insert(order.end(), {chamber_[std::size_t(c)], cover_[std::size_t(c)], chamberNote_[std::size_t(c)]});
    }

    // Buttons
    auto* clearAll = new QPushButton(QStringLiteral("Clear All"), this);
    clearAll->setObjectName(QStringLiteral("clearAll"));
    // With auto-default left on, the button that has the focus would take Return for itself.
    // Turning it off here and on Help and Cancel leaves OK as the one that Return presses.
    clearAll->setAutoDefault(false);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("help"));
    help->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    order.insert(order.end(), {clearAll, help, ok, cancel});
    // Qt builds the chain pair by pair, so the calls have to run from front to back: first to
    // second, then second to third. A new widget gets its place by its position in `order`.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    auto* top = new QHBoxLayout;
    top->addLayout(project, 1);
    top->addWidget(timing);
    top->addWidget(rth);
    auto* middle = new QHBoxLayout;
    middle->addLayout(inputs, 1);
    middle->addLayout(chambers, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clearAll);
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // `activated` comes from the user only, so showing the rules' state never loops back.
    for (int i = 0; i < kUserInputs; ++i) {
        connect(input_[std::size_t(i)], &QComboBox::activated, this, [this, i](int index) {
            // `activated` also fires when the current entry is picked again, which must not count
            // as a change. The test has to stand before pull(), which would copy the new index
            // into the controls and make the two equal for every choice.
            if (index == rules_.controls().input[std::size_t(i)]) return;  // the same sensor chosen again
            // Without this pull() the push() below would overwrite whatever was typed since the
            // last one. With a note entered for input 2 and then a sensor chosen for input 1, the
            // note would vanish.
            pull();
            rules_.InputSensorChanged(i);
            push();
        });
        connect(ltChamber_[std::size_t(i)], &QComboBox::activated, this, [this, i](int) {
            pull();
            rules_.LtChamberChanged(i);
            push();
        });
    }
    for (int c = 0; c < kChambers; ++c) {
        connect(chamber_[std::size_t(c)], &QComboBox::activated, this, [this, c](int) {
            pull();
            rules_.ChamberChanged(c);
            push();
        });
    }
    connect(exactTime_, &QCheckBox::clicked, this, [this] { fillIntervals(); });
    connect(clearAll, &QPushButton::clicked, this, [this] {
        // The rules get the current entries before they ask anything, so if they leave a field
        // alone, push() shows it as the user last had it.
        pull();
        PromptAsker asker(prompts());
        rules_.ClearAll(asker);
        push();
    });
    connect(help, &QPushButton::clicked, this, [this] {
        // The member is read at the click, not when the button is connected, so a function given
        // later through setHelp() takes effect. An empty one makes the button do nothing.
        if (help_) help_();
    });
    connect(ok, &QPushButton::clicked, this, &CProjectDescriptorDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CProjectDescriptorDlg::reject);
}

void CProjectDescriptorDlg::fillIntervals() {
    // clear() empties the edit line, and the first entry added to an empty box becomes its text.
    // The user's interval is therefore saved first and put back at the end, whether or not it is
    // in the list.
    QString text = interval_->currentText();
    interval_->clear();
    for (const std::string& i : rules_.lists().intervals) interval_->addItem(QString::fromStdString(i));
    interval_->setEditText(text);
}

// Copies the widgets into the controls without checking them; the checks belong to the rules. Each
// field must use the same conversion as in push(): notes go through the code page, while interval
// and cover texts pass as UTF-8. A box with nothing selected gives -1, which is handed on as it is
// except for the chamber number of an input.
void CProjectDescriptorDlg::pull() {
    DescriptorControls& k = rules_.controls();
    k.intervalText = interval_->currentText().toStdString();
    k.exactTime = exactTime_->isChecked();
    k.radiation = radiation_->currentIndex();
    k.soil = soil_->currentIndex();
    for (int i = 0; i < kUserInputs; ++i) {
        k.input[std::size_t(i)] = input_[std::size_t(i)]->currentIndex();
        // An empty selection becomes index 0, the entry "1", so the rules do not receive -1 here.
        k.ltChamber[std::size_t(i)] = std::max(ltChamber_[std::size_t(i)]->currentIndex(), 0);
        k.inputNote[std::size_t(i)] = toField(inputNote_[std::size_t(i)]->text());
    }
    for (int c = 0; c < kChambers; ++c) {
        k.chamber[std::size_t(c)] = chamber_[std::size_t(c)]->currentIndex();
        k.coverText[std::size_t(c)] = cover_[std::size_t(c)]->currentText().toStdString();
        k.chamberNote[std::size_t(c)] = toField(chamberNote_[std::size_t(c)]->text());
    }
}

// Rewrites the widgets from the controls, including which of them are visible or enabled. Entries
// that were not pulled before are lost, so a handler calls pull() first.
void CProjectDescriptorDlg::push() {
    const DescriptorControls& k = rules_.controls();
    // Only the first call finds the list empty, provided the rules offer intervals; later calls
    // leave it and set just the text.
    if (interval_->count() == 0) fillIntervals();
    interval_->setEditText(QString::fromStdString(k.intervalText));
    exactTime_->setChecked(k.exactTime);
    radiation_->setCurrentIndex(k.radiation);
    soil_->setCurrentIndex(k.soil);
    for (int i = 0; i < kUserInputs; ++i) {
        input_[std::size_t(i)]->setCurrentIndex(k.input[std::size_t(i)]);
        ltChamber_[std::size_t(i)]->setCurrentIndex(k.ltChamber[std::size_t(i)]);
        ltChamber_[std::size_t(i)]->setVisible(k.ltListShown[std::size_t(i)]);
        inputNote_[std::size_t(i)]->setText(fromField(k.inputNote[std::size_t(i)]));
    }
    for (int c = 0; c < kChambers; ++c) {
        chamber_[std::size_t(c)]->setCurrentIndex(k.chamber[std::size_t(c)]);
        cover_[std::size_t(c)]->setEditText(QString::fromStdString(k.coverText[std::size_t(c)]));
        cover_[std::size_t(c)]->setEnabled(k.coverEnabled[std::size_t(c)]);
        ltText_[std::size_t(c)]->setText(QString::fromStdString(k.ltText[std::size_t(c)]));
        ltText_[std::size_t(c)]->setVisible(k.ltTextShown[std::size_t(c)]);
        chamberNote_[std::size_t(c)]->setText(fromField(k.chamberNote[std::size_t(c)]));
    }
    ltTitle_->setVisible(k.ltTitleShown);
}

// Replaces the plain close of QDialog, so the OK button, and Return through it, goes through the
// rules.
void CProjectDescriptorDlg::accept() {
    pull();
    PromptAsker asker(prompts());
    // There are three outcomes: a failed result shows its problem, a result holding false leaves
    // the dialog open without a further message from here, and true closes it. Testing only `ok`
    // would take a false for permission to close.
    const Result<bool> ok = rules_.Ok(asker);
    if (!ok) ShowProblem(prompts(), ok.problem());
    else if (*ok) QDialog::accept();
}

void CProjectDescriptorDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {  // only Cancel closes without OK
        event->accept();
        return;
    }
    // Other keys keep the usual dialog behaviour, such as Return pressing the default button.
    QDialog::keyPressEvent(event);
}

bool EditProjectDescriptor(ProjectParams& params, const CProjectDoc& doc, const CSensorsDb& sensors,
                           const CChambersDb& chambers, QWidget* parent, std::function<void()> help) {
    // The dialog works on members built from `params` and on its own sensor and chamber lists, so
    // leaving it without OK needs no undo: `params` is not written until the accepted result is
    // applied.
    CProjectDescriptorDlg dialog(descriptorFromParams(params, doc.projectName(), doc.firstTime, doc.lastTime),
                                 sensors.Sensors(), chambers.Chambers(), parent);
    // An empty function is not passed on, because it would replace the default message and leave
    // the Help button silent.
    if (help) dialog.setHelp(std::move(help));
    if (dialog.exec() != QDialog::Accepted) return false;
    applyDescriptor(dialog.result(), params);
    return true;
}

}  // namespace vrx
