#pragma once

// The main of a benchmark program that needs a Qt application object: the offscreen platform
// unless another one is chosen, the application built before any benchmark runs, and then
// Google Benchmark's own start-up. `setUp` runs once the application exists.

#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

template <typename Application, typename SetUp>
int RunBenchmarksInApplication(int argc, char** argv, SetUp setUp)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1; // the benchmark's flags are not the toolkit's
    Application application(qtArgc, argv);
    setUp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

template <typename Application>
int RunBenchmarksInApplication(int argc, char** argv)
{
    return RunBenchmarksInApplication<Application>(argc, argv, [] {});
}
