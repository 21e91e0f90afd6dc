// The peer of the program's WebP playback: animated WebPs that the ffmpeg command line makes
// with its libwebp_anim encoder at its defaults, and libwebp's own animation decoder
// (WebPAnimDecoder) playing a file, with what a play showed for both sides to compare.
#pragma once

#include <QString>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <vector>

// The size and rate of ffmpeg's animations, and their lengths.
constexpr int FfmpegWebPWidth = 1280;
constexpr int FfmpegWebPHeight = 720;
constexpr int FfmpegFramePS = 25;
constexpr int FfmpegFrames[] = {60, 600};

// The animated WebP of `frames` frames (one of FfmpegFrames) of ffmpeg's moving test pictures,
// opaque or with the moving pattern of a second test source as their alpha, in `folder`; empty
// when ffmpeg is not installed or could not make it. ffmpeg makes all four at the first call,
// side by side (its encoder is slow and takes one core). Each frame after the first is a
// rectangle with alpha, blended over the one before (opaque) or replacing it (with alpha).
QString FfmpegWebP(const QString& folder, int frames, bool seeThrough);

// A row over ffmpeg's animations: arguments "frames" (FfmpegFrames) and "alpha" (0, 1), one
// iteration of alternate runs, in seconds of wall time.
void OverFfmpegWebPs(benchmark::internal::Benchmark* row);

// What a play shows: the hashes of its checked frames (the first, two between and the last) and
// its last picture.
struct Played {
    std::vector<size_t> Hashes;
    std::vector<uint8_t> Last;

    // Whether frame `index` of a play of `frames` is one whose picture the sides must agree on.
    static bool IsChecked(int index, int frames);
    // Keeps the hash of `picture`, `bytes` long, when frame `index` of `frames` is checked.
    void Check(int index, int frames, const uint8_t* picture, size_t bytes);
};

// libwebp's animation decoder reads the file whole (as it must) and composes each frame in
// order on its own canvas, premultiplied, with threads as the program's decoder: false when the
// file could not be read or does not hold `frames` frames.
bool PlayWithLibwebp(const QString& file, int frames, Played& played);
