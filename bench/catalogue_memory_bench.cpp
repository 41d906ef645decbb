// The heap that loading the sale-item catalogue takes, with the generated
// catalogue of 165,000 sale items (about 200,000 item rows): the most held
// at once while both lists are loaded (peak_MB) against what the lists keep
// afterwards (kept_MB). Target: peak_over_kept at most 1.5.
//
// Needs the test servers: source the env.sh of scripts/test-servers first.
#include "heapmeter.h"
#include "poscatalogue.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double MB = 1024.0 * 1024.0;

void BM_CatalogueLoadMemory(benchmark::State& state) {
    PosCatalogue& catalogue = posCatalogue();
    if (!catalogue.skipReason.isEmpty()) {
        state.SkipWithError(catalogue.skipReason.toUtf8().constData());
        return;
    }
    double peak = 0;
    double kept = 0;
    for (auto _ : state) {
        const size_t before = heapmeter::inUse();
        heapmeter::resetPeak();
        auto classes = Logic_Tz4SelectArchItem_GetArchItemClassList();
        auto items = Logic_Tz4SelectArchItem_GetArchItemList();
        peak = static_cast<double>(heapmeter::peak() - before) / MB;
        kept = static_cast<double>(heapmeter::inUse() - before) / MB;
        benchmark::DoNotOptimize(classes->Count() + items->Count());
    }
    state.counters["peak_MB"] = peak;
    state.counters["kept_MB"] = kept;
    state.counters["peak_over_kept"] = peak / kept;
}
BENCHMARK(BM_CatalogueLoadMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
