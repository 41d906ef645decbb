/*
 * Exercises the JSON document type end to end with gtest. Documents are made with JSONCreate or
 * the parsed helper, built with Add and SetValue, and read back through GetValue, ItemByIndex and
 * ToString, with results compared against exact compact text. The tests pin down how a node's kind
 * follows from its first write, and how stored values convert to each requested C++ type. They
 * also check that failed reads and refused writes leave state untouched, and who owns nodes that
 * are passed in or handed out. messageOf turns a thrown exception into its message so error paths
 * can be compared as strings.
 */
#include "framework/json.h"
#include "messageof.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using testsupport::messageOf;

namespace {

// The exact message that each of the seven refused NaN or infinity stores in
// NaNAndInfinityAreRefused must throw.
const QString kNaN = QStringLiteral("NaN/+∞/-∞不受JSON规范支持。");

// Builds a non-array document and loads the text into it; the parse result is not checked, so each
// test relies on its literal being valid JSON.
std::unique_ptr<TJSON> parsed(const QString& text) {
    auto json = JSONCreate(false);
    json->LoadFromString(text);
    return json;
}

// Short member names shared by several tests, so named Add, GetValue and SetValue calls use the
// same QString.
const QString a = QStringLiteral("a");
const QString b = QStringLiteral("b");

} // namespace

// JSONCreate(true) gives an empty array. JSONCreate(false) starts as jtUnknown and prints null
// until the first Add decides its kind: a named Add makes an object, and an unnamed Add of a
// document makes an array.
TEST(Json, NewDocuments) {
    const auto array = JSONCreate(true);
    EXPECT_EQ(array->ItemType(), jtArray);
    EXPECT_EQ(array->Count(), 0);
    EXPECT_EQ(array->ToString(), QStringLiteral("[]"));

    const auto node = JSONCreate(false);
    EXPECT_EQ(node->ItemType(), jtUnknown);
    EXPECT_EQ(node->ToString(), QStringLiteral("null"));
    node->Add(a, int32_t{1});
    EXPECT_EQ(node->ItemType(), jtObject);
    EXPECT_EQ(node->ToString(), QStringLiteral("{\"a\":1}"));

    const auto list = JSONCreate(false);
    list->Add(JSONCreate(true));
    EXPECT_EQ(list->ItemType(), jtArray);
    EXPECT_EQ(list->ToString(), QStringLiteral("[[]]"));
}

// Add never looks for an existing name, so duplicates are kept in order, and GetValue by name
// returns the first match: 1 here, not 2.
TEST(Json, AddAppendsWithoutLookingForNames) {
    const auto json = JSONCreate(false);
    json->Add(a, int32_t{1});
    json->Add(a, int32_t{2});
    EXPECT_EQ(json->Count(), 2);
    EXPECT_EQ(json->ToString(), QStringLiteral("{\"a\":1,\"a\":2}"));
    int32_t value = 0;
    EXPECT_TRUE(json->GetValue(a, value));
    EXPECT_EQ(value, 1);

    // In an array a named child is an element: its name is neither written
    // nor found.
    const auto array = JSONCreate(true);
    array->Add(a, QStringLiteral("x"));
    EXPECT_EQ(array->ToString(), QStringLiteral("[\"x\"]"));
    EXPECT_EQ(array->ItemByIndex(0)->ItemName(), a);
    QString text;
    EXPECT_FALSE(array->GetValue(a, text));
    // A name of the form "[n]" addresses a child by index, which still works in an array where
    // names are ignored.
    EXPECT_TRUE(array->GetValue(QStringLiteral("[0]"), text));
    EXPECT_EQ(text, QStringLiteral("x"));

    // Without a name the document becomes an array: members are dropped.
    const auto object = parsed(QStringLiteral("{\"a\":1}"));
    // An unnamed Add on an object switches the node to array form, and the existing {"a":1} member
    // is dropped rather than wrapped.
    object->Add(parsed(QStringLiteral("{\"b\":2}")));
    EXPECT_EQ(object->ToString(), QStringLiteral("[{\"b\":2}]"));

    // A single value turns into an object with a named Add.
    const auto single = parsed(QStringLiteral("{\"v\":5}"));
    // ItemByIndex gives a wrapper onto the live child, so an Add through member shows up in
    // single's text.
    const auto member = single->ItemByIndex(0);
    member->Add(b, true);
    EXPECT_EQ(single->ToString(), QStringLiteral("{\"v\":{\"b\":true}}"));
}

