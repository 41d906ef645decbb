/*
 * Tests the database objects for PostgreSQL, MySQL, SQL Server, SQLite and Firebird, using their
 * public calls and, through the Exposed template, their protected members. The DboTest fixture
 * points the main thread's logger at a temporary folder. Before each step it records the log's
 * line count, so only the lines written after that mark are compared. CheckMainPaths runs one
 * fixed sequence of exec, open, batch and transaction steps on any connected object, taking table
 * and insert SQL from a Dialect. Error texts pass through messageOf, so tests can check their
 * prefixes and that no password appears in them.
 */
#include "framework/app.h"
#include "framework/dbo.h"
#include "logfiles.h"
#include "netfaults.h"
#include "testservers.h"

#include "platform/codepage.h"
#include "platform/threadid.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace logfiles;

namespace {

// The password that tests search for in error messages and log files, where it must never appear;
// it is also the wrong password in the failing-login cases.
const QString kPassword = QStringLiteral("Pw-ge1m");

// Access to the protected parts of a database object.
template <class T>
struct Exposed : T {
    // Defaults to the calling thread's id, so tests can declare an object with no arguments; the
    // id goes straight to T's constructor.
    explicit Exposed(uint32_t AThreadId = plat::currentThreadId())
        : T(AThreadId) {}
    using T::BeginBatchSql;
    using T::EndBatchSql;
    using T::FConnection;
    using T::FHandTransaction;
    using T::FInTransaction;
    using T::SetConnectParams;
};

// Adds the PostgreSQL driver-link member on top of Exposed, so tests can read which client-library
// path the object was given.
struct ExposedPG : Exposed<TDbo_PG> {
    using TDbo_PG::FPhysPGDriverLink;
};

// Returns the text of whatever call throws. An EFWDboException gets its type name in front, which
// lets tests tell it apart from other plat::Exception types, whose messages come back bare. A call
// that throws nothing gives "no exception", and the reconnect test compares against exactly that;
// exceptions of any other type pass through.
QString messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const EFWDboException& e) {
        return QStringLiteral("EFWDboException: ") + e.message();
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}

// What differs between the servers in the common main paths.
struct Dialect {
    // CheckMainPaths drops "t" before running this, so the table can be created afresh on every
    // run.
    QString createTable; // a table "t" with columns id, name, price, note
    QString insertOne;   // "%1" for the id
};

// The main thread's logger writes into a folder of the test; the lines since
// a mark are read back.
class DboTest : public ::testing::Test {
protected:
    // The mark is taken only after the logger is set up, so anything written while setting it up
    // is left out of LogSinceMark. The arguments 6 and 0 go to the logger unchanged.
    void SetUp() override {
        m_logger = AppMgr()->InitMainThreadLog(m_logDir.path() + QLatin1Char('/'),
                                               QStringLiteral("Main"), 6, 0);
        MarkLog();
    }

    // Counts the lines already in the file, and LogSinceMark drops that many from the front. This
    // works because the file only grows while a test runs.
    void MarkLog() { m_mark = readLines(LogFile()).size(); }
    QList<Line> LogSinceMark() const { return readLines(LogFile()).mid(m_mark); }
    // The daily file name is built again on each call from the folder, the "Main" prefix and
    // today's date.
    QString LogFile() const {
        return dailyName(m_logDir.path() + QLatin1Char('/'), QStringLiteral("Main"),
                         QDate::currentDate());
    }

    // Expects dbo to be connected already; it leaves rows in "t" that later tests do not rely on.
    void CheckMainPaths(TDbo_FDAC& dbo, const Dialect& dialect);

    // The folder and its log files are removed together with the fixture.
    QTemporaryDir m_logDir;
    // Holds the logger returned by InitMainThreadLog; no check reads it.
    TFileLogger* m_logger = nullptr;
    // Line count of the log file at the last MarkLog; 0 until SetUp calls MarkLog.
    qsizetype m_mark = 0;
};

// Builds a short-lived Exposed<T> only to reach its protected SetConnectParams, which writes into
// a connection the caller owns; after the object is gone only the connection's parameter lines
// remain. Its signature fits the fill member of the case table.
template <class T>
void fillParams(TDbConnection& AConnection, const TConnectionInfo& AInfo) {
    Exposed<T> dbo;
    dbo.SetConnectParams(AConnection, AInfo);
}

// Unlike ToString, this text includes the password, so two infos compare equal only when every
// field matches, e.g. "h|5432|d|u|" followed by the password.
QString infoText(const TConnectionInfo& info) {
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(info.rHost)
        .arg(info.rPort)
        .arg(info.rDb, info.rUser, info.rPwd);
}

