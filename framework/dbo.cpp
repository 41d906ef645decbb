/*
 * Implements the per-thread database access object on top of the connection, query, stored
 * procedure and script components. ConnectSvr has the server variant fill the connection's
 * parameter lines through SetConnectParams, opens the connection, then turns on automatic
 * reconnection with a handler that logs and answers Retry. Each SQL or procedure call builds a
 * fresh component on the shared FConnection, logs, runs it, and rewraps a component failure with
 * its message embedded. Plain transactions yield to an open hand transaction, whose level decides
 * which call may end it. Batches run inside one transaction and are wrapped per server by
 * BeginBatchSql and EndBatchSql.
 */
#include "dbo.h"

#include "framework/app.h"
#include "platform/codepage.h"

#include <QObject>
#include <QScopeGuard>

namespace {

// Gives the "True"/"False" text used by InternalExecSql's log line.
QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The ten lines of the servers reached by host and port.
void serverParams(QStringList& AParams, const char* ADriverId, const TConnectionInfo& AInfo) {
    // Appends to AParams, so callers clear it first. The character set is fixed to utf8.
    // ReadTimeout and WriteTimeout both take rCommandTimeout in seconds, while OpenConnection also
    // sets CmdExecTimeout in milliseconds. For example, rPort 3306 gives "Port=3306".
    AParams << QStringLiteral("DriverID=%1").arg(QLatin1String(ADriverId))
            << plat::format(QStringLiteral("Server=%s"), {AInfo.rHost})
            << plat::format(QStringLiteral("Database=%s"), {AInfo.rDb})
            << plat::format(QStringLiteral("Port=%d"), {int(AInfo.rPort)})
            << plat::format(QStringLiteral("User_Name=%s"), {AInfo.rUser})
            << plat::format(QStringLiteral("Password=%s"), {AInfo.rPwd})
            << plat::format(QStringLiteral("CharacterSet=%s"), {"utf8"})
            << plat::format(QStringLiteral("LoginTimeout=%d"), {AInfo.rConnectTimeout})
            << plat::format(QStringLiteral("ReadTimeout=%d"), {AInfo.rCommandTimeout})
            << plat::format(QStringLiteral("WriteTimeout=%d"), {AInfo.rCommandTimeout});
}

// Turns a procedure's parameter 0 into an int32. A null value, such as a function returning NULL,
// gives 0. A value that QVariant::toInt cannot convert, such as the text "abc", raises with that
// text in the message.
int32_t returnValueOf(const QVariant& value) {
    if (value.isNull()) {
        return 0;
    }
    bool ok = false;
    const int32_t result = value.toInt(&ok);
    if (!ok) {
        throw plat::Exception(QStringLiteral("返回值[%1]不是整数").arg(value.toString()));
    }
    return result;
}

} // namespace

// Copies each argument into its field unchanged; AProt becomes rPort, and both timeouts stay in
// seconds.
TConnectionInfo TConnectionInfo::Create(const QString& AHost, uint16_t AProt, const QString& ADb,
                                        const QString& AUser, const QString& APwd,
                                        const QString& APhysDriverVendorLib,
                                        uint32_t AConnectTimeout, uint32_t ACommandTimeout) {
    TConnectionInfo info;
    info.rHost = AHost;
    info.rPort = AProt;
    info.rDb = ADb;
    info.rUser = AUser;
    info.rPwd = APwd;
    info.rPhysDriverVendorLib = APhysDriverVendorLib;
    info.rConnectTimeout = AConnectTimeout;
    info.rCommandTimeout = ACommandTimeout;
    return info;
}

// Used by the reconnect log line. It leaves out the password, the client library and both
// timeouts.
QString TConnectionInfo::ToString() const {
    return plat::format(QStringLiteral("H[%s], P[%d], Db[%s], U[%s]"),
                        {rHost, int(rPort), rDb, rUser});
}

