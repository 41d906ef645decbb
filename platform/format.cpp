/*
 * Expands a format text from left to right. Plain text is copied, "%%" becomes one percent sign,
 * and each placeholder reads an optional index, alignment, width and precision before its type
 * letter. The argument is then rendered by the integer, floating-point or text rules and padded to
 * the width. Any malformed placeholder goes through fail, whose message quotes the whole format
 * text.
 */
#include "format.h"

#include "exception.h"

#include <limits>

namespace plat {
namespace {

[[noreturn]] void fail(const QString& text) {
    throw Exception(QStringLiteral("格式[%1]无效或与参数不符").arg(text));
}

// Reads a run of decimal digits at pos; -1 when there is none.
int readNumber(const QString& text, qsizetype& pos) {
    // -1 means no digits were read; the first digit replaces it with 0 before the multiply. For
    // 214748364 followed by 8, the check (2147483647 - 8) / 10 = 214748363 fails.
    int value = -1;
    // isDigit also accepts digits of other scripts; the ASCII limit keeps the '0' subtraction
    // meaningful.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 0x80) {
        const int digit = text[pos].unicode() - '0';
        if (value > (std::numeric_limits<int>::max() - digit) / 10) {
            fail(text);
        }
        value = (value < 0 ? 0 : value * 10) + digit;
        ++pos;
    }
    return value;
}

QString integerText(const QString& text, const FormatArg& arg, char type, int precision) {
    const auto& value = arg.value();
    bool negative = false;
    uint64_t magnitude = 0;
    if (const auto* s = std::get_if<int64_t>(&value)) {
        negative = *s < 0;
        // Negating in unsigned arithmetic also gives the magnitude of INT64_MIN, which has no
        // positive int64_t.
        magnitude = negative ? 0 - static_cast<uint64_t>(*s) : static_cast<uint64_t>(*s);
    } else if (const auto* u = std::get_if<uint64_t>(&value)) {
        magnitude = *u;
    } else {
        fail(text);
    }
    if (negative && type != 'd') {
        // The unsigned forms show the bits of the number as its own width holds them.
        magnitude = static_cast<uint64_t>(std::get<int64_t>(value));
        if (arg.bits() == 32) {
            magnitude &= 0xFFFFFFFFu;
        }
        negative = false;
    }
    QString digits = QString::number(magnitude, type == 'x' ? 16 : 10).toUpper();
    if (precision > digits.size()) {
        // The zeros go after the sign: "%.4d" of -5 gives "-0005".
        digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

QString floatText(const QString& text, const FormatArg& arg, char type, int precision) {
    const auto* value = std::get_if<double>(&arg.value());
    if (!value) {
        fail(text);
    }
    if (precision < 0) {
        precision = type == 'f' ? 2 : 15;
    }
    return QString::number(*value, type, precision);
}

} // namespace

QString format(const QString& text, std::initializer_list<FormatArg> args) {
    QString out;
    out.reserve(text.size());
    qsizetype nextArg = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype percent = text.indexOf(QLatin1Char('%'), pos);
        if (percent < 0) {
            out += QStringView(text).mid(pos);
            break;
        }
        out += QStringView(text).mid(pos, percent - pos);
        pos = percent + 1;
        // "%%" is checked before any number, so it never consumes an argument.
        if (pos < text.size() && text[pos] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++pos;
            continue;
        }
        int width = readNumber(text, pos);
        // A number followed by ':' is an index, not a width: "%1:s" takes args[1], and the next
        // placeholder takes args[2].
        if (width >= 0 && pos < text.size() && text[pos] == QLatin1Char(':')) {
            nextArg = width;
            ++pos;
            width = -1;
        }
        bool leftAlign = false;
        if (width < 0 && pos < text.size() && text[pos] == QLatin1Char('-')) {
            leftAlign = true;
            ++pos;
        }
        if (width < 0) {
            width = readNumber(text, pos);
        }
        int precision = -1;
        if (pos < text.size() && text[pos] == QLatin1Char('.')) {
            ++pos;
            precision = readNumber(text, pos);
            if (precision < 0) {
                fail(text);
            }
        }
        // This also fails when the text ends before a type letter, or when an index points past
        // the arguments.
        if (pos >= text.size() || nextArg >= static_cast<qsizetype>(args.size())) {
            fail(text);
        }
        // The type letter ignores case. A character outside Latin-1 turns into 0 and reaches the
        // default case.
        const char type = text[pos].toLower().toLatin1();
        ++pos;
        const FormatArg& arg = args.begin()[nextArg++];
        QString piece;
        switch (type) {
        case 'd':
        case 'u':
        case 'x':
            piece = integerText(text, arg, type, precision);
            break;
        case 'f':
        case 'e':
        case 'g':
            piece = floatText(text, arg, type, precision);
            break;
        case 's': {
            const auto* s = std::get_if<QString>(&arg.value());
            if (!s) {
                fail(text);
            }
            // The precision keeps the first characters of the text.
            piece = precision >= 0 ? s->left(precision) : *s;
            break;
        }
        default:
            fail(text);
        }
        // A width only pads; a longer piece is kept whole.
        if (width > piece.size()) {
            const QString pad(width - piece.size(), QLatin1Char(' '));
            piece = leftAlign ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}

} // namespace plat