// Exec, open, statement logging, batches with their factor rules, plain and
// hand transactions: the same on every server.
void DboTest::CheckMainPaths(TDbo_FDAC& dbo, const Dialect& dialect) {
    // Dropping the table first lets the sequence run again on a database that still holds "t" from
    // an earlier run.
    dbo.RawSqlExec(QStringLiteral("DROP TABLE IF EXISTS t"));
    dbo.RawSqlExec(dialect.createTable);

    // Marking right before the exec makes the check count exactly that statement's lines: an
    // info-level begin line that repeats the SQL and its flags, then a success line.
    MarkLog();
    dbo.RawSqlExec(QStringLiteral("INSERT INTO t (id, name, price, note) VALUES "
                                  "(1, '门店', 12.35, NULL)"));
    // These are the log lines from the single INSERT above, read back from the file.
    const QList<Line> execLines = LogSinceMark();
    ASSERT_EQ(execLines.size(), 2);
    EXPECT_EQ(execLines[0].level, QStringLiteral("logINFO"));
    EXPECT_EQ(execLines[0].text,
              QStringLiteral("开始执行Sql[INSERT INTO t (id, name, price, note) VALUES (1, '门店', "
                             "12.35, NULL)], AIsReturn[False], AAutoClose[True]"));
    EXPECT_EQ(execLines[1].text, QStringLiteral("执行Sql成功"));

    MarkLog();
    // Opening a query writes the same pair of lines as exec, with AIsReturn reported as True.
    std::unique_ptr<plat::DataSet> rows =
        dbo.RawSqlOpen(QStringLiteral("SELECT id, name, price, note FROM t"));
    EXPECT_EQ(texts(LogSinceMark()),
              (QStringList{QStringLiteral("开始执行Sql[SELECT id, name, price, note FROM t], "
                                          "AIsReturn[True], AAutoClose[True]"),
                           QStringLiteral("执行Sql成功")}));
    ASSERT_EQ(rows->recordCount(), 1);
    // The column was created as "id", so looking it up as "ID" shows that field names match
    // regardless of case on every server that runs this sequence.
    EXPECT_EQ(rows->fieldByName(QStringLiteral("ID")).asInteger(), 1);
    EXPECT_EQ(rows->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("门店"));
    // Currency holds the amount times 10000, so 12.35 reads back as 123500.
    EXPECT_EQ(rows->fieldByName(QStringLiteral("price")).asCurrency(), plat::Currency{123500});
    EXPECT_TRUE(rows->fieldByName(QStringLiteral("note")).isNull());

    // A failing statement writes only its first line.
    MarkLog();
    // There is no table "nowhere", so the statement fails. The log gets the begin line but no
    // success line, which is why exactly one line is expected.
    const QString failure =
        messageOf([&] { dbo.RawSqlExec(QStringLiteral("INSERT INTO nowhere")); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("EFWDboException: 执行InternalExecSql失败[")))
        << qPrintable(failure);
    EXPECT_EQ(LogSinceMark().size(), 1);

    // Batches: commands by the batch-begin lines, rows by a count.
    struct Batch {
        // The statements handed to RawSqlsExec in one call; factor is how many go into each batch,
        // commands is how many batches the begin and end log lines should show, and rows is how
        // many rows with id >= 10 remain afterwards.
        QStringList lines;
        int factor;
        int commands;
        int rows;
    };
    // An id of 0 becomes an empty line, and any other id becomes an insert of that id.
    const auto inserts = [&](std::initializer_list<int> ids) {
        QStringList lines;
        for (int id : ids) {
            lines << (id == 0 ? QString() : dialect.insertOne.arg(id));
        }
        return lines;
    };
    // Worked cases: four lines with factor 2 make batches of 2+2; five lines with factor 2 make
    // 2+2+1, so three commands; an empty list makes none. For {10, empty, 11} with factor 2, the
    // empty line fills a slot of the first batch, giving two batches and two rows. Two empty lines
    // make one batch with nothing in it, and a trailing ';' does not stop the statement from
    // running.
    const Batch batches[] = {
        {inserts({10, 11, 12, 13}), 2, 2, 4},
        {inserts({10}), 5, 1, 1},
        {inserts({10, 11, 12, 13, 14}), 2, 3, 5},
        {{}, 3, 0, 0},
        {inserts({10, 0, 11}), 2, 2, 2}, // an empty line counts towards its batch
        {inserts({0, 0}), 2, 1, 0},      // a batch of empty lines holds nothing to run
        {{dialect.insertOne.arg(10) + QLatin1Char(';')}, 1, 1, 1},
    };
    // Each case starts with no rows at id >= 10. The delete runs before the mark, so its own log
    // lines are not counted.
    for (const Batch& batch : batches) {
        SCOPED_TRACE(batch.lines.join(QLatin1Char('|')).toStdString());
        dbo.RawSqlExec(QStringLiteral("DELETE FROM t WHERE id >= 10"));
        MarkLog();
        dbo.RawSqlsExec(batch.lines, batch.factor);
        const QStringList lines = texts(LogSinceMark());
        EXPECT_EQ(lines.count(QStringLiteral("开始批量执行SQL:[]")), batch.commands);
        EXPECT_EQ(lines.count(QStringLiteral("结束批量执行SQL")), batch.commands);
        // Only the begin and end pair per batch is logged; the statements inside a batch write no
        // lines of their own.
        EXPECT_EQ(lines.size(), 2 * batch.commands); // no per-statement lines
        EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT id FROM t WHERE id >= 10"))->recordCount(),
                  batch.rows);
    }

    // A failing batch rolls the earlier batches back.
    dbo.RawSqlExec(QStringLiteral("DELETE FROM t WHERE id >= 10"));
    // With factor 1 the insert of 20 runs in its own earlier batch, and the bad second statement
    // then fails. The count of zero at the end shows the 20 was undone too.
    EXPECT_TRUE(
        messageOf([&] {
            dbo.RawSqlsExec({dialect.insertOne.arg(20), QStringLiteral("INSERT INTO nowhere")}, 1);
        }).startsWith(QStringLiteral("EFWDboException: 执行InternalExecSql失败[")));
    // A factor of 0 is rejected with its own message, and the insert of 21 never happens.
    EXPECT_EQ(
        messageOf([&] { dbo.RawSqlsExec({dialect.insertOne.arg(21)}, 0); }),
        QStringLiteral("EFWDboException: 执行InternalExecSql失败[每批执行的语句数[0]必须大于0]"));
    // Zero rows here covers both failures above: the 20 that was rolled back and the 21 that never
    // ran.
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT id FROM t WHERE id >= 10"))->recordCount(), 0);

    // Plain transactions.
    dbo.StartTransaction();
    // The rollback drops 30 and the commit keeps 31, so the query for id >= 30 finds only 31.
    dbo.RawSqlExec(dialect.insertOne.arg(30));
    dbo.RollbackTransaction();
    dbo.StartTransaction();
    dbo.RawSqlExec(dialect.insertOne.arg(31));
    dbo.CommitTransaction();
    std::unique_ptr<plat::DataSet> kept =
        dbo.RawSqlOpen(QStringLiteral("SELECT id FROM t WHERE id >= 30"));
    ASSERT_EQ(kept->recordCount(), 1);
    EXPECT_EQ(kept->field(0).asInteger(), 31);

    // A hand transaction: only its own level ends it, and the plain calls
    // inside (RawSqlsExec's too) do nothing.
    dbo.StartHandTransaction(1);
    // A second level inside level 1; hand levels nest by number.
    dbo.StartHandTransaction(2);
    // Inside a hand transaction the batch's own transaction handling has no effect, so its inserts
    // stay part of the open hand transaction.
    dbo.RawSqlsExec({dialect.insertOne.arg(40), dialect.insertOne.arg(41)}, 2);
    // A plain commit inside a hand transaction changes nothing.
    dbo.CommitTransaction();
    // Ending level 2 leaves level 1 open, so the following insert of 42 also belongs to it.
    dbo.CommitHandTransaction(2);
    dbo.RawSqlExec(dialect.insertOne.arg(42));
    // Rolling back level 1 undoes 40, 41 and 42 together, hence zero rows. The method name is used
    // exactly as it is declared.
    dbo.RollbacHandkTransaction(1);
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT id FROM t WHERE id >= 40"))->recordCount(), 0);

    // A single level with a batch inside: committing it keeps 50, so the batch's work was held by
    // the hand transaction and then kept.
    dbo.StartHandTransaction(5);
    dbo.RawSqlsExec({dialect.insertOne.arg(50)}, 1);
    dbo.CommitHandTransaction(5);
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT id FROM t WHERE id >= 50"))->recordCount(), 1);
}

} // namespace

// ToString gives host, port, database and user but leaves out the password and the client-library
// path, while the info's fields still hold both.
TEST(ConnectionInfo, TextLeavesThePasswordOut) {
    const TConnectionInfo info =
        TConnectionInfo::Create(QStringLiteral("h"), 5432, QStringLiteral("d"), QStringLiteral("u"),
                                kPassword, QStringLiteral("/opt/q/libpq.so.5"), 5, 300);
    EXPECT_EQ(info.ToString(), QStringLiteral("H[h], P[5432], Db[d], U[u]"));
    EXPECT_EQ(infoText(info), QStringLiteral("h|5432|d|u|") + kPassword);
}

