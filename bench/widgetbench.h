#pragma once
// The main routine of the benchmarks that open windows: a widget application, offscreen unless the
// environment names a platform.

#include <QApplication>

#include <benchmark/benchmark.h>

inline int runwidgetbenchmarks(int &argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
