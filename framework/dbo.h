#pragma once

#include "framework/dbaccess.h"
#include "framework/logger.h"
#include "framework/object.h"
#include "platform/dataset.h"
#include "platform/exception.h"
#include "platform/format.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// Connection settings; also the program's stored connection settings.
struct TConnectionInfo {
    QString rHost;
    uint16_t rPort = 0;
    QString rDb; // for SQLite the database file
    QString rUser;
    QString rPwd;
    QString rPhysDriverVendorLib; // client library file; the system's when it does not exist
    uint32_t rConnectTimeout = 0; // seconds
    uint32_t rCommandTimeout = 0; // seconds

    static TConnectionInfo Create(const QString& AHost, uint16_t AProt, const QString& ADb,
                                  const QString& AUser, const QString& APwd,
                                  const QString& APhysDriverVendorLib, uint32_t AConnectTimeout,
                                  uint32_t ACommandTimeout);
    // "H[host], P[port], Db[database], U[user]": never the password.
    QString ToString() const;
};

class EFWDboException : public plat::Exception {
public:
    using plat::Exception::Exception;
};

using TExecuteLogProc = std::function<void(TExecuteScriptLogType AKind, const QString& AText)>;
using TProgressProc =
    std::function<void(int32_t AJobsDone, int32_t ATotalJobSize, int32_t AErrorCount)>;

// A positional parameter of a stored procedure: a tagged value.
using TVarRec = QVariant;

// The result sets of one statement; element 0 stands for the query itself.
using TDataSetList = std::vector<std::unique_ptr<plat::DataSet>>;

// One thread's database access object: connects, runs SQL, batches, stored
// procedures and scripts on one connection, and logs every statement through
// its thread's logger. The server variants below supply the connection's
// parameter lines. Every failure raises EFWDboException, except
// RawSqlOpenReturnList's, which raises plat::Exception.
class TDbo_FDAC : public TObject {
public:
    // Takes the thread's logger from the application manager's registry.
    explicit TDbo_FDAC(uint32_t AThreadId);
    ~TDbo_FDAC() override;

    TDbo_FDAC(const TDbo_FDAC&) = delete;
    TDbo_FDAC& operator=(const TDbo_FDAC&) = delete;

    // Connects anew; after a success a lost connection is recovered by
    // itself (logged as "数据库连接[...]重连").
    void ConnectSvr(const TConnectionInfo& AInfo);
    // Opens and closes a connection of its own; this object stays as it is.
    void TestConnectSvr(const TConnectionInfo& AInfo);
    void DisconnectSvr();
    TConnectionInfo ConnectInfo() const;
    bool Connected() const;

    // Plain transactions; they do nothing while a hand transaction is open.
    void StartTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    // A transaction that only the call with the same level ends.
    void StartHandTransaction(int32_t ALevel);
    void CommitHandTransaction(int32_t ALevel);
    void RollbacHandkTransaction(int32_t ALevel);

    // The "Database" parameter of the connection; empty before a connect.
    QString GetDataBaseName() const;
    // The database is chosen by ConnectSvr; this changes nothing.
    void SetDataBaseName(const QString& ADbName);
    int32_t GetIdentity();

    // All rows of the statement's result.
    std::unique_ptr<plat::DataSet> RawSqlOpen(const QString& ASql);
    virtual void RawSqlExec(const QString& ASql);
    TDataSetList RawSqlOpenReturnList(const QString& ASql);
    // Runs the lines as statements, ABatchFactor to a command, in one transaction.
    virtual void RawSqlsExec(const QStringList& AStrLst, int32_t ABatchFactor);
    std::unique_ptr<plat::DataSet>
    RawProcOpen(const QString& AProcName, std::initializer_list<TVarRec> AParams, int32_t& AReturn);
    void RawProcExec(const QString& AProcName, std::initializer_list<TVarRec> AParams,
                     int32_t& AReturn);
    void ExecScriptFile(const QString& ACommandSeparator, const QString& AFileName,
                        TExecuteLogProc AExecuteLogProc, TProgressProc AProgressProc,
                        bool AIgnoreError);

protected:
    virtual void DoStartTransaction();
    virtual void DoCommitTransaction();
    virtual void DoRollbackTransaction();
    virtual void BeginBatchSql(QStringList& ASql);
    virtual void EndBatchSql(QStringList& ASql);
    // Fills the connection's parameter lines and sets the driver link's client library.
    virtual void SetConnectParams(TDbCustomConnection& AConnection,
                                  const TConnectionInfo& AInfo) = 0;

