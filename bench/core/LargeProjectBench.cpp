// Saving and opening projects of 10,000 and 100,000 objects (1,000,000 with
// TAVRIN_BENCH_MILLION=1: 3 GB of description and about 8 GB of memory), each beside the same
// work done bare:
//  - BM_WriteDescription writes project.xml as every save and recovery copy does;
//    BM_BareXmlWrite writes the same elements and attributes, taken from that file as
//    ready-made texts, with QXmlStreamWriter into a file of its own. Goal: within 3x.
//  - BM_OpenDescription opens the description from the project's folder (no package to
//    unpack); BM_BareXmlParse reads every token and attribute of the same file with
//    QXmlStreamReader. Goal: within 3x.
//  - "held_KB_per_object" is what the opened project, never painted, keeps resident per
//    object (goal: at most 2 KB); "peak_MB" how far the run raised the resident high-water mark.
//  - BM_FirstUndoAfterOpen moves the middle object of a project just opened and undoes it, as
//    the user's first edit and first undo do: the UI thread waits that long for each
//    ("edit_ms", "undo_ms"). Goal: each under 20 ms at every size.
//  - BM_PlayHeadMove moves the play head of the project, which every object follows
//    ("us_per_object" of one move); BM_AddAfterPlayHeadMove adds a shape where the play head was
//    just moved, with its undo record, as a user placing one shape after another does
//    ("ms_per_add").
// The objects are of types 2 to 15 in turn, two seconds long, a new one each second on each
// of 50 tracks, so that 100 overlap at any time; none has media. The ratio counters compare with
// the bare run of the same size, which is registered first.
#include "../support/QuietModel.h"
#include "../support/ResidentMemory.h"
#include "../support/Stopwatch.h"
#include "core/URProject.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Tracks = 50;

void Register() {
    static const bool done = [] {
        SetDefaultSettings(SettingsRecord);
        QuietModelServices();
        RegisterEngineKinds();
        RegisterDrawableKinds();
        // No recording to recover: opening a folder reads its description alone.
        RecordedTracksLoader = nullptr;
        return true;
    }();
    (void)done;
}

// One token of the description as the bare writer writes it: an element's start with its
// attributes, its text, or its end.
struct XmlToken {
    QXmlStreamReader::TokenType Type;
    QString Name;
    std::vector<std::pair<QString, QString>> Attributes;
};
using XmlTokens = std::vector<XmlToken>;

// The tokens of the file's head (up to the "Objects" start) and of its first object of each
// type, read once from the description the program wrote.
struct DescriptionTokens {
    XmlTokens Head;
    std::map<int, XmlTokens> ObjectOfType;
};

DescriptionTokens ReadTokens(const QString& file) {
    QFile input(file);
    input.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&input);
    DescriptionTokens tokens;
    XmlTokens* target = &tokens.Head;
    XmlTokens current;
    int depth = 0;
    while (!reader.atEnd()) {
        const auto type = reader.readNext();
        XmlToken token{type, {}, {}};
        if (type == QXmlStreamReader::StartElement) {
            ++depth;
            token.Name = reader.name().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                token.Attributes.emplace_back(a.name().toString(), a.value().toString());
            if (depth == 3) {
                const int kind = reader.attributes().value(QLatin1String("Type")).toInt();
                target = tokens.ObjectOfType.contains(kind) ? nullptr : &tokens.ObjectOfType[kind];
            }
        } else if (type == QXmlStreamReader::EndElement) {
            --depth;
        } else if (type == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            token.Name = reader.text().toString();
        } else {
            continue;
        }
        if (target)
            target->push_back(std::move(token));
        if (type == QXmlStreamReader::StartElement && depth == 2 &&
            token.Name == QLatin1String("Objects"))
            target = nullptr;
        if (type == QXmlStreamReader::EndElement && depth == 2)
            target = nullptr;
    }
    return tokens;
}

