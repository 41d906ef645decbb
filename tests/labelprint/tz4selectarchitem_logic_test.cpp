// The catalogue unit: both lists loaded through the main thread's database
// object from point-of-sale databases on the test server (the small
// catalogue of tests/fixtures/pos/small.sql, an empty one, a generated one),
// and the item filter on lists made here.
#include "labelprint/tz4selectarchitem_logic.h"
#include "posdatabase.h"

#include "framework/app.h"
#include "platform/threadid.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The small catalogue's time rules are laid out around this local time.
const QTime ShopTime(12, 34);

QString itemRow(const TTz4ArchItem& AItem) {
    return QStringList{QString::number(AItem.RealItemId()),
                       AItem.ItemCode(),
                       AItem.ItemEngName(),
                       AItem.ItemOthName(),
                       AItem.ItemName(),
                       QString::number(AItem.ItemSizeId()),
                       AItem.SizeName(),
                       AItem.Barcode(),
                       AItem.PinYin(),
                       AItem.ItemUnit(),
                       QString::number(AItem.BigClassId()),
                       QString::number(AItem.SmallClassId()),
                       AItem.Price().toString(),
                       AItem.SalePrice().toString()}
        .join(QLatin1Char('|'));
}

QStringList itemRows(const TObjList<TTz4ArchItem>& AList) {
    QStringList rows;
    for (int i = 0; i < AList.Count(); ++i) {
        rows << itemRow(*AList.Items(i));
    }
    return rows;
}

// The item query has no order: compare its rows sorted.
QStringList sorted(QStringList rows) {
    rows.sort();
    return rows;
}

// A point-of-sale database of its own, with the main thread's database
// object connected to it as the program connects it (after configuring the
// main thread's log, which the database object writes to).
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppMgr()->InitMainThreadLog(m_logDir.path() + QLatin1Char('/'), QStringLiteral("Main"), 6,
                                    0);
    }
    void Open(const testsupport::PgServer& AServer, std::initializer_list<const char*> AFixtures) {
        m_pos.emplace(AServer);
        for (const char* fixture : AFixtures) {
            m_pos->load(QString::fromLatin1(fixture));
        }
        m_dbo = AppMgr()->ConnectMainThreadDbo<TDbo_PG>(m_pos->connectionInfo(), QString());
    }
    void Generate(const testsupport::PgServer& AServer, int AItems) {
        m_pos.emplace(AServer);
        m_pos->generate(AItems);
        m_dbo = AppMgr()->ConnectMainThreadDbo<TDbo_PG>(m_pos->connectionInfo(), QString());
    }
    // The database goes with its connections; the object is left unconnected.
    void TearDown() override {
        if (m_dbo) {
            m_dbo->DisconnectSvr();
        }
    }

    QTemporaryDir m_logDir;
    std::optional<PosDatabase> m_pos;
    TDbo_PG* m_dbo = nullptr;
};

} // namespace

