#include "posdatabase.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

QString fixturePath(const QString& fixture) {
    return testsupport::sourceDir() + QStringLiteral("/tests/fixtures/pos/") + fixture;
}

} // namespace

PosDatabase::PosDatabase(testsupport::PgServer server)
    : m_server(std::move(server))
    , m_name(QStringLiteral("pos_") + QUuid::createUuid().toString(QUuid::Id128))
    , m_connectionName(m_name) {
    testsupport::runPsql(m_server, m_server.database,
                         QStringLiteral("CREATE DATABASE %1").arg(m_name));
}

PosDatabase::~PosDatabase() {
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    testsupport::runPsql(m_server, m_server.database,
                         QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

void PosDatabase::load(const QString& fixture) {
    QFile file(fixturePath(fixture));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    testsupport::runPsql(m_server, m_name, QString::fromUtf8(file.readAll()));
}

void PosDatabase::generate(int items) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), m_server.host);
    environment.insert(QStringLiteral("PGPORT"), QString::number(m_server.port));
    environment.insert(QStringLiteral("PGUSER"), m_server.user);
    environment.insert(QStringLiteral("PGPASSWORD"), m_server.password);
    environment.insert(QStringLiteral("PSQL"), m_server.bin + QStringLiteral("/psql"));
    process.setProcessEnvironment(environment);
    process.start(testsupport::sourceDir() + QStringLiteral("/scripts/pos-catalogue"),
                  {m_name, QString::number(items)});
    ASSERT_TRUE(process.waitForFinished(300000));
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

QSqlDatabase PosDatabase::connection() {
    if (QSqlDatabase::contains(m_connectionName)) {
        return QSqlDatabase::database(m_connectionName);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    db.setHostName(m_server.host);
    db.setPort(m_server.port);
    db.setDatabaseName(m_name);
    db.setUserName(m_server.user);
    db.setPassword(m_server.password);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

bool beginAtLocalTime(QSqlDatabase& db, QTime minute) {
    for (;;) {
        if (!db.transaction()) {
            ADD_FAILURE() << db.lastError().text().toStdString();
            return false;
        }
        QSqlQuery clock(db);
        if (!clock.exec(QStringLiteral("SELECT EXTRACT(hour FROM now() AT TIME ZONE 'UTC') * 60"
                                       " + EXTRACT(minute FROM now() AT TIME ZONE 'UTC'),"
                                       " EXTRACT(second FROM now())")) ||
            !clock.next()) {
            ADD_FAILURE() << clock.lastError().text().toStdString();
            return false;
        }
        // A transaction that starts in the last second of a minute would read
        // past the end of a window ending in that minute: take the next one.
        if (clock.value(1).toDouble() >= 59.0) {
            db.rollback();
            QThread::msleep(1100);
            continue;
        }
        const int utcMinute = clock.value(0).toInt();
        const int wanted = minute.hour() * 60 + minute.minute();
        const int offset = ((wanted - utcMinute) % 1440 + 1440 + 720) % 1440 - 720;
        const QString zone = QStringLiteral("%1%2:%3")
                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                                 .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
        QSqlQuery set(db);
        if (!set.exec(
                QStringLiteral("SET LOCAL TIME ZONE INTERVAL '%1' HOUR TO MINUTE").arg(zone))) {
            ADD_FAILURE() << set.lastError().text().toStdString();
            return false;
        }
        return true;
    }
}
