/*
 * Turns a node tree into JSON text and JSON text back into a node tree. Writing goes through
 * Writer, which walks the tree once into a buffer sized by estimatedLength, using helpers for
 * escaped strings, floats rounded to 15 significant digits and day-count date-times; fileBytes
 * adds the wrapping of a single value, the surrogate check and a UTF-8 byte order mark. Reading
 * goes through Reader, a single-pass recursive descent over UTF-16 units that also accepts
 * comments, single quotes, unquoted names and hexadecimal numbers, and reports each failure as an
 * exception with line, column and the line's text. Children are gathered per depth and handed to
 * their node only when it closes, and parse then moves the finished tree's content into the
 * caller's node.
 */
#include "jsontext.h"

#include "platform/codepage.h"
#include "platform/exception.h"

#include <QDate>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace jsontext {
namespace {

const QString kNotJson = QStringLiteral("当前内容不是有效的JSON字符串。");
const QString kUnknown = QStringLiteral("未知的错误。");

// Milliseconds in a day; dateTimeText turns the fraction of a day count into this many parts.
constexpr int64_t kMsPerDay = 86400000;

void appendLatin1(QString& out, const char* begin, const char* end) {
    out.append(QLatin1StringView(begin, end - begin));
}

void appendInteger(QString& out, int64_t value) {
    // 24 bytes hold any int64_t in decimal: at most 19 digits and a sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    appendLatin1(out, buffer, result.ptr);
}

void appendEscaped(QString& out, QStringView text) {
    static const char hex[] = "0123456789ABCDEF";
    // run marks the start of the current stretch that needs no escape; each stretch is copied in
    // one append, and run moves past every escaped character. Characters from 0x20 up, non-ASCII
    // included, pass unchanged.
    const QChar* run = text.begin();
    for (const QChar* p = text.begin(); p != text.end(); ++p) {
        const char16_t c = p->unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\') {
            continue;
        }
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case u'"':
            out.append(QLatin1StringView("\\\""));
            break;
        case u'\\':
            out.append(QLatin1StringView("\\\\"));
            break;
        case 0x08:
            out.append(QLatin1StringView("\\b"));
            break;
        case 0x09:
            out.append(QLatin1StringView("\\t"));
            break;
        case 0x0A:
            out.append(QLatin1StringView("\\n"));
            break;
        case 0x0C:
            out.append(QLatin1StringView("\\f"));
            break;
        case 0x0D:
            out.append(QLatin1StringView("\\r"));
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            appendLatin1(out, escape, escape + 6);
        }
        }
    }
    out.append(run, text.end() - run);
}

void appendQuoted(QString& out, QStringView text) {
    out.append(QLatin1Char('"'));
    appendEscaped(out, text);
    out.append(QLatin1Char('"'));
}

// 10^0 to 10^27: all exact in a long double, whose significand has 64 bits.
const std::array<long double, 28>& powersOfTen() {
    // Built once on first use and shared by float writing and number reading.
    static const std::array<long double, 28> powers = [] {
        std::array<long double, 28> p{};
        p[0] = 1;
        for (size_t i = 1; i < p.size(); ++i) {
            p[i] = p[i - 1] * 10;
        }
        return p;
    }();
    return powers;
}

// The 15 significant digits of a positive value and the decimal exponent of
// the first one, by one exact scaling. A scaled value too close to a rounding
// midpoint for the scaling's own rounding to be sure of is left to the exact
// conversion (false), and so are exponents beyond the exact powers.
bool fastDigits(long double value, char (&digits)[15], int& exponent) {
    const auto& powers = powersOfTen();
    // A first guess at the decimal exponent of the leading digit; log10 can be off by one near a
    // power of ten, which the attempts below correct. Example: 123.456 gives e = 2.
    int e = static_cast<int>(std::floor(std::log10(value)));
    for (int attempt = 0; attempt < 3; ++attempt) {
        // k scales the value into [1e14, 1e15), the range of 15-digit integers: 123.456 with k =
        // 12 becomes 123456000000000.
        const int k = 14 - e;
        if (k > 27 || k < -27) {
            return false;
        }
        const long double scaled = k >= 0 ? value * powers[static_cast<size_t>(k)]
                                          : value / powers[static_cast<size_t>(-k)];
        // A guess one too small or too large shows as a scaled value outside that range; e is
        // moved and the scaling redone, three attempts at most.
        if (scaled >= 1e15L) {
            ++e;
            continue;
        }
        if (scaled < 1e14L) {
            --e;
            continue;
        }
        const long double whole = std::floor(scaled);
        const long double fraction = scaled - whole;
        // A fraction within a thousandth of one half is too close to call after the scaling's own
        // rounding, so the exact conversion decides.
        if (std::fabs(fraction - 0.5L) < 1e-3L) {
            return false;
        }
        uint64_t n = static_cast<uint64_t>(whole) + (fraction > 0.5L ? 1 : 0);
        // Rounding 999999999999999.6 up gives 10^15, sixteen digits; it is renormalized to 1
        // followed by 14 zeros with the exponent one higher.
        if (n == 1000000000000000) {
            n = 100000000000000;
            ++e;
        }
        // n has exactly 15 digits here, so to_chars fills the buffer completely and writes no
        // terminator.
        std::to_chars(digits, digits + 15, n);
        exponent = e;
        return true;
    }
    return false;
}

