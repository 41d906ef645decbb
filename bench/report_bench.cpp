// Labels of the default template (Chinese item name, price, Code 128
// barcode), prepared and written to PDF. Run each size on its own to read
// its peak memory:
//   bench_report --benchmark_filter='DefaultLabelsToPdf/1000$'
// Reading a template whose objects carry no names: the time per object
// (per_object) stays flat from 1,000 to 100,000 objects.
#include "report/output.h"
#include "report/report.h"
#include "report/reportdataset.h"
#include "report/templatefile.h"

#include "platform/dataset.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_report";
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

void DefaultLabelsToPdf(benchmark::State& state) {
    ensureApplication();
    const int count = static_cast<int>(state.range(0));
    const auto data = labels(count);
    report::ReportDataSet ds;
    ds.setUserName(QStringLiteral("条码打印"));
    ds.setDataSet(data.get());
    report::Report report;
    report.loadFromFile(QStringLiteral(QUENBY_SOURCE_DIR "/report/Quenby.fr3"));
    report.dataSets().append(&ds);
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
