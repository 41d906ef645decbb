#include "dbaccess.h"

#include "platform/exception.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <limits>

namespace {

const QString kPsql = QStringLiteral("QPSQL");
const QString kMySql = QStringLiteral("QMYSQL");
const QString kSqlite = QStringLiteral("QSQLITE");
const QString kOdbc = QStringLiteral("QODBC");
const QString kIbase = QStringLiteral("QIBASE");

QString errorText(const QSqlError& error, const QString& fallback) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? fallback : text;
}

QString qtDriverFor(const QString& driverId) {
    static const std::pair<const char*, const QString*> drivers[] = {
        {"PG", &kPsql},    {"MySQL", &kMySql}, {"SQLite", &kSqlite},
        {"MSSQL", &kOdbc}, {"FB", &kIbase},
    };
    for (const auto& [id, driver] : drivers) {
        if (driverId.compare(QLatin1String(id), Qt::CaseInsensitive) == 0) {
            return *driver;
        }
    }
    return QString();
}

// A value of an ODBC connection string, braced so that ";" or "}" in it
// cannot end it and start another attribute.
QString odbcValue(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

// The first SQL Server ODBC driver that the driver manager knows of, or the
// current Microsoft driver's name, whose absence the driver manager reports.
QString sqlServerOdbcDriver() {
    const QString folder = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    QFile file(folder + QStringLiteral("/odbcinst.ini"));
    const QString installed =
        file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    const QStringList known = {QStringLiteral("ODBC Driver 18 for SQL Server"),
                               QStringLiteral("ODBC Driver 17 for SQL Server"),
                               QStringLiteral("FreeTDS")};
    for (const QString& name : known) {
        if (installed.contains(QLatin1Char('[') + name + QLatin1Char(']'), Qt::CaseInsensitive)) {
            return name;
        }
    }
    return known.first();
}

// A number of a parameter line, or nothing when the line is missing or not a number.
std::optional<uint32_t> numberValue(const QString& text) {
    bool ok = false;
    const uint32_t value = text.trimmed().toUInt(&ok);
    return ok ? std::optional<uint32_t>(value) : std::nullopt;
}

bool isPlainWord(const QString& text) {
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return word.match(text).hasMatch();
}

bool isFixedPoint(const QSqlField& field, const QString& driver) {
    const int scale = field.precision();
    if (scale < 0 || scale > 4) {
        return false;
    }
    const int type = field.typeID();
    if (driver == kPsql) {
        return type == 1700; // numeric with a declared scale
    }
    if (driver == kMySql) {
        return type == 246 || type == 0; // decimal
    }
    if (driver == kOdbc) {
        return type == 2 || type == 3; // SQL_NUMERIC, SQL_DECIMAL
    }
    return false;
}

plat::FieldType fieldTypeOf(const QSqlField& field, const QString& driver) {
    switch (field.metaType().id()) {
    case QMetaType::Bool:
        return plat::FieldType::Boolean;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return plat::FieldType::Integer;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return plat::FieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return isFixedPoint(field, driver) ? plat::FieldType::Currency : plat::FieldType::Float;
    case QMetaType::QByteArray:
        return plat::FieldType::Blob;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return plat::FieldType::DateTime;
    default:
        return plat::FieldType::String;
    }
}

const qint64 kDay0 = QDate(1899, 12, 30).toJulianDay();
constexpr double kMsecsPerDay = 86'400'000.0;

plat::DateTime dateTimeOf(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return double(value.toDate().toJulianDay() - kDay0);
    case QMetaType::QTime:
        return value.toTime().msecsSinceStartOfDay() / kMsecsPerDay;
    default: {
        const QDateTime local = value.toDateTime().toLocalTime();
        return double(local.date().toJulianDay() - kDay0) +
               local.time().msecsSinceStartOfDay() / kMsecsPerDay;
    }
    }
}

// The number a value holds, read in place when it is of the number's type
// (as the drivers hand over most numbers), else converted by AConvert.
template <typename T>
T exactOr(const QVariant& value, QMetaType type, T (QVariant::*AConvert)(bool*) const) {
    if (type == QMetaType::fromType<T>()) {
        return *static_cast<const T*>(value.constData());
    }
    return (value.*AConvert)(nullptr);
}