struct LargeProject {
    explicit LargeProject(int objects) : Objects(objects) {
        Register();
        TempRoot = dir.path() + "/QMBTemp/";
        Project = std::make_unique<TRProject>();
        TRProject& project = *Project;
        project.TempFolder = NewProjectTempFolder();
        for (int i = 0; i < objects; ++i) {
            // Each object overlaps the next one on its track and the 49 others around it.
            const std::int32_t start = (i / Tracks) * 1000;
            // Made outside the project, which would look for a free id and track among all
            // the objects made before: the id and track are set here.
            const int kinds = otEnd - otShape;
            auto object = CreateObjectOfType(nullptr, otShape + i % kinds);
            object->SetObjectId(i / kinds + 1);
            object->SetTimeStartField(start);
            object->SetTimeEnd(start + 2000);
            object->SetTrack(i % Tracks);
            project.AddObject(std::move(object));
        }
        Description = project.TempFolder + "project.xml";
        Folder = dir.path() + "/saved/";
        QDir().mkpath(Folder);
        if (!project.AutoSave() || !QFile::rename(Description, Folder + "project.xml"))
            throw std::runtime_error("cannot write the bench project");
        Description = Folder + "project.xml";
        Tokens = ReadTokens(Description);
        Bytes = QFileInfo(Description).size();
    }

    int Objects;
    QTemporaryDir dir;
    // The project as built, which the save benches write again.
    std::unique_ptr<TRProject> Project;
    QString Folder;
    QString Description;
    qint64 Bytes = 0;
    DescriptionTokens Tokens;
};

// One size in memory at a time.
LargeProject& Fixture(int objects) {
    static std::unique_ptr<LargeProject> fixture;
    if (!fixture || fixture->Objects != objects) {
        fixture.reset();
        fixture = std::make_unique<LargeProject>(objects);
    }
    return *fixture;
}

// The seconds of the bare run of each size and side ("parse", "write").
std::map<std::pair<int, std::string>, double>& BareSeconds() {
    static std::map<std::pair<int, std::string>, double> seconds;
    return seconds;
}

void Report(benchmark::State& state, const LargeProject& f, double residentBefore, double seconds,
            const char* bareSide) {
    const double perIteration =
        seconds / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["peak_MB"] = StatusMB("VmHWM:") - residentBefore;
    state.counters["xml_MB"] = double(f.Bytes) / (1 << 20);
    state.counters["us_per_object"] = perIteration * 1e6 / f.Objects;
    auto& bare = BareSeconds();
    if (!bareSide)
        return;
    if (const auto found = bare.find({f.Objects, bareSide}); found != bare.end())
        state.counters["x_bare"] = perIteration / found->second;
}

void WriteTokens(QXmlStreamWriter& writer, const XmlTokens& tokens) {
    for (const XmlToken& token : tokens) {
        switch (token.Type) {
        case QXmlStreamReader::StartElement:
            writer.writeStartElement(token.Name);
            for (const auto& [name, value] : token.Attributes)
                writer.writeAttribute(name, value);
            break;
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        default:
            writer.writeCharacters(token.Name);
            break;
        }
    }
}

// The saved project opened from a new folder below the temporary root that holds a hard link
// to its description, as a recovery open reads it: no package to unpack. The folder goes with
// the project.
std::unique_ptr<TRProject> OpenSaved(const LargeProject& f, QString& error) {
    const QString folder = NewProjectTempFolder();
    ReleaseTempFolder(folder);
    auto opened = std::make_unique<TRProject>();
    if (::link(QFile::encodeName(f.Description).constData(),
               QFile::encodeName(folder + "project.xml").constData()) != 0)
        error = QStringLiteral("cannot link the description");
    else
        error = opened->OpenFromFile(folder);
    return opened;
}

