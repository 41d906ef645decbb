#include "labelprint/printintf.h"

#include "platform/datapacket.h"
#include "platform/exception.h"
#include "platform/programpath.h"
#include "testservers.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The test program's folder stands in for the program's folder: each test
// puts the library it needs there under the print library's file name.
class PrintIntfTest : public ::testing::Test {
protected:
    void TearDown() override { QFile::remove(libraryPath()); }

    static QString libraryPath() {
        return plat::programDir() + QLatin1Char('/') + QString::fromLatin1(kPrintLibraryFile);
    }
    static void installLibrary(const char* source) {
        QFile::remove(libraryPath());
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(source), libraryPath())) << source;
    }
    static bool libraryMapped() {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(libraryPath().toUtf8());
    }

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
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); // shown before the request
    EXPECT_EQ(requestFailure({TPrintDataSet(QStringLiteral("条码打印"), &m_labels)}),
              QStringLiteral("未能正确加载Kestrin.Dll, 打印功能将不可用"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PrintIntfTest, LibraryWithoutTheExportEndsQuietlyAndIsUnloaded) {
    installLibrary(NOEXPORT_LIBRARY);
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
    EXPECT_EQ(result.raw().v.array.lower, 1);
    EXPECT_EQ(result.raw().v.array.upper, 2);
    const PvVariant* pair = pv_array_at(&result.raw(), 1);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->v.array.lower, 1);
    EXPECT_EQ(pair->v.array.upper, 2);
    EXPECT_EQ(plat::variantText(*pv_array_at(pair, 1)), QStringLiteral("条码打印"));
    EXPECT_EQ(plat::variantBytes(*pv_array_at(pair, 2)), plat::writeDataPacket(m_labels));

    plat::Variant empty;
    PrintDataSetsToVariant({}, empty);
    EXPECT_TRUE(empty.isArray());
    EXPECT_EQ(pv_array_count(&empty.raw()), 0);
    EXPECT_EQ(empty.raw().v.array.lower, 1);
}
