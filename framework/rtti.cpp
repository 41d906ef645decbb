/*
 * Converts typed values into the forms that field writers store, and implements the class
 * information's ancestry check and object creation. A value whose type does not fit the conversion
 * raises "Invalid class typecast" through invalidTypecast.
 */
#include "rtti.h"

#include "obj.h"

#include "platform/exception.h"

namespace rtti {

void invalidTypecast() {
    throw plat::Exception(QStringLiteral("Invalid class typecast"));
}

// Only integer types are accepted, so a float, currency, boolean or string throws rather than
// being truncated. invalidTypecast never returns, so no return statement follows the switch.
int64_t integerOf(const TValue& value) {
    switch (value.type()) {
    case TValue::Type::Integer:
        return value.integer();
    case TValue::Type::Int64:
        return value.int64();
    default:
        invalidTypecast();
    }
}

long double floatOf(const TValue& value) {
    switch (value.type()) {
    case TValue::Type::Integer:
        return value.integer();
    case TValue::Type::Int64:
        return static_cast<long double>(value.int64());
    case TValue::Type::Extended:
        return value.extended();
    case TValue::Type::Double:
        return value.toDouble();
    case TValue::Type::Currency:
        // A currency holds its amount as a count of ten-thousandths, so a stored 12345 gives
        // 1.2345.
        return static_cast<long double>(value.currency().value) / 10000;
    default:
        invalidTypecast();
    }
}

plat::Currency currencyOf(const TValue& value) {
    if (value.type() == TValue::Type::Currency) {
        return value.currency();
    }
    // Every other type goes through floatOf, so a boolean or string still throws. A float of
    // 1.23456 becomes 12346 ten-thousandths.
    return roundedCurrency(floatOf(value));
}

const QString& textOf(const TValue& value) {
    if (value.type() != TValue::Type::String) {
        invalidTypecast();
    }
    return value.string();
}

} // namespace rtti

TClassInfo::TClassInfo(QString name, const TClassInfo* parent, Factory factory,
                       std::vector<TRttiField> fields)
    : m_name(std::move(name))
    , m_parent(parent)
    , m_factory(factory)
    , m_fields(std::move(fields)) {}

bool TClassInfo::inheritsFrom(const TClassInfo& other) const noexcept {
    // The walk starts at this class itself, so a class inherits from itself. A null parent ends
    // the chain.
    for (const TClassInfo* c = this; c; c = c->m_parent) {
        if (c == &other) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<TObj> TClassInfo::create() const {
    if (!m_factory) {
        throw plat::Exception(QStringLiteral("类[%1]不能创建对象").arg(m_name));
    }
    std::unique_ptr<TObj> object = m_factory();
    // Clear runs on each new object, so create returns it in its cleared state.
    object->Clear();
    return object;
}