TEST_F(CatalogueTest, ItemListHoldsEachSellableItemPerSizePlanLineAndBarcode) {
    QUENBY_NEED_PG(pg);
    Open(*pg, {"schema.sql", "small.sql"});
    beginAtLocalTime(*m_dbo, ShopTime);
    const auto items = Logic_Tz4SelectArchItem_GetArchItemList();
    m_dbo->RollbackTransaction();

    // realItemId|itemCode|englishName|otherName|itemName|itemSizeId|sizeName|barcode|
    // pinyin|unitName|bigClassId|smallClassId|price|salePrice
    const QStringList expected = {
        // no size; a barcode row under size -1 is not the item's
        "5000001001|RC001|Kung Pao Chicken|宫爆鸡丁|宫保鸡丁|-1||6901234500011|GBJD|份|1|11|30|32",
        // 大: two plans times two barcodes, separate objects of one item;
        // 小: a NULL plan price and only a deleted size barcode
        "5000001002|YP001|Cola||(大)可乐|1|大|6901234501018|kl|瓶|2|21|7.5|8",
        "5000001002|YP001|Cola||(大)可乐|1|大|6901234501018|kl|瓶|2|21|7|8",
        "5000001002|YP001|Cola||(大)可乐|1|大|6901234501025|kl|瓶|2|21|7.5|8",
        "5000001002|YP001|Cola||(大)可乐|1|大|6901234501025|kl|瓶|2|21|7|8",
        "5000001002|YP001|Cola||(小)可乐|3|小|6901234500028|kl|瓶|2|21|6|5",
        // a deleted size row: no size, the item's own sale price
        "5000001003|RC002|Braised Pork Belly|本帮红烧肉|红烧肉|-1||6901234500035|HSR|份|1|12|40|42",
        // size names deleted or another head office's: no size name, yet the
        // size's price and barcode
        "5000001004|RC003|Fish with Pickled Cabbage||酸菜鱼|-1||6901234501049|SCY|份|1|11|48|50",
        "5000001004|RC003|Fish with Pickled Cabbage||酸菜鱼|-1||6901234500042|SCY|份|1|11|58|60",
        // the placeholder size -1: plain name, but its size name and barcode
        "5000001005|ZS001|Yangzhou Fried Rice||扬州炒饭|-1|默认|6901234501056|YZCF|份|3|31|16|18",
        // no unit, no English or other name, a big class without a class row
        "5000001006|HX001|||时价海鲜|-1||6901234500066|SJHX||99|991|88|98",
        "5000001007|LC001|Pickles||老坛泡菜|-1||6901234500073|LTPC|例|4|41|11|12",
        // priced only by the plans limited to every week, the lunch shift, a
        // day range and the window 12:34 to 12:34
        "5000001008|YP002|Fresh Orange Juice||鲜榨橙汁|-1||6901234500080|XZCZ|杯|2|21|15|18",
        "5000001009|ZS002|Beef Brisket Rice||牛腩饭|-1||6901234500097|NNF|份|3|31|25|28",
        "5000001010|RC004|Peking Duck|烤鸭|北京烤鸭|-1||6901234500103|BJKY|只|1|13|128|138",
        "5000001011|ZS003|Egg Tart||蛋挞|-1||6901234500110|DT|份|3|32|6|8",
    };
    EXPECT_EQ(sorted(itemRows(*items)), sorted(expected));
}

TEST_F(CatalogueTest, ClassListHoldsUsedBigClassesWithAllTheirSmallClasses) {
    QUENBY_NEED_PG(pg);
    Open(*pg, {"schema.sql", "small.sql"});
    beginAtLocalTime(*m_dbo, ShopTime);
    const auto classes = Logic_Tz4SelectArchItem_GetArchItemClassList();
    m_dbo->RollbackTransaction();

    QStringList rows;
    for (int i = 0; i < classes->Count(); ++i) {
        const TTz4ArchItemClass* c = classes->Items(i);
        rows << QStringLiteral("%1|%2|%3|%4").arg(c->Id()).arg(c->PId()).arg(c->Code(), c->Name());
    }
    // In order of parent, then id. Deleted classes 4 and 13 and class 22
    // without items are listed; 5 (only an unpriced item), 6 (only items
    // that are not sellable) and their small classes are not.
    const QStringList expected = {
        "1|0|01|热菜",    "2|0|02|饮品",      "3|0|03|主食",    "4|0|04|停用菜品",
        "11|1|0101|川菜", "12|1|0102|本帮菜", "13|1|0103|京菜", "21|2|0201|冷饮",
        "22|2|0202|热饮", "31|3|0301|米饭",   "32|3|0302|点心", "41|4|0401|老菜",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(CatalogueTest, PlanLimitsFollowTheShopsLocalTime) {
    QUENBY_NEED_PG(pg);
    Open(*pg, {"schema.sql", "small.sql"});

    // 牛腩饭 is priced only in the lunch shift, 蛋挞 only in the window 12:34
    // to 12:34; 柠檬茶 only by plans that should not be active at 12:34, its
    // price naming the plan that is.
    struct Case {
        QTime time;
        QStringList rows; // itemName|price
    };
    const Case cases[] = {
        {QTime(12, 34), {"牛腩饭|25", "蛋挞|6"}},
        // a window's end minute holds up to its 59th second (plan 10 ends 12:33)
        {QTime(12, 33), {"牛腩饭|25", "柠檬茶|10"}},
        // plan 11 begins at 12:35
        {QTime(12, 35), {"牛腩饭|25", "柠檬茶|11"}},
        {QTime(10, 29), {}},
        // the dinner shift; plan 12's window 22:00 to 02:00 crosses midnight and never holds
        {QTime(23, 30), {"柠檬茶|5"}},
        {QTime(1, 0), {}},
    };
    const QSet<int64_t> watched = {5000001009, 5000001011, 5000001012};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        beginAtLocalTime(*m_dbo, c.time);
        const auto items = Logic_Tz4SelectArchItem_GetArchItemList();
        m_dbo->RollbackTransaction();
        QStringList rows;
        for (int i = 0; i < items->Count(); ++i) {
            const TTz4ArchItem* item = items->Items(i);
            if (watched.contains(item->RealItemId())) {
                rows << item->ItemName() + QLatin1Char('|') + item->Price().toString();
            }
        }
        EXPECT_EQ(sorted(rows), sorted(c.rows));
    }
}

TEST_F(CatalogueTest, EmptyDatabaseGivesEmptyLists) {
    QUENBY_NEED_PG(pg);
    Open(*pg, {"schema.sql"});
    const auto items = Logic_Tz4SelectArchItem_GetArchItemList();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Count(), 0);
    const auto classes = Logic_Tz4SelectArchItem_GetArchItemClassList();
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->Count(), 0);
}