// A 64-bit whole number: the PostgreSQL driver hands over those that are not
// negative as unsigned.
qlonglong largeIntOf(const QVariant& value, QMetaType type) {
    if (type == QMetaType::fromType<qulonglong>()) {
        const qulonglong n = *static_cast<const qulonglong*>(value.constData());
        if (n <= qulonglong(std::numeric_limits<qlonglong>::max())) {
            return qlonglong(n);
        }
    }
    return exactOr(value, type, &QVariant::toLongLong);
}

// Sets a cell to a driver's value as the field's type holds it; the cell is
// assigned in place, so that a text replaces the one it held.
void setCell(plat::FieldValue& cell, QVariant&& value, plat::FieldType type) {
    if (value.isNull()) {
        cell = std::monostate();
        return;
    }
    const QMetaType held = value.metaType();
    switch (type) {
    case plat::FieldType::Integer:
        cell = int32_t(value.toInt());
        return;
    case plat::FieldType::LargeInt:
        cell = int64_t(largeIntOf(value, held));
        return;
    case plat::FieldType::Float:
        cell = exactOr(value, held, &QVariant::toDouble);
        return;
    case plat::FieldType::Currency:
        cell = plat::Currency::fromDouble(exactOr(value, held, &QVariant::toDouble));
        return;
    case plat::FieldType::Boolean:
        cell = value.toBool();
        return;
    case plat::FieldType::DateTime:
        cell = dateTimeOf(value);
        return;
    case plat::FieldType::Blob:
        cell = value.toByteArray();
        return;
    case plat::FieldType::String:
        break;
    }
    // Texts are taken over from the driver's value rather than copied; a
    // value of its own is changed in place, as QVariant::setValue does.
    if (held == QMetaType::fromType<QString>() && value.isDetached()) {
        cell = std::move(*static_cast<QString*>(const_cast<void*>(value.constData())));
        return;
    }
    cell = value.toString();
}

// Every row of the query's current result set, in a new data set. Column
// names that are empty or repeated are made unique ("Column1", "id_1").
std::unique_ptr<plat::DataSet> fetchDataSet(QSqlQuery& query, const QString& driver) {
    auto dataSet = std::make_unique<plat::DataSet>();
    const QSqlRecord record = query.record();
    std::vector<plat::FieldType> types;
    types.reserve(static_cast<size_t>(record.count()));
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        QString name = field.name();
        if (name.isEmpty()) {
            name = QStringLiteral("Column%1").arg(i + 1);
        }
        const QString base = name;
        for (int n = 1; dataSet->findField(name) >= 0; ++n) {
            name = base + QLatin1Char('_') + QString::number(n);
        }
        types.push_back(fieldTypeOf(field, driver));
        dataSet->addFieldDef(name, types.back());
    }
    dataSet->createDataSet();
    const int columns = record.count();
    // Drivers that hold the whole result know its size: the cells are made
    // in place instead of moving with every growth of the buffer.
    if (const int rows = query.size(); rows > 0) {
        dataSet->reserve(rows);
    }
    // A few rows at a time: the data set keeps its values compactly, so the
    // driver's values are dropped as soon as their rows are stored.
    constexpr size_t kBatchRows = 64;
    std::vector<plat::FieldValue> batch(kBatchRows * static_cast<size_t>(columns));
    size_t filled = 0;
    while (query.next()) {
        for (int i = 0; i < columns; ++i) {
            setCell(batch[filled++], query.value(i), types[static_cast<size_t>(i)]);
        }
        if (filled == batch.size()) {
            dataSet->appendRecords(batch);
            filled = 0;
        }
    }
    dataSet->appendRecords(std::span(batch).first(filled));
    // A forward-only query learns of a statement's failure only when it
    // reaches the failing row.
    if (query.lastError().isValid()) {
        throw plat::Exception(errorText(query.lastError(), QString()));
    }
    dataSet->squeeze();
    dataSet->first();
    return dataSet;
}

// The commands of a SQL text: none for blank text; SQLite takes one statement
// per command, the other servers a whole batch.
QStringList statementsOf(const QString& text, const QString& driver) {
    if (text.trimmed().isEmpty()) {
        return {};
    }
    if (driver == kSqlite) {
        return SplitSqlStatements(text, QStringLiteral(";"), false);
    }
    return {text};
}

std::atomic<int> gConnectionCount{0};

