/*
 * Lets a serial device be picked or typed and turns the text back into a LinkSetupChoice. The
 * constructor lists the devices and selects the present one; chosen() reads the box's text, so
 * both ways of entry take the same path.
 */
#include "ui/CLinkSetupDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vrx::ui {
namespace {

// A choice without a path is kept as an index: portIndex 3 is shown as /dev/ttyS3.
QString presentPath(const LinkSetupChoice& c) {
    return c.devicePath.empty() ? QStringLiteral("/dev/ttyS%1").arg(c.portIndex) : QString::fromStdString(c.devicePath);
}

}  // namespace

CLinkSetupDlg::CLinkSetupDlg(LinkSetupChoice present, const std::vector<std::string>& devices, QWidget* parent)
    : QDialog(parent), present_(std::move(present)), box_(new QComboBox(this)) {
    setObjectName(QStringLiteral("linkSetupDlg"));
    setWindowTitle(tr("VRX-30N settings"));
    box_->setObjectName(QStringLiteral("serialPort"));
    box_->setEditable(true);
    box_->setInsertPolicy(QComboBox::NoInsert);
    box_->setMinimumContentsLength(36);
    for (const std::string& d : devices) box_->addItem(QString::fromStdString(d));
    // The present device stays choosable even while it is unplugged.
    const QString current = presentPath(present_);
    if (box_->findText(current) < 0) box_->insertItem(0, current);
    box_->setCurrentIndex(box_->findText(current));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(tr("Serial port"), box_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Typed /dev/ttyS4 gives index 4 and an empty path. /dev/ttyS300 matches the pattern but is not
// below 256, so it is kept as a path. The limit of three digits keeps toInt() from overflowing.
LinkSetupChoice CLinkSetupDlg::chosen() const {
    const QString path = box_->currentText().trimmed();
    static const QRegularExpression indexForm(QStringLiteral("^/dev/ttyS(\\d{1,3})$"));
    const auto match = indexForm.match(path);
    if (match.hasMatch() && match.captured(1).toInt() < 256) return LinkSetupChoice{match.captured(1).toInt(), {}};
    // Blank text keeps the present choice whole, as an empty path would otherwise mean the index
    // form.
    if (path.isEmpty()) return present_;
    return LinkSetupChoice{present_.portIndex, path.toStdString()};
}

}  // namespace vrx::ui
