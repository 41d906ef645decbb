/*
 * Converts PvVariant values to text and to 32-bit integers for the library's exports. Both
 * conversions switch on value.type. Types that cannot be converted reach cannotConvert, which
 * throws plat::Exception naming the type through typeName. Doubles and currency become integers
 * through fromDouble, which rounds and then checks the range.
 */
#include "variantrules.h"

#include "platform/currency.h"
#include "platform/exception.h"
#include "platform/variantvalue.h"

#include <cmath>

namespace printlib {
namespace {

// Maps a type code to the name used in conversion errors; any code not listed gives "Unknown".
QString typeName(int32_t type) {
    switch (type) {
    case PV_EMPTY:
        return QStringLiteral("Empty");
    case PV_NULL:
        return QStringLiteral("Null");
    case PV_INT32:
        return QStringLiteral("Integer");
    case PV_INT64:
        return QStringLiteral("Int64");
    case PV_DOUBLE:
        return QStringLiteral("Double");
    case PV_CURRENCY:
        return QStringLiteral("Currency");
    case PV_BOOL:
        return QStringLiteral("Boolean");
    case PV_TEXT:
        return QStringLiteral("String");
    case PV_ARRAY:
        return QStringLiteral("Array");
    case PV_BYTES:
        return QStringLiteral("Byte Array");
    default:
        return QStringLiteral("Unknown");
    }
}

// Being [[noreturn]] lets the switch defaults that call it end without a return statement.
[[noreturn]] void cannotConvert(const PvVariant& value, const QString& to) {
    throw plat::Exception(
        QStringLiteral("无法将类型为(%1)的变体转换为%2").arg(typeName(value.type), to));
}

int32_t fromDouble(double number) {
    // For example, 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(number); // the default mode rounds halves to even
    // The test is written negated so that NaN, for which both comparisons are false, also throws,
    // as do the infinities.
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) {
        throw plat::Exception(QStringLiteral("数值[%1]超出整数的范围").arg(number));
    }
    return static_cast<int32_t>(rounded);
}

} // namespace

QString variantToText(const PvVariant& value) {
    switch (value.type) {
    case PV_EMPTY:
    case PV_NULL:
        return {};
    case PV_INT32:
        return QString::number(value.v.int32);
    case PV_INT64:
        return QString::number(value.v.int64);
    case PV_DOUBLE:
        // Fifteen significant digits print 0.1 as "0.1" rather than its longer binary expansion;
        // very large or small numbers switch to exponent form, for example 1e20 gives "1e+20".
        return QString::number(value.v.dbl, 'g', 15);
    case PV_CURRENCY:
        return plat::Currency{value.v.currency}.toString();
    case PV_BOOL:
        return value.v.boolean ? QStringLiteral("True") : QStringLiteral("False");
    case PV_TEXT:
        return plat::variantText(value);
    default:
        cannotConvert(value, QStringLiteral("字符串"));
    }
}

int32_t variantToInteger(const PvVariant& value) {
    switch (value.type) {
    case PV_EMPTY:
        return 0;
    case PV_INT32:
        return value.v.int32;
    case PV_INT64:
        // An int64 is never rounded: any value outside the int32 range throws.
        if (value.v.int64 < INT32_MIN || value.v.int64 > INT32_MAX) {
            throw plat::Exception(QStringLiteral("数值[%1]超出整数的范围").arg(value.v.int64));
        }
        return static_cast<int32_t>(value.v.int64);
    case PV_DOUBLE:
        return fromDouble(value.v.dbl);
    case PV_CURRENCY:
        // Currency counts ten-thousandths, so 25000 becomes 2.5, which rounds to 2 (halves to
        // even).
        return fromDouble(static_cast<double>(value.v.currency) / 10000.0);
    case PV_BOOL:
        // True converts to -1 and false to 0.
        return value.v.boolean ? -1 : 0;
    case PV_TEXT: {
        const QString text = plat::variantText(value);
        bool ok = false;
        // Surrounding spaces are ignored, so " 42 " gives 42; "4.2", the empty text and numbers
        // beyond the int range set ok to false and throw.
        const int32_t number = text.trimmed().toInt(&ok);
        if (!ok) {
            throw plat::Exception(QStringLiteral("文本[%1]不是有效的整数").arg(text));
        }
        return number;
    }
    default:
        cannotConvert(value, QStringLiteral("整数"));
    }
}

} // namespace printlib