// A login time-out of 0 would let the client wait without end on a server
// that accepts and never answers; it stands for this default instead.
constexpr uint32_t kDefaultLoginTimeout = 5;

// Keep-alive probes of a connection: how many go unanswered before it is
// dropped, and the longest silence before each (a longer login time-out does
// not stretch them further).
constexpr uint32_t kKeepAliveProbes = 3;
constexpr uint32_t kLongestProbeWait = 60;

// The version of the PostgreSQL client library in the process (as
// PQlibVersion gives it, 150004 for 15.4); 0 when none is loaded.
int pgClientVersion() {
    void* library = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) {
        return 0;
    }
    const auto version = reinterpret_cast<int (*)()>(dlsym(library, "PQlibVersion"));
    const int result = version ? version() : 0;
    dlclose(library);
    return result;
}

// The first client library version that can refuse an authentication method.
constexpr int kPgRequireAuthVersion = 160000;

uint32_t loginSeconds(const std::optional<uint32_t>& configured) {
    return configured.value_or(0) == 0 ? kDefaultLoginTimeout : *configured;
}

} // namespace

void TDbPhysDriverLink::SetVendorLib(const QString& APath) {
    m_vendorLib = APath;
    if (APath.isEmpty() || !QFileInfo(APath).isFile()) {
        return;
    }
    // Loaded once and kept for the life of the process: a driver that bound
    // to it keeps using it.
    static QMutex mutex;
    static QSet<QString> loaded;
    const QMutexLocker locker(&mutex);
    if (loaded.contains(APath)) {
        return;
    }
    if (!dlopen(QFile::encodeName(APath).constData(), RTLD_NOW | RTLD_GLOBAL)) {
        throw plat::Exception(QStringLiteral("无法加载数据库客户端库[%1]: %2")
                                  .arg(APath, QString::fromLocal8Bit(dlerror())));
    }
    loaded.insert(APath);
}

TDbConnection::TDbConnection()
    : m_name(QStringLiteral("quenby-dbo-%1").arg(++gConnectionCount)) {}

TDbConnection::~TDbConnection() {
    Close();
}

QString TDbConnection::ParamValue(const QString& AName) const {
    for (const QString& line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(AName, Qt::CaseInsensitive) == 0) {
            return line.mid(eq + 1);
        }
    }
    return QString();
}

void TDbConnection::SetConnected(bool AValue) {
    if (AValue == Connected()) {
        return;
    }
    if (AValue) {
        Open();
    } else {
        Close();
    }
}

