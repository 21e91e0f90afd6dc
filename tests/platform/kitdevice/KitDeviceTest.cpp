// The kit device: floating-point guards, sampler addressing and filtering against hand-worked
// values, and premultiplied source-over with 8-bit rounding.
#include "platform/kitdevice/Device.h"
#include "platform/kitdevice/FloatingPointGuard.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace platform::kitdevice;

namespace {

// The guard has to save the mask it finds and put that same mask back; one that assumed a fixed
// state on either side would fail at one of the three checks.
TEST(FloatingPointGuard, NestedGuardsMaskInsideAndRestoreTheCallersTraps) {
    // The set of enabled traps belongs to the thread, not to this test, so it is saved here and
    // put back at the end.
    const int before = fegetexcept();
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
    {
        const FloatingPointGuard outer;
        EXPECT_EQ(fegetexcept(), 0);
        {
            const FloatingPointGuard inner;
            EXPECT_EQ(fegetexcept(), 0);
        }
        // The inner guard found an empty mask, so its end must leave the traps off while the outer
        // one is still alive.
        EXPECT_EQ(fegetexcept(), 0);
    }
    EXPECT_EQ(fegetexcept(), FE_DIVBYZERO | FE_INVALID);
    // feenableexcept only adds to the mask, so it is emptied first; otherwise the two traps
    // enabled above would stay on for later tests.
    fedisableexcept(FE_ALL_EXCEPT);
    feenableexcept(before);
}

// A 2 x 1 texture: red 100 on the left, red 200 on the right, both opaque.
std::unique_ptr<Texture> twoTexels() {
    auto t = Texture::create(2, 1);
    std::uint8_t* p = t->bits();
    // Bytes run B, G, R, A, so red is the third of each four.
    const std::uint8_t pixels[8] = {0, 0, 100, 255, 0, 0, 200, 255};
    std::copy(pixels, pixels + 8, p);
    return t;
}

struct SampleCase {
    Filter filter;
    Address address;
    float u;
    float red;   // in 0..255
    float alpha; // in 0..255
};

TEST(Sampler, PointAndLinearSamplesPerAddressMode) {
    // A linear sample lies at u * 2 - 0.5 in texels. For u = 0.375 that is 0.25, so 0.75 * 100 +
    // 0.25 * 200 = 125. At u = 0 it is -0.5, half outside: Clamp repeats the 100, Wrap mixes in
    // the 200 from the other end for 150, and Border mixes in transparent black, which halves
    // alpha as well: 50 and 127.5.
    const SampleCase cases[] = {
        {Filter::Point, Address::Clamp, 0.25f, 100, 255},
        {Filter::Point, Address::Clamp, 0.75f, 200, 255},
        {Filter::Point, Address::Wrap, 1.25f, 100, 255},
        {Filter::Point, Address::Clamp, 1.25f, 200, 255},
        {Filter::Point, Address::Border, 1.25f, 0, 0},
        {Filter::Point, Address::Border, -0.25f, 0, 0},
        // Texel centres sit at u = 0.25 and 0.75.
        {Filter::Linear, Address::Clamp, 0.25f, 100, 255},
        {Filter::Linear, Address::Clamp, 0.5f, 150, 255},
        {Filter::Linear, Address::Wrap, 0.0f, 150, 255},
        {Filter::Linear, Address::Clamp, 0.0f, 100, 255},
        {Filter::Linear, Address::Border, 0.0f, 50, 127.5f},
        {Filter::Linear, Address::Wrap, 1.0f, 150, 255},
        {Filter::Linear, Address::Clamp, 1.0f, 200, 255},
        {Filter::Linear, Address::Border, 1.0f, 100, 127.5f},
        {Filter::Linear, Address::Clamp, 0.375f, 125, 255},
    };
    const auto texture = twoTexels();
    // The centre of the only row, so no weight falls on a row above or below and Border cannot
    // darken the result vertically.
    const float v = 0.5f;
    for (const SampleCase& c : cases) {
        Color4 spanned;
        sampleSpan(*texture, {c.filter, c.address}, c.u, v, 0, 0, 1, &spanned);
        Color4 listed;
        samplePoints(*texture, {c.filter, c.address}, &c.u, &v, 1, &listed);
        // The span and the list are two ways to the same sample, so both are held to the same
        // hand-worked value.
        for (const Color4& out : {spanned, listed}) {
            EXPECT_NEAR(out.r * 255, c.red, 1e-3) << "u " << c.u << " address " << int(c.address);
            EXPECT_NEAR(out.a * 255, c.alpha, 1e-3) << "u " << c.u;
        }
    }
}

// Listed points, more than one block of them, each sampled as a span of one would sample it.
TEST(Sampler, ListedPointsSampleEachOnItsOwn) {
    // 37 is odd, so the 60 bytes written below all differ modulo 256 and a sample taken from a
    // wrong texel or channel shows.
    auto texture = Texture::create(5, 3);
    for (int i = 0; i < 5 * 3 * 4; ++i)
        texture->bits()[i] = std::uint8_t(i * 37 % 256);
    std::vector<float> u;
    std::vector<float> v;
    // u runs from -0.1 to 1.1 and v from -0.15 to 1.05, past both edges, so the address modes
    // matter. The cycles of 9 and 7 share no factor, so no pair repeats, and the odd count leaves
    // a remainder after blocks of any even size.
    for (int k = 0; k < 37; ++k) {
        u.push_back(float(k % 9) * 0.15f - 0.1f);
        v.push_back(float(k % 7) * 0.2f - 0.15f);
    }
    for (const Filter filter : {Filter::Point, Filter::Linear})
        for (const Address address : {Address::Wrap, Address::Border, Address::Clamp}) {
            std::vector<Color4> listed(u.size());
            samplePoints(*texture, {filter, address}, u.data(), v.data(), int(u.size()),
                         listed.data());
            for (std::size_t k = 0; k < u.size(); ++k) {
                Color4 one;
                // With a step of zero and a count of one, the span has nothing to accumulate and
                // gives the plain sample at this point.
                sampleSpan(*texture, {filter, address}, u[k], v[k], 0, 0, 1, &one);
                EXPECT_NEAR(listed[k].r, one.r, 1e-6) << k;
                EXPECT_NEAR(listed[k].g, one.g, 1e-6) << k;
                EXPECT_NEAR(listed[k].b, one.b, 1e-6) << k;
                EXPECT_NEAR(listed[k].a, one.a, 1e-6) << k;
            }
        }
}

TEST(Sampler, SpansStepAlongTheRow) {
    const auto texture = twoTexels();
    Color4 out[3];
    // Steps of half a texel from the left centre: u = 0.25, 0.5 and 0.75, which are the left
    // texel, the midpoint and the right texel.
    sampleSpan(*texture, {Filter::Linear, Address::Clamp}, 0.25f, 0.5f, 0.25f, 0, 3, out);
    EXPECT_NEAR(out[0].r * 255, 100, 1e-3);
    EXPECT_NEAR(out[1].r * 255, 150, 1e-3);
    EXPECT_NEAR(out[2].r * 255, 200, 1e-3);
}

TEST(Sampler, ChannelBytesBecomeExactlyByteOver255) {
    // Every byte value, four to a texel, through the single value and the vectorised run.
    std::uint8_t texels[256];
    for (int i = 0; i < 256; ++i)
        texels[i] = std::uint8_t(i);
    Color4 colors[64];
    convertTexels(texels, 64, colors);
    for (int i = 0; i < 256; ++i) {
        const float exact = float(i) / 255.0f;
        // Compared without tolerance: multiplying by a rounded 1/255 instead of dividing is off in
        // the last bit for some bytes.
        EXPECT_EQ(unitValue(float(i)), exact) << i;
        const Color4& c = colors[i / 4];
        // Put back into byte order so that i % 4 picks the channel: byte 6 is the third of texel
        // 1, hence colors[1].r.
        const float converted[4] = {c.b, c.g, c.r, c.a};
        EXPECT_EQ(converted[i % 4], exact) << i;
    }
}

TEST(Sampler, ByteSpansHoldTheSamplesRoundedLikeACopy) {
    // Halfway between red 100 and red 200.
    std::uint8_t half[4] = {};
    ASSERT_TRUE(
        sampleSpanBytes(*twoTexels(), {Filter::Linear, Address::Clamp}, 0.5f, 0.5f, 0, 0, 1, half));
    EXPECT_EQ(half[2], 150);
    EXPECT_EQ(half[3], 255);

    // A turned run across a 7 x 5 picture of uneven bytes, in and out of its edges.
    const auto texture = Texture::create(7, 5);
    for (int i = 0; i < 7 * 5 * 4; ++i)
        texture->bits()[i] = std::uint8_t((i * 73 + 11) % 256);
    // Forty steps take u from -0.13 to about 1.08 and v from -0.2 to about 1.24, so the run enters
    // and leaves the picture, and since both coordinates move it crosses rows too.
    constexpr int kCount = 40;
    for (const Address address : {Address::Border, Address::Clamp, Address::Wrap}) {
        const SamplerState sampler{Filter::Linear, address};
        Color4 colors[kCount];
        sampleSpan(*texture, sampler, -0.13f, -0.2f, 0.031f, 0.037f, kCount, colors);
        std::uint8_t bytes[kCount * 4];
        // The result must be checked before the bytes are read, as a refused call writes nothing
        // and the array is not initialised.
        ASSERT_TRUE(
            sampleSpanBytes(*texture, sampler, -0.13f, -0.2f, 0.031f, 0.037f, kCount, bytes));
        for (int i = 0; i < kCount; ++i) {
            // The byte path must equal the float samples quantized one by one, in B, G, R, A
            // order, with not even one step of difference allowed.
            const std::uint8_t expected[4] = {quantize(colors[i].b), quantize(colors[i].g),
                                              quantize(colors[i].r), quantize(colors[i].a)};
            EXPECT_EQ(std::memcmp(bytes + 4 * i, expected, 4), 0)
                << "pixel " << i << " address " << int(address);
        }
    }

    // Point samples and whole texels are not its business: nothing written.
    std::uint8_t untouched[4] = {1, 2, 3, 4};
    EXPECT_FALSE(sampleSpanBytes(*texture, {Filter::Point, Address::Clamp}, 0.3f, 0.3f, 0.031f,
                                 0.037f, 1, untouched));
    // The filter is linear here, but (0.5 / 7, 0.5 / 5) is the centre of the first texel and the
    // step is exactly one texel, so there is nothing to blend.
    EXPECT_FALSE(sampleSpanBytes(*texture, {Filter::Linear, Address::Clamp}, 0.5f / 7, 0.5f / 5,
                                 1.0f / 7, 0, 1, untouched));
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[3], 4);
}