// The expected text fixes each number format. Currency 123456 prints as 12.3456, with four implied
// decimals. A scalar TDateTime 1.5 is written as the plain number 1.5. Bytes are written as
// Base64. A date-time inside a list becomes a date string, so day 43929 prints as "2020-04-08".
TEST(Json, ValueTypesOfAdd) {
    const auto json = JSONCreate(false);
    json->Add(QStringLiteral("s"), QStringLiteral("文本"));
    json->Add(QStringLiteral("i"), int32_t{-5});
    json->Add(QStringLiteral("l"), int64_t{1} << 40);
    json->Add(QStringLiteral("e"), 2.5L);
    json->Add(QStringLiteral("c"), plat::Currency{123456});
    json->Add(QStringLiteral("b"), false);
    json->Add(QStringLiteral("d"), TDateTime{1.5});
    json->Add(QStringLiteral("y"), QByteArray("\x01\x02"));
    json->Add(QStringLiteral("ls"), QStringList{QStringLiteral("x")});
    json->Add(QStringLiteral("li"), QList<int32_t>{1, 2});
    json->Add(QStringLiteral("ll"), QList<int64_t>{});
    json->Add(QStringLiteral("le"), QList<long double>{0.5L});
    json->Add(QStringLiteral("lc"), QList<plat::Currency>{plat::Currency{5}});
    json->Add(QStringLiteral("lb"), QList<bool>{true});
    json->Add(QStringLiteral("ld"), QList<TDateTime>{TDateTime{43929}});
    EXPECT_EQ(json->ToString(),
              QStringLiteral("{\"s\":\"文本\",\"i\":-5,\"l\":1099511627776,\"e\":2.5,\"c\":12.3456,"
                             "\"b\":false,\"d\":1.5,\"y\":\"AQI=\",\"ls\":[\"x\"],\"li\":[1,2],"
                             "\"ll\":[],\"le\":[0.5],\"lc\":[0.0005],\"lb\":[true],"
                             "\"ld\":[\"2020-04-08\"]}"));
    // Only the first ten members are checked. Currency and a scalar TDateTime both store as
    // jtFloat, and int64 stores as jtInteger.
    const TJsonType types[] = {jtString,  jtInteger, jtInteger, jtFloat, jtFloat,
                               jtBoolean, jtFloat,   jtString,  jtArray, jtArray};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(json->ItemByIndex(i)->ItemType(), types[i]) << i;
    }
    // Index 14 is "ld"; its element is stored as jtDateTime, unlike the scalar "d".
    EXPECT_EQ(json->ItemByIndex(14)->ItemByIndex(0)->ItemType(), jtDateTime);
}

