// The palette of one full-HD frame of 32,768 colours, as many as are counted one by one: colours
// spread at random, and colours chosen so that a multiplicative hash of a colour would put them
// all in a few neighbouring slots. Both should take about the same time.
#include "platform/media/GifPalette.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace platform::media;

namespace {

constexpr int Width = 1920, Height = 1080;
constexpr size_t Colours = 32768;

std::vector<uint32_t> ChosenColours(bool colliding) {
    std::vector<uint32_t> colours;
    std::mt19937 random(7);
    for (uint32_t c = 0; colours.size() < Colours; ++c) {
        const uint32_t colour = colliding ? c : random() & 0xFFFFFF;
        if (!colliding || (colour * 0x9E3779B1u) >> 16 < 128)
            colours.push_back(colour);
    }
    return colours;
}

void BM_QuantiseFrame(benchmark::State& state) {
    const std::vector<uint32_t> colours = ChosenColours(state.range(0) != 0);
    std::vector<uint8_t> bgra(size_t(Width) * Height * 4);
    for (size_t i = 0; i < size_t(Width) * Height; ++i) {
        const uint32_t pixel = colours[i * 7919 % colours.size()] | 0xFF000000u;
        std::memcpy(&bgra[i * 4], &pixel, 4);
    }
    std::vector<uint8_t> indexes(size_t(Width) * Height);
    const GifPaletteSource source{Width, Height, bgra.data(), Width * 4, nullptr, 0};
    GifQuantised quantised;
    for (auto _ : state) {
        quantised = gifQuantise(source, 256, indexes.data());
        benchmark::DoNotOptimize(quantised);
    }
    // Every entry used, and the first pixel's entry near its colour (a group of about 128
    // colours averaged).
    const uint8_t* entry = quantised.palette.data() + std::min<size_t>(indexes[0] * 3u, 765);
    const bool near = quantised.palette.size() == 256 * 3 && std::abs(entry[0] - bgra[2]) <= 48 &&
                      std::abs(entry[1] - bgra[1]) <= 48 && std::abs(entry[2] - bgra[0]) <= 48;
    if (!near)
        state.SkipWithError("the palette does not hold the picture's colours");
    state.SetLabel(state.range(0) != 0 ? "colliding colours" : "random colours");
}
BENCHMARK(BM_QuantiseFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
