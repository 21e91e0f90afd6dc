// Means of many samples per pixel in a few passes of one sample each, for the blurs along a
// path (towards a centre, about it). Pass k makes every pixel the mean of the previous pass at
// two positions: the pixel itself (or a first map of it) and a second map of it. When the
// second maps are the powers 1, 2, 4, ... 2^(K-1) of one map g, K passes give each pixel the
// mean of the picture under g^0 .. g^(2^K - 1): 2^K samples for the cost of K.
#pragma once

#include "platform/render/Image.h"
#include "platform/render/Types.h"

#include <optional>
#include <vector>

namespace shading {

struct CascadePass {
    /// Where the first sample lies; none for the pixel itself.
    std::optional<platform::render::Matrix3x2> first;
    platform::render::Matrix3x2 second;
};

struct SampleCascade {
    std::vector<CascadePass> passes;
    /// The first pass's samples are limited to the image (0, 0, width, height) when both are
    /// set: the input's edge pixels stand for whatever lies beyond it.
    float limitWidth = 0, limitHeight = 0;
    /// When set (> 0), the pixels farther than this from `centre` keep their input.
    platform::render::PointF centre;
    float radius = 0;
};

/// A cascade whose samples run on the picture halved in both directions where its paths are
/// long, a quarter of the pixels for the same samples, and at full resolution near `centre`,
/// where they are short and the half grid would soften what they leave sharp.
struct SplitCascade {
    /// The cascade at full resolution, and what the halved one keeps of it: its centre, radius
    /// and limits.
    SampleCascade full;
    /// The passes of the halved cascade, in half pixels (a full position p lies at p / 2).
    std::vector<CascadePass> halfPasses;
    /// From `inner` to `outer` pixels from the centre, the halved cascade's share rises evenly
    /// from none to all.
    float inner = 0, outer = 0;
};

/// The passes for means over `count` (a power of two, at least 2) samples evenly spread over
/// the turns from -arc / 2 to arc / 2 about `centre` (clockwise on screen for a positive arc).
std::vector<CascadePass> turnPasses(platform::render::PointF centre, double arc, int count);

/// The passes for means over `count` (a power of two, at least 2) samples from the pixel
/// towards `centre` by the factors f^0 .. f^(count - 1), f^(count - 1) being `nearest` (the
/// scale of the last sample's distance from the centre).
std::vector<CascadePass> zoomPasses(platform::render::PointF centre, double nearest, int count);

/// How far the corners of `r` lie from `centre` at most, but no farther than `radius` when that
/// is set (> 0): the longest path a pixel's samples follow is proportional to it.
float farthestFrom(const platform::render::RectL& r, platform::render::PointF centre, float radius);

/// The samples a cascade takes for `want` (a number of pixels along the path, say): a power of
/// two from 2 to `most`, at least `want` when that fits.
int cascadeSamples(float want, int most);

/// Writes the cascade's means of `in` into `out` (input positions; pixel centres at i + 0.5,
/// samples bilinear, transparent beyond the input); intermediate passes cover only what the
/// output's samples reach. Maps that are not finite leave the input as it is. Rows run in
/// parallel.
void runCascade(const SampleCascade& cascade, const platform::render::ImageTile& in,
                platform::render::ImageTile& out);

/// runCascade() of a split cascade: the same for any part of the output, on any thread.
void runSplitCascade(const SplitCascade& cascade, const platform::render::ImageTile& in,
                     platform::render::ImageTile& out);

} // namespace shading
