/*
 * Tests label printing outside the window: the TQuenbyItem row type, building label records with
 * CreateLabelDataSet and AppendItemRows, and PrintLabelRows with its template check and its call
 * into the print library. LabelRowsTest builds on ProgramFolderTest, so the library and template
 * sit in the program folder, and it adds a two-item catalogue with owning lists of items and rows.
 * Print failures arrive as plat::Exception, and requestFailure turns them into text. The last test
 * sends labels to a printer server and reads the barcodes back from the PDF it receives.
 */
#include "labelprint/quenby.h"

#include "platform/exception.h"
#include "programfolder.h"
#include "tests/report/reporttesting.h"
#include "testservers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TTz4ArchItem> archItem(const QString& code, const QString& name,
                                       const QString& barcode, int64_t price, int64_t salePrice) {
    auto item = TTz4ArchItem::Create();
    // The offset makes ids exceed 32 bits: code 1001 gives 5000002001.
    item->FRealItemId = 5000001000 + code.toLongLong();
    item->FItemCode = code;
    item->FItemName = name;
    item->FItemEngName = QStringLiteral("Eng ") + code;
    item->FItemOthName = QStringLiteral("别名") + code;
    item->FSizeName = QStringLiteral("大");
    item->FUnitName = QStringLiteral("份");
    item->FBarcode = barcode;
    item->FPrice = plat::Currency{price};
    item->FSalePrice = plat::Currency{salePrice};
    return item;
}

// A catalogue of two items and a print list over them.
class LabelRowsTest : public ProgramFolderTest {
protected:
    void addRow(int AItem, int32_t ACount) {
        auto row = TQuenbyItem::Create();
        row->SetItem(m_items.Items(AItem));
        row->SetPrintCount(ACount);
        m_rows.Add(row.release());
    }

    std::unique_ptr<TTz4ArchItem> m_first =
        archItem(QStringLiteral("1001"), QStringLiteral("宫保鸡丁"),
                 QStringLiteral("6901234567892"), 250000, 280000);
    std::unique_ptr<TTz4ArchItem> m_second =
        archItem(QStringLiteral("1002"), QStringLiteral("(大)可乐"),
                 QStringLiteral("6901234567885"), 75000, 80000);
    // Both lists own their elements. m_rows is declared after m_items, so it is destroyed first,
    // while the items its rows point to still exist.
    TObjList<TTz4ArchItem> m_items{true};
    TObjList<TQuenbyItem> m_rows{true};

    void SetUp() override {
        ProgramFolderTest::SetUp();
        // The items move into m_items only here, after the base SetUp, so m_first and m_second are
        // empty afterwards. Tests reach the items through m_items.
        m_items.Add(m_first.release());
        m_items.Add(m_second.release());
    }
};

