// 200 outlined letters drawn by the letter-by-letter text renderer: still, and all at once
// half-way through "Reveal" with the circle (each letter cut by its own circle before it is
// filled and outlined). The goal is 30 animated frames per second.
#include "bench/support/OffscreenMain.h"
#include "bench/support/PixelCheck.h"
#include "graphics/URCustomText.h"
#include "objects/URPropTextAnimation.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Text.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace platform::render;

namespace {

constexpr float kWidth = 1280, kHeight = 720, kSize = 32;
constexpr int kLetters = 200;

QString Letters() {
    QString text;
    while (text.size() < kLetters)
        text += QStringLiteral("Animated captions reveal their letters one by one. ");
    text.truncate(kLetters);
    return text;
}

// One frame as the object text draws it: the outline pass, then the fill pass.
void DrawFrames(benchmark::State& state, const TRTextAnimator* animation) {
    auto context = DeviceContext::create(Factory::create());
    auto target = Bitmap::create({static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight)},
                                 {.options = BitmapOptions::Target});
    context->setTarget(target);
    const TextFormatPtr format =
        TextFormat::create({QStringLiteral("DejaVu Sans"), 700, FontStyle::Normal, kSize});
    const auto layout = TextLayoutBox::create(Letters(), format, kWidth, kHeight);
    const BrushPtr fill = SolidColorBrush::create({1, 1, 1, 1});
    const BrushPtr outline = SolidColorBrush::create({0, 0, 1, 1});
    for (auto _ : state) {
        TRCustomTextRenderer renderer;
        renderer.FillBrush = fill;
        renderer.PathRect = renderer.destRect = RectF::fromXYWH(0, 0, kWidth, kHeight);
        renderer.letter_height = kSize;
        renderer.propTextAnimation = animation;
        renderer.Current_Time = 500;
        context->beginDraw();
        context->clear({0, 0, 0, 0});
        renderer.OutlineSize = 2;
        renderer.OutlineBrush = outline;
        layout->draw(renderer, context.get(), {});
        renderer.ResetCounters();
        renderer.OutlineSize = 0;
        renderer.OutlineBrush.reset();
        layout->draw(renderer, context.get(), {});
        context->endDraw();
    }
    // The letters' white fill and their blue outline both landed.
    int filled = 0, outlined = 0;
    const QImage& frame = target->image();
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb pixel = frame.pixel(x, y);
            filled += qAlpha(pixel) == 255 && NearColour(pixel, qRgb(255, 255, 255)) ? 1 : 0;
            outlined += qAlpha(pixel) == 255 && NearColour(pixel, qRgb(0, 0, 255)) ? 1 : 0;
        }
    if (filled == 0 || outlined == 0)
        state.SkipWithError("the letters were not filled and outlined");
    state.counters["filled_px"] = filled;
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames/s");
}

void BM_StillText(benchmark::State& state) {
    DrawFrames(state, nullptr);
}

void BM_RevealCircle(benchmark::State& state) {
    TRPropTextAnimation reveal;
    reveal.SetChecked(true);
    reveal.FName = QStringLiteral("Reveal");
    reveal.FDirection = 6;
    reveal.FOutline = 1; // the cut letter's outline too
    reveal.FEase = 0;
    reveal.FInterval = 0; // every letter half-way at 500 ms
    reveal.FDuration = 1000;
    DrawFrames(state, &reveal);
}

} // namespace

BENCHMARK(BM_StillText)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevealCircle)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