// Looks up the thread's logger by AThreadId with an empty name. WriteLog checks FLog for null
// before each use, so a missing logger only silences logging.
TDbo_FDAC::TDbo_FDAC(uint32_t AThreadId)
    : FLog(AppMgr()->GMM()->GetInstance<TFileLogger>(AThreadId, QString()))
    , FConnection(std::make_unique<TDbConnection>()) {}

// Runs after a variant's destructor has already released its driver link. It closes the connection
// before destroying it.
TDbo_FDAC::~TDbo_FDAC() {
    DisconnectSvr();
    FConnection.reset();
}

void TDbo_FDAC::WriteLog(TLogLevel ALevel, const QString& AFmt,
                         std::initializer_list<plat::FormatArg> AArgs) {
    if (FLog) {
        FLog->Log(ALevel, AFmt, AArgs);
    }
}

// Closing first makes the new parameter lines take effect on a fresh open rather than on a
// connection that is already open. A failure at any of the four steps is rewrapped with host,
// database and user, but not the password.
void TDbo_FDAC::OpenConnection(TDbConnection& AConnection, const TConnectionInfo& AInfo) {
    const TConnectionInfo info = AInfo;
    try {
        AConnection.SetConnected(false);
        SetConnectParams(AConnection, info);
        // Converts seconds to milliseconds: rCommandTimeout 30 gives 30000, and 0 means no
        // statement time-out.
        AConnection.SetCmdExecTimeout(info.rCommandTimeout * 1000u);
        AConnection.SetConnected(true);
    } catch (const plat::Exception& e) {
        throw EFWDboException(plat::format(QStringLiteral("连接数据库[H:%s,D:%s,U:%s]失败[%s]"),
                                           {info.rHost, info.rDb, info.rUser, e.message()}));
    }
}

// Auto-reconnect is off while opening, so a failed open is never retried through RecoverHandler;
// it is turned back on only after a successful open. FConnectInfo is replaced only on success, so
// after a failure the old info stays while the connection is closed. The EFWDboException from
// OpenConnection derives from plat::Exception, so it is caught here again and its message nests
// inside this one.
void TDbo_FDAC::ConnectSvr(const TConnectionInfo& AInfo) {
    try {
        DisconnectSvr();
        DisableAutoReconnect();
        OpenConnection(*FConnection, AInfo);
        EnableAutoReconnect();
        // Writes FConnectInfo while holding the connection's recursive monitor, the same mutex
        // other users of this connection can take.
        const QMutexLocker locker(&FConnection->Monitor());
        FConnectInfo = AInfo;
    } catch (const plat::Exception& e) {
        throw EFWDboException(
            plat::format(QStringLiteral("打开数据库失败,错误消息:%s"), {e.message()}));
    }
}

// Opens a local connection with no recovery handler, so FConnection and FConnectInfo are left
// alone. SetConnectParams still sets this object's driver link client library, so a test can load
// that library.
void TDbo_FDAC::TestConnectSvr(const TConnectionInfo& AInfo) {
    try {
        TDbConnection connection;
        OpenConnection(connection, AInfo);
        connection.SetConnected(false);
    } catch (const plat::Exception& e) {
        throw EFWDboException(
            plat::format(QStringLiteral("测试打开数据库失败,错误消息:%s"), {e.message()}));
    }
}

// Only closes; FConnectInfo, the parameter lines and the recovery settings all remain.
void TDbo_FDAC::DisconnectSvr() {
    FConnection->SetConnected(false);
}

TConnectionInfo TDbo_FDAC::ConnectInfo() const {
    return FConnectInfo;
}

bool TDbo_FDAC::Connected() const {
    return FConnection->Connected();
}

// Clears both the flag and the handler, so the connection keeps no callback into this object while
// it opens.
void TDbo_FDAC::DisableAutoReconnect() {
    FConnection->SetAutoReconnect(false);
    FConnection->SetOnRecover(nullptr);
}

