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

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace report;
using reporttesting::DefaultLabels;

namespace {

// The default label's items on a page of the given paper, grid labels
// across and down, or as many of its 40 x 30 mm labels as the page holds;
// prepared again.
void layOut(DefaultLabels& labels, const QString& paper, const QSizeF& paperMm,
            QPageLayout::Orientation orientation, const QSize& grid = {}) {
    PageSettings& page = labels.report.content().page;
    page.paper = paper;
    page.paperWidth = paperMm.width();
    page.paperHeight = paperMm.height();
    page.orientation = orientation;
    LabelGrid& labelGrid = labels.report.content().labels;
    labelGrid.across = grid.isValid()
                           ? grid.width()
                           : static_cast<int>(page.pageSize().width() / labelGrid.labelWidth);
    labelGrid.down = grid.isValid()
                         ? grid.height()
                         : static_cast<int>(page.pageSize().height() / labelGrid.labelHeight);
    labels.report.prepareReport();
}

// The pages of a printer's output as decode reads them; with the commands
// beside the dots when asked.
std::vector<QImage> decoded(testsupport::PrinterDecoder decode, const QByteArray& output,
                            QList<QByteArray>* commands = nullptr) {
    QString error;
    std::vector<QImage> pages = decode(output, &error, commands);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return pages;
}

// What the ZPL printer printed for the last job, label by label.
std::vector<QImage> printedOnZpl(const testsupport::LabelPrinter& zpl) {
    return decoded(testsupport::zplLabels, testsupport::waitForLabelOutput(zpl));
}

// What zbarimg reads on each label, in print order.
QStringList scannedOn(const std::vector<QImage>& printed) {
    QTemporaryDir dir;
    QStringList symbols;
    for (size_t i = 0; i < printed.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("label%1.png").arg(i));
        printed[i].save(path);
        symbols << reporttesting::decodeImage(path);
    }
    return symbols;
}

// Prints through the print path; false, with the failure reported, when it
// raised.
bool printed(const PreparedReport& prepared, const QString& printer, int copies = 1) {
    try {
        return printPages(prepared, printer, QStringLiteral("条码打印"), copies,
                          [](int) { return true; });
    } catch (const plat::Exception& e) {
        ADD_FAILURE() << e.message().toStdString();
        return false;
    }
}

// Prints the default label's items through the print path on the ZPL queue
// and checks what arrives: the job asked for `media`, every page is `dots`
// in size (across the feed x along it) and every barcode scans. The pages as
// printed; none when the print failed.
std::vector<QImage> printOnZpl(const testsupport::LabelPrinter& zpl, const PreparedReport& prepared,
                               const QString& media, const QSize& dots) {
    testsupport::clearLabelOutput(zpl);
    if (!printed(prepared, zpl.printer)) {
        return {};
    }
    const std::vector<QImage> labels = printedOnZpl(zpl);
    EXPECT_EQ(labels.size(), static_cast<size_t>(prepared.pageCount()));
    EXPECT_EQ(testsupport::printJobs(zpl.printer).back().media, media);
    for (const QImage& page : labels) {
        EXPECT_EQ(page.size(), dots);
    }
    QStringList symbols = scannedOn(labels);
    symbols.sort();
    QStringList expected = DefaultLabels::decoded();
    expected.sort();
    EXPECT_EQ(symbols, expected);
    return labels;
}

// What a queue's driver sent for the program's job, and for CUPS's own print
// of the program's PDF of the same pages on the same media with the same
// copies: the pages as decode reads them and the commands beside the dots.
struct BothWays {
    std::vector<QImage> program;
    QList<QByteArray> programCommands;
    std::vector<QImage> cups;
    QList<QByteArray> cupsCommands;
};

BothWays printBothWays(const testsupport::LabelPrinter& queue, testsupport::PrinterDecoder decode,
                       const PreparedReport& prepared, int copies) {
    BothWays both;
    testsupport::clearLabelOutput(queue);
    if (!printed(prepared, queue.printer, copies)) {
        return both;
    }
    both.program = decoded(decode, testsupport::waitForLabelOutput(queue), &both.programCommands);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    exportPdf(prepared, pdf);
    testsupport::clearLabelOutput(queue);
    testsupport::runCupsCommand(
        QStringLiteral("lp"),
        {QStringLiteral("-d"), queue.printer, QStringLiteral("-n"), QString::number(copies),
         QStringLiteral("-o"),
         QStringLiteral("media=") + testsupport::printJobs(queue.printer).back().media, pdf});
    both.cups = decoded(decode, testsupport::waitForLabelOutput(queue), &both.cupsCommands);
    return both;
}

