#pragma once

#include "value.h"

#include <QChar>
#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// The type information that data objects are walked by: each data class
// registers its fields once (name, kind, attributes in declaration order,
// typed read and write), its parent and how to make a new object of it.

class TObj;
class TClassInfo;

// Base class of the attributes that a registered field carries.
class TCustomAttribute {
public:
    virtual ~TCustomAttribute() = default;
};

// The kinds of field that the data object operations tell apart.
enum class TFieldKind {
    Integer,     // signed and unsigned integers of 8, 16 and 32 bits
    Int64,       // signed and unsigned 64-bit integers
    Boolean,     // bool
    Enumeration, // every other enumeration type
    Float,       // float, double, long double, plat::Currency, TDateTime
    Char,        // QChar
    String,      // QString
    Object,      // T* (shared, never freed) or std::unique_ptr<T> of a data class (owned)
    Other,       // anything else: sets, records, lists ...
};

// The name and highest value of an enumeration used as a field type:
// FW_ENUM(TLogLevel, logALL) at global scope, next to the enumeration.
template <typename E>
struct TEnumInfo;

template <typename E>
concept FixedEnum = std::is_enum_v<E> && requires {
    E{std::underlying_type_t<E>{}};
};

#define FW_ENUM(Enum, Last)                                                                        \
    template <>                                                                                    \
    struct TEnumInfo<Enum> {                                                                       \
        static_assert(FixedEnum<Enum>,                                                             \
                      "a mapped enumeration needs a fixed underlying type (enum E : uint8_t)");    \
        static constexpr const char* Name = #Enum;                                                 \
        static constexpr int64_t Max = static_cast<int64_t>(Last);                                 \
    };

namespace rtti {

// "Invalid class typecast": a value that cannot be written into a field.
[[noreturn]] void invalidTypecast();
// The value of an integer typed value; other types cannot be written as one.
int64_t integerOf(const TValue& value);
// The value of a number (integer, float or currency) as a float.
long double floatOf(const TValue& value);
// The amount of a currency, a float rounded to four decimals.
plat::Currency currencyOf(const TValue& value);
const QString& textOf(const TValue& value);

template <typename T>
struct IsOwningPointer : std::false_type {};
template <typename T>
struct IsOwningPointer<std::unique_ptr<T>> : std::true_type {};

template <typename T>
constexpr TFieldKind kindOf() {
    if constexpr (std::is_same_v<T, bool>) {
        return TFieldKind::Boolean;
    } else if constexpr (std::is_enum_v<T>) {
        return TFieldKind::Enumeration;
    } else if constexpr (std::is_integral_v<T>) {
        static_assert(!std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
                          !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
                          !std::is_same_v<T, char32_t>,
                      "a character field is a QChar");
        return sizeof(T) == 8 ? TFieldKind::Int64 : TFieldKind::Integer;
    } else if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, plat::Currency> ||
                         std::is_same_v<T, TDateTime>) {
        return TFieldKind::Float;
    } else if constexpr (std::is_same_v<T, QChar>) {
        return TFieldKind::Char;
    } else if constexpr (std::is_same_v<T, QString>) {
        return TFieldKind::String;
    } else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>>) {
        return TFieldKind::Object;
    } else if constexpr (IsOwningPointer<T>::value) {
        static_assert(std::is_base_of_v<TObj, typename T::element_type>,
                      "an owned object field holds a data object");
        return TFieldKind::Object;
    } else {
        static_assert(std::is_default_constructible_v<T> && std::is_copy_assignable_v<T>,
                      "a field of another kind must be default-constructible and copyable");
        return TFieldKind::Other;
    }
}

template <typename M>
struct MemberOf;
template <typename C, typename T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

} // namespace rtti

// One registered field: its name, kind and attributes, and the typed access
// to it in an object of its class. An operation is null where the kind has
// no use for it.
struct TRttiField {
    QString name;
    TFieldKind kind = TFieldKind::Other;
    QString enumName;       // enumerations and Boolean
    int64_t maxOrdinal = 0; // enumerations and Boolean
    std::vector<std::unique_ptr<const TCustomAttribute>> attributes;