// Returns the message of a plat::Exception thrown by the request, or an empty string if nothing
// was thrown. Exceptions of other types pass through.
QString requestFailure(const std::function<void()>& request) {
    try {
        request();
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(QuenbyItem, IsMadeClearedAndNeverOwnsItsItem) {
    auto row = TQuenbyItem::Create();
    EXPECT_EQ(row->Item(), nullptr);
    EXPECT_EQ(row->PrintCount(), 0);
    auto item = TTz4ArchItem::Create();
    item->FItemName = QStringLiteral("蛋挞");
    row->SetItem(item.get());
    row->SetPrintCount(4);
    // Destroying the row must leave the item intact, because a row only points into a catalogue
    // owned elsewhere.
    row.reset(); // the item outlives its row
    EXPECT_EQ(item->ItemName(), QStringLiteral("蛋挞"));
}

TEST_F(LabelRowsTest, RecordsFollowTheRowsWithTheirCountsAndCrosswisePrices) {
    // The counts 2, 0, 3 and -1 give 2 + 0 + 3 + 0 = 5 records. A row adds one record per label,
    // and a count of zero or below adds none.
    addRow(0, 2);
    addRow(1, 0);
    addRow(1, 3);
    addRow(0, -1);
    plat::DataSet labels = CreateLabelDataSet();
    for (int i = 0; i < m_rows.Count(); ++i) {
        AppendItemRows(labels, *m_rows.Items(i));
    }

    const QStringList names = {
        QStringLiteral("编号"),     QStringLiteral("名称"),     QStringLiteral("英文名称"),
        QStringLiteral("其他名称"), QStringLiteral("规格"),     QStringLiteral("条码"),
        QStringLiteral("标准价格"), QStringLiteral("销售价格"), QStringLiteral("备注")};
    ASSERT_EQ(labels.fieldCount(), 9);
    for (int i = 0; i < 9; ++i) {
        const plat::FieldDef& def = labels.fieldDefs()[i];
        EXPECT_EQ(def.name, names[i]);
        const bool price = i == 6 || i == 7;
        EXPECT_EQ(def.type, price ? plat::FieldType::Currency : plat::FieldType::String) << i;
        EXPECT_EQ(def.size, price ? 0 : 200) << i;
    }

    ASSERT_EQ(labels.recordCount(), 5);
    labels.first();
    for (int itemIndex : {0, 0, 1, 1, 1}) {
        const TTz4ArchItem& item = *m_items.Items(itemIndex);
        EXPECT_EQ(labels.fieldByName(QStringLiteral("编号")).asString(), item.ItemCode());
        EXPECT_EQ(labels.fieldByName(QStringLiteral("名称")).asString(), item.ItemName());
        EXPECT_EQ(labels.fieldByName(QStringLiteral("英文名称")).asString(), item.ItemEngName());
        EXPECT_EQ(labels.fieldByName(QStringLiteral("其他名称")).asString(), item.ItemOthName());
        EXPECT_EQ(labels.fieldByName(QStringLiteral("规格")).asString(), item.SizeName());
        EXPECT_EQ(labels.fieldByName(QStringLiteral("条码")).asString(), item.Barcode());
        // The prices are crosswise: 标准价格 takes SalePrice and 销售价格 takes Price.
        EXPECT_EQ(labels.fieldByName(QStringLiteral("标准价格")).asCurrency(), item.SalePrice());
        EXPECT_EQ(labels.fieldByName(QStringLiteral("销售价格")).asCurrency(), item.Price());
        EXPECT_EQ(labels.fieldByName(QStringLiteral("备注")).asString(), QString());
        labels.next();
    }
}

TEST_F(LabelRowsTest, LongTextsKeepTheirFirstTwoHundredGb18030Bytes) {
    // 150 Chinese characters take 300 bytes; behind one ASCII letter the
    // 200-byte mark falls inside a character, which is then left out whole.
    m_items.Items(0)->FItemName = QString(150, QChar(0x9e21));
    m_items.Items(0)->FItemEngName = QLatin1Char('A') + QString(150, QChar(0x9e21));
    addRow(0, 1);
    plat::DataSet labels = CreateLabelDataSet();
    AppendItemRows(labels, *m_rows.Items(0));
    labels.first();
    // The name's 300 bytes are cut at exactly 200, leaving 100 characters. Behind 'A', the 100th
    // character would end at byte 1 + 200 = 201, so only 99 characters remain.
    EXPECT_EQ(labels.fieldByName(QStringLiteral("名称")).asString(), QString(100, QChar(0x9e21)));
    EXPECT_EQ(labels.fieldByName(QStringLiteral("英文名称")).asString(),
              QLatin1Char('A') + QString(99, QChar(0x9e21)));
}

TEST_F(LabelRowsTest, MissingTemplateFailsWithItsFullPathBeforeAnythingIsLoaded) {
    addRow(0, 1);
    QFile::remove(templatePath());
    QFile::remove(libraryPath()); // a load attempt would fail with another message
    // One row (0) and all rows (-1), printed or designed, must all fail on the template check. The
    // override cursor must not stay set after the throw.
    for (int index : {-1, 0}) {
        for (bool design : {false, true}) {
            EXPECT_EQ(requestFailure([&] { PrintLabelRows(m_rows, index, design, QString()); }),
                      QStringLiteral("打印样式文件[%1]不存在").arg(templatePath()));
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        }
    }
    // Both file names point into the program folder: Quenby.fr3 for the template and Quenby.json
    // for the list.
    EXPECT_EQ(LabelTemplateFileName(), templatePath());
    EXPECT_EQ(ListFileName(), listPath());
}

TEST_F(LabelRowsTest, AnEmptyListStillMakesARequest) {
    QFile::remove(libraryPath());
    // COUNTING_LIBRARY takes the print library's place. The failure text "call 1" comes from that
    // library, which shows it was called although m_rows is empty.
    ASSERT_TRUE(QFile::copy(QStringLiteral(COUNTING_LIBRARY), libraryPath()));
    EXPECT_EQ(requestFailure([&] { PrintLabelRows(m_rows, -1, false, QString()); }),
              QStringLiteral("call 1"));
}

TEST_F(LabelRowsTest, PrintsEveryLabelOfEveryRowOnThePrinter) {
    QUENBY_NEED_PRINTER(server);
    addRow(0, 2);
    addRow(1, 3);
    addRow(0, 0);
    const QStringList before = testsupport::pdfFiles(*server);
    PrintLabelRows(m_rows, -1, false, server->printer);
    const QString pdf = testsupport::waitForNewPdf(*server, before);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived";
    QTemporaryDir pages;
    const auto decoded = reporttesting::decodePdfPages(pdf, pages.path());
    const QStringList first{QStringLiteral("CODE-128:6901234567892")};
    const QStringList second{QStringLiteral("CODE-128:6901234567885")};
    // Five labels are expected in row order: two with the first barcode, three with the second,
    // and none for the row with count 0.
    EXPECT_EQ(decoded, (std::vector<QStringList>{first, first, second, second, second}));
}
