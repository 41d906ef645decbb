/*
 * Builds one shared benchmark catalogue on the test PostgreSQL server and loads its lists. It
 * starts an application object, checks the test-server environment, connects the main thread's
 * PostgreSQL object, recreates the bench database and fills it with the generator script. It then
 * reconnects that object to the new database and loads the class and item lists. A missing
 * environment or a failed generator returns early with a skip reason and no lists.
 */
#include "poscatalogue.h"

#include "framework/app.h"
#include "platform/threadid.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString BenchDatabase = QStringLiteral("bench_catalogue");

PosCatalogue make() {
    // QApplication keeps references to argc and argv for its whole life, so they must outlive this
    // function.
    static int argc = 1;
    static char name[] = "bench_catalogue";
    static char* argv[] = {name, nullptr};
    // The log folder outlives the application object, whose end frees the
    // loggers (they write their closing lines there).
    static QTemporaryDir logDir;
    // The platform is chosen when the application object is built, so this must come first; a
    // platform the caller already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    new QApplication(argc, argv);
    PosCatalogue result;
    if (qEnvironmentVariableIsEmpty("QUENBY_PG_PORT")) {
        result.skipReason = QStringLiteral("QUENBY_PG_* not set: source the test servers' env.sh");
        return result;
    }
    AppMgr()->InitMainThreadLog(logDir.path() + QLatin1Char('/'), QStringLiteral("Main"), 6, 0);
    const TConnectionInfo server = TConnectionInfo::Create(
        qEnvironmentVariable("QUENBY_PG_HOST"),
        uint16_t(qEnvironmentVariableIntValue("QUENBY_PG_PORT")),
        qEnvironmentVariable("QUENBY_PG_DATABASE"), qEnvironmentVariable("QUENBY_PG_USER"),
        qEnvironmentVariable("QUENBY_PG_PASSWORD"), QString(), 5, 300);
    // This first connection goes to the configured database, because the bench database cannot be
    // dropped while connected to it; FORCE ends other sessions on it.
    TDbo_PG* dbo = AppMgr()->ConnectMainThreadDbo<TDbo_PG>(server, QString());
    dbo->RawSqlExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(BenchDatabase));
    dbo->RawSqlExec(QStringLiteral("CREATE DATABASE %1").arg(BenchDatabase));

    // The script reaches the server through libpq's PG* variables and finds psql through PSQL.
    QProcess generator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), server.rHost);
    environment.insert(QStringLiteral("PGPORT"), QString::number(server.rPort));
    environment.insert(QStringLiteral("PGUSER"), server.rUser);
    environment.insert(QStringLiteral("PGPASSWORD"), server.rPwd);
    environment.insert(QStringLiteral("PSQL"),
                       qEnvironmentVariable("QUENBY_PG_BIN") + QStringLiteral("/psql"));
    generator.setProcessEnvironment(environment);
    generator.start(QStringLiteral(QUENBY_SOURCE_DIR "/scripts/pos-catalogue"),
                    {BenchDatabase, QString::number(BenchItems)});
    // It waits up to 600000 ms (ten minutes). A time-out, a crash or a non-zero exit becomes the
    // skip reason, with the script's error output.
    if (!generator.waitForFinished(600000) || generator.exitStatus() != QProcess::NormalExit ||
        generator.exitCode() != 0) {
        result.skipReason = QStringLiteral("pos-catalogue failed: ") +
                            QString::fromUtf8(generator.readAllStandardError());
        return result;
    }

    result.info = server;
    result.info.rDb = BenchDatabase;
    // Same thread and empty name, so the same registry instance is connected again, now to the
    // bench database.
    AppMgr()->ConnectMainThreadDbo<TDbo_PG>(result.info, QString());
    result.classes = Logic_Tz4SelectArchItem_GetArchItemClassList();
    result.items = Logic_Tz4SelectArchItem_GetArchItemList();
    return result;
}

} // namespace

PosCatalogue& posCatalogue() {
    // A function-local static is built once, on the first call. A result with a skip reason is
    // kept too, so a failed setup is not retried.
    static PosCatalogue catalogue = make();
    return catalogue;
}