    // Integer, 64-bit, Boolean and enumeration fields: the value or ordinal.
    int64_t (*ordinal)(const TObj&) = nullptr;
    // Boolean and enumeration fields: the ordinal, cut to the field's width.
    void (*setOrdinal)(TObj&, int64_t) = nullptr;
    // Floating point fields: the value, a currency as its amount, a
    // date-time as its day count.
    long double (*floatValue)(const TObj&) = nullptr;
    // Text fields.
    QString (*text)(const TObj&) = nullptr;
    // Object fields: the data object referred to, or null for none (or for
    // an object that is no data object).
    TObj* (*dataObject)(const TObj&) = nullptr;
    // Object fields that own their object (std::unique_ptr): stores a new one.
    void (*adopt)(TObj&, std::unique_ptr<TObj>) = nullptr;
    // Writes a typed value with the conversion rules; "Invalid class
    // typecast" where the value does not fit the field.
    void (*write)(TObj&, const TValue&) = nullptr;
    // The value copied from one object into the other (references shared).
    void (*copy)(const TObj& from, TObj& to) = nullptr;
    // What Clear does to the field: numbers 0, characters null, texts empty.
    void (*reset)(TObj&) = nullptr;

    template <auto Member, typename... Attrs>
    static TRttiField of(QString name, Attrs&&... attributes);

    template <typename... Fields>
    static std::vector<TRttiField> list(Fields&&... fields) {
        std::vector<TRttiField> list;
        list.reserve(sizeof...(fields));
        (list.push_back(std::forward<Fields>(fields)), ...);
        return list;
    }
};

// The type information of a class: name, parent, the way to make a new
// object and the fields that the class itself declares.
class TClassInfo {
public:
    using Factory = std::unique_ptr<TObj> (*)();

    TClassInfo(QString name, const TClassInfo* parent, Factory factory = nullptr,
               std::vector<TRttiField> fields = {});
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const QString& name() const noexcept { return m_name; }
    const TClassInfo* parent() const noexcept { return m_parent; }
    const std::vector<TRttiField>& fields() const noexcept { return m_fields; }
    bool inheritsFrom(const TClassInfo& other) const noexcept;

    // The virtual constructor: a new, cleared object of exactly this class.
    std::unique_ptr<TObj> create() const;

    template <typename T>
    static std::unique_ptr<TObj> make() {
        return std::unique_ptr<TObj>(new T());
    }

private:
    QString m_name;
    const TClassInfo* m_parent;
    Factory m_factory;
    std::vector<TRttiField> m_fields;
};

