#pragma once
// The main window: menus, toolbar, status bar with the message pane, the connection progress bar and
// the ON-LINE/OFF-LINE pane, the area of the two child windows (control panel and data table), and
// the polling timer. The connection core runs beside it on the link thread (ui/link_thread.h): the
// timer asks that thread for ticks, the instrument's commands go there as requests carried out in
// the order given, and the enable and check rules are answered from the snapshot it publishes after
// each tick. The window paints what the core tells it.
#include <QMainWindow>
#include <QPointer>
#include <map>
#include <string>

#include <functional>
#include <memory>
#include <vector>

#include "connection/frame_services.h"
#include "models/startup_choice.h"
#include "ui/link_thread.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QTimer;

namespace vrx {
class CConnection;
struct CommandState;
struct MenuItem;
class ProgramStarter;
class CTableView;
class CProjectDoc;
}

namespace vrx::ui {

// The window has the built-in chart, which stands in for the graph program when there is none.
#ifdef VIRIDEX_HAS_CHARTS
inline constexpr bool kBuiltInChart = true;
#else
inline constexpr bool kBuiltInChart = false;
#endif

class CChildFrame;
class CMnemoView;
class CSyncDlg;
class CViridexApp;
class MessagePane;

class CMainFrame final : public QMainWindow, public FrameServices {
    Q_OBJECT
public:
    explicit CMainFrame(CViridexApp& app);
    ~CMainFrame() override;

    // The creation steps after the workspace has loaded: the connection core, the settings and the
    // 1 ms timer that brings the start-up choice once the event loop runs.
    bool Create();

    // ---- application operations ----
    void ShowDataTable();
    bool IsControlPanelActive() override;
    bool IsDataTableActive() override;
    void RefreshControlPanel() override;
    void RefreshDataTable() override;
    void UpdateTitle() override;
    void OpenProject(bool create);

    void ShowControlPanel(bool activate) override;

    // ---- frame services ----
    void SetStatusText(int textId) override;
    void ShowConnectProgress(int textId, int range, const std::string& suffix) override;
    void StepConnectProgress(int position) override;
    void HideConnectProgress() override;
    // The synchronization's and the download's progress go into their dialog.
    void ShowStepProgress(const StepProgress& progress) override;
    void UpdateOnlineIndicator(bool online) override;
    void UpdateAllViews(int hint) override;
    void SetTimerPeriod(unsigned ms) override;
    // Writes the graph file and starts the graph program (main_frame_graph.cpp).
    void RunGraph(bool interactive) override;

    // ---- graphs ----
    // The graph command: the graph type dialog, then the graph program, or the built-in chart when
    // no graph program can be started.
    void OnGraphCommand();
    bool graphProgramAvailable() const;
    void ShowChart();
    QWidget* chartView() const;  // the chart window's view, when it is open
    // Starts the graph program; null: a QProcess of its own. Tests put a recorder here.
    ProgramStarter* graphStarter = nullptr;

    // ---- commands (main_frame_menus.cpp) ----
    // What the command table's rules read, filled from the connection, the document and the views.
    CommandState commandState() const;
    bool CommandEnabled(int id);
    bool CommandChecked(int id);
    // Carries out command `id` when its rule allows it: by the window, the active view, or as a
    // request to the connection.
    void RunCommand(int id);
    void UpdateCommands();  // every action's enable state and check mark from the rules
    QAction* action(int id) const;

    // ---- what the window shows (read by the tests and the screenshots) ----
    QString statusText() const;
    QString onlineText() const;
    // What waits for the step under way ("Queued: Mode ×2"); empty while nothing does.
    QString queuedText() const;
    QProgressBar* progressBar() const;
    QMdiArea* mdiArea() const { return mdi_; }
    QTimer* pollTimer() const { return timer_; }
    QMdiSubWindow* panelFrame() const;
    QMdiSubWindow* tableFrame() const;
    CTableView* tableView() const;
    CMnemoView* panelView() const;

    CProjectDoc& document() { return document_; }
    CViridexApp& app() { return app_; }
    // The polling loop and the instrument's commands; present once Create succeeded. It runs on the
    // link thread: the window gives it commands through RunCommand.
    CConnection& connection() { return *connection_; }
    // A tick or a command runs on the link thread or waits for it.
    bool busy() const;
    // The connection as the link thread left it after its last tick or command.
    const LinkSnapshot& linkState() const { return snapshot_; }
    // The commands given and not yet begun (command ids; 5000 + kind for the panel's buttons), oldest
    // first, and the one under way (0: none). commandsQueued() tells of every change.
    std::vector<int> queuedCommands() const;
    int runningCommand() const;
    // A close request waits for the step under way, or for the answer to 10117.
    bool closePending() const { return closeRequested_; }

signals:
    void commandsQueued();

public:
    // The window's timers (polling and synchronization) run this many times faster: for an
    // instrument simulated on a fake clock, where waiting real seconds would show nothing new.
    int timerDivisor = 1;

    // Start-up settings kept for the run and written when the window goes.
    vrx::StartupChoice startup;

    // While the window has the program's own size (no size in the settings, none chosen by the
    // user since), it grows to show the control panel whole, within the screen.
    void FitControlPanel();
    // Shows the window in front, restored when it was minimized (a second start for the folder).
    void BringToFront();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnTimer();
    void OfferStartupChoice();
    // A command for the link thread, after what was given before it.
    void Give(int id, std::function<void(CConnection&)> work);
    // On the link thread: the Projects dialog, then what the choice asks of the connection.
    void ChooseProject(CConnection& c, bool create);
    void CloseDecided(bool ended);
    CSyncDlg* syncDialog();
    void OnAbout();
    void OnHelp();
    void SaveSettings();
    void SetStatusLine(const QString& text);
    void ShowQueuedCommands(const QString& text);
    int scaled(unsigned ms) const { return int(ms) / (timerDivisor > 0 ? timerDivisor : 1); }
    void buildActions();
    void buildMenus();
    QMenu* buildMenu(const MenuItem& layout, QWidget* parent);
    void buildToolBar();
    void buildStatusBar();
    void RequestCommand(int id);
    void RunWindowCommand(int id);
    CChildFrame* showChild(QPointer<CChildFrame>& frame, QWidget* (CMainFrame::*makeView)());
    QWidget* makePanelView();
    QWidget* makeTableView();
    QWidget* makeChartView();
    void UpdateChart(int hint);

    CViridexApp& app_;
    CProjectDoc& document_;
    std::unique_ptr<LinkThread> link_;
    std::unique_ptr<CConnection> connection_;
    LinkSnapshot snapshot_;
    QPointer<CSyncDlg> syncDlg_;
    QMdiArea* mdi_ = nullptr;
    QTimer* timer_ = nullptr;
    MessagePane* messagePane_ = nullptr;
    QLabel* onlinePane_ = nullptr;
    QLabel* queuePane_ = nullptr;
    std::map<int, QAction*> actions_;
    QPointer<CChildFrame> panelFrame_;
    QPointer<CChildFrame> tableFrame_;
    QPointer<CChildFrame> chartFrame_;
    bool fitsPanel_ = false;
    QSize fittedSize_;
    bool firstTick_ = true;
    bool settingsSaved_ = false;
    bool closeRequested_ = false;
    bool closeAccepted_ = false;
};

}  // namespace vrx::ui
