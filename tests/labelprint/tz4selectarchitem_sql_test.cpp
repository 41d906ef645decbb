// The catalogue's two query texts, run as they stand against point-of-sale
// databases on the test server: the small catalogue of
// tests/fixtures/pos/small.sql, an empty one and a generated one.
#include "labelprint/tz4selectarchitem_sql.h"
#include "posdatabase.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The small catalogue's time rules are laid out around this local time.
const QTime ShopTime(12, 34);

struct QueryResult {
    QStringList columns;
    QStringList rows; // values joined by "|", NULL as "NULL", numbers as the server writes them
};

QueryResult run(QSqlDatabase db, const char* sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QueryResult result;
    if (!query.exec(QString::fromUtf8(sql))) {
        ADD_FAILURE() << query.lastError().text().toStdString();
        return result;
    }
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        result.columns << record.fieldName(i);
    }
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = query.value(i);
            values << (value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        result.rows << values.join(QLatin1Char('|'));
    }
    return result;
}

// The item query has no order: compare its rows sorted.
QStringList sorted(QStringList rows) {
    rows.sort();
    return rows;
}

std::unique_ptr<PosDatabase> smallCatalogue(const testsupport::PgServer& server) {
    auto database = std::make_unique<PosDatabase>(server);
    database->load(QStringLiteral("schema.sql"));
    database->load(QStringLiteral("small.sql"));
    return database;
}

} // namespace

TEST(Tz4SelectArchItemSql, ItemQueryListsEachSellableItemPerSizePlanLineAndBarcode) {
    QUENBY_NEED_PG(pg);
    const auto pos = smallCatalogue(*pg);
    QSqlDatabase db = pos->connection();
    ASSERT_TRUE(beginAtLocalTime(db, ShopTime));
    const QueryResult result = run(db, Tz4ArchItemListSql);
    db.rollback();

    EXPECT_EQ(result.columns,
              QString("realItemId|name|itemCode|englishName|otherName|itemName|itemSizeId|sizeName|"
                      "is_default|barcode|pinyin|isEnable|unitName|isPackage|bigClassId|"
                      "smallClassId|price|salePrice")
                  .split(QLatin1Char('|')));
    const QStringList expected = {
        // no size; a barcode row under size -1 is not the item's
        "5000001001|宫保鸡丁|RC001|Kung Pao Chicken|宫爆鸡丁|宫保鸡丁|-1|NULL|NULL|6901234500011|"
        "GBJD|true|份|false|1|11|30.00|32.00",
        // 大: two plans times two barcodes; 小: a NULL plan price and only a
        // deleted size barcode
        "5000001002|可乐|YP001|Cola|NULL|(大)可乐|1|大|false|6901234501018|kl|true|瓶|false|2|21|"
        "7.50|8.00",
        "5000001002|可乐|YP001|Cola|NULL|(大)可乐|1|大|false|6901234501018|kl|true|瓶|false|2|21|"
        "7.00|8.00",
        "5000001002|可乐|YP001|Cola|NULL|(大)可乐|1|大|false|6901234501025|kl|true|瓶|false|2|21|"
        "7.50|8.00",
        "5000001002|可乐|YP001|Cola|NULL|(大)可乐|1|大|false|6901234501025|kl|true|瓶|false|2|21|"
        "7.00|8.00",
        "5000001002|可乐|YP001|Cola|NULL|(小)可乐|3|小|true|6901234500028|kl|true|瓶|false|2|21|"
        "6.00|5.00",
        // a deleted size row: no size, the item's own sale price
        "5000001003|红烧肉|RC002|Braised Pork Belly|本帮红烧肉|红烧肉|-1|NULL|NULL|6901234500035|"
        "HSR|true|份|false|1|12|40.00|42.00",
        // size names deleted or another head office's: no size name, yet the
        // size's price and barcode
        "5000001004|酸菜鱼|RC003|Fish with Pickled Cabbage|NULL|酸菜鱼|-1|NULL|false|6901234501049|"
        "SCY|true|份|false|1|11|48.00|50.00",
        "5000001004|酸菜鱼|RC003|Fish with Pickled Cabbage|NULL|酸菜鱼|-1|NULL|false|6901234500042|"
        "SCY|true|份|false|1|11|58.00|60.00",
        // the placeholder size -1: plain name, but its size name and barcode
        "5000001005|扬州炒饭|ZS001|Yangzhou Fried Rice|NULL|扬州炒饭|-1|默认|true|6901234501056|"
        "YZCF|true|份|false|3|31|16.00|18.00",
        // no unit, no English or other name, a big class without a class row
        "5000001006|时价海鲜|HX001|NULL|NULL|时价海鲜|-1|NULL|NULL|6901234500066|SJHX|true|NULL|"
        "false|99|991|88.00|98.00",
        "5000001007|老坛泡菜|LC001|Pickles|NULL|老坛泡菜|-1|NULL|NULL|6901234500073|LTPC|true|例|"
        "false|4|41|11.00|12.00",
        // priced only by the plans limited to every week, the lunch shift, a
        // day range and the window 12:34 to 12:34
        "5000001008|鲜榨橙汁|YP002|Fresh Orange Juice|NULL|鲜榨橙汁|-1|NULL|NULL|6901234500080|"
        "XZCZ|true|杯|false|2|21|15.00|18.00",
        "5000001009|牛腩饭|ZS002|Beef Brisket Rice|NULL|牛腩饭|-1|NULL|NULL|6901234500097|NNF|"
        "true|份|false|3|31|25.00|28.00",
        "5000001010|北京烤鸭|RC004|Peking Duck|烤鸭|北京烤鸭|-1|NULL|NULL|6901234500103|BJKY|true|"
        "只|false|1|13|128.00|138.00",
        "5000001011|蛋挞|ZS003|Egg Tart|NULL|蛋挞|-1|NULL|NULL|6901234500110|DT|true|份|false|3|"
        "32|6.00|8.00",
    };
    EXPECT_EQ(sorted(result.rows), sorted(expected));
}

