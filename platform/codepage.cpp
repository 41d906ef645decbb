#include "codepage.h"

#include "exception.h"

#include <QStringDecoder>
#include <QStringEncoder>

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
    return d.decode(bytes);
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

} // namespace plat
