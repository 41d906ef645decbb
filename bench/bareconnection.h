#pragma once

// A plain Qt SQL connection to the PostgreSQL server of the settings, for the
// benchmarks that hold the database access object against Qt SQL alone.
#include "framework/dbo.h"

#include <QSqlDatabase>

namespace bench {

inline QSqlDatabase openBareConnection(const TConnectionInfo& info, const QString& name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(info.rHost);
    db.setPort(info.rPort);
    db.setDatabaseName(info.rDb);
    db.setUserName(info.rUser);
    db.setPassword(info.rPwd);
    db.open();
    return db;
}

} // namespace bench
