/*
 * Writes every picture to a raw file, builds one ffmpeg command with an input for each, and starts
 * that command afresh in every iteration. The files are written before the loop and stay until the
 * function returns, so their cost is not timed. The result is set as manual time, which counts
 * only for benchmarks registered with UseManualTime.
 */
#include "FfmpegRawRun.h"

#include "Stopwatch.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

bool WriteRaw(const QImage& picture, const QString& path) {
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()) ==
               picture.sizeInBytes();
}

} // namespace

bool RunFfmpegOnRawFrames(benchmark::State& state, const QImage& picture,
                          const QStringList& filterArgs, int frames) {
    return RunFfmpegOnRawInputs(state, {picture}, filterArgs, frames);
}

bool RunFfmpegOnRawInputs(benchmark::State& state, const std::vector<QImage>& pictures,
                          const QStringList& filterArgs, int frames) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        state.SkipWithError("ffmpeg not found");
        return false;
    }
    QTemporaryDir dir;
    QStringList args{"-v", "error"};
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QImage& picture = pictures[i];
        const QString raw = dir.filePath(QString("frame%1.bgra").arg(i));
        if (!WriteRaw(picture, raw)) {
            state.SkipWithError("cannot write the raw frame");
            return false;
        }
        // Raw files have no header, so format and size must stand before each -i. The order of the
        // inputs makes picture i the graph's [i:v].
        args +=
            QStringList{"-f",           "rawvideo",
                        "-pix_fmt",     "bgra",
                        "-s",           QString("%1x%2").arg(picture.width()).arg(picture.height()),
                        "-stream_loop", QString::number(frames - 1),
                        "-i",           raw};
    }
    // Placed after all the inputs, these options apply to the output, which the null format
    // discards.
    args += filterArgs + QStringList{"-f", "null", "-"};
    for (auto _ : state) {
        const Stopwatch watch;
        QProcess process;
        process.start(ffmpeg, args);
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return false;
        }
        // Includes starting the process.
        state.SetIterationTime(watch.seconds());
    }
    return true;
}
