#include "ui/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "platform/prompts.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "project/document.h"
#include "ui/CAboutDlg.h"
#include "ui/CChildFrame.h"
#include "ui/CProjectsDlg.h"
#include "ui/CStartupDlg.h"
#include "ui/CViridexApp.h"
#include "ui/DocumentStateView.h"
#include "ui/command_ids.h"
#include "ui/qt_text.h"

namespace vrx::ui {

// The status bar's first pane: the message, and while connecting a progress bar that starts
// 250 pixels into the pane and keeps 2 pixels inside its other edges.
class MessagePane final : public QWidget {
public:
    explicit MessagePane(QWidget* parent) : QWidget(parent), label_(new QLabel(this)), bar_(new QProgressBar(this)) {
        bar_->setObjectName(QStringLiteral("connectProgress"));
        bar_->setTextVisible(false);
        bar_->hide();
        setMinimumHeight(label_->sizeHint().height() + 4);
    }
    QLabel* label() const { return label_; }
    QProgressBar* bar() const { return bar_; }

protected:
    void resizeEvent(QResizeEvent*) override {
        label_->setGeometry(2, 0, width() - 2, height());
        bar_->setGeometry(250, 2, qMax(0, width() - 252), qMax(0, height() - 4));
    }

private:
    QLabel* label_;
    QProgressBar* bar_;
};

namespace {

constexpr int kTitleText = 57344;
constexpr int kReadyText = 57345;
constexpr int kOnlineText = 10038;
constexpr int kOfflineText = 10039;
constexpr int kHelpMissingText = 10111;
constexpr int kTransferNowText = 10116;
constexpr int kSensorsMissingText = 10051;
constexpr int kChambersMissingText = 10050;

}  // namespace

CMainFrame::CMainFrame(CViridexApp& app) : app_(app), document_(app.document()) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/art/viridex.svg")));
    // The restored rectangle comes from the settings before the window is first shown.
    Settings& ini = settings();
    QRect rect(ini.GetInt("Layout", "Left", 22), ini.GetInt("Layout", "Top", 22), ini.GetInt("Layout", "Width", 652),
               ini.GetInt("Layout", "Height", 585));
    // A damaged file must not give a window larger than the desktop, nor one nobody can reach.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableVirtualGeometry();
        rect.setWidth(qBound(200, rect.width(), qMax(200, desk.width())));
        rect.setHeight(qBound(150, rect.height(), qMax(150, desk.height())));
        if (!desk.intersects(rect)) rect.moveTopLeft(desk.topLeft() + QPoint(22, 22));
    }
    move(rect.topLeft());
    resize(rect.size());

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    mdi_->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w && !w->isMaximized()) w->showMaximized();
        UpdateCommands();
    });

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("pollTimer"));
    connect(timer_, &QTimer::timeout, this, &CMainFrame::OnTimer);

    buildMenus();
    buildToolBar();
    buildStatusBar();
    document_.setFrame(this);
}

CMainFrame::~CMainFrame() {
    SaveSettings();
    // The base class still hides the window and its children; nothing of this class may answer.
    disconnect(mdi_, nullptr, this, nullptr);
    destroying_ = true;
    if (document_.frame() == this) document_.setFrame(nullptr);
}

