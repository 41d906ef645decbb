#pragma once

#include "platform/currency.h"

#include <QString>

#include <cstdint>
#include <variant>

// A date-time: days since 1899-12-30 with the time of day as the fraction.
// It is a type of its own, not a plain double, so that overloads taking a
// float and overloads taking a date-time can never be mixed up.
struct TDateTime {
    double value = 0.0;

    friend bool operator==(TDateTime, TDateTime) = default;
};

// The amount rounded to the nearest ten-thousandth; beyond the currency's
// range the platform's conversion error.
plat::Currency roundedCurrency(long double amount);

// A value together with its type, or empty. JSON reads, JSON defaults of the
// mapped objects and field writes pass values this way.
class TValue {
public:
    enum class Type { Empty, Integer, Int64, Extended, Double, Currency, Boolean, String };

    TValue() = default;
    static TValue fromInteger(int32_t value) { return TValue(value); }
    static TValue fromInt64(int64_t value) { return TValue(value); }
    static TValue fromExtended(long double value) { return TValue(value); }
    static TValue fromDouble(double value) { return TValue(value); }
    static TValue fromCurrency(plat::Currency value) { return TValue(value); }
    static TValue fromBoolean(bool value) { return TValue(value); }
    static TValue fromString(QString value) { return TValue(std::move(value)); }

    Type type() const noexcept { return static_cast<Type>(m_value.index()); }
    bool isEmpty() const noexcept { return type() == Type::Empty; }

    // The held value; each must only be called for its own type.
    int32_t integer() const { return std::get<int32_t>(m_value); }
    int64_t int64() const { return std::get<int64_t>(m_value); }
    long double extended() const { return std::get<long double>(m_value); }
    double toDouble() const { return std::get<double>(m_value); }
    plat::Currency currency() const { return std::get<plat::Currency>(m_value); }
    bool boolean() const { return std::get<bool>(m_value); }
    const QString& string() const { return std::get<QString>(m_value); }

    // Text for messages: "(empty)", the number, "True"/"False" or the text.
    QString toString() const;

    friend bool operator==(const TValue&, const TValue&) = default;

private:
    using Storage = std::variant<std::monostate, int32_t, int64_t, long double, double,
                                 plat::Currency, bool, QString>;
    template <typename T>
    explicit TValue(T value)
        : m_value(std::move(value)) {}

    Storage m_value;
};