// The case table gives each TVarRec element kind with its expected QVariant. A single-byte
// character and GB18030 bytes become a QString, while a wide character, a UTF-16 character and a
// pointer all become an empty QString.
TEST(VarRecToVariant, GivesTheVariantOfEachElementKind) {
    struct Case {
        const char* kind;
        TVarRec element;
        QVariant expected;
    };
    const Case cases[] = {
        {"integer", TVarRec(7), QVariant(7)},
        {"64-bit integer", TVarRec(qlonglong(1) << 40), QVariant(qlonglong(1) << 40)},
        {"Boolean", TVarRec(true), QVariant(true)},
        {"floating point", TVarRec(1.5), QVariant(1.5)},
        {"single-byte character", TVarRec::fromValue('A'), QVariant(QStringLiteral("A"))},
        {"ANSI string", TVarRec(plat::toGb18030(QStringLiteral("门店"))),
         QVariant(QStringLiteral("门店"))},
        {"Unicode string", TVarRec(QStringLiteral("门店")), QVariant(QStringLiteral("门店"))},
        {"wide character", TVarRec(QChar(u'门')), QVariant(QString())},
        {"UTF-16 character", TVarRec::fromValue(u'门'), QVariant(QString())},
        {"pointer", TVarRec::fromValue(static_cast<void*>(nullptr)), QVariant(QString())},
    };
    for (const Case& c : cases) {
        const QVariant result = VarRecToVariant(c.element);
        // Comparing type names first means an equal value held in a different type, such as an int
        // where a qlonglong is expected, still fails.
        EXPECT_STREQ(result.metaType().name(), c.expected.metaType().name()) << c.kind;
        EXPECT_EQ(result, c.expected) << c.kind << ": " << qPrintable(result.toString());
    }
}