TEST_F(CatalogueTest, FailingQueryRaisesTheDatabaseLayersMessage) {
    QUENBY_NEED_PG(pg);
    Open(*pg, {}); // no point-of-sale tables at all
    const std::function<void()> loads[] = {
        [] { Logic_Tz4SelectArchItem_GetArchItemList(); },
        [] { Logic_Tz4SelectArchItem_GetArchItemClassList(); },
    };
    for (const auto& load : loads) {
        try {
            load();
            ADD_FAILURE() << "no exception";
        } catch (const EFWDboException& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("执行InternalExecSql失败[")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("v_arch_item_all")))
                << e.message().toStdString();
        }
    }
}

TEST_F(CatalogueTest, GeneratedCatalogueGivesPlausibleLists) {
    QUENBY_NEED_PG(pg);
    const int generated = 1000;
    ASSERT_NO_FATAL_FAILURE(Generate(*pg, generated));

    const auto items = Logic_Tz4SelectArchItem_GetArchItemList();
    QSet<int64_t> ids;
    int sized = 0;
    for (int i = 0; i < items->Count(); ++i) {
        const TTz4ArchItem* item = items->Items(i);
        ids.insert(item->RealItemId());
        if (!item->SizeName().isEmpty() &&
            item->ItemName().startsWith(QLatin1Char('(') + item->SizeName() + QLatin1Char(')'))) {
            ++sized;
        }
        EXPECT_FALSE(item->PinYin().isEmpty()) << itemRow(*item).toStdString();
        EXPECT_EQ(item->Barcode().size(), 13) << itemRow(*item).toStdString(); // EAN-13
    }
    // A few items are disabled, deleted or not priced; sizes and the member
    // plan add rows.
    EXPECT_GE(ids.size(), generated * 9 / 10);
    EXPECT_LE(ids.size(), generated);
    EXPECT_GT(items->Count(), ids.size());
    EXPECT_LE(items->Count(), generated * 3 / 2);
    EXPECT_GT(sized, generated / 10);

    const auto classes = Logic_Tz4SelectArchItem_GetArchItemClassList();
    EXPECT_GE(classes->Count(), 300);
    QSet<int64_t> bigClasses;
    for (int i = 0; i < classes->Count(); ++i) {
        const TTz4ArchItemClass* c = classes->Items(i);
        if (c->PId() == 0) {
            bigClasses.insert(c->Id());
        } else {
            EXPECT_TRUE(bigClasses.contains(c->PId())) << c->Id();
        }
    }
    EXPECT_GE(bigClasses.size(), 30);
}

namespace {

struct SaleItem {
    const char* code;
    const char* name;
    const char* pinyin;
    int64_t bigClassId;
    int64_t smallClassId;
};

// A catalogue for the filter, in list order; the cases name items by code.
const SaleItem FilterItems[] = {
    {"xaby", "宫保鸡丁", "GBJD", 1, 11},
    {"XABY", "可乐", "kABc", 1, 12},
    {"XABY2", "红烧肉", "KABC", 2, 21},
    {"XABY3", "ab饭", "NF", 2, 21},
    {"XABY4", "鸡", "JI", 1, 11},
    {"kab", "蛋挞", "DT", 3, 31},
    {"C006", "鱼", "kab", 3, 32},
    // a big class id that agrees with 5 in its low 32 bits
    {"C007", "柠檬茶", "SS", (int64_t(1) << 32) + 5, 51},
    {"C008", "汤", "É", 5, 52},
};

std::unique_ptr<TObjList<TTz4ArchItem>> filterCatalogue() {
    auto list = std::make_unique<TObjList<TTz4ArchItem>>(true);
    for (const SaleItem& saleItem : FilterItems) {
        auto item = TTz4ArchItem::Create();
        item->FItemCode = QString::fromUtf8(saleItem.code);
        item->FItemName = QString::fromUtf8(saleItem.name);
        item->FPinYin = QString::fromUtf8(saleItem.pinyin);
        item->FBigClassId = saleItem.bigClassId;
        item->FSmallClassId = saleItem.smallClassId;
        list->Add(item.release());
    }
    return list;
}

TTz4ArchItem* byCode(const TObjList<TTz4ArchItem>& AList, const QString& ACode) {
    for (int i = 0; i < AList.Count(); ++i) {
        if (AList.Items(i)->ItemCode() == ACode) {
            return AList.Items(i);
        }
    }
    return nullptr;
}

QStringList codes(const TObjList<TTz4ArchItem>& AList) {
    QStringList result;
    for (int i = 0; i < AList.Count(); ++i) {
        result << AList.Items(i)->ItemCode();
    }
    return result;
}

} // namespace

