// A SubRip file of n cues read and added to a project as caption objects, and that import undone
// and redone: the time per cue should not grow with the cues (compare 10,000 with 100,000).
#include "core/URProject.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URProjectCaptions.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray Cues(std::int64_t count) {
    TRCaptionRecords captions;
    for (std::int64_t i = 0; i < count; ++i)
        captions.push_back({std::int32_t(i * 2000), std::int32_t(i * 2000 + 1500),
                            QStringLiteral("Cue %1\r\nsecond line").arg(i)});
    return WriteSubRip(captions);
}

void BM_ImportSubRip(benchmark::State& state) {
    RegisterEngineKinds();
    const QByteArray file = Cues(state.range(0));
    for (auto _ : state) {
        TRProject project;
        const TRSubRipRead read = ReadSubRip(file);
        AddProjectCaptions(project, read.Captions);
        benchmark::DoNotOptimize(project.Objects().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("cues/s");
}
BENCHMARK(BM_ImportSubRip)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The import undone and redone: one step each, whose time per cue should not grow with the cues
// either.
void BM_UndoAndRedoImport(benchmark::State& state) {
    RegisterEngineKinds();
    const TRSubRipRead read = ReadSubRip(Cues(state.range(0)));
    TRProject project;
    project.History_Init();
    AddProjectCaptions(project, read.Captions);
    for (auto _ : state) {
        project.History_Undo();
        project.History_Redo();
        benchmark::DoNotOptimize(project.Objects().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("cues/s");
}
BENCHMARK(BM_UndoAndRedoImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
