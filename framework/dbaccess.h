#pragma once

#include "platform/dataset.h"

#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// The database access components that the database access object works with,
// over Qt SQL: a connection configured by "Name=Value" parameter lines, the
// client library of a driver, queries that fetch all their rows into a data
// set, stored procedures with positional parameters and SQL scripts.

// The kind of one line of script output, in the order of the script engine's
// kinds.
enum TExecuteScriptLogType : int32_t {
    eslSeparator,
    eslEcho,
    eslScript,
    eslInfo,
    eslError,
    eslConnect,
    eslServerOutput,
    eslUserOutput,
    eslCommand,
    eslMacro,
    eslData,
    eslParameter,
};

// Names the client library of one kind of server. A library file that exists
// is loaded (globally) as soon as it is named, so that the driver binds to it
// when it connects; otherwise the system's client library serves.
class TDbPhysDriverLink {
public:
    const QString& VendorLib() const { return m_vendorLib; }
    // Raises when the named file exists but cannot be loaded.
    void SetVendorLib(const QString& APath);

private:
    QString m_vendorLib;
};

using TDbMSSQLDriverLink = TDbPhysDriverLink;
using TDbSQLiteDriverLink = TDbPhysDriverLink;
using TDbFBDriverLink = TDbPhysDriverLink;
using TDbMySQLDriverLink = TDbPhysDriverLink;
using TDbPgDriverLink = TDbPhysDriverLink;

// The answer of a connection's recovery handler to a lost connection.
enum class TDbRecoveryAction { Fail, Retry };

// One connection. Its parameter lines choose the driver ("DriverID") and the
// settings; lines a driver has no use for are kept and ignored. SQL text goes
// to the server as it is: nothing is substituted in it.
class TDbConnection {
public:
    TDbConnection();
    ~TDbConnection();

    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    QStringList& Params() { return m_params; }
    const QStringList& Params() const { return m_params; }
    // The value of the parameter line of that name (letter case ignored).
    QString ParamValue(const QString& AName) const;

    // Time-out of one statement in milliseconds, 0 for none; it becomes the
    // server's statement time-out where the server has one.
    uint32_t CmdExecTimeout() const { return m_cmdExecTimeout; }
    void SetCmdExecTimeout(uint32_t AMilliseconds) { m_cmdExecTimeout = AMilliseconds; }
    // Wait for locks held by other connections (SQLite) instead of failing at once.
    bool LockWait() const { return m_lockWait; }
    void SetLockWait(bool AValue) { m_lockWait = AValue; }

    // When on, work that fails because the connection was lost (outside a
    // transaction) asks the recovery handler once and, on Retry, reconnects
    // with the same settings (trying for several seconds) and runs once more.
    bool AutoReconnect() const { return m_autoReconnect; }
    void SetAutoReconnect(bool AValue) { m_autoReconnect = AValue; }
    void SetOnRecover(std::function<TDbRecoveryAction()> AHandler) {
        m_onRecover = std::move(AHandler);
    }

    bool Connected() const { return m_db.isOpen(); }
    // Opens with the parameter lines, or closes; an open failure raises the
    // driver's message.
    void SetConnected(bool AValue);

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    QRecursiveMutex& Monitor() { return m_monitor; }

    // Runs work against the server with the recovery described above; work
    // raises plat::Exception when it fails.
    void Run(const std::function<void()>& AWork);

    // For the components below: a new query on the connection (not forward-only).
    QSqlQuery NewQuery() const;
    // The Qt driver's name (QPSQL, QMYSQL, QSQLITE, QODBC, QIBASE) of the
    // open connection.
    QString DriverName() const { return m_db.driverName(); }
    // A value as a literal of the connection's SQL, escaped by the driver.
    QString Literal(const QVariant& AValue) const;

private:
    void Open();
    void Reopen();
    void Close();
    void AfterOpen();
    bool Alive();

    QStringList m_params;
    uint32_t m_cmdExecTimeout = 0;
    bool m_lockWait = false;
    bool m_autoReconnect = false;
    bool m_inTransaction = false;
    std::function<TDbRecoveryAction()> m_onRecover;
    QString m_name;
    QSqlDatabase m_db;
    QRecursiveMutex m_monitor;
};

using TDbCustomConnection = TDbConnection;

