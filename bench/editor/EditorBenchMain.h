// The start shared by the editor's benchmarks: the application, the default settings, the
// object kinds, the 2-D device and the program's own effects, then the benchmarks asked for.
#pragma once

#include "bench/objects/KindsScene.h"

#include <QApplication>
#include <benchmark/benchmark.h>

inline int RunEditorBenchmarks(int argc, char** argv) {
    QApplication app(argc, argv);
    kindsbench::RegisterKindsAndEffects();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