TEST(Json, SingleValueConversions) {
    const auto json = parsed(QStringLiteral(
        R"({"big":4294967297,"f":2.9,"nf":-2.9,"t12":"12","abc":"abc","tTRUE":"TRUE","n":null,)"
        R"("b":true,"tf":"2.5","tx":"0x10","arr":[1],"obj":{"k":1},"huge":1e30,)"
        R"("date":"2020-04-08T07:24:08.000","slash":"2020/4/8 12:00","time":"06:00"})"));
    // Expected results for one member name across the five GetValue overloads; dateTime is a day
    // count.
    struct Case {
        const char* name;
        int32_t integer;
        int64_t int64;
        long double extended;
        bool boolean;
        double dateTime;
    };
    // Day 43929 is 2020-04-08, plus 07:24:08 as a day fraction: 26648 / 86400 ≈ 0.3084.
    const double when = 43929 + (7 * 3600 + 24 * 60 + 8) / 86400.0;
    // Floats truncate toward zero, so 2.9 reads as 2 and -2.9 as -2. The text "0x10" reads as 16.
    // The text "TRUE" is true as a boolean but 0 as a number. null, arrays and objects give zeros
    // and false. 4294967297 wraps to 1 in int32. "slash" at 12:00 gives 43929.5, and "time" 06:00
    // gives 0.25. "[0]" and "[ 1 ]" repeat the first two members by index, and spaces inside the
    // brackets are accepted.
    const Case cases[] = {
        {"big", 1, 4294967297, 4294967297.0L, true, 4294967297.0},
        {"f", 2, 2, 2.9L, true, 2.9},
        {"nf", -2, -2, -2.9L, true, -2.9},
        {"t12", 12, 12, 12, true, 0},
        {"abc", 0, 0, 0, false, 0},
        {"tTRUE", 0, 0, 0, true, 0},
        {"n", 0, 0, 0, false, 0},
        {"b", 1, 1, 1, true, 0},
        {"tf", 2, 2, 2.5L, true, 0},
        {"tx", 16, 16, 16, true, 0},
        {"arr", 0, 0, 0, false, 0},
        {"obj", 0, 0, 0, false, 0},
        {"huge", 0, 0, 1e30L, true, static_cast<double>(1e30L)},
        {"date", 0, 0, 0, false, when},
        {"slash", 0, 0, 0, false, 43929.5},
        {"time", 0, 0, 0, false, 0.25},
        {"[0]", 1, 4294967297, 4294967297.0L, true, 4294967297.0},
        {"[ 1 ]", 2, 2, 2.9L, true, 2.9},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // Targets start at 99, and boolean starts at the opposite of the expected value, so a read
        // that returns true without writing is caught.
        int32_t integer = 99;
        int64_t int64 = 99;
        long double extended = 99;
        bool boolean = !c.boolean;
        TDateTime dateTime{99};
        EXPECT_TRUE(json->GetValue(name, integer));
        EXPECT_TRUE(json->GetValue(name, int64));
        EXPECT_TRUE(json->GetValue(name, extended));
        EXPECT_TRUE(json->GetValue(name, boolean));
        EXPECT_TRUE(json->GetValue(name, dateTime));
        EXPECT_EQ(integer, c.integer) << c.name;
        EXPECT_EQ(int64, c.int64) << c.name;
        EXPECT_EQ(extended, c.extended) << c.name;
        EXPECT_EQ(boolean, c.boolean) << c.name;
        // NEAR, because the expected date fractions come from division.
        EXPECT_NEAR(dateTime.value, c.dateTime, 1e-9) << c.name;
    }

    // A missing member leaves the variable alone.
    for (const QString& missing :
         {QStringLiteral("none"), QString(), QStringLiteral("[99]"), QStringLiteral("[-1]")}) {
        // An empty name, an index past the end and a negative index all count as missing, like an
        // unknown name. GetValue returns false and leaves each target's old value.
        int32_t integer = 7;
        QString text = QStringLiteral("keep");
        TValue value = TValue::fromInteger(3);
        EXPECT_FALSE(json->GetValue(missing, integer));
        EXPECT_FALSE(json->GetValue(missing, text));
        EXPECT_FALSE(json->GetValue(missing, value));
        EXPECT_EQ(integer, 7);
        EXPECT_EQ(text, QStringLiteral("keep"));
        EXPECT_EQ(value, TValue::fromInteger(3));
    }
}

