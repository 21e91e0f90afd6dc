/*
 * Checks the effect graph end to end by drawing effects and images into a small canvas and
 * comparing single target pixels with values worked out by hand. A generated pattern stands at the
 * input end and counts the area requested from it, which shows how far a draw reaches back through
 * the graph. Further tests cover the refusal of bad connections and values, the registration of
 * effect classes with a small custom kernel, and the blend functions called directly on pixel
 * values.
 */
#include "PixelTestSupport.h"
#include "platform/render/Blend.h"
#include "platform/render/BuiltinEffects.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

using namespace platform::render;
using namespace rendertest;

namespace {

// A large generated input (like the noise of a dissolve, twice the frame) that counts the
// pixels it is asked for.
class CountingPattern : public Image {
public:
    explicit CountingPattern(RectL bounds) : bounds_(bounds) {}
    // The colour encodes the position, so a target pixel reveals which input pixel it came from:
    // (3, 5) gives 0xff030500. Only the low eight bits of each coordinate are kept, so the pattern
    // repeats after 256 pixels.
    static uint32_t patternAt(int32_t x, int32_t y) {
        return 0xff000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8;
    }
    RectL bounds() const override { return bounds_; }
    ImageTile render(const RectL& region) const override {
        // Counts the whole requested region, including any part outside the bounds, so an
        // oversized request shows up even where it yields nothing but transparent pixels.
        rendered += region.area();
        ImageTile tile = ImageTile::transparent(region);
        // Only the overlap with the bounds is filled; the rest of the tile stays transparent. Rows
        // are addressed by image coordinate, but the columns within a row start at the region's
        // left edge.
        const RectL area = region.intersected(bounds_);
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                tile.mutableRow(y)[x - region.left] = patternAt(x, y);
        return tile;
    }
    // Mutable because render() is const and still has to count; atomic so that concurrent render()
    // calls would not lose additions.
    mutable std::atomic<int64_t> rendered{0};

private:
    RectL bounds_;
};

BitmapPtr filled(uint32_t w, uint32_t h, uint32_t argb) {
    std::vector<uint32_t> px(size_t(w) * h, argb);
    return Bitmap::create({w, h}, {}, px.data(), int(w * 4));
}

// Each output pixel is the brightest of itself and its two horizontal neighbours: a kernel
// that needs more input than it outputs.
class HorizontalMaxKernel : public EffectKernel {
public:
    RectL outputBounds(std::span<const RectL> in) const override { return in[0].inflated(1); }
    // Must cover whatever render() reads: one column more on each side, in the same rows. An
    // output of columns 6 to 7, right edge excluded, asks for input columns 5 to 8.
    void mapOutputToInputs(const RectL& out, std::span<RectL> in) const override {
        in[0] = {out.left - 1, out.top, out.right + 1, out.bottom};
    }
    void render(std::span<const ImageTile> in, ImageTile& out) const override {
        for (int32_t y = out.region.top; y < out.region.bottom; ++y)
            for (int32_t x = out.region.left; x < out.region.right; ++x) {
                uint32_t best = 0;
                // Compares packed ARGB values as plain numbers, so alpha decides first, then red,
                // green and blue. Starting from 0 makes a fully transparent neighbourhood give a
                // transparent pixel.
                for (int32_t dx = -1; dx <= 1; ++dx)
                    best = std::max(best, in[0].pixelAt(x + dx, y));
                out.mutableRow(y)[x - out.region.left] = best;
            }
    }
};

const QUuid kHorizontalMax{0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55,
                           0x55,       0x55,   0x55,   0x55, 0x55};

EffectClass horizontalMaxClass() {
    return {kHorizontalMax, "HorizontalMax", 1, {}, [] {
                return std::make_unique<HorizontalMaxKernel>();
            }};
}

class EffectGraph : public testing::Test {
protected:
    // Does not clear the target, so a test that draws twice still has the first picture
    // underneath.
    void draw(const Image& image, PointF offset = {}) {
        canvas.context->beginDraw();
        canvas.context->drawImage(image, offset);
        EXPECT_TRUE(canvas.context->endDraw());
    }
    EffectPtr make(const QUuid& id) { return canvas.context->createEffect(id); }
    Canvas canvas;
    // GoogleTest builds a new fixture for each test, so the count starts at zero every time.
    std::shared_ptr<CountingPattern> noise =
        std::make_shared<CountingPattern>(RectL{0, 0, 2000, 2000});
};

TEST_F(EffectGraph, CreatingAndConfiguringComputesNothing) {
    EffectPtr offset = make(effects::Offset);
    EffectPtr composite = make(effects::Composite);
    // Asserts instead of expecting, since the lines below dereference both pointers.
    ASSERT_TRUE(offset && composite);
    EXPECT_TRUE(offset->setInput(0, noise));
    EXPECT_TRUE(offset->setValue(effects::OffsetAmount, Vector2{-3, -5}));
    EXPECT_TRUE(composite->setInput(1, offset->output()));
    EXPECT_EQ(noise->rendered, 0);
}

TEST_F(EffectGraph, ChainEvaluatesOnlyTheDrawnRegion) {
    EffectPtr offset = make(effects::Offset);
    EffectPtr composite = make(effects::Composite);
    offset->setInput(0, noise);
    // A negative offset moves the image left and up, so target pixel (0, 0) shows noise pixel (3,
    // 5) and (15, 10) shows (18, 15). The noise is opaque and hides the blue input below it.
    offset->setValue(effects::OffsetAmount, Vector2{-3, -5});
    composite->setInput(0, filled(16, 16, 0xff0000ff));
    composite->setInput(1, offset->output());
    draw(*composite);
    // The target is 16x16; with the filter margin the noise is asked for a few hundred pixels
    // of its four million.
    EXPECT_GT(noise->rendered, 0);
    // Leaves room for four extra pixels on each side of the 16x16 target.
    EXPECT_LE(noise->rendered, 24 * 24);
    EXPECT_EQ(pixel(*canvas.target, 0, 0), CountingPattern::patternAt(3, 5));
    EXPECT_EQ(pixel(*canvas.target, 15, 10), CountingPattern::patternAt(18, 15));
}

TEST_F(EffectGraph, ClipsAndTransformsLimitTheEvaluatedRegion) {
    canvas.context->beginDraw();
    canvas.context->setTransform(Matrix3x2::scale(2, 2)); // 8x8 image pixels cover the target
    // The clip is given in the coordinates of the current transform, so it has to come after
    // setTransform() to be doubled.
    canvas.context->pushAxisAlignedClip({0, 0, 4, 2});    // 8x4 target pixels
    canvas.context->drawImage(*noise);
    canvas.context->popAxisAlignedClip();
    EXPECT_TRUE(canvas.context->endDraw());
    // The clip spans 4x2 image pixels; the limit allows two more on each side.
    EXPECT_LE(noise->rendered, 8 * 6);
    EXPECT_EQ(pixel(*canvas.target, 9, 9), 0u);
}

TEST_F(EffectGraph, Crop) {
    EffectPtr crop = make(effects::Crop);
    crop->setInput(0, filled(16, 16, 0xff00ff00));
    // The four numbers are left, top, right and bottom, with right and bottom excluded: pixel (6,
    // 6) is already outside.
    crop->setValue(effects::CropRect, Vector4{2, 2, 6, 6});
    EXPECT_EQ(crop->bounds(), (RectL{2, 2, 6, 6}));
    draw(*crop);
    EXPECT_EQ(pixel(*canvas.target, 1, 1), 0u);
    EXPECT_EQ(pixel(*canvas.target, 3, 3), 0xff00ff00u);
    EXPECT_EQ(pixel(*canvas.target, 6, 6), 0u);
}

TEST_F(EffectGraph, CompositeIsSourceOver) {
    EffectPtr composite = make(effects::Composite);
    composite->setInput(0, filled(16, 16, 0xff0000ff));
    composite->setInput(1, filled(8, 16, 0x80800000)); // half-transparent red, left half
    draw(*composite);
    // Colours are premultiplied, so red 0x80 at alpha 0x80 is full red at half strength. Blue
    // keeps 255 - 128 = 127, or 0x7f, and alpha adds up to 255.
    EXPECT_TRUE(near(pixel(*canvas.target, 2, 2), 0xff80007f, 1))
        << hex(pixel(*canvas.target, 2, 2)).toStdString();
    EXPECT_EQ(pixel(*canvas.target, 12, 2), 0xff0000ffu);
}

TEST_F(EffectGraph, CompositeWithAMissingInputShowsTheOther) {
    EffectPtr composite = make(effects::Composite);
    composite->setInput(1, filled(4, 4, 0xffff0000));
    draw(*composite);
    EXPECT_EQ(pixel(*canvas.target, 1, 1), 0xffff0000u);
    EXPECT_EQ(pixel(*canvas.target, 5, 5), 0u);
}

TEST_F(EffectGraph, AffineTransformMovesAndScales) {
    EffectPtr affine = make(effects::AffineTransform2D);
    affine->setInput(0, filled(2, 2, 0xffff0000));
    affine->setValue(effects::AffineInterpolation, uint32_t(Interpolation::Nearest));
    // The left matrix applies first: columns 0 to 2 scale to 0 to 4, then move to 3 to 7. In the
    // reverse order the shift would be doubled as well. Nearest sampling keeps the edges hard, so
    // exact colours can be compared.
    affine->setValue(effects::AffineMatrix, Matrix3x2::scale(2, 2) * Matrix3x2::translation(3, 0));
    EXPECT_EQ(affine->bounds(), (RectL{3, 0, 7, 4}));
    draw(*affine);
    EXPECT_EQ(pixel(*canvas.target, 2, 1), 0u);
    EXPECT_EQ(pixel(*canvas.target, 3, 0), 0xffff0000u);
    EXPECT_EQ(pixel(*canvas.target, 6, 3), 0xffff0000u);
    EXPECT_EQ(pixel(*canvas.target, 7, 3), 0u);
}

// A resampling transform keeps its last output while nothing changed: a new matrix or new
// input pixels must still give the new picture.
TEST_F(EffectGraph, AffineTransformFollowsANewMatrixAndNewPixels) {
    const BitmapPtr red = filled(2, 2, 0xffff0000);
    EffectPtr affine = make(effects::AffineTransform2D);
    affine->setInput(0, red);
    affine->setValue(effects::AffineInterpolation, uint32_t(Interpolation::Nearest));
    affine->setValue(effects::AffineMatrix, Matrix3x2::scale(2, 2) * Matrix3x2::translation(3, 0));
    draw(*affine);
    EXPECT_EQ(pixel(*canvas.target, 3, 0), 0xffff0000u);
    // Scaled and moved 5 right instead of 3: covers x 5..8.
    affine->setValue(effects::AffineMatrix, Matrix3x2::scale(2, 2) * Matrix3x2::translation(5, 0));
    canvas.context->beginDraw();
    // The first picture covered column 4, which would otherwise stay red and fail the check below.
    canvas.context->clear({0, 0, 0, 0});
    EXPECT_TRUE(canvas.context->endDraw());
    draw(*affine);
    EXPECT_EQ(pixel(*canvas.target, 4, 0), 0u);
    EXPECT_EQ(pixel(*canvas.target, 8, 3), 0xffff0000u);
    const std::vector<uint32_t> blue(4, 0xff0000ffu);
    // Overwrites the same bitmap without another setInput(), so the effect has to notice the
    // changed pixels by itself. The 8 is the row pitch in bytes: two pixels of four bytes.
    ASSERT_TRUE(red->copyFromMemory(blue.data(), 8));
    draw(*affine);
    EXPECT_EQ(pixel(*canvas.target, 5, 0), 0xff0000ffu);
}

TEST_F(EffectGraph, DrawImageOffsetAndImageRect) {
    canvas.context->beginDraw();
    // The 2x2 part lands on target pixels 4 and 5 in each direction, so (5, 5) shows pattern pixel
    // (1, 1).
    canvas.context->drawImage(*noise, {4, 4}, RectL{0, 0, 2, 2});
    EXPECT_TRUE(canvas.context->endDraw());
    EXPECT_EQ(pixel(*canvas.target, 5, 5), CountingPattern::patternAt(1, 1));
    EXPECT_EQ(pixel(*canvas.target, 6, 6), 0u);
    EXPECT_EQ(pixel(*canvas.target, 3, 3), 0u);
}

TEST_F(EffectGraph, RefusesCyclesBadIndicesAndWrongTypes) {
    EffectPtr a = make(effects::Offset);
    EffectPtr b = make(effects::Offset);
    EXPECT_TRUE(b->setInput(0, a->output()));
    // b already reads from a, so this link would close a loop; the next line tries the shortest
    // loop, an effect feeding itself.
    EXPECT_FALSE(a->setInput(0, b->output()));
    EXPECT_FALSE(a->setInput(0, a->output()));
    EXPECT_FALSE(a->setInput(1, noise));
    EXPECT_FALSE(a->setInput(-1, noise));
    EXPECT_FALSE(a->setValue(effects::OffsetAmount, 3.0f));
    EXPECT_FALSE(a->setValue(7, Vector2{1, 1}));
    // The refused values left the property at its default.
    EXPECT_EQ(a->valueAs<Vector2>(effects::OffsetAmount), (Vector2{0, 0}));
    EXPECT_EQ(a->value(7), nullptr);
}

TEST(EffectRegistry, UnknownDuplicateAndCustomClasses) {
    FactoryPtr factory = Factory::create();
    EXPECT_EQ(factory->createEffect(kHorizontalMax), nullptr);
    EXPECT_TRUE(factory->registerEffect(horizontalMaxClass()));
    EXPECT_FALSE(factory->registerEffect(horizontalMaxClass()));
    EXPECT_FALSE(factory->registerEffect(
        {QUuid(), "NoId", 1, {}, [] { return std::make_unique<HorizontalMaxKernel>(); }}));
    EXPECT_FALSE(factory->registerEffect({QUuid::createUuid(), "NoKernel", 1, {}, {}}));
    // Registries are per factory.
    EXPECT_FALSE(Factory::create()->isRegistered(kHorizontalMax));
    EXPECT_TRUE(factory->isRegistered(effects::Composite));
}

TEST(EffectRegistry, CustomKernelGetsTheNeighboursItAsksFor) {
    Canvas canvas;
    // Registered with the canvas context's own factory, because a class registered with another
    // one would be unknown to createEffect() here.
    canvas.context->factory()->registerEffect(horizontalMaxClass());
    EffectPtr effect = canvas.context->createEffect(kHorizontalMax);
    ASSERT_NE(effect, nullptr);
    auto dot = Bitmap::create({16, 16});
    const uint32_t red = 0xffff0000;
    // One red pixel at (5, 5). Without the clip the kernel would spread it over columns 4 to 6 of
    // that row.
    dot->copyFromMemory(&red, 4, RectL{5, 5, 6, 6});
    effect->setInput(0, dot);
    canvas.context->beginDraw();
    canvas.context->pushAxisAlignedClip(
        {6, 0, 7, 16}); // only column 6: needs column 5 of the input
    canvas.context->drawImage(*effect);
    canvas.context->popAxisAlignedClip();
    EXPECT_TRUE(canvas.context->endDraw());
    EXPECT_EQ(pixel(*canvas.target, 6, 5), red);
    EXPECT_EQ(pixel(*canvas.target, 4, 5), 0u); // outside the clip
}

TEST(Blend, SourceOverMatchesTheFormula) {
    // Each row holds source, destination and expected result, premultiplied: a transparent source,
    // an opaque one, a half-transparent one and an empty destination. In the third, blue becomes
    // 255 * 127 / 255 = 0x7f while the source's red 0x40 is added unchanged.
    const uint32_t cases[][3] = {
        {0x00000000, 0xff123456, 0xff123456},
        {0xff000000, 0xff123456, 0xff000000},
        {0x80400000, 0xff0000ff, 0xff40007f},
        {0x80808080, 0x00000000, 0x80808080},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(sourceOver(c[0], c[1]), c[2], 1))
            << hex(sourceOver(c[0], c[1])).toStdString();
}

TEST(Blend, CopyOpaqueSetsOnlyTheAlphaOfEveryPixel) {
    // Lengths around the four-pixel steps: the last pixels go one by one.
    for (const size_t count : {0u, 1u, 3u, 4u, 7u, 9u}) {
        // One element more than is copied, as a guard value; with a count of 0 it is the only one.
        std::vector<uint32_t> source(count), dest(count + 1, 0x01020304u);
        for (size_t i = 0; i < count; ++i)
            source[i] = uint32_t(i) * 0x11223344u;
        copyOpaque(dest.data(), source.data(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(dest[i], source[i] | 0xff000000u) << count << " " << i;
        EXPECT_EQ(dest[count], 0x01020304u) << count; // nothing beyond the pixels
    }
}

} // namespace