// The smallest rectangle holding every printed dot of a page.
QRect inkBounds(const QImage& page) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    QRect bounds;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] < 128) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// Each page's ink lies where CUPS's lies, every edge within tolerance dots.
void expectInkAsCups(const BothWays& both, int tolerance) {
    ASSERT_EQ(both.program.size(), both.cups.size());
    for (size_t i = 0; i < both.program.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(both.program[i].size(), both.cups[i].size());
        const QRect program = inkBounds(both.program[i]);
        const QRect cups = inkBounds(both.cups[i]);
        ASSERT_FALSE(program.isEmpty());
        EXPECT_LE(std::abs(program.left() - cups.left()), tolerance) << program.left();
        EXPECT_LE(std::abs(program.top() - cups.top()), tolerance) << program.top();
        EXPECT_LE(std::abs(program.right() - cups.right()), tolerance) << program.right();
        EXPECT_LE(std::abs(program.bottom() - cups.bottom()), tolerance) << program.bottom();
    }
}

// 1 mm in dots.
int mm(int dpi) {
    return qRound(dpi / 25.4);
}

} // namespace

// The labels as CUPS raster made for each queue, through the real label
// drivers of the test print server: every dot as drawn.
TEST(LabelPrinter, RasterLabelsPrintDotForDotOnZplAndEplPrinters) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    QUENBY_NEED_EPL_PRINTER(epl);
    DefaultLabels labels;
    struct Case {
        testsupport::LabelPrinter printer;
        testsupport::PrinterDecoder decode;
    };
    for (const Case& c : {Case{*zpl, testsupport::zplLabels}, Case{*epl, testsupport::eplLabels}}) {
        SCOPED_TRACE(c.printer.printer.toStdString());
        plat::PrintServer server;
        const std::optional<RasterJob> job = rasterJob(
            server, c.printer.printer, queueMedia(server, c.printer.printer, {40, 30}), 1);
        ASSERT_TRUE(job.has_value());
        testsupport::clearLabelOutput(c.printer);
        ASSERT_TRUE(printed(*labels.report.prepared(), c.printer.printer));
        const std::vector<QImage> labelsPrinted =
            decoded(c.decode, testsupport::waitForLabelOutput(c.printer));
        ASSERT_EQ(labelsPrinted.size(), 3u);
        for (size_t i = 0; i < labelsPrinted.size(); ++i) {
            SCOPED_TRACE(i);
            reporttesting::expectDefaultLabelAt203Dpi(labelsPrinted[i],
                                                      DefaultLabels::decoded()[i]);
            // Exactly the dots that were drawn; EPL's label fills its last
            // byte with blank dots.
            const QImage drawn =
                pageBitmap(*labels.report.prepared(), static_cast<int>(i), job->header)
                    .convertToFormat(QImage::Format_Grayscale8);
            EXPECT_EQ(labelsPrinted[i].copy(QRect(QPoint(), drawn.size())), drawn);
        }
    }
}