void BM_BareXmlWrite(benchmark::State& state, int objects) {
    LargeProject& f = Fixture(objects);
    const double resident = ResetPeakMemory();
    const QString file = f.dir.path() + "/bare.xml";
    double seconds = 0;
    for (auto _ : state) {
        const Stopwatch watch;
        QSaveFile out(file);
        out.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&out);
        writer.setAutoFormatting(true);
        writer.setAutoFormattingIndent(2);
        writer.writeStartDocument();
        WriteTokens(writer, f.Tokens.Head);
        const int kinds = otEnd - otShape;
        for (int i = 0; i < objects; ++i)
            WriteTokens(writer, f.Tokens.ObjectOfType[otShape + i % kinds]);
        writer.writeEndDocument();
        if (!out.commit())
            state.SkipWithError("bare write failed");
        seconds += watch.seconds();
    }
    BareSeconds()[{objects, "write"}] = seconds / double(state.iterations());
    Report(state, f, resident, seconds, nullptr);
    QFile::remove(file);
}

void BM_WriteDescription(benchmark::State& state, int objects) {
    LargeProject& f = Fixture(objects);
    const double resident = ResetPeakMemory();
    double seconds = 0;
    for (auto _ : state) {
        const Stopwatch watch;
        if (!f.Project->AutoSave())
            state.SkipWithError("save failed");
        seconds += watch.seconds();
    }
    Report(state, f, resident, seconds, "write");
}

void BM_BareXmlParse(benchmark::State& state, int objects) {
    LargeProject& f = Fixture(objects);
    const double resident = ResetPeakMemory();
    double seconds = 0;
    for (auto _ : state) {
        const Stopwatch watch;
        QFile input(f.Description);
        input.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(&input);
        qint64 values = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                values += attribute.value().size();
        }
        benchmark::DoNotOptimize(values);
        if (reader.hasError())
            state.SkipWithError("bare parse failed");
        seconds += watch.seconds();
    }
    BareSeconds()[{objects, "parse"}] = seconds / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * f.Bytes);
    Report(state, f, resident, seconds, nullptr);
}

void BM_OpenDescription(benchmark::State& state, int objects) {
    LargeProject& f = Fixture(objects);
    const double resident = ResetPeakMemory();
    double seconds = 0;
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = ResetPeakMemory();
        state.ResumeTiming();
        const Stopwatch watch;
        QString error;
        std::unique_ptr<TRProject> opened = OpenSaved(f, error);
        seconds += watch.seconds();
        state.PauseTiming();
        if (!error.isEmpty())
            state.SkipWithError(qPrintable(error));
        malloc_trim(0);
        held = std::max(held, (StatusMB("VmRSS:") - before) * 1024 / objects);
        opened.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.Bytes);
    Report(state, f, resident, seconds, "parse");
    state.counters["held_KB_per_object"] = held;
}

void BM_FirstUndoAfterOpen(benchmark::State& state, int objects) {
    LargeProject& f = Fixture(objects);
    const double resident = ResetPeakMemory();
    double seconds = 0;
    double editSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString error;
        std::unique_ptr<TRProject> opened = OpenSaved(f, error);
        if (!error.isEmpty() || opened->Objects().empty()) {
            state.SkipWithError(error.isEmpty() ? "no objects" : qPrintable(error));
            break;
        }
        TRObject* middle = opened->Objects()[opened->Objects().size() / 2].get();
        state.ResumeTiming();
        const Stopwatch watch;
        middle->SetTimeStartField(middle->TimeStart() + 1000);
        opened->History_AddModify(middle, undohtObject, undoIncrement);
        const double edited = watch.seconds();
        const bool undone = opened->History_Undo();
        seconds += watch.seconds();
        editSeconds += edited;
        state.PauseTiming();
        if (!undone)
            state.SkipWithError("the undo failed");
        opened.reset();
        state.ResumeTiming();
    }
    Report(state, f, resident, seconds, nullptr);
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["edit_ms"] = editSeconds * 1000 / runs;
    state.counters["undo_ms"] = (seconds - editSeconds) * 1000 / runs;
}