void exactDigits(long double value, char (&digits)[15], int& exponent) {
    // Scientific notation with 14 digits after the point is the value
    // rounded to 15 significant digits.
    char buffer[64];
    // to_chars writes one digit, a point, 14 digits and an exponent such as e+02; the loop below
    // keeps the 15 digits and drops the point.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    int count = 0;
    const char* p = buffer;
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            digits[count++] = *p;
        }
    }
    // from_chars for integers does not accept a leading plus, so it is stepped over; a minus is
    // left for from_chars to read.
    std::from_chars(p[1] == '+' ? p + 2 : p + 1, result.ptr, exponent);
}

void appendFloat(QString& out, long double value) {
    // Zero, negative zero included since it compares equal, is written before log10 is reached,
    // which has no finite result for it.
    if (value == 0) {
        out.append(QLatin1Char('0'));
        return;
    }
    if (value < 0) {
        out.append(QLatin1Char('-'));
        value = -value;
    }
    char digits[15];
    int exponent = 0;
    if (!fastDigits(value, digits, exponent)) {
        exactDigits(value, digits, exponent);
    }
    int count = 15;
    // Trailing zeros are dropped; the first digit is never zero for a nonzero value, so count
    // stays at least 1.
    while (digits[count - 1] == '0') {
        --count;
    }
    // Exponents from -4 to 14 are written without an exponent, all others as d.dddE followed by
    // the exponent, e.g. 1e20 as 1E20 and 0.000015 as 1.5E-5.
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out.append(QLatin1StringView("0."));
            // Adds -exponent-1 zeros after the point: 0.00123 has exponent -3 and becomes 0. then
            // two zeros then 123.
            out.resize(out.size() - exponent - 1, QLatin1Char('0'));
            appendLatin1(out, digits, digits + count);
            return;
        }
        // whole is the number of digits before the point: 123.456 has digits 123456 and exponent
        // 2, giving 123 then .456; 1200 has digits 12 and exponent 3, so two zeros are padded.
        const int whole = exponent + 1;
        appendLatin1(out, digits, digits + std::min(whole, count));
        if (count > whole) {
            out.append(QLatin1Char('.'));
            appendLatin1(out, digits + whole, digits + count);
        } else {
            out.resize(out.size() + whole - count, QLatin1Char('0'));
        }
        return;
    }
    out.append(QLatin1Char(digits[0]));
    if (count > 1) {
        out.append(QLatin1Char('.'));
        appendLatin1(out, digits + 1, digits + count);
    }
    out.append(QLatin1Char('E'));
    appendInteger(out, exponent);
}

// Roughly the length of the node's text, so that the text is built in one
// buffer of about its final size instead of one that grows and is copied.
qsizetype estimatedLength(const TJsonNode& node, int level, bool formatted) {
    // Each node counts its name, its text, 8 for quotes, colon, comma and the like, and when
    // formatted its indentation and line breaks.
    qsizetype length =
        node.name().size() + node.text().size() + 8 + (formatted ? level * 2 + 4 : 0);
    for (int i = 0; i < node.count(); ++i) {
        length += estimatedLength(*node.child(i), level + 1, formatted);
    }
    return length;
}

// Writes one tree into m_out, compact with no whitespace or formatted with CRLF line breaks and
// two spaces per level; value is the entry point, and array, object and member recurse through it.
class Writer {
public:
    Writer(const TJsonNode& node, bool formatted)
        : m_formatted(formatted) {
        m_out.reserve(estimatedLength(node, 0, formatted));
    }

    QString take() { return std::move(m_out); }

