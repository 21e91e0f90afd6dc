// What the animated-picture readers cost on files made to cost much: a GIF of sixteen frames of
// 8192 × 8192 pixels in a few hundred kilobytes, opened and shown half-way, with the peak memory
// above the start (one canvas is 256 MB; the frames decode to 1 GB); a WebP of 100,000
// one-pixel frames, opened and shown at four places, as a player seeks; and files whose every
// seek costs a reader that composes each picture from the first frame the whole file, stepped
// through as a user does (the end, eight frames back one by one, a quarter, half and three
// quarters): a GIF of sixteen frames of 4096 × 4096 pixels that state a transparent colour they
// never draw, and a WebP of 100,000 one-pixel frames on a canvas of 8191 × 8191 pixels.
#include "bench/support/ResidentMemory.h"
#include "media/UVideoReader.h"
#include "tests/support/media/HostileAnimations.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = folder().filePath(name);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

// The last pixel (B G R A, little-endian) of the picture the reader shows at each time.
uint32_t showAt(TVideoReaderEx& reader, const std::vector<int>& timesMs) {
    std::vector<uint8_t> picture(size_t(reader.GetWidth()) * size_t(reader.GetHeight()) * 4);
    const TFrameTarget target{picture.data(), reader.GetWidth() * 4, reader.GetWidth(),
                              reader.GetHeight()};
    for (int timeMs : timesMs)
        reader.GetFrame(timeMs, target);
    uint32_t last = 0;
    std::memcpy(&last, &picture[picture.size() - 4], 4);
    return last;
}

void OpenAndShowGifOf8192By8192Frames(benchmark::State& state) {
    constexpr int Frames = 16;
    static const QString path = writeFile("frames.gif", fixtures::deferredClearGif(8192, Frames));
    const double before = ResetPeakMemory();
    for (auto _ : state) {
        TVideoReaderEx reader(path);
        // Each frame lasts 100 ms.
        if (!reader.IsValid() || reader.GetDurationMs() != Frames * 100) {
            state.SkipWithError("the GIF was not read whole");
            return;
        }
        if (showAt(reader, {reader.GetDurationMs() / 2}) != 0xFFFFFFFFu) {
            state.SkipWithError("the frame shown is not the white frame made");
            return;
        }
    }
    state.counters["peak MB"] = StatusMB("VmHWM:") - before;
}
BENCHMARK(OpenAndShowGifOf8192By8192Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenAndSeekWebPOfAHundredThousandFrames(benchmark::State& state) {
    constexpr int Frames = 100000;
    static const QString path = writeFile("frames.webp", fixtures::onePixelFramesWebP(Frames));
    for (auto _ : state) {
        TVideoReaderEx reader(path);
        // Each frame lasts 10 ms.
        if (!reader.IsValid() || reader.GetDurationMs() != Frames * 10) {
            state.SkipWithError("the WebP was not read whole");
            return;
        }
        const int end = reader.GetDurationMs();
        // The pixel made: B 0x20, G 0x40, R 0x60, opaque.
        if (showAt(reader, {end - 5, end / 4, end / 2, end * 3 / 4}) != 0xFF604020u) {
            state.SkipWithError("the frames shown are not the pixel made");
            return;
        }
    }
}
BENCHMARK(OpenAndSeekWebPOfAHundredThousandFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where a user steps through an animation of frames of `frameMs`: the middle of its last frame,
// eight frames back one by one, then a quarter, half and three quarters of the way.
std::vector<int> stepsThrough(int durationMs, int frameMs) {
    std::vector<int> times;
    for (int back = 0; back <= 8; ++back)
        times.push_back(durationMs - frameMs / 2 - back * frameMs);
    times.insert(times.end(), {durationMs / 4, durationMs / 2, durationMs * 3 / 4});
    return times;
}

// Opens the file and steps through it each iteration; the last pixel shown must be `pixel`.
void stepThrough(benchmark::State& state, const QString& path, int frameMs, uint32_t pixel) {
    for (auto _ : state) {
        TVideoReaderEx reader(path);
        if (!reader.IsValid()) {
            state.SkipWithError("the file was not read");
            return;
        }
        if (showAt(reader, stepsThrough(reader.GetDurationMs(), frameMs)) != pixel) {
            state.SkipWithError("the frames shown are not the frames made");
            return;
        }
    }
}

void StepThroughGifOf4096By4096FramesStatingATransparentColour(benchmark::State& state) {
    static const QString path =
        writeFile("transparent.gif",
                  fixtures::deferredClearGif(
                      4096, 16, fixtures::GifFrameEnd::LeftInPlaceStatingATransparentColour));
    stepThrough(state, path, 100, 0xFFFFFFFFu);
}
BENCHMARK(StepThroughGifOf4096By4096FramesStatingATransparentColour)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void StepThroughWebPOfAHundredThousandOnePixelFramesOnTheLargestCanvas(benchmark::State& state) {
    static const QString path =
        writeFile("large-canvas.webp", fixtures::onePixelFramesWebP(100000, 8191));
    stepThrough(state, path, 10, 0xFF604020u);
}
BENCHMARK(StepThroughWebPOfAHundredThousandOnePixelFramesOnTheLargestCanvas)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
