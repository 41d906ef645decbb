#include "report/output.h"
#include "report/prepare.h"
#include "report/report.h"
#include "report/reportdataset.h"

#include "platform/exception.h"

#include "defaultlabels.h"
#include "reporttesting.h"
#include "testservers.h"
#include "xlsxreading.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace report;

using reporttesting::DefaultLabels;

namespace {

// One text per label, a label per record of a data set of numbers: cheap to
// make in any number.
struct TextLabels {
    TextLabels(int count, const QString& text) {
        numbers.addFieldDef(QStringLiteral("号"), plat::FieldType::Integer);
        numbers.createDataSet();
        numbers.appendRecords(std::vector<plat::FieldValue>(count, plat::FieldValue(int32_t(1))));
        ds.setUserName(QStringLiteral("号码"));
        ds.setDataSet(&numbers);
        ReportTemplate tpl;
        tpl.dataSet = QStringLiteral("号码");
        auto name = std::make_unique<TextObject>();
        name->name = QStringLiteral("名称");
        name->text = text;
        tpl.objects.push_back(std::move(name));
        prepared.emplace(prepareReport(tpl, {&ds}));
    }

    plat::DataSet numbers;
    ReportDataSet ds;
    std::optional<PreparedReport> prepared;
};

// Items numbered 1 to count, their barcodes B1, B2 ... telling the labels apart.
std::vector<reporttesting::Item> numberedItems(int count) {
    std::vector<reporttesting::Item> items;
    for (int i = 1; i <= count; ++i) {
        items.push_back({QString::number(100000 + i), QStringLiteral("宫保鸡丁"),
                         QStringLiteral("大份"), QStringLiteral("B%1").arg(i), 125000});
    }
    return items;
}

// Writes contents to path, as a file that an export replaces.
void writeOldFile(const QString& path, const QByteArray& contents) {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(contents);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs an export in a child process that may write files of at most limit
// bytes, with SIGXFSZ as the system has it: a write past the limit that the
// export lets through unguarded ends the child, and that fails the test. The
// export's message, empty when it succeeded.
QString messageUnderFileSizeLimit(rlim_t limit, const std::function<void()>& exportFile) {
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        rlimit limited{};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        QByteArray message;
        try {
            exportFile();
        } catch (const plat::Exception& e) {
            message = e.message().toUtf8();
        }
        const bool told =
            ::write(channel[1], message.constData(), message.size()) == message.size();
        ::_exit(told ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray message;
    char piece[4096];
    for (ssize_t n; (n = ::read(channel[0], piece, sizeof piece)) > 0;) {
        message.append(piece, n);
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the export ended the process with signal " << WTERMSIG(status) << " ("
                      << strsignal(WTERMSIG(status)) << ")";
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    return QString::fromUtf8(message);
}

} // namespace

TEST(Output, PdfHasOneLabelPagePerRecordWithTextAndScannableBarcodes) {
    DefaultLabels labels;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    exportPdf(*labels.report.prepared(), pdf);

    EXPECT_EQ(testsupport::pdfPageCount(pdf), 3);
    const QString text = testsupport::pdfText(pdf);
    for (const char* expected : {"宫保鸡丁", "大份", "¥12.50", "鱼香肉丝", "¥9.99", "¥3.50"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    }
    const auto pages = reporttesting::decodePdfPages(pdf, dir.path());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], QStringList{QStringLiteral("CODE-128:6901234567892")});
    EXPECT_EQ(pages[1], QStringList{QStringLiteral("CODE-128:ABC-778")});
    EXPECT_EQ(pages[2], QStringList{QStringLiteral("CODE-128:6920000000017")});

    // 40 x 30 mm, in whole points as the PDF writer gives page sizes.
    const QString info = reporttesting::run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QStringLiteral("113 x 85 pts"))) << info.toStdString();

    // The PDF is written at 600 dpi: read at that resolution, unsmoothed,
    // each of the 143 modules of 6901234567892 in the 38 mm box is 6 dots.
    reporttesting::run(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-aa"),
                        QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                        QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-f"),
                        QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                        dir.filePath(QStringLiteral("dots"))});
    const QImage page =
        QImage(dir.filePath(QStringLiteral("dots.png"))).convertToFormat(QImage::Format_Grayscale8);
    const int barsRow = qRound(20 * 600 / 25.4);
    EXPECT_TRUE(reporttesting::wholeModules(reporttesting::barRuns(page, barsRow), 6));
}

