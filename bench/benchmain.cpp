// Shared main of the benchmarks.
//
// On this machine kind a page fault on fresh memory is expensive, and glibc
// hands blocks above its thresholds back to the kernel at every free, so each
// iteration of a large case would pay the first touch of tens of megabytes
// again. The benchmarks keep freed memory in the heap to measure the code's
// own cost at steady state; QUENBY_BENCH_COLD_HEAP=1 measures with glibc's
// defaults instead (what a single cold run pays).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include <malloc.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariable("QUENBY_BENCH_COLD_HEAP") != QLatin1String("1")) {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark that needs the application object makes it on first use.
    // It ends here, before the exit destroys the globals that Qt made while
    // it ran (Qt SQL's connections, the input devices of sent key events,
    // which are the application's children): its clean-up still finds them.
    delete QCoreApplication::instance();
    return 0;
}
