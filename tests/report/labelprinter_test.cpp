#include "report/rasterout.h"
#include "report/rasterqueue.h"

#include "platform/printserver.h"

#include "defaultlabels.h"
#include "labelstream.h"
#include "reporttesting.h"
#include "testservers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;
using reporttesting::DefaultLabels;

// The labels as CUPS raster at 203 dpi, through the real label drivers of
// the test print server, as the printer would print them.
TEST(LabelPrinter, RasterLabelsPrintDotForDotOnZplAndEplPrinters) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    QUENBY_NEED_EPL_PRINTER(epl);
    DefaultLabels labels;
    QTemporaryDir dir;
    const QString raster = dir.filePath(QStringLiteral("labels.ras"));
    QFile file(raster);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(writeCupsRaster(
        *labels.report.prepared(), 203,
        [&](const char* data, qsizetype size) { return file.write(data, size) == size; },
        [](int) { return true; }));
    file.close();

    struct Case {
        testsupport::LabelPrinter printer;
        std::vector<QImage> (*decode)(const QByteArray&, QString*);
    };
    for (const Case& c : {Case{*zpl, testsupport::zplLabels}, Case{*epl, testsupport::eplLabels}}) {
        SCOPED_TRACE(c.printer.printer.toStdString());
        testsupport::clearLabelOutput(c.printer);
        ASSERT_EQ(reporttesting::run(QStringLiteral("lp"),
                                     {QStringLiteral("-d"), c.printer.printer, QStringLiteral("-o"),
                                      QStringLiteral("document-format=application/vnd.cups-raster"),
                                      raster})
                      .left(10),
                  QStringLiteral("request id"));
        const QByteArray output = testsupport::waitForLabelOutput(c.printer);
        QString error;
        const std::vector<QImage> printed = c.decode(output, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(printed.size(), 3u);
        for (size_t i = 0; i < printed.size(); ++i) {
            SCOPED_TRACE(i);
            reporttesting::expectDefaultLabelAt203Dpi(printed[i], DefaultLabels::decoded()[i]);
            // Exactly the dots that were drawn.
            EXPECT_EQ(printed[i], pageBitmap(*labels.report.prepared(), static_cast<int>(i), 203)
                                      .convertToFormat(QImage::Format_Grayscale8));
        }
    }
}

TEST(LabelPrinter, QueuesTakingRasterAreFoundWithTheirOwnResolution) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    QUENBY_NEED_EPL_PRINTER(epl);
    QUENBY_NEED_PRINTER(pdf);
    // A ZPL queue set to 300 dpi, for this test only.
    const QString fine = QStringLiteral("QuenbyZPL300_%1").arg(QCoreApplication::applicationPid());
    reporttesting::run(QStringLiteral("lpadmin"),
                       {QStringLiteral("-p"), fine, QStringLiteral("-E"), QStringLiteral("-v"),
                        QStringLiteral("file:///dev/null"), QStringLiteral("-m"),
                        QStringLiteral("drv:///sample.drv/zebra.ppd"), QStringLiteral("-o"),
                        QStringLiteral("Resolution=300dpi")});
    struct Case {
        QString printer;
        int dpi;
    };
    plat::PrintServer server;
    for (const Case& c : {Case{zpl->printer, 203}, Case{epl->printer, 203}, Case{fine, 300},
                          Case{pdf->printer, 0}, Case{QStringLiteral("没有这台打印机"), 0}}) {
        EXPECT_EQ(rasterResolution(server, c.printer), c.dpi) << c.printer.toStdString();
    }
    reporttesting::run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), fine});
}
