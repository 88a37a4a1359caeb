#include "ui/CSyncDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <deque>

#include "connection/sync_engine.h"
#include "ui/link_thread.h"
#include "ui/qt_text.h"

namespace vrx::ui {
namespace {

// The dialog's button ids, for finding them: 1054, 1050, 1051, 1052, 1053.
constexpr int kButtonIds[kSyncButtons] = {1054, 1050, 1051, 1052, 1053};

QString mnemonicFree(std::string_view caption) { return qtText(caption); }

}  // namespace

QString CSyncDlg::questionHtml(const std::string& text) {
    // Lines such as "VRX-30C\t- Alpha" and "PC\t\t- Beta" become the rows of a small table.
    const QStringList lines = qtText(cp1252ToUtf8(text)).split(QLatin1Char('\n'));
    QString html;
    bool inTable = false;
    for (const QString& line : lines) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            if (!inTable) html += QStringLiteral("<table style='margin:4px 0 4px 12px'>");
            inTable = true;
            const QString value = line.mid(tab).remove(QLatin1Char('\t'));
            html += QStringLiteral("<tr><td style='padding-right:10px'><b>%1</b></td><td>%2</td></tr>")
                        .arg(line.left(tab).toHtmlEscaped(), value.toHtmlEscaped());
            continue;
        }
        if (inTable) html += QStringLiteral("</table>");
        inTable = false;
        html += line.toHtmlEscaped() + QStringLiteral("<br>");
    }
    if (inTable) html += QStringLiteral("</table>");
    return html;
}

CSyncDlg::CSyncDlg(QWidget* parent)
    : QDialog(parent), detail_(new QLabel(this)), progress_(new QProgressBar(this)), text_(new QLabel(this)),
      cancel_(new QPushButton(qtText(kCancelCaption), this)) {
    setObjectName(QStringLiteral("syncDlg"));
    setWindowModality(Qt::ApplicationModal);
    detail_->setObjectName(QStringLiteral("progressText"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->hide();
    progress_->setObjectName(QStringLiteral("progress5300"));
    progress_->setTextVisible(false);
    text_->setObjectName(QStringLiteral("text1046"));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::RichText);
    text_->hide();
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, &CSyncDlg::reject);

    auto* row = new QHBoxLayout;
    for (int b = 0; b < kSyncButtons; ++b) {
        auto* button = new QPushButton(mnemonicFree(SyncButtonCaption(SyncButton(b))), this);
        button->setObjectName(QStringLiteral("button%1").arg(kButtonIds[b]));
        button->setAutoDefault(false);
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, b] { Press(b); });
        buttons_[b] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    row->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    // The dialog is exactly as large as its texts and buttons need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(detail_);
    layout->addWidget(progress_);
    layout->addWidget(text_);
    layout->addSpacing(layout->spacing());
    layout->addLayout(row);
    FitToTexts();
}

void CSyncDlg::Press(int press) {
    if (onPress) onPress(press);
}

// The engine ends the dialog (Cancel is a press like the others, taken at its next turn).
void CSyncDlg::reject() { Press(kCancelPress); }

void CSyncDlg::ShowView(const SyncView& v) {
    setWindowTitle(qtText(cp1252ToUtf8(v.caption)));
    progress_->setRange(0, qMax(1, v.progressRange));
    progress_->setValue(v.progressPosition);
    progress_->setVisible(v.progressShown);
    detail_->setVisible(v.progressShown && !detail_->text().isEmpty());
    text_->setText(questionHtml(v.text));
    questionLines_ = qtText(cp1252ToUtf8(v.text)).split(QLatin1Char('\n'));
    text_->setVisible(v.textShown);
    const bool detailsBefore = !buttons_[ButtonViewDetails]->isHidden();
    for (int b = 0; b < kSyncButtons; ++b) buttons_[b]->setVisible(v.buttonShown[b]);
    // The general question: the harmless answer has the focus, not Cancel.
    if (v.buttonShown[ButtonViewDetails] && !detailsBefore) buttons_[ButtonViewDetails]->setFocus();
    FitToTexts();
}

