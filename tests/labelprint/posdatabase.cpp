/*
 * Manages a point-of-sale database for each test. The constructor creates a uniquely named
 * database on the server through psql, and the destructor drops it. load and generate fill it from
 * the fixture SQL files or from a generator script, and connectionInfo lets the program's database
 * object connect to it. beginAtLocalTime pins the local time seen inside a transaction to a chosen
 * minute by setting a time zone that lasts only for that transaction.
 */
#include "posdatabase.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

QString fixturePath(const QString& fixture) {
    return testsupport::sourceDir() + QStringLiteral("/tests/fixtures/pos/") + fixture;
}

} // namespace

PosDatabase::PosDatabase(testsupport::PgServer server)
    : m_server(std::move(server))
    , m_name(QStringLiteral("pos_") + QUuid::createUuid().toString(QUuid::Id128)) {
    testsupport::runPsql(m_server, m_server.database,
                         QStringLiteral("CREATE DATABASE %1").arg(m_name));
}

PosDatabase::~PosDatabase() {
    // IF EXISTS keeps the drop from failing when the database is already gone. FORCE ends sessions
    // that are still connected, such as the program's own connection.
    testsupport::runPsql(m_server, m_server.database,
                         QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

void PosDatabase::load(const QString& fixture) {
    QFile file(fixturePath(fixture));
    // On failure the ASSERT returns from load, so nothing is sent to psql.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    testsupport::runPsql(m_server, m_name, QString::fromUtf8(file.readAll()));
}

void PosDatabase::generate(int items) {
    QProcess process;
    // The script receives the server settings through the standard libpq environment variables and
    // the psql binary through PSQL.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), m_server.host);
    environment.insert(QStringLiteral("PGPORT"), QString::number(m_server.port));
    environment.insert(QStringLiteral("PGUSER"), m_server.user);
    environment.insert(QStringLiteral("PGPASSWORD"), m_server.password);
    environment.insert(QStringLiteral("PSQL"), m_server.bin + QStringLiteral("/psql"));
    process.setProcessEnvironment(environment);
    process.start(testsupport::sourceDir() + QStringLiteral("/scripts/pos-catalogue"),
                  {m_name, QString::number(items)});
    // The script is given up to 300000 ms, five minutes, to finish.
    ASSERT_TRUE(process.waitForFinished(300000));
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TConnectionInfo PosDatabase::connectionInfo() const {
    return TConnectionInfo::Create(m_server.host, static_cast<uint16_t>(m_server.port), m_name,
                                   m_server.user, m_server.password, QString(), 5, 60);
}

void beginAtLocalTime(TDbo_FDAC& dbo, QTime minute) {
    for (;;) {
        dbo.StartTransaction();
        const std::unique_ptr<plat::DataSet> clock = dbo.RawSqlOpen(
            QStringLiteral("SELECT (EXTRACT(hour FROM now() AT TIME ZONE 'UTC') * 60"
                           " + EXTRACT(minute FROM now() AT TIME ZONE 'UTC'))::integer,"
                           " EXTRACT(second FROM now())::float8"));
        // A transaction that starts in the last second of a minute would read
        // past the end of a window ending in that minute: take the next one.
        if (clock->field(1).asFloat() >= 59.0) {
            dbo.RollbackTransaction();
            // Sleeping 1.1 s after the rollback puts the next attempt in the following minute.
            QThread::msleep(1100);
            continue;
        }
        const int utcMinute = clock->field(0).asInteger();
        const int wanted = minute.hour() * 60 + minute.minute();
        // The offset is wrapped into the range -720 to 719 minutes. For example, with a wanted
        // time of 10:00 (600) and a UTC time of 23:30 (1410): (-810 % 1440) = -810, and -810 +
        // 1440 + 720 = 1350, and 1350 % 1440 - 720 = 630, which gives "+10:30".
        const int offset = ((wanted - utcMinute) % 1440 + 1440 + 720) % 1440 - 720;
        const QString zone = QStringLiteral("%1%2:%3")
                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                                 .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
        // SET LOCAL lasts only until the transaction commits or rolls back, so the session's own
        // zone is left alone.
        dbo.RawSqlExec(
            QStringLiteral("SET LOCAL TIME ZONE INTERVAL '%1' HOUR TO MINUTE").arg(zone));
        return;
    }
}
