/*
 * Lists the library projects of the data folder and acts on the shared document for opening,
 * creating and deleting. A successful open or creation ends the dialog with accept(), and
 * created() then tells the caller which of the two it was. A failure is reported and leaves the
 * dialog up, and deleting stays in it and reads the list again. The name in the first column is
 * the key that ties a row to its project.
 */
#include "ui/CProjectsDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "project/project_library.h"
#include "project/value_texts.h"
#include "ui/CNewProjectDlg.h"
#include "ui/qt_text.h"

namespace vrx::ui {

CProjectsDlg::CProjectsDlg(CProjectDoc& document, bool createOnStart, QWidget* parent)
    : QDialog(parent), document_(document), createOnStart_(createOnStart), list_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("projectsDlg"));
    setWindowTitle(tr("Projects"));
    list_->setObjectName(QStringLiteral("projectList"));
    list_->setColumnCount(3);
    list_->setHeaderLabels({qtText(LoadText(text_id::kProjectColumn)), qtText(LoadText(text_id::kFirstRecordColumn)), qtText(LoadText(text_id::kLastRecordColumn))});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sorting has to stay off, since it would undo the order in which FillList() places the rows.
    list_->setSortingEnabled(false);
    list_->header()->setSectionsClickable(false);
    for (int c = 0; c < 3; ++c) list_->setColumnWidth(c, 130);
    // The three columns take 390 pixels, and the minimum of 414 leaves 24 beyond them.
    list_->setMinimumWidth(3 * 130 + 24);
    // The tree receives its key presses itself, so the dialog sees the Delete key only by
    // filtering the tree's events.
    list_->installEventFilter(this);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpen(); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* open = buttons->addButton(tr("&Open"), QDialogButtonBox::AcceptRole);
    QPushButton* create = buttons->addButton(tr("&New"), QDialogButtonBox::ActionRole);
    QPushButton* remove = buttons->addButton(tr("&Delete"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(tr("&Close"), QDialogButtonBox::RejectRole);
    open->setObjectName(QStringLiteral("open"));
    create->setObjectName(QStringLiteral("new"));
    remove->setObjectName(QStringLiteral("delete"));
    close->setObjectName(QStringLiteral("close"));
    open->setDefault(true);
    // The buttons act themselves; the box must not end the dialog on Open.
    disconnect(buttons, nullptr, this, nullptr);
    connect(open, &QPushButton::clicked, this, &CProjectsDlg::OnOpen);
    connect(create, &QPushButton::clicked, this, &CProjectsDlg::OnNew);
    connect(remove, &QPushButton::clicked, this, &CProjectsDlg::OnDelete);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    FillList();
}

void CProjectsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (createOnStart_) {
        createOnStart_ = false;
        // The zero timer lets this show event finish first; OnNew() runs a nested dialog, which
        // would otherwise start in the middle of it. The flag is cleared beforehand, so showing
        // the dialog again does not ask again.
        QTimer::singleShot(0, this, &CProjectsDlg::OnNew);
    }
}

bool CProjectsDlg::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, because only a key event may be read as a QKeyEvent.
    // Returning true keeps the key from the tree.
    if (watched == list_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The list is emptied before reading, so after a failure it is blank instead of showing rows that
// may no longer be true.
void CProjectsDlg::FillList() {
    list_->clear();
    const Result<std::vector<LibraryEntry>> projects = ListProjects(dataDir());
    if (!projects) {
        ShowProblem(prompts(), projects.problem());
        return;
    }
    // Projects listed as A, B, C end up as C, B, A from top to bottom.
    for (const LibraryEntry& project : *projects) {
        auto* item = new QTreeWidgetItem(
            {qtText(project.name), qtText(timeText(project.first, true)), qtText(timeText(project.last, true))});
        // Each entry goes to the top, so the list shows the reverse of the listing order.
        list_->insertTopLevelItem(0, item);
    }
}

// An empty string means that no row is selected; OnOpen() and OnDelete() then do nothing.
QString CProjectsDlg::selectedName() const {
    const auto items = list_->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text(0);
}

void CProjectsDlg::OnOpen() {
    const QString name = selectedName();
    if (name.isEmpty()) return;
    if (const Done opened = OpenLibraryProject(document_, dataDir(), coreText(name)); !opened) {
        ShowProblem(prompts(), opened.problem());
        return;
    }
    created_ = false;
    accept();
}

void CProjectsDlg::OnNew() {
    // The proposal is made from the local date and time down to the minute.
    const LocalTime now = clock().Local();
    CNewProjectDlg dlg(qtText(proposedProjectName(now.year, now.month, now.day, now.hour, now.minute)), this);
    // OK with an empty name is treated like Cancel: nothing is created and no message appears.
    if (dlg.exec() != QDialog::Accepted || dlg.name().isEmpty()) return;
    if (const Done made = CreateProject(document_, dataDir(), coreText(dlg.name())); !made) {
        ShowProblem(prompts(), made.problem());
        return;
    }
    created_ = true;
    accept();
}

void CProjectsDlg::OnDelete() {
    const QString name = selectedName();
    if (name.isEmpty()) return;
    if (ShowMessage(text_id::kDeleteProjectQuestion, PromptIcon::Question, PromptButtons::YesNo) != AnswerYes) return;
    // The user is told of a file that stayed, so a project that is still there is not taken for deleted.
    if (const Done deleted = DeleteProject(document_, dataDir(), coreText(name)); !deleted)
        ShowProblem(prompts(), deleted.problem());
    // Runs after a failure too, so the rows match what is on disk even if only part of the project
    // was removed.
    FillList();
}

}  // namespace vrx::ui
