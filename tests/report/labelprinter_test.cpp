#include "report/output.h"
#include "report/rasterout.h"
#include "report/rasterqueue.h"

#include "platform/exception.h"
#include "platform/printserver.h"

#include "cupstesting.h"
#include "defaultlabels.h"
#include "labelstream.h"
#include "reporttesting.h"
#include "testservers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace report;
using reporttesting::DefaultLabels;

namespace {

// The default label's three items on a page of the given paper, as many of
// its 40 x 30 mm labels across and down as the page holds, prepared again.
void layOut(DefaultLabels& labels, const QString& paper, const QSizeF& paperMm,
            QPageLayout::Orientation orientation) {
    PageSettings& page = labels.report.content().page;
    page.paper = paper;
    page.paperWidth = paperMm.width();
    page.paperHeight = paperMm.height();
    page.orientation = orientation;
    LabelGrid& grid = labels.report.content().labels;
    grid.across = static_cast<int>(page.pageSize().width() / grid.labelWidth);
    grid.down = static_cast<int>(page.pageSize().height() / grid.labelHeight);
    labels.report.prepareReport();
}

// What the ZPL printer printed for the last job, label by label.
std::vector<QImage> printedOnZpl(const testsupport::LabelPrinter& zpl) {
    QString error;
    std::vector<QImage> printed =
        testsupport::zplLabels(testsupport::waitForLabelOutput(zpl), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return printed;
}

// Every barcode that scans on the labels, sorted.
QStringList scannedOn(const std::vector<QImage>& printed) {
    QTemporaryDir dir;
    QStringList symbols;
    for (size_t i = 0; i < printed.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("label%1.png").arg(i));
        printed[i].save(path);
        symbols << reporttesting::decodeImage(path);
    }
    symbols.sort();
    return symbols;
}

// Prints the default label's items through the print path on the ZPL queue
// and checks what arrives: the job asked for `media`, every page is `dots`
// in size (across the feed x along it) and every barcode scans. The pages as
// printed; none when the print failed.
std::vector<QImage> printOnZpl(const testsupport::LabelPrinter& zpl, const PreparedReport& prepared,
                               const QString& media, const QSize& dots) {
    testsupport::clearLabelOutput(zpl);
    try {
        EXPECT_TRUE(printPages(prepared, zpl.printer, QStringLiteral("条码打印"), 1,
                               [](int) { return true; }));
    } catch (const plat::Exception& e) {
        ADD_FAILURE() << e.message().toStdString();
        return {};
    }
    const std::vector<QImage> printed = printedOnZpl(zpl);
    EXPECT_EQ(printed.size(), static_cast<size_t>(prepared.pageCount()));
    EXPECT_EQ(testsupport::printJobs(zpl.printer).back().media, media);
    for (const QImage& page : printed) {
        EXPECT_EQ(page.size(), dots);
    }
    QStringList expected = DefaultLabels::decoded();
    expected.sort();
    EXPECT_EQ(scannedOn(printed), expected);
    return printed;
}

} // namespace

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

// A page of a size the queue takes goes onto media of its own shape, as many
// dots across as the media is wide: a page that fits the printer only the
// other way round turned, the default label as before.
TEST(LabelPrinter, EveryPageTheQueueTakesPrintsOnMediaOfItsShape) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    struct Case {
        QSizeF paperMm; // a custom paper, upright
        QPageLayout::Orientation orientation;
        const char* media;
        QSize dots;
    };
    const Case cases[] = {
        {{100, 150}, QPageLayout::Portrait, "custom_100x150mm_100x150mm", {799, 1199}},
        {{250, 100}, QPageLayout::Portrait, "custom_100x250mm_100x250mm", {799, 1998}},
        {{30, 40}, QPageLayout::Landscape, "custom_40x30mm_40x30mm", {320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 mm, %3")
                         .arg(c.paperMm.width())
                         .arg(c.paperMm.height())
                         .arg(c.orientation == QPageLayout::Landscape ? "landscape" : "portrait")
                         .toStdString());
        DefaultLabels labels;
        layOut(labels, QStringLiteral("Custom"), c.paperMm, c.orientation);
        const std::vector<QImage> printed =
            printOnZpl(*zpl, *labels.report.prepared(), QLatin1String(c.media), c.dots);
        if (c.dots == QSize(320, 240)) {
            for (size_t i = 0; i < printed.size(); ++i) {
                reporttesting::expectDefaultLabelAt203Dpi(printed[i], DefaultLabels::decoded()[i]);
            }
        }
    }
}

// An A4 landscape page asks the label printer for upright A4 and arrives
// 210 mm across, reading as its PDF does when the print server turns that
// onto the same media.
TEST(LabelPrinter, ALandscapePageGoesOntoUprightMediaAsThePrintServerTurnsItsPdf) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    DefaultLabels labels;
    layOut(labels, QStringLiteral("A4"), {210, 297}, QPageLayout::Landscape);
    const QString a4 = QStringLiteral("iso_a4_210x297mm_borderless");
    const std::vector<QImage> printed =
        printOnZpl(*zpl, *labels.report.prepared(), a4, QSize(1678, 2374));
    ASSERT_EQ(printed.size(), 1u);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    exportPdf(*labels.report.prepared(), pdf);
    testsupport::clearLabelOutput(*zpl);
    ASSERT_EQ(reporttesting::run(QStringLiteral("lp"),
                                 {QStringLiteral("-d"), zpl->printer, QStringLiteral("-o"),
                                  QStringLiteral("media=") + a4, pdf})
                  .left(10),
              QStringLiteral("request id"));
    const std::vector<QImage> fromPdf = printedOnZpl(*zpl);
    ASSERT_EQ(fromPdf.size(), 1u);
    EXPECT_LT(reporttesting::unmatchedInk(printed[0], fromPdf[0]), 0.02);
    EXPECT_LT(reporttesting::unmatchedInk(fromPdf[0], printed[0]), 0.02);
}

TEST(LabelPrinter, APageThatFitsNoMediaOfTheQueueEitherWayRoundIsRefusedBeforeAnyJob) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    DefaultLabels labels;
    layOut(labels, QStringLiteral("Custom"), {250, 300}, QPageLayout::Portrait);
    const size_t jobs = testsupport::printJobs(zpl->printer).size();
    try {
        printPages(*labels.report.prepared(), zpl->printer, QStringLiteral("条码打印"), 1,
                   [](int) { return true; });
        ADD_FAILURE() << "a page wider than the printer either way round was printed";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("打印机[%1]不支持250 x 300 mm的纸张, 没有打印").arg(zpl->printer));
    }
    EXPECT_EQ(testsupport::printJobs(zpl->printer).size(), jobs);
}