TEST_F(DboTest, EachServerGetsItsOwnParameterLines) {
    const TConnectionInfo info =
        TConnectionInfo::Create(QStringLiteral("h"), 5432, QStringLiteral("d"), QStringLiteral("u"),
                                QStringLiteral("p"), QString(), 5, 300);
    // The lines that PostgreSQL and MySQL share after their DriverID line; 5 is the login time-out
    // and 300 the read and write time-out, taken from the last two arguments of Create.
    const QStringList hostServer = {
        QStringLiteral("Server=h"),         QStringLiteral("Database=d"),
        QStringLiteral("Port=5432"),        QStringLiteral("User_Name=u"),
        QStringLiteral("Password=p"),       QStringLiteral("CharacterSet=utf8"),
        QStringLiteral("LoginTimeout=5"),   QStringLiteral("ReadTimeout=300"),
        QStringLiteral("WriteTimeout=300"),
    };
    struct Case {
        std::function<void(TDbConnection&, const TConnectionInfo&)> fill;
        QStringList lines;
        bool lockWait;
    };
    // SQL Server leaves out the port, the character set and the read and write time-outs. SQLite
    // uses only the database, adds string-format and locking lines, and is the only one that sets
    // LockWait. Firebird has no port or time-outs and writes the character set in upper case.
    const Case cases[] = {
        {fillParams<TDbo_PG>, QStringList{QStringLiteral("DriverID=PG")} + hostServer, false},
        {fillParams<TDbo_MySql>, QStringList{QStringLiteral("DriverID=MySQL")} + hostServer, false},
        {fillParams<TDbo_MsSql>,
         {QStringLiteral("DriverID=MSSQL"), QStringLiteral("Server=h"),
          QStringLiteral("Database=d"), QStringLiteral("User_Name=u"), QStringLiteral("Password=p"),
          QStringLiteral("LoginTimeout=5")},
         false},
        {fillParams<TDbo_Sqlite>,
         {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=d"),
          QStringLiteral("LoginTimeout=5"), QStringLiteral("StringFormat=Unicode"),
          QStringLiteral("LockingMod=Normal")},
         true},
        {fillParams<TDbo_Firebird>,
         {QStringLiteral("DriverID=FB"), QStringLiteral("Server=h"), QStringLiteral("Database=d"),
          QStringLiteral("User_Name=u"), QStringLiteral("Password=p"),
          QStringLiteral("CharacterSet=UTF8")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.first().toStdString());
        TDbConnection connection;
        // A line already in the connection must be gone afterwards, so SetConnectParams replaces
        // the parameter list rather than adding to it.
        connection.Params() << QStringLiteral("Old=1"); // a further call keeps only its own lines
        c.fill(connection, info);
        EXPECT_EQ(connection.Params(), c.lines);
        EXPECT_EQ(connection.LockWait(), c.lockWait);
    }
}

// Connects to port 1433 on the local machine with a one-second login time-out; the checks require
// this connect to fail.
TEST_F(DboTest, SqlServerFailuresNameTheStepAndNotThePassword) {
    Exposed<TDbo_MsSql> dbo;
    const TConnectionInfo info =
        TConnectionInfo::Create(QStringLiteral("127.0.0.1"), 1433, QStringLiteral("pos"),
                                QStringLiteral("sa"), kPassword, QString(), 1, 300);
    // Both messages name the step (open or test-open) and show host, database and user, but never
    // the password.
    const QString connect = messageOf([&] { dbo.ConnectSvr(info); });
    EXPECT_TRUE(connect.startsWith(QStringLiteral(
        "EFWDboException: 打开数据库失败,错误消息:连接数据库[H:127.0.0.1,D:pos,U:sa]失败[")))
        << qPrintable(connect);
    const QString test = messageOf([&] { dbo.TestConnectSvr(info); });
    EXPECT_TRUE(test.startsWith(QStringLiteral(
        "EFWDboException: 测试打开数据库失败,错误消息:连接数据库[H:127.0.0.1,D:pos,U:sa]失败[")))
        << qPrintable(test);
    EXPECT_FALSE(connect.contains(kPassword));
    EXPECT_FALSE(test.contains(kPassword));
    // After a failed first connect the object is not connected and its ConnectInfo equals a
    // default-constructed one, so the failed settings were not stored.
    EXPECT_FALSE(dbo.Connected());
    EXPECT_EQ(infoText(dbo.ConnectInfo()), infoText(TConnectionInfo()));
    // The connect got as far as the driver: its lines and time-out are set.
    EXPECT_EQ(dbo.GetDataBaseName(), QStringLiteral("pos"));
    // The info's 300 seconds is set on the driver in milliseconds: 300 × 1000 = 300000.
    EXPECT_EQ(dbo.FConnection->CmdExecTimeout(), 300000u);
    // The whole log file is searched, not just the lines since the mark.
    EXPECT_TRUE(readAll(LogFile()).indexOf(kPassword.toUtf8()) < 0);
}

// BeginBatchSql puts EXECUTE BLOCK, AS and BEGIN in front of the statements and EndBatchSql adds
// END after them; an empty batch still gets all four framing lines.
TEST_F(DboTest, FirebirdFramesABatchAsOneBlock) {
    Exposed<TDbo_Firebird> dbo;
    QStringList sql;
    dbo.BeginBatchSql(sql);
    sql << QStringLiteral("a;") << QStringLiteral("b;");
    dbo.EndBatchSql(sql);
    EXPECT_EQ(sql, (QStringList{QStringLiteral("EXECUTE BLOCK"), QStringLiteral("AS"),
                                QStringLiteral("BEGIN"), QStringLiteral("a;"), QStringLiteral("b;"),
                                QStringLiteral("END")}));
    sql.clear();
    dbo.BeginBatchSql(sql);
    dbo.EndBatchSql(sql);
    EXPECT_EQ(sql, (QStringList{QStringLiteral("EXECUTE BLOCK"), QStringLiteral("AS"),
                                QStringLiteral("BEGIN"), QStringLiteral("END")}));
    // The base class's lines, the first while the list was still empty.
    EXPECT_EQ(
        texts(LogSinceMark()),
        (QStringList{QStringLiteral("开始批量执行SQL:[]"), QStringLiteral("结束批量执行SQL"),
                     QStringLiteral("开始批量执行SQL:[]"), QStringLiteral("结束批量执行SQL")}));
}

// The name is read from the connection: it is empty before any connect, and SetDataBaseName leaves
// it as it is.
TEST_F(DboTest, DatabaseNameIsTheConnectionsAndCannotBeSet) {
    Exposed<TDbo_PG> dbo;
    EXPECT_EQ(dbo.GetDataBaseName(), QString());
    dbo.SetDataBaseName(QStringLiteral("other"));
    EXPECT_EQ(dbo.GetDataBaseName(), QString());
}

class PgDboTest : public DboTest {
protected:
    // m_server and m_info are filled only when pgServer returns a server; otherwise both keep
    // their default values.
    void SetUp() override {
        DboTest::SetUp();
        if (const auto server = testsupport::pgServer()) {
            m_server = *server;
            m_info = TConnectionInfo::Create(server->host, uint16_t(server->port), server->database,
                                             server->user, server->password, QString(), 5, 300);
        }
    }

    testsupport::PgServer m_server;
    TConnectionInfo m_info;
};

TEST_F(PgDboTest, ConnectsTestsAndReportsFailuresWithoutThePassword) {
    QUENBY_NEED_PG(pg);
    ExposedPG dbo;
    // A test connect leaves the object unconnected and stores none of the info.
    dbo.TestConnectSvr(m_info);
    EXPECT_FALSE(dbo.Connected());
    EXPECT_EQ(infoText(dbo.ConnectInfo()), infoText(TConnectionInfo()));

    // A real connect keeps the info, and the database name comes from it.
    dbo.ConnectSvr(m_info);
    EXPECT_TRUE(dbo.Connected());
    EXPECT_EQ(infoText(dbo.ConnectInfo()), infoText(m_info));
    EXPECT_EQ(dbo.GetDataBaseName(), m_info.rDb);
    EXPECT_EQ(dbo.FConnection->CmdExecTimeout(), 300000u);
    // The command time-out is the server's statement time-out.
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SHOW statement_timeout"))->field(0).asString(),
              QStringLiteral("5min"));
    // Connecting wrote no lines here; the two lines belong to the SHOW statement.
    EXPECT_TRUE(LogSinceMark().size() == 2); // only the statement's own lines

    // Two failing cases built from the working info: a wrong password and a database that does not
    // exist.
    TConnectionInfo wrongPassword = m_info;
    wrongPassword.rPwd = kPassword;
    TConnectionInfo unknownDb = m_info;
    unknownDb.rDb = QStringLiteral("no_such_db");
    struct Case {
        TConnectionInfo info;
        QString detail;
    };
    const Case cases[] = {{wrongPassword, QStringLiteral("password authentication failed")},
                          {unknownDb, QStringLiteral("\"no_such_db\" does not exist")}};
    for (const Case& c : cases) {
        // The head of each message is built from the case's own host, database and user.
        const QString head = QStringLiteral("连接数据库[H:%1,D:%2,U:%3]失败[")
                                 .arg(c.info.rHost, c.info.rDb, c.info.rUser);
        const QString connect = messageOf([&] { dbo.ConnectSvr(c.info); });
        EXPECT_TRUE(
            connect.startsWith(QStringLiteral("EFWDboException: 打开数据库失败,错误消息:") + head))
            << qPrintable(connect);
        EXPECT_TRUE(connect.contains(c.detail)) << qPrintable(connect);
        const QString test = messageOf([&] { dbo.TestConnectSvr(c.info); });
        EXPECT_TRUE(
            test.startsWith(QStringLiteral("EFWDboException: 测试打开数据库失败,错误消息:") + head))
            << qPrintable(test);
        // Neither message may contain either the wrong password or the real one.
        for (const QString& message : {connect, test}) {
            EXPECT_FALSE(message.contains(kPassword));
            EXPECT_FALSE(message.contains(m_info.rPwd));
        }
        // The failed connect closed the old connection; the settings stay.
        EXPECT_FALSE(dbo.Connected());
        // Unlike the fresh object above, this object connected successfully earlier, so its
        // ConnectInfo still holds those earlier settings after the failure.
        EXPECT_EQ(infoText(dbo.ConnectInfo()), infoText(m_info));
    }
    // The real password must not appear anywhere in the whole log file.
    EXPECT_TRUE(readAll(LogFile()).indexOf(m_info.rPwd.toUtf8()) < 0);
}

TEST_F(PgDboTest, RunsStatementsBatchesAndTransactions) {
    QUENBY_NEED_PG(pg);
    Exposed<TDbo_PG> dbo;
    dbo.ConnectSvr(m_info);
    CheckMainPaths(dbo, {QStringLiteral("CREATE TABLE t (id bigint, name varchar(20), "
                                        "price numeric(12,2), note text)"),
                         QStringLiteral("INSERT INTO t (id) VALUES (%1)")});

    // The expected field types: int4 gives Integer, int8 gives LargeInt, float8 gives Float,
    // numeric(18,4) gives Currency, and numeric with no scale gives Float.
    std::unique_ptr<plat::DataSet> types = dbo.RawSqlOpen(
        QStringLiteral("SELECT 1::int4 a, 2::int8 b, 1.5::float8 c, 2.5::numeric(18,4) d, true e, "
                       "'2020-04-08 15:30:12'::timestamp f, 'ab'::bytea g, 3::numeric h"));
    const plat::FieldType expected[] = {plat::FieldType::Integer, plat::FieldType::LargeInt,
                                        plat::FieldType::Float,   plat::FieldType::Currency,
                                        plat::FieldType::Boolean, plat::FieldType::DateTime,
                                        plat::FieldType::Blob,    plat::FieldType::Float};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(types->fieldDefs()[i].type, expected[i]) << i;
    }
    // A date-time is a count of days: 43929 whole days for the date, plus 15×3600 + 30×60 + 12 =
    // 55812 seconds divided by 86400, about 0.646 of a day.
    EXPECT_DOUBLE_EQ(types->field(5).asDateTime(), 43929.0 + (15 * 3600 + 30 * 60 + 12) / 86400.0);
    EXPECT_EQ(types->field(6).asBytes(), QByteArray("ab"));

    // On PostgreSQL, GetIdentity fails with the internal exec prefix.
    EXPECT_TRUE(messageOf([&] {
                    dbo.GetIdentity();
                }).startsWith(QStringLiteral("EFWDboException: 执行InternalExecSql失败[")));
}

