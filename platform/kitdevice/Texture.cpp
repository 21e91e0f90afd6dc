#include "platform/kitdevice/Texture.h"

#include "platform/kitdevice/VectorClones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace platform::kitdevice {

namespace {

// A run of one pixel, cloned so that the widest stores the processor has write it.
TAVRIN_VECTOR_CLONES void fillPixels(std::uint32_t* __restrict out, std::size_t count,
                                     std::uint32_t pixel) {
    for (std::size_t k = 0; k < count; ++k)
        out[k] = pixel;
}

const std::array<float, 256>& unitTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = float(i) / 255.0f;
        return t;
    }();
    return table;
}

// The texel index for `i` under the address mode; -1 reads transparent black.
int addressIndex(int i, int size, Address address) {
    if (i >= 0 && i < size)
        return i;
    switch (address) {
    case Address::Wrap:
        return ((i % size) + size) % size;
    case Address::Clamp:
        return i < 0 ? 0 : size - 1;
    case Address::Border:
        break;
    }
    return -1;
}

Color4 texel(const Texture& texture, int x, int y, const std::array<float, 256>& unit) {
    if (x < 0 || y < 0)
        return {};
    const std::uint8_t* p = texture.row(y) + std::size_t(x) * 4;
    return {unit[p[2]], unit[p[1]], unit[p[0]], unit[p[3]]};
}

// The loop of convertTexels(), cloned per instruction set (a clone cannot be exported).
TAVRIN_VECTOR_CLONES void convertVectorised(const std::uint8_t* __restrict texels, int count,
                                            Color4* __restrict out) {
    for (int i = 0; i < count; ++i) {
        out[i].r = unitValue(float(texels[4 * i + 2]));
        out[i].g = unitValue(float(texels[4 * i + 1]));
        out[i].b = unitValue(float(texels[4 * i]));
        out[i].a = unitValue(float(texels[4 * i + 3]));
    }
}

void pointSpan(const Texture& t, Address address, float u, float v, float du, float dv, int count,
               Color4* out) {
    int x0 = 0;
    int y0 = 0;
    if (texelRun(t, {Filter::Point, address}, u, v, du, dv, count, x0, y0)) {
        convertVectorised(t.row(y0) + std::size_t(x0) * 4, count, out);
        return;
    }
    const auto& unit = unitTable();
    const auto w = float(t.width());
    const auto h = float(t.height());
    for (int i = 0; i < count; ++i) {
        const float su = u + du * float(i);
        const float sv = v + dv * float(i);
        const int x = addressIndex(int(std::floor(su * w)), t.width(), address);
        const int y = addressIndex(int(std::floor(sv * h)), t.height(), address);
        out[i] = texel(t, x, y, unit);
    }
}

Color4 mix(const Color4& a, const Color4& b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
            a.a + (b.a - a.a) * f};
}

