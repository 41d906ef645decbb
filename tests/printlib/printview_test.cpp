/*
 * Checks that the print view's report stays on its preset printer until BindData is given a
 * printer name and a copy count, which then replace it.
 */
#include "printlib/printview.h"

#include "platform/variantvalue.h"
#include "testservers.h"

#include <gtest/gtest.h>

TEST(PrintView, TheReportPrintsOnThePresetPrinterUntilTheBindingSetsOne) {
    TfrmPrintView form;
    EXPECT_EQ(form.Report1.printOptions.printer, QStringLiteral("预设"));

    const auto text = [](const QString& AText) {
        return plat::Variant::fromText(AText);
    };
    // The third and fourth arguments are the ones the expectations below check, as printer name
    // and copies.
    form.BindData(text(QStringLiteral("条码打印")).raw(),
                  text(testsupport::sourceDir() + QStringLiteral("/report/Quenby.fr3")).raw(),
                  text(QStringLiteral("标签机")).raw(), plat::Variant::fromInt32(2).raw(),
                  plat::Variant::array(1, 0).raw());
    EXPECT_EQ(form.Report1.printOptions.printer, QStringLiteral("标签机"));
    EXPECT_EQ(form.Report1.printOptions.copies, 2);
}
