// What the animated-picture readers cost on files made to cost much: a GIF of sixteen frames of
// 8192 × 8192 pixels in a few hundred kilobytes, opened and shown half-way, with the peak memory
// above the start (one canvas is 256 MB; the frames decode to 1 GB); and a WebP of 100,000
// one-pixel frames, opened and shown at four places, as a player seeks.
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

} // namespace

BENCHMARK_MAIN();
