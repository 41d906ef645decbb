#pragma once

// What the report benchmarks share: a GUI application for painting, and the
// labels of the default template bound to a data set of roll labels.
#include "report/report.h"
#include "report/reportdataset.h"

#include "platform/dataset.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace bench {

// Makes the application that painting needs, once, on the offscreen platform
// unless another is asked for; it lives until the benchmarks have run.
template <class Application>
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        new Application(argc, argv);
    }
}

// count records shaped as the program's label data: names, codes, prices.
inline std::unique_ptr<plat::DataSet> labelData(int count) {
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
struct DefaultLabels {
    explicit DefaultLabels(int count)
        : data(labelData(count)) {
        ds.setUserName(QStringLiteral("条码打印"));
        ds.setDataSet(data.get());
        report.loadFromFile(QStringLiteral(QUENBY_SOURCE_DIR "/report/Quenby.fr3"));
        report.dataSets().append(&ds);
    }
    std::unique_ptr<plat::DataSet> data;
    report::ReportDataSet ds;
    report::Report report;
};

} // namespace bench
