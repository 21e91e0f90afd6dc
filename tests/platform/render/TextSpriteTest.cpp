// A text drawn through the sprite cache gives the very pixels of drawing its layout, whether
// the picture is made or reused, under the view clip or not, at any sub-pixel origin, and for
// texts the cache cannot blit; a change of text, format, box, brush or origin gives a new
// picture, and pictures left undrawn for a paint are dropped.

#include "platform/render/TextSprite.h"

#include "PixelTestSupport.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace {

std::shared_ptr<TextFormat> Format(float size, ParagraphAlignment paragraph) {
    auto format = TextFormat::create({QStringLiteral("DejaVu Sans"), 400, FontStyle::Normal, size});
    format->setWordWrapping(WordWrapping::NoWrap);
    format->setParagraphAlignment(paragraph);
    return format;
}

struct SpriteCase {
    QString text;
    float size;
    ParagraphAlignment paragraph;
    PointF origin;
    float width, height;
    float opacity;
    Matrix3x2 transform;
    bool viewClip; // a clip around the whole drawing cutting through the text, as a control's
};

// The background every case draws over: two colours and a soft band, so that the blending of
// half-covered pixels shows.
void Background(DeviceContext& dc) {
    dc.clear(ColorF{0.17f, 0.2f, 0.24f, 1});
    dc.fillRectangle({0, 20, 160, 30}, *SolidColorBrush::create({0.8f, 0.8f, 0.75f, 1}, 0.6f));
}

// One paint of `c` on a fresh 160 x 48 picture, straight from the layout or through `cache`.
QImage Paint(const SpriteCase& c, TextSpriteCache* cache) {
    Canvas canvas(160, 48, {AlphaMode::Ignore, 96, 96, BitmapOptions::Target});
    DeviceContext& dc = *canvas.context;
    const auto brush = SolidColorBrush::create({0.9f, 0.93f, 1, 1}, c.opacity);
    const auto format = Format(c.size, c.paragraph);
    dc.beginDraw();
    Background(dc);
    dc.setTransform(c.transform);
    if (c.viewClip)
        dc.pushAxisAlignedClip({20, 4, 70, 44});
    if (cache) {
        cache->nextPaint();
        cache->draw(dc, c.text, *format, c.width, c.height, c.origin, *brush);
    } else {
        dc.drawTextLayout(c.origin, *TextLayoutBox::create(c.text, format, c.width, c.height),
                          *brush, true);
    }
    if (c.viewClip)
        dc.popAxisAlignedClip();
    EXPECT_TRUE(dc.endDraw());
    return canvas.target->image().copy();
}

const Matrix3x2 Unmoved{}, Shifted = Matrix3x2::translation(3, -2),
                           Scaled = Matrix3x2::scale(1.5f, 1.5f),
                           HalfShift = Matrix3x2::translation(0.5f, 0);

const SpriteCase Cases[] = {
    {"Clip 12: Title",
     10,
     ParagraphAlignment::Center,
     {20.5f, 10.5f},
     120,
     26,
     0.5f,
     Unmoved,
     true},
    {"Clip 12: Title", 10, ParagraphAlignment::Center, {20.5f, 10.5f}, 30, 26, 0.5f, Unmoved, true},
    {"Voice over", 10, ParagraphAlignment::Near, {7.25f, 3.75f}, 90, 26, 1, Unmoved, false},
    {"Waygq|", 14, ParagraphAlignment::Center, {101.9f, 20.1f}, 50, 20, 0.8f, Shifted, true},
    {"Ab", 12, ParagraphAlignment::Center, {-3.5f, -6.5f}, 40, 26, 0.5f, Unmoved, false},
    // Not blittable: a scale, a half-pixel shift, an empty text.
    {"Scaled", 10, ParagraphAlignment::Center, {10.5f, 2.5f}, 80, 20, 0.5f, Scaled, false},
    {"Half", 10, ParagraphAlignment::Center, {10.5f, 2.5f}, 80, 20, 0.5f, HalfShift, true},
    {"", 10, ParagraphAlignment::Center, {10.5f, 2.5f}, 80, 20, 0.5f, Unmoved, false},
};

TEST(TextSprite, MadeAndReusedPicturesGiveThePixelsOfTheLayout) {
    for (const SpriteCase& c : Cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " at " << c.origin.x << ","
                                        << c.origin.y << " in " << c.width);
        const QImage direct = Paint(c, nullptr);
        TextSpriteCache cache;
        EXPECT_TRUE(Paint(c, &cache) == direct) << "the paint that makes the picture";
        EXPECT_TRUE(Paint(c, &cache) == direct) << "the paint that reuses it";
        EXPECT_EQ(cache.size(), 1);
    }
}

TEST(TextSprite, EveryChangeGivesTheFreshPicture) {
    const SpriteCase base = Cases[0];
    auto changed = [&](auto change) {
        SpriteCase c = base;
        change(c);
        return c;
    };
    const SpriteCase changes[] = {
        changed([](SpriteCase& c) { c.text = "Clip 12: Other"; }),
        changed([](SpriteCase& c) { c.size = 12; }),
        changed([](SpriteCase& c) { c.paragraph = ParagraphAlignment::Near; }),
        changed([](SpriteCase& c) { c.width = 60; }),
        changed([](SpriteCase& c) { c.height = 20; }),
        changed([](SpriteCase& c) { c.opacity = 0.8f; }),
        changed([](SpriteCase& c) { c.origin.x += 0.25f; }),
        changed([](SpriteCase& c) { c.origin.y += 7; }),
        changed([](SpriteCase& c) { c.transform = Shifted; }),
    };
    for (const SpriteCase& c : changes) {
        TextSpriteCache cache;
        Paint(base, &cache);
        EXPECT_TRUE(Paint(c, &cache) == Paint(c, nullptr))
            << c.text.toStdString() << " " << c.size << " " << c.width << "x" << c.height;
    }
}

TEST(TextSprite, PicturesNotDrawnDuringAPaintAreDropped) {
    TextSpriteCache cache;
    Paint(Cases[0], &cache);
    Paint(Cases[2], &cache);
    EXPECT_EQ(cache.size(), 2) << "the previous paint's picture stays for one paint";
    cache.nextPaint();
    EXPECT_EQ(cache.size(), 1);
    cache.nextPaint();
    EXPECT_EQ(cache.size(), 0);
}

} // namespace
