#pragma once
// The name of a new project: at most 16 characters.
#include <QDialog>

class QLineEdit;

namespace vrx::ui {

class CNewProjectDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CNewProjectDlg(const QString& proposed, QWidget* parent = nullptr);
    QString name() const;
    QLineEdit* nameEdit() const { return edit_; }

private:
    QLineEdit* edit_;
};

}  // namespace vrx::ui
