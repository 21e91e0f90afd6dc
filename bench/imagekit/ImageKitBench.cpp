// The image kit's device against the 2-D engine and a plain copy on full-HD frames: composing
// a bitmap into a target and reading a target back. Reported in megapixels per second.
#include "imagekit/IKTextures.h"
#include "platform/render/DeviceContext.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Width times height is an int product, 2,073,600, which fits easily; divided by 1e6 it gives
// 2.0736 megapixels a frame.
constexpr double kFrameMegapixels = kWidth * kHeight / 1e6;

// Alpha is 128 in each pixel and the colours are masked to 0..127, so no colour exceeds its alpha,
// as the premultiplied format requires. Pixel (100, 50) comes out as 0x80643256: red 100, green
// 50, blue 100 ^ 50 = 86.
QImage testPattern() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = 0x80000000u | std::uint32_t(x & 127) << 16 | std::uint32_t(y & 127) << 8 |
                     std::uint32_t((x ^ y) & 127);
    }
    return image;
}

// The pattern's pixel (100, 50) composed over black: its colours as they are, opaque.
constexpr std::uint8_t kComposedBlue = (100 ^ 50) & 127, kComposedGreen = 50, kComposedRed = 100;

// Whether the BGRA pixel at `bits` is the composed one, within a level of rounding.
bool IsComposedPixel(const std::uint8_t* bits) {
    // Bytes lie in the order blue, green, red, alpha. Source alpha 128 over opaque black adds up
    // to 255, so 254 leaves one level for rounding.
    return std::abs(bits[0] - kComposedBlue) <= 1 && std::abs(bits[1] - kComposedGreen) <= 1 &&
           std::abs(bits[2] - kComposedRed) <= 1 && bits[3] >= 254;
}

void reportMegapixels(benchmark::State& state) {
    // kIsRate divides the total by the elapsed time, which is wall-clock time because the
    // benchmarks are registered with UseRealTime.
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kFrameMegapixels,
                                                benchmark::Counter::kIsRate);
}

std::unique_ptr<TDXMapTexture> patternTexture() {
    const QImage pattern = testPattern();
    auto texture = std::make_unique<TDXMapTexture>(TIKTextureAttrs{taAntialias, taClampBorder},
                                                   kWidth, kHeight, pfBGRA);
    std::uint8_t* bits = nullptr;
    int pitch = 0;
    texture->Map(bits, pitch);
    // Rows are copied one at a time because the mapped texture's pitch may be larger than the
    // 7,680 bytes of a picture row.
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(bits + y * pitch, pattern.constScanLine(y), std::size_t(kWidth) * 4);
    texture->Unmap();
    return texture;
}

void BM_ComposeRect_Kit(benchmark::State& state) {
    // Filling the texture happens before the loop, so the upload is not part of the measured time.
    const auto source = patternTexture();
    TDXRenderTexture target({taAntialias, taClampBorder}, kWidth, kHeight, pfBGRA);
    TDXRenderHelper& render = target.Render();
    for (auto _ : state) {
        render.BeginRender();
        // The pattern is half transparent, so each frame has to start from black: without the
        // clear, red at (100, 50) would be 100 after one frame and about 150 after two, and the
        // check below would fail.
        render.Clear(IKBlackColor);
        render.ComposeRect({0, 0, kWidth, kHeight}, *source);
        render.EndRender();
    }
    // The buffer takes the whole texture; only the pixel is filled.
    std::vector<std::uint8_t> bits(std::size_t(kWidth) * kHeight * 4);
    // The rectangle is left, top, right, bottom, so it covers one pixel. That pixel lands at its
    // place in the full-frame layout, byte (50 * 1920 + 100) * 4 = 384,400.
    target.ReadPixels(bits.data(), {100, 50, 101, 51}, false);
    if (!IsComposedPixel(bits.data() + (std::size_t(50) * kWidth + 100) * 4))
        state.SkipWithError("the target does not hold the composed pattern");
    reportMegapixels(state);
}

void BM_ComposeRect_Engine(benchmark::State& state) {
    using namespace platform::render;
    const auto context = DeviceContext::create(Factory::create());
    const auto target = Bitmap::create({kWidth, kHeight},
                                       {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    const auto source = Bitmap::fromImage(testPattern());
    context->setTarget(target);
    for (auto _ : state) {
        context->beginDraw();
        context->clear({0, 0, 0, 1});
        context->drawBitmap(*source);
        context->endDraw();
    }
    // QRgb is a packed integer, so its channels are taken apart and put in BGRA order for the
    // check shared with the kit's benchmark.
    const QRgb pixel = target->image().pixel(100, 50);
    const std::uint8_t bgra[4] = {std::uint8_t(qBlue(pixel)), std::uint8_t(qGreen(pixel)),
                                  std::uint8_t(qRed(pixel)), std::uint8_t(qAlpha(pixel))};
    if (!IsComposedPixel(bgra))
        state.SkipWithError("the target does not hold the composed pattern");
    reportMegapixels(state);
}

void BM_ReadPixels_Kit(benchmark::State& state) {
    TDXRenderTexture target({}, kWidth, kHeight, pfBGRA);
    // Opaque black, so that the pixels read differ from the zeros the buffer starts with.
    target.Render().BeginRender();
    target.Render().Clear(IKBlackColor);
    target.Render().EndRender();
    std::vector<std::uint8_t> bits(std::size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        target.ReadPixels(bits.data(), {0, 0, kWidth, kHeight}, false);
        benchmark::DoNotOptimize(bits.data());
    }
    // The last byte is the alpha of the bottom right pixel, 255 for opaque black; it would still
    // be 0 if the read had stopped short.
    if (bits.back() != 255)
        state.SkipWithError("the last pixel read is not the target's opaque black");
    reportMegapixels(state);
}

// The yardstick for the kit's read-back: the same 8,294,400 bytes moved between two ordinary
// buffers. The source holds 7 so that copied bytes differ from the zeros in the destination.
void BM_ReadPixels_Memcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> from(std::size_t(kWidth) * kHeight * 4, 7);
    std::vector<std::uint8_t> bits(from.size());
    for (auto _ : state) {
        std::memcpy(bits.data(), from.data(), bits.size());
        benchmark::DoNotOptimize(bits.data());
    }
    if (bits.back() != 7)
        state.SkipWithError("the last byte was not copied");
    reportMegapixels(state);
}

} // namespace

BENCHMARK(BM_ComposeRect_Kit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComposeRect_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPixels_Kit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPixels_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