// The handler captures this; FConnection is owned by this object and released in its destructor.
void TDbo_FDAC::EnableAutoReconnect() {
    FConnection->SetAutoReconnect(true);
    FConnection->SetOnRecover([this] { return RecoverHandler(); });
}

// Always answers Retry, so each lost connection outside a transaction gets one reconnect and one
// rerun of the failed work, with one log line.
TDbRecoveryAction TDbo_FDAC::RecoverHandler() {
    WriteLog(logERROR, QStringLiteral("数据库连接[%s]重连"), {FConnectInfo.ToString()});
    return TDbRecoveryAction::Retry;
}

// FInTransaction is set only after the connection's call returns, so a start that raises leaves it
// false.
void TDbo_FDAC::DoStartTransaction() {
    FConnection->StartTransaction();
    FInTransaction = true;
}

void TDbo_FDAC::DoCommitTransaction() {
    FConnection->Commit();
    FInTransaction = false;
}

void TDbo_FDAC::DoRollbackTransaction() {
    FConnection->Rollback();
    FInTransaction = false;
}

// While a hand transaction is open, this does nothing, so the caller's work joins the hand
// transaction instead of committing or rolling it back early; the same holds for the commit and
// rollback below.
void TDbo_FDAC::StartTransaction() {
    if (!FHandTransaction) {
        DoStartTransaction();
    }
}

void TDbo_FDAC::CommitTransaction() {
    if (!FHandTransaction) {
        DoCommitTransaction();
    }
}

void TDbo_FDAC::RollbackTransaction() {
    if (!FHandTransaction) {
        DoRollbackTransaction();
    }
}

// A second start while one is open is ignored and the first level is kept. For example, Start(1),
// Start(2), Commit(2) does nothing, and Commit(1) commits. The flag is set only after
// DoStartTransaction succeeds, so a failed start leaves no hand transaction.
void TDbo_FDAC::StartHandTransaction(int32_t ALevel) {
    if (FHandTransaction) {
        return;
    }
    DoStartTransaction();
    FHandTransaction = true;
    FHandTransactionLevel = ALevel;
}

// A call with no open hand transaction or with another level is silently ignored. The flag is
// cleared only after the commit returns, so a commit that raises leaves the hand transaction open.
void TDbo_FDAC::CommitHandTransaction(int32_t ALevel) {
    if (!FHandTransaction || ALevel != FHandTransactionLevel) {
        return;
    }
    DoCommitTransaction();
    FHandTransaction = false;
}

// Follows the same level rule as CommitHandTransaction, but rolls back instead.
void TDbo_FDAC::RollbacHandkTransaction(int32_t ALevel) {
    if (!FHandTransaction || ALevel != FHandTransactionLevel) {
        return;
    }
    DoRollbackTransaction();
    FHandTransaction = false;
}

// Reads the stored parameter line, so the value remains after DisconnectSvr. SQLite's line holds
// the database file.
QString TDbo_FDAC::GetDataBaseName() const {
    return FConnection->ParamValue(QStringLiteral("Database"));
}

// The argument is ignored; only ConnectSvr's info chooses the database.
void TDbo_FDAC::SetDataBaseName(const QString& /*ADbName*/) {}

// The SQL goes to the server unchanged on every variant. The result is field 0 of the first
// fetched row.
int32_t TDbo_FDAC::GetIdentity() {
    const std::unique_ptr<plat::DataSet> dataSet = RawSqlOpen(QStringLiteral("Select @@IDENTITY"));
    return dataSet->field(0).asInteger();
}

