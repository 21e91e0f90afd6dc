// The start-up's search for the folders crashed runs left, over a root of 10, 1,000 and 10,000
// such folders (a third of them given up by an earlier start, a third holding a project, a
// third a take's tracks), and the making of a new project folder past them all: both grow with
// the number of folders, never with its square.
#include "core/URStartup.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void fill(const QString& root, int count) {
    for (int i = 1; i <= count; ++i) {
        const QString folder = root + QString::number(i) + "/";
        QDir().mkpath(folder);
        QStringList names = {i % 3 == 0 ? "project.xml" : "screen.mp4", "mic.m4a"};
        if (i % 3 == 1)
            names << NotRecoveredFileName();
        for (const QString& name : names) {
            QFile file(folder + name);
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
    }
}

void BM_FindRecoveryFolders(benchmark::State& state) {
    QTemporaryDir dir;
    TempRoot = dir.filePath("QMBTemp/");
    FirstInstance = true;
    fill(TempRoot, int(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state)
        found = FindRecoveryFolders().size();
    // Every folder but those an earlier start gave up, the numbers 1, 4, 7...
    const int count = int(state.range(0));
    if (found != count - (count + 2) / 3)
        state.SkipWithError("the search found another number of folders");
    state.counters["folders found"] = double(found);
    state.SetComplexityN(state.range(0));
    TempRoot.clear();
}
BENCHMARK(BM_FindRecoveryFolders)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_NewProjectTempFolderPastOldFolders(benchmark::State& state) {
    QTemporaryDir dir;
    TempRoot = dir.filePath("QMBTemp/");
    FirstInstance = true;
    fill(TempRoot, int(state.range(0)));
    QString folder;
    for (auto _ : state) {
        ResetTempFolderCounter();
        folder = NewProjectTempFolder();
        state.PauseTiming();
        DeleteTempFolder(folder);
        state.ResumeTiming();
    }
    // The first number past the old folders.
    if (folder != TempRoot + QString::number(state.range(0) + 1) + "/")
        state.SkipWithError("the new folder is not the first free number");
    state.SetComplexityN(state.range(0));
    TempRoot.clear();
}
BENCHMARK(BM_NewProjectTempFolderPastOldFolders)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
