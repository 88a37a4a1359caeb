#pragma once
// The synchronization dialog: shows the engine's progress with what it is doing, its question, and
// passes on the button the user chose. The engine keeps every rule and all state and ticks on the
// link thread (SyncDialogSurface); the dialog, on the window thread, only draws what the engine
// shows. It takes the size its texts need at the interface's font, and no more.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "connection/choice_surface.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vrx::ui {

class LinkThread;

class CSyncDlg final : public QDialog {
    Q_OBJECT
public:
    // What onPress passes for Cancel, Escape and the window's close button.
    static constexpr int kCancelPress = -1;

    explicit CSyncDlg(QWidget* parent = nullptr);

    // Shows the engine's view: caption, progress, question and the buttons it offers.
    void ShowView(const SyncView& view);
    // What the synchronization or the download is doing, over the progress bar while that shows.
    void ShowProgress(const QString& text);
    // A button of the question (a SyncButton) or kCancelPress; the dialog itself decides nothing.
    std::function<void(int press)> onPress;

    QPushButton* button(SyncButton b) const { return buttons_[b]; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* question() const { return text_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* progressText() const { return detail_; }
    // The question as shown: the engine's text with its tab-aligned lines laid out.
    static QString questionHtml(const std::string& text);

public slots:
    void reject() override;  // Cancel, Escape and the window's close button

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Press(int press);
    // The question wrapped at the width the texts and buttons need; the dialog's size follows.
    void FitToTexts();

    QLabel* detail_;
    QProgressBar* progress_;
    QLabel* text_;
    QPushButton* buttons_[kSyncButtons] = {};
    QPushButton* cancel_;
    QStringList questionLines_;
    // The widest the dialog was since it was shown: it grows with its texts and does not jump back
    // with every shorter one while it runs.
    int width_ = 0;
};

// The choice surface of the desktop program, used on the link thread: the engine ticks there every
// `tickMs` (a press is taken at once), and the dialog that `dialog` gives on the window thread shows
// it modally until the engine has finished.
class SyncDialogSurface final : public ChoiceSurface {
public:
    SyncDialogSurface(LinkThread& link, std::function<CSyncDlg*()> dialog, int tickMs);
    void Run(CSyncEngine& engine) override;

private:
    void ShowOnWindow(const CSyncEngine& engine);

    LinkThread& link_;
    std::function<CSyncDlg*()> dialog_;
    int tickMs_;
    QPointer<CSyncDlg> shown_;
};

}  // namespace vrx::ui