void TDbConnection::Open() {
    Close();
    const QString driverId = ParamValue(QStringLiteral("DriverID"));
    const QString driver = qtDriverFor(driverId);
    if (driver.isEmpty()) {
        throw plat::Exception(QStringLiteral("不支持的数据库驱动[%1]").arg(driverId));
    }
    m_db = QSqlDatabase::addDatabase(driver, m_name);
    if (!m_db.isValid()) {
        Close();
        throw plat::Exception(QStringLiteral("无法加载数据库驱动[%1]").arg(driver));
    }

    const QString host = ParamValue(QStringLiteral("Server"));
    const QString database = ParamValue(QStringLiteral("Database"));
    const QString user = ParamValue(QStringLiteral("User_Name"));
    const QString password = ParamValue(QStringLiteral("Password"));
    const uint32_t loginTimeout =
        loginSeconds(numberValue(ParamValue(QStringLiteral("LoginTimeout"))));
    const QString charset = ParamValue(QStringLiteral("CharacterSet"));
    QStringList options;
    if (driver == kPsql || driver == kMySql) {
        m_db.setHostName(host);
        m_db.setDatabaseName(database);
        m_db.setUserName(user);
        m_db.setPassword(password);
        if (const auto port = numberValue(ParamValue(QStringLiteral("Port"))); port && *port) {
            m_db.setPort(int(*port));
        }
    }
    if (driver == kPsql) {
        options << QStringLiteral("connect_timeout=%1").arg(loginTimeout);
        // Once connected, a server cut off by the network would leave a
        // query waiting for its reply without end: keep-alive probes after
        // that many seconds of silence, that many seconds apart, and a
        // connection whose probes or data go unanswered for the whole of
        // them is dropped with an error.
        const uint32_t probeSeconds = std::min(loginTimeout, kLongestProbeWait);
        options << QStringLiteral("keepalives=1")
                << QStringLiteral("keepalives_idle=%1").arg(probeSeconds)
                << QStringLiteral("keepalives_interval=%1").arg(probeSeconds)
                << QStringLiteral("keepalives_count=%1").arg(kKeepAliveProbes)
                << QStringLiteral("tcp_user_timeout=%1")
                       .arg(probeSeconds * (kKeepAliveProbes + 1) * 1000);
        if (isPlainWord(charset)) {
            options << QStringLiteral("client_encoding=%1").arg(charset);
        }
        // Whatever answers on the configured port may ask for the password
        // in clear text; a client library that can refuse that does. Older
        // ones reject the option itself, so they do not get it.
        if (pgClientVersion() >= kPgRequireAuthVersion) {
            options << QStringLiteral("require_auth=!password");
        }
        if (m_cmdExecTimeout > 0) {
            options << QStringLiteral("options='-c statement_timeout=%1'").arg(m_cmdExecTimeout);
        }
    } else if (driver == kMySql) {
        // Qt's driver takes several statements per command and speaks utf8mb4.
        options << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(loginTimeout);
        const std::pair<const char*, const char*> timeouts[] = {
            {"ReadTimeout", "MYSQL_OPT_READ_TIMEOUT"},
            {"WriteTimeout", "MYSQL_OPT_WRITE_TIMEOUT"},
        };
        for (const auto& [line, option] : timeouts) {
            if (const auto seconds = numberValue(ParamValue(QLatin1String(line)))) {
                options << QStringLiteral("%1=%2").arg(QLatin1String(option)).arg(*seconds);
            }
        }
    } else if (driver == kOdbc) {
        m_db.setDatabaseName(QStringLiteral("DRIVER=%1;SERVER=%2;DATABASE=%3;UID=%4;PWD=%5")
                                 .arg(odbcValue(sqlServerOdbcDriver()), odbcValue(host),
                                      odbcValue(database), odbcValue(user), odbcValue(password)));
        options << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeout);
    } else if (driver == kSqlite) {
        m_db.setDatabaseName(database);
        if (!m_lockWait) {
            options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=0");
        }
    } else if (driver == kIbase) {
        m_db.setDatabaseName(host.isEmpty() ? database : host + QLatin1Char(':') + database);
        m_db.setUserName(user);
        m_db.setPassword(password);
        if (isPlainWord(charset)) {
            options << QStringLiteral("ISC_DPB_LC_CTYPE=%1").arg(charset);
        }
    }
    m_db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!m_db.open()) {
        const QString message = errorText(m_db.lastError(), QStringLiteral("无法连接数据库"));
        Close();
        throw plat::Exception(message);
    }
    AfterOpen();
}

// The statement time-out of MariaDB and MySQL is a session setting; servers
// without one keep none.
void TDbConnection::AfterOpen() {
    if (m_db.driverName() != kMySql || m_cmdExecTimeout == 0) {
        return;
    }
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT VERSION()")) || !query.next()) {
        return;
    }
    if (query.value(0).toString().contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)) {
        query.exec(
            QStringLiteral("SET SESSION max_statement_time=%1").arg(m_cmdExecTimeout / 1000.0));
    } else {
        query.exec(QStringLiteral("SET SESSION max_execution_time=%1").arg(m_cmdExecTimeout));
    }
}

void TDbConnection::Close() {
    m_inTransaction = false;
    if (m_db.isValid()) {
        m_db.close();
    }
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase::removeDatabase(m_name);
    }
}

void TDbConnection::StartTransaction() {
    Run([this] {
        if (!m_db.transaction()) {
            throw plat::Exception(errorText(m_db.lastError(), QStringLiteral("无法开始事务")));
        }
    });
    m_inTransaction = true;
}

void TDbConnection::Commit() {
    if (!m_db.commit()) {
        throw plat::Exception(errorText(m_db.lastError(), QStringLiteral("无法提交事务")));
    }
    m_inTransaction = false;
}

void TDbConnection::Rollback() {
    // After a failed rollback no transaction is left to keep: the server has
    // ended it or the connection is gone.
    m_inTransaction = false;
    if (!m_db.rollback()) {
        throw plat::Exception(errorText(m_db.lastError(), QStringLiteral("无法回滚事务")));
    }
}

