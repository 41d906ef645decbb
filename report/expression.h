#pragma once

#include "platform/dataset.h"

#include <QString>

#include <vector>

namespace report {

// A text with field references such as 售价[条码打印."销售价格"]元: literal
// parts and references to a field of a report data set by its user name.
struct TextPart {
    QString literal; // the literal text, or the reference as written
    bool isField = false;
    QString dataSet;
    QString field;
};

// Splits a text into its parts. "[" opens a reference up to the next "]";
// its inside must be dataSet."field" (or dataSet.field). A "[" without a
// closing "]" is literal text. A malformed reference raises plat::Exception.
std::vector<TextPart> parseText(const QString& text);

// The reference to a field as the designer inserts it: [dataSet."field"].
QString fieldReference(const QString& dataSet, const QString& field);

// A display format for numbers: an optional literal prefix and suffix around
// a number pattern of "0", "#", "," and ".": "0.00" two decimals, "#,##0.##"
// thousands separated and up to two decimals, "¥0.00" with a currency sign.
class DisplayFormat {
public:
    DisplayFormat() = default;
    // An empty pattern shows numbers as they are; a pattern without a number
    // part raises plat::Exception.
    static DisplayFormat parse(const QString& pattern);

    bool isEmpty() const { return !m_valid; }
    QString format(double value) const;
    QString format(plat::Currency value) const;
    QString format(int64_t value) const;

private:
    // Applies the pattern to a plain decimal text like "-1234.5678".
    QString finish(QString digits) const;

    bool m_valid = false;
    QString m_prefix;
    QString m_suffix;
    int m_minDecimals = 0;
    int m_maxDecimals = 0;
    int m_minIntegerDigits = 1;
    bool m_grouping = false;
};

// A field value as a label shows it: numbers through the format (when it is
// not empty), dates as yyyy-MM-dd (with the time when it has one), null as
// the empty text.
QString displayText(const plat::FieldValue& value, plat::FieldType type,
                    const DisplayFormat& format);

} // namespace report
