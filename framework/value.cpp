#include "value.h"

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
    return {};
}