// A query: its SQL lines run as one command (or, on SQLite, which takes one
// statement at a time, statement by statement) and every result set is
// fetched whole into a data set.
class TDbQuery {
public:
    explicit TDbQuery(TDbConnection& AConnection);

    QStringList& SQL() { return m_sql; }
    void SetSQLText(const QString& AText) { m_sql = QStringList{AText}; }
    // Releases the server's cursor once the rows are fetched.
    void SetAutoClose(bool AValue) { m_autoClose = AValue; }

    // Runs the command and fetches its first result set; raises when it
    // gives none.
    void Open();
    // Runs the command, every statement of it, for no result.
    void ExecSQL();
    // A result set is at hand (it may have been taken).
    bool Active() const { return m_active; }
    // Fetches the next result set; the query is inactive after the last.
    void NextRecordSet();
    // The current result set, taken over by the caller.
    std::unique_ptr<plat::DataSet> TakeDataSet();

private:
    bool RunUntilResult();
    void Fetch();

    TDbConnection& m_connection;
    QStringList m_sql;
    QStringList m_pending;
    std::unique_ptr<QSqlQuery> m_query;
    std::unique_ptr<plat::DataSet> m_dataSet;
    bool m_active = false;
    bool m_autoClose = true;
};

// A stored procedure or function of the server, called with positional
// parameters. Parameter 0 is the return value of a function; a procedure
// without one has no parameter 0.
class TDbStoredProc {
public:
    explicit TDbStoredProc(TDbConnection& AConnection);

    // Names the procedure and finds out from the server whether it returns a
    // value (and, where it matters, whether it is a function).
    void SetStoredProcName(const QString& AName);
    // Sets parameter AIndex (1 and up).
    void SetParam(int AIndex, const QVariant& AValue);
    void Open();
    void ExecProc();
    // Parameter 0; raises when the procedure has no return value.
    QVariant ReturnValue() const;
    std::unique_ptr<plat::DataSet> TakeDataSet();

private:
    QString CallText(bool AOpen) const;
    bool InlineParams() const;
    void Run(bool AOpen);

    // How the routine is called: a function for its value or rows, a
    // procedure for its effect, a selectable procedure for its rows.
    enum class Kind { Function, Procedure, Selectable };

    TDbConnection& m_connection;
    QString m_name;
    Kind m_kind = Kind::Procedure;
    bool m_hasReturn = false;
    QVariantList m_params;
    QVariant m_return;
    std::unique_ptr<plat::DataSet> m_dataSet;
};

// A SQL script file: split into commands on the command separator (outside
// quotes and comments; a separator of letters, such as GO, on a line of its
// own) and run command by command.
class TDbScript {
public:
    explicit TDbScript(TDbConnection& AConnection);

    void SetCommandSeparator(const QString& ASeparator) { m_separator = ASeparator; }
    void SetBreakOnError(bool AValue) { m_breakOnError = AValue; }
    void SetIgnoreError(bool AValue) { m_ignoreError = AValue; }
    void SetSQLScriptFileName(const QString& AFileName) { m_fileName = AFileName; }

    std::function<void(TExecuteScriptLogType, const QString&)> OnConsoleOutput;
    std::function<void(TDbScript&)> OnProgress;

    // Reads and splits the script; raises when the file cannot be read.
    bool ValidateAll();
    // Runs the commands read by ValidateAll. A failing command is reported through the console
    // output; with IgnoreError the script goes on, else with BreakOnError the
    // failure is raised.
    bool ExecuteAll();

    int32_t TotalJobDone() const { return m_done; }
    int32_t TotalJobSize() const { return static_cast<int32_t>(m_commands.size()); }
    int32_t TotalErrors() const { return m_errors; }

private:
    TDbConnection& m_connection;
    QString m_separator = QStringLiteral(";");
    QString m_fileName;
    bool m_breakOnError = false;
    bool m_ignoreError = false;
    QStringList m_commands;
    int32_t m_done = 0;
    int32_t m_errors = 0;
};

// Splits SQL text into statements at the separator, outside quotes and
// comments; dollar quotes count as quotes when asked for (PostgreSQL). Empty
// statements are dropped.
QStringList SplitSqlStatements(const QString& AText, const QString& ASeparator, bool ADollarQuotes);
