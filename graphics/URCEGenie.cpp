#include "graphics/URCEGenie.h"

#include "graphics/URCustomShading.h"
#include "platform/kitdevice/VectorClones.h"

#include <numbers>

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;
using platform::render::RectL;
using platform::render::Vector2;
using platform::render::Vector4;

namespace {

using shading::WideLaneInts;
using shading::WideLanes;
using shading::WidePixels;

// One row of the output: where its pixels' bilinear samples lie in the input.
struct GenieRow {
    float narrowing; // the row's width over the input's
    float target;    // the column it narrows towards
    int32_t top;     // the input row above the samples
    float down;      // how far below it they lie
};

// The input pixels at `columns` of `row` (an input's row, or null for none) and those right of
// them, transparent outside the row: `left` and `width` are the row's.
[[gnu::always_inline]] inline void pairsAt(const uint32_t* row, int32_t left, int32_t width,
                                           const WideLaneInts& columns, WidePixels& at,
                                           WidePixels& next) {
    std::array<uint32_t, 8> here{}, after{};
    const WideLaneInts i = columns - left;
    const WideLaneInts whole = (i >= 0) & (i + 1 < width);
    bool within = row != nullptr;
    for (size_t k = 0; k < 8; ++k)
        within = within && whole[k] != 0;
    if (within) // as nearly always: no bounds to check
        for (size_t k = 0; k < 8; ++k) {
            here[k] = row[i[k]];
            after[k] = row[i[k] + 1];
        }
    else if (row)
        for (size_t k = 0; k < 8; ++k) {
            here[k] = i[k] >= 0 && i[k] < width ? row[i[k]] : 0;
            after[k] = i[k] + 1 >= 0 && i[k] + 1 < width ? row[i[k] + 1] : 0;
        }
    shading::unpackWide(here.data(), at);
    shading::unpackWide(after.data(), next);
}

// The pixels of row `g` from column `x` on, TileReader::bilinear() of eight at a time, left out
// (transparent) where the narrowed row's samples fall outside the input.
TAVRIN_VECTOR_CLONES void genieRow(const GenieRow& g, const ImageTile& in, const uint32_t* src,
                                   uint32_t* dst, int count, int32_t x) {
    const RectL& area = in.region;
    const auto rowAt = [&](int32_t y) {
        return y >= area.top && y < area.bottom ? in.row(y) : nullptr;
    };
    const uint32_t *upper = rowAt(g.top), *lower = rowAt(g.top + 1);
    const auto width = int32_t(area.width());
    const float left = float(area.left), right = float(area.right);
    shading::eachEight(
        src, dst, count, [&](const uint32_t*, uint32_t* to, int i) __attribute__((always_inline)) {
            WideLanes centres;
            shading::pixelCentres(x + i, centres);
            const WideLanes sx = (centres - g.target) / g.narrowing + g.target;
            const WideLaneInts inside = (sx >= left) & (sx < right);
            // floor(sx - 0.5) and the rest, for the samples inside (the others read column left).
            const WideLanes fx = (inside ? sx : left) - 0.5f;
            const WideLanes whole =
                __builtin_convertvector(__builtin_convertvector(fx, WideLaneInts), WideLanes);
            const WideLanes low = whole > fx ? whole - 1 : whole;
            const WideLanes across = fx - low;
            const WideLaneInts column = __builtin_convertvector(low, WideLaneInts);
            WidePixels p, next, below, belowNext;
            pairsAt(upper, area.left, width, column, p, next);
            pairsAt(lower, area.left, width, column, below, belowNext);
            shading::mixWide(p, next, across);
            shading::mixWide(below, belowNext, across);
            shading::mixWide(p, below, WideLanes{} + g.down);
            shading::scaleWide(p, inside ? WideLanes{} + 1 : WideLanes{});
            shading::packWide(p, to);
        });
}

void runGenie(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Genie_Buffer>(buffer);
    const float progress = std::clamp(b.Progress, 0.0f, 1.0f);
    if (progress <= 0) {
        shading::copy(in[0], out);
        return;
    }
    const RectL& area = in[0].region; // the whole input
    const float w = float(area.width()), h = float(area.height());
    const float target = float(area.left) + std::clamp(b.Position, 0.0f, 1.0f) * w;
    shading::mapRows(
        in[0], out, [&](const uint32_t* src, uint32_t* dst, int count, int32_t x, int32_t y) {
            const float v = (float(y) + 0.5f - float(area.top)) / h;
            if (progress >= 1 || v < progress) {
                std::fill_n(dst, count, 0u);
                return;
            }
            const float sourceV = (v - progress) / (1 - progress);
            const float fy = float(area.top) + sourceV * h - 0.5f;
            const float top = std::floor(fy);
            genieRow({1 - progress * v * v * (3 - 2 * v), target, int32_t(top), fy - top}, in[0],
                     src, dst, count, x);
        });
}

} // namespace

const TRCustomEffectInfo& TRCEGenie::Info() {
    static const TRCustomEffectInfo info{
        CLSID_CEGenie,
        "Genie",
        QUuid(0xaabd9592, 0x1cfa, 0x485d, 0xba, 0x7f, 0x88, 0x6b, 0x84, 0x2b, 0x84, 0x55),
        "CE_Genie",
        1,
        sizeof(TCE_Genie_Buffer),
        {
            {"Progress", "float", "1", offsetof(TCE_Genie_Buffer, Progress),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"Position", "float", "1", offsetof(TCE_Genie_Buffer, Position),
             0.0f}, // declared "1"; Initialize sets 0, which wins
        },
        {{}, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}}};
    return info;
}

TRPixelShader TRCEGenie::Shader() {
    return {runGenie, true};
}
