#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace plat
