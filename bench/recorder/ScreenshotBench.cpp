// Writing one 1920 x 1080 screenshot in each screenshot format (argument: the format number),
// beside the ffmpeg command line writing the same picture from raw pixels. A shot is taken on
// the UI thread while the user waits, so each must stay well below a second.
#include "bench/support/OffscreenMain.h"
#include "recorder/URScreenCapture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Width = 1920, Height = 1080;

// Something like a desktop: flat panels, a gradient and fine detail.
const QImage& Desktop() {
    static const QImage image = [] {
        QImage d(Width, Height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < Height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(d.scanLine(y));
            for (int x = 0; x < Width; ++x)
                row[x] = y < 40             ? qRgb(43, 45, 49)
                         : x < 300          ? qRgb(240, 240, 240)
                         : (x ^ y) % 7 == 0 ? qRgb(20, 20, 20)
                                            : qRgb(x / 8, y / 5, 180);
        }
        return d;
    }();
    return image;
}

void BM_Screenshot(benchmark::State& state) {
    QTemporaryDir dir;
    TSettingsRecord s{};
    SetDefaultSettings(s);
    s.ScreenshotSound = 0;
    s.ScreenshotFormat = int(state.range(0));
    AddImagesFolder(s, dir.path());
    if (!ScreenshotFormatAvailable(s.ScreenshotFormat)) {
        state.SkipWithError("this machine cannot write the format");
        return;
    }
    int shot = 0;
    for (auto _ : state) {
        TRScreenCapture capture(s);
        capture.SetParams(QRect(0, 0, Width, Height), false);
        capture.Capture(QString::number(shot++), Desktop());
        benchmark::DoNotOptimize(capture.FileName);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Screenshot)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ffmpeg command line writing the same picture from raw BGRA (it cannot write HEIF).
void BM_ScreenshotFfmpegCli(benchmark::State& state) {
    static const char* const Extensions[] = {"bmp", "png", "gif", "jpg", "tif", "", "webp"};
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString extension = Extensions[state.range(0)];
    if (ffmpeg.isEmpty() || extension.isEmpty()) {
        state.SkipWithError("the ffmpeg command line cannot write this format here");
        return;
    }
    QTemporaryDir dir;
    const QString raw = dir.filePath("desktop.bgra");
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(Desktop().constBits()), Desktop().sizeInBytes()) !=
            Desktop().sizeInBytes()) {
        state.SkipWithError("cannot write the raw picture");
        return;
    }
    file.close();
    for (auto _ : state) {
        QProcess process;
        process.start(ffmpeg,
                      {"-v", "quiet", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1920x1080",
                       "-i", raw, "-frames:v", "1", dir.filePath("shot." + extension)});
        process.waitForFinished(-1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenshotFfmpegCli)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
