/*
 * Tests the conversion of plat::DataSet rows into mapped objects, either one row through
 * DataSetRowToObj or every row through DataSetToObjList. The helpers build data sets for
 * TEveryKind whose rows differ only in the integer and Text columns. The tests cover value
 * conversions, null and absent columns, row order, the optional row filter and the failure
 * messages. The list form wraps its cause in its own message and leaves the data set on the row
 * that failed.
 */
#include "messageof.h"
#include "testobjects.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using plat::FieldType;
using plat::FieldValue;

using testsupport::messageOf;

namespace {

// Columns for TEveryKind, named in other letter cases, with a column that no
// field maps and without the columns of int16 and the unmapped fields.
plat::DataSet everyKindRows(const std::vector<std::vector<FieldValue>>& rows) {
    // The fourteen columns are defined in the same order as the values that row() returns, so both
    // must change together.
    plat::DataSet ds;
    ds.addFieldDef(QStringLiteral("INT8"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("Byte"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("integer"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("int64"), FieldType::LargeInt);
    ds.addFieldDef(QStringLiteral("flag"), FieldType::Boolean);
    ds.addFieldDef(QStringLiteral("color"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("double"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("PRICE"), FieldType::Currency);
    ds.addFieldDef(QStringLiteral("when"), FieldType::DateTime);
    ds.addFieldDef(QStringLiteral("char"), FieldType::String);
    ds.addFieldDef(QStringLiteral("Text"), FieldType::String);
    ds.addFieldDef(QStringLiteral("shared"), FieldType::String);
    ds.addFieldDef(QStringLiteral("point"), FieldType::String);
    ds.addFieldDef(QStringLiteral("extra"), FieldType::String);
    // All columns are defined before createDataSet and records are appended after it, the order
    // every data set in these tests follows.
    ds.createDataSet();
    for (const auto& row : rows) {
        ds.appendRecord(row);
    }
    return ds;
}

// Only the integer and Text values vary, so the rows can be told apart by them. The colour column
// gets 2, which the first test reads back as clBlue. Putting 3 there makes the out-of-range
// failure. The int64 value 1 << 40 is 1099511627776, which does not fit in 32 bits.
std::vector<FieldValue> row(int32_t integer, QString text) {
    return {int32_t{1},
            int32_t{2},
            integer,
            int64_t{1} << 40,
            true,
            int32_t{2},
            2.5,
            plat::Currency{123400},
            43929.5,
            QStringLiteral("字"),
            std::move(text),
            QStringLiteral("x"),
            QStringLiteral("y"),
            QStringLiteral("z")};
}

// FText is mapped to the columns a and b, and FNumber to number with both flags set. The flags are
// read back through ClassInfo at the end of the first test.
class TTwice : public TObj {
public:
    QString FText;
    int32_t FNumber = 0;
    FW_OBJECT(TTwice, TObj,
              FW_FIELD(FText, TMapDbAttribut(QStringLiteral("a")),
                       TMapDbAttribut(QStringLiteral("b"))),
              FW_FIELD(FNumber, TMapDbAttribut(QStringLiteral("number"), true, true)))
};

} // namespace

TEST(DataSetToObjects, EveryKindOfFieldFromItsColumn) {
    plat::DataSet ds =
        everyKindRows({row(7, QStringLiteral("第一")), row(8, QStringLiteral("第二"))});
    // Positions count from zero, so this is the second row: FInteger must come out as 8 and FText
    // as its text.
    ds.moveTo(1);
    const auto object = DataSetRowToObj<TEveryKind>(ds);
    EXPECT_EQ(ds.recNo(), 1); // the data set is not moved
    EXPECT_EQ(object->FInt8, 1);
    EXPECT_EQ(object->FByte, 2);
    EXPECT_EQ(object->FInteger, 8);
    EXPECT_EQ(object->FInt64, int64_t{1} << 40);
    EXPECT_TRUE(object->FFlag);
    EXPECT_EQ(object->FColor, clBlue);
    EXPECT_EQ(object->FDouble, 2.5);
    EXPECT_EQ(object->FPrice, plat::Currency{123400});
    EXPECT_EQ(object->FWhen, TDateTime{43929.5});
    EXPECT_EQ(object->FChar, QChar(u'字'));
    EXPECT_EQ(object->FText, QStringLiteral("第二"));
    EXPECT_EQ(object->FShared, nullptr); // objects and other kinds are not filled
    EXPECT_EQ(object->FPoint, TPoint{});
    EXPECT_EQ(object->FInt16, 0); // no column: the cleared value

    // A field with two columns takes the later one; flags are only kept.
    plat::DataSet twice;
    // Column b is defined before a, yet FText still takes b's value. The attribute listed later
    // wins, whatever the order of the columns.
    twice.addFieldDef(QStringLiteral("b"), FieldType::String);
    twice.addFieldDef(QStringLiteral("a"), FieldType::String);
    // The upper-case column name still matches the number attribute, and the text " 12 " comes out
    // as the integer 12.
    twice.addFieldDef(QStringLiteral("NUMBER"), FieldType::String);
    twice.createDataSet();
    twice.appendRecord(
        {QStringLiteral("from b"), QStringLiteral("from a"), QStringLiteral(" 12 ")});
    const auto both = DataSetRowToObj<TTwice>(twice);
    EXPECT_EQ(both->FText, QStringLiteral("from b"));
    EXPECT_EQ(both->FNumber, 12);
    const auto& attribute =
        static_cast<const TMapDbAttribut&>(*TTwice::ClassInfo().fields()[1].attributes[0]);
    EXPECT_TRUE(attribute.Primarykey());
    EXPECT_TRUE(attribute.Increment());
}

TEST(DataSetToObjects, NullsAndConversions) {
    // A character field takes only a text of one character, so its column
    // is not null here.
    plat::DataSet ds = everyKindRows({{int32_t{300},
                                       int32_t{-1},
                                       {},
                                       {},
                                       {},
                                       {},
                                       {},
                                       {},
                                       {},
                                       QStringLiteral("c"),
                                       {},
                                       {},
                                       {},
                                       {}}});
    const auto object = DataSetRowToObj<TEveryKind>(ds);
    EXPECT_EQ(object->FInt8, 44); // 300 cut to 8 bits
    // The Byte column's -1 keeps only its low eight bits: 255.
    EXPECT_EQ(object->FByte, 255);
    // Null columns leave the cleared value of each field: 0, false, an empty text and an empty
    // date.
    EXPECT_EQ(object->FInteger, 0);
    EXPECT_EQ(object->FInt64, 0);
    EXPECT_FALSE(object->FFlag);
    EXPECT_EQ(object->FPrice, plat::Currency{});
    EXPECT_EQ(object->FText, QString());
    EXPECT_EQ(object->FWhen, TDateTime{});
}

TEST(DataSetToObjects, ListsInRowOrder) {
    plat::DataSet ds = everyKindRows(
        {row(1, QStringLiteral("a")), row(2, QStringLiteral("b")), row(3, QStringLiteral("c"))});

    // Both loop passes use the same data set, and the first pass leaves it at eof. Each pass still
    // yields three items, so the walk starts from the first row whatever the position. When the
    // list does not own its items, the test frees them itself.
    for (const bool owns : {true, false}) {
        const auto list = DataSetToObjList<TEveryKind>(owns, ds);
        ASSERT_EQ(list->Count(), 3);
        EXPECT_TRUE(ds.eof());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(list->Items(i)->FInteger, i + 1);
        }
        if (!owns) {
            for (int i = 0; i < list->Count(); ++i) {
                delete list->Items(i);
            }
        }
    }

    // The row filter sees the data set on each row, once per row.
    std::vector<int> seen;
    // The filter reads the integers 1, 2 and 3 in turn. It keeps 1 and 3, so the second kept item
    // is the row with text c.
    const auto odd = DataSetToObjList<TEveryKind>(true, ds, [&](plat::DataSet& d) {
        seen.push_back(d.fieldByName(QStringLiteral("integer")).asInteger());
        return seen.back() % 2 != 0;
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(odd->Count(), 2);
    EXPECT_EQ(odd->Items(1)->FText, QStringLiteral("c"));

    // A filter that rejects every row and a data set with no rows both give an empty list, not a
    // failure.
    const auto none = DataSetToObjList<TEveryKind>(true, ds, [](plat::DataSet&) { return false; });
    EXPECT_EQ(none->Count(), 0);
    plat::DataSet noRows = everyKindRows({});
    const auto empty = DataSetToObjList<TEveryKind>(true, noRows);
    EXPECT_EQ(empty->Count(), 0);
}

TEST(DataSetToObjects, AFailureFreesEverythingMadeAndNamesTheCause) {
    auto bad = row(3, QStringLiteral("c"));
    // Index 5 is the colour column.
    bad[5] = int32_t{3}; // one above the highest colour
    plat::DataSet ds =
        everyKindRows({row(1, QStringLiteral("a")), row(2, QStringLiteral("b")), bad});

    for (const bool owns : {true, false}) {
        EXPECT_EQ(
            messageOf([&] { DataSetToObjList<TEveryKind>(owns, ds); }),
            QStringLiteral("从数据集创建对象列表失败[枚举类型[TColor]超出范围[V[3] > Max[2]]]"));
        EXPECT_EQ(ds.recNo(), 2); // left on the failing row
    }
    // The failing row is read alone here, so the message is the cause without the list's wrapper.
    ds.moveTo(2);
    EXPECT_EQ(messageOf([&] { DataSetRowToObj<TEveryKind>(ds); }),
              QStringLiteral("枚举类型[TColor]超出范围[V[3] > Max[2]]"));

    // A column that cannot be read as the field's kind, a text that is no
    // single character, and a failing row filter.
    plat::DataSet texts;
    // Only two columns exist, so every other field of TEveryKind keeps its cleared value.
    texts.addFieldDef(QStringLiteral("integer"), FieldType::String);
    texts.addFieldDef(QStringLiteral("char"), FieldType::String);
    texts.createDataSet();
    texts.appendRecord({QStringLiteral("12"), QStringLiteral("ab")});
    EXPECT_EQ(messageOf([&] { DataSetRowToObj<TEveryKind>(texts); }),
              QStringLiteral("Invalid class typecast"));
    texts.appendRecord({QStringLiteral("abc"), QStringLiteral("c")});
    EXPECT_EQ(messageOf([&] { DataSetToObjList<TEveryKind>(false, texts); }),
              QStringLiteral("从数据集创建对象列表失败[Invalid class typecast]"));
    // The second row's char column holds a single character, so now the integer column fails, and
    // its message names both the column and the value.
    texts.moveTo(1);
    EXPECT_EQ(messageOf([&] { DataSetRowToObj<TEveryKind>(texts); }),
              QStringLiteral("字段[integer]的值[abc]不能转换为整数"));
    EXPECT_EQ(messageOf([&] {
                  // An exception thrown by the row filter is wrapped in the same way as a failure
                  // in a field.
                  DataSetToObjList<TEveryKind>(true, texts, [](plat::DataSet&) -> bool {
                      throw plat::Exception(QStringLiteral("过滤出错"));
                  });
              }),
              QStringLiteral("从数据集创建对象列表失败[过滤出错]"));
}
