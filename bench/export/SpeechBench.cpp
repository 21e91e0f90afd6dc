// Synthesis speed of the system voices in seconds of speech made per second: the program's
// conversion into its 44.1 kHz stereo WAV file beside the espeak-ng command line writing its own
// WAV file of the same text (a whole process each time, as a user would run it).
#include "export/UTTSSapi.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString Text = QStringLiteral(
    "Welcome to the product tour. In the next few minutes we will record the screen, trim the "
    "recording on the timeline, add a caption with its own speech and export the result as a "
    "video that plays everywhere. Let us begin with the recorder tool bar.");

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Seconds of sound in a 16-bit PCM WAV file of `bytesPerSecond`.
double SecondsOf(const QString& wav, double bytesPerSecond) {
    return double(QFileInfo(wav).size() - 44) / bytesPerSecond;
}

void report(benchmark::State& state, double speechSeconds, double elapsed) {
    state.counters["speech s/s"] = benchmark::Counter(speechSeconds / elapsed);
}

void BM_ProgramConversion(benchmark::State& state) {
    const QString target = folder().filePath("program.wav");
    double elapsed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!ConvertSAPI(target, {Text, {}, 0, 100}, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        elapsed += double(timer.nsecsElapsed()) / 1e9;
    }
    report(state, SecondsOf(target, 176400) * double(state.iterations()), elapsed);
}
BENCHMARK(BM_ProgramConversion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EspeakCommandLine(benchmark::State& state) {
    const QString tool = QStandardPaths::findExecutable("espeak-ng");
    if (tool.isEmpty()) {
        state.SkipWithError("espeak-ng command line not installed");
        return;
    }
    const QString target = folder().filePath("cli.wav");
    double elapsed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (QProcess::execute(tool, {"-w", target, Text}) != 0) {
            state.SkipWithError("espeak-ng failed");
            return;
        }
        elapsed += double(timer.nsecsElapsed()) / 1e9;
    }
    // The command line writes 22,050 Hz mono.
    report(state, SecondsOf(target, 44100) * double(state.iterations()), elapsed);
}
BENCHMARK(BM_EspeakCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
