#include "ui/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QResizeEvent>
#include <climits>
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

#include "connection/connection.h"
#include "connection/poll_state.h"
#include "models/main_window_texts.h"
#include "platform/data_dir.h"
#include "platform/prompts.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "ui/CAboutDlg.h"
#include "ui/CChildFrame.h"
#include "ui/CDevicesDlg.h"
#include "ui/CLinkSetupDlg.h"
#include "ui/CSyncDlg.h"
#include "ui/CProjectDescriptorDlg.h"
#include "ui/CProjectsDlg.h"
#include "ui/CSensorsDlg.h"
#include "ui/CMnemoView.h"
#include "ui/CTableView.h"
#include "ui/CStartupDlg.h"
#include "ui/CViridexApp.h"
#include "ui/document_hold.h"
#include "ui/link_thread.h"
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

}  // namespace

CMainFrame::CMainFrame(CViridexApp& app) : app_(app), document_(app.document()) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/art/viridex.svg")));
    // The restored rectangle comes from the settings before the window is first shown.
    Settings& ini = settings();
    // A damaged file must not give a window larger than the desktop, nor one nobody can reach.
    constexpr int kFar = 1 << 20;
    const int left = qBound(-kFar, ini.GetInt("Layout", "Left", 22), kFar);
    const int top = qBound(-kFar, ini.GetInt("Layout", "Top", 22), kFar);
    const int width = qBound(200, ini.GetInt("Layout", "Width", 652), kFar);
    const int height = qBound(150, ini.GetInt("Layout", "Height", 585), kFar);
    // Without a size of the user's the window grows to show the control panel whole.
    fitsPanel_ = ini.GetInt("Layout", "Width", INT_MIN) == INT_MIN || ini.GetInt("Layout", "Height", INT_MIN) == INT_MIN;
    QRect rect(left, top, width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableVirtualGeometry();
        rect.setWidth(qMin(rect.width(), qMax(200, desk.width())));
        rect.setHeight(qMin(rect.height(), qMax(150, desk.height())));
        if (!desk.intersects(rect)) rect.moveTopLeft(desk.topLeft() + QPoint(22, 22));
    }
    move(rect.topLeft());
    resize(rect.size());
    fittedSize_ = rect.size();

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
}

CMainFrame::~CMainFrame() {
    // The step under way ends first; what it still asks of the window is refused.
    if (link_) link_->Stop();
    SaveSettings();
    // The base class still hides the window and deletes the child windows; nothing here answers.
    disconnect(mdi_, nullptr, this, nullptr);
    document_.onUpdateAllViews = nullptr;
    document_.onRecordAdded = nullptr;
    connection_.reset();
    link_.reset();
}

bool CMainFrame::Create() {
    UpdateTitle();
    UpdateOnlineIndicator(false);
    // The core runs on the link thread; what it asks of the window runs here while it waits.
    link_ = std::make_unique<LinkThread>(document_, app_.clock(), app_.device(), app_.prompts(), *this);
    LinkThread& link = *link_;
    document_.onUpdateAllViews = [&link](int hint) { link.frame().UpdateAllViews(hint); };
    // Each downloaded record becomes one inserted row, so a selection or scroll position stays put.
    document_.onRecordAdded = [this, &link](const AddDataResult& result) {
        link.OnWindow([&] {
            if (CTableView* view = tableView()) view->OnRecordAdded(result);
        });
    };
    ConnectionSeams seams{
        .clock = link.clock(),
        .prompts = link.prompts(),
        .frame = link.frame(),
        .device = link.device(),
        .sensors = app_.sensors(),
        .chambers = app_.chambers(),
        .devices = app_.devices(),
        .settings = &settings(),
        .choiceSurface =
            [this, &link] {
                return std::make_unique<SyncDialogSurface>(link, [this] { return syncDialog(); }, scaled(kSyncTickMs));
            },
        .devicesDialog =
            [this, &link](DeviceChoice& choice) {
                bool chosen = false;
                link.OnWindow([&] {
                    CDevicesDlg dlg(app_.devices(), choice, app_.prompts(), this);
                    if (dlg.exec() != QDialog::Accepted) return;
                    choice = dlg.chosen();
                    chosen = true;
                });
                return chosen;
            },
        .descriptorDialog =
            [this, &link](ProjectParams& params) {
                bool accepted = false;
                link.OnWindow([&] {
                    accepted = EditProjectDescriptor(params, document_, app_.sensors(), app_.chambers(), this,
                                                     [this] { OnHelp(); });
                });
                return accepted;
            },
        .sensorsDialog =
            [this, &link](std::vector<SensorDef>& sensors) { link.OnWindow([&] { EditSensorsList(sensors, this); }); },
        .linkSetupDialog =
            [this, &link](LinkSetupChoice& choice) {
                bool chosen = false;
                link.OnWindow([&] {
                    CLinkSetupDlg dlg(choice, ListSerialDevices(), this);
                    if (dlg.exec() != QDialog::Accepted) return;
                    choice = dlg.chosen();
                    chosen = true;
                });
                return chosen;
            },
    };
    connection_ = std::make_unique<CConnection>(document_, std::move(seams));

    // The connection read Port/PortNo and Port/Device itself.
    Settings& ini = settings();
    startup.Load(ini);
    connection_->setAutoDownload(ini.GetInt("Connect", "PDownload", 1) != 0);
    if (ini.GetInt("Log", "Logging", 0) != 0) connection_->link().logging = true;

    link.onPublished = [this](const LinkSnapshot& snapshot) {
        snapshot_ = snapshot;
        UpdateCommands();
    };
    link.onQueueChanged = [this] {
        UpdateCommands();
        emit commandsQueued();
    };
    snapshot_ = TakeSnapshot(*connection_);
    link.Start(*connection_);
    // 1 ms: the start-up choice comes once the event loop runs.
    timer_->start(1);
    UpdateCommands();
    return true;
}

