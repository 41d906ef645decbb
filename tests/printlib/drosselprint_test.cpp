// Printing through the library on the test servers' CUPS PDF printer, and
// the buttons of the print manager dialog.
#include "drosselcall.h"

#include "cupstesting.h"
#include "labelstream.h"
#include "testfiles.h"
#include "tests/report/reporttesting.h"
#include "tests/report/xlsxreading.h"
#include "testservers.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace drosseltest;

namespace {

// Every print here goes under the template's name 条码打印 with the default template and the labels as
// the only data set; exportName lets the dialog test print through VellumEx instead, and the
// result is callExport's failure message or nothing.
std::optional<QString> print(const QString& printer, int copies, const plat::DataSet& data,
                             const char* exportName = "VellumEx_Print") {
    return callExport(exportName, text(QStringLiteral("条码打印")), text(kDefaultTemplate),
                      text(printer), plat::Variant::fromInt32(copies), labelList(data));
}

// The labels as the preview window exports them to PDF.
std::optional<QString> previewPdf(const plat::DataSet& data, const QString& path) {
    // The handlers must be registered before callExport, because the preview is modal and the call
    // does not return while it is open; the nested handler answers the save dialog that the
    // exportPdf action opens, and closing the preview then lets VellumEx_Preview return.
    whenModal("report::PreviewWindow", [path](QWidget* preview) {
        whenModal("QFileDialog", [path](QWidget* save) { chooseFile(save, path); });
        preview->findChild<QAction*>(QStringLiteral("exportPdf"))->trigger();
        preview->close();
    });
    // A preview prints nothing, so the printer name is left empty.
    return callExport("VellumEx_Preview", text(QStringLiteral("条码打印")), text(kDefaultTemplate),
                      text(QString()), plat::Variant::fromInt32(1), labelList(data));
}

// Buttons are found by their object names; findChild gives null when the form has no such name.
QPushButton* button(QWidget* form, const char* name) {
    return form->findChild<QPushButton*>(QLatin1String(name));
}

} // namespace

TEST(DrosselPrint, PrintsEveryLabelOnTheNamedPrinterWithScannableBarcodes) {
    QUENBY_NEED_PRINTER(server);
    auto data = threeItems();
    // The PDFs already there are listed first, so waitForNewPdf can pick out the one this print
    // makes.
    const QStringList before = testsupport::pdfFiles(*server);
    EXPECT_EQ(print(server->printer, 1, *data), std::nullopt);
    const QString pdf = testsupport::waitForNewPdf(*server, before);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived";

    // One label per page and one copy: three items give three pages.
    EXPECT_EQ(testsupport::pdfPageCount(pdf), 3);
    // The way through CUPS (PostScript, then Ghostscript in cups-pdf) keeps
    // the glyphs but loses the text mapping of some of them, so pdftotext
    // cannot read every label back. Each printed page must instead look like
    // the same page of the library's own PDF, whose text reads back whole.
    QTemporaryDir work;
    const QString own = work.filePath(QStringLiteral("own.pdf"));
    // The library's own PDF, made through the preview, is the reference each printed page is
    // compared with.
    ASSERT_EQ(previewPdf(*data, own), std::nullopt);
    const QString ownText = testsupport::pdfText(own);
    // The item values 125000, 99900 and 35000 must read as ¥12.50, ¥9.99 and ¥3.50, that is the
    // value divided by 10000 with two decimals.
    for (const char* expected :
         {"宫保鸡丁", "大份", "¥12.50", "鱼香肉丝", "小份", "¥9.99", "酸梅汤", "500ml", "¥3.50"}) {
        EXPECT_TRUE(ownText.contains(QString::fromUtf8(expected))) << expected;
    }
    const auto printed = reporttesting::pdfPageImages(pdf, work.path());
    const auto expected = reporttesting::pdfPageImages(own, work.path());
    ASSERT_EQ(printed.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The measure is taken with the two images in both orders, and each result must stay below
        // 0.02.
        EXPECT_LT(reporttesting::unmatchedInk(printed[i], expected[i]), 0.02) << "page " << i + 1;
        EXPECT_LT(reporttesting::unmatchedInk(expected[i], printed[i]), 0.02) << "page " << i + 1;
    }
    QTemporaryDir pages;
    // The barcodes are read from the printed PDF, one symbol per page, in the order of the items.
    const auto decoded = reporttesting::decodePdfPages(pdf, pages.path());
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0], QStringList{QStringLiteral("CODE-128:6901234567892")});
    EXPECT_EQ(decoded[1], QStringList{QStringLiteral("CODE-128:6901234567885")});
    EXPECT_EQ(decoded[2], QStringList{QStringLiteral("CODE-128:ABC-778")});
}