    void value(const TJsonNode& node, int level) {
        switch (node.type()) {
        case jtString:
            appendQuoted(m_out, node.text());
            break;
        case jtInteger:
            appendInteger(m_out, node.integer());
            break;
        case jtFloat:
            appendFloat(m_out, node.number());
            break;
        case jtBoolean:
            m_out.append(node.boolean() ? QLatin1StringView("true") : QLatin1StringView("false"));
            break;
        // A date-time is written as a quoted text, so reading it back with this file's Reader
        // gives a string node.
        case jtDateTime:
            appendQuoted(m_out, dateTimeText(node.number()));
            break;
        // A node that never received a value keeps the unknown type and is written as null.
        case jtNull:
        case jtUnknown:
            m_out.append(QLatin1StringView("null"));
            break;
        case jtArray:
            array(node, level);
            break;
        case jtObject:
            object(node, level);
            break;
        }
    }

private:
    void indent(int level) { m_out.resize(m_out.size() + level * 2, QLatin1Char(' ')); }

    void lineBreak(int level) {
        m_out.append(QLatin1StringView("\r\n"));
        indent(level);
    }

    void array(const TJsonNode& node, int level) {
        m_out.append(QLatin1Char('['));
        // Scalar elements stay on the bracket's line even when formatted; each array or object
        // element starts a new line one level deeper, and only then does the closing bracket get a
        // line of its own, so [1,2] stays as is.
        bool broken = false;
        for (int i = 0; i < node.count(); ++i) {
            const TJsonNode& element = *node.child(i);
            if (i > 0) {
                m_out.append(QLatin1Char(','));
            }
            if (m_formatted && element.isContainer()) {
                lineBreak(level + 1);
                broken = true;
            }
            value(element, level + 1);
        }
        if (broken) {
            lineBreak(level);
        }
        m_out.append(QLatin1Char(']'));
    }

    void object(const TJsonNode& node, int level) {
        if (!m_formatted) {
            m_out.append(QLatin1Char('{'));
            for (int i = 0; i < node.count(); ++i) {
                if (i > 0) {
                    m_out.append(QLatin1Char(','));
                }
                member(*node.child(i), level + 1);
            }
            m_out.append(QLatin1Char('}'));
            return;
        }
        // Formatted, every member gets its own indented line; an empty object still gets a blank
        // line between its braces.
        m_out.append(QLatin1StringView("{\r\n"));
        if (node.count() == 0) {
            m_out.append(QLatin1StringView("\r\n"));
        }
        for (int i = 0; i < node.count(); ++i) {
            indent(level + 1);
            member(*node.child(i), level + 1);
            m_out.append(i + 1 < node.count() ? QLatin1StringView(",\r\n")
                                              : QLatin1StringView("\r\n"));
        }
        indent(level);
        m_out.append(QLatin1Char('}'));
    }

    void member(const TJsonNode& node, int level) {
        appendQuoted(m_out, node.name());
        m_out.append(QLatin1Char(':'));
        value(node, level);
    }

    QString m_out;
    bool m_formatted;
};

// The first lone surrogate makes the text unfit for UTF-8; the message names
// the character after it (0 at the end of the text).
void checkEncodable(const QString& text) {
    // Walks UTF-16 units: a high surrogate directly followed by a low one is a valid pair and both
    // are stepped over, any other surrogate is a lone one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate()) {
            continue;
        }
        const bool paired =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (!paired) {
            // The message gives the next unit's code as a decimal number: a lone high surrogate
            // before A reports 65, one at the very end reports 0.
            const int next = i + 1 < text.size() ? text.at(i + 1).unicode() : 0;
            throw plat::Exception(QStringLiteral("无效的Unicode字符:%1").arg(next));
        }
        ++i;
    }
}

} // namespace

QString floatText(long double value) {
    QString out;
    appendFloat(out, value);
    return out;
}

QString dateTimeText(long double days) {
    // days counts from 1899-12-30 with the time of day as its fraction: 1.5 gives
    // 1899-12-31T12:00:00.000, and 0.25 gives 06:00:00.000 alone, since a zero day part drops the
    // date.
    const long double whole = std::trunc(days);
    // The fraction is rounded to whole milliseconds; its absolute value is used, so the time part
    // is never negative.
    int64_t ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    int64_t day = static_cast<int64_t>(whole);
    // A fraction that rounds up to a full day carries into the day count and leaves a time of
    // 00:00:00.000.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    const QString dateText = QStringLiteral("%1-%2-%3")
                                 .arg(date.year(), 4, 10, QLatin1Char('0'))
                                 .arg(date.month(), 2, 10, QLatin1Char('0'))
                                 .arg(date.day(), 2, 10, QLatin1Char('0'));
    // A whole day count is written as the date alone.
    if (whole == days) {
        return dateText;
    }
    const QString timeText = QStringLiteral("%1:%2:%3.%4")
                                 .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
                                 .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    return whole == 0 ? timeText : dateText + QLatin1Char('T') + timeText;
}

