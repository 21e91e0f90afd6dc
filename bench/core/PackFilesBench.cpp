// Packing and unpacking a project package of media files, beside `cp` and `tar` doing the same
// job on the same files in the same run (the program's speed as a share of cp's is printed).
// The size is TAVRIN_BENCH_PACK_MB megabytes (1024 by default) spread over eight files.
//
// Every run starts alike: the sources and the package are in the page cache (written by the
// set-up, never dropped), the target is new (the last run's output is deleted and everything
// written back to the disk outside the timing, by a sync of the bench's own file system), and no
// one syncs inside it. The external tools are timed from their start, process creation included.
// Each benchmark times RunCount runs and compares medians.
#include "../support/QuietModel.h"
#include "bench/support/Stopwatch.h"
#include "core/UPackFiles.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int FileCount = 8;
constexpr int RunCount = 7;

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

// Starts the program the way a shell would (no helper process in between) and waits for it.
bool run(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> texts{program.toLocal8Bit()};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    return posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
           waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Clears what the last run wrote and writes the bench's file system back to the disk, untimed,
// so that each run writes a new target and none pays for the one before it. Only the file
// system the bench writes to is synced, not every disk of the machine.
void freshTarget(const QString& output, bool makeFolder) {
    QFile::remove(output);
    QDir(output).removeRecursively();
    if (makeFolder)
        QDir().mkpath(output);
    const int folder = ::open(QFile::encodeName(media().dir.path()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::syncfs(folder);
        ::close(folder);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `work` RunCount times, each into a fresh `output`; the median seconds (also shown
// beside the mean that the table prints).
double timedRuns(benchmark::State& state, const QString& output, bool makeFolder,
                 const std::function<bool()>& work) {
    std::vector<double> seconds;
    for (auto _ : state) {
        freshTarget(output, makeFolder);
        const Stopwatch timer;
        if (!work())
            state.SkipWithError("the work failed");
        seconds.push_back(timer.seconds());
        state.SetIterationTime(seconds.back());
    }
    freshTarget(output, false);
    state.SetBytesProcessed(state.iterations() * media().totalBytes);
    state.counters["median ms"] = median(seconds) * 1000;
    return median(seconds);
}

// Median seconds of the program's runs, for the comparison with cp.
double& packSeconds() {
    static double seconds = 0;
    return seconds;
}

double& extractSeconds() {
    static double seconds = 0;
    return seconds;
}

void BM_PackTo(benchmark::State& state) {
    const QString file = media().dir.path() + "/packed.qmb";
    packSeconds() = timedRuns(state, file, false, [&] { return media().pack(file); });
}

void BM_Extract(benchmark::State& state) {
    extractSeconds() = timedRuns(state, media().target(), false, [] {
        TPackFiles unpacker(nullptr);
        return unpacker.Extract(media().package(), media().target());
    });
}

// Reports the program's speed as a share of cp's: 1 is as fast as cp.
void BM_CpFiles(benchmark::State& state) {
    const double seconds = timedRuns(state, media().target(), true, [] {
        return run("cp", QStringList(media().files) << media().target());
    });
    if (packSeconds() > 0 && extractSeconds() > 0) {
        state.counters["pack speed / cp"] = seconds / packSeconds();
        state.counters["extract speed / cp"] = seconds / extractSeconds();
    }
}

void BM_TarCreate(benchmark::State& state) {
    const QString archive = media().dir.path() + "/packed.tar";
    timedRuns(state, archive, false, [&] {
        return run("tar", {"-cf", archive, "-C", media().source(), "."});
    });
}

void BM_TarExtract(benchmark::State& state) {
    const QString archive = media().dir.path() + "/unpack.tar";
    run("tar", {"-cf", archive, "-C", media().source(), "."});
    timedRuns(state, media().target(), true, [&] {
        return run("tar", {"-xf", archive, "-C", media().target()});
    });
    QFile::remove(archive);
}

} // namespace

BENCHMARK(BM_PackTo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(RunCount);
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(RunCount);
BENCHMARK(BM_CpFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(RunCount);
BENCHMARK(BM_TarCreate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(RunCount);
BENCHMARK(BM_TarExtract)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(RunCount);

BENCHMARK_MAIN();