bool TDbConnection::Alive() {
    QSqlQuery query(m_db);
    return query.exec(m_db.driverName() == kIbase ? QStringLiteral("SELECT 1 FROM RDB$DATABASE")
                                                  : QStringLiteral("SELECT 1"));
}

void TDbConnection::Run(const std::function<void()>& AWork) {
    try {
        AWork();
        return;
    } catch (const plat::Exception&) {
        // A failure of the statement itself leaves the connection answering.
        if (!m_autoReconnect || !m_onRecover || m_inTransaction || !m_db.isValid() || Alive()) {
            throw;
        }
        if (m_onRecover() != TDbRecoveryAction::Retry) {
            throw;
        }
    }
    Reopen();
    AfterOpen();
    AWork();
}

// A server that went away is often on its way back (a restart refuses
// connections, then answers that it is shutting down or starting up), so the
// reconnect tries a few times over several seconds before it gives up.
void TDbConnection::Reopen() {
    static constexpr unsigned long kDelaysMs[] = {0, 250, 500, 1000, 2000, 4000};
    QString message;
    for (const unsigned long delay : kDelaysMs) {
        QThread::msleep(delay);
        m_db.close();
        if (m_db.open()) {
            return;
        }
        message = errorText(m_db.lastError(), QStringLiteral("无法重新连接数据库"));
    }
    throw plat::Exception(message);
}

QString TDbConnection::Literal(const QVariant& AValue) const {
    QSqlField field(QString(), AValue.metaType());
    field.setValue(AValue);
    return m_db.driver()->formatValue(field);
}

QSqlQuery TDbConnection::NewQuery() const {
    return QSqlQuery(m_db);
}

TDbQuery::TDbQuery(TDbConnection& AConnection)
    : m_connection(AConnection) {}

void TDbQuery::Open() {
    m_connection.Run([this] {
        m_dataSet.reset();
        m_active = false;
        m_query = std::make_unique<QSqlQuery>(m_connection.NewQuery());
        // PostgreSQL hands the rows of a forward-only query over one by one
        // as they arrive: they are stored while the server still sends the
        // rest, and the driver never holds the whole result beside the data
        // set.
        m_query->setForwardOnly(m_connection.DriverName() == kPsql);
        m_pending = statementsOf(m_sql.join(QLatin1Char('\n')), m_connection.DriverName());
        if (!RunUntilResult()) {
            throw plat::Exception(QStringLiteral("SQL语句没有返回结果集"));
        }
        if (m_autoClose) {
            // The rest of the command still runs; only its results are dropped.
            while (!m_pending.isEmpty()) {
                if (!m_query->exec(m_pending.takeFirst())) {
                    throw plat::Exception(errorText(m_query->lastError(), QString()));
                }
            }
            m_query.reset();
        }
    });
}

void TDbQuery::ExecSQL() {
    m_connection.Run([this] {
        m_dataSet.reset();
        m_active = false;
        QSqlQuery query = m_connection.NewQuery();
        for (const QString& statement :
             statementsOf(m_sql.join(QLatin1Char('\n')), m_connection.DriverName())) {
            if (!query.exec(statement)) {
                throw plat::Exception(errorText(query.lastError(), QString()));
            }
            // The later statements of a batch report their failures here.
            while (query.nextResult()) {
            }
            if (query.lastError().isValid()) {
                throw plat::Exception(errorText(query.lastError(), QString()));
            }
        }
    });
}

bool TDbQuery::RunUntilResult() {
    while (!m_pending.isEmpty()) {
        if (!m_query->exec(m_pending.takeFirst())) {
            throw plat::Exception(errorText(m_query->lastError(), QString()));
        }
        if (m_query->isSelect()) {
            Fetch();
            return true;
        }
    }
    return false;
}

void TDbQuery::Fetch() {
    m_dataSet = fetchDataSet(*m_query, m_connection.DriverName());
    m_active = true;
}

void TDbQuery::NextRecordSet() {
    m_dataSet.reset();
    m_active = false;
    if (!m_query) {
        return;
    }
    while (m_query->nextResult()) {
        if (m_query->isSelect()) {
            Fetch();
            return;
        }
    }
    if (m_query->lastError().isValid()) {
        throw plat::Exception(errorText(m_query->lastError(), QString()));
    }
    if (!RunUntilResult()) {
        m_query.reset();
    }
}

