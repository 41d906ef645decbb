// Opening a catalogue-like query of 100,000 rows from PostgreSQL through the
// database access object (all rows into a data set) against the same query
// fetched by a bare QSqlQuery that reads every value.
//
// Target: RawSqlOpen within 1.2x of the bare fetch. BM_RawSqlOpenToBare
// measures it: each of its iterations runs both, taking turns at going first,
// so that whatever else the machine and the server do weighs on both alike;
// its counters are the ratios of their wall and CPU times (RawSqlOpen's over
// the bare fetch's) and the wall time of each per fetch. The bare fetch runs
// as a default QSqlQuery, which takes the whole result before its first row
// (/0), and forward-only, as RawSqlOpen fetches from PostgreSQL (/1). The
// table has its primary key, as a catalogue's has: the server reads it in
// order instead of sorting it on disk, which both sides would wait for alike.
//
// Needs the test servers: source the env.sh of scripts/test-servers first.
#include "bareconnection.h"

#include "framework/app.h"
#include "framework/dbo.h"
#include "platform/threadid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

const QString kQuery = QStringLiteral(
    "SELECT id, code, name, english_name, other_name, size_name, unit_name, big_class_id, "
    "small_class_id, price, sale_price, pinyin, barcode FROM bench_items ORDER BY id");
const QString kBare = QStringLiteral("bare");

struct Setup {
    QString skipReason;
    TConnectionInfo info;
    std::unique_ptr<TDbo_PG> dbo;
};

// Connects both sides once and fills the table once, for all benchmarks.
Setup& setup() {
    static Setup s = [] {
        static int argc = 1;
        static char name[] = "bench_dbo";
        static char* argv[] = {name, nullptr};
        // The log folder outlives the application object, whose end frees
        // the loggers (they write their closing lines there).
        static QTemporaryDir logDir;
        new QCoreApplication(argc, argv);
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
        result.dbo->RawSqlExec(QStringLiteral("ALTER TABLE bench_items ADD PRIMARY KEY (id)"));
        // The first reads of a new table write its hint bits, and the
        // autovacuum comes by a while later: both are done here, so that
        // no measured run pays for them.
        result.dbo->RawSqlExec(QStringLiteral("VACUUM ANALYZE bench_items"));
        if (!bench::openBareConnection(result.info, kBare).isOpen()) {
            result.skipReason = QStringLiteral("bare connection failed");
        }
        // The bare connection goes while its driver is still loaded.
        qAddPostRoutine([] { QSqlDatabase::removeDatabase(kBare); });
        return result;
    }();
    return s;
}

bool skipped(benchmark::State& state, const Setup& s) {
    if (s.skipReason.isEmpty()) {
        return false;
    }
    state.SkipWithError(s.skipReason.toUtf8().constData());
    return true;
}

void openRows(Setup& s) {
    std::unique_ptr<plat::DataSet> rows = s.dbo->RawSqlOpen(kQuery);
    benchmark::DoNotOptimize(rows->recordCount());
}

void fetchBare(bool forwardOnly) {
    QSqlQuery query(QSqlDatabase::database(kBare, false));
    query.setForwardOnly(forwardOnly);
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

void BM_RawSqlOpen(benchmark::State& state) {
    Setup& s = setup();
    if (skipped(state, s)) {
        return;
    }
    for (auto _ : state) {
        openRows(s);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_RawSqlOpen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The bare fetch, with the query forward-only (state.range(0) == 1) or not.
void BM_BareQSqlQuery(benchmark::State& state) {
    Setup& s = setup();
    if (skipped(state, s)) {
        return;
    }
    for (auto _ : state) {
        fetchBare(state.range(0) == 1);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_BareQSqlQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Cost {
    double wall = 0;
    double cpu = 0;

    template <typename Work>
    void add(Work&& work) {
        QElapsedTimer clock;
        const double cpuStart = threadCpuSeconds();
        clock.start();
        work();
        wall += double(clock.nsecsElapsed()) / 1e9;
        cpu += threadCpuSeconds() - cpuStart;
    }
};

// RawSqlOpen and the bare fetch (forward-only when state.range(0) == 1), in
// turns.
void BM_RawSqlOpenToBare(benchmark::State& state) {
    Setup& s = setup();
    if (skipped(state, s)) {
        return;
    }
    const bool forwardOnly = state.range(0) == 1;
    Cost raw;
    Cost bare;
    bool rawFirst = true;
    for (auto _ : state) {
        if (rawFirst) {
            raw.add([&] { openRows(s); });
        }
        bare.add([&] { fetchBare(forwardOnly); });
        if (!rawFirst) {
            raw.add([&] { openRows(s); });
        }
        rawFirst = !rawFirst;
    }
    state.counters["wall_ratio"] = raw.wall / bare.wall;
    state.counters["cpu_ratio"] = raw.cpu / bare.cpu;
    state.counters["raw_ms"] = raw.wall * 1000 / double(state.iterations());
    state.counters["bare_ms"] = bare.wall * 1000 / double(state.iterations());
}
BENCHMARK(BM_RawSqlOpenToBare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(6.0);

} // namespace
