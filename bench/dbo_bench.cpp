// Opening a catalogue-like query of 100,000 rows from PostgreSQL through the
// database access object (all rows into a data set) against the same query
// fetched by a bare QSqlQuery that reads every value.
//
// Target: RawSqlOpen within 1.2x of the bare fetch.
//
// Needs the test servers: source the env.sh of scripts/test-servers first.
#include "framework/app.h"
#include "framework/dbo.h"
#include "platform/threadid.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kQuery = QStringLiteral(
    "SELECT id, code, name, english_name, other_name, size_name, unit_name, big_class_id, "
    "small_class_id, price, sale_price, pinyin, barcode FROM bench_items ORDER BY id");

struct Setup {
    QString skipReason;
    TConnectionInfo info;
    std::unique_ptr<TDbo_PG> dbo;
};

// Connects once and fills the table once, for both benchmarks.
Setup& setup() {
    static Setup s = [] {
        static int argc = 1;
        static char name[] = "bench_dbo";
        static char* argv[] = {name, nullptr};
        // The log folder outlives the application object, whose end frees
        // the loggers (they write their closing lines there).
        static QTemporaryDir logDir;
        static QCoreApplication app(argc, argv);
        Setup result;
        if (qEnvironmentVariableIsEmpty("QUENBY_PG_PORT")) {
            result.skipReason =
                QStringLiteral("QUENBY_PG_* not set: source the test servers' env.sh");
            return result;
        }
        result.info = TConnectionInfo::Create(
            qEnvironmentVariable("QUENBY_PG_HOST"),
            uint16_t(qEnvironmentVariableIntValue("QUENBY_PG_PORT")),
            qEnvironmentVariable("QUENBY_PG_DATABASE"), qEnvironmentVariable("QUENBY_PG_USER"),
            qEnvironmentVariable("QUENBY_PG_PASSWORD"), QString(), 5, 300);
        AppMgr()->InitMainThreadLog(logDir.path() + QLatin1Char('/'), QStringLiteral("Main"), 6, 0);
        result.dbo = std::make_unique<TDbo_PG>(plat::currentThreadId());
        result.dbo->ConnectSvr(result.info);
        result.dbo->RawSqlExec(QStringLiteral("DROP TABLE IF EXISTS bench_items"));
        result.dbo->RawSqlExec(QStringLiteral(
            "CREATE TABLE bench_items AS SELECT g::bigint AS id, "
            "lpad(g::text, 8, '0')::varchar(20) AS code, "
            "('宫保鸡丁(大份)' || g % 97)::varchar(60) AS name, "
            "'Kung Pao Chicken'::varchar(60) AS english_name, '招牌菜'::varchar(60) AS other_name, "
            "'大份'::varchar(20) AS size_name, '份'::varchar(10) AS unit_name, "
            "(g % 12)::bigint AS big_class_id, (g % 48)::bigint AS small_class_id, "
            "(28.5 + g % 10)::numeric(12,2) AS price, (25.8 + g % 10)::numeric(12,2) AS "
            "sale_price, "
            "'gbjd'::varchar(30) AS pinyin, ('69' || lpad(g::text, 11, '0'))::varchar(20) AS "
            "barcode "
            "FROM generate_series(1, 100000) g"));
        return result;
    }();
    return s;
}

void BM_RawSqlOpen(benchmark::State& state) {
    Setup& s = setup();
    if (!s.skipReason.isEmpty()) {
        state.SkipWithError(s.skipReason.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<plat::DataSet> rows = s.dbo->RawSqlOpen(kQuery);
        benchmark::DoNotOptimize(rows->recordCount());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_RawSqlOpen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The bare fetch, with the query forward-only (state.range(0) == 1) or not.
void BM_BareQSqlQuery(benchmark::State& state) {
    Setup& s = setup();
    if (!s.skipReason.isEmpty()) {
        state.SkipWithError(s.skipReason.toUtf8().constData());
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
    db.setHostName(s.info.rHost);
    db.setPort(s.info.rPort);
    db.setDatabaseName(s.info.rDb);
    db.setUserName(s.info.rUser);
    db.setPassword(s.info.rPwd);
    if (!db.open()) {
        state.SkipWithError("bare connection failed");
        return;
    }
    for (auto _ : state) {
        QSqlQuery query(db);
        query.setForwardOnly(state.range(0) == 1);
        query.exec(kQuery);
        const int columns = query.record().count();
        int64_t rows = 0;
        while (query.next()) {
            for (int i = 0; i < columns; ++i) {
                benchmark::DoNotOptimize(query.value(i));
            }
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_BareQSqlQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
