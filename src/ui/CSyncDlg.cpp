#include "ui/CSyncDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "connection/sync_engine.h"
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

CSyncDlg::CSyncDlg(QWidget* parent, int tickMs)
    : QDialog(parent), timer_(new QTimer(this)), progress_(new QProgressBar(this)), text_(new QLabel(this)),
      cancel_(new QPushButton(qtText(kCancelCaption), this)) {
    setObjectName(QStringLiteral("syncDlg"));
    progress_->setObjectName(QStringLiteral("progress5300"));
    progress_->setTextVisible(false);
    text_->setObjectName(QStringLiteral("text1046"));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::RichText);
    text_->setMinimumWidth(420);
    text_->hide();
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, &CSyncDlg::reject);

    auto* row = new QHBoxLayout;
    for (int b = 0; b < kSyncButtons; ++b) {
        auto* button = new QPushButton(mnemonicFree(SyncButtonCaption(SyncButton(b))), this);
        button->setObjectName(QStringLiteral("button%1").arg(kButtonIds[b]));
        button->setAutoDefault(false);
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, b] { Press(SyncButton(b)); });
        buttons_[b] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    row->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(text_, 1);
    layout->addLayout(row);

    timer_->setInterval(qMax(1, tickMs));
    setMinimumSize(460, 150);
    connect(timer_, &QTimer::timeout, this, &CSyncDlg::OnTick);
}

void CSyncDlg::Run(CSyncEngine& engine) {
    engine_ = &engine;
    engine.Open();
    Show();
    if (engine.finished()) return;
    timer_->start();
    exec();
    timer_->stop();
    engine_ = nullptr;
}

void CSyncDlg::OnTick() {
    if (!engine_ || inTick_) return;
    inTick_ = true;
    engine_->Tick();
    inTick_ = false;
    // What the user clicked while the instrument was being waited for.
    if (pendingCancel_) {
        pendingCancel_ = false;
        if (!engine_->finished()) engine_->Cancel();
    } else if (pendingButton_ >= 0) {
        const int b = pendingButton_;
        pendingButton_ = -1;
        if (!engine_->finished()) engine_->Press(SyncButton(b));
    }
    Show();
    FinishIfDone();
}

void CSyncDlg::Press(SyncButton b) {
    if (!engine_) return;
    if (inTick_) {
        pendingButton_ = b;
        return;
    }
    engine_->Press(b);
    Show();
    FinishIfDone();
}

void CSyncDlg::reject() {
    if (!engine_) {
        QDialog::reject();
        return;
    }
    if (inTick_) {
        pendingCancel_ = true;
        return;
    }
    if (!engine_->finished()) engine_->Cancel();
    FinishIfDone();
}

void CSyncDlg::FinishIfDone() {
    if (engine_ && engine_->finished() && isVisible()) done(QDialog::Accepted);
}

void CSyncDlg::Show() {
    const SyncView& v = engine_->view();
    setWindowTitle(qtText(cp1252ToUtf8(v.caption)));
    progress_->setRange(0, qMax(1, v.progressRange));
    progress_->setValue(v.progressPosition);
    progress_->setVisible(v.progressShown);
    text_->setText(questionHtml(v.text));
    text_->setVisible(v.textShown);
    for (int b = 0; b < kSyncButtons; ++b) buttons_[b]->setVisible(v.buttonShown[b]);
}

}  // namespace vrx::ui