std::unique_ptr<plat::DataSet> TDbQuery::TakeDataSet() {
    return std::move(m_dataSet);
}

namespace {

// A routine name as SQL text takes it: an identifier, optionally after a
// schema. Anything else could change the statement the name is put into.
bool isRoutineName(const QString& name) {
    static const QRegularExpression form(
        QStringLiteral(R"(^[\p{L}_][\p{L}\p{N}_$]*(\.[\p{L}_][\p{L}\p{N}_$]*)?$)"));
    return form.match(name).hasMatch();
}

QString placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i) {
        marks << QStringLiteral("?");
    }
    return marks.join(QStringLiteral(", "));
}

// A value as a driver can bind it: amounts as exact decimal text.
QVariant bindable(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<plat::Currency>()) {
        return value.value<plat::Currency>().toString();
    }
    return value;
}

// The first row of a catalog query with its values bound; nothing when it finds none.
std::optional<QSqlRecord> catalogRow(QSqlQuery query, const QString& sql,
                                     const QVariantList& binds) {
    if (!query.prepare(sql)) {
        throw plat::Exception(errorText(query.lastError(), QString()));
    }
    for (const QVariant& value : binds) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw plat::Exception(errorText(query.lastError(), QString()));
    }
    if (!query.next()) {
        return std::nullopt;
    }
    return query.record();
}

QVariant variantOf(const plat::FieldValue& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QVariant();
            } else if constexpr (std::is_same_v<T, plat::Currency>) {
                return v.toDouble();
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return qlonglong(v);
            } else {
                return QVariant::fromValue(v);
            }
        },
        value);
}

} // namespace

TDbStoredProc::TDbStoredProc(TDbConnection& AConnection)
    : m_connection(AConnection) {}

void TDbStoredProc::SetStoredProcName(const QString& AName) {
    if (!isRoutineName(AName)) {
        throw plat::Exception(QStringLiteral("存储过程名[%1]无效").arg(AName));
    }
    m_name = AName;
    m_kind = Kind::Procedure;
    m_hasReturn = false;
    const QString driver = m_connection.DriverName();
    const QString notFound = QStringLiteral("存储过程[%1]不存在").arg(AName);
    if (driver == kSqlite) {
        throw plat::Exception(QStringLiteral("SQLite数据库没有存储过程"));
    }
    if (driver == kOdbc) {
        // Every SQL Server procedure returns a status value.
        m_hasReturn = true;
        return;
    }
    const QString bare = AName.section(QLatin1Char('.'), -1);
    m_connection.Run([&] {
        if (driver == kPsql) {
            const QString schema = AName.contains(QLatin1Char('.'))
                                       ? AName.section(QLatin1Char('.'), 0, 0).toLower()
                                       : QString();
            const auto row = catalogRow(
                m_connection.NewQuery(),
                QStringLiteral("SELECT p.prokind, p.proretset, p.prorettype = 'void'::regtype "
                               "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n "
                               "ON n.oid = p.pronamespace WHERE p.proname = ? AND "
                               "(n.nspname = ? OR (coalesce(?, '') = '' AND "
                               "pg_catalog.pg_function_is_visible(p.oid))) "
                               "ORDER BY p.pronargs LIMIT 1"),
                {bare.toLower(), schema, schema});
            if (!row) {
                throw plat::Exception(notFound);
            }
            const bool function = row->value(0).toString() == QLatin1String("f");
            m_kind = function ? Kind::Function : Kind::Procedure;
            m_hasReturn = function && !row->value(1).toBool() && !row->value(2).toBool();
        } else if (driver == kMySql) {
            const auto row = catalogRow(
                m_connection.NewQuery(),
                QStringLiteral("SELECT ROUTINE_TYPE FROM information_schema.ROUTINES WHERE "
                               "ROUTINE_SCHEMA = DATABASE() AND ROUTINE_NAME = ?"),
                {bare});
            if (!row) {
                throw plat::Exception(notFound);
            }
            m_hasReturn = row->value(0).toString() == QLatin1String("FUNCTION");
            m_kind = m_hasReturn ? Kind::Function : Kind::Procedure;
        } else if (driver == kIbase) {
            const auto procedure =
                catalogRow(m_connection.NewQuery(),
                           QStringLiteral("SELECT RDB$PROCEDURE_TYPE FROM RDB$PROCEDURES "
                                          "WHERE RDB$PROCEDURE_NAME = ?"),
                           {bare.toUpper()});
            if (procedure) {
                m_kind = procedure->value(0).toInt() == 1 ? Kind::Selectable : Kind::Procedure;
                return;
            }
            const auto function = catalogRow(
                m_connection.NewQuery(),
                QStringLiteral("SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = ?"),
                {bare.toUpper()});
            if (!function) {
                throw plat::Exception(notFound);
            }
            m_kind = Kind::Function;
            m_hasReturn = true;
        }
    });
}