// Reading into QString gives a member's text form, while reading into TValue gives a typed value:
// int64 for integers, extended for floats, and an empty TValue for null.
TEST(Json, TextsAndTypedValuesOfMembers) {
    const auto json = parsed(
        QStringLiteral(R"({"s":"x","i":3,"f":1.5,"b":false,"n":null,"a":[1,{"k":null}],"o":{}})"));
    json->Add(QStringLiteral("d"), TDateTime{0});
    // SetValue on an existing member makes it a date-time. It reads as ISO text, where 0.25 of a
    // day becomes 06:00, but as a double TValue.
    json->SetValue(QStringLiteral("d"), TDateTime{43929.25});
    // "u" holds a fresh jtUnknown document, whose text is "null" and whose TValue is empty.
    json->Add(QStringLiteral("u"), JSONCreate(false));
    struct Case {
        const char* name;
        QString text;
        TValue value;
    };
    // Arrays and objects read as text come out indented with CRLF and two spaces per level, unlike
    // ToString's compact form. An empty object still prints a blank line between its braces.
    const Case cases[] = {
        {"s", QStringLiteral("x"), TValue::fromString(QStringLiteral("x"))},
        {"i", QStringLiteral("3"), TValue::fromInt64(3)},
        {"f", QStringLiteral("1.5"), TValue::fromExtended(1.5L)},
        {"b", QStringLiteral("false"), TValue::fromBoolean(false)},
        {"n", QString(), TValue()},
        {"a", QStringLiteral("[1,\r\n  {\r\n    \"k\":null\r\n  }\r\n]"),
         TValue::fromString(QStringLiteral("[1,\r\n  {\r\n    \"k\":null\r\n  }\r\n]"))},
        {"o", QStringLiteral("{\r\n\r\n}"), TValue::fromString(QStringLiteral("{\r\n\r\n}"))},
        {"d", QStringLiteral("2020-04-08T06:00:00.000"), TValue::fromDouble(43929.25)},
        {"u", QStringLiteral("null"), TValue()},
    };
    for (const Case& c : cases) {
        QString text;
        TValue value = TValue::fromInteger(1);
        EXPECT_TRUE(json->GetValue(QString::fromUtf8(c.name), text));
        EXPECT_TRUE(json->GetValue(QString::fromUtf8(c.name), value));
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST(Json, CurrencyAndDateTimeKeepTheirValues) {
    const auto json = JSONCreate(false);
    // Currency 123456 stands for 12.3456 and is stored as jtFloat.
    json->Add(QStringLiteral("c"), plat::Currency{123456});
    EXPECT_EQ(json->ItemByIndex(0)->ItemType(), jtFloat);
    // Read as Currency, 1.23456 rounds to four places, giving 12346, that is 1.2346.
    json->Add(QStringLiteral("p"), 1.23456L);
    plat::Currency price;
    ASSERT_TRUE(json->GetValue(QStringLiteral("p"), price));
    EXPECT_EQ(price, plat::Currency{12346});
    ASSERT_TRUE(json->GetValue(QStringLiteral("c"), price));
    EXPECT_EQ(price, plat::Currency{123456});

    // 1e300 does not fit Currency, so the read throws; only the presence of an error is checked,
    // not its text.
    json->Add(QStringLiteral("huge"), 1e300L);
    EXPECT_NE(messageOf([&] { json->GetValue(QStringLiteral("huge"), price); }),
              QStringLiteral("(no error)"));

    // Add stores a date-time as a number, SetValue as a date-time; both
    // read back as the same day count.
    const TDateTime when{43929.3084259259};
    json->Add(QStringLiteral("added"), when);
    json->Add(QStringLiteral("set"), int32_t{0});
    json->SetValue(QStringLiteral("set"), when);
    TDateTime added, set;
    ASSERT_TRUE(json->GetValue(QStringLiteral("added"), added));
    ASSERT_TRUE(json->GetValue(QStringLiteral("set"), set));
    // Indexes 3 and 4, because "c", "p" and "huge" come first.
    EXPECT_EQ(json->ItemByIndex(3)->ItemType(), jtFloat);
    EXPECT_EQ(json->ItemByIndex(4)->ItemType(), jtDateTime);
    EXPECT_EQ(added, when);
    EXPECT_EQ(set, when);
}

TEST(Json, ListReads) {
    const auto json = parsed(QStringLiteral(
        R"({"mixed":["1","x"],"nums":[1,2.9,"3",true,null],"obj":{"a":1,"b":2},"one":5,)"
        R"("bools":[true,"FALSE",0,null],"dates":["2020-04-08",1,"abc"],"texts":[1,null,"s"]})"));

    // List reads append to what is already there, so -1 is kept, and convert element by element.
    // "1" converts, then "x" throws, and the 1 already appended stays.
    QList<int32_t> integers{-1};
    EXPECT_EQ(messageOf([&] { json->GetValue(QStringLiteral("mixed"), integers); }),
              QStringLiteral("x 不是一个有效的 Numeric 类型的值。"));
    EXPECT_EQ(integers, (QList<int32_t>{-1, 1})); // appended before the failure stays

    QList<int64_t> int64s;
    // An object's member values count as elements, so 1 and 2 are appended. A single value
    // succeeds but adds nothing, and only a missing name returns false.
    EXPECT_TRUE(json->GetValue(QStringLiteral("obj"), int64s)); // an object's members count
    EXPECT_TRUE(json->GetValue(QStringLiteral("one"), int64s)); // a single value adds nothing
    EXPECT_FALSE(json->GetValue(QStringLiteral("none"), int64s));
    EXPECT_EQ(int64s, (QList<int64_t>{1, 2}));

    QList<long double> floats;
    // For floats, true converts to 1 and null to 0.
    EXPECT_TRUE(json->GetValue(QStringLiteral("nums"), floats));
    // QList compares long doubles bytewise, padding included.
    EXPECT_EQ(std::vector<long double>(floats.begin(), floats.end()),
              (std::vector<long double>{1, 2.9L, 3, 1, 0}));

    QList<plat::Currency> amounts;
    EXPECT_TRUE(json->GetValue(QStringLiteral("nums"), amounts));
    // Currency values are raw, so 10000 is 1.0000 and 2.9 becomes 29000.
    EXPECT_EQ(amounts, (QList<plat::Currency>{{10000}, {29000}, {30000}, {10000}, {0}}));

    QList<bool> bools;
    // true, "FALSE" and 0 convert, and null throws at the fourth element, leaving three values.
    EXPECT_EQ(messageOf([&] { json->GetValue(QStringLiteral("bools"), bools); }),
              QStringLiteral("Null 不是一个有效的 Boolean 类型的值。"));
    EXPECT_EQ(bools, (QList<bool>{true, false, false}));

    QList<TDateTime> dates;
    // "2020-04-08" gives day 43929, the number 1 is day 1, and "abc" throws.
    EXPECT_EQ(messageOf([&] { json->GetValue(QStringLiteral("dates"), dates); }),
              QStringLiteral("String 不是一个有效的 DateTime 类型的值。"));
    EXPECT_EQ(dates, (QList<TDateTime>{{43929}, {1}}));

    QStringList texts;
    // An array holding one unknown node; that element reads as an empty string, just like null in
    // "texts".
    auto unknown = JSONCreate(true);
    unknown->Add(JSONCreate(false));
    json->Add(QStringLiteral("unknown"), std::move(unknown));
    EXPECT_TRUE(json->GetValue(QStringLiteral("texts"), texts));
    EXPECT_TRUE(json->GetValue(QStringLiteral("unknown"), texts));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("1"), QString(), QStringLiteral("s"), QString()}));
}

