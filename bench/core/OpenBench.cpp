// Opening and saving projects of 1,000, 10,000 and 100,000 objects and one object of 20,000
// keyframes, beside reading the same project.xml with QXmlStreamReader alone, several runs of
// each. The objects are of every kind in turn, each with a name, a track, a place and a size
// (and a title for the kinds that show text) of its own and three keyframes, and every fourth
// names one of a few media files of the package, so that the package holds media and opening
// checks them. Time and peak memory ("peak_MB": how far the run raised the resident high-water
// mark above what was resident before it, the saved project held for the benches excluded)
// should grow linearly with the objects. BM_OpenAgainstBareParse runs the open and a bare parse
// of the description file (QXmlStreamReader's tokens, nothing else) alternately and reports the
// medians and the ratios of the open to the parse ("wall ratio to bare parse", "CPU ratio to
// bare parse"), beside an open that also writes every object again for the undo history's start
// as each open once did. BM_OpenElementsOfManyAttributes opens descriptions whose elements have
// many attributes.
#include "../support/Alternation.h"
#include "../support/QuietModel.h"
#include "../support/ResidentMemory.h"
#include "core/URProject.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

constexpr int KeyframeProject = 0; // the argument that stands for one object of 20,000 keyframes
constexpr int ManyKeyframes = 20000;
constexpr int MediaFiles = 8;
constexpr int MediaKilobytes = 64;

void Register() {
    static const bool done = [] {
        SetDefaultSettings(SettingsRecord);
        QuietModelServices();
        RegisterEngineKinds();
        return true;
    }();
    (void)done;
}

// Gives the object of index `i` values of its own, so that no two objects write the same text.
void Vary(TRObject& object, int i) {
    object.SetObjectName(QString("Object %1").arg(i));
    object.SetTrack(i % 24);
    object.SetMarker(i % 3 == 0);
    if (auto* placement = object.Get<TRPropPlacement>(ptPlacement, true)) {
        placement->FPosition = QPointF(i % 640 - 320, i % 360 - 180);
        placement->FSize = QSizeF(100 + i % 200, 60 + i % 90);
    }
    if (auto* text = object.Get<TRPropText>(ptText, true))
        text->FText = QString("Title %1 of the bench").arg(i);
}

struct SavedProject {
    explicit SavedProject(int objects) {
        Register();
        TempRoot = dir.path() + "/QMBTemp/";
        project = std::make_unique<TRProject>();
        project->TempFolder = NewProjectTempFolder();
        if (objects == KeyframeProject) {
            auto object = CreateObjectOfType(project.get(), otShape);
            object->SetTimeEnd(ManyKeyframes * 100);
            for (int k = 1; k < ManyKeyframes; ++k)
                object->AddNewTransformation(k * 100);
            project->AddObject(std::move(object));
        }
        const QByteArray media(MediaKilobytes * 1024, 'm');
        for (int m = 0; m < MediaFiles && objects > 0; ++m) {
            QFile file(project->TempFolder + QString("media%1.mp4").arg(m));
            file.open(QIODevice::WriteOnly);
            file.write(media);
        }
        for (int i = 0; i < objects; ++i) {
            auto object = CreateObjectOfType(project.get(), otShape + i % (otEnd - otShape));
            Vary(*object, i);
            object->SetTimeStartField(i * 100);
            object->SetTimeEnd(i * 100 + 5000);
            object->AddNewTransformation(1000);
            object->AddNewTransformation(3000);
            if (i % 4 == 0)
                object->SetMediaName(QString("media%1.mp4").arg(i / 4 % MediaFiles));
            project->AddObject(std::move(object));
        }
        QDir().mkpath(dir.path() + "/out/");
        if (!project->SaveToFile(package()).isEmpty())
            throw std::runtime_error("cannot save the bench project");
        QFile description(project->TempFolder + "project.xml");
        description.open(QIODevice::ReadOnly);
        xml = description.readAll();
    }
    QString package() const { return dir.path() + "/out/Bench.qmb"; }

    QTemporaryDir dir;
    std::unique_ptr<TRProject> project;
    QByteArray xml;
};

// One size in memory at a time: the project of the last size asked for.
SavedProject& Fixture(int objects) {
    static int size = -1;
    static std::unique_ptr<SavedProject> fixture;
    if (size != objects) {
        fixture.reset();
        fixture = std::make_unique<SavedProject>(objects);
        size = objects;
    }
    return *fixture;
}

void Report(benchmark::State& state, const SavedProject& f, double residentBefore) {
    state.counters["peak_MB"] = StatusMB("VmHWM:") - residentBefore;
    state.counters["xml_MB"] = double(f.xml.size()) / (1 << 20);
}

void BM_OpenProject(benchmark::State& state, int objects) {
    SavedProject& f = Fixture(objects);
    const double resident = ResetPeakMemory();
    for (auto _ : state) {
        TRProject opened;
        opened.TempFolder = NewProjectTempFolder();
        if (!opened.OpenFromFile(f.package()).isEmpty())
            state.SkipWithError("open failed");
        state.PauseTiming();
        if (opened.Objects().size() != f.project->Objects().size())
            state.SkipWithError("the project opened without all its objects");
        DeleteTempFolder(opened.TempFolder);
        state.ResumeTiming();
    }
    Report(state, f, resident);
}

