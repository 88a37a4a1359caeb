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

// The proposed name of a project made at this local time: "%04d%02d%02d_%02d%02d".
QString proposedProjectName(int year, int month, int day, int hour, int minute);

}  // namespace vrx::ui
