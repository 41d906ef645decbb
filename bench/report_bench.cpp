// Labels of the default template (Chinese item name, price, Code 128
// barcode), prepared and written to PDF. Run each size on its own to read
// its peak memory:
//   bench_report --benchmark_filter='DefaultLabelsToPdf/1000$'
// Reading a template whose objects carry no names: the time per object
// (per_object) stays flat from 1,000 to 100,000 objects.
#include "report/output.h"
#include "report/templatefile.h"

#include "labelbench.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

void DefaultLabelsToPdf(benchmark::State& state) {
    bench::ensureApplication<QGuiApplication>();
    const int count = static_cast<int>(state.range(0));
    bench::DefaultLabels labels(count);
    report::Report& report = labels.report;
    for (auto _ : state) {
        report.prepareReport();
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        report::writePdf(*report.prepared(), pdf);
        benchmark::DoNotOptimize(pdf.data().size());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void UnnamedObjectsLoad(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QByteArray xml = "<LabelTemplate version=\"1\">";
    for (int i = 0; i < count; ++i) {
        xml += i % 2 ? "<Line/>" : "<Rect/>";
    }
    xml += "</LabelTemplate>";
    for (auto _ : state) {
        const report::ReportTemplate tpl = report::templateFromXml(xml, QStringLiteral("bench"));
        benchmark::DoNotOptimize(tpl.objects.back()->name.size());
    }
    state.counters["per_object"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(DefaultLabelsToPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(UnnamedObjectsLoad)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
