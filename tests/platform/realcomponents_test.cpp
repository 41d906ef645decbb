// Proof that the real components the system stands on run here: a page
// printed through QPrinter reaches the CUPS PDF printer, and Qt's PostgreSQL
// driver talks to the test server.
#include "testservers.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

TEST(RealComponents, QPrinterPrintsChineseTextToTheCupsPdfPrinter) {
    // server names the print server whose printer and PDF output the checks below use.
    QUENBY_NEED_PRINTER(server);
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(server->printer))
        << "CUPS_SERVER does not offer " << server->printer.toStdString();

    // The PDFs already there are listed first, so waitForNewPdf can tell which file this job
    // produced.
    const QStringList before = testsupport::pdfFiles(*server);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(server->printer);
        ASSERT_TRUE(printer.isValid());
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 24));
        painter.drawText(QPointF(200, 400), QStringLiteral("宫保鸡丁 Label 12.50"));
        // Ending the painter finishes the page and the print job; the block then destroys the
        // printer before the wait.
        ASSERT_TRUE(painter.end());
    }
    const QString pdf = testsupport::waitForNewPdf(*server, before);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived";
    EXPECT_EQ(testsupport::pdfPageCount(pdf), 1);
    const QString text = testsupport::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("宫保鸡丁"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Label 12.50"))) << text.toStdString();
}

TEST(RealComponents, QpsqlConnectsWithAPassword) {
    QUENBY_NEED_PG(pg);
    {
        // A named connection is used, so the default connection is left alone.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("proof"));
        db.setHostName(pg->host);
        db.setPort(pg->port);
        db.setDatabaseName(pg->database);
        db.setUserName(pg->user);
        db.setPassword(pg->password);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        // The server joins Chinese text and a number, so the check covers text going to the server
        // and coming back.
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT '条码' || 1")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("条码1"));
        db.close();

        db.setPassword(QStringLiteral("wrong"));
        EXPECT_FALSE(db.open()); // the server really checks passwords
    }
    // The connection is removed only after the block, once every QSqlDatabase handle to it is
    // gone, as Qt requires.
    QSqlDatabase::removeDatabase(QStringLiteral("proof"));
}