TEST(DrosselPrint, ABlankPrinterNameAsksWithThePrintDialogFirst) {
    QUENBY_NEED_PRINTER(server);
    auto data = threeItems();

    // Cancelled: nothing printed, and no failure.
    bool asked = false;
    whenModal("QPrintDialog", [&](QWidget* dialog) {
        asked = true;
        static_cast<QDialog*>(dialog)->reject();
    });
    QStringList before = testsupport::pdfFiles(*server);
    // A name of only blanks and a tab counts as blank, so the print dialog opens; cancelling it
    // ends the call without a failure.
    EXPECT_EQ(print(QStringLiteral(" \t "), 1, *data), std::nullopt);
    EXPECT_TRUE(asked);
    // A job that went out anyway could arrive late, so the test waits before checking that no PDF
    // was added.
    QThread::msleep(1500);
    EXPECT_EQ(testsupport::pdfFiles(*server), before);

    // Accepted on the test printer: the labels print there.
    whenModal("QPrintDialog", [&](QWidget* dialog) {
        // Only the combo box that lists the test printer is changed; findText gives -1 in the
        // others, which are left as they are.
        for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
            const int index = combo->findText(server->printer);
            if (index >= 0) {
                combo->setCurrentIndex(index);
            }
        }
        static_cast<QDialog*>(dialog)->accept();
    });
    // An empty name asks as well; before still holds the list from before the cancelled print,
    // which made no PDF, so the new file is this print's.
    EXPECT_EQ(print(QString(), 1, *data), std::nullopt);
    const QString pdf = testsupport::waitForNewPdf(*server, before);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived";
    EXPECT_EQ(testsupport::pdfPageCount(pdf), 3);
}

TEST(DrosselPrint, TheDialogsButtonsPrintAndExportAndShowTheirFailures) {
    QUENBY_NEED_PRINTER(server);
    auto data = threeItems();
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("labels.xlsx"));
    // The file already exists, so the export must replace it without an overwrite question: no
    // message box handler is registered yet at that point.
    QFile existing(xlsx);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    // Each handler appends a step, so the comparison below checks which dialogs opened and in what
    // order.
    QStringList steps;
    whenModal("TfrmPrintView", [&](QWidget* form) {
        // Export cancelled: nothing written.
        whenModal("QFileDialog", [&](QWidget* save) {
            steps << QStringLiteral("cancel");
            static_cast<QDialog*>(save)->reject();
        });
        // BitBtn5 opens the spreadsheet save dialog; the first time it is cancelled and nothing
        // may be written.
        button(form, "BitBtn5")->click();
        // Export to an existing file: no overwrite question, the file replaced.
        whenModal("QFileDialog", [&](QWidget* save) {
            steps << QStringLiteral("save");
            auto* dialog = static_cast<QFileDialog*>(save);
            EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.xlsx (*.xlsx)")});
            chooseFile(dialog, xlsx);
        });
        button(form, "BitBtn5")->click();
        // Printing on an unknown printer fails: an error box, the dialog stays.
        whenModal("QMessageBox", [&](QWidget* box) {
            const QString message = static_cast<QMessageBox*>(box)->text();
            // This constructor copies the characters into a new string, so the stored text shares
            // no data with the string the library made.
            steps << QString(message.constData(), message.size()); // outlives the library
            static_cast<QMessageBox*>(box)->accept();
        });
        button(form, "BitBtn1")->click();
        // After a failed print the form must still be shown, so the step records open rather than
        // closed.
        steps << (form->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        // BitBtn4 closes the form, which lets the VellumEx call below return.
        button(form, "BitBtn4")->click();
    });
    // The dialog's own call reports no failure even though its print failed; that failure reaches
    // the user only through the message box.
    EXPECT_EQ(callExport("VellumEx", text(QStringLiteral("条码打印")), text(kDefaultTemplate),
                         text(QStringLiteral("没有这台打印机")), plat::Variant::fromInt32(1),
                         labelList(*data)),
              std::nullopt);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("cancel"), QStringLiteral("save"),
                                  QStringLiteral("打印机[没有这台打印机]不存在或没有安装"),
                                  QStringLiteral("open")}));
    // The sheet has a header row and one row per item: A holds the name, C the price and D the
    // barcode, so row 3 is the second item and row 4 the third.
    const auto cells = reporttesting::xlsxCells(xlsx);
    EXPECT_EQ(cells.value(QStringLiteral("A1")), QStringLiteral("名称"));
    EXPECT_EQ(cells.value(QStringLiteral("A2")), QStringLiteral("宫保鸡丁"));
    EXPECT_EQ(cells.value(QStringLiteral("C3")), QStringLiteral("¥9.99"));
    EXPECT_EQ(cells.value(QStringLiteral("D4")), QStringLiteral("ABC-778"));

    // The print button prints with the options of the binding.
    const QStringList before = testsupport::pdfFiles(*server);
    // The second run clicks print and then closes; the label must reach the printer named in the
    // call.
    whenModal("TfrmPrintView", [&](QWidget* form) {
        button(form, "BitBtn1")->click();
        button(form, "BitBtn4")->click();
    });
    EXPECT_EQ(print(server->printer, 1, *data, "VellumEx"), std::nullopt);
    const QString pdf = testsupport::waitForNewPdf(*server, before);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived";
    EXPECT_EQ(testsupport::pdfPageCount(pdf), 3);
}

