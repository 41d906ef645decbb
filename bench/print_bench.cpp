// 25,000 labels of the default template through the whole print path into
// the test print server's file: queue (prepare, PDF streamed into the job,
// hand-over checked at every step), against rendering the same labels to a
// PDF file alone: the difference is the hand-over's own cost. Run under the
// test servers, both in one run:
//   scripts/test-servers start /tmp/servers cups && . /tmp/servers/env.sh
//   bench_print
// peak_MB is the peak resident memory during the benchmark alone.
#include "report/output.h"
#include "report/report.h"
#include "report/reportdataset.h"

#include "platform/dataset.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLabels = 25000;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_print";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        new QGuiApplication(argc, argv); // lives as long as the process
    }
}

std::unique_ptr<plat::DataSet> labels(int count) {
    auto ds = std::make_unique<plat::DataSet>();
    for (const char* field : {"编号", "名称", "英文名称", "其他名称", "规格", "条码"}) {
        ds->addFieldDef(QString::fromUtf8(field), plat::FieldType::String, 200);
    }
    ds->addFieldDef(QStringLiteral("标准价格"), plat::FieldType::Currency);
    ds->addFieldDef(QStringLiteral("销售价格"), plat::FieldType::Currency);
    ds->addFieldDef(QStringLiteral("备注"), plat::FieldType::String, 200);
    ds->createDataSet();
    ds->reserve(count);
    const QStringList names{QStringLiteral("宫保鸡丁"), QStringLiteral("鱼香肉丝套餐"),
                            QStringLiteral("酸梅汤(大杯)"), QStringLiteral("扬州炒饭")};
    for (int i = 0; i < count; ++i) {
        const int64_t price = 10000 + (i % 500) * 100;
        ds->appendRecord({QString::number(1000 + i), names[i % names.size()], QString(), QString(),
                          QStringLiteral("标准"),
                          QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')),
                          plat::Currency{price}, plat::Currency{price}, QString()});
    }
    return ds;
}

// The labels bound to the default template, as the print library holds them.
struct Labels {
    Labels()
        : data(labels(kLabels)) {
        ds.setUserName(QStringLiteral("条码打印"));
        ds.setDataSet(data.get());
        report.loadFromFile(QStringLiteral(QUENBY_SOURCE_DIR "/report/Quenby.fr3"));
        report.dataSets().append(&ds);
    }
    std::unique_ptr<plat::DataSet> data;
    report::ReportDataSet ds;
    report::Report report;
};

// The peak resident memory counts from here (Linux: writing 5 to
// clear_refs resets it).
void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
    }
}

double peakMemoryMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

void report(benchmark::State& state) {
    state.counters["labels/s"] =
        benchmark::Counter(kLabels, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = peakMemoryMb();
}

void LabelsToPdfFile(benchmark::State& state) {
    ensureApplication();
    Labels labels;
    QTemporaryDir dir;
    resetPeakMemory();
    for (auto _ : state) {
        labels.report.prepareReport();
        QFile pdf(dir.filePath(QStringLiteral("labels.pdf")));
        pdf.open(QIODevice::WriteOnly | QIODevice::Truncate);
        report::writePdf(*labels.report.prepared(), pdf);
    }
    report(state);
}

void LabelsToFileQueue(benchmark::State& state) {
    const QString queue = qEnvironmentVariable("QUENBY_FILE_PRINTER");
    if (queue.isEmpty()) {
        state.SkipWithError("no file queue: run under scripts/test-servers (QUENBY_FILE_PRINTER)");
        return;
    }
    ensureApplication();
    Labels labels;
    resetPeakMemory();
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
    report(state);
}

} // namespace

BENCHMARK(LabelsToPdfFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LabelsToFileQueue)->Unit(benchmark::kMillisecond)->Iterations(1);