// AIsReturn chooses between Open, which raises when the command yields no result set, and ExecSQL.
// The query is returned so the caller can take its data set or walk further result sets. A failure
// is raised without a log line, and the success line comes only after the run.
std::unique_ptr<TDbQuery> TDbo_FDAC::InternalExecSql(const QString& ASql, bool AIsReturn,
                                                     bool AAutoClose) {
    WriteLog(logINFO, QStringLiteral("开始执行Sql[%s], AIsReturn[%s], AAutoClose[%s]"),
             {ASql, boolText(AIsReturn), boolText(AAutoClose)});
    auto query = std::make_unique<TDbQuery>(*FConnection);
    try {
        query->SetAutoClose(AAutoClose);
        query->SetSQLText(ASql);
        if (AIsReturn) {
            query->Open();
        } else {
            query->ExecSQL();
        }
    } catch (const plat::Exception& e) {
        throw EFWDboException(
            plat::format(QStringLiteral("执行InternalExecSql失败[%s]"), {e.message()}));
    }
    WriteLog(logINFO, QStringLiteral("执行Sql成功"));
    return query;
}

std::unique_ptr<plat::DataSet> TDbo_FDAC::RawSqlOpen(const QString& ASql) {
    // The temporary query is destroyed at the end of this statement, after its data set has been
    // handed to the caller.
    return InternalExecSql(ASql, true, true)->TakeDataSet();
}

void TDbo_FDAC::RawSqlExec(const QString& ASql) {
    InternalExecSql(ASql, false, true);
}

// AAutoClose is false so later result sets stay reachable through NextRecordSet. For example, two
// SELECTs in ASql give three elements: the empty placeholder, then the first set, then the second.
// An EFWDboException from InternalExecSql is caught and rewrapped as plain plat::Exception.
TDataSetList TDbo_FDAC::RawSqlOpenReturnList(const QString& ASql) {
    try {
        TDataSetList list;
        const std::unique_ptr<TDbQuery> query = InternalExecSql(ASql, true, false);
        // Element 0 stands for the query, which is closed once its results are walked.
        list.push_back(std::make_unique<plat::DataSet>());
        while (query->Active()) {
            list.push_back(query->TakeDataSet());
            query->NextRecordSet();
        }
        return list;
    } catch (const plat::Exception& e) {
        throw plat::Exception(
            plat::format(QStringLiteral("RawSqlOpenReturnList失败[%s]"), {e.message()}));
    }
}

void TDbo_FDAC::RawSqlsExec(const QStringList& AStrLst, int32_t ABatchFactor) {
    StartTransaction();
    try {
        auto query = std::make_unique<TDbQuery>(*FConnection);
        if (ABatchFactor < 1) {
            throw plat::Exception(
                QStringLiteral("每批执行的语句数[%1]必须大于0").arg(ABatchFactor));
        }
        const auto runBatch = [&](qsizetype first, qsizetype size) {
            QStringList& sql = query->SQL();
            sql.clear();
            BeginBatchSql(sql);
            for (qsizetype i = 0; i < size; ++i) {
                const QString& line = AStrLst[first + i];
                if (!line.isEmpty()) {
                    sql << line + QLatin1Char(';');
                }
            }
            EndBatchSql(sql);
            query->ExecSQL();
        };
        const qsizetype count = AStrLst.size() / ABatchFactor;
        for (qsizetype b = 0; b < count; ++b) {
            runBatch(b * ABatchFactor, ABatchFactor);
        }
        const qsizetype rest = AStrLst.size() % ABatchFactor;
        if (rest > 0) {
            runBatch(count * ABatchFactor, rest);
        }
        query.reset();
        CommitTransaction();
    } catch (const plat::Exception& e) {
        // The batch's own failure is the one to report.
        try {
            RollbackTransaction();
        } catch (const plat::Exception&) {
        }
        throw EFWDboException(
            plat::format(QStringLiteral("执行InternalExecSql失败[%s]"), {e.message()}));
    }
}

// The base version only logs. Variants append wrapping lines around its call, as Firebird does.
void TDbo_FDAC::BeginBatchSql(QStringList& ASql) {
    WriteLog(logINFO, QStringLiteral("开始批量执行SQL:[%s]"), {ASql.join(QLatin1Char('\n'))});
}