void CSyncDlg::ShowProgress(const QString& text) {
    if (detail_->text() == text) return;
    detail_->setText(text);
    detail_->setVisible(progress_->isVisibleTo(this) && !text.isEmpty());
    FitToTexts();
}

void CSyncDlg::FitToTexts() {
    // As wide as the buttons on offer and the progress text, and as the question's longest line
    // within reason (a longer one wraps); the question's height is what its text takes then.
    const int x = fontMetrics().horizontalAdvance(QLatin1Char('x'));
    const int room = screen() ? screen()->availableGeometry().width() * 4 / 5 : x * 96;
    int width = qMin(x * 64, room);
    if (!text_->isHidden())
        for (const QString& line : std::as_const(questionLines_))
            width = qMax(width, std::min({text_->fontMetrics().horizontalAdvance(line) + 2 * x, x * 96, room}));
    int buttons = 0;
    for (QPushButton* button : buttons_)
        if (!button->isHidden()) buttons += button->sizeHint().width() + layout()->spacing();
    buttons += cancel_->sizeHint().width();
    width = qMax(width, buttons);
    if (!detail_->isHidden()) width = qMax(width, detail_->sizeHint().width());
    width_ = qMax(width_, width);
    for (QWidget* w : {static_cast<QWidget*>(detail_), static_cast<QWidget*>(progress_)}) w->setMinimumWidth(width_);
    text_->setFixedWidth(width_);
    text_->setFixedHeight(text_->heightForWidth(width_));
    layout()->activate();
}

void CSyncDlg::showEvent(QShowEvent* event) {
    // A new run starts at the size its own texts need.
    width_ = 0;
    FitToTexts();
    QDialog::showEvent(event);
}

void CSyncDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        width_ = 0;
        FitToTexts();
    }
}

// ---- the engine on the link thread ----

SyncDialogSurface::SyncDialogSurface(LinkThread& link, std::function<CSyncDlg*()> dialog, int tickMs)
    : link_(link), dialog_(std::move(dialog)), tickMs_(qMax(1, tickMs)) {}

void SyncDialogSurface::ShowOnWindow(const CSyncEngine& engine) {
    link_.Post([dlg = shown_, view = engine.view()] {
        if (dlg) dlg->ShowView(view);
    });
}

void SyncDialogSurface::Run(CSyncEngine& engine) {
    engine.Open();
    if (engine.finished()) return;
    // Presses come from the window thread; they wait here under the link thread's own mutex.
    std::deque<int> presses;
    link_.OnWindow([&] {
        shown_ = dialog_();
        shown_->onPress = [&link = link_, &presses](int press) { link.Wake([&] { presses.push_back(press); }); };
        shown_->ShowView(engine.view());
        shown_->show();
        shown_->raise();
    });
    auto nextPress = [&](int& press) {
        bool taken = false;
        link_.Wake([&] {
            if (presses.empty()) return;
            press = presses.front();
            presses.pop_front();
            taken = true;
        });
        return taken;
    };
    using Clock = std::chrono::steady_clock;
    while (!engine.finished()) {
        // One tick per period; a press is taken at once, between the ticks.
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(tickMs_);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
            if (left > 0) link_.WaitUntil([&] { return !presses.empty(); }, unsigned(left));
            if (link_.stopping()) {
                engine.Cancel();
                break;
            }
            int press = 0;
            if (!nextPress(press)) {
                if (Clock::now() >= due) break;
                continue;
            }
            if (press == CSyncDlg::kCancelPress) {
                engine.Cancel();
            } else {
                engine.Press(SyncButton(press));
            }
            if (engine.finished()) break;
            ShowOnWindow(engine);
        }
        if (engine.finished()) break;
        engine.Tick();
        if (!engine.finished()) ShowOnWindow(engine);
    }
    link_.OnWindow([&] {
        if (!shown_) return;
        shown_->onPress = nullptr;
        const bool active = shown_->isActiveWindow();
        shown_->hide();
        // The window it was opened over takes the focus back (on a display without a window
        // manager nothing else gives it back), and with it its active child window.
        if (active && shown_->parentWidget()) shown_->parentWidget()->activateWindow();
    });
}

}  // namespace vrx::ui
