// The recovery copy the editor writes a moment after each edit, for projects of 10,000 and
// 100,000 objects of every kind with two keyframes each:
// - BM_RecoveryCopyWhole: the description written whole and renamed over the previous copy in one
//   call, as a save writes it: a copy made this way holds the UI thread for all of it;
// - BM_RecoveryCopyInPieces: an edit, then the editor's copies (TRRecoveryCopies, no delay) until
//   the copy is written: ui_held_max_ms is the longest the event loop went without a pass (a
//   timer of no interval stamps every pass), ui_held_ms the median over the runs of that
//   longest; copy_ms the time from the edit to the copy on disk; idle_held_ms and
//   idle_held_max_ms the same of the loop running as long with no copy, the floor that the
//   machine's load alone makes (with busy programs on every core, the UI thread waits its turn);
//   ui_work_ms and ui_work_max_ms the processor time the UI thread itself spent between two
//   passes, which the machine's load does not stretch;
// - BM_WriteSameBytesQFile: the same bytes written with a plain QFile, the floor any writer
//   stands on.
#include "../support/QuietModel.h"
#include "core/URProject.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "editor/URRecoveryCopies.h"
#include "objects/URObjectsRegistry.h"
#include "platform/system/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct LargeProject {
    explicit LargeProject(int objects) {
        TempRoot = dir.path() + "/QMBTemp/";
        project = std::make_unique<TRProject>();
        for (int i = 0; i < objects; ++i) {
            auto object = CreateObjectOfType(project.get(), otShape + i % (otEnd - otShape));
            object->SetTimeStartField(i * 10);
            object->SetTimeEnd(i * 10 + 5000);
            object->AddNewTransformation(1000);
            object->AddNewTransformation(3000);
            project->AddObject(std::move(object));
        }
        project->History_Init();
        project->AutoSave();
        QFile file(project->TempFolder + "project.xml");
        file.open(QIODevice::ReadOnly);
        description = file.readAll();
    }
    QTemporaryDir dir;
    std::unique_ptr<TRProject> project;
    QByteArray description;
};

// One size in memory at a time: the project of the last size asked for.
LargeProject& Fixture(int objects) {
    static int size = -1;
    static std::unique_ptr<LargeProject> fixture;
    if (size != objects) {
        fixture.reset();
        fixture = std::make_unique<LargeProject>(objects);
        size = objects;
    }
    return *fixture;
}

void Report(benchmark::State& state, const LargeProject& f) {
    state.SetBytesProcessed(state.iterations() * f.description.size());
    state.counters["MB"] = double(f.description.size()) / 1e6;
}

void BM_RecoveryCopyWhole(benchmark::State& state) {
    LargeProject& f = Fixture(int(state.range(0)));
    for (auto _ : state)
        if (!f.project->AutoSave())
            state.SkipWithError("the copy was not written");
    Report(state, f);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Hold {
    double longest = 0;     // the longest time between two passes of the loop
    double longestWork = 0; // the most processor time the thread spent between two passes
    double end = 0;         // when the last pass ended
};

// Runs the event loop until `done` answers true, asking at every pass (a timer of no interval
// stamps every pass).
Hold LongestHold(const std::function<bool()>& done) {
    Hold hold;
    double last = platform::system::monotonicMilliseconds();
    double lastWork = platform::system::threadCpuMilliseconds();
    QEventLoop loop;
    QTimer pass;
    pass.setInterval(0);
    QObject::connect(&pass, &QTimer::timeout, [&] {
        const double now = platform::system::monotonicMilliseconds();
        const double work = platform::system::threadCpuMilliseconds();
        hold.longest = std::max(hold.longest, now - last);
        hold.longestWork = std::max(hold.longestWork, work - lastWork);
        last = now;
        lastWork = work;
        if (done())
            loop.quit();
    });
    pass.start();
    loop.exec();
    hold.end = last;
    return hold;
}

void BM_RecoveryCopyInPieces(benchmark::State& state) {
    LargeProject& f = Fixture(int(state.range(0)));
    TRProject& project = *f.project;
    TRRecoveryCopies copies([&] { return std::vector<TRProject*>{&project}; }, {}, 0);
    copies.Check();
    std::vector<double> held, worked, idle;
    double copyMs = 0;
    int run = 0;
    for (auto _ : state) {
        TRObject* object = project.Objects()[std::size_t(run) % project.Objects().size()].get();
        object->SetObjectName(QStringLiteral("Edit %1").arg(++run));
        project.History_AddModify(object, undoName, undoIncrement);
        const double start = platform::system::monotonicMilliseconds();
        copies.Check();
        const Hold hold = LongestHold([&] { return !copies.Pending(); });
        copyMs += hold.end - start;
        held.push_back(hold.longest);
        worked.push_back(hold.longestWork);
        // The floor: the same loop as long without a copy, what the machine's load alone makes.
        state.PauseTiming();
        const double until = platform::system::monotonicMilliseconds() + (hold.end - start);
        idle.push_back(LongestHold([until] {
                           return platform::system::monotonicMilliseconds() >= until;
                       }).longest);
        state.ResumeTiming();
    }
    state.counters["ui_held_ms"] = Median(held);
    state.counters["ui_held_max_ms"] = *std::max_element(held.begin(), held.end());
    state.counters["ui_work_ms"] = Median(worked);
    state.counters["ui_work_max_ms"] = *std::max_element(worked.begin(), worked.end());
    state.counters["idle_held_ms"] = Median(idle);
    state.counters["idle_held_max_ms"] = *std::max_element(idle.begin(), idle.end());
    state.counters["copy_ms"] = copyMs / double(std::max(run, 1));
    Report(state, f);
}

// The floor: the same bytes written to a file, without building them.
void BM_WriteSameBytesQFile(benchmark::State& state) {
    LargeProject& f = Fixture(int(state.range(0)));
    const QString name = f.dir.path() + "/plain.xml";
    for (auto _ : state) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(f.description) != f.description.size())
            state.SkipWithError("write failed");
    }
    Report(state, f);
}

} // namespace

// Registered size by size, so that one project is built and held at a time.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterEngineKinds();
    QuietModelServices();
    using Bench = void (*)(benchmark::State&);
    const std::pair<const char*, Bench> benches[] = {
        {"BM_RecoveryCopyWhole", BM_RecoveryCopyWhole},
        {"BM_RecoveryCopyInPieces", BM_RecoveryCopyInPieces},
        {"BM_WriteSameBytesQFile", BM_WriteSameBytesQFile}};
    for (int objects : {10000, 100000})
        for (const auto& [name, function] : benches)
            benchmark::RegisterBenchmark(name, function)
                ->Arg(objects)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(objects >= 100000 ? 3 : 7);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