TEST(Tz4SelectArchItemFilter, KeepsClassTextAndUnchosenItemsInListOrder) {
    struct Case {
        int type;
        int64_t classId;
        const char* text;
        QStringList chosen;
        QStringList expected;
    };
    const QStringList all = {"xaby", "XABY", "XABY2", "XABY3", "XABY4",
                             "kab",  "C006", "C007",  "C008"};
    const Case cases[] = {
        {0, 0, "", {}, all},
        // code, else name, else the phonetic key with a-z upper-cased
        {0, 0, "ab", {}, {"xaby", "XABY", "XABY2", "XABY3", "kab", "C006"}},
        {0, 0, "Ab", {}, {"XABY", "XABY2", "C006"}},
        {0, 0, "ss", {}, {"C007"}},
        // only a-z are upper-cased: ß is not SS, é is not É
        {0, 0, "ß", {}, {}},
        {0, 0, "é", {}, {}},
        {0, 0, "鸡", {}, {"xaby", "XABY4"}},
        {1, 1, "", {}, {"xaby", "XABY", "XABY4"}},
        {2, 21, "ab", {}, {"XABY2", "XABY3"}},
        {1, 5, "", {}, {"C008"}},
        {2, 11, "Ab", {}, {}},
        {1, 999, "", {}, {}},
        // chosen items are out whatever the text
        {0, 0, "", {"XABY", "C008"}, {"xaby", "XABY2", "XABY3", "XABY4", "kab", "C006", "C007"}},
        {0, 0, "ab", {"xaby"}, {"XABY", "XABY2", "XABY3", "kab", "C006"}},
        {1, 2, "ab", {"XABY2", "XABY3"}, {}},
    };
    const auto list = filterCatalogue();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.classId << " \"" << c.text << "\"");
        TObjList<TTz4ArchItem> chosen(false);
        list->ClearFilter();
        for (const QString& code : c.chosen) {
            chosen.Add(byCode(*list, code));
        }
        Logic_Tz4SelectArchItem_FilterArchByClassId(c.type, *list, chosen, c.classId,
                                                    QString::fromUtf8(c.text));
        EXPECT_EQ(codes(*list), c.expected);
    }
}

TEST(Tz4SelectArchItemFilter, ChosenItemsAreTheVeryObjectsNotEqualCopies) {
    const auto list = filterCatalogue();
    // A copy with every field equal to the first item is not that item.
    auto copy = TTz4ArchItem::Create();
    copy->Assign(list->Items(0));
    TObjList<TTz4ArchItem> chosen(false);
    chosen.Add(copy.get());
    chosen.Add(list->Items(1));
    Logic_Tz4SelectArchItem_FilterArchByClassId(1, *list, chosen, 1, QString());
    EXPECT_EQ(codes(*list), QStringList({"xaby", "XABY4"}));
}

TEST(Tz4SelectArchItemFilter, EachCallStartsFromTheWholeListAndOtherTypesChangeNothing) {
    const auto list = filterCatalogue();
    const TObjList<TTz4ArchItem> chosen(false);
    Logic_Tz4SelectArchItem_FilterArchByClassId(2, *list, chosen, 21, QString());
    ASSERT_EQ(codes(*list), QStringList({"XABY2", "XABY3"}));
    for (int type : {-1, 3}) {
        Logic_Tz4SelectArchItem_FilterArchByClassId(type, *list, chosen, 0, QString());
        EXPECT_EQ(codes(*list), QStringList({"XABY2", "XABY3"})) << type;
    }
    Logic_Tz4SelectArchItem_FilterArchByClassId(1, *list, chosen, 3, QString());
    EXPECT_EQ(codes(*list), QStringList({"kab", "C006"}));
}

