/*
 * Tests DataSet, a table of typed records with a cursor. Fields are declared with addFieldDef and
 * the set is activated with createDataSet. Records are added with append, appendRecord or
 * appendRecords and changed with edit; post commits a pending record and cancel drops it. Values
 * are read and written through Field objects that convert between types and throw an Exception
 * naming the field and value when a conversion fails. Field names match without regard to case,
 * and sized text is cut to a GB18030 byte count.
 */
#include "platform/dataset.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

DataSet sample() {
    DataSet ds;
    ds.addFieldDef(QStringLiteral("Name"), FieldType::String, 10);
    ds.addFieldDef(QStringLiteral("Id"), FieldType::LargeInt);
    ds.addFieldDef(QStringLiteral("Count"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("Price"), FieldType::Currency);
    ds.addFieldDef(QStringLiteral("Rate"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("Flag"), FieldType::Boolean);
    ds.addFieldDef(QStringLiteral("When"), FieldType::DateTime);
    ds.createDataSet();
    return ds;
}

} // namespace

TEST(DataSet, CursorWalksRecordsInOrder) {
    DataSet ds = sample();
    EXPECT_TRUE(ds.eof());
    ds.first();
    EXPECT_TRUE(ds.eof()); // an empty data set is at its end at once

    for (int i = 1; i <= 3; ++i) {
        ds.append();
        // The lower-case id finds the Id field, as the upper-case ID does below.
        ds.fieldByName(QStringLiteral("id")).setAsLargeInt(i);
        ds.post();
    }
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.recNo(), 2); // a posted record is the current one

    QList<int64_t> seen;
    for (ds.first(); !ds.eof(); ds.next()) {
        seen << ds.fieldByName(QStringLiteral("ID")).asLargeInt();
    }
    EXPECT_EQ(seen, (QList<int64_t>{1, 2, 3}));
    EXPECT_EQ(ds.recNo(), 2); // next past the last record stays on it

    ds.moveTo(1);
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.field(1).asLargeInt(), 2);
    // Record numbers start at 0, so with three records, 3 is out of range.
    EXPECT_THROW(ds.moveTo(3), Exception);
}

TEST(DataSet, FieldLookupIgnoresCaseAndNamesMissingFields) {
    DataSet ds = sample();
    // Price is the fourth field, so its index is 3; findField returns -1 for a missing name,
    // whereas fieldByName throws.
    EXPECT_EQ(ds.findField(QStringLiteral("PRICE")), 3);
    EXPECT_EQ(ds.findField(QStringLiteral("nope")), -1);
    try {
        ds.fieldByName(QStringLiteral("nope"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("字段[nope]不存在"));
    }
    DataSet dup;
    dup.addFieldDef(QStringLiteral("名称"), FieldType::String);
    // A repeated name is refused even with a different type.
    EXPECT_THROW(dup.addFieldDef(QStringLiteral("名称"), FieldType::Integer), Exception);
}

TEST(DataSet, NullReadsAsZeroOrEmpty) {
    DataSet ds = sample();
    ds.append();
    ds.post();
    // Every field, text included, reads a null as zero or empty instead of throwing.
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field f = ds.field(i);
        EXPECT_TRUE(f.isNull());
        EXPECT_EQ(f.asInteger(), 0);
        EXPECT_EQ(f.asLargeInt(), 0);
        EXPECT_EQ(f.asFloat(), 0.0);
        EXPECT_EQ(f.asString(), QString());
    }
}

TEST(DataSet, TypedReadsConvert) {
    DataSet ds = sample();
    ds.append();
    ds.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral(" 300 "));
    ds.fieldByName(QStringLiteral("Id")).setAsLargeInt(int64_t{1} << 40);
    ds.fieldByName(QStringLiteral("Price")).setAsFloat(12.5);
    ds.fieldByName(QStringLiteral("Rate")).setAsString(QStringLiteral("2.75"));
    ds.fieldByName(QStringLiteral("Flag")).setAsInteger(1);
    ds.fieldByName(QStringLiteral("When")).setAsString(QStringLiteral("2026-12-17T08:30:00"));
    ds.post();

    // The surrounding spaces are ignored when the text is read as an integer.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Name")).asInteger(), 300);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Id")).asString(), QStringLiteral("1099511627776"));
    // Currency keeps ten-thousandths: 12.5 × 10000 = 125000.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Price")).asCurrency().value, 125000);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Price")).asString(), QStringLiteral("12.5"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Rate")).asFloat(), 2.75);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Rate")).asInteger(), 3); // rounds half to even
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("Flag")).asBoolean());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Flag")).asString(), QStringLiteral("True"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("When")).asString(),
              QStringLiteral("2026-12-17 08:30:00"));
    // The day count for the date plus 8.5/24 of a day, the fraction for 08:30.
    EXPECT_DOUBLE_EQ(ds.fieldByName(QStringLiteral("When")).asDateTime(), 46373.0 + 8.5 / 24);
}