void TDbo_FDAC::EndBatchSql(QStringList& /*ASql*/) {
    WriteLog(logINFO, QStringLiteral("结束批量执行SQL"));
}

// Parameters are numbered from 1 in list order, each converted by VarRecToVariant. AReturn is
// written only after both the call and the return value conversion succeed, so on failure it keeps
// its old value.
std::unique_ptr<TDbStoredProc> TDbo_FDAC::InternalExecProc(const QString& AProcName,
                                                           std::initializer_list<TVarRec> AParams,
                                                           bool AOpen, int32_t& AReturn) {
    auto proc = std::make_unique<TDbStoredProc>(*FConnection);
    try {
        proc->SetStoredProcName(AProcName);
        int position = 0;
        for (const TVarRec& param : AParams) {
            proc->SetParam(++position, VarRecToVariant(param));
        }
        if (AOpen) {
            proc->Open();
        } else {
            proc->ExecProc();
        }
        AReturn = returnValueOf(proc->ReturnValue());
    } catch (const plat::Exception& e) {
        throw EFWDboException(
            plat::format(QStringLiteral("执行InternalExecProc失败[%s]"), {e.message()}));
    }
    return proc;
}

std::unique_ptr<plat::DataSet> TDbo_FDAC::RawProcOpen(const QString& AProcName,
                                                      std::initializer_list<TVarRec> AParams,
                                                      int32_t& AReturn) {
    // The stored procedure object is destroyed once its data set has been taken.
    return InternalExecProc(AProcName, AParams, true, AReturn)->TakeDataSet();
}

void TDbo_FDAC::RawProcExec(const QString& AProcName, std::initializer_list<TVarRec> AParams,
                            int32_t& AReturn) {
    InternalExecProc(AProcName, AParams, false, AReturn);
}

// The callbacks live in members only while this runs; the scope guard clears them on every exit,
// including a raised one. ValidateAll runs outside the try, so a read failure propagates as the
// script raised it. BreakOnError is always on, so a failing command raises unless AIgnoreError is
// set. The handlers are attached after ValidateAll, so only ExecuteAll reports through them.
void TDbo_FDAC::ExecScriptFile(const QString& ACommandSeparator, const QString& AFileName,
                               TExecuteLogProc AExecuteLogProc, TProgressProc AProgressProc,
                               bool AIgnoreError) {
    const auto script = std::make_unique<TDbScript>(*FConnection);
    FExecuteLogProc = std::move(AExecuteLogProc);
    FProgressProc = std::move(AProgressProc);
    const auto clearCallbacks = qScopeGuard([this] {
        FExecuteLogProc = nullptr;
        FProgressProc = nullptr;
    });
    script->SetCommandSeparator(ACommandSeparator);
    script->SetBreakOnError(true);
    script->SetIgnoreError(AIgnoreError);
    script->SetSQLScriptFileName(AFileName);
    script->ValidateAll();
    script->OnConsoleOutput = [this](TExecuteScriptLogType AKind, const QString& AMessage) {
        ScriptOutputHandler(AKind, AMessage);
    };
    script->OnProgress = [this](TDbScript& ASender) {
        ScriptProgressHandler(ASender);
    };
    try {
        script->ExecuteAll();
    } catch (const plat::Exception& e) {
        throw EFWDboException(
            plat::format(QStringLiteral("执行Sql脚本[%s]失败[%s]"), {AFileName, e.message()}));
    }
}

// Output is dropped when no callback was given.
void TDbo_FDAC::ScriptOutputHandler(TExecuteScriptLogType AKind, const QString& AMessage) {
    if (FExecuteLogProc) {
        FExecuteLogProc(AKind, AMessage);
    }
}

// The total is the number of commands ValidateAll read.
void TDbo_FDAC::ScriptProgressHandler(TDbScript& ASender) {
    if (FProgressProc) {
        FProgressProc(ASender.TotalJobDone(), ASender.TotalJobSize(), ASender.TotalErrors());
    }
}

