/*
 * Tests writeDataPacket and readDataPacket, which turn an active DataSet into bytes and back into
 * a new DataSet. A round trip must keep each field's name, type and size and every value, null
 * included, and writing the copy again must give the same bytes. Reading throws an Exception whose
 * message wraps a reason. Packets are refused when they are cut short or carry trailing bytes.
 * They are also refused for a bad header, field type, record count, value tag or boolean byte, a
 * duplicate field name, or invalid UTF-8 text.
 */
#include "platform/datapacket.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

DataSet everyType() {
    DataSet ds;
    ds.addFieldDef(QStringLiteral("名称"), FieldType::String, 200);
    ds.addFieldDef(QStringLiteral("Count"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("Id"), FieldType::LargeInt);
    ds.addFieldDef(QStringLiteral("Rate"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("销售价格"), FieldType::Currency);
    ds.addFieldDef(QStringLiteral("Flag"), FieldType::Boolean);
    ds.addFieldDef(QStringLiteral("When"), FieldType::DateTime);
    ds.addFieldDef(QStringLiteral("Data"), FieldType::Blob);
    ds.createDataSet();
    // 9007199254740993 is 2^53 + 1, which no double holds exactly, so an exact round trip shows
    // LargeInt values are not carried as floating point.
    ds.appendRecord({QStringLiteral("宫保鸡丁"), int32_t{-7}, int64_t{9007199254740993}, 0.1,
                     Currency{-12345}, true, 46373.5, QByteArray("\x00\xff", 2)});
    // The all-null record and the following record of zero and empty values, -0.0 included, check
    // that null and an empty or zero value stay distinct.
    ds.appendRecord({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                     std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
    ds.appendRecord(
        {QString(), int32_t{0}, int64_t{0}, -0.0, Currency{0}, false, 0.0, QByteArray()});
    return ds;
}

} // namespace

TEST(DataPacket, RoundTripKeepsFieldsAndEveryValue) {
    DataSet original = everyType();
    // The cursor is moved off record 0 to show that writing leaves it where it is, while the copy
    // starts at record 0.
    original.moveTo(1);
    const QByteArray packet = writeDataPacket(original);
    EXPECT_EQ(original.recNo(), 1); // writing does not move the cursor

    auto copy = readDataPacket(packet);
    ASSERT_EQ(copy->fieldCount(), original.fieldCount());
    for (int i = 0; i < original.fieldCount(); ++i) {
        EXPECT_EQ(copy->fieldDefs()[i].name, original.fieldDefs()[i].name);
        EXPECT_EQ(copy->fieldDefs()[i].type, original.fieldDefs()[i].type);
        EXPECT_EQ(copy->fieldDefs()[i].size, original.fieldDefs()[i].size);
    }
    ASSERT_EQ(copy->recordCount(), 3);
    EXPECT_EQ(copy->recNo(), 0);
    for (int r = 0; r < 3; ++r) {
        for (int f = 0; f < original.fieldCount(); ++f) {
            EXPECT_EQ(copy->value(r, f), original.value(r, f)) << r << "," << f;
        }
    }
    // Encoding the copy gives the same packet byte for byte.
    EXPECT_EQ(writeDataPacket(*copy), packet);
}

TEST(DataPacket, EmptyDataSets) {
    DataSet noRecords;
    noRecords.addFieldDef(QStringLiteral("编号"), FieldType::String, 200);
    noRecords.createDataSet();
    auto copy = readDataPacket(writeDataPacket(noRecords));
    EXPECT_EQ(copy->fieldCount(), 1);
    EXPECT_EQ(copy->recordCount(), 0);
    EXPECT_TRUE(copy->eof());

    DataSet noFields;
    noFields.createDataSet();
    EXPECT_EQ(readDataPacket(writeDataPacket(noFields))->fieldCount(), 0);

    DataSet inactive;
    // A DataSet on which createDataSet was never called cannot be written.
    EXPECT_THROW(writeDataPacket(inactive), Exception);
}

TEST(DataPacket, EveryTruncationIsRefused) {
    const QByteArray packet = writeDataPacket(everyType());
    // Every prefix, from the empty one up to one byte short, must be refused.
    for (qsizetype size = 0; size < packet.size(); ++size) {
        EXPECT_THROW(readDataPacket(QByteArrayView(packet.constData(), size)), Exception) << size;
    }
}

TEST(DataPacket, MalformedPacketsGiveTheirReason) {
    DataSet one;
    one.addFieldDef(QStringLiteral("A"), FieldType::Boolean);
    one.createDataSet();
    one.appendRecord({true});
    const QByteArray good = writeDataPacket(one);
    // magic(4) version(2) count(2) nameLen(2) "A"(1) type(1) size(4) records(4) tag(1) value(1)
    ASSERT_EQ(good.size(), 22);

    struct Case {
        const char* what;
        qsizetype offset;
        char byte;
        const char* reason;
    };
    const Case cases[] = {
        {"magic", 0, 'X', "不是数据包"},          {"version", 4, 9, "数据包版本不支持"},
        {"field type", 11, 42, "字段类型不正确"}, {"record count", 16, 9, "记录数不正确"},
        {"tag", 20, 7, "值标记不正确"},           {"boolean", 21, 2, "布尔值不正确"},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        // Each case changes one byte of an otherwise good packet at an offset from the layout
        // above; for example, 11 is field A's type and 20 the tag of its only value.
        bad[c.offset] = c.byte;
        try {
            readDataPacket(bad);
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("数据包格式不正确[%1]").arg(QString::fromUtf8(c.reason)))
                << c.what;
        }
    }
    // One byte past the end is refused too, so the reader requires the exact length.
    EXPECT_THROW(readDataPacket(good + 'x'), Exception);

    // A huge record count is refused before anything is allocated for it.
    QByteArray huge = good;
    // Offsets 16 to 19 are the record count, set here to a count far beyond what 22 bytes could
    // hold.
    huge[16] = '\xff';
    huge[17] = '\xff';
    huge[18] = '\xff';
    huge[19] = '\x7f';
    EXPECT_THROW(readDataPacket(huge), Exception);
}

TEST(DataPacket, InvalidUtf8AndDuplicateNamesAreRefused) {
    DataSet two;
    two.addFieldDef(QStringLiteral("A"), FieldType::String);
    two.addFieldDef(QStringLiteral("B"), FieldType::String);
    two.createDataSet();
    two.appendRecord({QStringLiteral("x"), QStringLiteral("y")});
    QByteArray packet = writeDataPacket(two);

    QByteArray duplicate = packet;
    // Offset 18 is the second field's one-letter name; changing it to a gives a name equal to A
    // when case is ignored.
    duplicate[18] = 'a'; // second field's name, letter case ignored
    EXPECT_THROW(readDataPacket(duplicate), Exception);

    QByteArray badText = packet;
    badText[packet.size() - 6] = '\xff'; // first value's only byte
    EXPECT_THROW(readDataPacket(badText), Exception);
}