namespace {

// The filter catalogue in a list that keeps search keys.
std::unique_ptr<TTz4ArchItemList> keyedCatalogue() {
    auto plain = filterCatalogue();
    auto list = std::make_unique<TTz4ArchItemList>(true);
    for (int i = 0; i < plain->Count(); ++i) {
        list->Add(plain->Items(i));
    }
    plain->ClearWithoutOwnObjects();
    return list;
}

} // namespace

TEST(Tz4SelectArchItemFilter, SearchKeysGiveWhatThePlainListGives) {
    struct Call {
        int type;
        int64_t classId;
        const char* text;
    };
    const Call calls[] = {
        {0, 0, ""},
        {0, 0, "ab"},
        {0, 0, "Ab"},
        {0, 0, "AB"},
        {0, 0, "ss"},
        {0, 0, "é"},
        {0, 0, "鸡"},
        {0, 0, "Y2"},
        {0, 0, "乐"},
        {1, 1, "ab"},
        {2, 21, "ab"},
        {1, 5, ""},
        // matches never run across the border of two texts or two items:
        // code and name, name and phonetic key, name and next code,
        // phonetic key and next code, phonetic key and next phonetic key
        {0, 0, "y宫"},
        {0, 0, "丁G"},
        {0, 0, "丁g"},
        {0, 0, "丁X"},
        {0, 0, "DX"},
        {0, 0, "dx"},
        {0, 0, "dk"},
        {0, 0, "CXABY2"},
    };
    const auto plain = filterCatalogue();
    const auto keyed = keyedCatalogue();
    for (const Call& call : calls) {
        SCOPED_TRACE(testing::Message()
                     << call.type << " " << call.classId << " \"" << call.text << "\"");
        for (TObjList<TTz4ArchItem>* list : {static_cast<TObjList<TTz4ArchItem>*>(plain.get()),
                                             static_cast<TObjList<TTz4ArchItem>*>(keyed.get())}) {
            list->ClearFilter();
            TObjList<TTz4ArchItem> chosen(false);
            chosen.Add(byCode(*list, QStringLiteral("XABY2")));
            Logic_Tz4SelectArchItem_FilterArchByClassId(call.type, *list, chosen, call.classId,
                                                        QString::fromUtf8(call.text));
        }
        EXPECT_EQ(codes(*keyed), codes(*plain));
    }
}

TEST(Tz4SelectArchItemFilter, SearchKeysFollowItemsAddedRemovedAndReplaced) {
    const auto list = keyedCatalogue();
    const TObjList<TTz4ArchItem> chosen(false);
    const auto filterAb = [&] {
        Logic_Tz4SelectArchItem_FilterArchByClassId(0, *list, chosen, 0, QStringLiteral("ab"));
        return codes(*list);
    };
    ASSERT_EQ(filterAb(), QStringList({"xaby", "XABY", "XABY2", "XABY3", "kab", "C006"}));

    auto added = TTz4ArchItem::Create();
    added->FItemCode = QStringLiteral("N1");
    added->FPinYin = QStringLiteral("lab");
    list->Add(added.release());
    EXPECT_EQ(filterAb(), QStringList({"xaby", "XABY", "XABY2", "XABY3", "kab", "C006", "N1"}));

    // The same count again, with another object in the place of "kab".
    const std::unique_ptr<TTz4ArchItem> removed(byCode(*list, QStringLiteral("kab")));
    list->ClearFilter();
    const int place = list->Remove(removed.get());
    auto replacement = TTz4ArchItem::Create();
    replacement->FItemCode = QStringLiteral("K2");
    replacement->FItemName = QStringLiteral("ab");
    list->Insert(place, replacement.release());
    const QStringList expected = {"xaby", "XABY", "XABY2", "XABY3", "K2", "C006", "N1"};
    EXPECT_EQ(filterAb(), expected);
    EXPECT_EQ(filterAb(), expected);

    list->ClearFilter();
    const std::unique_ptr<TTz4ArchItem> last(list->Items(list->Count() - 1));
    list->Remove(last.get());
    EXPECT_EQ(filterAb(), QStringList({"xaby", "XABY", "XABY2", "XABY3", "K2", "C006"}));
}
