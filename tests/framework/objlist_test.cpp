#include "messageof.h"
#include "testobjects.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using testsupport::messageOf;

namespace {

// Records the values of the items as they are freed.
std::vector<int> freed;

class TTracked : public TNested {
public:
    ~TTracked() override { freed.push_back(FValue); }
    FW_OBJECT(TTracked, TNested)
};

using List = TObjList<TNested>;

TTracked* item(int value) {
    auto made = TTracked::Create();
    made->FValue = value;
    return made.release();
}

std::unique_ptr<List> listOf(std::initializer_list<int> values, bool owns = true) {
    auto list = std::make_unique<List>(owns);
    for (int value : values) {
        list->Add(item(value));
    }
    return list;
}

// The values of the active list.
std::vector<int> values(const List& list) {
    std::vector<int> result;
    for (int i = 0; i < list.Count(); ++i) {
        result.push_back(list.Items(i)->FValue);
    }
    return result;
}

const TFilterFunc<TNested> odd = [](TNested* n) {
    return n->FValue % 2 != 0;
};
const TComparison<TNested> ascending = [](TNested* a, TNested* b) {
    return a->FValue - b->FValue;
};

class ObjList : public ::testing::Test {
protected:
    void SetUp() override { freed.clear(); }
};

} // namespace

TEST_F(ObjList, IndexChecks) {
    List empty(true);
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(messageOf([&] { empty.Items(0); }), QStringLiteral("Index[0]大于上标[-1]"));
    EXPECT_EQ(messageOf([&] { empty.Items(-1); }), QStringLiteral("Index[-1]小于下标"));
    EXPECT_EQ(empty.ToJsonString(0), QStringLiteral("[]"));

    auto list = listOf({1, 2, 3});
    EXPECT_EQ(messageOf([&] { list->Delete(3); }), QStringLiteral("Index[3]大于上标[2]"));
    EXPECT_EQ(messageOf([&] { list->Insert(4, nullptr); }),
              QStringLiteral("Argument out of range"));
    EXPECT_EQ(messageOf([&] { list->Exchange(0, 5); }), QStringLiteral("Index[5]大于上标[2]"));
    EXPECT_EQ(messageOf([&] { list->SetItem(0, nullptr); }),
              QStringLiteral("Cannot assign a nil to a TTracked"));
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(freed.empty());
}

TEST_F(ObjList, OwnershipOfItems) {
    auto list = listOf({1, 2, 3, 4});

    // Delete frees the item, the later ones move up.
    list->Delete(1);
    EXPECT_EQ(freed, std::vector<int>{2});
    EXPECT_EQ(values(*list), (std::vector<int>{1, 3, 4}));

    // Remove hands the item back unfreed.
    TNested* third = list->Items(1);
    EXPECT_EQ(list->Remove(third), 1);
    EXPECT_EQ(list->Remove(third), -1);
    EXPECT_EQ(freed, std::vector<int>{2});
    delete third;

    // Clear frees from the last entry to the first.
    list->Add(item(5));
    list->Add(item(6));
    freed.clear();
    list->Clear();
    EXPECT_EQ(freed, (std::vector<int>{6, 5, 4, 1}));
    EXPECT_EQ(list->Count(), 0);

    // Handing items back without freeing them.
    list->Add(item(7));
    TNested* seventh = list->Items(0);
    list->ClearWithoutOwnObjects();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(freed, (std::vector<int>{6, 5, 4, 1}));
    delete seventh;

    // A list that does not own its items never frees them.
    auto owner = listOf({8, 9});
    {
        List borrowed(false);
        borrowed.Add(owner->Items(0));
        borrowed.Add(owner->Items(1));
        borrowed.Delete(0);
        borrowed.Clear();
    }
    EXPECT_EQ(owner->Count(), 2);
    freed.clear();
    owner.reset();
    EXPECT_EQ(freed, (std::vector<int>{9, 8}));
}

TEST_F(ObjList, ItemsAndIdentity) {
    auto list = listOf({1, 2});
    TNested* first = list->Items(0);
    TNested value;
    value.FValue = 10;
    value.FText = QStringLiteral("十");
    list->SetItem(0, &value);
    EXPECT_EQ(list->Items(0), first); // the same object, with Value's fields
    EXPECT_EQ(first->FValue, 10);
    EXPECT_EQ(first->FText, QStringLiteral("十"));
    EXPECT_EQ(list->IndexOf(&value), -1); // equal fields, another object
    EXPECT_EQ(list->IndexOf(first), 0);

    list->Insert(0, item(0));
    list->Exchange(0, 2);
    EXPECT_EQ(values(*list), (std::vector<int>{2, 10, 0}));
}