// The limit itself is allowed: 8192 succeeds and 8193 gives null, as does an empty side.
TEST(Texture, SidesOutsideTheDeviceLimitAreRefused) {
    EXPECT_EQ(Texture::create(0, 10), nullptr);
    EXPECT_EQ(Texture::create(8193, 1), nullptr);
    EXPECT_NE(Texture::create(8192, 1), nullptr);
}

// Writes the colour of the pixel stage's first register.
void solidPixels(const PixelSpan& span, Color4* out) {
    const auto color = span.constant<Color4>(0);
    for (int i = 0; i < span.count; ++i)
        out[i] = color;
}

// The source is written r, g, b, a as premultiplied floats while the two byte arrays run B, G, R,
// A, so a source blue of 0.2 turns up as 51 in expected[0].
struct BlendCase {
    BlendMode mode;
    Color4 source;
    std::uint8_t dst[4]; // B G R A
    std::uint8_t expected[4];
};

TEST(Device, BlendModesRoundToEightBits) {
    registerProgram("DeviceTestSolid", {flipVertex, solidPixels});
    // In the second case both 0.5 * 255 and the kept half of red come to 127.5, expected as 128.
    // Disable ignores the destination, alpha included. Additive red would be 127.5 + 200 and stops
    // at 255.
    const BlendCase cases[] = {
        // Source-over: blue 0.2 at alpha 0.2 over opaque red 201 keeps 0.8 of it (160.8).
        {BlendMode::Normal, {0, 0, 0.2f, 0.2f}, {0, 0, 201, 255}, {51, 0, 161, 255}},
        {BlendMode::Normal, {0, 0, 0.5f, 0.5f}, {0, 0, 255, 255}, {128, 0, 128, 255}},
        {BlendMode::Disable, {0, 0, 0.2f, 0.2f}, {0, 0, 200, 255}, {51, 0, 0, 51}},
        {BlendMode::Additive, {0.5f, 0, 0, 0.5f}, {0, 0, 200, 255}, {0, 0, 255, 255}},
    };
    Device& device = Device::shared();
    for (const BlendCase& c : cases) {
        auto target = Texture::create(1, 1);
        std::copy(c.dst, c.dst + 4, target->bits());
        // Room for one register of four floats, the one solidPixels reads at index 0.
        ConstantBuffer constants(16);
        std::memcpy(constants.data(), &c.source, sizeof(Color4));
        device.setRenderTarget(target.get());
        device.setViewport({0, 0, 1, 1});
        device.setBlendMode(c.mode);
        device.setProgram(findProgram("DeviceTestSolid"));
        device.setConstantBuffer(Stage::Pixel, &constants);
        // The quad fills the viewport. Its two triangles share the diagonal from corner 0 to
        // corner 2, which runs through the centre of the only pixel, so that pixel must be drawn
        // by exactly one of them: blended twice, the first case would give blue 92 instead of 51.
        const Vertex quad[4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
        const std::uint16_t indices[6] = {0, 2, 3, 0, 1, 2};
        device.drawIndexed(quad, indices, 6);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(target->bits()[i], c.expected[i]) << "mode " << int(c.mode) << " byte " << i;
    }
    // The device is shared, while the target and constants lived only for one pass of the loop, so
    // no binding or blend mode is left for a later test.
    device.setConstantBuffer(Stage::Pixel, nullptr);
    device.setProgram(nullptr);
    device.setRenderTarget(nullptr);
    device.setBlendMode(BlendMode::Normal);
}

TEST(Device, ByteSourceOverRoundsEveryChannelLikeTheFormula) {
    // d' = s + round(d (255 - sa) / 255) for every destination value and source alpha, with a
    // source colour at half its alpha; colour beyond its alpha saturates.
    for (int alpha = 0; alpha < 256; ++alpha) {
        std::vector<std::uint8_t> dst(256 * 4);
        std::vector<std::uint8_t> src(256 * 4);
        // d is both the pixel's place in the row and its destination value, so one call covers all
        // 256 values for this alpha.
        for (int d = 0; d < 256; ++d) {
            const auto c = std::uint8_t(alpha / 2);
            // Green is zero in the source, so the green result shows the kept part of the
            // destination alone.
            const std::uint8_t s[4] = {c, 0, c, std::uint8_t(alpha)};
            const std::uint8_t t[4] = {std::uint8_t(d), std::uint8_t(d), 255, std::uint8_t(d)};
            std::copy(s, s + 4, src.begin() + d * 4);
            std::copy(t, t + 4, dst.begin() + d * 4);
        }
        blendRowSourceOver(dst.data(), src.data(), 256);
        for (int d = 0; d < 256; ++d) {
            // Alpha 128 over d = 200 keeps 200 * 127 / 255 = 99.6, so 100, and blue becomes 64 +
            // 100 = 164. An exact half cannot occur because 255 is odd, so the rule for ties has
            // no effect.
            const int kept = int(std::lround(d * (255 - alpha) / 255.0));
            ASSERT_EQ(dst[std::size_t(d) * 4 + 1], kept) << d << " under " << alpha;
            ASSERT_EQ(dst[std::size_t(d) * 4], std::min(255, alpha / 2 + kept));
            ASSERT_EQ(dst[std::size_t(d) * 4 + 3], std::min(255, alpha + kept));
        }
    }
    // In the loop above the kept part is at most 255 - alpha, so no sum passes 255. Here alpha is
    // 0 and all 200 is kept: 200 + 100 must stop at 255, not wrap to 44.
    std::uint8_t over[4] = {200, 0, 0, 0};
    const std::uint8_t glow[4] = {100, 0, 0, 0};
    blendRowSourceOver(over, glow, 1);
    EXPECT_EQ(over[0], 255);
    EXPECT_EQ(over[1], 0);
}

TEST(Device, ByteSourceOverBlendsEachPixelOfARowOnItsOwn) {
    // Opaque, empty, partly covering and colour-only sources side by side over the BGRA
    // destination (100, 100, 100, 200), each landing anywhere in a row of nine.
    struct Case {
        std::array<std::uint8_t, 4> source;
        std::array<std::uint8_t, 4> expected;
    };
    const std::vector<Case> cases = {
        {{10, 20, 30, 255}, {10, 20, 30, 255}}, // opaque: the source itself
        {{0, 0, 0, 0}, {100, 100, 100, 200}},   // transparent black: the destination
        {{64, 0, 32, 128}, {114, 50, 82, 228}}, // 100 * 127 / 255 = 49.8, 200 * 127 / 255 = 99.6
        {{200, 0, 0, 0}, {255, 100, 100, 200}}, // colour beyond its alpha saturates
        {{0, 0, 0, 64}, {75, 75, 75, 214}},     // 100 * 191 / 255 = 74.9, 200 * 191 / 255 = 149.8
    };
    constexpr int kRow = 9;
    // Each shift moves the cases along by one, so over the five shifts every case stands at every
    // place in the row, next to different neighbours and in any remainder after a block.
    for (std::size_t shift = 0; shift < cases.size(); ++shift) {
        std::vector<std::uint8_t> dst;
        std::vector<std::uint8_t> src;
        for (int i = 0; i < kRow; ++i) {
            const Case& c = cases[(std::size_t(i) + shift) % cases.size()];
            src.insert(src.end(), c.source.begin(), c.source.end());
            dst.insert(dst.end(), {100, 100, 100, 200});
        }
        blendRowSourceOver(dst.data(), src.data(), kRow);
        for (int i = 0; i < kRow; ++i) {
            const Case& c = cases[(std::size_t(i) + shift) % cases.size()];
            for (std::size_t k = 0; k < 4; ++k)
                ASSERT_EQ(dst[std::size_t(i) * 4 + k], c.expected[k])
                    << "pixel " << i << " channel " << k << " shift " << shift;
        }
    }
}

TEST(Sampler, TexelRunsOnlyWhereSamplesAreWholeTexels) {
    const auto texture = Texture::create(4, 2);
    // Starting at -1 makes the expected x of 0 prove that the call wrote it.
    int x = -1;
    int y = -1;
    const SamplerState linear{Filter::Linear, Address::Border};
    // 0.125 is the centre of column 0, 0.75 the centre of row 1 and 0.25 one texel, so the four
    // samples are columns 0 to 3 exactly.
    EXPECT_TRUE(texelRun(*texture, linear, 0.125f, 0.75f, 0.25f, 0, 4, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    // 0.2 * 4 = 0.8 is off the centre of column 0, so a linear sample would mix two columns.
    EXPECT_FALSE(texelRun(*texture, linear, 0.2f, 0.75f, 0.25f, 0, 2, x, y));
    // Starts on the centre of column 1, but four texels from there would end at column 4, past the
    // last one.
    EXPECT_FALSE(texelRun(*texture, linear, 0.375f, 0.75f, 0.25f, 0, 4, x, y));
    // Half a texel per step puts the second sample between two columns.
    EXPECT_FALSE(texelRun(*texture, linear, 0.125f, 0.75f, 0.125f, 0, 2, x, y));
    // Point filtering needs no centres: 0.35 * 4 = 1.4 falls in column 1, and the next two samples
    // in columns 2 and 3, still inside.
    EXPECT_TRUE(
        texelRun(*texture, {Filter::Point, Address::Clamp}, 0.35f, 0.7f, 0.25f, 0, 3, x, y));
    EXPECT_EQ(x, 1);
}

} // namespace
