#pragma once

#include <QString>

#include <cstdint>

namespace plat {

// A fixed-point amount: a signed 64-bit count of ten-thousandths.
struct Currency {
    int64_t value = 0;

    static Currency fromDouble(double amount);
    double toDouble() const noexcept { return static_cast<double>(value) / 10000.0; }
    // Shortest decimal text: "12.5", "-0.0001", "3".
    QString toString() const;

    friend bool operator==(Currency, Currency) = default;
};

// Days since 1899-12-30, the time of day as the fraction.
using DateTime = double;

} // namespace plat
