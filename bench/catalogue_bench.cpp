// The sale-item catalogue with a generated catalogue of 165,000 sale items
// (about 200,000 rows with sizes and plans):
// - both lists loaded (queries + mapping to objects) against the same two
//   statements fetched by a bare forward-only QSqlQuery that reads every
//   value. Target: at most 1.5x the bare fetch.
// - one pass of the item filter over the first 20,000 to 200,000 of those
//   rows (item objects) with a search text and 500 chosen items. Targets:
//   under 5 ms at 200,000, and the time per item (1 / items_per_second)
//   flat from 20,000 to 200,000.
//
// Needs the test servers: source the env.sh of scripts/test-servers first.
#include "bareconnection.h"
#include "poscatalogue.h"

#include "labelprint/tz4selectarchitem_sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

namespace {

bool skipped(benchmark::State& state, const PosCatalogue& catalogue) {
    if (catalogue.skipReason.isEmpty()) {
        return false;
    }
    state.SkipWithError(catalogue.skipReason.toUtf8().constData());
    return true;
}

void BM_LoadCatalogueLists(benchmark::State& state) {
    PosCatalogue& catalogue = posCatalogue();
    if (skipped(state, catalogue)) {
        return;
    }
    for (auto _ : state) {
        const auto classes = Logic_Tz4SelectArchItem_GetArchItemClassList();
        const auto items = Logic_Tz4SelectArchItem_GetArchItemList();
        benchmark::DoNotOptimize(classes->Count() + items->Count());
    }
    state.counters["items"] = catalogue.items->Count();
}
BENCHMARK(BM_LoadCatalogueLists)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareCatalogueQueries(benchmark::State& state) {
    PosCatalogue& catalogue = posCatalogue();
    if (skipped(state, catalogue)) {
        return;
    }
    QSqlDatabase db = bench::openBareConnection(catalogue.info, QStringLiteral("bare"));
    if (!db.isOpen()) {
        state.SkipWithError("bare connection failed");
        return;
    }
    for (auto _ : state) {
        int64_t rows = 0;
        for (const char* sql : {Tz4ArchItemClassListSql, Tz4ArchItemListSql}) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.exec(QString::fromLatin1(sql));
            const int columns = query.record().count();
            while (query.next()) {
                for (int i = 0; i < columns; ++i) {
                    benchmark::DoNotOptimize(query.value(i));
                }
                ++rows;
            }
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_BareCatalogueQueries)->Unit(benchmark::kMillisecond)->Iterations(5);

// One filter call over all classes (every item is looked at) of the first
// state.range(0) item objects, with 500 of them chosen across the list.
void FilterPass(benchmark::State& state, const QString& text) {
    PosCatalogue& catalogue = posCatalogue();
    if (skipped(state, catalogue)) {
        return;
    }
    const int count = static_cast<int>(state.range(0));
    catalogue.items->ClearFilter();
    if (catalogue.items->Count() < count) {
        state.SkipWithError("the generated catalogue has fewer items");
        return;
    }
    TTz4ArchItemList items(false);
    for (int i = 0; i < count; ++i) {
        items.Add(catalogue.items->Items(i));
    }
    TObjList<TTz4ArchItem> chosen(false);
    const int step = items.Count() / 500;
    for (int i = 0; i < 500; ++i) {
        chosen.Add(items.Items(i * step));
    }
    // The first call takes the list's search keys, once per catalogue.
    Logic_Tz4SelectArchItem_FilterArchByClassId(0, items, chosen, 0, text);
    for (auto _ : state) {
        Logic_Tz4SelectArchItem_FilterArchByClassId(0, items, chosen, 0, text);
        benchmark::DoNotOptimize(items.Count());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["shown"] = items.Count();
}
// Pinyin initials as typed, a Chinese word of the names, and a text that
// matches nothing (all three text tests on every item).
BENCHMARK_CAPTURE(FilterPass, pinyin, QStringLiteral("jd"))
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterPass, name, QStringLiteral("牛肉"))
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterPass, nohit, QStringLiteral("qqq"))
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterPass, notext, QString())->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