// The job's header is what CUPS makes from each queue's driver file for the
// job: its resolution, the copies where the driver makes them, else the
// pages repeated; a driver that takes other input or another raster gets
// PDF.
TEST(LabelPrinter, TheRasterJobIsMadeFromTheQueuesDriverFile) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    QUENBY_NEED_PRINTER(pdf);
    const testsupport::OwnQueue fine(*zpl, QStringLiteral("zebra.ppd"),
                                     {QStringLiteral("Resolution=300dpi")});
    const testsupport::OwnQueue dymo(*zpl, QStringLiteral("dymo.ppd"));
    const testsupport::OwnQueue colour(*zpl, QStringLiteral("deskjet.ppd"));
    const QueueMedia label{"custom_40x30mm_40x30mm", {40, 30}};
    struct Case {
        QString printer;
        QueueMedia media;
        int dpi; // 0: PDF
        unsigned numCopies;
        int pageRepeats;
        QSize dots;
    };
    const Case cases[] = {
        {zpl->printer, label, 203, 2, 1, {319, 240}},
        {fine.printer().printer, label, 300, 2, 1, {471, 354}},
        // 2 x 4 in with margins: 2 pt left and right, 14.9 pt top and bottom.
        {dymo.printer().printer, {"custom_2.25x4in_2.25x4in", {57, 102}}, 300, 1, 2, {658, 1076}},
        {colour.printer().printer, {"iso_a4_210x297mm", {210, 297}}, 0, 0, 0, {}},
        {pdf->printer, label, 0, 0, 0, {}},
        {QStringLiteral("没有这台打印机"), label, 0, 0, 0, {}},
    };
    plat::PrintServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer.toStdString());
        const std::optional<RasterJob> job = rasterJob(server, c.printer, c.media, 2);
        ASSERT_EQ(job.has_value(), c.dpi != 0);
        if (job) {
            EXPECT_EQ(job->header.HWResolution[0], static_cast<unsigned>(c.dpi));
            EXPECT_EQ(job->header.NumCopies, c.numCopies);
            EXPECT_EQ(job->pageRepeats, c.pageRepeats);
            EXPECT_EQ(QSize(static_cast<int>(job->header.cupsWidth),
                            static_cast<int>(job->header.cupsHeight)),
                      c.dots);
        }
    }
}

// A queue set up with the driver's settings gets them on every label, and
// a queue at the driver's defaults gets none, so that the printer keeps its
// own calibration: the commands beside the dots are those CUPS sends for the
// program's PDF of the same labels on the same queue.
TEST(LabelPrinter, TheQueuesSettingsReachThePrinterAsCupsSendsThem) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    struct Case {
        QString driver;
        QStringList options;
        testsupport::PrinterDecoder decode;
        QList<QByteArray> sent;    // among the program's commands
        QList<QByteArray> notSent; // no command starts with these
    };
    const Case cases[] = {
        {QStringLiteral("zebra.ppd"),
         {QStringLiteral("Darkness=25"), QStringLiteral("zeLabelTop=20"),
          QStringLiteral("zeTearOffPosition=50"), QStringLiteral("MediaType=Direct")},
         testsupport::zplLabels,
         {"~SD25", "^LT20", "^MTD", "~TA050"},
         {}},
        {QStringLiteral("zebra.ppd"), {}, testsupport::zplLabels, {}, {"~SD", "^LT", "^MT", "~TA"}},
        {QStringLiteral("zebraep2.ppd"),
         {QStringLiteral("Darkness=25"), QStringLiteral("MediaType=Direct")},
         testsupport::eplLabels,
         {"OD", "D12"},
         {}},
        {QStringLiteral("dymo.ppd"),
         {},
         testsupport::dymoLabels,
         {"\x1b"
          "e"},
         {"\x1b"
          "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (c.driver + QLatin1Char(' ') + c.options.join(QLatin1Char(' '))).toStdString());
        const testsupport::OwnQueue queue(*zpl, c.driver, c.options);
        DefaultLabels labels;
        if (c.driver == QLatin1String("dymo.ppd")) {
            layOut(labels, QStringLiteral("Custom"), {57, 102}, QPageLayout::Portrait);
        }
        const BothWays both =
            printBothWays(queue.printer(), c.decode, *labels.report.prepared(), 1);
        ASSERT_FALSE(both.program.empty());
        EXPECT_EQ(both.programCommands, both.cupsCommands);
        for (const QByteArray& command : c.sent) {
            EXPECT_TRUE(both.programCommands.contains(command)) << command.toStdString();
        }
        for (const QByteArray& prefix : c.notSent) {
            EXPECT_TRUE(
                std::none_of(both.programCommands.begin(), both.programCommands.end(),
                             [&](const QByteArray& sent) { return sent.startsWith(prefix); }))
                << prefix.toStdString();
        }
    }
}

// 3 labels x 2 copies are 6 labels, made as CUPS makes them for the driver:
// the ZPL printer prints each label twice (^PQ2), the DYMO driver gets each
// page twice in a row.
TEST(LabelPrinter, EveryCopyPrintsAsCupsMakesItForTheDriver) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    const testsupport::OwnQueue dymo(*zpl, QStringLiteral("dymo.ppd"));
    struct Case {
        testsupport::LabelPrinter printer;
        testsupport::PrinterDecoder decode;
    };
    for (const Case& c :
         {Case{*zpl, testsupport::zplLabels}, Case{dymo.printer(), testsupport::dymoLabels}}) {
        SCOPED_TRACE(c.printer.printer.toStdString());
        DefaultLabels labels;
        if (c.printer.printer == dymo.printer().printer) {
            layOut(labels, QStringLiteral("Custom"), {57, 102}, QPageLayout::Portrait, {1, 1});
        }
        ASSERT_EQ(labels.report.prepared()->pageCount(), 3);
        const BothWays both = printBothWays(c.printer, c.decode, *labels.report.prepared(), 2);
        ASSERT_EQ(both.program.size(), 6u);
        EXPECT_EQ(both.programCommands, both.cupsCommands);
        const QStringList symbols = scannedOn(both.program);
        EXPECT_EQ(symbols, scannedOn(both.cups));
        const QStringList items = DefaultLabels::decoded();
        EXPECT_EQ(symbols,
                  (QStringList{items[0], items[0], items[1], items[1], items[2], items[2]}));
    }
}

