#pragma once

#include "testservers.h"

#include <QSqlDatabase>
#include <QString>
#include <QTime>

// A point-of-sale database of its own on the test server: created empty
// under a fresh name, filled from tests/fixtures/pos, dropped with the object.
class PosDatabase {
public:
    explicit PosDatabase(testsupport::PgServer server);
    ~PosDatabase();
    PosDatabase(const PosDatabase&) = delete;
    PosDatabase& operator=(const PosDatabase&) = delete;

    const QString& name() const { return m_name; }

    // Runs one SQL file of tests/fixtures/pos, e.g. "schema.sql".
    void load(const QString& fixture);
    // Loads the schema and a generated catalogue of `items` sale items.
    void generate(int items);

    // A QPSQL connection to this database; it is closed and removed with the
    // object, so no copy may outlive it.
    QSqlDatabase connection();

private:
    testsupport::PgServer m_server;
    QString m_name;
    QString m_connectionName;
};

// Begins a transaction on `db` in which the shop's local time reads `minute`
// (the seconds are the real clock's, always below 59): the session's time
// zone moves for this transaction only. now(), CURRENT_DATE and LOCALTIME
// keep the transaction's start, so every statement until the rollback sees
// the same moment.
bool beginAtLocalTime(QSqlDatabase& db, QTime minute);
