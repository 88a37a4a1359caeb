#pragma once
// The synchronization dialog: shows the engine's progress and question, and presses the button the
// user chose. One engine tick per 300 ms; every rule and all state are the engine's.
#include <QDialog>

#include "connection/choice_surface.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vrx::ui {

class CSyncDlg final : public QDialog, public ChoiceSurface {
    Q_OBJECT
public:
    explicit CSyncDlg(QWidget* parent = nullptr, int tickMs = int(kSyncTickMs));
    void Run(CSyncEngine& engine) override;

    QPushButton* button(SyncButton b) const { return buttons_[b]; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* question() const { return text_; }
    QProgressBar* progress() const { return progress_; }
    // The question as shown: the engine's text with its tab-aligned lines laid out.
    static QString questionHtml(const std::string& text);

public slots:
    void reject() override;  // Cancel, Escape and the window's close button

private:
    void OnTick();
    void Press(SyncButton b);
    void Show();
    void FinishIfDone();

    CSyncEngine* engine_ = nullptr;
    QTimer* timer_;
    QProgressBar* progress_;
    QLabel* text_;
    QPushButton* buttons_[kSyncButtons] = {};
    QPushButton* cancel_;
    // A tick waits for the instrument in the event loop; clicks meanwhile are kept until it returns.
    bool inTick_ = false;
    int pendingButton_ = -1;
    bool pendingCancel_ = false;
};

}  // namespace vrx::ui
