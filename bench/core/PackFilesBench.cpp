// Packing and unpacking a project package of media files, beside `cp` and `tar` doing the same
// job on the same files in the same run: the three alternate (ours, cp, tar, ours, ...) and each
// benchmark reports their median times, MB/s and our ratios to cp and tar. The size is
// TAVRIN_BENCH_PACK_MB megabytes (1024 by default) spread over eight files.
//
// Every run starts alike: the sources and the package are in the page cache (written by the
// set-up, never dropped), the target is new (the last run's output is written back to the disk
// and deleted outside the timing; only the files the bench wrote are synced, never the whole
// file system), and no one syncs inside it. The external tools are timed from their start,
// process creation included.
// Each side runs TAVRIN_BENCH_RUNS times (RunCount by default).
#include "../support/QuietModel.h"
#include "bench/support/Alternation.h"
#include "core/UPackFiles.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr int FileCount = 8;
constexpr int RunCount = 7;

// Writes the file at `path`, or every file under the folder at `path`, back to the disk: only
// what the bench wrote, never the rest of the file system or of the machine.
void syncToDisk(const QString& path) {
    QStringList files{path};
    for (QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    for (const QString& file : files) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }
}

struct MediaFiles {
    MediaFiles() {
        const qint64 megabytes = qEnvironmentVariableIntValue("TAVRIN_BENCH_PACK_MB");
        totalBytes = (megabytes > 0 ? megabytes : 1024) * 1024 * 1024;
        QDir().mkpath(source());
        QByteArray block(1 << 20, 0);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        for (int i = 0; i < FileCount; ++i) {
            QFile file(source() + QString("/m%1_Clip.mp4").arg(i));
            file.open(QIODevice::WriteOnly);
            for (qint64 written = 0; written < totalBytes / FileCount; written += block.size())
                file.write(block);
            files << file.fileName();
        }
        QuietModelServices();
        pack(package());
        syncToDisk(source());
        syncToDisk(package());
    }
    QString source() const { return dir.path() + "/src"; }
    QString package() const { return dir.path() + "/project.qmb"; }
    QString target() const { return dir.path() + "/out"; }
    bool pack(const QString& file) const {
        TPackFiles packer(nullptr);
        for (const QString& name : files)
            packer.AddFile(name);
        packer.ComputeFileSize();
        return packer.PackTo(file);
    }

    QTemporaryDir dir;
    QStringList files;
    qint64 totalBytes = 0;
};

MediaFiles& media() {
    static MediaFiles files;
    return files;
}

// Clears what the last run wrote, untimed, once its data is written back to the disk, so that
// each run writes a new target and none pays for the one before it.
void freshTarget(const QString& output, bool makeFolder) {
    syncToDisk(output);
    QFile::remove(output);
    QDir(output).removeRecursively();
    if (makeFolder)
        QDir().mkpath(output);
}

// One timed run of `work` in this process into a fresh `output`.
bool timedHere(const QString& output, bool makeFolder, const std::function<bool()>& work,
               Measure& measure) {
    freshTarget(output, makeFolder);
    return TimeInProcess(work, measure);
}

// One timed run of `program` into a fresh `output`.
bool timedProgram(const QString& output, bool makeFolder, const QString& program,
                  const QStringList& arguments, Measure& measure) {
    freshTarget(output, makeFolder);
    return TimeProgram(program, arguments, measure);
}

// cp copying the media files into a fresh folder: the plain copy both sides are held to.
Contestant CpContestant() {
    return {"cp", [](Measure& m) {
                return timedProgram(media().target(), true, "cp",
                                    QStringList(media().files) << media().target(), m);
            }};
}

// Packing beside cp copying the files into a folder and tar making an archive of them.
void BM_Pack(benchmark::State& state) {
    const QString file = media().dir.path() + "/packed.qmb";
    const QString archive = media().dir.path() + "/packed.tar";
    CompareAlternately(state,
                       {{"tavrin",
                         [&](Measure& m) {
                             return timedHere(
                                 file, false, [&] { return media().pack(file); }, m);
                         }},
                        CpContestant(),
                        {"tar",
                         [&](Measure& m) {
                             return timedProgram(archive, false, "tar",
                                                 {"-cf", archive, "-C", media().source(), "."}, m);
                         }}},
                       BenchRuns(RunCount), {double(media().totalBytes) / 1e6, "MB/s"});
    freshTarget(file, false);
    freshTarget(archive, false);
    freshTarget(media().target(), false);
}

// Extracting the package beside cp copying the files into a folder and tar extracting an
// archive of them.
void BM_Extract(benchmark::State& state) {
    const QString archive = media().dir.path() + "/unpack.tar";
    if (!RunProgram("tar", {"-cf", archive, "-C", media().source(), "."})) {
        state.SkipWithError("tar could not make the archive");
        return;
    }
    CompareAlternately(state,
                       {{"tavrin",
                         [](Measure& m) {
                             return timedHere(
                                 media().target(), false,
                                 [] {
                                     TPackFiles unpacker(nullptr);
                                     return unpacker.Extract(media().package(), media().target());
                                 },
                                 m);
                         }},
                        CpContestant(),
                        {"tar",
                         [&](Measure& m) {
                             return timedProgram(media().target(), true, "tar",
                                                 {"-xf", archive, "-C", media().target()}, m);
                         }}},
                       BenchRuns(RunCount), {double(media().totalBytes) / 1e6, "MB/s"});
    freshTarget(media().target(), false);
    QFile::remove(archive);
}

} // namespace

BENCHMARK(BM_Pack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Extract)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
