// The body of a benchmark program's main() for benchmarks that paint, lay out text or write
// images: Qt wants a GUI application for these, not a screen, so it runs on the offscreen
// platform unless QT_QPA_PLATFORM names another.
#pragma once

#include "platform/system/Allocator.h"

#include <QByteArray>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

inline int RunBenchmarksOffscreen(int argc, char** argv) {
    platform::system::keepFreedMemory(); // as the program does
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
