/*
 * Rounds long double amounts into currency, and renders typed values as message text.
 */
#include "value.h"

#include <cmath>

plat::Currency roundedCurrency(long double amount) {
    const long double scaled = std::rint(amount * 10000);
    // These bounds are the int64_t range, so the cast below cannot overflow. For example, 1.23456
    // scales to 12345.6 and rounds to 12346.
    if (scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L) {
        return plat::Currency{static_cast<int64_t>(scaled)};
    }
    // Out of range: the platform's conversion raises its error.
    return plat::Currency::fromDouble(static_cast<double>(amount));
}

QString TValue::toString() const {
    switch (type()) {
    case Type::Empty:
        return QStringLiteral("(empty)");
    case Type::Integer:
        return QString::number(integer());
    case Type::Int64:
        return QString::number(int64());
    case Type::Extended:
        return QString::number(static_cast<double>(extended()), 'g', 15);
    case Type::Double:
        return QString::number(toDouble(), 'g', 15);
    case Type::Currency:
        return currency().toString();
    case Type::Boolean:
        return boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case Type::String:
        return string();
    }
    // Reached only if type() yields an index outside the enumeration.
    return {};
}