void BM_SaveProject(benchmark::State& state, int objects) {
    SavedProject& f = Fixture(objects);
    const double resident = ResetPeakMemory();
    for (auto _ : state)
        if (!f.project->SaveToFile(f.package()).isEmpty())
            state.SkipWithError("save failed");
    Report(state, f, resident);
}

// Every token of the description read by QXmlStreamReader, nothing built.
void BareParse(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        tokens += reader.attributes().size() + 1;
    }
    benchmark::DoNotOptimize(tokens);
}

void BM_BareXmlParse(benchmark::State& state, int objects) {
    SavedProject& f = Fixture(objects);
    const double resident = ResetPeakMemory();
    for (auto _ : state)
        BareParse(f.xml);
    state.SetBytesProcessed(state.iterations() * f.xml.size());
    Report(state, f, resident);
}

void BM_OpenAgainstBareParse(benchmark::State& state, int objects) {
    SavedProject& f = Fixture(objects);
    const Contestant open{
        "open", [&](Measure& measure) {
            TRProject opened;
            opened.TempFolder = NewProjectTempFolder();
            const bool done =
                TimeInProcess([&] { return opened.OpenFromFile(f.package()).isEmpty(); }, measure);
            DeleteTempFolder(opened.TempFolder);
            return done;
        }};
    // The open as it was when every open wrote each object again for the undo history's start.
    const Contestant eager{"open writing the history start", [&](Measure& measure) {
                               TRProject opened;
                               opened.TempFolder = NewProjectTempFolder();
                               const bool done = TimeInProcess(
                                   [&] {
                                       if (!opened.OpenFromFile(f.package()).isEmpty())
                                           return false;
                                       opened.History_Init();
                                       return true;
                                   },
                                   measure);
                               DeleteTempFolder(opened.TempFolder);
                               return done;
                           }};
    // The floor: the description read from its file as the open reads it, token by token.
    const Contestant parse{"bare parse", [&](Measure& measure) {
                               QFile file(f.project->TempFolder + "project.xml");
                               return file.open(QIODevice::ReadOnly) &&
                                      TimeInProcess(
                                          [&] {
                                              QXmlStreamReader reader(&file);
                                              qint64 tokens = 0;
                                              while (!reader.atEnd())
                                                  tokens += reader.readNext();
                                              benchmark::DoNotOptimize(tokens);
                                              return !reader.hasError();
                                          },
                                          measure);
                           }};
    CompareAlternately(state, {open, parse, eager}, BenchRuns(objects >= 100000 ? 3 : 7));
    state.counters["xml_MB"] = double(f.xml.size()) / (1 << 20);
}

// A recovery folder's description of parts of no kind before the objects, each of `attributes`
// attributes, about `megabytes` MB in all: at the bound of attributes per element the open reads
// them all, past it the open stops at the first. The time per megabyte should not grow with the
// attributes of an element (compare 64 with 256) nor with the file (compare 1 MB with 4 MB);
// 200,000 attributes are refused after the first 257.
void BM_OpenElementsOfManyAttributes(benchmark::State& state) {
    Register();
    const int attributes = int(state.range(0));
    const auto megabytes = qsizetype(state.range(1));
    QTemporaryDir dir;
    TempRoot = dir.path() + "/QMBTemp/";
    QByteArray element = "<Part";
    for (int i = 0; i < attributes; ++i)
        element += " a" + QByteArray::number(i) + "='v'";
    element += "/>";
    const qsizetype count = std::max<qsizetype>(1, (megabytes << 20) / element.size());
    const QByteArray xml = "<Project>" + element.repeated(count) + "<Objects/></Project>";
    // An opened recovery folder goes with its project: each open gets a folder of its own.
    const QString folder = dir.path() + "/recovered/";
    for (auto _ : state) {
        state.PauseTiming();
        QDir().mkpath(folder);
        QFile description(folder + "project.xml");
        description.open(QIODevice::WriteOnly);
        description.write(xml);
        description.close();
        TRProject opened;
        opened.TempFolder = NewProjectTempFolder();
        state.ResumeTiming();
        benchmark::DoNotOptimize(opened.OpenFromFile(folder));
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * count * element.size());
}
BENCHMARK(BM_OpenElementsOfManyAttributes)
    ->Args({64, 1})
    ->Args({256, 1})
    ->Args({256, 4})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

// Registered size by size, so that one project is built and held at a time.
int main(int argc, char** argv) {
    for (int objects : {1000, 10000, 100000, KeyframeProject}) {
        const std::string size = objects == KeyframeProject
                                     ? std::to_string(ManyKeyframes) + "_keyframes"
                                     : std::to_string(objects) + "_objects";
        using Bench = void (*)(benchmark::State&, int);
        const std::pair<const char*, Bench> benches[] = {{"BM_BareXmlParse/", BM_BareXmlParse},
                                                         {"BM_OpenProject/", BM_OpenProject},
                                                         {"BM_SaveProject/", BM_SaveProject}};
        for (const auto& [name, function] : benches)
            benchmark::RegisterBenchmark((std::string(name) + size).c_str(), function, objects)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(objects >= 100000 ? 2 : 5);
        if (objects != KeyframeProject)
            benchmark::RegisterBenchmark(("BM_OpenAgainstBareParse/" + size).c_str(),
                                         BM_OpenAgainstBareParse, objects)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