QString compact(const TJsonNode& node) {
    Writer writer(node, false);
    writer.value(node, 0);
    return writer.take();
}

QString formatted(const TJsonNode& node) {
    Writer writer(node, true);
    writer.value(node, 0);
    return writer.take();
}

QByteArray fileBytes(const TJsonNode& node) {
    QString text;
    // An array or object is written formatted, a named single value as a compact one-member object
    // such as {"n":1}, and an unnamed null or unknown node as empty text; any other unnamed single
    // value throws.
    if (node.isContainer()) {
        text = formatted(node);
    } else if (!node.name().isEmpty()) {
        text = QStringLiteral("{\"");
        appendEscaped(text, node.name());
        text += QStringLiteral("\":") + compact(node) + QLatin1Char('}');
    } else if (node.type() != jtNull && node.type() != jtUnknown) {
        throw plat::Exception(QStringLiteral("项目名称未找到。"));
    }
    checkEncodable(text);
    // Encoded straight behind the mark: one buffer, no copy of the text.
    QStringEncoder encoder(QStringEncoder::Utf8);
    // requiredSpace is an upper bound for the UTF-8 length, so the buffer is cut back to where
    // appendToBuffer stopped.
    QByteArray bytes(3 + encoder.requiredSpace(text.size()), Qt::Uninitialized);
    // The first three bytes are the UTF-8 byte order mark.
    std::memcpy(bytes.data(), "\xEF\xBB\xBF", 3);
    const char* end = encoder.appendToBuffer(bytes.data() + 3, text);
    bytes.truncate(end - bytes.constData());
    return bytes;
}

namespace {

bool isBlank(char16_t c) {
    // Besides JSON's four blanks, the ideographic space U+3000 is skipped too.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// A decimal number whose digits fit 64 bits and whose power of ten is exact
// needs one rounding only, which the float unit does exactly: the digits
// times or divided by the power.
bool exactDecimal(const char16_t* digits, const char16_t* wholeEnd, const char16_t* fractionEnd,
                  const char16_t* exponentBegin, const char16_t* end, long double& value) {
    // mantissa gathers every digit of the whole and fraction parts, skipping the point at
    // wholeEnd: 12.5e1 gives 125 from 3 digits.
    uint64_t mantissa = 0;
    int count = 0;
    for (const char16_t* d = digits; d != fractionEnd; ++d) {
        if (d != wholeEnd) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*d - u'0');
            ++count;
        }
    }
    // More than 19 digits might not fit 64 bits, so such numbers go to the general conversion.
    if (count > 19) {
        return false;
    }
    // The count of fraction digits, negated, places the point: 12.5 has one fraction digit, so
    // exponent -1.
    int exponent = fractionEnd == wholeEnd ? 0 : -static_cast<int>(fractionEnd - wholeEnd - 1);
    if (exponentBegin != end) {
        const char16_t* e = exponentBegin + 1;
        const bool negative = *e == u'-';
        if (*e == u'-' || *e == u'+') {
            ++e;
        }
        // An exponent of more than four digits lies beyond the exact powers anyway and is left to
        // the general conversion.
        if (end - e > 4) {
            return false;
        }
        int shift = 0;
        for (; e != end; ++e) {
            shift = shift * 10 + (*e - u'0');
        }
        exponent += negative ? -shift : shift;
    }
    // 12.5e1 ends here with exponent 0, so the value is 125 times 10^0.
    if (exponent < -27 || exponent > 27) {
        return false;
    }
    const auto& powers = powersOfTen();
    value = exponent >= 0 ? mantissa * powers[static_cast<size_t>(exponent)]
                          : mantissa / powers[static_cast<size_t>(-exponent)];
    return true;
}

// Any other decimal number; false when it lies beyond the range of a float.
bool convertedDecimal(const char16_t* begin, const char16_t* end, long double& value) {
    // Each unit narrows to one char unchanged, since the scanned range holds only ASCII digits, a
    // point, e or E and signs.
    std::string text(static_cast<size_t>(end - begin), '\0');
    std::transform(begin, end, text.begin(), [](char16_t c) { return static_cast<char>(c); });
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports a value out of range as an error, and the finiteness test rules out an
    // infinite result as well.
    return result.ec == std::errc() && std::isfinite(value);
}

