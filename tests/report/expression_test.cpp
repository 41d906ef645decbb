/*
 * Tests three pieces of label text handling. The parser splits text into literals and
 * [dataSet.field] references, and refuses references missing a part. Number patterns are applied
 * to currency held in ten-thousandths, to doubles and to integers. Display text shows each field
 * type, with or without a pattern.
 */
#include "report/expression.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

using namespace report;

TEST(ParseText, SplitsLiteralsAndFieldReferences) {
    // Gives four parts: a literal, a field with a quoted name whose quotes are stripped, a literal
    // keeping its trailing space, and an unquoted field.
    const auto parts = parseText(QStringLiteral("售价[条码打印.\"销售价格\"]元 [ds.name]"));
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].literal, QStringLiteral("售价"));
    EXPECT_FALSE(parts[0].isField);
    EXPECT_TRUE(parts[1].isField);
    EXPECT_EQ(parts[1].dataSet, QStringLiteral("条码打印"));
    EXPECT_EQ(parts[1].field, QStringLiteral("销售价格"));
    EXPECT_EQ(parts[2].literal, QStringLiteral("元 "));
    EXPECT_EQ(parts[3].dataSet, QStringLiteral("ds"));
    EXPECT_EQ(parts[3].field, QStringLiteral("name"));

    // A "[" that never closes is text.
    const auto open = parseText(QStringLiteral("a[b"));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].literal, QStringLiteral("a[b"));
    EXPECT_EQ(fieldReference(QStringLiteral("条码打印"), QStringLiteral("名称")),
              QStringLiteral("[条码打印.\"名称\"]"));
}

TEST(ParseText, RefusesReferencesWithoutDataSetOrField) {
    // Each text lacks a data set, a field, or the whole reference inside its brackets.
    for (const char* text : {"[名称]", "[.\"x\"]", "[ds.]", "x[]"}) {
        EXPECT_THROW(parseText(QString::fromUtf8(text)), plat::Exception) << text;
    }
}

TEST(DisplayFormat, FormatsNumbersAndCurrency) {
    struct Case {
        const char* pattern;
        int64_t tenThousandths;
        const char* expected;
    };
    // Values are in ten-thousandths: 125050 is 12.505, which rounds to 12.51, and 99999 is 9.9999,
    // which carries to 10.00. A leading # drops the zero, so 0.5 shows as .50. In the 0.0 case,
    // -100 is -0.01, which rounds to 0.0 with no minus sign.
    const Case cases[] = {
        {"0.00", 125000, "12.50"},
        {"0.00", 125050, "12.51"}, // halves away from zero
        {"0.00", -125050, "-12.51"},
        {"¥0.00", 99999, "¥10.00"},
        {"#,##0.00", 12345678900, "1,234,567.89"},
        {"0", 124999, "12"},
        {"0.##", 125000, "12.5"},
        {"0.00元", 0, "0.00元"},
        {"0.0", -100, "0.0"},
        {"#.00", 5000, ".50"},
    };
    for (const Case& c : cases) {
        const DisplayFormat format = DisplayFormat::parse(QString::fromUtf8(c.pattern));
        EXPECT_EQ(format.format(plat::Currency{c.tenThousandths}), QString::fromUtf8(c.expected))
            << c.pattern << " " << c.tenThousandths;
    }
    EXPECT_EQ(DisplayFormat::parse(QStringLiteral("0.00")).format(2.5), QStringLiteral("2.50"));
    EXPECT_EQ(DisplayFormat::parse(QStringLiteral("#,##0")).format(int64_t{-1234567}),
              QStringLiteral("-1,234,567"));
    EXPECT_TRUE(DisplayFormat::parse(QString()).isEmpty());
    // A pattern without any digit placeholder is refused by throwing, while an empty pattern
    // parses to an empty format.
    EXPECT_THROW(DisplayFormat::parse(QStringLiteral("元")), plat::Exception);
}

TEST(DisplayText, ShowsEachFieldTypeAsALabelWould) {
    const DisplayFormat none;
    const DisplayFormat twoDecimals = DisplayFormat::parse(QStringLiteral("0.00"));
    using plat::FieldType;
    EXPECT_EQ(displayText(std::monostate{}, FieldType::Currency, twoDecimals), QString());
    // Without a pattern, currency drops trailing zeros, while an integer takes the pattern and a
    // string is shown unchanged.
    EXPECT_EQ(displayText(plat::Currency{125000}, FieldType::Currency, none),
              QStringLiteral("12.5"));
    EXPECT_EQ(displayText(plat::Currency{125000}, FieldType::Currency, twoDecimals),
              QStringLiteral("12.50"));
    EXPECT_EQ(displayText(int32_t{7}, FieldType::Integer, twoDecimals), QStringLiteral("7.00"));
    EXPECT_EQ(displayText(QStringLiteral("12"), FieldType::String, twoDecimals),
              QStringLiteral("12"));
    // A DateTime is a day count: a whole number shows only the date, and the half-day fraction
    // adds a noon time.
    EXPECT_EQ(displayText(45292.0, FieldType::DateTime, none), QStringLiteral("2024-01-01"));
    EXPECT_EQ(displayText(45292.5, FieldType::DateTime, none),
              QStringLiteral("2024-01-01 12:00:00"));
}
