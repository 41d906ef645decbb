#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace plat {

// GB18030 stands in for the Chinese ANSI code page: it encodes every
// character and is a superset of GBK.
QByteArray toGb18030(const QString& text);
QString fromGb18030(QByteArrayView bytes);
// Number of bytes the text takes in GB18030.
qsizetype gb18030Size(const QString& text);
// The longest start of the text that takes at most maxBytes bytes in
// GB18030; a character (a surrogate pair included) is never split.
QString cutToGb18030Bytes(const QString& text, qsizetype maxBytes);

// The text of bytes from a file by its byte-order mark (UTF-8, UTF-16 LE or
// BE) or, without one, by what its first bytes look like: UTF-8, UTF-16,
// else the ANSI code page; UTF-8 that turns out not to be valid is read in
// the ANSI code page as well.
QString decodeText(QByteArrayView bytes);

} // namespace plat