// A label wider than its page cannot be laid out: printing, previewing and
// exporting are each refused with the sizes, before a job or a file is made.
TEST(DrosselPrint, ALabelLargerThanThePageIsRefusedBeforeAnythingPrints) {
    QUENBY_NEED_PRINTER(server);
    auto data = threeItems();
    QTemporaryDir dir;
    const QString tpl = dir.filePath(QStringLiteral("wide.fr3"));
    QByteArray content = readFile(kDefaultTemplate);
    // Without this attribute the replace below would change nothing and the test would print the
    // normal template.
    ASSERT_TRUE(content.contains("<Labels width=\"40\""));
    writeFile(tpl, content.replace("<Labels width=\"40\"", "<Labels width=\"10000\""));
    const QString refusal = QStringLiteral("标签(10000 x 30 mm)放不进页面的可打印区域(纸张减去页边"
                                           "距后为 40 x 30 mm), 一个标签也放不下");
    const auto call = [&](const char* exportName) {
        return callExport(exportName, text(QStringLiteral("条码打印")), text(tpl),
                          text(server->printer), plat::Variant::fromInt32(1), labelList(*data));
    };
    // The job count and the PDF list taken here must be unchanged at the end, proving the refusals
    // came before a job was made.
    const size_t jobs = testsupport::printJobs(server->printer).size();
    const QStringList pdfs = testsupport::pdfFiles(*server);

    EXPECT_EQ(call("VellumEx_Print"), refusal);

    // Should a preview window open after all, it is closed and told.
    bool previewShown = false;
    // The guard polls every 20 ms; should a preview open, closing it lets the call return instead
    // of waiting for ever, and previewShown records it.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->inherits("report::PreviewWindow")) {
            previewShown = true;
            modal->close();
        }
    });
    guard.start(20);
    EXPECT_EQ(call("VellumEx_Preview"), refusal);
    EXPECT_FALSE(previewShown);

    // The dialog's print, preview and spreadsheet export each show the refusal.
    const QString xlsx = dir.filePath(QStringLiteral("labels.xlsx"));
    QStringList shown;
    // The box handler is registered before the click, since the refusal box is modal and the click
    // returns only once it is answered.
    const auto refusedBy = [&](QWidget* form, const char* name) {
        whenModal("QMessageBox", [&](QWidget* box) {
            const QString message = static_cast<QMessageBox*>(box)->text();
            shown << QString(message.constData(), message.size()); // outlives the library
            static_cast<QMessageBox*>(box)->accept();
        });
        button(form, name)->click();
    };
    whenModal("TfrmPrintView", [&](QWidget* form) {
        refusedBy(form, "BitBtn1");
        refusedBy(form, "BitBtn2");
        // A save dialog, if one opens, is answered with xlsx; the file must still not exist at the
        // end.
        whenModal("QFileDialog", [&](QWidget* save) { chooseFile(save, xlsx); });
        refusedBy(form, "BitBtn5");
        button(form, "BitBtn4")->click();
    });
    // The dialog itself returns without a failure; its refusals are only shown.
    EXPECT_EQ(call("VellumEx"), std::nullopt);
    EXPECT_EQ(shown, (QStringList{refusal, refusal, refusal}));
    EXPECT_FALSE(previewShown);

    EXPECT_EQ(testsupport::printJobs(server->printer).size(), jobs);
    EXPECT_EQ(testsupport::pdfFiles(*server), pdfs);
    EXPECT_FALSE(QFile::exists(xlsx));
}

