/*
 * Splits report text into literal parts and [dataSet."field"] references, and turns field values
 * into display text. DisplayFormat::parse reads a number pattern into a prefix, a suffix, grouping
 * and digit counts. Each format overload produces plain digits with maxDecimals decimals, and
 * finish trims them, pads them, groups them and adds the sign and affixes. displayText picks the
 * overload from the alternative the FieldValue holds.
 */
#include "expression.h"

#include "platform/exception.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace report {
namespace {

// Trims the text and removes one pair of enclosing double quotes, so " \"Amount\" " gives Amount;
// a lone quote is left as it is.
QString unquote(QString text) {
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        return text.mid(1, text.size() - 2);
    }
    return text;
}

// Rounds a count of ten-thousandths to the given number of decimals (0..4),
// halves away from zero, and gives it as a plain decimal text.
QString currencyDigits(int64_t tenThousandths, int decimals) {
    // Example: 12345 (1.2345) with 2 decimals gives unit 100, magnitude 123 (remainder 45 is under
    // 50) and scale 100, so "1.23"; with 4 decimals unit stays 1 and nothing is rounded.
    const bool negative = tenThousandths < 0;
    // The magnitude of INT64_MIN does not fit an int64_t.
    uint64_t magnitude = negative ? static_cast<uint64_t>(-(tenThousandths + 1)) + 1
                                  : static_cast<uint64_t>(tenThousandths);
    uint64_t unit = 1;
    for (int i = decimals; i < 4; ++i) {
        unit *= 10;
    }
    // Rounding works on the magnitude before the sign is put back, so halves move away from zero:
    // -15000 with 0 decimals gives 1 plus 1, which is "-2".
    magnitude = (magnitude / unit + (magnitude % unit >= unit / 2 && unit > 1 ? 1 : 0));
    const uint64_t scale = 10000 / unit;
    QString text = QString::number(magnitude / scale);
    if (decimals > 0) {
        text += QLatin1Char('.') +
                QStringLiteral("%1").arg(magnitude % scale, decimals, 10, QLatin1Char('0'));
    }
    // A negative amount that rounds to zero, such as -4 with 2 decimals, gives "0.00" without a
    // minus sign.
    return negative && magnitude != 0 ? QLatin1Char('-') + text : text;
}

TextPart literalPart(const QString& text) {
    TextPart part;
    part.literal = text;
    return part;
}

} // namespace

// Example: Total [Orders."Amount"] USD gives the literal "Total ", a field with data set Orders
// and field Amount, and the literal " USD". Text is gathered into one literal until the next field
// or the end, so two literal parts are never adjacent.
std::vector<TextPart> parseText(const QString& text) {
    std::vector<TextPart> parts;
    QString literal;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        // A '[' with no later ']' keeps the rest of the text, the '[' included, as a literal.
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (open < 0 || close < 0) {
            literal += text.mid(pos);
            break;
        }
        literal += text.mid(pos, open - pos);
        const QString inside = text.mid(open + 1, close - open - 1);
        // Only the first dot splits, so [a."b.c"] names field b.c. Any bracketed text without a
        // dot after a non-empty data set, such as [page] or [.x], throws.
        const qsizetype dot = inside.indexOf(QLatin1Char('.'));
        TextPart field;
        field.isField = true;
        field.literal = text.mid(open, close - open + 1);
        if (dot > 0) {
            field.dataSet = inside.left(dot).trimmed();
            field.field = unquote(inside.mid(dot + 1));
        }
        if (field.dataSet.isEmpty() || field.field.isEmpty()) {
            throw plat::Exception(
                QStringLiteral("表达式%1不正确: 应为[数据集.\"字段\"]").arg(field.literal));
        }
        if (!literal.isEmpty()) {
            parts.push_back(literalPart(literal));
            literal.clear();
        }
        parts.push_back(std::move(field));
        pos = close + 1;
    }
    if (!literal.isEmpty()) {
        parts.push_back(literalPart(literal));
    }
    return parts;
}

// Builds the form parseText reads back: Orders and Amount give [Orders."Amount"].
QString fieldReference(const QString& dataSet, const QString& field) {
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

// Example: "$#,##0.00 USD" gives prefix "$", suffix " USD", grouping on, one minimum integer
// digit, and two minimum and two maximum decimals; "0.0#" gives one minimum and two maximum
// decimals. An empty pattern returns a default-constructed format.
DisplayFormat DisplayFormat::parse(const QString& pattern) {
    DisplayFormat f;
    if (pattern.isEmpty()) {
        return f;
    }
    const auto isNumberChar = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') ||
               c == QLatin1Char('.');
    };
    qsizetype start = 0;
    while (start < pattern.size() && pattern[start] != QLatin1Char('0') &&
           pattern[start] != QLatin1Char('#')) {
        ++start;
    }
    if (start == pattern.size()) {
        throw plat::Exception(
            QStringLiteral("显示格式[%1]不正确: 缺少数字部分(如 0.00)").arg(pattern));
    }
    qsizetype end = start;
    while (end < pattern.size() && isNumberChar(pattern[end])) {
        ++end;
    }
    const QString number = pattern.mid(start, end - start);
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    const QString integerPart = dot < 0 ? number : number.left(dot);
    const QString decimalPart = dot < 0 ? QString() : number.mid(dot + 1);
    // A second dot or a comma among the decimals, as in "0.0.0", is rejected; commas in the
    // integer part only switch grouping on, and groups are always three digits.
    if (decimalPart.contains(QLatin1Char('.')) || decimalPart.contains(QLatin1Char(','))) {
        throw plat::Exception(QStringLiteral("显示格式[%1]不正确").arg(pattern));
    }
    f.m_valid = true;
    f.m_prefix = pattern.left(start);
    f.m_suffix = pattern.mid(end);
    f.m_grouping = integerPart.contains(QLatin1Char(','));
    f.m_minIntegerDigits = static_cast<int>(integerPart.count(QLatin1Char('0')));
    f.m_minDecimals = static_cast<int>(decimalPart.count(QLatin1Char('0')));
    f.m_maxDecimals = static_cast<int>(decimalPart.size());
    return f;
}

