// A rounded rectangle filled through the picture cache gives the very pixels of filling it on
// the target, whether its picture is made or reused, under a clip or not, however far the
// rectangle reaches past the target; transforms a blit cannot follow and gradient brushes are
// filled as before.

#include "platform/render/FillPicture.h"

#include "PixelTestSupport.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace {

struct FillCase {
    RoundedRect rect;
    BrushPtr brush;
    Matrix3x2 transform;
    bool clip;
};

// One paint of `c` over a two-colour background, straight or through `cache`.
QImage Paint(const FillCase& c, FillPictureCache* cache) {
    Canvas canvas(64, 40, {AlphaMode::Ignore, 96, 96, BitmapOptions::Target});
    DeviceContext& dc = *canvas.context;
    dc.beginDraw();
    dc.clear(ColorF{0.13f, 0.15f, 0.18f, 1});
    dc.fillRectangle({0, 18, 64, 26}, *SolidColorBrush::create({0.8f, 0.2f, 0.2f, 1}, 0.5f));
    dc.setTransform(c.transform);
    if (c.clip)
        dc.pushAxisAlignedClip({10, 0, 40, 30});
    if (cache) {
        cache->nextPaint();
        cache->fillRoundedRectangle(dc, c.rect, *c.brush);
    } else {
        dc.fillRoundedRectangle(c.rect, *c.brush);
    }
    if (c.clip)
        dc.popAxisAlignedClip();
    EXPECT_TRUE(dc.endDraw());
    return canvas.target->image().copy();
}

TEST(FillPicture, MadeAndReusedPicturesGiveThePixelsOfTheFill) {
    const BrushPtr face = SolidColorBrush::create({0.35f, 0.38f, 0.42f, 1});
    const BrushPtr faint = SolidColorBrush::create({1, 0, 0, 1}, 0.1f);
    const BrushPtr gradient = LinearGradientBrush::create(
        {0, 0}, {60, 0}, GradientStopCollection::create({{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0.5f}}}));
    const FillCase cases[] = {
        {{{17.5f, 2.5f, 53.5f, 30.5f}, 3, 3}, face, {}, false},
        {{{17.5f, 2.5f, 53.5f, 30.5f}, 3, 3}, face, {}, true},
        {{{3.25f, 11.75f, 30.6f, 25.1f}, 3, 3}, faint, Matrix3x2::translation(4, 2), true},
        {{{-6.5f, -2.5f, 12.5f, 8.5f}, 2, 2}, face, {}, false},
        // Far wider than any picture may be (a long clip on a zoomed-in timeline).
        {{{-40000.5f, 2.5f, 40000.5f, 30.5f}, 3, 3}, face, {}, false},
        {{{-40000.5f, 2.5f, 40000.5f, 30.5f}, 3, 3}, faint, Matrix3x2::translation(-3, 1), true},
        // Filled as before: a scale, a half-pixel shift, a gradient.
        {{{5.5f, 5.5f, 20.5f, 15.5f}, 3, 3}, face, Matrix3x2::scale(1.5f, 1.5f), false},
        {{{5.5f, 5.5f, 20.5f, 15.5f}, 3, 3}, face, Matrix3x2::translation(0.5f, 0), true},
        {{{5.5f, 5.5f, 60.5f, 15.5f}, 3, 3}, gradient, {}, false},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.rect.left << "," << c.rect.rect.top);
        const QImage direct = Paint(c, nullptr);
        FillPictureCache cache;
        EXPECT_TRUE(Paint(c, &cache) == direct) << "the paint that makes the picture";
        EXPECT_TRUE(Paint(c, &cache) == direct) << "the paint that reuses it";
    }
}

TEST(FillPicture, AMovedOrRecolouredRectangleGetsAFreshPicture) {
    const FillCase base{{{17.5f, 2.5f, 53.5f, 30.5f}, 3, 3},
                        SolidColorBrush::create({0.35f, 0.38f, 0.42f, 1}),
                        {},
                        false};
    FillCase moved = base, recoloured = base, shifted = base;
    moved.rect.rect.left += 0.25f;
    recoloured.brush = SolidColorBrush::create({0.35f, 0.38f, 0.42f, 1}, 0.5f);
    shifted.transform = Matrix3x2::translation(2, 3);
    for (const FillCase& c : {moved, recoloured, shifted}) {
        FillPictureCache cache;
        Paint(base, &cache);
        EXPECT_TRUE(Paint(c, &cache) == Paint(c, nullptr));
        EXPECT_EQ(cache.size(), 2) << "the earlier picture stays for one paint";
    }
}

} // namespace