// How often the system took this thread off its core for another before its time was up.
long InvoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// The moves' times are wall-clock times: "preempted_per_move" tells how often another
// process held the core meanwhile, whose time the figure then includes (a machine busy
// elsewhere makes a move look several times longer than the same work on a free core).
void ReportPreemption(benchmark::State& state, long switchesBefore) {
    state.counters["preempted_per_move"] =
        double(InvoluntarySwitches() - switchesBefore) /
        double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The play head moved a step of a frame at a time across the project.
void BM_PlayHeadMove(benchmark::State& state, int objects) {
    LargeProject& f = Fixture(objects);
    TRProject& project = *f.Project;
    const std::int32_t end = (objects / Tracks) * 1000 + 2000;
    std::int32_t time = 0;
    double seconds = 0;
    const long switches = InvoluntarySwitches();
    for (auto _ : state) {
        const Stopwatch watch;
        time = (time + 40) % end;
        project.SetTimePosition(time);
        seconds += watch.seconds();
    }
    ReportPreemption(state, switches);
    // Every object follows the play head.
    for (const auto& object : project.Objects())
        if (object->TimePosition() != time) {
            state.SkipWithError("an object did not follow the play head");
            break;
        }
    Report(state, f, 0, seconds, nullptr);
}

// A shape added at the play head after each move, recorded for undo; the shapes added are
// taken away again after the run.
void BM_AddAfterPlayHeadMove(benchmark::State& state, int objects) {
    LargeProject& f = Fixture(objects);
    TRProject& project = *f.Project;
    project.History_Init();
    std::int32_t time = 0;
    std::vector<TRObject*> added;
    double seconds = 0;
    const long switches = InvoluntarySwitches();
    for (auto _ : state) {
        const Stopwatch watch;
        time += 40;
        project.SetTimePosition(time);
        TRObject* shape = project.AddObject(CreateObjectOfType(&project, otShape));
        shape->SetTimeStartField(time);
        shape->SetTimeEnd(time + 2000);
        project.History_AddInsertDelete(shape, undoInsert, undoIncrement);
        seconds += watch.seconds();
        added.push_back(shape);
    }
    ReportPreemption(state, switches);
    if (added.empty() || project.Objects().size() != std::size_t(objects) + added.size() ||
        added.back()->TimeStart() != time)
        state.SkipWithError("the shapes were not added at the play head");
    Report(state, f, 0, seconds, nullptr);
    state.counters["ms_per_add"] =
        seconds * 1000 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    for (TRObject* shape : added)
        project.DeleteObject(shape);
    project.History_ClearList();
}

} // namespace

// Registered size by size, bare runs first, so that one project is built and held at a time
// and each ratio has its bare run.
int main(int argc, char** argv) {
    std::vector<int> sizes{10000, 100000};
    if (qEnvironmentVariableIntValue("TAVRIN_BENCH_MILLION") == 1)
        sizes.push_back(1000000);
    using Bench = void (*)(benchmark::State&, int);
    const std::pair<const char*, Bench> benches[] = {
        {"BM_BareXmlParse/", BM_BareXmlParse},
        {"BM_OpenDescription/", BM_OpenDescription},
        {"BM_BareXmlWrite/", BM_BareXmlWrite},
        {"BM_WriteDescription/", BM_WriteDescription},
        {"BM_FirstUndoAfterOpen/", BM_FirstUndoAfterOpen}};
    const std::pair<const char*, Bench> repeated[] = {
        {"BM_PlayHeadMove/", BM_PlayHeadMove},
        {"BM_AddAfterPlayHeadMove/", BM_AddAfterPlayHeadMove}};
    for (const int objects : sizes) {
        for (const auto& [name, function] : benches)
            benchmark::RegisterBenchmark((std::string(name) + std::to_string(objects)).c_str(),
                                         function, objects)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(objects >= 1000000 ? 1 : 3);
        for (const auto& [name, function] : repeated)
            benchmark::RegisterBenchmark((std::string(name) + std::to_string(objects)).c_str(),
                                         function, objects)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime()
                ->Iterations(200);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
