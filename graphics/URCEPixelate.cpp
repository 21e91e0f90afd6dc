#include "graphics/URCEPixelate.h"

#include "graphics/URCustomShading.h"

#include <array>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;
using platform::render::RectL;
using platform::render::Vector2;
using platform::render::Vector4;

namespace {

using Sums = std::array<uint32_t, 4>; // blue, green, red, alpha

// The rounded mean of `count` pixels whose channels add up to `sums`, packed. Premultiplied
// pixels stay premultiplied: no channel's mean exceeds alpha's.
uint32_t meanPixel(const Sums& sums, uint32_t count) {
    uint32_t packed = 0;
    for (size_t c = 0; c < 4; ++c)
        packed |= uint32_t((uint64_t(sums[c]) * 2 + count) / (2 * uint64_t(count))) << (8 * c);
    return packed;
}

// Adds the channels of `count` pixels to `sums`.
void addPixels(const uint32_t* pixels, int count, Sums& sums) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i total = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums.data()));
    for (int x = 0; x < count; ++x) {
        const __m128i bytes = _mm_cvtsi32_si128(int(pixels[x]));
        total = _mm_add_epi32(total, _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums.data()), total);
#else
    for (int x = 0; x < count; ++x)
        for (size_t c = 0; c < 4; ++c)
            sums[c] += (pixels[x] >> (8 * c)) & 0xff;
#endif
}

// The blocks of one block row: the sums of their pixels row by row, then their means written
// over each of their rows, so that each row of the picture is read once and written once.
struct BlockRow {
    const ImageTile& in;
    RectL area;  // what is pixelated
    RectL drawn; // the part of it inside the output
    int size;
    uint32_t* outCorner; // the output's pixel (drawn.left, drawn.top)
    ptrdiff_t outStride;

    void run(int32_t top, std::vector<Sums>& sums, std::vector<uint32_t>& means) const {
        const int32_t bottom = std::min(top + size, area.bottom);
        const int32_t first = area.left + (drawn.left - area.left) / size * size;
        const auto blocks = size_t((drawn.right - first + size - 1) / size);
        auto span = [&](size_t b) {
            const int32_t left = first + int32_t(b) * size;
            return std::pair{left, std::min(left + size, area.right)};
        };
        sums.assign(blocks, {});
        for (int32_t y = top; y < bottom; ++y) {
            const uint32_t* row = in.row(y);
            for (size_t b = 0; b < blocks; ++b) {
                const auto [left, right] = span(b);
                addPixels(row + (left - in.region.left), right - left, sums[b]);
            }
        }
        means.resize(blocks);
        for (size_t b = 0; b < blocks; ++b) {
            const auto [left, right] = span(b);
            means[b] = meanPixel(sums[b], uint32_t((right - left) * (bottom - top)));
        }
        for (int32_t y = std::max(top, drawn.top); y < std::min(bottom, drawn.bottom); ++y) {
            uint32_t* row = outCorner + (y - drawn.top) * outStride;
            for (size_t b = 0; b < blocks; ++b) {
                const auto [left, right] = span(b);
                const int32_t from = std::max(left, drawn.left), to = std::min(right, drawn.right);
                std::fill(row + (from - drawn.left), row + (to - drawn.left), means[b]);
            }
        }
    }
};

void runPixelate(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Pixelate_Buffer>(buffer);
    const int size = std::clamp(shading::wholeNumber(b.Size, 0), 0, 4096);
    RectL area = in[0].region;
    if (b.MaxWidth >= 1 && b.MaxHeight >= 1)
        area = area.intersected(RectL::covering({0, 0, b.MaxWidth, b.MaxHeight}));
    const RectL drawn = area.intersected(out.region);
    // The pixels outside the blocks stay as they are.
    if (size <= 1 || drawn != out.region)
        shading::copy(in[0], out);
    if (size <= 1 || drawn.isEmpty())
        return;
    // Blocks are counted from the area's corner. The rows are shared out in bands; a band
    // takes the block rows that begin in it.
    const int32_t firstTop = area.top + (drawn.top - area.top) / size * size;
    // Taken once, on this thread: the bands write from several threads.
    const BlockRow blockRow{in[0],
                            area,
                            drawn,
                            size,
                            out.mutableRow(drawn.top) + (drawn.left - out.region.left),
                            out.pixels.bytesPerLine() / 4};
    platform::render::parallelRows(
        int(drawn.bottom - firstTop), int(drawn.width()), [&](int first, int last) {
            std::vector<Sums> sums;
            std::vector<uint32_t> means;
            for (int32_t top = firstTop + (first + size - 1) / size * size; top < firstTop + last;
                 top += size)
                blockRow.run(top, sums, means);
        });
}

} // namespace

const TRCustomEffectInfo& TRCEPixelate::Info() {
    static const TRCustomEffectInfo info{
        CLSID_CEPixelate,
        "Pixelate",
        QUuid(0xa55f392a, 0x1589, 0x4aea, 0xa4, 0xe6, 0x7f, 0x92, 0x61, 0xee, 0xc3, 0x56),
        "CE_Pixelate",
        1,
        sizeof(TCE_Pixelate_Buffer),
        {
            {"Size", "float", "1", offsetof(TCE_Pixelate_Buffer, Size),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"MaxWidth", "float", "1", offsetof(TCE_Pixelate_Buffer, MaxWidth),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"MaxHeight", "float", "1", offsetof(TCE_Pixelate_Buffer, MaxHeight),
             0.0f}, // declared "1"; Initialize sets 0, which wins
        },
        {{{0, 2.0f}}, {0xff808080u, 0xff808080u, 0xff808080u, 0xff808080u}}};
    return info;
}

TRPixelShader TRCEPixelate::Shader() {
    return {runPixelate, true};
}