// For example, a QByteArray is decoded from GB18030 into a QString. An unsigned int of 4000000000
// becomes a qlonglong and keeps its value. SChar and UChar become ints, while Char becomes a
// one-character string. A QObject pointer gives its class name, or an empty string when null.
// Types not listed pass through unchanged.
QVariant VarRecToVariant(const TVarRec& AValue) {
    switch (AValue.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::VoidStar:
    case QMetaType::Nullptr:
    case QMetaType::QChar:
    case QMetaType::Char16:
        return QString();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return AValue.toInt();
    case QMetaType::Char:
        return QString(AValue.toChar());
    case QMetaType::Float:
    case QMetaType::Double:
        return AValue.toDouble();
    case QMetaType::QByteArray:
        return plat::fromGb18030(AValue.toByteArray());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return AValue.toLongLong();
    case QMetaType::QObjectStar: {
        const QObject* object = AValue.value<QObject*>();
        return object ? QString::fromLatin1(object->metaObject()->className()) : QString();
    }
    default:
        return AValue;
    }
}

TDbo_MsSql::TDbo_MsSql(uint32_t AThreadId)
    : TDbo_FDAC(AThreadId)
    , FPhysMSSQLDriverLink(std::make_unique<TDbMSSQLDriverLink>()) {}

TDbo_MsSql::~TDbo_MsSql() {
    FPhysMSSQLDriverLink.reset();
}

// Six lines with no port and no character set; a port in AInfo is not used.
void TDbo_MsSql::SetConnectParams(TDbCustomConnection& AConnection, const TConnectionInfo& AInfo) {
    QStringList& params = AConnection.Params();
    params.clear();
    params << QStringLiteral("DriverID=MSSQL")
           << plat::format(QStringLiteral("Server=%s"), {AInfo.rHost})
           << plat::format(QStringLiteral("Database=%s"), {AInfo.rDb})
           << plat::format(QStringLiteral("User_Name=%s"), {AInfo.rUser})
           << plat::format(QStringLiteral("Password=%s"), {AInfo.rPwd})
           << plat::format(QStringLiteral("LoginTimeout=%d"), {AInfo.rConnectTimeout});
    FPhysMSSQLDriverLink->SetVendorLib(AInfo.rPhysDriverVendorLib);
}

TDbo_Sqlite::TDbo_Sqlite(uint32_t AThreadId)
    : TDbo_FDAC(AThreadId)
    , FPhysSqliteDriverLink(std::make_unique<TDbSQLiteDriverLink>()) {}

TDbo_Sqlite::~TDbo_Sqlite() {
    FPhysSqliteDriverLink.reset();
}

// Only the database file and login timeout come from AInfo. LockWait makes statements wait on
// locks held by other connections instead of failing.
void TDbo_Sqlite::SetConnectParams(TDbCustomConnection& AConnection, const TConnectionInfo& AInfo) {
    QStringList& params = AConnection.Params();
    params.clear();
    params << QStringLiteral("DriverID=SQLite")
           << plat::format(QStringLiteral("Database=%s"), {AInfo.rDb})
           << plat::format(QStringLiteral("LoginTimeout=%d"), {AInfo.rConnectTimeout})
           << QStringLiteral("StringFormat=Unicode") << QStringLiteral("LockingMod=Normal");
    AConnection.SetLockWait(true);
    FPhysSqliteDriverLink->SetVendorLib(AInfo.rPhysDriverVendorLib);
}

TDbo_Firebird::TDbo_Firebird(uint32_t AThreadId)
    : TDbo_FDAC(AThreadId)
    , FPhysFirebirdDriverLink(std::make_unique<TDbFBDriverLink>()) {}

TDbo_Firebird::~TDbo_Firebird() {
    FPhysFirebirdDriverLink.reset();
}