bool CMainFrame::busy() const { return link_ && link_->Busy(); }

std::vector<int> CMainFrame::queuedCommands() const { return link_ ? link_->Queued() : std::vector<int>{}; }

int CMainFrame::runningCommand() const { return link_ ? link_->Running() : 0; }

void CMainFrame::Give(int id, std::function<void(CConnection&)> work) {
    if (!link_) return;
    link_->Request(id, std::move(work));
    UpdateCommands();
    emit commandsQueued();
}

CSyncDlg* CMainFrame::syncDialog() {
    if (!syncDlg_) syncDlg_ = new CSyncDlg(this);
    return syncDlg_;
}

// ---- timer -------------------------------------------------------------------------------

void CMainFrame::OnTimer() {
    if (firstTick_) {
        OfferStartupChoice();
        return;
    }
    // A tick while the previous one still runs does nothing.
    link_->Tick();
}

void CMainFrame::SetTimerPeriod(unsigned ms) {
    if (firstTick_) return;  // the start-up choice arms the timer itself
    if (timer_->interval() != scaled(ms) || !timer_->isActive()) timer_->start(scaled(ms));
}

void CMainFrame::OfferStartupChoice() {
    // No tick may run while the dialog is open: the timer is stopped first.
    timer_->stop();
    firstTick_ = false;
    StartupStep step = StartupStep::Nothing;
    if (startup.offersDialog()) {
        CStartupDlg dlg(startup.action(), this);
        step = dlg.exec() == QDialog::Accepted ? startup.Accepted(dlg.choice(), dlg.dontShowAgain()) : startup.Cancelled();
    } else {
        step = startup.WithoutDialog();
    }
    timer_->start(scaled(kPeriodMs));
    switch (step) {
    case StartupStep::CreateProject: OpenProject(true); break;
    case StartupStep::OpenProject: OpenProject(false); break;
    case StartupStep::Connect: RequestCommand(CmdConnect); break;  // as F2 does
    case StartupStep::Nothing: break;
    }
    UpdateCommands();
}

// ---- project ------------------------------------------------------------------------------

void CMainFrame::OpenProject(bool create) {
    Give(CmdOpenProject, [this, create](CConnection& c) { ChooseProject(c, create); });
}

void CMainFrame::ChooseProject(CConnection& c, bool create) {
    const auto dialog = c.holdBusy();
    c.SetPollState(PollState::Idle);
    bool accepted = false;
    bool created = false;
    link_->OnWindow([&] {
        CProjectsDlg dlg(document_, create, this);
        accepted = dlg.exec() == QDialog::Accepted;
        created = dlg.created();
    });
    if (accepted) c.ProjectChosen(created);
    FrameServices& frame = link_->frame();
    frame.UpdateTitle();
    document_.UpdateAllViews(HintRecords);
    frame.RefreshDataTable();
    frame.RefreshControlPanel();
}
// ---- child windows --------------------------------------------------------------------------

