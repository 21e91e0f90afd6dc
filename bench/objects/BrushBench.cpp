// The fill group's brushes: building a brush (stop collection included), and filling a
// 1920 x 1080 picture with a four-stop linear gradient through the device context, beside
// QPainter filling the same picture with a QLinearGradient, in pictures per second.
#include "bench/support/PixelCheck.h"
#include "objects/URPropBackgroundFill.h"
#include "platform/render/Bitmap.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Factory.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace platform::render;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

DeviceContextPtr& Context() {
    static DeviceContextPtr context;
    return context;
}

// Four stops at 30 degrees, partly transparent.
void FourStops(TRPropBackgroundFill& fill) {
    fill.FBrushStyle = brsGradientLinear;
    fill.FRotation = 30;
    fill.FColors.BeginAddColors();
    fill.FColors.AddColor(0x2040C0, 0, 1);
    fill.FColors.AddColor(0x00FFFF, 0.3f, 0.8f);
    fill.FColors.AddColor(0xFF0080, 0.7f, 1);
    fill.FColors.AddColor(0x101010, 1, 0.5f);
    fill.FColors.EndAddColors();
}

// Whether the picture's middle, half-way along the gradient, lies half-way between the two
// middle stops: cyan at 0.8 and purple, (255, 255, 0) and (128, 0, 255) as red, green, blue
// (within what mixing them premultiplied or not makes of it), at least 0.9 opaque (each fill
// lies over the one before).
bool MiddleIsHalfWay(const QImage& picture) {
    const QColor middle = picture.pixelColor(kWidth / 2, kHeight / 2);
    return NearColour(middle.rgb(), qRgb(191, 127, 127), 16) && middle.alpha() >= 218;
}

void BM_Brush(benchmark::State& state) {
    TRPropBackgroundFill fill;
    FourStops(fill);
    BrushPtr brush;
    for (auto _ : state) {
        brush = fill.Brush(kWidth, kHeight, false);
        benchmark::DoNotOptimize(brush);
    }
    if (!brush)
        state.SkipWithError("no brush was built");
    state.counters["brushes"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GradientFill(benchmark::State& state) {
    TRPropBackgroundFill fill;
    FourStops(fill);
    const BitmapPtr target = Bitmap::create({kWidth, kHeight}, {.options = BitmapOptions::Target});
    DeviceContext& dc = *Context();
    dc.setTarget(target);
    for (auto _ : state) {
        dc.beginDraw();
        dc.fillRectangle(RectF::fromXYWH(0, 0, kWidth, kHeight),
                         *fill.Brush(kWidth, kHeight, false));
        dc.endDraw();
    }
    dc.setTarget(nullptr);
    if (!MiddleIsHalfWay(target->image()))
        state.SkipWithError("the gradient's middle is not half-way between its middle stops");
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same gradient with QPainter straight into a picture.
void BM_QPainterGradientFill(benchmark::State& state) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, kWidth, 0);
        gradient.setColorAt(0, QColor(0xC0, 0x40, 0x20));
        gradient.setColorAt(0.3, QColor(0xFF, 0xFF, 0x00, 204));
        gradient.setColorAt(0.7, QColor(0x80, 0x00, 0xFF));
        gradient.setColorAt(1, QColor(0x10, 0x10, 0x10, 128));
        QBrush brush(gradient);
        QTransform turn;
        turn.translate(kWidth / 2.0, kHeight / 2.0);
        turn.rotate(60);
        turn.translate(-kWidth / 2.0, -kHeight / 2.0);
        brush.setTransform(turn);
        painter.fillRect(image.rect(), brush);
    }
    if (!MiddleIsHalfWay(image))
        state.SkipWithError("the gradient's middle is not half-way between its middle stops");
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Brush);
BENCHMARK(BM_GradientFill)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterGradientFill)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    Context() = DeviceContext::create(Factory::create());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Context().reset();
}
