// The hand-over of a print to the print server: what the job asks of the
// queue, and how a refused job, a missing queue, a queue without the label's
// paper and a server that stops or never answers end the print.
#include "drosselcall.h"

#include "cupstesting.h"
#include "testservers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <cups/cups.h>

using namespace drosseltest;
using testsupport::printJobs;
using testsupport::runCupsCommand;

namespace {

std::optional<QString> print(const QString& printer, int copies, const plat::DataSet& data) {
    return callExport("VellumEx_Print", text(QStringLiteral("条码打印")), text(kDefaultTemplate),
                      text(printer), plat::Variant::fromInt32(copies), labelList(data));
}

// n labels of the default template.
std::unique_ptr<plat::DataSet> manyItems(int n) {
    std::vector<reporttesting::Item> items;
    for (int i = 0; i < n; ++i) {
        items.push_back({QString::number(1000 + i), QStringLiteral("宫保鸡丁"),
                         QStringLiteral("大份"),
                         QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')), 125000});
    }
    return reporttesting::labelDataSet(items);
}

// The page size of a PDF's first page in points, as pdfinfo reads it.
QString pdfPageSize(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished();
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("Page size:"))) {
            return line.mid(10).trimmed();
        }
    }
    return {};
}

} // namespace

TEST(DrosselHandOver, TheJobCarriesTheTitleTheCopiesAndTheLabelsMedia) {
    QUENBY_NEED_PRINTER(server);
    auto data = threeItems();
    const QStringList before = testsupport::pdfFiles(*server);
    EXPECT_EQ(print(server->printer, 2, *data), std::nullopt);
    const QString pdf = testsupport::waitForNewPdf(*server, before);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived";
    EXPECT_EQ(testsupport::pdfPageCount(pdf), 3); // the PDF printer writes one copy
    const auto jobs = printJobs(server->printer);
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().name, QStringLiteral("条码打印"));
    EXPECT_EQ(jobs.back().copies, 2);
    // 40 mm across the feed, 30 mm along it.
    EXPECT_EQ(jobs.back().media, QStringLiteral("custom_40x30mm_40x30mm"));
}

TEST(DrosselHandOver, TheMediaIsTheLabelsWhicheverQueueIsTheDefault) {
    QUENBY_NEED_PRINTER(shared);
    testsupport::OwnCupsServer own;
    ASSERT_TRUE(own.started());
    runCupsCommand(QStringLiteral("lpadmin"), {"-p", "Sheets", "-E", "-v", "file:/dev/null", "-m",
                                               "drv:///sample.drv/generic.ppd"});
    runCupsCommand(QStringLiteral("lpadmin"), {"-d", "Sheets"});

    auto data = threeItems();
    const QStringList before = testsupport::pdfFiles(own.printer());
    EXPECT_EQ(print(own.printer().printer, 1, *data), std::nullopt);
    const QString pdf = testsupport::waitForNewPdf(own.printer(), before);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived";
    const auto jobs = printJobs(own.printer().printer);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.back().media, QStringLiteral("custom_40x30mm_40x30mm"));
    // The PDF printer sets every page upright: 30 x 40 mm, not the default
    // queue's sheet.
    EXPECT_EQ(pdfPageSize(pdf), QStringLiteral("85 x 113 pts"));
}

TEST(DrosselHandOver, ARefusedJobAMissingQueueOrAPaperItCannotTakeEndsWithItsMessage) {
    QUENBY_NEED_PRINTER(server);
    auto data = threeItems();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString queue = QStringLiteral("Quenby_Labels_") + pid;
    const QString sheets = QStringLiteral("Quenby_Sheets_") + pid;
    runCupsCommand(QStringLiteral("lpadmin"), {"-p", queue, "-E", "-v", "file:/dev/null", "-P",
                                               "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"});
    // A driver without custom paper sizes.
    runCupsCommand(QStringLiteral("lpadmin"), {"-p", sheets, "-E", "-v", "file:/dev/null", "-m",
                                               "drv:///sample.drv/generic.ppd"});

    EXPECT_EQ(print(queue, 1, *data), std::nullopt);
    ASSERT_EQ(printJobs(queue).size(), 1u);

    runCupsCommand(QStringLiteral("cupsreject"), {queue});
    const auto refused = print(queue, 1, *data);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->startsWith(QStringLiteral("打印机[%1]拒绝了打印作业: ").arg(queue)))
        << refused->toStdString();
    EXPECT_GT(refused->size(), QStringLiteral("打印机[%1]拒绝了打印作业: ").arg(queue).size());
    EXPECT_EQ(printJobs(queue).size(), 1u);

    runCupsCommand(QStringLiteral("lpadmin"), {"-x", queue});
    EXPECT_EQ(print(queue, 1, *data), QStringLiteral("打印机[%1]不存在或没有安装").arg(queue));

    EXPECT_EQ(print(sheets, 1, *data),
              QStringLiteral("打印机[%1]不支持40 x 30 mm的纸张, 没有打印").arg(sheets));
    EXPECT_TRUE(printJobs(sheets).empty());
    runCupsCommand(QStringLiteral("lpadmin"), {"-x", sheets});
}

