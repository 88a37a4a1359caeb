/*
 * Asks for one line of text, starting from a proposed name; OK accepts an empty entry too, so the
 * caller checks name() itself.
 */
#include "ui/CNewProjectDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vrx::ui {

CNewProjectDlg::CNewProjectDlg(const QString& proposed, QWidget* parent) : QDialog(parent), edit_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("newProjectDlg"));
    setWindowTitle(tr("New project"));
    edit_->setObjectName(QStringLiteral("projectName"));
    // The limit is set before the text, so a longer proposal is cut as well: of 20 characters the
    // first 16 stay.
    edit_->setMaxLength(16);
    edit_->setText(proposed);
    edit_->selectAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Project name"), this));
    layout->addWidget(edit_);
    layout->addWidget(buttons);
}

QString CNewProjectDlg::name() const { return edit_->text(); }

}  // namespace vrx::ui