// For two SELECTs the list holds three entries: an inactive first entry, then one data set for
// each result.
TEST_F(PgDboTest, ReturnsEveryResultSetOfAStatement) {
    QUENBY_NEED_PG(pg);
    Exposed<TDbo_PG> dbo;
    dbo.ConnectSvr(m_info);
    const TDataSetList list =
        dbo.RawSqlOpenReturnList(QStringLiteral("SELECT 1 AS a; SELECT 2 AS b, 3 AS c"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[0]->active());
    EXPECT_EQ(list[1]->fieldByName(QStringLiteral("a")).asInteger(), 1);
    EXPECT_EQ(list[2]->fieldByName(QStringLiteral("c")).asInteger(), 3);
    // Only the first 40 characters are compared. The expected text carries no EFWDboException
    // prefix, so this failure reaches messageOf as another plat::Exception.
    EXPECT_EQ(
        messageOf([&] { dbo.RawSqlOpenReturnList(QStringLiteral("SELECT nothing")); }).left(40),
        QStringLiteral("RawSqlOpenReturnList失败[执行InternalExecSql失败[").left(40));
}

// The rows of a statement may reach the client before the statement fails.
TEST_F(PgDboTest, AStatementFailingAfterItsFirstRowsGivesItsErrorAndNoRows) {
    QUENBY_NEED_PG(pg);
    Exposed<TDbo_PG> dbo;
    dbo.ConnectSvr(m_info);
    // g runs from 1 to 10000 and the divisor reaches zero at g = 5000, so rows for g from 1 to
    // 4999 can reach the client before the error does.
    const QString failing =
        QStringLiteral("SELECT 10 / (5000 - g) AS n FROM generate_series(1, 10000) g");
    const QString message = messageOf([&] { dbo.RawSqlOpen(failing); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("EFWDboException: 执行InternalExecSql失败[")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("division by zero"))) << message.toStdString();
    EXPECT_TRUE(messageOf([&] {
                    dbo.RawSqlOpenReturnList(failing);
                }).contains(QStringLiteral("division by zero")));
    // The connection answers the next statements; of a statement with two
    // results RawSqlOpen gives the first and leaves nothing behind.
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT 1 AS a; SELECT 2 AS b"))->field(0).asInteger(),
              1);
    // This statement gets its own result, 3, and not a second result left over from the
    // two-statement call before it.
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT 3 AS c"))->field(0).asInteger(), 3);
}

TEST_F(PgDboTest, CallsStoredFunctionsWithPositionalParameters) {
    QUENBY_NEED_PG(pg);
    Exposed<TDbo_PG> dbo;
    dbo.ConnectSvr(m_info);
    dbo.RawSqlExec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION add_up(a int, b int) RETURNS int AS $$ SELECT a + b $$ "
        "LANGUAGE sql"));
    dbo.RawSqlExec(QStringLiteral("DROP TABLE IF EXISTS calls"));
    dbo.RawSqlExec(QStringLiteral("CREATE TABLE calls (note text)"));
    dbo.RawSqlExec(QStringLiteral("CREATE OR REPLACE PROCEDURE note_call(n text) AS $$ "
                                  "INSERT INTO calls VALUES (n) $$ LANGUAGE sql"));

    int32_t result = -1;
    // The arguments are passed by position and the function's return value goes into result: 2 +
    // 40 = 42.
    dbo.RawProcExec(QStringLiteral("add_up"), {TVarRec(2), TVarRec(40)}, result);
    EXPECT_EQ(result, 42);
    result = -1;
    // A schema-qualified name and a 64-bit argument also work; the call returns a one-row data set
    // and sets result to 1 + 2 = 3.
    std::unique_ptr<plat::DataSet> rows = dbo.RawProcOpen(
        QStringLiteral("public.add_up"), {TVarRec(1), TVarRec(qlonglong(2))}, result);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(rows->recordCount(), 1);

    // A procedure has no return value: it runs, and the call fails after it.
    const QString noReturn = messageOf([&] {
        // The procedure inserts its argument and then the call fails because there is no return
        // value; the query below shows that the insert was made.
        dbo.RawProcExec(QStringLiteral("note_call"), {TVarRec(QStringLiteral("门店"))}, result);
    });
    EXPECT_EQ(noReturn, QStringLiteral("EFWDboException: 执行InternalExecProc失败["
                                       "存储过程[note_call]没有返回值参数]"));
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT note FROM calls"))->field(0).asString(),
              QStringLiteral("门店"));

    // An unknown name is reported as not existing.
    EXPECT_EQ(
        messageOf([&] { dbo.RawProcExec(QStringLiteral("no_such_proc"), {}, result); }),
        QStringLiteral("EFWDboException: 执行InternalExecProc失败[存储过程[no_such_proc]不存在]"));
    // A name containing parentheses, a semicolon and a comment marker is rejected as invalid, with
    // the whole name quoted back in the message.
    EXPECT_EQ(messageOf([&] {
                  dbo.RawProcExec(QStringLiteral("add_up(1,1); DROP TABLE calls; --"), {}, result);
              }),
              QStringLiteral("EFWDboException: 执行InternalExecProc失败[存储过程名[add_up(1,1); "
                             "DROP TABLE calls; --]无效]"));
}

