// Saving and opening a project of 500 objects with a media file each, beside copying the same
// files with QFile::copy in the same run. Each media file is TAVRIN_BENCH_SAVE_KB kilobytes (64
// by default).
#include "../support/QuietModel.h"
#include "core/URProject.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "objects/URObjectsRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times saving a project to a package, opening that package and copying the project's files, all
// on one fixture. The fixture is built at the first call of Fixture(), ahead of the timed loop,
// and then shared, so the benchmarks see the same objects and files. All three divide by the same
// count of media bytes, which makes their throughputs comparable.
constexpr int ObjectCount = 500;

// Returns a value only so that the registration can run as a member's initialiser.
bool Registered() {
    RegisterEngineKinds();
    return true;
}

struct SavedProject {
    SavedProject() {
        QuietModelServices();
        TempRoot = dir.path() + "/QMBTemp/";
        project.TempFolder = NewProjectTempFolder();
        const int kilobytes = qEnvironmentVariableIntValue("TAVRIN_BENCH_SAVE_KB");
        const QByteArray media((kilobytes > 0 ? kilobytes : 64) * 1024, 'm');
        for (int i = 0; i < ObjectCount; ++i) {
            // Cycles through the kinds from otShape up to, but not including, otEnd.
            auto object = CreateObjectOfType(&project, otShape + i % (otEnd - otShape));
            object->SetMediaName(QString("media%1.mp4").arg(i));
            object->SetTimeStartField(i * 100);
            object->SetTimeEnd(i * 100 + 5000);
            object->AddNewTransformation(1000);
            object->AddNewTransformation(3000);
            // The media file is written while the object is still owned here, since its name is
            // read from it and the move below empties the pointer.
            QFile file(project.TempFolder + object->MediaName());
            file.open(QIODevice::WriteOnly);
            file.write(media);
            bytes += media.size();
            project.AddObject(std::move(object));
        }
        QDir().mkpath(target());
        // Saved once here so that BM_OpenProject finds a package even when a filter leaves
        // BM_SaveProject out.
        project.SaveToFile(package());
    }
    QString target() const { return dir.path() + "/out/"; }
    QString package() const { return target() + "Bench.qmb"; }

    // Members are initialised in the order they are declared, so this must stay above `project`:
    // the kinds are then registered before the project is constructed. `dir` also precedes it, so
    // the folder outlives the project.
    bool registered = Registered();
    QTemporaryDir dir;
    TRProject project;
    std::int64_t bytes = 0;
};

SavedProject& Fixture() {
    static SavedProject fixture;
    return fixture;
}

void BM_SaveProject(benchmark::State& state) {
    SavedProject& f = Fixture();
    for (auto _ : state)
        if (!f.project.SaveToFile(f.package()).isEmpty())
            state.SkipWithError("save failed");
    // Media bytes alone, without the description: 500 * 64 * 1024 = 32,768,000 a pass by default.
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_OpenProject(benchmark::State& state) {
    SavedProject& f = Fixture();
    for (auto _ : state) {
        TRProject opened;
        if (!opened.OpenFromFile(f.package()).isEmpty())
            state.SkipWithError("open failed");
        // The check and the clean-up are untimed, but `opened` is destroyed after the timer
        // resumes, so its destruction counts.
        state.PauseTiming();
        if (opened.Objects().size() != f.project.Objects().size())
            state.SkipWithError("the project opened without all its objects");
        DeleteTempFolder(opened.TempFolder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// The same media files and description copied one by one into a fresh folder.
void BM_CopyFilesQFile(benchmark::State& state) {
    SavedProject& f = Fixture();
    const QStringList names = QDir(f.project.TempFolder).entryList(QDir::Files);
    for (auto _ : state) {
        const QString copy = f.dir.path() + "/copy/";
        QDir().mkpath(copy);
        for (const QString& name : names)
            if (name != "project.qmb")
                QFile::copy(f.project.TempFolder + name, copy + name);
        state.PauseTiming();
        if (QDir(copy).entryList(QDir::Files).size() != names.size() - names.count("project.qmb"))
            state.SkipWithError("a file was not copied");
        // QFile::copy does not overwrite, so files left here would make the next pass's copies
        // fail at once.
        QDir(copy).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

} // namespace

// Wall time, because waiting for the disk uses no CPU time.
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFilesQFile)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
