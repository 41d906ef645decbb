// Repainting the designer's page in a window of a fixed size: a grid of
// 1000 x 1000 labels asked for on a paper of 10 x 10 m (which holds 142 x 269
// of them) repaints as fast as a sheet of 3 x 8, since only the cells in
// sight are drawn.
#include "report/ui/designer/designcanvas.h"
#include "report/ui/designer/designdocument.h"

#include "labelbench.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void DesignerRepaint(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    report::ReportTemplate tpl;
    tpl.page.applyPaperName(QStringLiteral("Custom"));
    tpl.page.paperWidth = 10000;
    tpl.page.paperHeight = 10000;
    tpl.labels.labelWidth = 70;
    tpl.labels.labelHeight = 37;
    tpl.labels.across = static_cast<int>(state.range(0));
    tpl.labels.down = static_cast<int>(state.range(1));
    report::DesignDocument doc(tpl);
    const QList<report::ReportDataSet*> none;
    auto* canvas = new report::DesignCanvas(doc, none);
    report::CanvasView view(canvas);
    view.resize(1000, 750);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        canvas->repaint();
    }
}

} // namespace

BENCHMARK(DesignerRepaint)->Args({3, 8})->Args({1000, 1000})->Unit(benchmark::kMillisecond);
