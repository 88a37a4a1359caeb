#pragma once
// "Define columns for custom view": one check box per column key 0 to 80, checked when the key is
// in the mask it was given. OK builds the new mask from the boxes; Cancel changes nothing.
#include <QDialog>

#include "models/table_view_columns.h"

class QListWidget;
class QPushButton;

namespace vrx {

class CCustomColumnsDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CCustomColumnsDlg(const ColumnMask& mask, QWidget* parent = nullptr);

    // The boxes as a mask: keys 81 to 95 clear.
    ColumnMask mask() const;

    QListWidget* list() const { return list_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QListWidget* list_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace vrx