using Floats4 = float __attribute__((vector_size(16)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Longs2 = std::uint64_t __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Bytes4 = std::uint8_t __attribute__((vector_size(4)));
using Floats8 = float __attribute__((vector_size(32)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using Ints8 = std::int32_t __attribute__((vector_size(32)));

// A bilinear sample whose four texels all lie inside the texture, read without address modes:
// the general path's arithmetic, on the four channels at once, in the texels' order (BGRA). The two
// rows' texel pairs widen together; each row's left and right texels lie in the halves of two wide
// vectors, so that one wide step mixes both rows across and a narrow one mixes the rows. Always
// inlined, so that each clone of the loop calling it compiles it for its instruction set.
[[gnu::always_inline]] inline Floats4 interiorSample(const Texture& t, int x0, int y0, float fx,
                                                     float fy) {
    const std::uint8_t* p = t.row(y0) + std::size_t(x0) * 4;
    std::uint64_t upper;
    std::uint64_t lower;
    std::memcpy(&upper, p, sizeof upper);
    std::memcpy(&lower, p + t.pitch(), sizeof lower);
    const auto bytes = Bytes16(Longs2{upper, lower});
    // Bytes 0..3 and 8..11 are the left texels of the two rows, 4..7 and 12..15 the right ones.
    // With the bytes in both halves of a wide vector, each half widens its texel by a shuffle
    // within the half, interleaving with zeros, which every instruction set does in a few
    // instructions (a plain conversion takes the bytes one at a time).
    const Bytes32 both =
        __builtin_shufflevector(bytes, bytes, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const Bytes32 zero{};
    const Bytes32 leftBytes =
        __builtin_shufflevector(both, zero, 0, 32, 32, 32, 1, 32, 32, 32, 2, 32, 32, 32, 3, 32, 32,
                                32, 24, 32, 32, 32, 25, 32, 32, 32, 26, 32, 32, 32, 27, 32, 32, 32);
    const Bytes32 rightBytes =
        __builtin_shufflevector(both, zero, 4, 32, 32, 32, 5, 32, 32, 32, 6, 32, 32, 32, 7, 32, 32,
                                32, 28, 32, 32, 32, 29, 32, 32, 32, 30, 32, 32, 32, 31, 32, 32, 32);
    Floats8 left = __builtin_convertvector(Ints8(leftBytes), Floats8);
    Floats8 right = __builtin_convertvector(Ints8(rightBytes), Floats8);
    toUnitValue(left);
    toUnitValue(right);
    const Floats8 across = left + (right - left) * fx;
    const Floats4 top = __builtin_shufflevector(across, across, 0, 1, 2, 3);
    const Floats4 bottom = __builtin_shufflevector(across, across, 4, 5, 6, 7);
    return top + (bottom - top) * fy;
}

// A bilinear sample at (x, y) in texels, its four texels read through the address mode.
[[gnu::noinline]] Color4 addressedSample(const Texture& t, Address address, float x, float y) {
    const auto& unit = unitTable();
    const float fx0 = std::floor(x);
    const float fy0 = std::floor(y);
    const int x0 = int(fx0);
    const int y0 = int(fy0);
    const int xa = addressIndex(x0, t.width(), address);
    const int xb = addressIndex(x0 + 1, t.width(), address);
    const int ya = addressIndex(y0, t.height(), address);
    const int yb = addressIndex(y0 + 1, t.height(), address);
    const float fx = x - fx0;
    const Color4 top = mix(texel(t, xa, ya, unit), texel(t, xb, ya, unit), fx);
    const Color4 bottom = mix(texel(t, xa, yb, unit), texel(t, xb, yb, unit), fx);
    return mix(top, bottom, y - fy0);
}

// How many samples linearSamples() places at once: their positions are worked out together, in
// vectors, before the samples read their texels one by one.
constexpr int kSampleBlock = 16;

// Where a block of samples lies, in texels: the position, the texel left above it and how far
// past that texel the sample lies.
struct SampleBlock {
    float x[kSampleBlock];
    float y[kSampleBlock];
    float fx[kSampleBlock];
    float fy[kSampleBlock];
    int x0[kSampleBlock];
    int y0[kSampleBlock];
};

// Places the block of samples `start`..`start + kSampleBlock`, sample i at the texture coordinate
// `at(i)`, and asks the cache for their texels (clamped into the texture), both rows: a turned
// picture's samples read a new texel row every pixel or two, where the processor's own
// prefetching does not follow, and asked for a block ahead, the texels arrive while the block
// before is drawn.
template <class At>
[[gnu::always_inline]] inline void placeSamples(const Texture& t, At at, int start,
                                                SampleBlock& b) {
    const auto w = float(t.width());
    const auto h = float(t.height());
    for (int k = 0; k < kSampleBlock; ++k) {
        const auto [u, v] = at(start + k);
        b.x[k] = u * w - 0.5f;
        b.y[k] = v * h - 0.5f;
        const float fx0 = std::floor(b.x[k]);
        const float fy0 = std::floor(b.y[k]);
        b.x0[k] = int(fx0);
        b.y0[k] = int(fy0);
        b.fx[k] = b.x[k] - fx0;
        b.fy[k] = b.y[k] - fy0;
    }
    for (int k = 0; k < kSampleBlock; ++k) {
        const int px = std::clamp(b.x0[k], 0, t.width() - 1);
        const int py = std::clamp(b.y0[k], 0, t.height() - 1);
        const std::uint8_t* p = t.row(py) + std::size_t(px) * 4;
        __builtin_prefetch(p);
        __builtin_prefetch(p + (py + 1 < t.height() ? t.pitch() : 0));
    }
}

// A texture coordinate per sample.
struct Coordinate {
    float u;
    float v;
};

// The coordinates of a span: from (u, v), stepping (du, dv).
struct SpanCoordinates {
    float u;
    float v;
    float du;
    float dv;
    Coordinate operator()(int i) const { return {u + du * float(i), v + dv * float(i)}; }
};

// Coordinates listed one by one; a block reaching past the list repeats its last one.
struct ListedCoordinates {
    const float* u;
    const float* v;
    int count;
    Coordinate operator()(int i) const {
        const int k = std::min(i, count - 1);
        return {u[k], v[k]};
    }
};

// The bilinear samples at the coordinates `at(i)`, i < count, each handed to `put(i, bgra)`.
// Always inlined, so that each clone of a loop calling it compiles it for its instruction set.
template <class At, class Put>
[[gnu::always_inline]] inline void linearSamples(const Texture& t, Address address, At at,
                                                 int count, Put put) {
    SampleBlock blocks[2];
    placeSamples(t, at, 0, blocks[0]);
    for (int start = 0, which = 0; start < count; start += kSampleBlock, which ^= 1) {
        const SampleBlock& b = blocks[which];
        if (start + kSampleBlock < count)
            placeSamples(t, at, start + kSampleBlock, blocks[which ^ 1]);
        const int n = std::min(kSampleBlock, count - start);
        for (int k = 0; k < n; ++k) {
            if (b.x0[k] >= 0 && b.y0[k] >= 0 && b.x0[k] < t.width() - 1 &&
                b.y0[k] < t.height() - 1) {
                put(start + k, interiorSample(t, b.x0[k], b.y0[k], b.fx[k], b.fy[k]));
                continue;
            }
            const Color4 c = addressedSample(t, address, b.x[k], b.y[k]);
            put(start + k, Floats4{c.b, c.g, c.r, c.a});
        }
    }
}

TAVRIN_VECTOR_CLONES void linearSpan(const Texture& t, Address address, float u, float v, float du,
                                     float dv, int count, Color4* out) {
    linearSamples(t, address, SpanCoordinates{u, v, du, dv}, count, [out](int i, const Floats4& c) {
        out[i] = {c[2], c[1], c[0], c[3]};
    });
}

TAVRIN_VECTOR_CLONES void linearPoints(const Texture& t, Address address, const float* u,
                                       const float* v, int count, Color4* out) {
    linearSamples(t, address, ListedCoordinates{u, v, count}, count,
                  [out](int i, const Floats4& c) {
                      out[i] = {c[2], c[1], c[0], c[3]};
                  });
}

// The samples rounded to 8 bits as quantize() does, on the four channels at once.
TAVRIN_VECTOR_CLONES void linearSpanBytes(const Texture& t, Address address, float u, float v,
                                          float du, float dv, int count, std::uint8_t* dst) {
    linearSamples(t, address, SpanCoordinates{u, v, du, dv}, count, [dst](int i, const Floats4& c) {
        const Floats4 scaled = c * 255.0f + 0.5f;
        const Floats4 low = 0.0f < scaled ? scaled : 0.0f;
        const auto bytes = Bytes16(__builtin_convertvector(low < 255.0f ? low : 255.0f, Ints4));
        const Bytes4 bgra = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12);
        std::memcpy(dst + std::size_t(i) * 4, &bgra, sizeof bgra);
    });
}

// A linear span whose every sample falls on a texel centre, one texel apart along a row: the
// samples are the texels themselves.
bool onTexelCentres(const Texture& t, float u, float v, float du, float dv) {
    constexpr float tolerance = 1e-3f;
    const float x = u * float(t.width()) - 0.5f;
    const float y = v * float(t.height()) - 0.5f;
    return dv == 0.0f && std::fabs(du * float(t.width()) - 1.0f) < 1e-6f &&
           std::fabs(x - std::round(x)) < tolerance && std::fabs(y - std::round(y)) < tolerance;
}

} // namespace

bool texelRun(const Texture& texture, SamplerState sampler, float u, float v, float du, float dv,
              int count, int& x, int& y) {
    const float fx = u * float(texture.width());
    const float fy = v * float(texture.height());
    // Linear filtering reads one texel only at its centre; a point sampler anywhere inside it,
    // and away from the texel's edges every step lands in the next one.
    const float tolerance = sampler.filter == Filter::Linear ? 1e-3f : 0.25f;
    const auto nearCentre = [tolerance](float f) {
        return std::fabs(f - std::floor(f) - 0.5f) < tolerance;
    };
    if (dv != 0.0f || std::fabs(du * float(texture.width()) - 1.0f) > 1e-6f || !nearCentre(fx) ||
        !nearCentre(fy))
        return false;
    x = int(std::floor(fx));
    y = int(std::floor(fy));
    return x >= 0 && y >= 0 && y < texture.height() && x + count <= texture.width();
}

std::unique_ptr<Texture> Texture::create(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize)
        return nullptr;
    return std::unique_ptr<Texture>(new Texture(width, height));
}

Texture::Texture(int width, int height)
    : width_(width), height_(height), bits_(std::size_t(width) * std::size_t(height) * 4) {}

void Texture::clear(const Color4& color) {
    const std::uint8_t bytes[4] = {quantize(color.b), quantize(color.g), quantize(color.r),
                                   quantize(color.a)};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    // The rows lie back to back: one run at the speed of memory. Handing parts of it to other
    // cores costs more than the whole fill (a full-HD frame fills in about 0.1 ms on one core).
    fillPixels(reinterpret_cast<std::uint32_t*>(bits()), bits_.size() / 4, pixel);
}

void convertTexels(const std::uint8_t* texels, int count, Color4* out) {
    convertVectorised(texels, count, out);
}

bool sampleSpanBytes(const Texture& texture, SamplerState sampler, float u, float v, float du,
                     float dv, int count, std::uint8_t* dst) {
    if (sampler.filter != Filter::Linear || onTexelCentres(texture, u, v, du, dv))
        return false;
    linearSpanBytes(texture, sampler.address, u, v, du, dv, count, dst);
    return true;
}

void samplePoints(const Texture& texture, SamplerState sampler, const float* u, const float* v,
                  int count, Color4* out) {
    if (count <= 0)
        return;
    if (sampler.filter == Filter::Linear) {
        linearPoints(texture, sampler.address, u, v, count, out);
        return;
    }
    const auto& unit = unitTable();
    for (int i = 0; i < count; ++i) {
        const int x = addressIndex(int(std::floor(u[i] * float(texture.width()))), texture.width(),
                                   sampler.address);
        const int y = addressIndex(int(std::floor(v[i] * float(texture.height()))),
                                   texture.height(), sampler.address);
        out[i] = texel(texture, x, y, unit);
    }
}

void sampleSpan(const Texture& texture, SamplerState sampler, float u, float v, float du, float dv,
                int count, Color4* out) {
    if (sampler.filter == Filter::Point) {
        pointSpan(texture, sampler.address, u, v, du, dv, count, out);
        return;
    }
    if (onTexelCentres(texture, u, v, du, dv)) {
        // Near a centre the point sampler picks that same texel.
        pointSpan(texture, sampler.address, u, v, du, dv, count, out);
        return;
    }
    linearSpan(texture, sampler.address, u, v, du, dv, count, out);
}

} // namespace platform::kitdevice