TEST_F(ObjList, FilterIsASnapshot) {
    auto list = listOf({1, 2, 3, 4, 5});

    // Without a function every item is shown; items added later are not
    // until the next Filter, and Add tells the position in the whole list.
    list->Filter(nullptr);
    EXPECT_EQ(list->Count(), 5);
    EXPECT_EQ(list->Add(item(6)), 5);
    EXPECT_EQ(list->Count(), 5);

    list->Filter(odd);
    EXPECT_EQ(values(*list), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(list->Add(item(7)), 6);
    EXPECT_EQ(list->Count(), 3);

    // Remove works on the whole list; the view still shows the item.
    TNested* three = list->Items(1);
    EXPECT_EQ(list->Remove(three), 2);
    EXPECT_EQ(list->IndexOf(three), 1);
    list->ClearFilter();
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 4, 5, 6, 7}));
    delete three;
    freed.clear();

    // A filter that keeps nothing shows nothing; the whole list stays.
    list->Filter([](TNested*) { return false; });
    EXPECT_EQ(list->Count(), 0);
    list->ClearFilter();
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 4, 5, 6, 7}));

    // Sort, Exchange and ToJson work on the view only.
    list->Filter([](TNested* n) { return n->FValue > 3; });
    list->Sort([](TNested* a, TNested* b) { return b->FValue - a->FValue; });
    EXPECT_EQ(values(*list), (std::vector<int>{7, 6, 5, 4}));
    list->Exchange(0, 3);
    EXPECT_EQ(values(*list), (std::vector<int>{4, 6, 5, 7}));
    EXPECT_EQ(list->ToJsonString(0),
              QStringLiteral(R"([{"value":4,"text":"","rate":0},{"value":6,"text":"","rate":0},)"
                             R"({"value":5,"text":"","rate":0},{"value":7,"text":"","rate":0}])"));

    // Delete while filtered takes the view's entry out of both lists.
    list->Delete(0);
    EXPECT_EQ(freed, std::vector<int>{4});
    EXPECT_EQ(values(*list), (std::vector<int>{6, 5, 7}));
    list->ClearFilter();
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 5, 6, 7}));

    // An item that Remove handed back is the caller's: Delete through the
    // view takes it out of the view and leaves it alone.
    list->Filter(odd);
    TNested* five = list->Items(1);
    EXPECT_EQ(list->Remove(five), 2);
    list->Delete(1);
    EXPECT_EQ(freed, std::vector<int>{4});
    EXPECT_EQ(values(*list), (std::vector<int>{1, 7}));
    delete five;
    list->ClearFilter();
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 6, 7}));
}

TEST_F(ObjList, FilterWithComparisonShowsTheFirstRun) {
    auto list = listOf({5, 2, 3, 1, 4});
    list->Filter([](TNested* n) { return n->FValue != 3; }); // a filter in force before
    list->Filter(odd, ascending);
    EXPECT_EQ(values(*list), std::vector<int>{1}); // 3 and 5 are not adjacent to 1
    list->ClearFilter();
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 3, 4, 5})); // the whole list stays sorted

    list->Filter([](TNested* n) { return n->FValue >= 2 && n->FValue <= 4; },
                 [](TNested* a, TNested* b) { return b->FValue - a->FValue; });
    EXPECT_EQ(values(*list), (std::vector<int>{4, 3, 2}));
    list->Filter(nullptr, ascending);
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ObjList, FilterBy) {
    auto list = listOf({1, 2, 3, 4, 5});
    list->Filter([](TNested* n) { return n->FValue > 1; });
    {
        const auto found = list->FilterBy(odd);
        EXPECT_EQ(values(*found), (std::vector<int>{3, 5}));
        EXPECT_EQ(found->Items(0), list->Items(1));
    }
    EXPECT_TRUE(freed.empty()); // the result frees none of the items

    // The comparison form sorts this list's view, then takes the first run.
    const auto run = list->FilterBy([](TNested* n) { return n->FValue >= 4; },
                                    [](TNested* a, TNested* b) { return b->FValue - a->FValue; });
    EXPECT_EQ(values(*run), (std::vector<int>{5, 4}));
    EXPECT_EQ(values(*list), (std::vector<int>{5, 4, 3, 2}));
    list->ClearFilter();
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ObjList, FailuresInFiltersAndComparisons) {
    auto list = listOf({1, 2, 3});
    const TFilterFunc<TNested> failing = [](TNested* n) -> bool {
        if (n->FValue == 2) {
            throw plat::Exception(QStringLiteral("坏的过滤"));
        }
        return true;
    };
    list->Filter(odd);
    EXPECT_EQ(messageOf([&] { list->Filter(failing); }), QStringLiteral("列表过滤失败[坏的过滤]"));
    EXPECT_EQ(list->Count(), 3); // no filter in force
    EXPECT_EQ(messageOf([&] { list->Filter(failing, ascending); }),
              QStringLiteral("列表过滤失败[坏的过滤]"));
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(messageOf([&] { list->FilterBy(failing); }),
              QStringLiteral("列表过滤失败[坏的过滤]"));

    // A function that takes items out of the list under the walk.
    TNested* last = list->Items(2);
    EXPECT_EQ(messageOf([&] {
                  list->Filter([&](TNested* n) {
                      if (n->FValue == 1) {
                          list->Remove(last);
                      }
                      return true;
                  });
              }),
              QStringLiteral("列表过滤失败[Argument out of range]"));
    EXPECT_EQ(list->Count(), 2);
    delete last;

    // A failing comparison passes out unchanged and leaves every entry in place.
    list->Filter(nullptr);
    list->Add(item(9));
    const TComparison<TNested> badOrder = [](TNested*, TNested*) -> int {
        throw plat::Exception(QStringLiteral("坏的比较"));
    };
    EXPECT_EQ(messageOf([&] { list->Filter(odd, badOrder); }), QStringLiteral("坏的比较"));
    EXPECT_EQ(list->Count(), 2); // the earlier filter is still in force
    EXPECT_EQ(messageOf([&] { list->FilterBy(odd, badOrder); }), QStringLiteral("坏的比较"));
    list->ClearFilter();
    EXPECT_EQ(messageOf([&] { list->Sort(badOrder); }), QStringLiteral("坏的比较"));
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 9}));
}

