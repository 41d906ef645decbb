#pragma once

#include "variant.h"

#include <QByteArray>
#include <QString>

namespace plat {

// Owning C++ handle over one PvVariant: copies deep, frees on destruction.
class Variant {
public:
    Variant() noexcept;
    // Deep copy of a value owned by someone else (an export's argument).
    explicit Variant(const PvVariant& borrowed);
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant other) noexcept;
    ~Variant();

    static Variant fromText(const QString& text);
    static Variant fromBytes(const QByteArray& bytes);
    static Variant fromInt32(int32_t value);
    // An array of empty elements with the given bounds.
    static Variant array(int32_t lower, int32_t upper);

    PvType type() const noexcept { return static_cast<PvType>(m_value.type); }
    bool isArray() const noexcept { return m_value.type == PV_ARRAY; }
    const PvVariant& raw() const noexcept { return m_value; }

    // Puts a value at an index of this array; the element takes it over.
    void setAt(int32_t index, Variant value);

private:
    PvVariant m_value;
};

// Readers of a borrowed value; each raises plat::Exception for another type.
QString variantText(const PvVariant& value);
QByteArray variantBytes(const PvVariant& value);
int32_t variantInt32(const PvVariant& value);

} // namespace plat
