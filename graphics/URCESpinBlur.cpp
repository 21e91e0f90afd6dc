#include "graphics/URCESpinBlur.h"

#include "graphics/URArcMean.h"
#include "graphics/URCustomShading.h"

#include <array>
#include <cstring>
#include <functional>
#include <numbers>

using platform::render::ImageTile;
using platform::render::Vector2;

namespace {

// A pixel at distance d from the centre averages ceil(d x arc) + 1 samples (one per pixel of
// the arc it sweeps, 2 to kSamples) spread evenly over the arc from -arc / 2 to arc / 2. The
// rotations of every sample count are worked out once per run, so the samples of a pixel are
// independent of each other and no sine is computed per pixel.
constexpr int kSamples = 32;

// cos and sin of the sample angles for each sample count n (rows 2 to kSamples), each row
// padded to whole groups of four.
struct Turns {
    using Row = std::array<float, kSamples + 3>;
    std::array<Row, kSamples + 1> cos{}, sin{};
};

Turns turnsOver(float arc) {
    Turns t;
    for (size_t n = 2; n <= kSamples; ++n)
        for (size_t k = 0; k < n; ++k)
            platform::render::fastSinCos(-arc / 2 + arc * float(k) / float(n - 1), t.sin[n][k],
                                         t.cos[n][k]);
    return t;
}

// Arcs shorter than this many pixels are averaged from their own samples; longer ones from
// rings sampled once (URArcMean.h), which cost the same whatever the arc's length. Rings are
// sampled no more densely than a pixel's kSamples would be.
constexpr float kShortestRingArc = 2;

// The packed mean of a pixel's own samples, their positions worked out four at a time; a pixel
// beyond the radius keeps its value.
class OwnSamples {
public:
    OwnSamples(const TCE_SpinBlur_Buffer& b, float arc, const ImageTile& in)
        : b_(b), arc_(arc), turns_(turnsOver(arc)), src_(in) {}

    uint32_t operator()(int32_t x, int32_t y) const {
        const float dx = float(x) + 0.5f - b_.Center.x, dy = float(y) + 0.5f - b_.Center.y;
        const float d = shading::length(dx, dy);
        if (b_.Radius > 0 && d > b_.Radius)
            return src_.packedAt(x, y);
        const int n = shading::sampleCount(d * arc_ + 1, kSamples);
        const auto row = size_t(n);
        platform::render::PixelSum sum;
        for (int k = 0; k < n; k += 4) {
            shading::Lanes c, s;
            std::memcpy(&c, &turns_.cos[row][size_t(k)], sizeof c);
            std::memcpy(&s, &turns_.sin[row][size_t(k)], sizeof s);
            shading::Lanes px = b_.Center.x + dx * c - dy * s;
            shading::Lanes py = b_.Center.y + dx * s + dy * c;
            shading::limitToImage(px, py, b_.MaxWidth, b_.MaxHeight);
            const shading::LaneInts fx = shading::toFixed(px - 0.5f);
            const shading::LaneInts fy = shading::toFixed(py - 0.5f);
            for (int l = 0; l < std::min(4, n - k); ++l)
                src_.addBilinearFixed(fx[l], fy[l], sum);
        }
        return sum.mean(platform::render::kBilinearWeight * uint64_t(n));
    }

private:
    const TCE_SpinBlur_Buffer& b_;
    float arc_;
    Turns turns_;
    platform::render::TileReader src_;
};

void run(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_SpinBlur_Buffer>(buffer);
    const float arc = std::clamp(b.Size, 0.0f, 2 * std::numbers::pi_v<float>) / 8;
    if (!(arc > 0)) {
        shading::copy(in[0], out);
        return;
    }
    const OwnSamples own(b, arc, in[0]);
    const shading::ArcMean means{
        {b.Center.x, b.Center.y}, arc,      b.MaxWidth,    b.MaxHeight, b.Radius,
        kShortestRingArc,         kSamples, std::cref(own)};
    if (shading::arcMeansApply(means))
        shading::averageAlongArcs(means, in[0], out);
    else
        shading::within(in[0], out, shading::discArea(b.Center.x, b.Center.y, b.Radius), own);
}

} // namespace

const TRCustomEffectInfo& TRCESpinBlur::Info() {
    static const TRCustomEffectInfo info{
        CLSID_CESpinBlur,
        "SpinBlur",
        QUuid(0x5f144f4f, 0x0450, 0x42c3, 0x99, 0x65, 0x7f, 0xdd, 0x68, 0xfe, 0xb6, 0x51),
        "CE_SpinBlur",
        1,
        sizeof(TCE_SpinBlur_Buffer),
        {
            {"Size", "float", "1", offsetof(TCE_SpinBlur_Buffer, Size),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"Center", "vector2", "", offsetof(TCE_SpinBlur_Buffer, Center), Vector2{0, 0}},
            {"Radius", "float", "1", offsetof(TCE_SpinBlur_Buffer, Radius),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"MaxWidth", "float", "1", offsetof(TCE_SpinBlur_Buffer, MaxWidth),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"MaxHeight", "float", "1", offsetof(TCE_SpinBlur_Buffer, MaxHeight),
             0.0f}, // declared "1"; Initialize sets 0, which wins
        },
        {{}, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}}};
    return info;
}

TRPixelShader TRCESpinBlur::Shader() {
    return {run, true};
}
