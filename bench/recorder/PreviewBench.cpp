// The webcam preview's picture for a 1280 x 720 camera at full size: circle mask, border,
// chroma key over a blurred 1920 x 1080 background (a picture, which is blurred once, and a
// video, whose every frame is decoded and blurred), beside the ffmpeg command line doing the
// same per frame (chromakey, gblur, scale, overlay, a ring and the circle's alpha) on the same
// pixels. The preview repaints on every camera frame: a frame must take well under 33 ms, the
// goal is 10 ms and not slower than ffmpeg.
#include "bench/support/FfmpegRawRun.h"
#include "bench/support/OffscreenMain.h"
#include "media/UMFEncoderH264.h"
#include "recorder/URPreviewPicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int CameraW = 1280, CameraH = 720, BackW = 1920, BackH = 1080;
constexpr int Blur = 10, Border = 4, TolerancePercent = 20;
constexpr int FfmpegFrames = 30;

// A green screen with a person-like shape in front and some sensor noise on the green.
const QImage& CameraFrame() {
    static const QImage image = [] {
        QImage frame(CameraW, CameraH, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < CameraH; ++y) {
            auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < CameraW; ++x) {
                const int dx = x - CameraW / 2, dy = y - CameraH / 3;
                const bool head = dx * dx + dy * dy < 120 * 120;
                const bool body = y > CameraH / 2 && std::abs(dx) < 260 - (CameraH - y) / 3;
                const int noise = (x * 7 + y * 13) % 9;
                row[x] = head || body ? qRgb(200, 150 + noise, 120)
                                      : qRgb(noise, 250 + noise / 2, noise);
            }
        }
        return frame;
    }();
    return image;
}

// A picture with detail for the blur to smear: a gradient with stripes.
QImage BackgroundPicture(int shift = 0) {
    QImage back(BackW, BackH, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < BackH; ++y) {
        auto* row = reinterpret_cast<QRgb*>(back.scanLine(y));
        for (int x = 0; x < BackW; ++x)
            row[x] = ((x + shift) / 40 + y / 40) % 2 ? qRgb(x / 8, y / 5, 160)
                                                     : qRgb(230, 200, (x + y) / 12);
    }
    return back;
}

TRPreviewScene Scene(const QString& backFile) {
    TRPreviewScene scene;
    scene.VideoMode = true;
    scene.ScreenRecorded = true;
    TRCameraOverlayValues& look = scene.Look;
    look.Scale = 9;
    look.Mask = 3; // circle
    look.BorderWidth = Border;
    look.BorderColor = 0xFFFFFF;
    look.Chroma = true;
    look.ChromaColor = 0x00FF00;
    look.ChromaTolerance = TolerancePercent;
    look.Back = true;
    look.BackFile = backFile;
    look.BackBlur = Blur;
    return scene;
}

void ReportFrames(benchmark::State& state, int framesPerIteration = 1) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * framesPerIteration,
                                               benchmark::Counter::kIsRate);
}

void ComposeFrames(benchmark::State& state, const QString& backFile) {
    TRPreviewPicture picture;
    const TRPreviewScene scene = Scene(backFile);
    for (auto _ : state)
        benchmark::DoNotOptimize(picture.Compose(CameraFrame(), {CameraW, CameraH}, scene).bits());
    ReportFrames(state);
}

void BM_Preview_StillBackground(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath("back.png");
    if (!BackgroundPicture().save(file)) {
        state.SkipWithError("cannot write the background");
        return;
    }
    ComposeFrames(state, file);
}
BENCHMARK(BM_Preview_StillBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Preview_VideoBackground(benchmark::State& state) {
    QTemporaryDir dir;
    TMFEncoderH264Ex encoder;
    encoder.SetParams(BackW, BackH, 30, 80, false, 44100, 16000, dir.filePath("back"));
    if (encoder.StartEncode() != MF_S_OK) {
        state.SkipWithError("cannot encode the background video");
        return;
    }
    for (int frame = 0; frame < 30; ++frame)
        encoder.AddVideoFrame(BackgroundPicture(frame * 8).constBits());
    encoder.StopEncode();
    ComposeFrames(state, encoder.FileName());
}
BENCHMARK(BM_Preview_VideoBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

// The circle's outside transparent, a white ring inside its edge: what ffmpeg lays over the
// keyed camera last.
QImage RingAndMask() {
    QImage ring(CameraW, CameraH, QImage::Format_ARGB32_Premultiplied);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((CameraW - CameraH) / 2.0, 0, CameraH, CameraH);
    painter.setPen(QPen(Qt::white, 2 * Border));
    painter.drawEllipse(circle);
    return ring;
}

QImage CircleAlpha() {
    QImage mask(CameraW, CameraH, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::black);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF((CameraW - CameraH) / 2.0, 0, CameraH, CameraH));
    return mask;
}

// ffmpeg per frame: key the camera, blur and scale the background, lay the camera over it, the
// ring over that, and take the circle as alpha.
void BM_Preview_FfmpegChromakeyBlurOverlay(benchmark::State& state) {
    const QString graph = QString("[1:v]gblur=sigma=%1,scale=%2:%3[bg];"
                                  "[0:v]chromakey=0x00FF00:%4[fg];"
                                  "[bg][fg]overlay=shortest=1[keyed];"
                                  "[keyed][2:v]overlay=shortest=1[ringed];"
                                  "[3:v]format=gray[alpha];"
                                  "[ringed][alpha]alphamerge")
                              .arg(Blur)
                              .arg(CameraW)
                              .arg(CameraH)
                              .arg(TolerancePercent / 100.0);
    if (RunFfmpegOnRawInputs(state,
                             {CameraFrame(), BackgroundPicture(), RingAndMask(), CircleAlpha()},
                             {"-filter_complex", graph}, FfmpegFrames))
        ReportFrames(state, FfmpegFrames);
}
BENCHMARK(BM_Preview_FfmpegChromakeyBlurOverlay)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
