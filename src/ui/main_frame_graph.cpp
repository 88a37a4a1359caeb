// The main window's graph commands: the graph type dialog, running the graph program with the
// graph file (also after downloads), and the built-in chart window.
#include <QGuiApplication>
#include <QMdiArea>
#include <cstdlib>

#include "export/graph_launch.h"
#include "export/graph_xml.h"
#include "platform/prompts.h"
#include "platform/settings.h"
#include "project/document.h"
#include "ui/CChildFrame.h"
#include "ui/CGraphTypeDlg.h"
#include "ui/CMainFrame.h"
#include "ui/QtProgramStarter.h"
#include "ui/document_hold.h"
#ifdef VIRIDEX_HAS_CHARTS
#include "ui/CChartView.h"
#endif

namespace vrx::ui {
namespace {

// The wait cursor for the whole of a run.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop in the
    // destructor; a copy would pop twice, hence the deleted copies.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// The hold is declared first and so released last, after the starter and the cursor are gone.
void CMainFrame::RunGraph(bool interactive) {
    const DocumentHold hold(document_);
    WaitCursor wait;
    QtProgramStarter own;
    // A starter set in graphStarter takes the place of the local one, which lives only until this
    // method returns.
    const GraphRunResult run = vrx::RunGraph(document_, settings(), interactive, graphStarter ? *graphStarter : own);
    if (run.problem) ShowProblem(prompts(), *run.problem);
}

bool CMainFrame::graphProgramAvailable() const {
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is unset; an empty text is passed on instead.
    return vrx::graphProgramAvailable(settings(), path ? path : "");
}

void CMainFrame::OnGraphCommand() {
    CGraphTypeDlg dialog(storedGraphType(settings()), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Stored before anything is drawn, because ShowChart reads the type back from the settings; a
    // cancelled dialog leaves the stored type as it was.
    storeGraphType(settings(), dialog.choice());
    switch (graphDrawer(graphProgramAvailable(), kBuiltInChart)) {
    case GraphDrawer::Program: RunGraph(true); break;
    case GraphDrawer::BuiltInChart: ShowChart(); break;
    case GraphDrawer::Nothing: break;
    }
}

#ifdef VIRIDEX_HAS_CHARTS
QWidget* CMainFrame::makeChartView() { return new CChartView(document_, storedGraphType(settings()), &settings()); }

QWidget* CMainFrame::chartView() const { return chartFrame_ ? chartFrame_->widget() : nullptr; }

void CMainFrame::ShowChart() {
    // Asked before showChild, after which a frame is there either way. A new view already got the
    // stored type in makeChartView.
    const bool existed = chartFrame_ && chartFrame_->mdiArea() == mdi_;
    CChildFrame* frame = showChild(chartFrame_, &CMainFrame::makeChartView);
    frame->setWindowTitle(tr("Chart"));
    // An open chart takes the type chosen since.
    if (existed) static_cast<CChartView*>(frame->widget())->setGraphType(storedGraphType(settings()));
    UpdateCommands();
}

void CMainFrame::UpdateChart(int hint) {
    // Without a chart the cast of null stays null and the hint is dropped.
    if (auto* view = static_cast<CChartView*>(chartView())) view->OnUpdate(hint);
}
#else
QWidget* CMainFrame::makeChartView() { return nullptr; }
QWidget* CMainFrame::chartView() const { return nullptr; }
// RunWindowCommand calls this in every build, so the empty body spares it an #ifdef.
void CMainFrame::ShowChart() {}
void CMainFrame::UpdateChart(int) {}
#endif

}  // namespace vrx::ui