QWidget* CMainFrame::makePanelView() {
    // A press is taken at once and carried out after what runs now.
    auto* view = new CMnemoView(document_, &settings(), [this](int kind) {
        Give(kFirstPanelButton + kind, [kind](CConnection& c) { c.PanelAction(kind); });
        return true;
    });
    // Once the window's layout has followed the panel's new size.
    connect(view, &CMnemoView::layoutSizeChanged, this, [this] { QTimer::singleShot(0, this, &CMainFrame::FitControlPanel); });
    return view;
}

void CMainFrame::FitControlPanel() {
    CMnemoView* panel = panelView();
    if (!fitsPanel_ || !panel || !isVisible() || isMaximized() || isFullScreen()) return;
    const QSize missing = (panel->layoutSize() - panel->viewport()->size()).expandedTo(QSize(0, 0));
    if (missing.isNull()) return;
    QSize wanted = size() + missing;
    if (const QScreen* shown = screen()) {
        // Within the screen: what does not fit still scrolls.
        const QRect room = shown->availableGeometry();
        wanted = wanted.boundedTo(QSize(room.right() - frameGeometry().left() - (frameGeometry().width() - width()) + 1,
                                        room.bottom() - frameGeometry().top() - (frameGeometry().height() - height()) + 1));
    }
    if (wanted == size()) return;
    fittedSize_ = wanted;
    resize(wanted);
}

void CMainFrame::BringToFront() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A size the program did not ask for is the user's: the window keeps it from then on.
    if (event->size() != fittedSize_) fitsPanel_ = false;
}

CMnemoView* CMainFrame::panelView() const {
    return panelFrame_ ? qobject_cast<CMnemoView*>(panelFrame_->widget()) : nullptr;
}
QWidget* CMainFrame::makeTableView() {
    auto* view = new CTableView(&document_, &settings());
    view->OnUpdate(HintRecords);
    return view;
}

CTableView* CMainFrame::tableView() const {
    return tableFrame_ ? qobject_cast<CTableView*>(tableFrame_->widget()) : nullptr;
}

CChildFrame* CMainFrame::showChild(QPointer<CChildFrame>& frame, QWidget* (CMainFrame::*makeView)()) {
    if (!frame || frame->mdiArea() != mdi_) {
        frame = new CChildFrame((this->*makeView)());
        mdi_->addSubWindow(frame);
    }
    frame->showMaximized();
    mdi_->setActiveSubWindow(frame);
    return frame;
}

void CMainFrame::ShowControlPanel(bool activate) {
    showChild(panelFrame_, &CMainFrame::makePanelView);
    if (activate && panelView()) panelView()->ShowCurrentValues();
    RefreshControlPanel();
    UpdateCommands();
    QTimer::singleShot(0, this, &CMainFrame::FitControlPanel);
}

void CMainFrame::ShowDataTable() {
    showChild(tableFrame_, &CMainFrame::makeTableView);
    RefreshDataTable();
    UpdateCommands();
}

bool CMainFrame::IsControlPanelActive() { return panelFrame_ && mdi_->activeSubWindow() == panelFrame_; }
bool CMainFrame::IsDataTableActive() { return tableFrame_ && mdi_->activeSubWindow() == tableFrame_; }
QMdiSubWindow* CMainFrame::panelFrame() const { return panelFrame_; }
QMdiSubWindow* CMainFrame::tableFrame() const { return tableFrame_; }

void CMainFrame::RefreshControlPanel() {
    if (CMnemoView* view = panelView()) view->RebuildRows(true, false);
}

void CMainFrame::RefreshDataTable() {
    if (CTableView* view = tableView()) view->RebuildColumns();
}

void CMainFrame::UpdateAllViews(int hint) {
    // The control panel shows status (hint 2) and ignores records; the table the other way round.
    if (CMnemoView* view = panelView()) view->OnUpdate(hint);
    if (CTableView* view = tableView()) view->OnUpdate(hint);
    UpdateChart(hint);
}

void CMainFrame::UpdateTitle() {
    const DocumentHold hold(document_);
    setWindowTitle(qtText(MainWindowTitle(cp1252ToUtf8(fieldText(document_.selection.deviceName)),
                                          document_.projectName(), document_.hasProject())));
}

// ---- status bar ---------------------------------------------------------------------------

void CMainFrame::buildStatusBar() {
    messagePane_ = new MessagePane(statusBar());
    messagePane_->label()->setObjectName(QStringLiteral("messagePane"));
    statusBar()->addWidget(messagePane_, 1);
    // Shown only while commands wait for the step under way.
    queuePane_ = new QLabel(statusBar());
    queuePane_->setObjectName(QStringLiteral("queuePane"));
    queuePane_->hide();
    statusBar()->addPermanentWidget(queuePane_);
    onlinePane_ = new QLabel(statusBar());
    onlinePane_->setObjectName(QStringLiteral("onlinePane"));
    onlinePane_->setMinimumWidth(64);
    onlinePane_->setAlignment(Qt::AlignCenter);
    statusBar()->addPermanentWidget(onlinePane_);
    SetStatusText(text_id::kReady);
}

