#include "ui/CProjectsDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "project/project_file.h"
#include "project/value_texts.h"
#include "ui/CNewProjectDlg.h"
#include "ui/qt_text.h"

namespace vrx::ui {
namespace {

// Removes a file; a file that is already gone counts as removed.
bool removeFile(const std::string& path, std::string& reason) {
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return true;
    reason = std::strerror(errno);
    return false;
}

std::string graphFilePath(const std::string& projectPath) {
    return projectPath.substr(0, projectPath.size() - kProjectExtension.size()) + "-ag.xml";
}

}  // namespace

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
    list_->setSortingEnabled(false);
    list_->header()->setSectionsClickable(false);
    for (int c = 0; c < 3; ++c) list_->setColumnWidth(c, 130);
    list_->setMinimumWidth(3 * 130 + 24);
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
        QTimer::singleShot(0, this, &CProjectsDlg::OnNew);
    }
}

bool CProjectsDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CProjectsDlg::FillList() {
    list_->clear();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir(), error)) {
        const std::string file = entry.path().filename().string();
        if (file.size() <= kProjectExtension.size() || !file.ends_with(kProjectExtension)) continue;
        RecordTime first{}, last{};
        // Files that are not projects are left out; only the head and two records are read.
        if (readProjectSpan(entry.path().string(), first, last) != FileOk) continue;
        auto* item = new QTreeWidgetItem({qtText(file.substr(0, file.size() - kProjectExtension.size())),
                                          qtText(timeText(first, true)), qtText(timeText(last, true))});
        // Each entry goes to the top, so the list shows the reverse of the listing order.
        list_->insertTopLevelItem(0, item);
    }
}

QString CProjectsDlg::selectedName() const {
    const auto items = list_->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text(0);
}

void CProjectsDlg::OnOpen() {
    const QString name = selectedName();
    if (name.isEmpty()) return;
    const std::optional<std::string> formed = CProjectDoc::projectPath(coreText(name));
    const std::string path = formed.value_or(coreText(name));
    document_.reset();
    const int result = formed ? document_.load(path) : int(FileCannotOpen);
    if (result != FileOk) {
        // The failed load leaves the document reset: no project is open.
        document_.reset();
        ShowProblem(prompts(), CProjectDoc::fileProblem(result, path));
        return;
    }
    document_.setPath(path);
    created_ = false;
    accept();
}

void CProjectsDlg::OnNew() {
    const LocalTime now = clock().Local();
    CNewProjectDlg dlg(proposedProjectName(now.year, now.month, now.day, now.hour, now.minute), this);
    if (dlg.exec() != QDialog::Accepted || dlg.name().isEmpty()) return;
    const std::optional<std::string> formed = CProjectDoc::projectPath(coreText(dlg.name()));
    if (!formed) {
        // A name that would place the file outside the data folder never becomes a path.
        ShowProblem(prompts(), CProjectDoc::fileProblem(FileCannotOpen, coreText(dlg.name())));
        return;
    }
    const std::string& path = *formed;
    std::error_code unknown;  // a path the system cannot look at is left to the save to report
    if (std::filesystem::exists(path, unknown)) {
        ShowMessage(text_id::kProjectExists, PromptIcon::Error, PromptButtons::Ok);
        return;
    }
    document_.reset();
    document_.setPath(path);
    const int result = document_.save();
    if (result != FileOk) {
        ShowProblem(prompts(), CProjectDoc::fileProblem(result, path));
        document_.reset();
        return;
    }
    created_ = true;
    accept();
}

void CProjectsDlg::OnDelete() {
    const QString name = selectedName();
    if (name.isEmpty()) return;
    if (ShowMessage(text_id::kDeleteProjectQuestion, PromptIcon::Question, PromptButtons::YesNo) != AnswerYes) return;
    const std::optional<std::string> formed = CProjectDoc::projectPath(coreText(name));
    if (!formed) return;
    const std::string& path = *formed;
    if (document_.hasProject() && qtText(document_.projectName()) == name) document_.reset();
    std::string reason, failed;
    if (!removeFile(path, reason)) {
        failed = path;
    } else if (!removeFile(graphFilePath(path), reason)) {
        failed = graphFilePath(path);
    }
    // The user is told, so a project that is still there is not taken for deleted.
    if (!failed.empty()) ShowMessage(text_id::kDeleteFailed, PromptIcon::Error, PromptButtons::Ok, {failed, reason});
    FillList();
}

}  // namespace vrx::ui