QString DisplayFormat::format(double value) const {
    return finish(QString::number(value, 'f', m_maxDecimals));
}

QString DisplayFormat::format(plat::Currency value) const {
    if (m_maxDecimals <= 4) {
        return finish(currencyDigits(value.value, m_maxDecimals));
    }
    // Currency holds only four decimals, so further places are zeros: six decimals give the four
    // exact digits followed by "00".
    return finish(currencyDigits(value.value, 4) + QString(m_maxDecimals - 4, QLatin1Char('0')));
}

// The zero decimals added here are trimmed by finish down to the minimum.
QString DisplayFormat::format(int64_t value) const {
    QString digits = QString::number(value);
    if (m_maxDecimals > 0) {
        digits += QLatin1Char('.') + QString(m_maxDecimals, QLatin1Char('0'));
    }
    return finish(digits);
}

// Only trailing zeros are removed here and none are added, because each caller supplies
// maxDecimals decimals, which is at least the minimum. Example with "#,##0.00": "-1234567.50"
// gives "1234567" and "50", then grouping gives "1,234,567", so the result is "-1,234,567.50".
QString DisplayFormat::finish(QString digits) const {
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative) {
        digits.remove(0, 1);
    }
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString integer = dot < 0 ? digits : digits.left(dot);
    QString decimals = dot < 0 ? QString() : digits.mid(dot + 1);
    while (decimals.size() > m_minDecimals && decimals.endsWith(QLatin1Char('0'))) {
        decimals.chop(1);
    }
    // With "#.##", the value 0.5 becomes ".5"; zero becomes "0", because its decimals are trimmed
    // away and the integer is kept.
    if (integer == QLatin1String("0") && m_minIntegerDigits == 0 && !decimals.isEmpty()) {
        integer.clear();
    }
    while (integer.size() < m_minIntegerDigits) {
        integer.prepend(QLatin1Char('0'));
    }
    if (m_grouping) {
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3) {
            integer.insert(i, QLatin1Char(','));
        }
    }
    QString number = integer;
    if (!decimals.isEmpty()) {
        number += QLatin1Char('.') + decimals;
    }
    // A value that shows as all zeros loses its minus sign, so -0.001 under "0.00" gives "0.00".
    const bool zero = std::none_of(number.begin(), number.end(), [](QChar c) {
        return c >= QLatin1Char('1') && c <= QLatin1Char('9');
    });
    return m_prefix + (negative && !zero ? QStringLiteral("-") : QString()) + number + m_suffix;
}

// Text is returned as it is, and Booleans always give True or False. Integers, currency and other
// doubles use the format only when it is not empty. Byte arrays are read as UTF-8, and empty or
// other values give the empty text.
QString displayText(const plat::FieldValue& value, plat::FieldType type,
                    const DisplayFormat& format) {
    using plat::FieldType;
    if (std::holds_alternative<std::monostate>(value)) {
        return {};
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        return *text;
    }
    if (const auto* v = std::get_if<int32_t>(&value)) {
        return format.isEmpty() ? QString::number(*v) : format.format(int64_t{*v});
    }
    if (const auto* v = std::get_if<int64_t>(&value)) {
        return format.isEmpty() ? QString::number(*v) : format.format(*v);
    }
    if (const auto* v = std::get_if<plat::Currency>(&value)) {
        return format.isEmpty() ? v->toString() : format.format(*v);
    }
    if (const auto* v = std::get_if<bool>(&value)) {
        return *v ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (const auto* v = std::get_if<double>(&value)) {
        if (type == FieldType::DateTime) {
            // Date-times are days counted from 1899-12-30, rounded to the nearest millisecond
            // before they are added; for example 1.5 gives 1899-12-31 12:00:00.
            const qint64 ms = std::llround(*v * 86400000.0);
            const QDateTime when = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(ms);
            // A time of exactly midnight drops the time part, so 1.0 gives "1899-12-31".
            return when.time() == QTime(0, 0)
                       ? when.toString(QStringLiteral("yyyy-MM-dd"))
                       : when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        return format.isEmpty() ? QString::number(*v, 'g', 15) : format.format(*v);
    }
    if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        return QString::fromUtf8(*bytes);
    }
    return {};
}

} // namespace report