// A PDF of more pages than one writer makes at a time is joined from parts:
// every label in its place, the barcodes on both sides of a join scannable.
TEST(Output, ALongPdfHasEveryLabelInOrderAcrossItsParts) {
    const DefaultLabels labels(numberedItems(1001));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    exportPdf(*labels.report.prepared(), pdf);

    EXPECT_EQ(testsupport::pdfPageCount(pdf), 1001);
    for (int page : {1, 500, 501, 1000, 1001}) {
        const QString text =
            reporttesting::run(QStringLiteral("pdftotext"),
                               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                QString::number(page), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("B%1").arg(page))) << page << text.toStdString();
    }
    for (int page : {500, 501}) {
        const QString prefix = dir.filePath(QStringLiteral("p%1").arg(page));
        reporttesting::run(QStringLiteral("pdftoppm"),
                           {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-f"),
                            QString::number(page), QStringLiteral("-singlefile"),
                            QStringLiteral("-png"), pdf, prefix});
        EXPECT_EQ(reporttesting::decodeImage(prefix + QStringLiteral(".png")),
                  QStringList{QStringLiteral("CODE-128:B%1").arg(page)});
    }
}

// A sheet of 3 x 6 labels on A4 turned to landscape, where only 4 rows fit:
// all 18 labels print, on as many pages as they need, and every barcode scans.
TEST(Output, EveryLabelOfASheetTurnedToLandscapeScans) {
    std::vector<reporttesting::Item> items;
    QStringList expected;
    for (int i = 1; i <= 18; ++i) {
        const QString code = QStringLiteral("SHEET-%1").arg(i, 2, 10, QLatin1Char('0'));
        items.push_back(
            {QString::number(i), QStringLiteral("宫保鸡丁"), QStringLiteral("大份"), code, 125000});
        expected << QStringLiteral("CODE-128:") + code;
    }
    DefaultLabels labels(items);
    Report& report = labels.report;
    PageSettings& page = report.content().page;
    page.applyPaperName(QStringLiteral("A4"));
    page.orientation = QPageLayout::Landscape;
    page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = 10;
    report.content().labels = LabelGrid{60, 40, 3, 6, 2, 2};
    report.prepareReport();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    exportPdf(*report.prepared(), pdf);

    const auto pages = reporttesting::decodePdfPages(pdf, dir.path());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 12);
    EXPECT_EQ(pages[1].size(), 6);
    QStringList decoded = pages[0] + pages[1];
    decoded.sort();
    EXPECT_EQ(decoded, expected);
}

// A file size limit stops a PDF of more pages than one part, in its first
// part or at its very end: the export names the system's reason, the process
// lives on, and the file that was there stays as it was.
TEST(Output, APdfStoppedByAFileSizeLimitNamesTheSystemsReason) {
    const DefaultLabels labels(numberedItems(600));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    writeOldFile(pdf, "an older file");

    // A byte less than the whole document stops it at its very end, where
    // the joined cross-reference table goes.
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    exportPdf(*labels.report.prepared(), whole);
    const auto wholeSize = static_cast<rlim_t>(QFileInfo(whole).size());
    ASSERT_GT(testsupport::pdfPageCount(whole), 500);

    const QString tooLarge = QStringLiteral("无法写入PDF文件[%1]: %2")
                                 .arg(pdf, QString::fromLocal8Bit(std::strerror(EFBIG)));
    for (rlim_t limit : {rlim_t(64 * 1024), wholeSize - 1}) {
        EXPECT_EQ(
            messageUnderFileSizeLimit(limit, [&] { exportPdf(*labels.report.prepared(), pdf); }),
            tooLarge)
            << limit;
        EXPECT_EQ(contentsOf(pdf), QByteArray("an older file")) << limit;
    }
}

// A file size limit stops the workbook, in the file it becomes or in the
// library's scratch file of the sheet's rows (which the library would cut
// short without a word): the export names the system's reason, the process
// lives on, and the file that was there stays as it was.
TEST(Output, AnXlsxStoppedByAFileSizeLimitNamesTheSystemsReason) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("labels.xlsx"));
    writeOldFile(xlsx, "an older file");
    const DefaultLabels three;
    const TextLabels many(20000, QStringLiteral("x"));
    struct Case {
        const PreparedReport& prepared;
        rlim_t limit;
    };
    const QString tooLarge = QStringLiteral("无法写入Excel文件[%1]: %2")
                                 .arg(xlsx, QString::fromLocal8Bit(std::strerror(EFBIG)));
    // Three labels make a workbook larger than 4 KiB; the rows of many fill
    // more than 1 MiB in the scratch file, in a workbook that fits.
    for (const Case& c :
         {Case{*three.report.prepared(), 4 * 1024}, Case{*many.prepared, 1024 * 1024}}) {
        EXPECT_EQ(messageUnderFileSizeLimit(c.limit, [&] { exportXlsx(c.prepared, xlsx); }),
                  tooLarge)
            << c.limit;
        EXPECT_EQ(contentsOf(xlsx), QByteArray("an older file")) << c.limit;
    }
}

