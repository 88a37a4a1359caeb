// Opening the built-in chart (its curve list, the chosen curves - by default the chambers'
// assimilation and transpiration - and one painting) at 10,000 and at 100,000 records; the curves
// keep a bounded number of points and only the walk over the records grows, so the second should
// cost no more than 2x the first. Runs on the offscreen platform unless another one is chosen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineSeries>
#include <QPixmap>

#include "graph_project.h"
#include "ui/CChartView.h"

namespace {

using namespace vrx;

void OpenChart(benchmark::State& state) {
    bench::GraphBenchProject p(int(state.range(0)));
    std::size_t points = 0;
    for (auto _ : state) {
        ui::CChartView view(p.doc, GraphEma);
        view.resize(1200, 700);
        const QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        points = 0;
        for (auto* s : view.curveSeries()) points += std::size_t(s->count());
    }
    state.counters["pointsDrawn"] = double(points);
}
BENCHMARK(OpenChart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
