#pragma once
// The start-up choice: a new project, an existing one, or connecting and synchronizing.
#include <QDialog>

class QButtonGroup;
class QCheckBox;

namespace vrx::ui {

class CStartupDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CStartupDlg(int choice, QWidget* parent = nullptr);
    int choice() const;           // 0 new project, 1 open project, 2 connect and synchronize
    void setChoice(int choice);
    bool dontShowAgain() const;   // the check box
    void setDontShowAgain(bool on);

private:
    QButtonGroup* group_;
    QCheckBox* dontShow_;
};

}  // namespace vrx::ui
