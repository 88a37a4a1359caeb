/*
 * Shows the column entries as a checkable list and reads the boxes back into a mask on request.
 * The mask passed in is copied into the boxes and never written to, so a caller takes the result
 * from mask() after the dialog was accepted.
 */
#include "ui/CCustomColumnsDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vrx {

CCustomColumnsDlg::CCustomColumnsDlg(const ColumnMask& mask, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Define columns for custom view"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Table view columns"), this);
    list_ = new QListWidget(this);
    label->setBuddy(list_);
    const std::vector<std::string> entries = customColumnEntries();
    // An entry's position is its column key. mask() relies on this, so the list must not be sorted
    // or filtered.
    for (std::size_t key = 0; key < entries.size(); ++key) {
        auto* item = new QListWidgetItem(QString::fromStdString(entries[key]), list_);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(mask.has(int(key)) ? Qt::Checked : Qt::Unchecked);
    }
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(320, 480);
}

ColumnMask CCustomColumnsDlg::mask() const {
    ColumnMask mask;
    // Starts from a fresh mask, so keys without a row keep that mask's initial state.
    for (int key = 0; key < list_->count(); ++key) mask.set(key, list_->item(key)->checkState() == Qt::Checked);
    return mask;
}

}  // namespace vrx
