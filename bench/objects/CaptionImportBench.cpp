// A SubRip file of n cues read and added to a project as caption objects, that import undone
// and redone, and every caption deleted, ripple-deleted or moved on the timeline at once and
// that undone: the time per cue should not grow with the cues (compare 10,000 with 100,000).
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

// Whether the project holds the n captions, the last one where its cue starts.
bool HoldsEveryCue(const TRProject& project, std::int64_t count) {
    return std::int64_t(project.Objects().size()) == count &&
           project.Objects().back()->TimeStart() == (count - 1) * 2000;
}

void BM_ImportSubRip(benchmark::State& state) {
    RegisterEngineKinds();
    const QByteArray file = Cues(state.range(0));
    bool imported = false;
    for (auto _ : state) {
        TRProject project;
        const TRSubRipRead read = ReadSubRip(file);
        AddProjectCaptions(project, read.Captions);
        benchmark::DoNotOptimize(project.Objects().size());
        state.PauseTiming();
        imported = HoldsEveryCue(project, state.range(0));
        state.ResumeTiming();
    }
    if (!imported)
        state.SkipWithError("the import did not make a caption of every cue");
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
    if (!HoldsEveryCue(project, state.range(0)))
        state.SkipWithError("the redo did not bring every caption back");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("cues/s");
}
BENCHMARK(BM_UndoAndRedoImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A project holding the n imported captions, every one of them selected.
void ImportSelected(TRProject& project, std::int64_t count) {
    project.History_Init();
    AddProjectCaptions(project, ReadSubRip(Cues(count)).Captions);
    for (const auto& object : project.Objects())
        object->SetMultiSelect(true);
}

// One action over every selected caption and its undo; the undo leaves the captions selected
// again for the next round.
template <class Action> void ActOnAllAndUndo(benchmark::State& state, Action action) {
    RegisterEngineKinds();
    TRProject project;
    ImportSelected(project, state.range(0));
    for (auto _ : state) {
        action(project);
        project.History_Undo();
        for (const auto& object : project.Objects())
            object->SetMultiSelect(true);
        benchmark::DoNotOptimize(project.Objects().size());
    }
    if (!HoldsEveryCue(project, state.range(0)))
        state.SkipWithError("the undo did not bring every caption back where it was");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("cues/s");
}

void BM_DeleteAllAndUndo(benchmark::State& state) {
    ActOnAllAndUndo(state, [](TRProject& project) { project.DeleteMultiSelect(false); });
}
BENCHMARK(BM_DeleteAllAndUndo)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every other caption deleted and the gaps closed: the rest move back.
void BM_RippleDeleteHalfAndUndo(benchmark::State& state) {
    ActOnAllAndUndo(state, [](TRProject& project) {
        for (std::size_t i = 0; i < project.Objects().size(); ++i)
            project.Objects()[i]->SetMultiSelect(i % 2 == 0);
        project.DeleteMultiSelect(true);
    });
}
BENCHMARK(BM_RippleDeleteHalfAndUndo)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MoveAllAndUndo(benchmark::State& state) {
    ActOnAllAndUndo(state, [](TRProject& project) { project.MoveMultiSelectOnTimeLine(500, 0); });
}
BENCHMARK(BM_MoveAllAndUndo)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