// Reads a number starting at p, in JSON's form or after a leading "+", or in
// hexadecimal after "0x", "$" or "&". Returns where the number ends, or
// nullptr when no number starts at p (or it cannot be held).
const char16_t* scanNumber(const char16_t* p, const char16_t* end, Number& number) {
    bool negative = false;
    // A leading minus or plus is taken here and applied to the result, so the scans below see the
    // magnitude only.
    if (p != end && (*p == u'-' || *p == u'+')) {
        negative = *p == u'-';
        ++p;
    }
    if (p == end) {
        return nullptr;
    }

    // $FF, &FF and 0xFF all read as 255, and -0x10 as -16.
    const bool hex =
        *p == u'$' || *p == u'&' || (*p == u'0' && p + 1 != end && (p[1] == u'x' || p[1] == u'X'));
    if (hex) {
        p += *p == u'0' ? 2 : 1;
        const char16_t* digits = p;
        uint64_t magnitude = 0;
        long double value = 0;
        bool overflow = false;
        for (int d; p != end && (d = hexValue(*p)) >= 0; ++p) {
            // A magnitude above UINT64_MAX >> 4 would lose its top bits in the next shift, which
            // marks the number as too big for an integer; value keeps a float copy for that case.
            overflow = overflow || magnitude > (UINT64_MAX >> 4);
            magnitude = (magnitude << 4) | static_cast<uint64_t>(d);
            value = value * 16 + d;
        }
        if (p == digits || !std::isfinite(value)) {
            return nullptr;
        }
        // The range is asymmetric: a negative magnitude may reach 2^63, which the unsigned
        // negation below turns into INT64_MIN.
        const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
        number.isInteger = !overflow && magnitude <= limit;
        number.integer =
            negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        number.value = negative ? -value : value;
        return p;
    }

    if (!isDigit(*p)) {
        return nullptr;
    }
    const char16_t* digits = p;
    // A leading 0 stands alone: in 012 only the 0 is read, and the 1 then fails the end check in
    // value or the length test in parseNumber.
    if (*p == u'0') {
        ++p;
    } else {
        while (p != end && isDigit(*p)) {
            ++p;
        }
    }
    const char16_t* wholeEnd = p;
    // A point counts only with a digit after it, and an e only with digits after its optional
    // sign: in 1. and 1e the number ends before the point or the e.
    if (p + 1 < end && *p == u'.' && isDigit(p[1])) {
        p += 2;
        while (p != end && isDigit(*p)) {
            ++p;
        }
    }
    const char16_t* fractionEnd = p;
    if (p != end && (*p == u'e' || *p == u'E')) {
        const char16_t* q = p + 1;
        if (q != end && (*q == u'+' || *q == u'-')) {
            ++q;
        }
        if (q != end && isDigit(*q)) {
            while (q != end && isDigit(*q)) {
                ++q;
            }
            p = q;
        }
    }

    // p == wholeEnd means that neither fraction nor exponent was read; 18 digits stay below 10^18,
    // under the 2^63 limit of int64_t.
    if (p == wholeEnd && wholeEnd - digits <= 18) {
        // Up to 18 digits always fit: the common case needs no float at all.
        int64_t magnitude = 0;
        for (const char16_t* d = digits; d != wholeEnd; ++d) {
            magnitude = magnitude * 10 + (*d - u'0');
        }
        number.isInteger = true;
        number.integer = negative ? -magnitude : magnitude;
        number.value = static_cast<long double>(number.integer);
        return p;
    }

    long double value = 0;
    // Passing fractionEnd as the exponent's start makes it equal p exactly when no exponent was
    // read. The exact product is tried first, and only when the general conversion also fails is
    // the number refused.
    if (!exactDecimal(digits, wholeEnd, fractionEnd, fractionEnd, p, value) &&
        !convertedDecimal(digits, p, value)) {
        return nullptr;
    }
    if (negative) {
        value = -value;
    }
    number.value = value;
    // A float result still counts as an integer when it is whole and within int64_t: 1e3 and 1.0
    // become the integers 1000 and 1, while integers of 2^63 and beyond stay floats.
    number.isInteger = value == std::trunc(value) && value >= -9223372036854775808.0L &&
                       value < 9223372036854775808.0L;
    number.integer = number.isInteger ? static_cast<int64_t>(value) : 0;
    return p;
}

// Parses one JSON text by recursive descent over its UTF-16 units, with m_p as the one cursor
// every method advances; each fault throws through fail with the cursor's position.
class Reader {
public:
    explicit Reader(QStringView text)
        : m_begin(text.utf16())
        , m_end(text.utf16() + text.size())
        , m_p(m_begin) {}

