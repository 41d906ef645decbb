#include "report/pdfjoin.h"

#include "platform/exception.h"

#include "reporttesting.h"
#include "testservers.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using report::PdfJoiner;

namespace {

// A PDF as QPdfWriter makes it: `pages` pages, each with its own line of
// text; the parts differ in fonts, and one draws an image, so that each
// part brings objects of its own (fonts, images) to renumber.
QByteArray part(const QString& name, int pages, bool withImage) {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("part ") + name);
    writer.setPageSize(QPageSize(QSizeF(40, 30), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    QImage block(40, 40, QImage::Format_RGB32);
    block.fill(Qt::black);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) {
            writer.newPage();
        }
        QFont font(withImage ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(20, 60, QStringLiteral("%1 %2 宫保鸡丁").arg(name).arg(page));
        if (withImage) {
            painter.drawImage(QRect(200, 150, 200, 150), block);
        }
    }
    painter.end();
    return pdf;
}

QString stderrOf(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardError());
}

// Holds when the cross-reference table at the end of pdf puts every object
// in use exactly where its "n 0 obj" starts, as a reader that trusts the
// table (a printer's) needs it: the PDF tools would rebuild a broken table
// without a word.
::testing::AssertionResult tableFindsEveryObject(const QByteArray& pdf) {
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype table = pdf.mid(startxref + 9).trimmed().split('\n').first().toLongLong();
    if (!pdf.mid(table).startsWith("xref")) {
        return ::testing::AssertionFailure() << "startxref does not point at the table";
    }
    const QList<QByteArray> lines =
        pdf.mid(table, pdf.indexOf("trailer", table) - table).split('\n');
    int objects = 0;
    for (qsizetype i = 1; i < lines.size() && !lines[i].isEmpty();) {
        const QList<QByteArray> section = lines[i++].split(' ');
        const int first = section[0].toInt();
        const int count = section[1].toInt();
        for (int k = 0; k < count; ++k, ++i) {
            const QList<QByteArray> entry = lines[i].split(' ');
            if (entry[2] != "n") {
                continue;
            }
            ++objects;
            const QByteArray head = QByteArray::number(first + k) + " 0 obj";
            if (!pdf.mid(entry[0].toLongLong(), head.size()).startsWith(head)) {
                return ::testing::AssertionFailure() << "object " << first + k << " misplaced";
            }
        }
    }
    const QRegularExpression objectHeads(QStringLiteral("(^|\\n)\\d+ 0 obj"));
    const int written = int(QString::fromLatin1(pdf).count(objectHeads));
    if (objects != written) {
        return ::testing::AssertionFailure()
               << objects << " objects in the table, " << written << " written";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PdfJoin, PartsBecomeOneDocumentWithEveryPageInOrder) {
    const QByteArray parts[] = {part(QStringLiteral("A"), 3, false),
                                part(QStringLiteral("B"), 1, true),
                                part(QStringLiteral("C"), 2, false)};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("joined.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    PdfJoiner joiner(file);
    for (const QByteArray& p : parts) {
        joiner.append(p);
    }
    joiner.finish();
    file.close();

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4"));
    EXPECT_TRUE(tableFindsEveryObject(pdf));
    EXPECT_EQ(stderrOf(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}), QString());

    EXPECT_EQ(testsupport::pdfPageCount(path), 6);
    const QStringList pages =
        testsupport::pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const QStringList expected{"A 1", "A 2", "A 3", "B 1", "C 1", "C 2"};
    ASSERT_EQ(pages.size(), expected.size());
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].simplified(), expected[i] + QStringLiteral(" 宫保鸡丁")) << i;
    }
    // The document information is the first part's.
    EXPECT_TRUE(reporttesting::run(QStringLiteral("pdfinfo"), {path})
                    .contains(QStringLiteral("Creator:         part A\n")));

    // The image of the middle part is drawn where it was: renumbered
    // resources still name it.
    const auto images = reporttesting::pdfPageImages(path, dir.path(), 300);
    ASSERT_EQ(images.size(), 6u);
    EXPECT_LT(images[3].pixelColor(300, 225).lightness(), 50);
    EXPECT_GT(images[2].pixelColor(300, 225).lightness(), 200);
}

TEST(PdfJoin, WhatIsNotAPartIsRefusedWithTheSystemsMessage) {
    const QByteArray good = part(QStringLiteral("A"), 2, false);
    QByteArray badOffset = good;
    const qsizetype entry = badOffset.indexOf(" 00000 n ") - 10;
    badOffset.replace(entry, 10, "0000000003");
    QByteArray noCatalog = good;
    noCatalog.replace("/Root", "/Rooo");
    QByteArray danglingReference = good;
    danglingReference.replace("/Parent 3 0 R", "/Parent 1 0 R");
    const QByteArray cases[] = {QByteArray(),
                                QByteArray("not a pdf"),
                                good.left(good.size() / 2),
                                good.left(good.size() - 20),
                                badOffset,
                                noCatalog,
                                danglingReference};
    for (const QByteArray& bad : cases) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        PdfJoiner joiner(buffer);
        try {
            joiner.append(bad);
            ADD_FAILURE() << "accepted: " << bad.left(40).toStdString();
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("无法生成PDF: 分段生成的PDF结构无法识别"));
        }
    }
}

// A device that takes no more ends the join at once, without a failure of the
// joiner's own: its owner knows why. The joiner's own temporary file that
// takes no more (here a file size limit) names the system's reason.
TEST(PdfJoin, AWriteThatFailsStopsTheJoinOrNamesTheSystemsReason) {
    const QByteArray a = part(QStringLiteral("A"), 3, false);
    const QByteArray b = part(QStringLiteral("B"), 1, true);

    QByteArray nothing;
    QBuffer full(&nothing);
    full.open(QIODevice::ReadOnly);
    PdfJoiner stopped(full);
    stopped.append(a);
    EXPECT_TRUE(stopped.refused());
    EXPECT_NO_THROW(stopped.append(b));

    QByteArray out;
    QBuffer memory(&out);
    memory.open(QIODevice::WriteOnly);
    PdfJoiner joiner(memory);
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = unlimited;
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString message;
    try {
        joiner.append(a);
        joiner.append(b);
        joiner.finish();
    } catch (const plat::Exception& e) {
        message = e.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(joiner.refused());
    EXPECT_EQ(message,
              QStringLiteral("无法生成PDF: %1").arg(QString::fromLocal8Bit(std::strerror(EFBIG))));
}