// A driver with margins gets the printable area only, placed where CUPS
// places it: the DYMO label (2 x 4 in, 57 x 102 mm) and an A4 sheet of
// labels on the office laser, each as wide and with its ink where CUPS's
// own print of the program's PDF has it, within 1 mm.
TEST(LabelPrinter, ThePrintableAreaIsPlacedAsCupsPlacesIt) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    const testsupport::OwnQueue dymo(*zpl, QStringLiteral("dymo.ppd"));
    const testsupport::OwnQueue laser(*zpl, QStringLiteral("laserjet.ppd"));
    {
        SCOPED_TRACE("DYMO");
        DefaultLabels labels;
        layOut(labels, QStringLiteral("Custom"), {57, 102}, QPageLayout::Portrait);
        const BothWays both =
            printBothWays(dymo.printer(), testsupport::dymoLabels, *labels.report.prepared(), 1);
        ASSERT_EQ(both.program.size(), 1u);
        EXPECT_EQ(both.programCommands, both.cupsCommands);
        EXPECT_TRUE(both.programCommands.contains(QByteArray("\x1b"
                                                             "D") +
                                                  char(83)));
        expectInkAsCups(both, mm(300));
        QStringList symbols = scannedOn(both.program);
        QStringList items = DefaultLabels::decoded();
        symbols.sort();
        items.sort();
        EXPECT_EQ(symbols, items);
    }
    {
        SCOPED_TRACE("laser");
        DefaultLabels labels;
        PageSettings& page = labels.report.content().page;
        page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = 15;
        layOut(labels, QStringLiteral("A4"), {210, 297}, QPageLayout::Portrait);
        const BothWays both =
            printBothWays(laser.printer(), testsupport::pclPages, *labels.report.prepared(), 1);
        ASSERT_EQ(both.program.size(), 1u);
        EXPECT_EQ(both.programCommands, both.cupsCommands);
        EXPECT_TRUE(both.programCommands.contains("\x1b*r2329S"));
        expectInkAsCups(both, mm(300));
    }
}

