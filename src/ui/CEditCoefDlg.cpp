/*
 * Lets one number be edited as text and hands it back as a double. The constructor fills the field
 * and selects its text, so typing replaces it; accept() then parses the field and stores the
 * result for value() to return. Until an accepted close value() is 0, not the number first shown.
 */
#include "ui/CEditCoefDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "models/typed_numbers.h"
#include "platform/prompts.h"

namespace vrx {

CEditCoefDlg::CEditCoefDlg(const std::string& name, const std::string& text, QWidget* parent)
    : QDialog(parent), name_(name) {
    setWindowTitle(QStringLiteral("Edit coefficient"));
    label_ = new QLabel(QString::fromStdString(name), this);
    label_->setObjectName(QStringLiteral("name"));
    edit_ = new QLineEdit(QString::fromStdString(text), this);
    edit_->setObjectName(QStringLiteral("value"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(ok, &QPushButton::clicked, this, &CEditCoefDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CEditCoefDlg::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label_);
    row->addWidget(edit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    edit_->selectAll();
    edit_->setFocus();
}

// Overrides the base slot so that the text is parsed before the dialog may close. On a failed
// parse value_ keeps its old content and the dialog stays open with the focus back in the field.
void CEditCoefDlg::accept() {
    std::string text = edit_->text().toStdString();
    TypedNumber number = readTypedNumber(text);
    if (!number.ok()) {
        ShowProblem(prompts(), typedNumberProblem(number, text, name_));
        edit_->setFocus();
        return;
    }
    value_ = number.value;
    QDialog::accept();
}

}  // namespace vrx