TEST(DataSet, BadConversionsFailWithTheFieldAndValue) {
    DataSet ds = sample();
    ds.append();
    try {
        ds.fieldByName(QStringLiteral("Count")).setAsString(QStringLiteral("abc"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("字段[Count]的值[abc]不能转换为整数"));
    }
    // 2^33 = 8589934592 is beyond the 32-bit range of an Integer field.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("Count")).setAsLargeInt(int64_t{1} << 33),
                 Exception);
    EXPECT_THROW(ds.fieldByName(QStringLiteral("Rate")).setAsString(QStringLiteral("x1")),
                 Exception);
    ds.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("abc"));
    ds.post();
    // The text abc was stored without complaint; only reading it as an integer fails.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("Name")).asInteger(), Exception);
}

TEST(DataSet, WritesNeedInsertOrEditState) {
    DataSet ds = sample();
    ds.append();
    ds.field(2).setAsInteger(1);
    ds.post();
    // After post the set refuses writes until edit or append.
    EXPECT_THROW(ds.field(2).setAsInteger(2), Exception);
    ds.edit();
    ds.field(2).setAsInteger(2);
    // cancel drops the pending change and restores the posted value, 1.
    ds.cancel();
    EXPECT_EQ(ds.field(2).asInteger(), 1);
    ds.edit();
    ds.field(2).setAsInteger(3);
    ds.post();
    EXPECT_EQ(ds.field(2).asInteger(), 3);

    ds.append();
    ds.field(2).setAsInteger(4);
    ds.append(); // appending again posts the pending record
    // The cancel drops only the empty record from the second append; the record holding 4 was
    // already posted, so the count is that one plus the first.
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST(DataSet, SizedTextIsCutInGb18030Bytes) {
    DataSet ds = sample(); // Name holds 10 bytes
    ds.append();
    ds.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("条码打印工具标签"));
    ds.post();
    // Eight two-byte characters need 16 bytes, and the 10-byte size keeps the first five.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("条码打印工"));
}

// Records are kept compactly, equal neighbouring texts in one entry: an
// edit of one record changes no other, and a refused batch adds nothing.
TEST(DataSet, RecordsKeepTheirOwnValuesThroughEditsAndRefusedAppends) {
    DataSet ds;
    ds.addFieldDef(QStringLiteral("Name"), FieldType::String);
    ds.addFieldDef(QStringLiteral("Data"), FieldType::Blob);
    ds.addFieldDef(QStringLiteral("Count"), FieldType::Integer);
    ds.createDataSet();
    const FieldValue row[] = {QStringLiteral("宫保鸡丁"), QByteArray("\0\1", 2), int32_t{-7}};
    // appendRecords takes values for whole records in field order, one record per three values
    // here, so the two calls give two records with equal values.
    ds.appendRecords(row);
    ds.appendRecords(row);
    ds.appendRecord({QString(), QByteArray(), std::monostate{}});

    ds.first();
    ds.edit();
    ds.field(0).setAsString(QStringLiteral("鱼香肉丝"));
    ds.field(1).setAsBytes(QByteArray("xyz"));
    ds.post();
    // Editing record 0 leaves record 1 unchanged, although both were appended from the same row.
    EXPECT_EQ(ds.value(0, 0), FieldValue(QStringLiteral("鱼香肉丝")));
    EXPECT_EQ(ds.value(0, 1), FieldValue(QByteArray("xyz")));
    EXPECT_EQ(ds.value(1, 0), FieldValue(QStringLiteral("宫保鸡丁")));
    EXPECT_EQ(ds.value(1, 1), FieldValue(QByteArray("\0\1", 2)));
    EXPECT_EQ(ds.value(1, 2), FieldValue(int32_t{-7}));
    // An empty text and empty bytes are values, not null.
    EXPECT_EQ(ds.value(2, 0), FieldValue(QString()));
    EXPECT_EQ(ds.value(2, 1), FieldValue(QByteArray()));
    ds.last();
    EXPECT_FALSE(ds.field(0).isNull());
    EXPECT_TRUE(ds.field(2).isNull());

    // Six values make two records. The second record's last value is an int64_t for the Integer
    // field Count, and the whole batch is refused, including the valid first record.
    const FieldValue badSecondRecord[] = {QStringLiteral("a"), std::monostate{}, int32_t{1},
                                          QStringLiteral("b"), std::monostate{}, int64_t{2}};
    EXPECT_THROW(ds.appendRecords(badSecondRecord), Exception);
    EXPECT_EQ(ds.recordCount(), 3);
    // After the refused batch, appending still works and puts the new record at index 3.
    ds.appendRecords(row);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.value(3, 0), FieldValue(QStringLiteral("宫保鸡丁")));
}