TEST(Json, SetValue) {
    const auto json = parsed(QStringLiteral(R"({"a":[1],"b":{"x":1},"c":3})"));

    // Single values change the member in place.
    json->SetValue(QStringLiteral("b"), QStringLiteral("text"));
    // "[2]" picks "c" by index. A scalar SetValue replaces the value in place, keeping the
    // member's name and position.
    json->SetValue(QStringLiteral("[2]"), true);
    EXPECT_EQ(json->ToString(), QStringLiteral(R"({"a":[1],"b":"text","c":true})"));

    // Lists replace the member, which moves to the end, or add it.
    json->SetValue(QStringLiteral("a"), QList<int32_t>{4, 5});
    json->SetValue(QStringLiteral("new"), QStringList{QStringLiteral("s")});
    EXPECT_EQ(json->ToString(), QStringLiteral(R"({"b":"text","c":true,"a":[4,5],"new":["s"]})"));

    // A document is copied in; the argument stays usable.
    const auto source = parsed(QStringLiteral(R"({"k":[1,2]})"));
    // The document is copied, so the later Add to source does not appear in json, and the member
    // keeps the name "c".
    json->SetValue(QStringLiteral("c"), *source);
    source->Add(QStringLiteral("more"), int32_t{1});
    EXPECT_EQ(json->ToString(),
              QStringLiteral(R"({"b":"text","c":{"k":[1,2]},"a":[4,5],"new":["s"]})"));
    EXPECT_EQ(json->ItemByIndex(1)->ItemName(), QStringLiteral("c"));

    // A member can take its own parent's content.
    const auto inner = json->ItemByIndex(1);
    // The source is the very node being written; the expected text shows its content is taken
    // before the write replaces it.
    inner->SetValue(QStringLiteral("k"), *inner);
    EXPECT_EQ(inner->ToString(), QStringLiteral(R"({"k":{"k":[1,2]}})"));

    // A single value for a member that is not there is refused.
    const QString before = json->ToString();
    // A scalar SetValue on an absent name throws and changes nothing, unlike a list SetValue,
    // which adds the member.
    EXPECT_EQ(messageOf([&] { json->SetValue(QStringLiteral("none"), int32_t{1}); }),
              QStringLiteral("JSON成员[none]不存在"));
    EXPECT_EQ(json->ToString(), before);
}

