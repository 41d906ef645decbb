/*
 * Converts a double into the fixed-point count of ten-thousandths, and prints that count as the
 * shortest decimal text without passing through a double.
 */
#include "currency.h"

#include "exception.h"

#include <cmath>
#include <limits>

namespace plat {

Currency Currency::fromDouble(double amount) {
    // In the default rounding mode nearbyint rounds half to even, so a scaled 12345.5 becomes
    // 12346 and 12344.5 becomes 12344.
    const double scaled = std::nearbyint(amount * 10000.0);
    // Beyond +-2^63 the amount cannot be held; NaN fails the same test.
    if (!(scaled > -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) {
        throw Exception(QStringLiteral("数值[%1]超出货币类型的范围").arg(amount));
    }
    return Currency{static_cast<int64_t>(scaled)};
}

QString Currency::toString() const {
    const bool negative = value < 0;
    // Negating value + 1 keeps the most negative value from overflowing, since its magnitude 2^63
    // fits only in uint64.
    const uint64_t magnitude =
        negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    QString text = QString::number(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        // For magnitude 125000 this gives 12 whole, fraction 5000, which is cut to 5, giving 12.5.
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0'))) {
            digits.chop(1);
        }
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace plat