bool CMainFrame::Create() {
    UpdateTitle();
    UpdateOnlineIndicator();
    if (!app_.sensors().Load()) {
        ShowMessage(kSensorsMissingText, PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    if (!app_.chambers().Load()) {
        ShowMessage(kChambersMissingText, PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    Settings& ini = settings();
    portIndex = ini.GetInt("Port", "PortNo", 0);
    showStartup = ini.GetInt("StartUp", "Show", 1);
    startupAction = ini.GetInt("StartUp", "Action", 0);
    autoDownload = ini.GetInt("Connect", "PDownload", 1);
    logging = ini.GetInt("Log", "Logging", 0);
    timer_->start(1);
    UpdateCommands();
    return true;
}

// ---- timer -------------------------------------------------------------------------------

void CMainFrame::OnTimer() {
    if (firstTick_) {
        StartupChoice();
        return;
    }
    if (busy) return;
    UpdateCommands();
    if (closePending_) {
        closePending_ = false;
        close();
    }
}

void CMainFrame::StartupChoice() {
    // No tick may run while the dialog is open: the timer is stopped first.
    timer_->stop();
    firstTick_ = false;
    bool carryOut = true;
    if (showStartup) {
        CStartupDlg dlg(startupAction, this);
        if (dlg.exec() == QDialog::Accepted) {
            startupAction = dlg.choice();
            showStartup = dlg.dontShowAgain() ? 0 : 1;
        } else {
            carryOut = false;
        }
    } else {
        startupAction = 2;
    }
    timer_->start(1000);
    if (!carryOut) return;
    switch (startupAction) {
    case 0: OpenProject(true); break;
    case 1: OpenProject(false); break;
    default: ConnectDevice(); break;
    }
}

void CMainFrame::ConnectDevice() {
    // The connection's own operation; the main window only forwards.
    RunCommand(IdSynchronize);
}

// ---- project ------------------------------------------------------------------------------

void CMainFrame::OpenProject(bool create) {
    busy = 1;
    CProjectsDlg dlg(document_, create, this);
    if (dlg.exec() == QDialog::Accepted) {
        bool result = true;
        bool transfer = document_.transferPending != 0;
        if (result && !transfer &&
            ShowMessage(kTransferNowText, PromptIcon::Question, PromptButtons::YesNo) == AnswerYes) {
            document_.transferPending = 1;
        }
        if (document_.transferPending) ConnectDevice();
    }
    UpdateTitle();
    UpdateAllViews(HintRecords);
    RefreshDataTable();
    RefreshControlPanel();
    busy = 0;
    UpdateCommands();
}

// ---- child windows --------------------------------------------------------------------------

QWidget* CMainFrame::makePanelView() { return new DocumentStateView(document_, tr("Control panel")); }
QWidget* CMainFrame::makeTableView() { return new DocumentStateView(document_, tr("Data table")); }

CChildFrame* CMainFrame::showChild(QPointer<CChildFrame>& frame, QWidget* (CMainFrame::*makeView)()) {
    if (!frame || frame->mdiArea() != mdi_) {
        frame = new CChildFrame((this->*makeView)());
        mdi_->addSubWindow(frame);
    }
    frame->showMaximized();
    mdi_->setActiveSubWindow(frame);
    return frame;
}

void CMainFrame::ShowControlPanel(bool /*activate*/) {
    CChildFrame* frame = showChild(panelFrame_, &CMainFrame::makePanelView);
    frame->setWindowTitle(tr("Control panel"));
    RefreshControlPanel();
    UpdateCommands();
}

void CMainFrame::ShowDataTable() {
    CChildFrame* frame = showChild(tableFrame_, &CMainFrame::makeTableView);
    frame->setWindowTitle(tr("Data table"));
    RefreshDataTable();
    UpdateCommands();
}

bool CMainFrame::IsControlPanelActive() { return panelFrame_ && mdi_->activeSubWindow() == panelFrame_; }
bool CMainFrame::IsDataTableActive() { return tableFrame_ && mdi_->activeSubWindow() == tableFrame_; }
QMdiSubWindow* CMainFrame::panelFrame() const { return panelFrame_; }
QMdiSubWindow* CMainFrame::tableFrame() const { return tableFrame_; }

void CMainFrame::RefreshControlPanel() {
    if (!panelFrame_) return;
    if (auto* view = qobject_cast<DocumentStateView*>(panelFrame_->widget())) view->Refresh();
}

void CMainFrame::RefreshDataTable() {
    if (!tableFrame_) return;
    if (auto* view = qobject_cast<DocumentStateView*>(tableFrame_->widget())) view->Refresh();
}

void CMainFrame::UpdateAllViews(int /*hint*/) {
    RefreshControlPanel();
    RefreshDataTable();
}

void CMainFrame::UpdateTitle() {
    QString title = qtText(LoadText(kTitleText));
    if (document_.hasProject()) {
        title = QStringLiteral("%1 - %2 [%3]")
                    .arg(title, fieldQt(document_.selection.deviceName), qtText(document_.projectName()));
    }
    setWindowTitle(title);
}

// ---- status bar ---------------------------------------------------------------------------

void CMainFrame::buildStatusBar() {
    messagePane_ = new MessagePane(statusBar());
    messagePane_->label()->setObjectName(QStringLiteral("messagePane"));
    statusBar()->addWidget(messagePane_, 1);
    onlinePane_ = new QLabel(statusBar());
    onlinePane_->setObjectName(QStringLiteral("onlinePane"));
    onlinePane_->setMinimumWidth(64);
    onlinePane_->setAlignment(Qt::AlignCenter);
    statusBar()->addPermanentWidget(onlinePane_);
    SetStatusText(std::string(LoadText(kReadyText)));
}

void CMainFrame::SetStatusText(const std::string& text) {
    messagePane_->label()->setText(qtText(text));
    messagePane_->label()->repaint();
}

void CMainFrame::ShowConnectProgress(int steps) {
    progressRange_ = steps;
    QProgressBar* bar = messagePane_->bar();
    bar->setRange(0, steps);
    bar->setValue(1);
    progressPos_ = 1;
    bar->show();
}

void CMainFrame::StepConnectProgress() {
    QProgressBar* bar = messagePane_->bar();
    if (!bar->isVisible()) return;
    progressPos_ = progressPos_ >= progressRange_ ? 0 : progressPos_ + 1;
    bar->setValue(progressPos_);
}

void CMainFrame::HideConnectProgress() {
    messagePane_->bar()->hide();
    progressPos_ = 0;
    SetStatusText(std::string(LoadText(kReadyText)));
}

void CMainFrame::UpdateOnlineIndicator() {
    onlinePane_->setText(qtText(LoadText(document_.online ? kOnlineText : kOfflineText)));
    UpdateAllViews(HintStatus);
}

QString CMainFrame::statusText() const { return messagePane_->label()->text(); }
QString CMainFrame::onlineText() const { return onlinePane_->text(); }
QProgressBar* CMainFrame::progressBar() const {
    return messagePane_->bar()->isVisible() || !messagePane_->bar()->isHidden() ? messagePane_->bar() : nullptr;
}

// ---- help and about -----------------------------------------------------------------------------

void CMainFrame::OnHelp() {
    const QString page = QString::fromStdString(app_.MakeAppPath("Viridex", ".html"));
    if (!QFile::exists(page) || !QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
        ShowMessage(kHelpMissingText, PromptIcon::Error, PromptButtons::Ok);
    }
}

void CMainFrame::OnAbout() {
    busy = 1;
    CAboutDlg dlg(this);
    dlg.exec();
    busy = 0;
}

// ---- closing ------------------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (destroying_) return;
    // A step under way finishes first; the close is taken up when it returns.
    if (busy) {
        closePending_ = true;
        event->ignore();
        return;
    }
    if (document_.online) {
        event->ignore();
        return;
    }
    timer_->stop();
    SaveSettings();
    event->accept();
}

void CMainFrame::SaveSettings() {
    if (settingsSaved_) return;
    settingsSaved_ = true;
    timer_->stop();
    Settings& ini = settings();
    const QRect restored = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
    ini.WriteInt("Layout", "Left", restored.left());
    ini.WriteInt("Layout", "Top", restored.top());
    ini.WriteInt("Layout", "Width", restored.width());
    ini.WriteInt("Layout", "Height", restored.height());
    ini.WriteInt("Layout", "Maximize", isMaximized() ? 1 : 0);
    ini.WriteInt("StartUp", "Show", showStartup);
    ini.WriteInt("StartUp", "Action", startupAction);
    ini.WriteInt("Connect", "PDownload", autoDownload);
}

}  // namespace vrx::ui
