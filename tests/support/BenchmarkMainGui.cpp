#include <QGuiApplication>

#include <benchmark/benchmark.h>

// Benchmarks run inside a Qt GUI application object, for the benchmarks that draw offscreen.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
