/*
 * Makes animated WebP files with ffmpeg and plays them with libwebp, as a peer for benchmarks. The
 * first request for a file encodes every combination of frame count and alpha, and later requests
 * only look up the path. Playback hashes a few chosen frames and keeps the last picture, so that
 * the output can be compared with another decoder's.
 */
#include "bench/support/WebPPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <webp/demux.h>

namespace {

// ffmpeg's lavfi source of the moving test pictures: opaque, or with the moving pattern of a
// second test source as their alpha.
QString ffmpegSource(bool seeThrough) {
    const QString size = QStringLiteral("s=%1x%2:r=%3")
                             .arg(FfmpegWebPWidth)
                             .arg(FfmpegWebPHeight)
                             .arg(FfmpegFramePS);
    // The second source is turned grey and becomes the first one's alpha. Both take the same size
    // and rate, as merging needs pictures of equal size.
    return seeThrough ? QStringLiteral("testsrc2=%1[c];testsrc=%1,format=gray[a];[c][a]alphamerge")
                            .arg(size)
                      : QStringLiteral("testsrc2=%1").arg(size);
}

QStringList ffmpegWebPArguments(int frames, bool seeThrough, const QString& path) {
    QStringList arguments{"-v",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          ffmpegSource(seeThrough),
                          "-frames:v",
                          QString::number(frames),
                          "-c:v",
                          "libwebp_anim"};
    if (seeThrough)
        arguments << "-pix_fmt"
                  << "yuva420p";
    return arguments << "-loop"
                     << "0" << path;
}

} // namespace

QString FfmpegWebP(const QString& folder, int frames, bool seeThrough) {
    // Built once, on the first call, so the folder of that call is the one used from then on.
    static const std::map<std::pair<int, bool>, QString> made = [&folder] {
        std::map<std::pair<int, bool>, QString> paths;
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const int count : FfmpegFrames)
            for (const bool alpha : {false, true}) {
                const QString path = QDir(folder).filePath(
                    QStringLiteral("ffmpeg-%1-%2.webp").arg(count).arg(alpha));
                // A QProcess can be neither copied nor moved, so the vector holds pointers.
                // Nothing waits here, which lets the encoders run side by side.
                runs.push_back(std::make_unique<QProcess>());
                runs.back()->setProcessChannelMode(QProcess::ForwardedChannels);
                runs.back()->start("ffmpeg", ffmpegWebPArguments(count, alpha, path));
                paths[{count, alpha}] = path;
            }
        // The map goes through its keys in sorted order and the runs in starting order. They pair
        // up only while FfmpegFrames is ascending without duplicates and false comes before true.
        auto run = runs.begin();
        for (auto& [kind, path] : paths) {
            QProcess& process = **run++;
            // A failed encoder leaves an empty path, which callers get in place of a file name.
            if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
                process.exitCode() != 0)
                path.clear();
        }
        return paths;
    }();
    // Throws std::out_of_range for a frame count that is not in FfmpegFrames.
    return made.at({frames, seeThrough});
}

void OverFfmpegWebPs(benchmark::internal::Benchmark* row) {
    row->ArgsProduct({{FfmpegFrames[0], FfmpegFrames[1]}, {0, 1}})
        ->ArgNames({"frames", "alpha"})
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
}

bool Played::IsChecked(int index, int frames) {
    // For 30 frames these are 0, 10, 20 and 29.
    return index == 0 || index == frames / 3 || index == 2 * frames / 3 || index == frames - 1;
}

void Played::Check(int index, int frames, const uint8_t* picture, size_t bytes) {
    if (IsChecked(index, frames))
        Hashes.push_back(std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(picture), bytes)));
}

bool PlayWithLibwebp(const QString& file, int frames, Played& played) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    played.Hashes.clear();
    const QByteArray bytes = in.readAll();
    // This only points at the file's bytes, so they must outlive the decoder; being declared
    // earlier, they are destroyed after it.
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // BGRA with the colours premultiplied by alpha, so hashes match only pictures in that same
    // form.
    options.color_mode = MODE_bgrA;
    options.use_threads = 1;
    const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
        WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    WebPAnimInfo info{};
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info))
        return false;
    const size_t canvasBytes = size_t(info.canvas_width) * info.canvas_height * 4;
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    int decoded = 0;
    // The canvas belongs to the decoder and the next call may overwrite it, so each frame is
    // hashed at once.
    while (WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
        played.Check(decoded++, frames, canvas, canvasBytes);
    // A file that breaks off early or holds extra frames is a failure.
    if (decoded != frames)
        return false;
    benchmark::DoNotOptimize(canvas);
    // Copied because the canvas goes away with the decoder on return.
    played.Last.assign(canvas, canvas + canvasBytes);
    return true;
}
