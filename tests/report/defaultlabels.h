#pragma once

// The default label template filled with three items, prepared: the fixture
// of the tests of the report's outputs.
#include "report/report.h"
#include "report/reportdataset.h"

#include "reporttesting.h"
#include "testservers.h"

#include <QStringList>

#include <memory>

namespace reporttesting {

struct DefaultLabels {
    DefaultLabels() {
        data = labelDataSet({
            {QStringLiteral("1001"), QStringLiteral("宫保鸡丁"), QStringLiteral("大份"),
             QStringLiteral("6901234567892"), 125000},
            {QStringLiteral("1002"), QStringLiteral("鱼香肉丝"), QStringLiteral("小份"),
             QStringLiteral("ABC-778"), 99900},
            {QStringLiteral("1003"), QStringLiteral("可乐"), QStringLiteral("330ml"),
             QStringLiteral("6920000000017"), 35000},
        });
        ds.setUserName(QStringLiteral("条码打印"));
        ds.setDataSet(data.get());
        report.dataSets().append(&ds);
        report.loadFromFile(testsupport::sourceDir() + QStringLiteral("/report/Quenby.fr3"));
        report.prepareReport();
    }
    // What zbarimg reads from each label, in record order.
    static QStringList decoded() {
        return {QStringLiteral("CODE-128:6901234567892"), QStringLiteral("CODE-128:ABC-778"),
                QStringLiteral("CODE-128:6920000000017")};
    }

    std::unique_ptr<plat::DataSet> data;
    report::ReportDataSet ds;
    report::Report report;
};

} // namespace reporttesting