TEST_F(PgDboTest, RunsScriptFilesWithTheirCallbacks) {
    QUENBY_NEED_PG(pg);
    Exposed<TDbo_PG> dbo;
    dbo.ConnectSvr(m_info);
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("setup.sql"));
    // The script begins with a UTF-8 byte-order mark and a comment line. It contains semicolons
    // inside quotes, a block comment and a dollar-quoted function body, none of which may split a
    // statement, then a failing insert followed by one more insert.
    const QByteArray text = "\xEF\xBB\xBF-- set up; not a statement\n"
                            "DROP TABLE IF EXISTS s;\n"
                            "CREATE TABLE s (v text);\n"
                            "INSERT INTO s VALUES ('a;b'), ('it''s');\n"
                            "/* a block; comment */\n"
                            "CREATE OR REPLACE FUNCTION s_count() RETURNS bigint AS $body$\n"
                            "  SELECT count(*) FROM s; $body$ LANGUAGE sql;\n"
                            "INSERT INTO nowhere VALUES (1);\n"
                            "INSERT INTO s VALUES ('after');\n";
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // output records each callback's kind and message; progress records the done, total and error
    // counts.
    QList<std::pair<TExecuteScriptLogType, QString>> output;
    QList<std::array<int32_t, 3>> progress;
    const auto logProc = [&](TExecuteScriptLogType kind, const QString& message) {
        output.append({kind, message});
    };
    const auto progressProc = [&](int32_t done, int32_t total, int32_t errors) {
        progress.append({done, total, errors});
    };

    MarkLog();
    // The last argument true makes the run continue past errors; everything is reported through
    // the callbacks, and nothing goes to the main log.
    dbo.ExecScriptFile(QStringLiteral(";"), script, logProc, progressProc, true);
    EXPECT_TRUE(LogSinceMark().isEmpty());
    // The six commands are the drop, the create, the insert, the function, the failing insert and
    // the final insert. The error entry comes right after its failing command, at index 5, and the
    // block comment makes no command.
    ASSERT_EQ(output.size(), 7); // six commands and one error
    EXPECT_EQ(output[0].first, eslCommand);
    EXPECT_EQ(output[0].second, QStringLiteral("DROP TABLE IF EXISTS s"));
    // The command text has its closing semicolon removed, while the quoted semicolon and the
    // doubled quote are kept.
    EXPECT_EQ(output[2].second, QStringLiteral("INSERT INTO s VALUES ('a;b'), ('it''s')"));
    EXPECT_EQ(output[5].first, eslError);
    // Progress is reported once per command and ends at 6 done of 6, with 1 error.
    EXPECT_EQ(progress.size(), 6);
    EXPECT_EQ(progress.last(), (std::array<int32_t, 3>{6, 6, 1}));
    // Three rows: 'a;b', 'it''s' and 'after', so the statement after the failure still ran.
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT s_count()"))->field(0).asInteger(), 3);

    // With false the failure stops the run and is thrown, wrapped in a message that names the
    // script file.
    const QString failed = messageOf(
        [&] { dbo.ExecScriptFile(QStringLiteral(";"), script, logProc, progressProc, false); });
    EXPECT_TRUE(
        failed.startsWith(QStringLiteral("EFWDboException: 执行Sql脚本[%1]失败[").arg(script)))
        << qPrintable(failed);
    // A file that cannot be read fails before the script runs, unwrapped.
    const QString missing = dir.filePath(QStringLiteral("missing.sql"));
    // A missing file is reported without the EFWDboException wrapper, and empty callbacks are
    // accepted.
    EXPECT_TRUE(messageOf([&] {
                    dbo.ExecScriptFile(QStringLiteral(";"), missing, {}, {}, true);
                }).startsWith(QStringLiteral("无法读取脚本文件[%1]").arg(missing)));
}

TEST_F(PgDboTest, ReconnectsOnceWhenTheServerEndsTheSession) {
    QUENBY_NEED_PG(pg);
    Exposed<TDbo_PG> dbo;
    dbo.ConnectSvr(m_info);
    const auto backend = [&] {
        return dbo.RawSqlOpen(QStringLiteral("SELECT pg_backend_pid()"))->field(0).asInteger();
    };
    const int first = backend();
    // The backend is ended from a separate psql session, so the object's connection breaks without
    // it knowing.
    testsupport::runPsql(pg.value(), m_info.rDb,
                         QStringLiteral("SELECT pg_terminate_backend(%1)").arg(first));
    MarkLog();
    const int second = backend();
    EXPECT_NE(second, first);
    const QList<Line> lines = LogSinceMark();
    // Three lines: the begin line, a reconnect line at error level naming the connection, and the
    // success line of the query run again on the new session.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].level, QStringLiteral("logERROR"));
    EXPECT_EQ(lines[1].text, QStringLiteral("数据库连接[%1]重连").arg(m_info.ToString()));
    EXPECT_EQ(lines[2].text, QStringLiteral("执行Sql成功"));

    // Inside a transaction a lost connection is an error: a reconnect would
    // lose the transaction's work.
    dbo.StartTransaction();
    // This time the session ends while a plain transaction is open.
    testsupport::runPsql(pg.value(), m_info.rDb,
                         QStringLiteral("SELECT pg_terminate_backend(%1)").arg(second));
    MarkLog();
    // The query fails with no reconnect, and only its begin line is logged.
    EXPECT_TRUE(messageOf([&] {
                    backend();
                }).startsWith(QStringLiteral("EFWDboException: 执行InternalExecSql失败[")));
    EXPECT_EQ(LogSinceMark().size(), 1);
    // The rollback fails as well, because the session that held the transaction is gone.
    EXPECT_THROW(dbo.RollbackTransaction(), plat::Exception); // nothing left to roll back
    MarkLog();
    // Once the transaction is over, the next query reconnects again and succeeds, logging exactly
    // one reconnect line.
    EXPECT_EQ(messageOf([&] { backend(); }), QStringLiteral("no exception"));
    EXPECT_EQ(
        texts(LogSinceMark()).count(QStringLiteral("数据库连接[%1]重连").arg(m_info.ToString())),
        1);
}

// A login time-out of 0 is the default one, not a wait without end.
TEST_F(DboTest, ALoginTimeOutOfZeroStillEndsAtASilentServer) {
    // The info points at this listener's port, with a login time-out of 0; the test only requires
    // TestConnectSvr to return with a failure message.
    const netfaults::SilentListener silent;
    Exposed<TDbo_PG> dbo;
    const TConnectionInfo info =
        TConnectionInfo::Create(QStringLiteral("127.0.0.1"), silent.port(), QStringLiteral("pos"),
                                QStringLiteral("cashier"), kPassword, QString(), 0, 300);
    const QString message = messageOf([&] { dbo.TestConnectSvr(info); });
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("EFWDboException: "
                       "测试打开数据库失败,错误消息:连接数据库[H:127.0.0.1,D:pos,U:cashier]失败[")))
        << qPrintable(message);
}

// Once connected, a server whose network is cut ends a waiting query with an
// error instead of leaving it waiting for as long as the cut lasts.
TEST_F(PgDboTest, AQueryEndsWithAnErrorWhenTheNetworkToTheServerIsCut) {
    QUENBY_NEED_PG(pg);
    // Skipped when the proxy reports it cannot cut the connection silently.
    if (!netfaults::TcpProxy::canCutSilently()) {
        GTEST_SKIP() << "cutting a connection silently needs CAP_NET_ADMIN";
    }
    // The connection runs through this proxy, and a connect time-out of 1 is used.
    netfaults::TcpProxy proxy(m_info.rHost, m_info.rPort);
    TConnectionInfo info = m_info;
    info.rPort = proxy.port();
    info.rConnectTimeout = 1;
    Exposed<TDbo_PG> dbo;
    dbo.ConnectSvr(info);
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT 1"))->field(0).asInteger(), 1);

    // The cut comes 500 ms into a 30-second sleep; the thread is joined only after the query has
    // returned, and the query must end with an error.
    std::thread cutter([&] {
        QThread::msleep(500);
        proxy.cut();
    });
    const QString message =
        messageOf([&] { dbo.RawSqlOpen(QStringLiteral("SELECT pg_sleep(30)")); });
    cutter.join();
    EXPECT_TRUE(message.startsWith(QStringLiteral("EFWDboException: 执行InternalExecSql失败[")))
        << qPrintable(message);
}

