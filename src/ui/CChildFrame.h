#pragma once
// A child window of the main window: always maximized, no minimize, its system menu only Close.
#include <QMdiSubWindow>

namespace vrx::ui {

class CChildFrame final : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(QWidget* view, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
};

}  // namespace vrx::ui
