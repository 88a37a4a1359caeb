/*
 * Fills a one-column list from the devices, marks the row that fits the earlier choice and passes
 * the user's pick to ChooseDeviceRow. Button and double-click both end in OnSelect, which closes
 * the dialog only when that call agrees.
 */
#include "ui/CDevicesDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/strings.h"
#include "platform/text_ids.h"
#include "ui/qt_text.h"

namespace vrx::ui {

// The devices and prompts are kept as references and must outlive the dialog; the choice is its
// own copy.
CDevicesDlg::CDevicesDlg(const std::vector<NetDevice>& devices, DeviceChoice chosen, Prompts& prompts, QWidget* parent)
    : QDialog(parent), devices_(devices), chosen_(std::move(chosen)), prompts_(prompts), list_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("devicesDlg"));
    setWindowTitle(tr("Devices"));
    list_->setObjectName(QStringLiteral("deviceList"));
    list_->setColumnCount(1);
    list_->setHeaderLabels({qtText(LoadText(text_id::kDeviceIdColumn))});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setSectionsClickable(false);
    list_->setColumnWidth(0, 102);
    // Rows stay in the order DeviceRows gives, because PreselectedRow and ChooseDeviceRow work
    // with row numbers.
    for (const std::string& row : DeviceRows(devices_)) list_->addTopLevelItem(new QTreeWidgetItem({qtText(cp1252ToUtf8(row))}));
    const int preselected = PreselectedRow(devices_, chosen_.name);
    if (preselected >= 0) {
        list_->setCurrentItem(list_->topLevelItem(preselected));
        list_->scrollToItem(list_->topLevelItem(preselected));
    }
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnSelect(); });

    auto* buttons = new QDialogButtonBox(this);
    // With ActionRole the button box does not emit accepted, so a click cannot close the dialog
    // past OnSelect.
    QPushButton* select = buttons->addButton(tr("&Select"), QDialogButtonBox::ActionRole);
    QPushButton* cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    select->setObjectName(QStringLiteral("select"));
    cancel->setObjectName(QStringLiteral("cancel"));
    select->setDefault(true);
    connect(select, &QPushButton::clicked, this, &CDevicesDlg::OnSelect);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Devices list"), this));
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(260, 300);
}

void CDevicesDlg::OnSelect() {
    const auto items = list_->selectedItems();
    // No selection is passed on as -1, leaving the answer to ChooseDeviceRow. When it returns
    // false the dialog stays open for another pick.
    const int row = items.isEmpty() ? -1 : list_->indexOfTopLevelItem(items.front());
    if (ChooseDeviceRow(devices_, row, chosen_, prompts_)) accept();
}

}  // namespace vrx::ui