void CMainFrame::SetStatusLine(const QString& text) {
    messagePane_->label()->setText(text);
    // Drawn at once: the next exchange may keep the event loop from painting for a while.
    messagePane_->label()->repaint();
}

void CMainFrame::SetStatusText(int textId) { SetStatusLine(qtText(LoadText(textId))); }

void CMainFrame::ShowConnectProgress(int textId, int range, const std::string& suffix) {
    SetStatusLine(qtText(LoadText(textId)) + qtText(cp1252ToUtf8(suffix)));
    QProgressBar* bar = messagePane_->bar();
    bar->setRange(0, range);
    bar->setValue(1);
    bar->show();
}

void CMainFrame::StepConnectProgress(int position) { messagePane_->bar()->setValue(position); }

void CMainFrame::HideConnectProgress() { messagePane_->bar()->hide(); }

void CMainFrame::ShowStepProgress(const StepProgress& progress) {
    // The link search's progress is the status bar's, which names the instrument already.
    if (progress.kind == StepProgress::Connecting) return;
    syncDialog()->ShowProgress(qtText(StepProgressText(progress)));
}

void CMainFrame::UpdateOnlineIndicator(bool online) {
    onlinePane_->setText(qtText(LoadText(online ? text_id::kOnline : text_id::kOffline)));
}

QString CMainFrame::statusText() const { return messagePane_->label()->text(); }
QString CMainFrame::onlineText() const { return onlinePane_->text(); }
QString CMainFrame::queuedText() const { return queuePane_->isHidden() ? QString() : queuePane_->text(); }

void CMainFrame::ShowQueuedCommands(const QString& text) {
    queuePane_->setText(text);
    queuePane_->setVisible(!text.isEmpty());
}
QProgressBar* CMainFrame::progressBar() const { return messagePane_->bar()->isHidden() ? nullptr : messagePane_->bar(); }

// ---- help and about -----------------------------------------------------------------------------

void CMainFrame::OnHelp() {
    const std::string page = shippedFilePath("Viridex.html");
    const QString file = QString::fromStdString(page);
    if (!QFile::exists(file)) {
        ShowMessage(text_id::kHelpMissing, PromptIcon::Error, PromptButtons::Ok);
        return;
    }
    // The page is there but nothing shows it: the user is told where it is.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        ShowMessage(text_id::kHelpNoViewer, PromptIcon::Information, PromptButtons::Ok, {page});
}

void CMainFrame::OnAbout() {
    const auto dialog = connection_->holdBusy();
    CAboutDlg dlg(this);
    dlg.exec();
}

// ---- closing ------------------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (closeAccepted_ || !link_) {
        event->accept();
        return;
    }
    event->ignore();
    if (closeRequested_) return;
    // The step under way ends first; then the connection ends, with question 10117 while the
    // instrument is in manual mode (No keeps the program running).
    closeRequested_ = true;
    Give(CmdExit, [this](CConnection& c) {
        const bool ended = c.DisconnectDevice(true) && !c.document().connection().online;
        link_->Post([this, ended] { CloseDecided(ended); });
    });
}

void CMainFrame::CloseDecided(bool ended) {
    closeRequested_ = false;
    if (!ended) {
        UpdateCommands();
        return;
    }
    closeAccepted_ = true;
    timer_->stop();
    link_->Stop();
    SaveSettings();
    close();
}

void CMainFrame::SaveSettings() {
    if (settingsSaved_) return;
    // A start that failed (a database missing) writes nothing.
    if (!connection_) return;
    settingsSaved_ = true;
    timer_->stop();
    Settings& ini = settings();
    const QRect restored = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
    ini.WriteInt("Layout", "Left", restored.left());
    ini.WriteInt("Layout", "Top", restored.top());
    ini.WriteInt("Layout", "Width", restored.width());
    ini.WriteInt("Layout", "Height", restored.height());
    ini.WriteInt("Layout", "Maximize", isMaximized() ? 1 : 0);
    startup.Save(ini);
    if (connection_) ini.WriteInt("Connect", "PDownload", connection_->autoDownload() ? 1 : 0);
}

}  // namespace vrx::ui