void TDbo_Firebird::SetConnectParams(TDbCustomConnection& AConnection,
                                     const TConnectionInfo& AInfo) {
    QStringList& params = AConnection.Params();
    params.clear();
    // No port line is written, and the character set is fixed to UTF8.
    params << QStringLiteral("DriverID=FB")
           << plat::format(QStringLiteral("Server=%s"), {AInfo.rHost})
           << plat::format(QStringLiteral("Database=%s"), {AInfo.rDb})
           << plat::format(QStringLiteral("User_Name=%s"), {AInfo.rUser})
           << plat::format(QStringLiteral("Password=%s"), {AInfo.rPwd})
           << plat::format(QStringLiteral("CharacterSet=%s"), {"UTF8"});
    FPhysFirebirdDriverLink->SetVendorLib(AInfo.rPhysDriverVendorLib);
}

void TDbo_Firebird::DoStartTransaction() {
    FConnection->StartTransaction();
}

void TDbo_Firebird::DoCommitTransaction() {
    FConnection->Commit();
}

void TDbo_Firebird::DoRollbackTransaction() {
    FConnection->Rollback();
}

// The base logs first, then the block header is appended. With EndBatchSql, a batch becomes
// "EXECUTE BLOCK", "AS", "BEGIN", the statements and "END", all run as one command.
void TDbo_Firebird::BeginBatchSql(QStringList& ASql) {
    TDbo_FDAC::BeginBatchSql(ASql);
    ASql << QStringLiteral("EXECUTE BLOCK") << QStringLiteral("AS") << QStringLiteral("BEGIN");
}

void TDbo_Firebird::EndBatchSql(QStringList& ASql) {
    ASql << QStringLiteral("END");
    TDbo_FDAC::EndBatchSql(ASql);
}

TDbo_MySql::TDbo_MySql(uint32_t AThreadId)
    : TDbo_FDAC(AThreadId)
    , FPhysMySQLDriverLink(std::make_unique<TDbMySQLDriverLink>()) {}

TDbo_MySql::~TDbo_MySql() {
    FPhysMySQLDriverLink.reset();
}

void TDbo_MySql::SetConnectParams(TDbCustomConnection& AConnection, const TConnectionInfo& AInfo) {
    QStringList& params = AConnection.Params();
    params.clear();
    // Uses the ten shared lines with DriverID=MySQL.
    serverParams(params, "MySQL", AInfo);
    FPhysMySQLDriverLink->SetVendorLib(AInfo.rPhysDriverVendorLib);
}

TDbo_PG::TDbo_PG(uint32_t AThreadId)
    : TDbo_FDAC(AThreadId)
    , FPhysPGDriverLink(std::make_unique<TDbPgDriverLink>()) {}

TDbo_PG::~TDbo_PG() {
    FPhysPGDriverLink.reset();
}

void TDbo_PG::SetConnectParams(TDbCustomConnection& AConnection, const TConnectionInfo& AInfo) {
    QStringList& params = AConnection.Params();
    params.clear();
    // Uses the ten shared lines with DriverID=PG.
    serverParams(params, "PG", AInfo);
    FPhysPGDriverLink->SetVendorLib(AInfo.rPhysDriverVendorLib);
}

// Each factory returns a new object that the caller owns, typed as TObject.
std::unique_ptr<TObject> CreateMsSqlDbo(uint32_t AThreadId) {
    return std::make_unique<TDbo_MsSql>(AThreadId);
}

std::unique_ptr<TObject> CreateSqliteDbo(uint32_t AThreadId) {
    return std::make_unique<TDbo_Sqlite>(AThreadId);
}

std::unique_ptr<TObject> CreateFirebirdDbo(uint32_t AThreadId) {
    return std::make_unique<TDbo_Firebird>(AThreadId);
}

std::unique_ptr<TObject> CreateMySqlDbo(uint32_t AThreadId) {
    return std::make_unique<TDbo_MySql>(AThreadId);
}

std::unique_ptr<TObject> CreatePGDbo(uint32_t AThreadId) {
    return std::make_unique<TDbo_PG>(AThreadId);
}
