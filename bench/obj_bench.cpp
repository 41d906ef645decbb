// Mapping the rows of a catalogue-like data set (13 columns) into the
// catalogue's item objects, and one filter pass over the resulting list.
//
// Targets: 100,000 rows mapped in under 100 ms; one Filter over 100,000
// items in under 5 ms.
#include "framework/obj.h"
#include "labelprint/tz4selectarchitem_logic.h"

#include <benchmark/benchmark.h>

namespace {

// Columns as the catalogue query returns them: lower case, prices as floats.
plat::DataSet catalogue(int rows) {
    using plat::FieldType;
    plat::DataSet ds;
    ds.addFieldDef(QStringLiteral("realitemid"), FieldType::LargeInt);
    for (const char* name :
         {"itemcode", "itemname", "englishname", "othername", "sizename", "unitname"}) {
        ds.addFieldDef(QString::fromLatin1(name), FieldType::String);
    }
    ds.addFieldDef(QStringLiteral("bigclassid"), FieldType::LargeInt);
    ds.addFieldDef(QStringLiteral("smallclassid"), FieldType::LargeInt);
    ds.addFieldDef(QStringLiteral("price"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("saleprice"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("pinyin"), FieldType::String);
    ds.addFieldDef(QStringLiteral("barcode"), FieldType::String);
    ds.createDataSet();
    ds.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        ds.appendRecord(
            {int64_t{100000000} + i, QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')),
             QStringLiteral("(大份)宫保鸡丁%1").arg(i % 97), QStringLiteral("Kung Pao Chicken"),
             QString(), QStringLiteral("大份"), QStringLiteral("份"), int64_t{i % 10},
             int64_t{100 + i % 50}, 28.5 + i % 10, 25.8, QStringLiteral("gbjd"),
             QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'))});
    }
    return ds;
}

void BM_DataSetToObjList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    plat::DataSet ds = catalogue(rows);
    for (auto _ : state) {
        auto list = DataSetToObjList<TTz4ArchItem>(true, ds);
        benchmark::DoNotOptimize(list->Count());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["ns_per_row"] = benchmark::Counter(
        static_cast<double>(rows),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One filter pass, by small class (the item filter without search text).
void BM_Filter(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    plat::DataSet ds = catalogue(rows);
    auto list = DataSetToObjList<TTz4ArchItem>(true, ds);
    for (auto _ : state) {
        list->Filter([](TTz4ArchItem* item) { return item->FSmallClassId == 120; });
        benchmark::DoNotOptimize(list->Count());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// The same pass with a search text looked for in code, name and phonetic
// key of every item: the cost is then the text tests'.
void BM_FilterTextSearch(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    plat::DataSet ds = catalogue(rows);
    auto list = DataSetToObjList<TTz4ArchItem>(true, ds);
    const QString search = QStringLiteral("A0012");
    for (auto _ : state) {
        list->Filter([&](TTz4ArchItem* item) {
            return item->FItemCode.contains(search) || item->FItemName.contains(search) ||
                   item->FPinYin.toUpper().contains(search);
        });
        benchmark::DoNotOptimize(list->Count());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

} // namespace

BENCHMARK(BM_DataSetToObjList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterTextSearch)->Arg(100000)->Unit(benchmark::kMillisecond);