// Each store throws kNaN and leaves the text as it was. This includes the lists whose first
// element is valid, so nothing is written partway.
TEST(Json, NaNAndInfinityAreRefused) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    const auto json = parsed(QStringLiteral(R"({"v":1.5,"l":[1]})"));
    const QString before = json->ToString();
    const std::function<void()> stores[] = {
        [&] { json->Add(QStringLiteral("x"), nan); },
        [&] { json->Add(QStringLiteral("x"), TDateTime{static_cast<double>(-inf)}); },
        [&] {
            json->Add(QStringLiteral("x"), QList<long double>{1, inf});
        },
        [&] { json->SetValue(QStringLiteral("v"), inf); },
        [&] { json->SetValue(QStringLiteral("v"), TDateTime{static_cast<double>(nan)}); },
        [&] {
            json->SetValue(QStringLiteral("l"), QList<long double>{1, -inf});
        },
        [&] {
            json->SetValue(QStringLiteral("l"),
                           QList<TDateTime>{TDateTime{static_cast<double>(nan)}});
        },
    };
    for (const auto& store : stores) {
        EXPECT_EQ(messageOf(store), kNaN);
        EXPECT_EQ(json->ToString(), before);
    }
    // A finite date-time of 3e6 days is refused with its own out-of-range message.
    EXPECT_EQ(messageOf([&] { json->SetValue(QStringLiteral("v"), TDateTime{3e6}); }),
              QStringLiteral("日期时间[3000000]超出范围。"));
}

