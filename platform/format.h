#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <variant>

namespace plat {

// One argument of a format text: a whole number, a floating-point number or a
// text. Booleans are refused at compile time, as no conversion of them is
// defined.
class FormatArg {
public:
    FormatArg(int value)
        : m_value(int64_t{value})
        , m_bits(32) {}
    FormatArg(unsigned value)
        : m_value(uint64_t{value})
        , m_bits(32) {}
    FormatArg(long value)
        : m_value(int64_t{value}) {}
    FormatArg(unsigned long value)
        : m_value(uint64_t{value}) {}
    FormatArg(long long value)
        : m_value(int64_t{value}) {}
    FormatArg(unsigned long long value)
        : m_value(uint64_t{value}) {}
    FormatArg(double value)
        : m_value(value) {}
    FormatArg(const QString& value)
        : m_value(value) {}
    // UTF-8 text.
    FormatArg(const char* value)
        : m_value(QString::fromUtf8(value)) {}
    FormatArg(bool) = delete;

    const std::variant<int64_t, uint64_t, double, QString>& value() const noexcept {
        return m_value;
    }
    // Width of the integer the argument came from, for the hexadecimal form
    // of negative numbers.
    int bits() const noexcept { return m_bits; }

private:
    std::variant<int64_t, uint64_t, double, QString> m_value;
    int m_bits = 64;
};

// Fills a format text from its arguments. A placeholder is
//   "%" [index ":"] ["-"] [width] ["." precision] type
// with the types d (decimal; the precision is the least number of digits),
// u (unsigned decimal), x (upper-case hexadecimal), s (text; the precision is
// the most characters taken), f, e and g (fixed, scientific and general
// floating-point; precision 2, 15 and 15 when none is given); "%%" is a
// percent sign. The width pads with blanks on the left, or on the right after
// "-". Without an index the placeholders take the arguments in turn; an index
// makes the following ones continue after it.
//
// A malformed placeholder, a missing argument or an argument of the wrong
// kind raises plat::Exception.
QString format(const QString& text, std::initializer_list<FormatArg> args);

} // namespace plat