// Whatever answers on the configured port may ask for the password in clear
// text: a client library that can refuse that (PostgreSQL 16 and later) never
// sends it.
TEST_F(DboTest, APasswordAskedForInClearTextIsNotSent) {
    netfaults::ClearTextPasswordAsker standIn;
    Exposed<TDbo_PG> dbo;
    const TConnectionInfo info =
        TConnectionInfo::Create(QStringLiteral("127.0.0.1"), standIn.port(), QStringLiteral("pos"),
                                QStringLiteral("cashier"), kPassword, QString(), 5, 300);
    const QString message = messageOf([&] { dbo.TestConnectSvr(info); });
    const QByteArray received = standIn.received();
    // RTLD_NOLOAD only finds a libpq that the connect attempt already loaded and never loads a new
    // one, so a null result fails the test; dlclose gives back the reference that dlopen took.
    void* library = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const int version = reinterpret_cast<int (*)()>(dlsym(library, "PQlibVersion"))();
    dlclose(library);
    // A library version below 160000 is expected to have sent the password, and the test is then
    // skipped.
    if (version < 160000) {
        // An older library sends it (the README says so); the stand-in got it.
        EXPECT_EQ(received, kPassword.toUtf8());
        GTEST_SKIP() << "the client library " << version
                     << " cannot refuse a clear-text password request";
    }
    EXPECT_EQ(received, QByteArray());
    EXPECT_TRUE(message.startsWith(QStringLiteral("EFWDboException: 测试打开数据库失败")))
        << qPrintable(message);
    EXPECT_FALSE(message.contains(kPassword));
}

TEST_F(PgDboTest, LoadsTheNamedClientLibraryBeforeConnecting) {
    QUENBY_NEED_PG(pg);
    QTemporaryDir dir;
    ExposedPG dbo;
    TConnectionInfo info = m_info;

    // A file that is no library fails the connect.
    info.rPhysDriverVendorLib = dir.filePath(QStringLiteral("broken/libpq.so.5"));
    // A file that is not a library, placed under the name the connect will load.
    QDir().mkpath(dir.filePath(QStringLiteral("broken")));
    QFile broken(info.rPhysDriverVendorLib);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    // The connect fails with a message that names the file that could not be loaded.
    EXPECT_TRUE(
        messageOf([&] {
            dbo.TestConnectSvr(info);
        }).contains(QStringLiteral("无法加载数据库客户端库[%1]").arg(info.rPhysDriverVendorLib)));
    // The driver link keeps the path it was given even though loading it failed.
    EXPECT_EQ(dbo.FPhysPGDriverLink->VendorLib(), info.rPhysDriverVendorLib);

    // A missing file leaves the system's library.
    info.rPhysDriverVendorLib = dir.filePath(QStringLiteral("missing/libpq.so.5"));
    // A path that does not exist does not make the test connect fail.
    dbo.TestConnectSvr(info);
    EXPECT_EQ(dbo.FPhysPGDriverLink->VendorLib(), info.rPhysDriverVendorLib);

    // A copy of the library is loaded from where it is named.
    const QString copy = dir.filePath(QStringLiteral("libpq.so.5"));
    // A copy of the installed client library under a new path.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libpq.so.5"), copy));
    info.rPhysDriverVendorLib = copy;
    dbo.ConnectSvr(info);
    // /proc/self/maps lists the files mapped into this process, so the copy's path appearing there
    // shows that the library was loaded from it.
    EXPECT_TRUE(readAll(QStringLiteral("/proc/self/maps")).contains(QFile::encodeName(copy)));
}

TEST_F(PgDboTest, TheApplicationManagerConnectsTheMainThreadsObject) {
    QUENBY_NEED_PG(pg);
    // The registry in which the application manager keeps one object per thread id and name.
    TModuleMgr* registry = AppMgr()->GMM();
    // The connected object is the one registered under the main thread's id and the empty name.
    TDbo_PG* dbo = AppMgr()->ConnectMainThreadDbo<TDbo_PG>(m_info, QString());
    EXPECT_EQ(dbo, registry->GetInstance<TDbo_PG>(plat::mainThreadId(), QString()));
    EXPECT_TRUE(dbo->Connected());

    TConnectionInfo wrong = m_info;
    wrong.rPwd = kPassword;
    // A failed connect under the name "second" still leaves a separate, unconnected object
    // registered under that name.
    EXPECT_TRUE(messageOf([&] {
                    AppMgr()->ConnectMainThreadDbo<TDbo_PG>(wrong, QStringLiteral("second"));
                }).startsWith(QStringLiteral("EFWDboException: 打开数据库失败")));
    TDbo_PG* second =
        registry->GetInstance<TDbo_PG>(plat::mainThreadId(), QStringLiteral("second"));
    EXPECT_NE(second, dbo);
    EXPECT_FALSE(second->Connected());
    // Every variant is registered.
    EXPECT_NE(registry->GetInstance<TDbo_MySql>(plat::mainThreadId(), QString()), nullptr);
    EXPECT_NE(registry->GetInstance<TDbo_Firebird>(plat::mainThreadId(), QString()), nullptr);
    EXPECT_NE(registry->GetInstance<TDbo_Sqlite>(plat::mainThreadId(), QString()), nullptr);
    EXPECT_NE(registry->GetInstance<TDbo_MsSql>(plat::mainThreadId(), QString()), nullptr);
}