    std::unique_ptr<TJsonNode> document() {
        try {
            auto node = std::make_unique<TJsonNode>();
            skipBlanks();
            // After blanks and comments the text must start with an array or object, so a bare
            // value is refused; the top-level container is depth 1.
            if (m_p == m_end || (*m_p != u'[' && *m_p != u'{')) {
                fail(kNotJson);
            }
            container(*node, 1);
            // Whatever follows the top-level value is not read.
            return node;
        } catch (const plat::Exception&) {
            // Parse errors already carry their place and pass through unchanged.
            throw;
        } catch (const std::exception&) {
            // Out of memory, or any other failure of the reading itself:
            // what was read goes first, then the failure is told with its
            // place like any other.
            m_pending.clear();
            m_names.clear();
            // fail reports the cursor where the reading stopped.
            fail(kUnknown);
        }
    }

private:
    [[noreturn]] void fail(const QString& reason) const { fail(reason, m_p); }

    [[noreturn]] void fail(const QString& reason, const char16_t* at) const {
        // Counts line breaks before at for a 1-based line; the column counts UTF-16 units from the
        // line start, also 1-based. The line's text follows without its CR, cut to 1021 units plus
        // three dots when longer than 1024.
        int line = 1;
        const char16_t* lineStart = m_begin;
        for (const char16_t* q = m_begin; q < at; ++q) {
            if (*q == u'\n') {
                ++line;
                lineStart = q + 1;
            }
        }
        const char16_t* lineEnd = lineStart;
        while (lineEnd != m_end && *lineEnd != u'\n') {
            ++lineEnd;
        }
        if (lineEnd != lineStart && lineEnd[-1] == u'\r') {
            --lineEnd;
        }
        QString lineText = QStringView(lineStart, lineEnd).toString();
        if (lineText.size() > 1024) {
            lineText = lineText.left(1021) + QStringLiteral("...");
        }
        throw plat::Exception(QStringLiteral("第%1行第%2列:%3 \r\n行:%4")
                                  .arg(line)
                                  .arg(at - lineStart + 1)
                                  .arg(reason, lineText));
    }

    void skipBlanks() {
        while (m_p != m_end) {
            if (isBlank(*m_p)) {
                ++m_p;
            } else if (*m_p == u'/') {
                // A slash always starts a comment here; comment moves past it or fails.
                comment();
            } else {
                return;
            }
        }
    }

    void comment() {
        if (m_p + 1 != m_end && m_p[1] == u'/') {
            while (m_p != m_end && *m_p != u'\n') {
                ++m_p;
            }
        } else if (m_p + 1 != m_end && m_p[1] == u'*') {
            const char16_t* q = m_p + 2;
            while (q != m_end && !(*q == u'*' && q + 1 != m_end && q[1] == u'/')) {
                ++q;
            }
            m_p = q == m_end ? m_end : q + 2;
        } else {
            // A slash followed by anything else fails at the slash.
            fail(QStringLiteral(
                "严格模式下不支持注释，要解析包括注释的JSON内容，请将StrictJson变量设置为False。"));
        }
    }

    void container(TJsonNode& node, int depth) {
        // A container nested deeper than kMaxDepth fails before anything inside it is read, which
        // bounds the recursion.
        if (depth > kMaxDepth) {
            fail(QStringLiteral("JSON的嵌套层数超过%1层。").arg(kMaxDepth));
        }
        // container is only entered with the cursor on [ or {.
        if (*m_p == u'[') {
            array(node, depth);
        } else {
            object(node, depth);
        }
    }

    // The children of an open container gather on the stack of its depth
    // and go into the node in one piece when it closes.
    using Children = std::vector<std::unique_ptr<TJsonNode>>;

    Children& pending(int depth) {
        // Grown on demand; each depth has its own vector because a nested container collects its
        // children while its parent's are still pending, and the vectors are kept so that later
        // containers at the same depth reuse their storage.
        if (m_pending.size() <= static_cast<size_t>(depth)) {
            m_pending.resize(static_cast<size_t>(depth) + 1);
        }
        return m_pending[static_cast<size_t>(depth)];
    }

    static void close(TJsonNode& node, Children& children) {
        // The children move into a vector of exactly their count, and the depth's vector is
        // cleared but keeps its capacity for the next container at that depth.
        node.setChildren(Children(std::make_move_iterator(children.begin()),
                                  std::make_move_iterator(children.end())));
        children.clear();
    }