// A page of a size the queue takes goes onto media of its own shape, as many
// dots across as the driver file gives the media (custom sizes in whole
// points): a page that fits the printer only the other way round turned,
// the default label as before.
TEST(LabelPrinter, EveryPageTheQueueTakesPrintsOnMediaOfItsShape) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    struct Case {
        QSizeF paperMm; // a custom paper, upright
        QPageLayout::Orientation orientation;
        const char* media;
        QSize dots;
    };
    const Case cases[] = {
        {{100, 150}, QPageLayout::Portrait, "custom_100x150mm_100x150mm", {798, 1198}},
        {{250, 100}, QPageLayout::Portrait, "custom_100x250mm_100x250mm", {798, 1996}},
        {{30, 40}, QPageLayout::Landscape, "custom_40x30mm_40x30mm", {319, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 mm, %3")
                         .arg(c.paperMm.width())
                         .arg(c.paperMm.height())
                         .arg(c.orientation == QPageLayout::Landscape ? "landscape" : "portrait")
                         .toStdString());
        DefaultLabels labels;
        layOut(labels, QStringLiteral("Custom"), c.paperMm, c.orientation);
        const std::vector<QImage> labelsPrinted =
            printOnZpl(*zpl, *labels.report.prepared(), QLatin1String(c.media), c.dots);
        if (c.dots == QSize(319, 240)) {
            for (size_t i = 0; i < labelsPrinted.size(); ++i) {
                reporttesting::expectDefaultLabelAt203Dpi(labelsPrinted[i],
                                                          DefaultLabels::decoded()[i]);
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
    const std::vector<QImage> labelsPrinted =
        printOnZpl(*zpl, *labels.report.prepared(), QStringLiteral("iso_a4_210x297mm_borderless"),
                   QSize(1678, 2374));
    ASSERT_EQ(labelsPrinted.size(), 1u);
    const BothWays both = printBothWays(*zpl, testsupport::zplLabels, *labels.report.prepared(), 1);
    ASSERT_EQ(both.cups.size(), 1u);
    EXPECT_EQ(both.programCommands, both.cupsCommands);
    EXPECT_LT(reporttesting::unmatchedInk(both.program[0], both.cups[0]), 0.02);
    EXPECT_LT(reporttesting::unmatchedInk(both.cups[0], both.program[0]), 0.02);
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

// Bars narrower than one dot merge or vanish in a printer's 1-bit raster,
// and no scanner reads the label: such a barcode is refused before any job,
// with the record, the object, the printer's resolution and the least box
// that prints it named. One whose modules take a dot each prints and scans.
TEST(LabelPrinter, ABarcodeTooDenseForThePrintersDotsIsRefusedBeforeAnyJob) {
    QUENBY_NEED_ZPL_PRINTER(zpl);
    const testsupport::OwnQueue fine(*zpl, QStringLiteral("zebra.ppd"),
                                     {QStringLiteral("Resolution=300dpi")});
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN");
    struct Case {
        testsupport::LabelPrinter printer;
        int dpi;
        int length;
        const char* leastWidth; // mm; null: prints
    };
    // The default label's barcode box is 38 mm wide; n capitals take
    // 11 n + 55 Code 128 modules with their quiet zones.
    const Case cases[] = {
        {*zpl, 203, 24, "40"},
        {*zpl, 203, 20, nullptr},
        {fine.printer(), 300, 40, "42"},
        {fine.printer(), 300, 24, nullptr},
    };
    for (const Case& c : cases) {
        const QString data = letters.left(c.length);
        SCOPED_TRACE(QStringLiteral("%1 at %2 dpi").arg(data).arg(c.dpi).toStdString());
        DefaultLabels labels({{QStringLiteral("1001"), QStringLiteral("宫保鸡丁"),
                               QStringLiteral("大份"), QStringLiteral("ABC-778"), 125000},
                              {QStringLiteral("1002"), QStringLiteral("鱼香肉丝"),
                               QStringLiteral("小份"), data, 99900}});
        testsupport::clearLabelOutput(c.printer);
        const size_t jobs = testsupport::printJobs(c.printer.printer).size();
        if (c.leastWidth) {
            try {
                printPages(*labels.report.prepared(), c.printer.printer, QStringLiteral("条码打印"),
                           1, [](int) { return true; });
                ADD_FAILURE() << "a barcode too dense for the printer was printed";
            } catch (const plat::Exception& e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("第2条记录的条码[%1]在打印机[%2]上无法打印清晰(报表对象["
                                         "条码]): 打印机分辨率为%3 dpi, 条码的线条窄于一个打印点, "
                                         "条码区域至少需要%4 x 14.5 mm(现为38 x 14.5 mm)")
                              .arg(data, c.printer.printer, QString::number(c.dpi),
                                   QLatin1String(c.leastWidth)));
            }
            EXPECT_EQ(testsupport::printJobs(c.printer.printer).size(), jobs);
            continue;
        }
        ASSERT_TRUE(printed(*labels.report.prepared(), c.printer.printer));
        EXPECT_EQ(
            scannedOn(decoded(testsupport::zplLabels, testsupport::waitForLabelOutput(c.printer))),
            (QStringList{QStringLiteral("CODE-128:ABC-778"), QStringLiteral("CODE-128:") + data}));
    }
}
