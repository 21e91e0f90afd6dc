#include "graphics/URCESpinBlur.h"

#include "graphics/URCustomShading.h"
#include "graphics/URSampleCascade.h"

#include <algorithm>
#include <numbers>

using platform::render::ImageTile;
using platform::render::PointF;
using platform::render::Vector2;

namespace {

// A pixel averages samples spread evenly over the arc from -arc / 2 to arc / 2 about the
// centre through it: about one per pixel of the longest such arc in the picture, a power of two
// up to kSpinSamples, as a cascade of turns (URSampleCascade.h) takes them.
constexpr int kSpinSamples = 32;
// Where arcs are long, the samples run on the picture halved in both directions: a quarter of
// the pixels for the same samples (URSampleCascade.h). The half grid softens across the arcs (a
// deviation of about 1.7 pixels against 0.7), which shows only on fine detail running along
// them, such as a thin ring about the centre; near the centre, where arcs are short and the
// picture stays sharp, the samples stay at full resolution, handing over between arcs of
// kHalvedFromArc and kHalvedBeyondArc pixels: beyond, the blur along the arcs outweighs the
// softening across them. Pictures whose longest arc is shorter than kHalvedPictureArc, or of
// fewer than kHalvedPicturePixels, keep full resolution throughout: the part near the centre
// would cover most of the one, and the other costs little either way.
constexpr float kHalvedFromArc = 8, kHalvedBeyondArc = 12, kHalvedPictureArc = 36;
constexpr double kHalvedPicturePixels = 512 * 512;

void runSpinBlur(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_SpinBlur_Buffer>(buffer);
    const float arc = std::clamp(b.Size, 0.0f, 2 * std::numbers::pi_v<float>) / 8;
    if (!(arc > 0)) {
        shading::copy(in[0], out);
        return;
    }
    const PointF centre{b.Center.x, b.Center.y};
    const float longest = shading::farthestFrom(in[0].region, centre, b.Radius) * arc;
    shading::SampleCascade cascade;
    cascade.passes =
        shading::turnPasses(centre, arc, shading::cascadeSamples(longest + 1, kSpinSamples));
    cascade.limitWidth = b.MaxWidth;
    cascade.limitHeight = b.MaxHeight;
    cascade.centre = centre;
    cascade.radius = b.Radius;
    const platform::render::RectL& picture = in[0].region;
    if (longest <= kHalvedPictureArc ||
        double(picture.width()) * double(picture.height()) < kHalvedPicturePixels) {
        shading::runCascade(cascade, in[0], out);
        return;
    }
    shading::SplitCascade split{
        cascade,
        shading::turnPasses({centre.x / 2, centre.y / 2}, arc,
                            shading::cascadeSamples(longest / 2 + 1, kSpinSamples)),
        kHalvedFromArc / arc, kHalvedBeyondArc / arc};
    shading::runSplitCascade(split, in[0], out);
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
    return {runSpinBlur, true};
}