TEST(DrosselHandOver, AServerStoppedDuringThePrintEndsItWithItsMessage) {
    QUENBY_NEED_PRINTER(shared);
    testsupport::OwnCupsServer own;
    ASSERT_TRUE(own.started());
    constexpr int kLabels = 10000;
    auto data = manyItems(kLabels);
    // The server is killed once more than a thousand labels are drawn, so
    // that two parts of the PDF (it goes out in parts of 500 pages) are in
    // the job and more are coming, as the print's progress window tells: the
    // window runs the watch while it shows, which it does for a print this
    // long. The watch is the test's own and ends with it.
    int killedAt = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(window);
            if (progress && progress->objectName() == QLatin1String("printProgress") &&
                progress->value() > 1000) {
                killedAt = progress->value();
                own.kill();
                watch.stop();
                return;
            }
        }
    });
    watch.start(20);
    const auto failure = print(own.printer().printer, 1, *data);
    ASSERT_GT(killedAt, 0) << "the print ended before the server was stopped";
    ASSERT_TRUE(failure.has_value()) << "the print reported success";
    EXPECT_LT(killedAt, kLabels);
    // Broken off while it was sent, with the system's reason.
    EXPECT_TRUE(failure->startsWith(
        QStringLiteral("打印作业在发送到打印机[%1]时中断: ").arg(own.printer().printer)))
        << failure->toStdString();
    EXPECT_TRUE(testsupport::pdfFiles(own.printer()).isEmpty());
}

// The server's spool fills up while the document streams in: it refuses the
// rest, and the print ends with the server's answer as the reason, whether it
// comes while the document is sent or when it is finished.
TEST(DrosselHandOver, ASpoolThatFillsUpEndsThePrintWithTheServersAnswer) {
    QUENBY_NEED_PRINTER(shared);
    testsupport::OwnCupsServer own(64 * 1024);
    ASSERT_TRUE(own.started());
    auto data = manyItems(200);
    const auto failure = print(own.printer().printer, 1, *data);
    ASSERT_TRUE(failure.has_value()) << "the print reported success";
    const QString tooLarge = QString::fromUtf8(httpStatus(HTTP_STATUS_REQUEST_TOO_LARGE));
    const QString printer = own.printer().printer;
    const QStringList expected{
        QStringLiteral("打印作业在发送到打印机[%1]时中断: %2").arg(printer, tooLarge),
        QStringLiteral("打印机[%1]没有完成打印作业: %2").arg(printer, tooLarge)};
    EXPECT_TRUE(expected.contains(*failure)) << failure->toStdString();
    const auto jobs = printJobs(printer);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.back().state, IPP_JSTATE_CANCELED);
}

// A print server that never answers, whether it takes the connection or
// never completes it, ends the print within the time the message states:
// connecting and waiting for the answers share it, for a named printer and
// for the printer list of the print dialog alike.
TEST(DrosselHandOver, AServerThatNeverAnswersEndsThePrintWithinItsTime) {
    using Silent = testsupport::SilentPrintServer;
    auto data = threeItems();
    const QString noAnswer = QStringLiteral("打印服务器[%1]在5秒内没有响应");
    const QString noConnection = QStringLiteral("无法连接打印服务器[%1]: 5秒内没有响应");
    struct Case {
        Silent::Kind kind;
        QString printer;
        QString message;
    };
    for (const Case& c : {
             Case{Silent::NeverAnswers, QStringLiteral("QuenbyPDF"),
                  QStringLiteral("无法读取打印机[QuenbyPDF]: ") + noAnswer},
             Case{Silent::NeverAnswers, QStringLiteral(" "),
                  QStringLiteral("无法读取打印机列表: ") + noAnswer},
             Case{Silent::BacklogFull, QStringLiteral("QuenbyPDF"), noConnection},
             Case{Silent::BacklogFull, QStringLiteral(" "), noConnection},
         }) {
        Silent silent(c.kind);
        ASSERT_FALSE(silent.address().isEmpty());
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(print(c.printer, 1, *data), c.message.arg(silent.address()))
            << c.kind << " [" << c.printer.toStdString() << "]";
        // The 5 seconds the message states, and a margin.
        EXPECT_LT(clock.elapsed(), 6500)
            << c.kind << " [" << c.printer.toStdString() << "] waited " << clock.elapsed() << " ms";
    }
}