TEST(DrosselPrint, TheDesignerOpensOverTheDataAndItsSavedTemplateIsTheNextPrints) {
    QUENBY_NEED_PRINTER(server);
    auto data = threeItems();
    QTemporaryDir dir;
    const QString tpl = dir.filePath(QStringLiteral("Quenby.fr3"));
    ASSERT_TRUE(QFile::copy(kDefaultTemplate, tpl));
    // The copy is made readable and writable for the owner so the designer can save over it,
    // whatever permissions the copy carries.
    QFile::setPermissions(tpl, QFile::ReadOwner | QFile::WriteOwner);

    QStringList fields;
    whenModal("report::DesignerWindow", [&](QWidget* designer) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(designer)); // shortcuts need the active window
        auto* panel = designer->findChild<QTreeWidget*>(QStringLiteral("dataPanel"));
        // The fields are the children of the first top-level item of the data panel; nine are
        // expected below.
        for (int i = 0; i < panel->topLevelItem(0)->childCount(); ++i) {
            const QString field = panel->topLevelItem(0)->child(i)->text(0);
            fields << QString(field.constData(), field.size());
        }
        // Select the barcode, make it a QR Code, save with Ctrl+S and close.
        auto* canvas = designer->findChild<QWidget*>(QStringLiteral("designCanvas"));
        // The click point is the label origin plus 35 x 27 mm scaled to pixels: at 4 pixels per mm
        // that is 140 x 108 pixels from the origin.
        const QPointF origin = canvas->property("labelOrigin").toPointF();
        const double perMm = canvas->property("pixelsPerMm").toDouble();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, (origin + QPointF(35, 27) * perMm).toPoint());
        auto* symbology = designer->findChild<QComboBox*>(QStringLiteral("symbology"));
        // End selects the last symbology in the list, which the decoded QR-Code symbols below
        // expect.
        QTest::keyClick(symbology, Qt::Key_End);
        QTest::keyClick(designer, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(designer, Qt::Key_Escape);
    });
    EXPECT_EQ(callExport("VellumEx_Design", text(QStringLiteral("条码打印")), text(tpl),
                         text(server->printer), plat::Variant::fromInt32(1), labelList(*data)),
              std::nullopt);
    EXPECT_EQ(fields, (QStringList{"编号", "名称", "英文名称", "其他名称", "规格", "条码",
                                   "标准价格", "销售价格", "备注"}));

    const QStringList before = testsupport::pdfFiles(*server);
    // This print uses the template the designer saved, so its barcodes must now decode as QR
    // codes.
    EXPECT_EQ(callExport("VellumEx_Print", text(QStringLiteral("条码打印")), text(tpl),
                         text(server->printer), plat::Variant::fromInt32(1), labelList(*data)),
              std::nullopt);
    const QString pdf = testsupport::waitForNewPdf(*server, before);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived";
    QTemporaryDir pages;
    const auto decoded = reporttesting::decodePdfPages(pdf, pages.path());
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0], QStringList{QStringLiteral("QR-Code:6901234567892")});
    EXPECT_EQ(decoded[2], QStringList{QStringLiteral("QR-Code:ABC-778")});
}

// The default template's labels through the library to thermal label
// printers, as their drivers print them, whichever queue is the system's
// default.
TEST(DrosselPrint, LabelPrintersPrintEveryLabelDotForDot) {
    QUENBY_NEED_PRINTER(pdf);
    QUENBY_NEED_ZPL_PRINTER(zpl);
    QUENBY_NEED_EPL_PRINTER(epl);
    auto data = threeItems();
    const QStringList symbols{QStringLiteral("CODE-128:6901234567892"),
                              QStringLiteral("CODE-128:6901234567885"),
                              QStringLiteral("CODE-128:ABC-778")};
    struct Case {
        testsupport::LabelPrinter printer;
        testsupport::PrinterDecoder decode;
        QString systemDefault;
    };
    // Each label printer is printed on twice: once as the system default and once with the PDF
    // printer as default, so the job must take the named queue's settings whichever is the
    // default.
    const Case cases[] = {{*zpl, testsupport::zplLabels, zpl->printer},
                          {*zpl, testsupport::zplLabels, pdf->printer},
                          {*epl, testsupport::eplLabels, epl->printer},
                          {*epl, testsupport::eplLabels, pdf->printer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (c.printer.printer + QStringLiteral(", default ") + c.systemDefault).toStdString());
        reporttesting::run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), c.systemDefault});
        // Earlier output is cleared so waitForLabelOutput reads only this print's labels.
        testsupport::clearLabelOutput(c.printer);
        ASSERT_EQ(print(c.printer.printer, 1, *data), std::nullopt);
        QString error;
        const std::vector<QImage> labels =
            c.decode(testsupport::waitForLabelOutput(c.printer), &error, nullptr);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(labels.size(), 3u);
        for (size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(i);
            // Each label must match the default template at 203 dpi with its own barcode.
            reporttesting::expectDefaultLabelAt203Dpi(labels[i], symbols[i]);
        }
    }
    // The PDF printer is made the default again so later tests start from it.
    reporttesting::run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), pdf->printer});
}
