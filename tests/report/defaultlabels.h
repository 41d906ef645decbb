#pragma once

// The default label template filled with three items (or the items given),
// prepared: the fixture of the tests of the report's outputs.
#include "report/report.h"
#include "report/reportdataset.h"

#include "reporttesting.h"
#include "testservers.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace reporttesting {

struct DefaultLabels {
    explicit DefaultLabels(const std::vector<Item>& items = threeItems()) {
        data = labelDataSet(items);
        ds.setUserName(QStringLiteral("条码打印"));
        ds.setDataSet(data.get());
        report.dataSets().append(&ds);
        report.loadFromFile(testsupport::sourceDir() + QStringLiteral("/report/Quenby.fr3"));
        report.prepareReport();
    }
    static std::vector<Item> threeItems() {
        return {
            {QStringLiteral("1001"), QStringLiteral("宫保鸡丁"), QStringLiteral("大份"),
             QStringLiteral("6901234567892"), 125000},
            {QStringLiteral("1002"), QStringLiteral("鱼香肉丝"), QStringLiteral("小份"),
             QStringLiteral("ABC-778"), 99900},
            {QStringLiteral("1003"), QStringLiteral("可乐"), QStringLiteral("330ml"),
             QStringLiteral("6920000000017"), 35000},
        };
    }
    // What zbarimg reads from each of the three items' labels, in record order.
    static QStringList decoded() {
        return {QStringLiteral("CODE-128:6901234567892"), QStringLiteral("CODE-128:ABC-778"),
                QStringLiteral("CODE-128:6920000000017")};
    }

    std::unique_ptr<plat::DataSet> data;
    report::ReportDataSet ds;
    report::Report report;
};

} // namespace reporttesting
