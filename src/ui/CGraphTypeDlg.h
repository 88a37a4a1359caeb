#pragma once
// "Choose Graph Type": the values as measured ("Original") or their exponential moving average
// ("EMA"), as two large icons; "Draw" gives the chosen index.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace vrx::ui {

class CGraphTypeDlg final : public QDialog {
    Q_OBJECT
public:
    // stored: the "Type" setting, taken modulo 2.
    explicit CGraphTypeDlg(int stored, QWidget* parent = nullptr);

    // The selected item: 0 Original, 1 EMA.
    int choice() const;

    QListWidget* list() const { return list_; }
    QLabel* text() const { return text_; }
    QPushButton* drawButton() const { return draw_; }

private:
    void showChoiceText();

    QListWidget* list_;
    QLabel* text_;
    QPushButton* draw_;
};

}  // namespace vrx::ui
