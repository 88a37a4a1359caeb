/*
 * Offers two ways to draw a graph as a row of icons and reports the one picked as an index. The
 * list's current row is the only state: the constructor sets it from the stored setting,
 * showChoiceText() describes it under the icons, and choice() turns it into the result.
 */
#include "ui/CGraphTypeDlg.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "export/graph_xml.h"

namespace vrx::ui {

CGraphTypeDlg::CGraphTypeDlg(int stored, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)), text_(new QLabel(this)), draw_(nullptr) {
    setObjectName(QStringLiteral("graphTypeDlg"));
    setWindowTitle(tr("Choose Graph Type"));
    list_->setObjectName(QStringLiteral("graphTypes"));
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(64, 66));
    list_->setMovement(QListView::Static);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(false);
    list_->setSpacing(8);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFixedHeight(120);
    // The order of these two items matters: their rows are compared with GraphOriginal and
    // GraphEma, so row 0 must stay Original and row 1 EMA.
    new QListWidgetItem(QIcon(QStringLiteral(":/art/graph/original.svg")), tr("Original"), list_);
    new QListWidgetItem(QIcon(QStringLiteral(":/art/graph/ema.svg")), tr("EMA"), list_);

    text_->setObjectName(QStringLiteral("graphTypeText"));
    text_->setAlignment(Qt::AlignCenter);

    auto* buttons = new QDialogButtonBox(this);
    draw_ = buttons->addButton(tr("Draw"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::currentRowChanged, this, &CGraphTypeDlg::showChoiceText);
    // A double click on an icon draws at once.
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(text_);
    layout->addWidget(buttons);

    // The row must be one of the two added above, since item() returns null for any other.
    const int row = graphTypeOf(stored);
    list_->setCurrentRow(row);
    list_->item(row)->setSelected(true);
    list_->setFocus();
    showChoiceText();
}

// With no current row currentRow() is -1, which counts as Original here and in showChoiceText(),
// so the text shown and the result agree.
int CGraphTypeDlg::choice() const { return list_->currentRow() == GraphEma ? GraphEma : GraphOriginal; }

void CGraphTypeDlg::showChoiceText() {
    text_->setText(list_->currentRow() == GraphEma ? tr("Exponential moving average") : tr("Original values"));
}

}  // namespace vrx::ui
