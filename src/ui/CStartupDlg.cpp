/*
 * Builds a dialog of three exclusive radio buttons and a check box; a button's id in the group is
 * the choice number, so no separate state is kept. Both answers live only in the widgets, and
 * Cancel does not put earlier ones back.
 */
#include "ui/CStartupDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/strings.h"
#include "platform/text_ids.h"
#include "ui/qt_text.h"

namespace vrx::ui {

CStartupDlg::CStartupDlg(int choice, QWidget* parent) : QDialog(parent), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("startupDlg"));
    setWindowTitle(qtText(LoadText(text_id::kProgramTitle)));
    auto* box = new QGroupBox(tr("Please choose"), this);
    auto* boxLayout = new QVBoxLayout(box);
    const QString captions[] = {tr("Create new project"), tr("Open existing project"),
                                tr("Connect to VRX-30C and synchronize current project")};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(captions[i], box);
        radio->setObjectName(QStringLiteral("choice%1").arg(i));
        // The explicit id ties caption order to choice(); without it the group would hand out
        // negative ids of its own.
        group_->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    dontShow_ = new QCheckBox(tr("Don't display start-up window next time"), this);
    dontShow_->setObjectName(QStringLiteral("dontShow"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(dontShow_);
    layout->addWidget(buttons);
    // Must follow the loop, since it looks the button up in the group. It also leaves one button
    // checked, so choice() does not return -1.
    setChoice(choice);
}

int CStartupDlg::choice() const { return group_->checkedId(); }

void CStartupDlg::setChoice(int choice) {
    // A value the file should not hold falls back to the first choice.
    if (choice < 0 || choice > 2) choice = 0;
    // The range check above keeps this lookup from returning null: 3 or -1 selects button 0, while
    // 2 stays 2. A fourth caption needs a wider range there.
    group_->button(choice)->setChecked(true);
}

bool CStartupDlg::dontShowAgain() const { return dontShow_->isChecked(); }
void CStartupDlg::setDontShowAgain(bool on) { dontShow_->setChecked(on); }

}  // namespace vrx::ui
