#pragma once

#include "testservers.h"

#include "framework/dbo.h"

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

    // The settings with which the program's database object connects here.
    TConnectionInfo connectionInfo() const;

private:
    testsupport::PgServer m_server;
    QString m_name;
};

// Begins a transaction on the database object's connection in which the
// shop's local time reads `minute` (the seconds are the real clock's, always
// below 59): the session's time zone moves for this transaction only. now(),
// CURRENT_DATE and LOCALTIME keep the transaction's start, so every statement
// until the rollback sees the same moment, while the statements themselves
// run unchanged.
void beginAtLocalTime(TDbo_FDAC& dbo, QTime minute);
