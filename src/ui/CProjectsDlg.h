#pragma once
// The projects of the data folder with the times of their first and last records: open one, make a
// new one, delete one. The list reads only each file's head and its first and last record.
#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace vrx {
class CProjectDoc;
}

namespace vrx::ui {

class CProjectsDlg final : public QDialog {
    Q_OBJECT
public:
    // createOnStart: the New project dialog opens as soon as this one is shown.
    CProjectsDlg(CProjectDoc& document, bool createOnStart, QWidget* parent = nullptr);

    bool created() const { return created_; }
    QTreeWidget* list() const { return list_; }
    void FillList();
    void OnOpen();
    void OnNew();
    void OnDelete();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString selectedName() const;

    CProjectDoc& document_;
    bool createOnStart_;
    bool created_ = false;
    QTreeWidget* list_;
};

}  // namespace vrx::ui