template <auto Member, typename... Attrs>
TRttiField TRttiField::of(QString name, Attrs&&... attributes) {
    using Class = typename rtti::MemberOf<decltype(Member)>::Class;
    using T = typename rtti::MemberOf<decltype(Member)>::Type;
    static_assert(std::is_base_of_v<TObj, Class>, "fields are registered by data classes");
    constexpr TFieldKind kind = rtti::kindOf<T>();

    TRttiField field;
    field.name = std::move(name);
    field.kind = kind;
    (field.attributes.push_back(
         std::make_unique<const std::decay_t<Attrs>>(std::forward<Attrs>(attributes))),
     ...);

    field.copy = [](const TObj& from, TObj& to) {
        if constexpr (rtti::IsOwningPointer<T>::value) {
            // Only an empty owned field is copied: a data object is copied
            // deep by the caller.
            static_cast<Class&>(to).*Member = nullptr;
            (void)from;
        } else {
            static_cast<Class&>(to).*Member = static_cast<const Class&>(from).*Member;
        }
    };

    if constexpr (kind == TFieldKind::Integer || kind == TFieldKind::Int64) {
        field.ordinal = [](const TObj& object) -> int64_t {
            return static_cast<int64_t>(static_cast<const Class&>(object).*Member);
        };
        field.write = [](TObj& object, const TValue& value) {
            static_cast<Class&>(object).*Member =
                value.isEmpty() ? T{} : static_cast<T>(rtti::integerOf(value));
        };
        field.reset = [](TObj& object) {
            static_cast<Class&>(object).*Member = T{};
        };
    } else if constexpr (kind == TFieldKind::Boolean || kind == TFieldKind::Enumeration) {
        if constexpr (kind == TFieldKind::Boolean) {
            field.enumName = QStringLiteral("Boolean");
            field.maxOrdinal = 1;
            field.ordinal = [](const TObj& object) -> int64_t {
                return static_cast<const Class&>(object).*Member ? 1 : 0;
            };
            field.setOrdinal = [](TObj& object, int64_t ordinal) {
                static_cast<Class&>(object).*Member = static_cast<uint8_t>(ordinal) != 0;
            };
            field.write = [](TObj& object, const TValue& value) {
                if (!value.isEmpty() && value.type() != TValue::Type::Boolean) {
                    rtti::invalidTypecast();
                }
                static_cast<Class&>(object).*Member = !value.isEmpty() && value.boolean();
            };
        } else {
            using Info = TEnumInfo<T>;
            using Underlying = std::underlying_type_t<T>;
            field.enumName = QString::fromLatin1(Info::Name);
            field.maxOrdinal = Info::Max;
            field.ordinal = [](const TObj& object) -> int64_t {
                return static_cast<int64_t>(
                    static_cast<Underlying>(static_cast<const Class&>(object).*Member));
            };
            field.setOrdinal = [](TObj& object, int64_t ordinal) {
                static_cast<Class&>(object).*Member =
                    static_cast<T>(static_cast<Underlying>(ordinal));
            };
            field.write = [](TObj& object, const TValue& value) {
                if (!value.isEmpty()) {
                    rtti::invalidTypecast();
                }
                static_cast<Class&>(object).*Member = T{};
            };
        }
    } else if constexpr (kind == TFieldKind::Float) {
        field.floatValue = [](const TObj& object) -> long double {
            const T& value = static_cast<const Class&>(object).*Member;
            if constexpr (std::is_same_v<T, plat::Currency>) {
                return static_cast<long double>(value.value) / 10000;
            } else if constexpr (std::is_same_v<T, TDateTime>) {
                return value.value;
            } else {
                return value;
            }
        };
        field.write = [](TObj& object, const TValue& value) {
            T& target = static_cast<Class&>(object).*Member;
            if (value.isEmpty()) {
                target = T{};
            } else if constexpr (std::is_same_v<T, plat::Currency>) {
                target = rtti::currencyOf(value);
            } else if constexpr (std::is_same_v<T, TDateTime>) {
                target = TDateTime{static_cast<double>(rtti::floatOf(value))};
            } else {
                target = static_cast<T>(rtti::floatOf(value));
            }
        };
        field.reset = [](TObj& object) {
            static_cast<Class&>(object).*Member = T{};
        };
    } else if constexpr (kind == TFieldKind::Char) {
        field.write = [](TObj& object, const TValue& value) {
            QChar c;
            if (!value.isEmpty()) {
                const QString& text = rtti::textOf(value);
                if (text.size() != 1) {
                    rtti::invalidTypecast();
                }
                c = text.front();
            }
            static_cast<Class&>(object).*Member = c;
        };
        field.reset = [](TObj& object) {
            static_cast<Class&>(object).*Member = QChar();
        };
    } else if constexpr (kind == TFieldKind::String) {
        field.text = [](const TObj& object) {
            return static_cast<const Class&>(object).*Member;
        };
        field.write = [](TObj& object, const TValue& value) {
            static_cast<Class&>(object).*Member = value.isEmpty() ? QString() : rtti::textOf(value);
        };
        field.reset = [](TObj& object) {
            static_cast<Class&>(object).*Member = QString();
        };
    } else if constexpr (kind == TFieldKind::Object) {
        field.dataObject = [](const TObj& object) -> TObj* {
            const T& reference = static_cast<const Class&>(object).*Member;
            if constexpr (rtti::IsOwningPointer<T>::value) {
                return reference.get();
            } else if constexpr (std::is_polymorphic_v<std::remove_pointer_t<T>>) {
                return dynamic_cast<TObj*>(reference);
            } else {
                return nullptr;
            }
        };
        if constexpr (rtti::IsOwningPointer<T>::value) {
            field.adopt = [](TObj& object, std::unique_ptr<TObj> made) {
                using Element = typename T::element_type;
                auto* typed = dynamic_cast<Element*>(made.get());
                if (!typed) {
                    rtti::invalidTypecast();
                }
                made.release();
                (static_cast<Class&>(object).*Member).reset(typed);
            };
        }
        field.write = [](TObj& object, const TValue& value) {
            if (!value.isEmpty()) {
                rtti::invalidTypecast();
            }
            static_cast<Class&>(object).*Member = nullptr;
        };
    } else {
        field.write = [](TObj& object, const TValue& value) {
            if (!value.isEmpty()) {
                rtti::invalidTypecast();
            }
            static_cast<Class&>(object).*Member = T{};
        };
    }
    return field;
}
