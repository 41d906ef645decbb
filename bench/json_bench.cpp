// Reading and writing a JSON document of N print-list-like rows (item id,
// count, name, price): the formatted file form that the print list is saved
// in.
//
// Targets: 100,000 rows (about 10 MB) read and written at 100 MB/s or more
// each, and linear cost (the time per row at 100,000 within 1.2x of that at
// 10,000).
#include "framework/json.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TJSON> printList(int rows) {
    auto list = JSONCreate(true);
    for (int i = 0; i < rows; ++i) {
        auto row = JSONCreate(false);
        row->Add(QStringLiteral("itemId"), int64_t{100000000} + i);
        row->Add(QStringLiteral("printCount"), int32_t{1 + i % 9});
        row->Add(QStringLiteral("name"), QStringLiteral("宫保鸡丁(大份)%1").arg(i % 97));
        row->Add(QStringLiteral("price"), 28.5L + i % 100);
        list->Add(std::move(row));
    }
    return list;
}

// The list as the member of a document, whose text GetValue gives in the
// formatted layout of the file (without the byte-order mark).
std::unique_ptr<TJSON> holding(std::unique_ptr<TJSON> list) {
    auto holder = JSONCreate(false);
    holder->Add(QStringLiteral("v"), std::move(list));
    return holder;
}

QString formattedText(const TJSON& holder) {
    QString text;
    holder.GetValue(QStringLiteral("v"), text);
    return text;
}

void setRates(benchmark::State& state, qint64 bytes, int rows) {
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["ns_per_row"] = benchmark::Counter(
        static_cast<double>(rows),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_JsonRead(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const QString text = formattedText(*holding(printList(rows)));
    for (auto _ : state) {
        auto json = JSONCreate(false);
        json->LoadFromString(text);
        benchmark::DoNotOptimize(json->Count());
    }
    setRates(state, text.toUtf8().size(), rows);
}

void BM_JsonWrite(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const auto holder = holding(printList(rows));
    for (auto _ : state) {
        const QString text = formattedText(*holder);
        benchmark::DoNotOptimize(text.size());
    }
    setRates(state, formattedText(*holder).toUtf8().size(), rows);
}

// The whole file: read and decoded, or built, encoded and written in one piece.
void BM_JsonLoadFile(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quenby.json"));
    printList(rows)->SaveToFile(path);
    for (auto _ : state) {
        auto json = JSONCreate(false);
        json->LoadFromFile(path);
        benchmark::DoNotOptimize(json->Count());
    }
    setRates(state, QFileInfo(path).size(), rows);
}

void BM_JsonSaveFile(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quenby.json"));
    const auto list = printList(rows);
    for (auto _ : state) {
        list->SaveToFile(path);
    }
    setRates(state, QFileInfo(path).size(), rows);
}

} // namespace

BENCHMARK(BM_JsonRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLoadFile)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonSaveFile)->Arg(100000)->Unit(benchmark::kMillisecond);