    void array(TJsonNode& node, int depth) {
        node.setArray();
        ++m_p;
        for (;;) {
            skipBlanks();
            if (m_p == m_end) {
                fail(kNotJson);
            }
            // A ] right after [ or after a comma ends the array, so both [] and [1,] are read.
            if (*m_p == u']') {
                ++m_p;
                break;
            }
            auto element = std::make_unique<TJsonNode>();
            value(*element, depth);
            const bool closed = separator(*element, u']');
            // The element is stored even when the bracket closed, so close includes it.
            pending(depth).push_back(std::move(element));
            if (closed) {
                break;
            }
        }
        close(node, pending(depth));
    }

    void object(TJsonNode& node, int depth) {
        node.setObject();
        ++m_p;
        for (int index = 0;; ++index) {
            skipBlanks();
            if (m_p == m_end) {
                fail(kNotJson);
            }
            // As in arrays, } is accepted right after { or after a comma.
            if (*m_p == u'}') {
                ++m_p;
                break;
            }
            auto member = std::make_unique<TJsonNode>();
            // index is the member's position in this object; memberName compares it with the last
            // name read at the same position in any object.
            member->setName(memberName(index));
            skipBlanks();
            // After blanks, the name must be followed by a colon.
            if (m_p == m_end || *m_p != u':') {
                fail(QStringLiteral("Json名称未正确结束。"));
            }
            ++m_p;
            skipBlanks();
            value(*member, depth);
            const bool closed = separator(*member, u'}');
            pending(depth).push_back(std::move(member));
            if (closed) {
                break;
            }
        }
        close(node, pending(depth));
    }

    // After a child: a "," goes on to the next one, the closing bracket ends
    // the container (true). An array or object needs no "," after it.
    bool separator(const TJsonNode& child, char16_t close) {
        skipBlanks();
        if (m_p == m_end) {
            fail(kNotJson);
        }
        if (*m_p == u',') {
            ++m_p;
            return false;
        }
        if (*m_p == close) {
            ++m_p;
            return true;
        }
        // A nested array or object may be followed by the next child without a comma, so [[1][2]]
        // reads as two arrays; a single value may not.
        if (child.isContainer()) {
            return false;
        }
        fail(kNotJson);
    }

    // A single value must be followed by ",", "]" or "}".
    void checkEnd(const QString& reason) {
        skipBlanks();
        // The end of the text is let through here; the enclosing loop then reports it.
        if (m_p != m_end && *m_p != u',' && *m_p != u']' && *m_p != u'}') {
            fail(reason);
        }
    }

    void value(TJsonNode& node, int depth) {
        if (m_p == m_end) {
            fail(kNotJson);
        }
        const char16_t c = *m_p;
        if (c == u'[' || c == u'{') {
            // The nested container is one level deeper than the one holding this value.
            container(node, depth + 1);
            return;
        }
        // Strings may open with a double or a single quote.
        if (c == u'"' || c == u'\'') {
            node.setString(quoted(kNotJson));
            checkEnd(valueEndReason());
            return;
        }
        Number number;
        // Numbers are tried before words, so a sign, a digit, $ or & leads here; whole numbers
        // within int64_t become integer nodes, all others float nodes.
        if (const char16_t* end = scanNumber(m_p, m_end, number)) {
            m_p = end;
            if (number.isInteger) {
                node.setInteger(number.integer);
            } else {
                node.setFloat(number.value);
            }
            checkEnd(kNotJson);
            return;
        }
        word(node);
        checkEnd(valueEndReason());
    }

    static QString valueEndReason() { return QStringLiteral("当前位置需要Json结束字符\",]}\"。"); }

    void word(TJsonNode& node) {
        const char16_t* start = m_p;
        const char16_t* q = m_p;
        // The word is the run of ASCII letters; true, false and null match in any letter case, so
        // True and NULL are read too, and an empty or any other word fails at its start.
        while (q != m_end && ((*q >= u'a' && *q <= u'z') || (*q >= u'A' && *q <= u'Z'))) {
            ++q;
        }
        const QStringView word(start, q);
        if (word.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0) {
            node.setBoolean(true);
        } else if (word.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0) {
            node.setBoolean(false);
        } else if (word.compare(QLatin1StringView("null"), Qt::CaseInsensitive) == 0) {
            node.setNull();
        } else {
            fail(kNotJson);
        }
        m_p = q;
    }

