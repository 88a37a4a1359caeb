// Scrolling the data table window from the first row to the last of a 1,000,000-record project:
// the time of one repaint of the visible rows at each of a series of scroll positions, against the
// same in a 1,000-record project. Runs on the offscreen platform unless another one is chosen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <memory>

#include "table_bench_project.h"
#include "ui/CTableView.h"

namespace {

void ScrollRepaint(benchmark::State& state) {
    vrx::bench::Project project(int(state.range(0)));
    vrx::CTableView view(&project.doc, nullptr);
    view.resize(1280, 800);
    view.show();
    view.OnUpdate(vrx::HintRecords);
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    constexpr int kSteps = 200;  // from the first row to the last
    int step = 0;
    for (auto _ : state) {
        bar->setValue(bar->minimum() + int((long long)(bar->maximum() - bar->minimum()) * step / (kSteps - 1)));
        view.viewport()->repaint();
        step = (step + 1) % kSteps;
    }
    state.counters["rowsShown"] = double(view.viewport()->height()) / view.rowHeight(0);
    state.counters["columns"] = view.model()->columnCount();
}
BENCHMARK(ScrollRepaint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