// A comparison that answers at random may give any order, but of the same
// items, each once, and reads nothing outside the list.
TEST_F(ObjList, InconsistentComparisonKeepsEveryItemOnce) {
    std::mt19937 random(17);
    const TComparison<TNested> erratic = [&](TNested*, TNested*) {
        return static_cast<int>(random() % 3) - 1;
    };
    struct Case {
        const char* name;
        std::function<std::vector<int>(List&)> sorted;
    };
    const Case cases[] = {
        {"Sort",
         [&](List& list) {
             list.Sort(erratic);
             return values(list);
         }},
        {"Filter",
         [&](List& list) {
             list.Filter(nullptr, erratic);
             return values(list);
         }},
        {"FilterBy",
         [&](List& list) {
             return values(*list.FilterBy(nullptr, erratic));
         }},
    };
    for (const Case& c : cases) {
        for (int size = 2; size <= 70; ++size) {
            std::vector<int> expected(size);
            std::iota(expected.begin(), expected.end(), 0);
            auto list = std::make_unique<List>(true);
            for (int value : expected) {
                list->Add(item(value));
            }
            std::vector<int> got = c.sorted(*list);
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, expected) << c.name << " " << size;
        }
    }
}

TEST_F(ObjList, AssignTo) {
    class TDetail : public TTracked {
    public:
        QString FNote;
        FW_OBJECT(TDetail, TTracked, FW_FIELD(FNote))
    };
    auto source = listOf({1, 2, 3});
    auto detail = TDetail::Create();
    detail->FValue = 4;
    detail->FNote = QStringLiteral("细");
    source->Add(detail.release());

    // An owning destination gets copies of the same classes; what it held
    // before is freed.
    auto copies = listOf({9});
    copies->Assign(source.get());
    EXPECT_EQ(freed, std::vector<int>{9});
    ASSERT_EQ(values(*copies), (std::vector<int>{1, 2, 3, 4}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(copies->Items(i), source->Items(i));
        EXPECT_EQ(copies->Items(i)->ClassName(), source->Items(i)->ClassName());
    }
    EXPECT_EQ(static_cast<TDetail*>(copies->Items(3))->FNote, QStringLiteral("细"));

    // A destination that does not own its items shares them; from a
    // filtered list only the view's items.
    List shared(false);
    source->Filter(odd);
    shared.Assign(source.get());
    EXPECT_EQ(values(shared), (std::vector<int>{1, 3}));
    EXPECT_EQ(shared.Items(1), source->Items(1));
    List again(false);
    again.Assign(&shared);
    EXPECT_EQ(again.Items(0), shared.Items(0));

    TNested plain;
    EXPECT_EQ(messageOf([&] { plain.Assign(source.get()); }),
              QStringLiteral("Cannot assign a TObjList<TNested> to a TNested"));
}

TEST_F(ObjList, Json) {
    auto list = listOf({1});
    list->Filter([](TNested*) { return false; });
    list->FromJsonString(QStringLiteral(R"([{"value":2,"text":"二"},{"value":3,"rate":0.5}])"), 0);
    EXPECT_EQ(list->Count(), 3); // appended, and the filter is gone
    EXPECT_EQ(list->Items(1)->ClassName(), QStringLiteral("TNested"));
    EXPECT_EQ(list->ToJsonString(0),
              QStringLiteral(R"([{"value":1,"text":"","rate":0},{"value":2,"text":"二","rate":0},)"
                             R"({"value":3,"text":"","rate":0.5}])"));

    // A failing element: the items read before it stay, the filter state too.
    list->Filter(odd);
    EXPECT_EQ(
        messageOf(
            [&] { list->FromJsonString(QStringLiteral(R"([{"value":5},{"value":"x"}])"), 0); }),
        QStringLiteral("转换为JSON对象失败[MapName[value], V[x], E[Invalid class typecast]]"));
    EXPECT_EQ(values(*list), (std::vector<int>{1, 3}));
    list->ClearFilter();
    EXPECT_EQ(values(*list), (std::vector<int>{1, 2, 3, 5}));

    // An item that cannot be written makes the list's own exception class.
    list->Items(0)->FRate = std::numeric_limits<long double>::quiet_NaN();
    try {
        list->ToJson(0);
        ADD_FAILURE() << "no error";
    } catch (const EFWObjException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("ToJson失败[转换为JSON对象失败[NaN/+∞/-∞不受JSON规范支持。]]"));
    }
}
