#include "framework/app.h"
#include "framework/dbo.h"
#include "logfiles.h"
#include "platform/threadid.h"
#include "testservers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

// These cases stop and start the shared test server: they run alone.

using namespace logfiles;

namespace {

// pg_ctl on the test server's cluster, as the cluster's owner.
QProcess* pgCtl(const testsupport::PgServer& AServer, const QStringList& AArguments) {
    auto* process = new QProcess;
    QStringList command{AServer.bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                        AServer.data};
    command << AArguments;
    if (::geteuid() == 0) {
        command =
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} +
            command;
        process->start(QStringLiteral("runuser"), command);
    } else {
        process->start(command.takeFirst(), command);
    }
    return process;
}

void finish(QProcess* AProcess) {
    EXPECT_TRUE(AProcess->waitForFinished(60000));
    EXPECT_EQ(AProcess->exitCode(), 0) << AProcess->readAllStandardError().toStdString();
    delete AProcess;
}

} // namespace

// A restart takes the server away for a moment: the automatic reconnect waits
// for it to come back and logs one line for it.
TEST(PgRestart, TheReconnectWaitsForARestartingServer) {
    QUENBY_NEED_PG(pg);
    QTemporaryDir logDir;
    AppMgr()->InitMainThreadLog(logDir.path() + QLatin1Char('/'), QStringLiteral("Main"), 6, 0);
    const QString logFile =
        dailyName(logDir.path() + QLatin1Char('/'), QStringLiteral("Main"), QDate::currentDate());
    const TConnectionInfo info = TConnectionInfo::Create(pg->host, uint16_t(pg->port), pg->database,
                                                         pg->user, pg->password, QString(), 5, 300);
    TDbo_PG dbo(plat::currentThreadId());
    dbo.ConnectSvr(info);
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT 1"))->field(0).asInteger(), 1);

    finish(pgCtl(*pg, {QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast"),
                       QStringLiteral("-w")}));
    // restart on a stopped cluster starts it with the options it last ran with.
    const QString serverLog = QFileInfo(pg->data).dir().filePath(QStringLiteral("server.log"));
    QProcess* start = pgCtl(
        *pg, {QStringLiteral("restart"), QStringLiteral("-w"), QStringLiteral("-l"), serverLog});
    const qsizetype mark = readLines(logFile).size();
    std::unique_ptr<plat::DataSet> rows;
    try {
        rows = dbo.RawSqlOpen(QStringLiteral("SELECT 2"));
    } catch (const plat::Exception& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    finish(start);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->field(0).asInteger(), 2);
    EXPECT_EQ(texts(readLines(logFile).mid(mark))
                  .count(QStringLiteral("数据库连接[%1]重连").arg(info.ToString())),
              1);
}