TEST(Output, XlsxHasAHeaderRowAndOneRowPerLabel) {
    DefaultLabels labels;
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("labels.xlsx"));
    QFile old(xlsx);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file is replaced");
    old.close();

    exportXlsx(*labels.report.prepared(), xlsx);
    const auto cells = reporttesting::xlsxCells(xlsx);
    // Text and barcode objects only, in template order: 名称, 规格, 价格, 条码.
    const QMap<QString, QString> expected{
        {"A1", "名称"},     {"B1", "规格"},  {"C1", "价格"},   {"D1", "条码"},
        {"A2", "宫保鸡丁"}, {"B2", "大份"},  {"C2", "¥12.50"}, {"D2", "6901234567892"},
        {"A4", "可乐"},     {"B4", "330ml"}, {"C4", "¥3.50"},  {"D4", "6920000000017"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(cells.value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_FALSE(cells.contains(QStringLiteral("E1")));
    EXPECT_FALSE(cells.contains(QStringLiteral("A5")));

    EXPECT_THROW(exportXlsx(*labels.report.prepared(), dir.filePath(QStringLiteral("no/x.xlsx"))),
                 plat::Exception);
}

// What the sheet cannot hold: more labels than its rows below the names, a
// text longer than a cell takes. Nothing is exported then, and the file that
// was there stays as it was.
TEST(Output, AnXlsxBeyondTheSheetsLimitsIsRefusedAndTheOldFileStays) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("labels.xlsx"));
    writeOldFile(xlsx, "an older file");
    const auto exportMessage = [&](const TextLabels& labels) {
        try {
            exportXlsx(*labels.prepared, xlsx);
        } catch (const plat::Exception& e) {
            return e.message();
        }
        return QString();
    };

    EXPECT_EQ(exportMessage(TextLabels(1048576, QStringLiteral("x"))),
              QStringLiteral("无法写入Excel文件[%1]: 共1048576个标签, "
                             "超过了工作表最多1048576行的限制(一行标题, 最多1048575个标签)")
                  .arg(xlsx));
    // A cell holds 32767 characters, a Chinese one counting as one.
    const QChar hong(0x5B8F);
    EXPECT_EQ(exportMessage(TextLabels(1, QString(32768, hong))),
              QStringLiteral("无法写入Excel文件[%1]: 第1个标签的[名称]有32768个字符, "
                             "超过了单元格最多32767个字符的限制")
                  .arg(xlsx));
    EXPECT_EQ(contentsOf(xlsx), QByteArray("an older file"));

    EXPECT_EQ(exportMessage(TextLabels(1, QString(32767, hong))), QString());
    EXPECT_EQ(reporttesting::xlsxCells(xlsx).value(QStringLiteral("A2")), QString(32767, hong));
}

TEST(Output, TheMediaIsTheLabelAsDrawnAndANamedPaperUpright) {
    struct Case {
        const char* paper;
        double width;
        double height;
        QPageLayout::Orientation orientation;
        QSizeF media;
    };
    const Case cases[] = {
        {"Custom", 40, 30, QPageLayout::Portrait, {40, 30}},
        {"Custom", 30, 40, QPageLayout::Landscape, {40, 30}},
        {"Custom", 60, 100, QPageLayout::Portrait, {60, 100}},
        {"A4", 210, 297, QPageLayout::Landscape, {210, 297}},
    };
    for (const Case& c : cases) {
        ReportTemplate tpl;
        tpl.page.paper = QLatin1String(c.paper);
        tpl.page.paperWidth = c.width;
        tpl.page.paperHeight = c.height;
        tpl.page.orientation = c.orientation;
        EXPECT_EQ(mediaOf(tpl), c.media) << c.paper << " " << c.width << "x" << c.height;
    }
}

TEST(Output, APrintWithoutCopiesIsRefusedBeforeThePrinterIsAsked) {
    DefaultLabels labels;
    try {
        printPages(*labels.report.prepared(), QStringLiteral("没有这台打印机"),
                   QStringLiteral("条码打印"), 0, [](int) { return true; });
        ADD_FAILURE() << "no copies were accepted";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("打印份数[0]不正确: 至少为1"));
    }
}
