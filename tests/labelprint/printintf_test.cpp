/*
 * Tests the print library interface. Before each request, a built test library is copied under the
 * print library's file name into the program folder: none at all, one without the print export,
 * one that counts its calls, or the real one. The checks cover the failure message that reaches
 * the caller and that the library is unmapped after each request, as /proc/self/maps shows. They
 * also cover that the busy cursor is always cleared, the shape of the variant built from the data
 * set list, and, when a printer exists, that each record prints as its own page.
 */
#include "labelprint/application.h"
#include "labelprint/printintf.h"

#include "modaldriver.h"
#include "platform/datapacket.h"
#include "platform/exception.h"
#include "platform/programpath.h"
#include "tests/report/reporttesting.h"
#include "testservers.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The test program's folder stands in for the program's folder: each test
// puts the library it needs there under the print library's file name.
class PrintIntfTest : public ::testing::Test {
protected:
    // Removing the copy makes every test start without a library.
    void TearDown() override { QFile::remove(libraryPath()); }

    static QString libraryPath() {
        return plat::programDir() + QLatin1Char('/') + QString::fromLatin1(kPrintLibraryFile);
    }
    static void installLibrary(const char* source) {
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(libraryPath());
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(source), libraryPath())) << source;
    }
    static bool libraryMapped() {
        QFile maps(QStringLiteral("/proc/self/maps"));
        // /proc/self/maps lists each mapped file by its path, so the library's path is absent once
        // it has been unloaded.
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(libraryPath().toUtf8());
    }

    // Three records, named with their index, with raw currency values 10000, 20000 and 30000.
    plat::DataSet m_labels = labelDataSet(3);

public:
    static plat::DataSet labelDataSet(int records) {
        plat::DataSet ds;
        ds.addFieldDef(QStringLiteral("名称"), plat::FieldType::String, 200);
        ds.addFieldDef(QStringLiteral("销售价格"), plat::FieldType::Currency);
        ds.createDataSet();
        for (int i = 0; i < records; ++i) {
            ds.appendRecord({QStringLiteral("宫保鸡丁%1").arg(i), plat::Currency{(i + 1) * 10000}});
        }
        return ds;
    }
};