TEST(Json, OwnershipOfDocuments) {
    const auto json = parsed(QStringLiteral(R"({"list":[1,2,3]})"));

    // Freeing an element's wrapper leaves the element in place.
    {
        // Wrappers from ItemByIndex do not own their nodes; destroying list and second at the
        // closing brace leaves the tree whole.
        const auto list = json->ItemByIndex(0);
        const auto second = list->ItemByIndex(1);
        EXPECT_EQ(second->ToString(), QStringLiteral("2"));
    }
    EXPECT_EQ(json->ToString(), QStringLiteral(R"({"list":[1,2,3]})"));
    // An index past the end throws, and so does indexing into a scalar such as the number 1.
    EXPECT_EQ(messageOf([&] { json->ItemByIndex(1); }), QStringLiteral("Argument out of range"));
    EXPECT_EQ(messageOf([&] { json->ItemByIndex(0)->ItemByIndex(0)->ItemByIndex(0); }),
              QStringLiteral("Argument out of range"));

    // A document handed to Add is consumed.
    auto member = parsed(QStringLiteral("[true]"));
    // Moving a unique_ptr into Add transfers ownership, so member is null afterwards.
    json->Add(QStringLiteral("flag"), std::move(member));
    EXPECT_EQ(member, nullptr);
    EXPECT_EQ(json->ToString(), QStringLiteral(R"({"list":[1,2,3],"flag":[true]})"));

    // A wrapper handed to Add gives a copy: its node stays where it is.
    json->Add(QStringLiteral("copy"), json->ItemByIndex(0));
    EXPECT_EQ(json->ToString(), QStringLiteral(R"({"list":[1,2,3],"flag":[true],"copy":[1,2,3]})"));
    const auto list = json->ItemByIndex(0);
    // list receives a copy of itself as it was before the Add, giving one nested copy rather than
    // a loop.
    list->Add(json->ItemByIndex(0));
    EXPECT_EQ(list->ToString(), QStringLiteral("[1,2,3,[1,2,3]]"));

    // A document cannot be put inside itself; it stays the caller's.
    auto self = JSONCreate(true);
    TJSON* raw = self.get();
    // Adding a document to itself, or to one of its own descendants, throws and leaves the
    // unique_ptr set. The document stays with the caller, and root's text is unchanged.
    EXPECT_EQ(messageOf([&] { raw->Add(std::move(self)); }),
              QStringLiteral("不能把JSON文档加入它自己的节点"));
    ASSERT_NE(self, nullptr);
    auto root = parsed(QStringLiteral(R"({"a":{}})"));
    const auto child = root->ItemByIndex(0);
    EXPECT_EQ(messageOf([&] { child->Add(QStringLiteral("loop"), std::move(root)); }),
              QStringLiteral("不能把JSON文档加入它自己的节点"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ToString(), QStringLiteral(R"({"a":{}})"));

    // GetValue for a document gives an owning copy without the name.
    std::unique_ptr<TJSON> copy = JSONCreate(true);
    // copy starts as an array, and GetValue replaces it with a nameless copy of "flag". Appending
    // to copy later leaves the member as [true].
    ASSERT_TRUE(json->GetValue(QStringLiteral("flag"), copy));
    EXPECT_EQ(copy->ItemName(), QString());
    copy->Add(QString(), false);
    EXPECT_EQ(copy->ToString(), QStringLiteral("[true,false]"));
    EXPECT_EQ(json->ItemByIndex(1)->ToString(), QStringLiteral("[true]"));

    // A clone of a member has no name and the member's text.
    const auto clone = json->ItemByIndex(1)->Clone();
    EXPECT_EQ(clone->ItemName(), QString());
    EXPECT_EQ(clone->ToString(), QStringLiteral("[true]"));
}

// CopyFrom and LoadFromString through a wrapper replace the child's content but keep its name and
// its place in the parent.
TEST(Json, CopyFromAndLoadKeepAWrappedNodeInItsParent) {
    const auto json = parsed(QStringLiteral(R"({"a":1,"b":2})"));
    const auto member = json->ItemByIndex(0);
    member->CopyFrom(*parsed(QStringLiteral("[7]")));
    EXPECT_EQ(json->ToString(), QStringLiteral(R"({"a":[7],"b":2})"));
    member->LoadFromString(QStringLiteral("{\"x\":null}"));
    EXPECT_EQ(member->ItemName(), a);
    EXPECT_EQ(json->ToString(), QStringLiteral(R"({"a":{"x":null},"b":2})"));

    // Copying a document from its own member, and a failed read, leave it
    // whole.
    json->CopyFrom(*member);
    // The whole document takes the member's content, so the outer name "a" is gone.
    EXPECT_EQ(json->ToString(), QStringLiteral(R"({"x":null})"));
    // TryParse returns false on truncated text and keeps the previous content.
    EXPECT_FALSE(json->TryParse(QStringLiteral("[1")));
    EXPECT_EQ(json->ToString(), QStringLiteral(R"({"x":null})"));
}

TEST(Json, Merge) {
    struct Case {
        const char* target;
        const char* source;
        TJsonMergeMethod method;
        const char* result;
    };
    // On a name clash, jmmIgnore keeps the target value, jmmAsSource takes the source value, and
    // jmmAppend adds a duplicate. Array children match by content, so the source [2] finds the
    // target [2] and only [3] or [4] is added. When the kinds differ, object against array,
    // jmmAsSource appends instead of replacing. An object merged into an array adds its values
    // without their names.
    const Case cases[] = {
        {R"({"a":1})", R"({"a":2,"b":3})", jmmIgnore, R"({"a":1,"b":3})"},
        {R"({"a":1})", R"({"a":2,"b":3})", jmmAsSource, R"({"a":2,"b":3})"},
        {R"({"a":1})", R"({"a":2,"b":3})", jmmAppend, R"({"a":1,"a":2,"b":3})"},
        {R"({"a":{"x":1}})", R"({"a":{"y":2}})", jmmAsSource, R"({"a":{"y":2}})"},
        // Array children find their counterpart by content, not by name.
        {R"({"a":[1],"b":[2]})", R"({"c":[2],"d":[3]})", jmmIgnore, R"({"a":[1],"b":[2],"d":[3]})"},
        {R"([1,[2]])", R"([[2],3,[4]])", jmmIgnore, R"([1,[2],3,[4]])"},
        {R"({"a":{"x":1}})", R"({"a":[5]})", jmmAsSource, R"({"a":{"x":1},"a":[5]})"},
        {R"([])", R"({"a":1})", jmmIgnore, R"([1])"},
    };
    for (const Case& c : cases) {
        const auto target = parsed(QString::fromUtf8(c.target));
        const auto source = parsed(QString::fromUtf8(c.source));
        target->Merge(*source, c.method);
        EXPECT_EQ(target->ToString(), QString::fromUtf8(c.result)) << c.target << c.source;
        // Merge must leave the source's text unchanged.
        EXPECT_EQ(source->ToString(), parsed(QString::fromUtf8(c.source))->ToString());
    }

    // A node that holds no object yet becomes one.
    const auto fresh = JSONCreate(false);
    fresh->Merge(*parsed(QStringLiteral(R"({"a":1})")), jmmIgnore);
    EXPECT_EQ(fresh->ToString(), QStringLiteral(R"({"a":1})"));

    // A document merged with itself.
    const auto self = parsed(QStringLiteral(R"({"a":1})"));
    // Merging a document with itself doubles its members once; the expected text shows the members
    // added during the merge are not merged again.
    self->Merge(*self, jmmAppend);
    EXPECT_EQ(self->ToString(), QStringLiteral(R"({"a":1,"a":1})"));
}

TEST(Json, Base64InLinesOf76) {
    struct Case {
        int size;
        QString text;
    };
    // 57 bytes encode to exactly 76 characters, one full line, and the 58th byte starts a second
    // line.
    QByteArray bytes(58, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    const QString full = QString::fromLatin1(bytes.left(57).toBase64());
    ASSERT_EQ(full.size(), 76);
    // An empty input gives empty text and 1 byte gives "AA==". 57 bytes give one line followed by
    // CRLF, and 58 bytes give that line, CRLF, then the rest.
    const Case cases[] = {
        {0, QString()},
        {1, QStringLiteral("AA==")},
        {57, full + QStringLiteral("\r\n")},
        {58, full + QStringLiteral("\r\n") + QString::fromLatin1(bytes.mid(57).toBase64())},
    };
    for (const Case& c : cases) {
        const QByteArray data = bytes.left(c.size);
        const auto json = JSONCreate(false);
        json->Add(a, data);
        json->Add(b, int32_t{0});
        // Add and SetValue of the same bytes must produce the same text.
        json->SetValue(b, data);
        QString text;
        QByteArray back("old");
        ASSERT_TRUE(json->GetValue(a, text));
        EXPECT_EQ(text, c.text) << c.size;
        ASSERT_TRUE(json->GetValue(b, text));
        EXPECT_EQ(text, c.text) << c.size;
        // Reading back as bytes skips the line breaks and returns the original data.
        ASSERT_TRUE(json->GetValue(a, back));
        EXPECT_EQ(back, data) << c.size;
    }

    const auto json = parsed(QStringLiteral(R"({"bad":"not base64!"})"));
    QByteArray back("old");
    // Text that is not valid Base64 still returns true, but gives an empty byte array in place of
    // "old".
    EXPECT_TRUE(json->GetValue(QStringLiteral("bad"), back));
    EXPECT_EQ(back, QByteArray());
}