TEST(Tz4SelectArchItemSql, ClassQueryListsUsedBigClassesWithAllTheirSmallClasses) {
    QUENBY_NEED_PG(pg);
    const auto pos = smallCatalogue(*pg);
    QSqlDatabase db = pos->connection();
    ASSERT_TRUE(beginAtLocalTime(db, ShopTime));
    const QueryResult result = run(db, Tz4ArchItemClassListSql);
    db.rollback();

    EXPECT_EQ(result.columns, QString("id|pid|code|name|delflg").split(QLatin1Char('|')));
    // In order of parent, then id. Deleted classes 4 and 13 and class 22
    // without items are listed; 5 (only an unpriced item), 6 (only items
    // that are not sellable) and their small classes are not.
    const QStringList expected = {
        "1|0|01|热菜|0",    "2|0|02|饮品|0",      "3|0|03|主食|0",    "4|0|04|停用菜品|1",
        "11|1|0101|川菜|0", "12|1|0102|本帮菜|0", "13|1|0103|京菜|1", "21|2|0201|冷饮|0",
        "22|2|0202|热饮|0", "31|3|0301|米饭|0",   "32|3|0302|点心|0", "41|4|0401|老菜|0",
    };
    EXPECT_EQ(result.rows, expected);
}

TEST(Tz4SelectArchItemSql, PlanLimitsFollowTheShopsLocalTime) {
    QUENBY_NEED_PG(pg);
    const auto pos = smallCatalogue(*pg);
    QSqlDatabase db = pos->connection();

    // 牛腩饭 is priced only in the lunch shift, 蛋挞 only in the window 12:34
    // to 12:34; 柠檬茶 only by plans that should not be active at 12:34, its
    // price naming the plan that is.
    struct Case {
        QTime time;
        QStringList rows; // itemName|price
    };
    const Case cases[] = {
        {QTime(12, 34), {"牛腩饭|25.00", "蛋挞|6.00"}},
        // a window's end minute holds up to its 59th second (plan 10 ends 12:33)
        {QTime(12, 33), {"牛腩饭|25.00", "柠檬茶|10.00"}},
        // plan 11 begins at 12:35
        {QTime(12, 35), {"牛腩饭|25.00", "柠檬茶|11.00"}},
        {QTime(10, 29), {}},
        // the dinner shift; plan 12's window 22:00 to 02:00 crosses midnight and never holds
        {QTime(23, 30), {"柠檬茶|5.00"}},
        {QTime(1, 0), {}},
    };
    const QSet<QString> watched = {"5000001009", "5000001011", "5000001012"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        ASSERT_TRUE(beginAtLocalTime(db, c.time));
        const QueryResult result = run(db, Tz4ArchItemListSql);
        db.rollback();
        QStringList rows;
        for (const QString& row : result.rows) {
            const QStringList values = row.split(QLatin1Char('|'));
            if (watched.contains(values[0])) {
                rows << values[5] + QLatin1Char('|') + values[16];
            }
        }
        EXPECT_EQ(sorted(rows), sorted(c.rows));
    }
}

