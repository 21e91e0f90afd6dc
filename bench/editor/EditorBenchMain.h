// The start shared by the editor's benchmarks: the application, the default settings, the
// object kinds, the 2-D device and the program's own effects, then the benchmarks asked for.
#pragma once

#include "bench/objects/KindsScene.h"
#include "platform/system/Allocator.h"

#include <QApplication>
#include <benchmark/benchmark.h>

inline int RunEditorBenchmarks(int argc, char** argv) {
    platform::system::keepFreedMemory(); // as the program does
    // Without a session bus the bus library starts dbus-launch in a child process when the
    // editor first asks for the bus. The fork leaves every page of the process copy-on-write,
    // so the frames painted next fault page by page (30 ms for a full-HD picture), which a
    // desktop session, whose bus exists, never sees: an address that leads nowhere stands in.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-bench-bus");
    QApplication app(argc, argv);
    kindsbench::RegisterKindsAndEffects();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