    // The objects of an array mostly repeat their member names: a plain
    // quoted name equal to the one read last at the same position shares
    // that text instead of making a new one.
    QString memberName(int index) {
        if (*m_p == u'"' || *m_p == u'\'') {
            const char16_t quote = *m_p;
            const char16_t* begin = m_p + 1;
            const char16_t* close = std::find(begin, m_end, quote);
            // A quoted name is plain when its closing quote is found, it holds no backslash and
            // the closing quote is not doubled; a plain name is taken as it stands, any other is
            // decoded by quoted.
            const bool plain = close != m_end && std::find(begin, close, u'\\') == close &&
                               (close + 1 == m_end || close[1] != quote);
            if (!plain) {
                return quoted(QStringLiteral("项目名称未找到。"));
            }
            m_p = close + 1;
            const QStringView name(begin, close);
            if (m_names.size() <= static_cast<size_t>(index)) {
                m_names.resize(static_cast<size_t>(index) + 1);
            }
            QString& known = m_names[static_cast<size_t>(index)];
            // The stored text is replaced only when the name differs, so equal names across
            // objects share one QString, which Qt shares without copying the characters.
            if (known != name) {
                known = name.toString();
            }
            return known;
        }
        // An unquoted name runs to the next colon, comma or closing bracket with trailing blanks
        // cut, leading ones having been skipped by object: {a b : 1} names its member a b.
        const char16_t* start = m_p;
        while (m_p != m_end && *m_p != u':' && *m_p != u',' && *m_p != u']' && *m_p != u'}') {
            ++m_p;
        }
        const char16_t* end = m_p;
        while (end != start && isBlank(end[-1])) {
            --end;
        }
        return QStringView(start, end).toString();
    }

    // A text in the quotes it starts with; a doubled quote stands for one.
    QString quoted(const QString& unclosedReason) {
        // The opening quote decides which quote closes the text; the other kind is an ordinary
        // character inside.
        const char16_t quote = *m_p;
        const char16_t* open = m_p;
        ++m_p;
        QString text;
        const char16_t* run = m_p;
        for (;;) {
            if (m_p == m_end) {
                // A text that never closes is reported at its opening quote, not at the end of the
                // input.
                fail(unclosedReason, open);
            }
            const char16_t c = *m_p;
            if (c == quote) {
                text.append(reinterpret_cast<const QChar*>(run), m_p - run);
                // Two quotes in a row stand for one quote character, as in 'it''s'.
                if (m_p + 1 != m_end && m_p[1] == quote) {
                    text.append(QChar(quote));
                    m_p += 2;
                    run = m_p;
                    continue;
                }
                ++m_p;
                return text;
            }
            if (c != u'\\') {
                ++m_p;
                continue;
            }
            // Each run without escapes is copied in one append when an escape or the closing quote
            // is reached.
            text.append(reinterpret_cast<const QChar*>(run), m_p - run);
            if (m_p + 1 == m_end) {
                fail(unclosedReason, open);
            }
            m_p += 2;
            switch (m_p[-1]) {
            case u'b':
                text.append(QChar(0x08));
                break;
            case u'f':
                text.append(QChar(0x0C));
                break;
            case u'n':
                text.append(QChar(0x0A));
                break;
            case u'r':
                text.append(QChar(0x0D));
                break;
            case u't':
                text.append(QChar(0x09));
                break;
            case u'u':
                text.append(QChar(hexUnit()));
                break;
            default:
                // Any other escaped character stands for itself, so \" gives a quote and \/ a
                // slash.
                text.append(QChar(m_p[-1]));
            }
            run = m_p;
        }
    }

    char16_t hexUnit() {
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            // Each of the four positions must lie in the text and hold a hex digit; the message
            // quotes up to four units from the cursor.
            const int d = m_p + i < m_end ? hexValue(m_p[i]) : -1;
            if (d < 0) {
                const char16_t* found = std::min(m_p + 4, m_end);
                fail(QStringLiteral("当前位置应该是 \"0-9A-Fa-f\" ，而不是 \"%1\"。")
                         .arg(QStringView(m_p, found)));
            }
            unit = static_cast<char16_t>(unit << 4 | d);
        }
        m_p += 4;
        return unit;
    }

    const char16_t* m_begin;
    const char16_t* m_end;
    const char16_t* m_p;
    std::vector<Children> m_pending;
    std::vector<QString> m_names;
};

} // namespace

bool parseNumber(QStringView text, Number& number) {
    const char16_t* begin = text.utf16();
    const char16_t* end = begin + text.size();
    // An empty text can have a null data pointer, so the nullptr that scanNumber returns on
    // failure could equal end; the emptiness test excludes that. The whole text must be one
    // number: 12 passes, 12x and 012 do not.
    return scanNumber(begin, end, number) == end && !text.isEmpty();
}

void parse(QStringView text, TJsonNode& node) {
    // node keeps its name and place and takes the type, value and children of the parsed tree; a
    // parse error throws before node is touched.
    node.takeContent(Reader(text).document());
}

QString decodeFile(const QByteArray& bytes) {
    return plat::decodeText(bytes);
}

} // namespace jsontext