void TDbStoredProc::SetParam(int AIndex, const QVariant& AValue) {
    if (m_params.size() < AIndex) {
        m_params.resize(AIndex);
    }
    m_params[AIndex - 1] = bindable(AValue);
}

QString TDbStoredProc::CallText(bool AOpen) const {
    const QString driver = m_connection.DriverName();
    QString args = placeholders(m_params.size());
    if (InlineParams()) {
        QStringList literals;
        for (const QVariant& value : m_params) {
            literals << m_connection.Literal(value);
        }
        args = literals.join(QStringLiteral(", "));
    }
    if (driver == kOdbc) {
        return QStringLiteral("{? = CALL %1(%2)}").arg(m_name, args);
    }
    switch (m_kind) {
    case Kind::Function:
        if (driver == kIbase) {
            return QStringLiteral("SELECT %1(%2) FROM RDB$DATABASE").arg(m_name, args);
        }
        return AOpen ? QStringLiteral("SELECT * FROM %1(%2)").arg(m_name, args)
                     : QStringLiteral("SELECT %1(%2)").arg(m_name, args);
    case Kind::Selectable:
        return QStringLiteral("SELECT * FROM %1(%2)").arg(m_name, args);
    case Kind::Procedure:
        break;
    }
    if (driver == kIbase) {
        return QStringLiteral("EXECUTE PROCEDURE %1 %2").arg(m_name, args);
    }
    return QStringLiteral("CALL %1(%2)").arg(m_name, args);
}

void TDbStoredProc::Run(bool AOpen) {
    m_connection.Run([&] {
        m_dataSet.reset();
        m_return = QVariant();
        const bool odbc = m_connection.DriverName() == kOdbc;
        QSqlQuery query = m_connection.NewQuery();
        bool ok = false;
        if (InlineParams()) {
            ok = query.exec(CallText(AOpen));
        } else {
            if (!query.prepare(CallText(AOpen))) {
                throw plat::Exception(errorText(query.lastError(), QString()));
            }
            int position = 0;
            if (odbc) {
                query.bindValue(position++, 0, QSql::Out);
            }
            for (const QVariant& value : m_params) {
                query.bindValue(position++, value);
            }
            ok = query.exec();
        }
        if (!ok) {
            throw plat::Exception(errorText(query.lastError(), QString()));
        }
        if (query.isSelect()) {
            m_dataSet = fetchDataSet(query, m_connection.DriverName());
        }
        if (odbc) {
            m_return = query.boundValue(0);
        } else if (m_hasReturn && m_dataSet && !m_dataSet->isEmpty() &&
                   m_dataSet->fieldCount() > 0) {
            m_return = variantOf(m_dataSet->value(0, 0));
        }
    });
    if (AOpen && !m_dataSet) {
        throw plat::Exception(QStringLiteral("存储过程[%1]没有返回结果集").arg(m_name));
    }
}

// PostgreSQL cannot prepare a CALL: its values go into the text as literals
// that the driver escapes.
bool TDbStoredProc::InlineParams() const {
    return m_kind == Kind::Procedure && m_connection.DriverName() == kPsql;
}

void TDbStoredProc::Open() {
    Run(true);
}

void TDbStoredProc::ExecProc() {
    Run(false);
}

QVariant TDbStoredProc::ReturnValue() const {
    if (!m_hasReturn) {
        throw plat::Exception(QStringLiteral("存储过程[%1]没有返回值参数").arg(m_name));
    }
    return m_return;
}

std::unique_ptr<plat::DataSet> TDbStoredProc::TakeDataSet() {
    return std::move(m_dataSet);
}

TDbScript::TDbScript(TDbConnection& AConnection)
    : m_connection(AConnection) {}

