// Roll labels of the default template through the whole print path, at
// 1,000, 10,000 and 250,000 labels: prepared and exported to a PDF file and
// to an Excel file, and handed to the test print server's file: queue (PDF
// streamed into the job) and to its thermal label queue (CUPS raster
// streamed into the job), the hand-over checked at every step. Run under the test servers, each
// size on its own for its peak memory:
//   scripts/test-servers start /tmp/servers cups && . /tmp/servers/env.sh
//   bench_print --benchmark_filter='/1000$'
// peak_MB is the peak resident memory during the benchmark, the labels' data
// included; print_MB is what the print added to it, which must not grow with
// the number of labels. per_label is the time per label.
// LabelsToPdfFileAllBold and LabelsToPdfFileNoBold are a pair: the same
// labels with every text bold and with none. Bold may take at most 1.2
// times the time without.
#include "report/output.h"

#include "labelbench.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// The peak resident memory counts from here (Linux: writing 5 to
// clear_refs resets it).
// A line of /proc/self/status in MB, e.g. VmHWM (the peak) or VmRSS.
double statusMb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Resets the peak to the memory resident now; returns that.
double resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
    }
    return statusMb("VmRSS");
}

void report(benchmark::State& state, double before) {
    const double peak = statusMb("VmHWM");
    state.counters["per_label"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    state.counters["peak_MB"] = peak;
    state.counters["print_MB"] = peak - before;
}

// Prints the labels to the queue named by the environment variable.
void labelsToQueue(benchmark::State& state, const char* variable) {
    const QString queue = qEnvironmentVariable(variable);
    if (queue.isEmpty()) {
        state.SkipWithError("no queue: run under scripts/test-servers");
        return;
    }
    bench::ensureApplication<QGuiApplication>();
    bench::DefaultLabels labels(static_cast<int>(state.range(0)));
    const double before = resetPeakMemory();
    for (auto _ : state) {
        labels.report.prepareReport();
        report::printPages(*labels.report.prepared(), queue, QStringLiteral("条码打印"), 1,
                           [](int) { return true; });
        // The time ends when the server holds the whole job, as for the
        // operator. The queue's filters take far longer to write the file;
        // the benchmark does not wait for them.
        state.PauseTiming();
        QProcess::execute(QStringLiteral("cancel"), {QStringLiteral("-a"), queue});
        state.ResumeTiming();
    }
    report(state, before);
}

// Prepares the labels and exports them to the named file of a temporary
// folder with exportTo, their template changed by adjust first.
void labelsToFile(benchmark::State& state,
                  void (*exportTo)(const report::PreparedReport&, const QString&),
                  const QString& name,
                  const std::function<void(report::ReportTemplate&)>& adjust = {}) {
    bench::ensureApplication<QGuiApplication>();
    bench::DefaultLabels labels(static_cast<int>(state.range(0)));
    if (adjust) {
        adjust(labels.report.content());
    }
    QTemporaryDir dir;
    const double before = resetPeakMemory();
    for (auto _ : state) {
        labels.report.prepareReport();
        exportTo(*labels.report.prepared(), dir.filePath(name));
    }
    report(state, before);
}

void LabelsToPdfFile(benchmark::State& state) {
    labelsToFile(state, report::exportPdf, QStringLiteral("labels.pdf"));
}

// Makes every text of a template bold, or none.
std::function<void(report::ReportTemplate&)> boldTexts(bool bold) {
    return [bold](report::ReportTemplate& tpl) {
        for (const auto& object : tpl.objects) {
            if (object->kind() == report::ObjectKind::Text) {
                static_cast<report::TextObject&>(*object).bold = bold;
            }
        }
    };
}

void LabelsToPdfFileAllBold(benchmark::State& state) {
    labelsToFile(state, report::exportPdf, QStringLiteral("labels.pdf"), boldTexts(true));
}

void LabelsToPdfFileNoBold(benchmark::State& state) {
    labelsToFile(state, report::exportPdf, QStringLiteral("labels.pdf"), boldTexts(false));
}

void LabelsToXlsxFile(benchmark::State& state) {
    labelsToFile(state, report::exportXlsx, QStringLiteral("labels.xlsx"));
}

void LabelsToFileQueue(benchmark::State& state) {
    labelsToQueue(state, "QUENBY_FILE_PRINTER");
}

void LabelsToLabelQueue(benchmark::State& state) {
    labelsToQueue(state, "QUENBY_ZPL_PRINTER");
}

} // namespace

BENCHMARK(LabelsToPdfFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(250000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(LabelsToPdfFileAllBold)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(LabelsToPdfFileNoBold)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(LabelsToXlsxFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(250000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(LabelsToFileQueue)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(250000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(LabelsToLabelQueue)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(250000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
