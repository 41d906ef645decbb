#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>

namespace plat {

// The system's standard exception class: every failure the system raises is
// this class or derived from it and carries a message text for the operator.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The platform's database error class: the program raises it to end its
// start-up when the operator cancels the connection.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// The platform's text-to-integer conversion: a decimal number with an
// optional sign, or hexadecimal after "$" or "0x", within 32 bits signed;
// anything else raises "'<text>' is not a valid integer value".
int32_t StrToInt(const QString& text);

} // namespace plat