bool TDbScript::ValidateAll() {
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw plat::Exception(
            QStringLiteral("无法读取脚本文件[%1]: %2").arg(m_fileName, file.errorString()));
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    m_commands = SplitSqlStatements(text, m_separator, m_connection.DriverName() == kPsql);
    m_done = 0;
    m_errors = 0;
    return true;
}

bool TDbScript::ExecuteAll() {
    m_done = 0;
    m_errors = 0;
    const auto output = [this](TExecuteScriptLogType kind, const QString& text) {
        if (OnConsoleOutput) {
            OnConsoleOutput(kind, text);
        }
    };
    for (const QString& command : m_commands) {
        output(eslCommand, command);
        bool failed = false;
        try {
            TDbQuery query(m_connection);
            query.SetSQLText(command);
            query.ExecSQL();
        } catch (const plat::Exception& e) {
            failed = true;
            ++m_errors;
            output(eslError, e.message());
            if (!m_ignoreError && m_breakOnError) {
                if (OnProgress) {
                    OnProgress(*this);
                }
                throw;
            }
        }
        if (!failed || m_ignoreError || !m_breakOnError) {
            ++m_done;
        }
        if (OnProgress) {
            OnProgress(*this);
        }
    }
    return m_errors == 0;
}

QStringList SplitSqlStatements(const QString& AText, const QString& ASeparator,
                               bool ADollarQuotes) {
    static const QRegularExpression dollarTag(QStringLiteral(R"(\G\$([A-Za-z_][A-Za-z0-9_]*)?\$)"));
    static const QRegularExpression letters(QStringLiteral(R"(^\p{L}+$)"));
    const bool wordSeparator = letters.match(ASeparator).hasMatch();
    QStringList statements;
    QString current;
    bool hasCode = false;
    const auto finish = [&] {
        if (hasCode) {
            statements << current.trimmed();
        }
        current.clear();
        hasCode = false;
    };
    // Whether the separator stands at i: a word separator only alone on its line.
    const auto separatorAt = [&](qsizetype i) {
        if (ASeparator.isEmpty() ||
            QStringView(AText).mid(i, ASeparator.size()).compare(ASeparator, Qt::CaseInsensitive) !=
                0) {
            return false;
        }
        if (!wordSeparator) {
            return true;
        }
        const qsizetype lineStart = AText.lastIndexOf(QLatin1Char('\n'), i - 1) + 1;
        qsizetype lineEnd = AText.indexOf(QLatin1Char('\n'), i);
        if (lineEnd < 0) {
            lineEnd = AText.size();
        }
        return QStringView(AText).mid(lineStart, i - lineStart).trimmed().isEmpty() &&
               QStringView(AText)
                   .mid(i + ASeparator.size(), lineEnd - i - ASeparator.size())
                   .trimmed()
                   .isEmpty();
    };
    const qsizetype n = AText.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = AText[i];
        qsizetype end = -1; // end of a quoted or commented stretch copied whole
        bool code = true;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            end = i + 1;
            while (end < n) {
                if (AText[end] == c) {
                    if (end + 1 < n && AText[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && AText[i + 1] == QLatin1Char('-')) {
            end = AText.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            code = false;
        } else if (c == QLatin1Char('/') && i + 1 < n && AText[i + 1] == QLatin1Char('*')) {
            end = AText.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            // MySQL runs the text of "/*! ... */"; "/*+ ... */" holds optimizer hints.
            code =
                i + 2 < n && (AText[i + 2] == QLatin1Char('!') || AText[i + 2] == QLatin1Char('+'));
        } else if (ADollarQuotes && c == QLatin1Char('$')) {
            const QRegularExpressionMatch tag = dollarTag.match(AText, i);
            if (tag.hasMatch()) {
                end = AText.indexOf(tag.captured(0), i + tag.capturedLength());
                end = end < 0 ? n : end + tag.capturedLength();
            }
        }
        if (end < 0 && separatorAt(i)) {
            finish();
            i += ASeparator.size();
            continue;
        }
        if (end < 0) {
            end = i + 1;
            code = !c.isSpace();
        }
        // Comments before a statement's first code belong to no statement.
        if (hasCode || code) {
            current += QStringView(AText).mid(i, end - i);
            hasCode = true;
        }
        i = end;
    }
    finish();
    return statements;
}