TEST(Tz4SelectArchItemSql, EmptyDatabaseGivesNoRows) {
    QUENBY_NEED_PG(pg);
    PosDatabase pos(*pg);
    pos.load(QStringLiteral("schema.sql"));
    QSqlDatabase db = pos.connection();

    const QueryResult items = run(db, Tz4ArchItemListSql);
    EXPECT_EQ(items.columns.size(), 18);
    EXPECT_TRUE(items.rows.isEmpty()) << items.rows.join(QLatin1Char('\n')).toStdString();
    const QueryResult classes = run(db, Tz4ArchItemClassListSql);
    EXPECT_EQ(classes.columns.size(), 5);
    EXPECT_TRUE(classes.rows.isEmpty()) << classes.rows.join(QLatin1Char('\n')).toStdString();
}

TEST(Tz4SelectArchItemSql, GeneratedCatalogueGivesPlausibleLists) {
    QUENBY_NEED_PG(pg);
    PosDatabase pos(*pg);
    const int items = 1000;
    ASSERT_NO_FATAL_FAILURE(pos.generate(items));
    QSqlDatabase db = pos.connection();

    const QueryResult itemList = run(db, Tz4ArchItemListSql);
    QSet<QString> ids;
    int sized = 0;
    for (const QString& row : itemList.rows) {
        const QStringList values = row.split(QLatin1Char('|'));
        ids.insert(values[0]);
        if (values[5] == QLatin1Char('(') + values[7] + QLatin1Char(')') + values[1]) {
            ++sized;
        }
        EXPECT_NE(values[10], QLatin1String("NULL")) << row.toStdString(); // pinyin
        EXPECT_EQ(values[9].size(), 13) << row.toStdString();              // EAN-13
    }
    // A few items are disabled, deleted or not priced; sizes and the member
    // plan add rows.
    EXPECT_GE(ids.size(), items * 9 / 10);
    EXPECT_LE(ids.size(), items);
    EXPECT_GT(itemList.rows.size(), ids.size());
    EXPECT_LE(itemList.rows.size(), items * 3 / 2);
    EXPECT_GT(sized, items / 10);

    const QueryResult classList = run(db, Tz4ArchItemClassListSql);
    EXPECT_GE(classList.rows.size(), 300);
    QSet<QString> bigClasses;
    for (const QString& row : classList.rows) {
        const QStringList values = row.split(QLatin1Char('|'));
        if (values[1] == QLatin1String("0")) {
            bigClasses.insert(values[0]);
        } else {
            EXPECT_TRUE(bigClasses.contains(values[1])) << row.toStdString();
        }
    }
    EXPECT_GE(bigClasses.size(), 30);
}