TEST_F(DboTest, SqliteRunsTheMainPathsOnAFile) {
    QTemporaryDir dir;
    Exposed<TDbo_Sqlite> dbo;
    // SQLite takes only the database, here a file path; the empty host and port 0 are not used.
    const TConnectionInfo info =
        TConnectionInfo::Create(QString(), 0, dir.filePath(QStringLiteral("pos.db")), QString(),
                                QString(), QString(), 5, 300);
    // Connecting creates the file.
    dbo.ConnectSvr(info);
    EXPECT_TRUE(QFile::exists(info.rDb));
    CheckMainPaths(dbo, {QStringLiteral("CREATE TABLE t (id integer, name varchar(20), "
                                        "price numeric(12,2), note text)"),
                         QStringLiteral("INSERT INTO t (id) VALUES (%1)")});

    // The same three-entry list as on PostgreSQL.
    const TDataSetList list =
        dbo.RawSqlOpenReturnList(QStringLiteral("SELECT 1 AS a; SELECT 2 AS b"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2]->fieldByName(QStringLiteral("b")).asInteger(), 2);

    // SQLite makes its rows one by one: a row that fails fails the statement,
    // whose earlier rows are not given as its whole result.
    EXPECT_TRUE(messageOf([&] {
                    // The recursion gives x from 1 to 10; at x = 5, abs of the smallest 64-bit
                    // integer overflows, so the statement fails instead of returning rows 1 to 4.
                    dbo.RawSqlOpen(QStringLiteral(
                        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                        "x < 10) SELECT CASE WHEN x = 5 THEN abs(-9223372036854775807 - 1) ELSE x "
                        "END AS n FROM c"));
                }).contains(QStringLiteral("integer overflow")));

    // On SQLite every stored-procedure call fails with its own message.
    int32_t result = 0;
    EXPECT_EQ(
        messageOf([&] { dbo.RawProcExec(QStringLiteral("p"), {}, result); }),
        QStringLiteral("EFWDboException: 执行InternalExecProc失败[SQLite数据库没有存储过程]"));

    // A script with GO on lines of its own.
    const QString script = dir.filePath(QStringLiteral("go.sql"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // GO splits the script only on a line of its own, whatever its case and surrounding
        // spaces; 'GO' inside quotes and two inserts on one line stay in one command, so there are
        // two commands and two rows.
        file.write("CREATE TABLE g (v text)\nGO\nINSERT INTO g VALUES ('GO'); "
                   "INSERT INTO g VALUES ('x')\n  go  \n");
    }
    int commands = 0;
    dbo.ExecScriptFile(
        QStringLiteral("GO"), script,
        [&](TExecuteScriptLogType kind, const QString&) { commands += kind == eslCommand; }, {},
        false);
    EXPECT_EQ(commands, 2);
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT v FROM g"))->recordCount(), 2);
}

TEST_F(DboTest, MySqlRunsTheMainPathsAndReturnsSeveralResultSets) {
    QUENBY_NEED_MYSQL(my);
    Exposed<TDbo_MySql> dbo;
    const TConnectionInfo info = TConnectionInfo::Create(my->host, uint16_t(my->port), my->database,
                                                         my->user, my->password, QString(), 5, 300);
    dbo.ConnectSvr(info);
    // The info's 300 seconds become the server's statement time limit, read back as a
    // floating-point value.
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT @@max_statement_time"))->field(0).asFloat(),
              300.0);
    CheckMainPaths(dbo, {QStringLiteral("CREATE TABLE t (id bigint, name varchar(20), "
                                        "price decimal(12,2), note text) ENGINE=InnoDB"),
                         QStringLiteral("INSERT INTO t (id) VALUES (%1)")});

    const TDataSetList list =
        dbo.RawSqlOpenReturnList(QStringLiteral("SELECT 1 AS a; SELECT 2 AS b, 3 AS c"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[0]->active());
    EXPECT_EQ(list[1]->fieldByName(QStringLiteral("a")).asInteger(), 1);
    EXPECT_EQ(list[2]->fieldByName(QStringLiteral("c")).asInteger(), 3);

    dbo.RawSqlExec(QStringLiteral("DROP TABLE IF EXISTS auto_ids"));
    dbo.RawSqlExec(
        QStringLiteral("CREATE TABLE auto_ids (id int AUTO_INCREMENT PRIMARY KEY, v int)"));
    dbo.RawSqlExec(QStringLiteral("INSERT INTO auto_ids (v) VALUES (1), (2)"));
    dbo.RawSqlExec(QStringLiteral("INSERT INTO auto_ids (v) VALUES (3)"));
    // The multi-row insert took ids 1 and 2, so the id of the last single insert is 3.
    EXPECT_EQ(dbo.GetIdentity(), 3);

    dbo.RawSqlExec(QStringLiteral("DROP FUNCTION IF EXISTS add_up"));
    dbo.RawSqlExec(QStringLiteral(
        "CREATE FUNCTION add_up(a int, b int) RETURNS int DETERMINISTIC RETURN a + b"));
    int32_t result = 0;
    dbo.RawProcExec(QStringLiteral("add_up"), {TVarRec(20), TVarRec(22)}, result);
    EXPECT_EQ(result, 42);

    // A wrong password gives the server's access-denied text, without the password itself.
    const TConnectionInfo wrong = TConnectionInfo::Create(
        my->host, uint16_t(my->port), my->database, my->user, kPassword, QString(), 5, 300);
    const QString failure = messageOf([&] { dbo.TestConnectSvr(wrong); });
    EXPECT_TRUE(failure.contains(QStringLiteral("Access denied"))) << qPrintable(failure);
    EXPECT_FALSE(failure.contains(kPassword));
}

TEST_F(DboTest, FirebirdRunsBatchesAsBlocksAndKeepsItsTransactionFlag) {
    QUENBY_NEED_FIREBIRD(fb);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("pos.fdb"));
    // The test works on a copy of the database file, so the source file stays unchanged.
    ASSERT_TRUE(QFile::copy(fb->database, database));
    Exposed<TDbo_Firebird> dbo;
    // Only the database path and the user are given; host, port and password are empty.
    dbo.ConnectSvr(
        TConnectionInfo::Create(QString(), 0, database, fb->user, QString(), QString(), 5, 300));
    dbo.RawSqlExec(QStringLiteral("CREATE TABLE t (id INTEGER, name VARCHAR(20))"));
    // Three inserts with factor 2 run as two EXECUTE BLOCK batches.
    dbo.RawSqlsExec({QStringLiteral("INSERT INTO t VALUES (1, '门店')"),
                     QStringLiteral("INSERT INTO t VALUES (2, 'b')"),
                     QStringLiteral("INSERT INTO t VALUES (3, 'c')")},
                    2);
    std::unique_ptr<plat::DataSet> rows =
        dbo.RawSqlOpen(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    ASSERT_EQ(rows->recordCount(), 3);
    // The column is looked up as "NAME"; the first row in id order is the one inserted with id 1.
    EXPECT_EQ(rows->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("门店"));

    // On Firebird, StartTransaction leaves FInTransaction false; the rollback still undoes the
    // delete, as the count of 3 below shows.
    dbo.StartTransaction();
    EXPECT_FALSE(dbo.FInTransaction);
    dbo.RawSqlExec(QStringLiteral("DELETE FROM t"));
    dbo.RollbackTransaction();
    // A hand transaction also leaves the flag false once committed.
    dbo.StartHandTransaction(1);
    dbo.CommitHandTransaction(1);
    EXPECT_FALSE(dbo.FInTransaction);
    EXPECT_EQ(dbo.RawSqlOpen(QStringLiteral("SELECT id FROM t"))->recordCount(), 3);

    dbo.RawSqlExec(QStringLiteral(
        "CREATE FUNCTION add_up(a INTEGER, b INTEGER) RETURNS INTEGER AS BEGIN RETURN a + b; END"));
    int32_t result = 0;
    // The function is called with positional arguments: 40 + 2 = 42.
    dbo.RawProcExec(QStringLiteral("add_up"), {TVarRec(40), TVarRec(2)}, result);
    EXPECT_EQ(result, 42);
}
