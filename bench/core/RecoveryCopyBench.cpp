// The recovery copy the editor writes a moment after each edit: the description of a project
// of 10,000 objects with two keyframes each, written whole and renamed over the previous copy.
// Beside it, the same bytes written with a plain QFile, the floor any writer stands on.
#include "../support/QuietModel.h"
#include "core/URProject.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "objects/URObjectsRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int ObjectCount = 10000;

struct LargeProject {
    LargeProject() {
        RegisterEngineKinds();
        QuietModelServices();
        TempRoot = dir.path() + "/QMBTemp/";
        project = std::make_unique<TRProject>();
        for (int i = 0; i < ObjectCount; ++i) {
            auto object = CreateObjectOfType(project.get(), otShape + i % (otEnd - otShape));
            object->SetTimeStartField(i * 10);
            object->SetTimeEnd(i * 10 + 5000);
            object->AddNewTransformation(1000);
            object->AddNewTransformation(3000);
            project->AddObject(std::move(object));
        }
        project->AutoSave();
        QFile file(project->TempFolder + "project.xml");
        file.open(QIODevice::ReadOnly);
        description = file.readAll();
    }
    QTemporaryDir dir;
    std::unique_ptr<TRProject> project;
    QByteArray description;
};

LargeProject& Fixture() {
    static LargeProject fixture;
    return fixture;
}

void BM_RecoveryCopy10000Objects(benchmark::State& state) {
    LargeProject& f = Fixture();
    for (auto _ : state)
        if (!f.project->AutoSave())
            state.SkipWithError("the copy was not written");
    state.SetBytesProcessed(state.iterations() * f.description.size());
    state.counters["objects"] = ObjectCount;
    state.counters["MB"] = double(f.description.size()) / 1e6;
}

// The floor: the same bytes written to a file, without building them.
void BM_WriteSameBytesQFile(benchmark::State& state) {
    LargeProject& f = Fixture();
    const QString name = f.dir.path() + "/plain.xml";
    for (auto _ : state) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(f.description) != f.description.size())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * f.description.size());
}

} // namespace

BENCHMARK(BM_RecoveryCopy10000Objects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteSameBytesQFile)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
