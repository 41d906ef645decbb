#include "codepage.h"

#include "exception.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <bit>

namespace plat {
namespace {

constexpr const char* kCodec = "GB18030";

QStringEncoder encoder() {
    QStringEncoder e(kCodec);
    if (!e.isValid()) {
        throw Exception(QStringLiteral("系统不支持GB18030编码"));
    }
    return e;
}

// Bytes of one GB18030 character: ASCII takes one, the rest of the BMP two or
// four, a supplementary character four.
qsizetype charSize(QStringEncoder& e, QStringView ch) {
    if (ch.size() == 1 && ch.front().unicode() < 0x80) {
        return 1;
    }
    const QByteArray bytes = e.encode(ch);
    return bytes.size();
}

enum class Guess { Ansi, Utf8, Utf16LE, Utf16BE };

// Without a byte-order mark the first byte of 0x80 or above decides between
// UTF-8 and the ANSI code page; before it, zero bytes reveal UTF-16. The
// bytes C1 AA CD A8 are two common Chinese characters in the ANSI code page
// that happen to look like UTF-8, so they decide nothing.
Guess guessEncoding(const unsigned char* b, qsizetype n) {
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c >= 0x80) {
            if (i + 3 < n && c == 0xC1 && b[i + 1] == 0xAA && b[i + 2] == 0xCD &&
                b[i + 3] == 0xA8) {
                i += 4;
                continue;
            }
            if (c < 0xC0) {
                return Guess::Ansi;
            }
            const int follow = std::countl_one(c) - 1;
            if (i + follow >= n) {
                return Guess::Ansi;
            }
            for (int k = 1; k <= follow; ++k) {
                if (b[i + k] < 0x80) {
                    return Guess::Ansi;
                }
            }
            return Guess::Utf8;
        }
        if (i + 1 < n) {
            if (c == 0 && b[i + 1] < 0x80) {
                return Guess::Utf16BE;
            }
            if (c != 0 && b[i + 1] == 0) {
                return Guess::Utf16LE;
            }
        }
        ++i;
    }
    return Guess::Ansi;
}

QString decode(QStringDecoder::Encoding encoding, QByteArrayView bytes, bool* failed = nullptr) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless |
                                         QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (failed) {
        *failed = decoder.hasError();
    }
    return text;
}

// Bytes that are no valid UTF-8 are taken as the ANSI code page instead.
QString decodeUtf8(QByteArrayView bytes) {
    bool failed = false;
    QString text = decode(QStringDecoder::Utf8, bytes, &failed);
    return failed ? fromGb18030(bytes) : text;
}

} // namespace

QByteArray toGb18030(const QString& text) {
    QStringEncoder e = encoder();
    return e.encode(text);
}

QString fromGb18030(QByteArrayView bytes) {
    QStringDecoder d(kCodec);
    if (!d.isValid()) {
        throw Exception(QStringLiteral("系统不支持GB18030编码"));
    }
    QString text = d.decode(bytes);
    // The decoder holds back the bytes of a character cut off at the end,
    // waiting for the rest of it, and would lose them. Line breaks after
    // them end such a character, which then comes out as U+FFFD like any
    // other byte that is no character; the line breaks are taken off again.
    constexpr qsizetype kBreaks = 4; // the longest character is four bytes
    QString rest = d.decode(QByteArrayView("\n\n\n\n", kBreaks));
    for (qsizetype i = 0; i < kBreaks && rest.endsWith(QLatin1Char('\n')); ++i) {
        rest.chop(1);
    }
    return text + rest;
}

qsizetype gb18030Size(const QString& text) {
    return toGb18030(text).size();
}

QString cutToGb18030Bytes(const QString& text, qsizetype maxBytes) {
    if (maxBytes <= 0) {
        return {};
    }
    // No character takes more than four bytes per UTF-16 unit.
    if (text.size() * 4 <= maxBytes) {
        return text;
    }
    QStringEncoder e = encoder();
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype len =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        used += charSize(e, QStringView(text).mid(i, len));
        if (used > maxBytes) {
            break;
        }
        i += len;
    }
    return text.left(i);
}

QString decodeText(QByteArrayView bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        return decodeUtf8(bytes.sliced(3));
    }
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        return decode(QStringDecoder::Utf16LE, bytes.sliced(2));
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        return decode(QStringDecoder::Utf16BE, bytes.sliced(2));
    }
    switch (guessEncoding(b, n)) {
    case Guess::Utf8:
        return decodeUtf8(bytes);
    case Guess::Utf16LE:
        return decode(QStringDecoder::Utf16LE, bytes);
    case Guess::Utf16BE:
        return decode(QStringDecoder::Utf16BE, bytes);
    case Guess::Ansi:
        break;
    }
    return fromGb18030(bytes);
}

} // namespace plat