    void WriteLog(TLogLevel ALevel, const QString& AFmt,
                  std::initializer_list<plat::FormatArg> AArgs = {});

    TFileLogger* FLog = nullptr; // not owned
    TConnectionInfo FConnectInfo;
    TExecuteLogProc FExecuteLogProc;
    TProgressProc FProgressProc;
    std::unique_ptr<TDbConnection> FConnection;
    bool FHandTransaction = false;
    int32_t FHandTransactionLevel = 0;
    bool FInTransaction = false; // for subclasses; the framework does not read it

private:
    void OpenConnection(TDbConnection& AConnection, const TConnectionInfo& AInfo);
    TDbRecoveryAction RecoverHandler();
    void DisableAutoReconnect();
    void EnableAutoReconnect();
    std::unique_ptr<TDbQuery> InternalExecSql(const QString& ASql, bool AIsReturn, bool AAutoClose);
    std::unique_ptr<TDbStoredProc> InternalExecProc(const QString& AProcName,
                                                    std::initializer_list<TVarRec> AParams,
                                                    bool AOpen, int32_t& AReturn);
    void ScriptOutputHandler(TExecuteScriptLogType AKind, const QString& AMessage);
    void ScriptProgressHandler(TDbScript& ASender);
};

// One tagged value as the variant a procedure parameter takes. Pointers and
// wide (UTF-16) characters give the empty string.
QVariant VarRecToVariant(const TVarRec& AValue);

class TDbo_MsSql : public TDbo_FDAC {
public:
    explicit TDbo_MsSql(uint32_t AThreadId);
    ~TDbo_MsSql() override;

protected:
    void SetConnectParams(TDbCustomConnection& AConnection, const TConnectionInfo& AInfo) override;

    std::unique_ptr<TDbMSSQLDriverLink> FPhysMSSQLDriverLink;
};

class TDbo_Sqlite : public TDbo_FDAC {
public:
    explicit TDbo_Sqlite(uint32_t AThreadId);
    ~TDbo_Sqlite() override;

protected:
    void SetConnectParams(TDbCustomConnection& AConnection, const TConnectionInfo& AInfo) override;

    std::unique_ptr<TDbSQLiteDriverLink> FPhysSqliteDriverLink;
};

// Firebird runs a batch as one EXECUTE BLOCK and keeps FInTransaction untouched.
class TDbo_Firebird : public TDbo_FDAC {
public:
    explicit TDbo_Firebird(uint32_t AThreadId);
    ~TDbo_Firebird() override;

protected:
    void DoStartTransaction() override;
    void DoCommitTransaction() override;
    void DoRollbackTransaction() override;
    void BeginBatchSql(QStringList& ASql) override;
    void EndBatchSql(QStringList& ASql) override;
    void SetConnectParams(TDbCustomConnection& AConnection, const TConnectionInfo& AInfo) override;

    std::unique_ptr<TDbFBDriverLink> FPhysFirebirdDriverLink;
};

class TDbo_MySql : public TDbo_FDAC {
public:
    explicit TDbo_MySql(uint32_t AThreadId);
    ~TDbo_MySql() override;

protected:
    void SetConnectParams(TDbCustomConnection& AConnection, const TConnectionInfo& AInfo) override;

    std::unique_ptr<TDbMySQLDriverLink> FPhysMySQLDriverLink;
};

class TDbo_PG : public TDbo_FDAC {
public:
    explicit TDbo_PG(uint32_t AThreadId);
    ~TDbo_PG() override;

protected:
    void SetConnectParams(TDbCustomConnection& AConnection, const TConnectionInfo& AInfo) override;

    std::unique_ptr<TDbPgDriverLink> FPhysPGDriverLink;
};

// The module registry's create functions of the five variants.
std::unique_ptr<TObject> CreateMsSqlDbo(uint32_t AThreadId);
std::unique_ptr<TObject> CreateSqliteDbo(uint32_t AThreadId);
std::unique_ptr<TObject> CreateFirebirdDbo(uint32_t AThreadId);
std::unique_ptr<TObject> CreateMySqlDbo(uint32_t AThreadId);
std::unique_ptr<TObject> CreatePGDbo(uint32_t AThreadId);