// Returns the exception's message, or an empty string when the request returns normally. The
// template path does not exist.
QString requestFailure(const QList<TPrintDataSet>& list) {
    try {
        PrintLibraryPrint(QStringLiteral("条码打印"), QStringLiteral("/nonexistent/Quenby.fr3"),
                          QString(), 1, list);
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST_F(PrintIntfTest, MissingLibraryFailsWithItsMessageAndDefaultCursor) {
    QFile::remove(libraryPath());
    // The cursor is set before the request, so the check shows that a failed load still clears it.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); // shown before the request
    EXPECT_EQ(requestFailure({TPrintDataSet(QStringLiteral("条码打印"), &m_labels)}),
              QStringLiteral("未能正确加载Kestrin.Dll, 打印功能将不可用"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PrintIntfTest, LibraryWithoutTheExportEndsQuietlyAndIsUnloaded) {
    installLibrary(NOEXPORT_LIBRARY);
    // An empty string means the request returned without throwing.
    EXPECT_EQ(requestFailure({}), QString());
    EXPECT_FALSE(libraryMapped());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PrintIntfTest, EveryRequestLoadsTheLibraryAfresh) {
    installLibrary(COUNTING_LIBRARY);
    // The library's failure reaches us with its message, after the library
    // has been unloaded: its static counter starts again every request.
    EXPECT_EQ(requestFailure({}), QStringLiteral("call 1"));
    EXPECT_FALSE(libraryMapped());
    // A second "call 1" shows that the counter started again, so the library was loaded afresh.
    EXPECT_EQ(requestFailure({}), QStringLiteral("call 1"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PrintIntfTest, DataSetListHoldsNamedPacketsOfEveryRecord) {
    plat::DataSet second = labelDataSet(1);
    m_labels.last(); // the record constructor rewinds, the packet holds all
    const QList<TPrintDataSet> list{TPrintDataSet(QStringLiteral("条码打印"), &m_labels),
                                    TPrintDataSet(QStringLiteral("B"), &second)};
    EXPECT_EQ(m_labels.recNo(), 0);

    plat::Variant result;
    PrintDataSetsToVariant(list, result);
    ASSERT_TRUE(result.isArray());
    // The outer array is 1-based with one entry per data set. Each entry is itself a 1-based pair
    // of the name and the packet.
    EXPECT_EQ(result.raw().v.array.lower, 1);
    EXPECT_EQ(result.raw().v.array.upper, 2);
    const PvVariant* pair = pv_array_at(&result.raw(), 1);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->v.array.lower, 1);
    EXPECT_EQ(pair->v.array.upper, 2);
    EXPECT_EQ(plat::variantText(*pv_array_at(pair, 1)), QStringLiteral("条码打印"));
    // The packet holds the whole data set, even though the cursor was moved to the last record.
    EXPECT_EQ(plat::variantBytes(*pv_array_at(pair, 2)), plat::writeDataPacket(m_labels));

    plat::Variant empty;
    // An empty list still gives an array, with a lower bound of 1 and no elements.
    PrintDataSetsToVariant({}, empty);
    EXPECT_TRUE(empty.isArray());
    EXPECT_EQ(pv_array_count(&empty.raw()), 0);
    EXPECT_EQ(empty.raw().v.array.lower, 1);
}

TEST_F(PrintIntfTest, RealLibraryFailureReachesTheCallerWithItsMessage) {
    installLibrary(REAL_LIBRARY);
    const QString missing = QStringLiteral("/nonexistent/Quenby.fr3");
    // The real library's own message, with the missing path inside it, reaches the caller
    // unchanged.
    EXPECT_EQ(requestFailure({TPrintDataSet(QStringLiteral("条码打印"), &m_labels)}),
              QStringLiteral("报表模板文件[%1]不存在").arg(missing));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PrintIntfTest, TheLibrarysPrintDialogSpeaksTheProgramsLanguage) {
    installLibrary(REAL_LIBRARY);
    InstallChineseTranslations(*QCoreApplication::instance());
    QString title;
    // Rejecting the print dialog cancels the request after its title has been read.
    testsupport::whenModal("QPrintDialog", [&title](QWidget* dialog) {
        title = dialog->windowTitle();
        static_cast<QDialog*>(dialog)->reject();
    });
    const auto labels =
        reporttesting::labelDataSet({{QStringLiteral("A01"), QStringLiteral("宫保鸡丁"), QString(),
                                      QStringLiteral("690000000001"), 285000}});
    // No printer named: the library asks with the print dialog first.
    PrintLibraryPrint(QStringLiteral("条码打印"), QString::fromUtf8(DEFAULT_TEMPLATE), QString(), 1,
                      {TPrintDataSet(QStringLiteral("条码打印"), labels.get())});
    EXPECT_EQ(title, QStringLiteral("打印"));
    // Deleting the translators uninstalls them, so later tests are not translated.
    qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>());
}

TEST_F(PrintIntfTest, LabelDataSetPrintsEveryRecordOnThePrinter) {
    QUENBY_NEED_PRINTER(printer);
    installLibrary(REAL_LIBRARY);
    const auto labels = reporttesting::labelDataSet({
        {QStringLiteral("A01"), QStringLiteral("宫保鸡丁"), QStringLiteral("大份"),
         QStringLiteral("690000000001"), 285000},
        {QStringLiteral("A02"), QStringLiteral("鱼香肉丝"), QString(),
         QStringLiteral("690000000002"), 188000},
        {QStringLiteral("A03"), QStringLiteral("可乐"), QStringLiteral("中"),
         QStringLiteral("690000000003"), 50000},
    });
    labels->last(); // sent whole all the same

    // A failed request first: nothing of it may reach the next one.
    EXPECT_FALSE(requestFailure({TPrintDataSet(QStringLiteral("条码打印"), &m_labels)}).isEmpty());
    // A snapshot of the PDFs already present, so that the new job can be told apart.
    const QStringList before = testsupport::pdfFiles(*printer);
    PrintLibraryPrint(QStringLiteral("条码打印"), QString::fromUtf8(DEFAULT_TEMPLATE),
                      printer->printer, 1,
                      {TPrintDataSet(QStringLiteral("条码打印"), labels.get())});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const QString pdf = testsupport::waitForNewPdf(*printer, before);
    ASSERT_FALSE(pdf.isEmpty()) << "no print job arrived";
    EXPECT_EQ(testsupport::pdfPageCount(pdf), 3); // a roll label a page
    QTemporaryDir pages;
    const auto decoded = reporttesting::decodePdfPages(pdf, pages.path());
    ASSERT_EQ(decoded.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Each page decodes to a single barcode with its record's code, for example
        // "CODE-128:690000000001" on page 1.
        EXPECT_EQ(decoded[i], QStringList{QStringLiteral("CODE-128:69000000000%1").arg(i + 1)})
            << "page " << i + 1;
    }
}
