#pragma once

// Readable Qt values in GoogleTest's failure messages; force-included into
// every test source by the test support target.
#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << "QByteArray(" << bytes.size() << ") \""
        << bytes.left(200).toPercentEncoding(" ").toStdString() << '"';
}
