/*
 * Builds the platform's exception, whose what() text is the message's UTF-8 bytes, and parses text
 * as a signed 32-bit integer in decimal or hexadecimal.
 */
#include "exception.h"

namespace plat {

// m_utf8 is declared after m_message, so it is made from the message already moved in, not from
// the emptied parameter.
Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8()) {}

int32_t StrToInt(const QString& text) {
    QString t = text;
    while (t.startsWith(QLatin1Char(' '))) {
        t.remove(0, 1);
    }
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // A digit or letter must follow the prefixes, so a second sign as in "--5" or "+-5" is refused
    // instead of reaching toLongLong.
    bool ok = !t.isEmpty() && t.front().isLetterOrNumber();
    const qlonglong magnitude = ok ? t.toLongLong(&ok, base) : 0;
    // "-$10" gives -16, and "-$FFFFFFFF" gives -4294967295, which the range check below refuses.
    qlonglong value = negative ? -magnitude : magnitude;
    // Hexadecimal texts give the 32 bits of the number: $FFFFFFFF is -1.
    if (ok && base == 16 && !negative && magnitude <= 0xFFFFFFFFLL) {
        value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    }
    if (!ok || value < INT32_MIN || value > INT32_MAX) {
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return static_cast<int32_t>(value);
}

} // namespace plat
