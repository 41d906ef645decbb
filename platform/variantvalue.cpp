/*
 * Wraps the C value functions in an owning C++ type that deep-copies on copy, takes over on move
 * and frees in its destructor, and adds readers for borrowed values. Each failing C call is turned
 * into a plat::Exception by check, so the factories throw instead of returning a partly built
 * value.
 */
#include "variantvalue.h"

#include "exception.h"

#include <utility>

namespace plat {
namespace {

void check(int rc) {
    if (rc != 0) {
        throw Exception(QStringLiteral("内存不足或变体数据不正确"));
    }
}

} // namespace

Variant::Variant() noexcept
    : m_value(pv_empty()) {}

Variant::Variant(const PvVariant& borrowed)
    : m_value(pv_empty()) {
    check(pv_copy(&m_value, &borrowed));
}

// Delegates to the borrowing constructor, so the copy is deep.
Variant::Variant(const Variant& other)
    : Variant(other.m_value) {}

// The source is left empty, so its destructor frees nothing.
Variant::Variant(Variant&& other) noexcept
    : m_value(std::exchange(other.m_value, pv_empty())) {}

// Takes its argument by value: the copy or move happens at the call, and the swap hands the old
// value to other, whose destructor frees it.
Variant& Variant::operator=(Variant other) noexcept {
    std::swap(m_value, other.m_value);
    return *this;
}

Variant::~Variant() {
    pv_free(&m_value);
}

Variant Variant::fromText(const QString& text) {
    Variant v;
    // size() counts UTF-16 code units, which is the length the text value stores.
    check(pv_make_text(&v.m_value, reinterpret_cast<const uint16_t*>(text.utf16()),
                       static_cast<int32_t>(text.size())));
    return v;
}

Variant Variant::fromBytes(const QByteArray& bytes) {
    Variant v;
    check(pv_make_bytes(&v.m_value, reinterpret_cast<const uint8_t*>(bytes.constData()),
                        bytes.size()));
    return v;
}

Variant Variant::fromInt32(int32_t value) {
    Variant v;
    v.m_value = pv_int32(value);
    return v;
}

Variant Variant::array(int32_t lower, int32_t upper) {
    Variant v;
    check(pv_make_array(&v.m_value, lower, upper));
    return v;
}

void Variant::setAt(int32_t index, Variant value) {
    PvVariant* slot = pv_array_at(&m_value, index);
    if (slot == nullptr) {
        throw Exception(QStringLiteral("变体数组下标[%1]越界").arg(index));
    }
    // The slot's previous content is freed before the new storage moves in; value is left empty so
    // its own destructor does not free it again.
    pv_free(slot);
    *slot = std::exchange(value.m_value, pv_empty());
}

QString variantText(const PvVariant& value) {
    if (value.type != PV_TEXT) {
        throw Exception(QStringLiteral("变体不是文本"));
    }
    return QString(reinterpret_cast<const QChar*>(value.v.text.units), value.v.text.length);
}

QByteArray variantBytes(const PvVariant& value) {
    if (value.type != PV_BYTES) {
        throw Exception(QStringLiteral("变体不是字节数组"));
    }
    return QByteArray(reinterpret_cast<const char*>(value.v.bytes.data),
                      static_cast<qsizetype>(value.v.bytes.size));
}

int32_t variantInt32(const PvVariant& value) {
    switch (value.type) {
    case PV_INT32:
        return value.v.int32;
    case PV_INT64:
        // A 64-bit value is accepted only when it fits: 5000000000 is refused, -7 is returned as
        // -7.
        if (value.v.int64 >= INT32_MIN && value.v.int64 <= INT32_MAX) {
            return static_cast<int32_t>(value.v.int64);
        }
        break;
    default:
        break;
    }
    throw Exception(QStringLiteral("变体不是32位整数"));
}

} // namespace plat
