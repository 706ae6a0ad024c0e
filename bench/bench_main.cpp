// Benchmarks of Miramido's own code, each against a reference measured in the
// same run: these machines are shared and noisy, so only ratios are compared.

#include "fixtures.h"
#include "memory_bench.h"
#include "start_bench.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char* argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The window keeps journals: in a folder of the run's, not in the home.
    const QTemporaryDir data;
    if (!data.isValid())
        return 1;
    setenv("XDG_DATA_HOME", qPrintable(data.path()), 1);
    if (argc > 1 && std::strcmp(argv[1], bench::memoryChildFlag) == 0)
        return bench::memoryChild(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], bench::startChildFlag) == 0)
        return bench::startChild(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
        bench::printSummary();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    bench::Fixtures::removeAll();
    benchmark::Shutdown();
    return status;
}
