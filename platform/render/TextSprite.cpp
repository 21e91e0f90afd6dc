/*
 * Draws text through a cache keyed by everything that shapes its layout or pixels. On a miss, the
 * text is laid out and its glyph outlines recorded; a single undecorated run in a solid paint may
 * become a ready-made picture. Later draws with an equal key reuse that picture, or else the
 * stored layout, which is painted with the caller's brush.
 */
#include "platform/render/TextSprite.h"

#include "platform/render/Brush.h"
#include "platform/render/DeviceContext.h"

#include <algorithm>

namespace platform::render {

namespace {

// Collects the glyph outlines a layout would fill, placed exactly as its own drawing places
// them; a decoration makes the text unfit for a picture.
class OutlineRecorder : public TextRenderer {
public:
    void drawGlyphRun(DeviceContext*, PointF origin, const GlyphRun& run,
                      const GlyphRunDescription&) override {
        // The outline starts at its own baseline zero, so it is moved to the run's origin. Odd
        // bidi levels run right to left: level 1 gives true, level 2 false.
        outlines.push_back(run.fontFace
                               ->glyphRunOutline(run.emSize, run.glyphIndices, run.glyphAdvances,
                                                 run.glyphOffsets, run.bidiLevel % 2 != 0)
                               ->transformed(Matrix3x2::translation(origin.x, origin.y)));
    }
    void drawUnderline(DeviceContext*, PointF, const TextDecoration&) override { decorated = true; }
    void drawStrikethrough(DeviceContext*, PointF, const TextDecoration&) override {
        decorated = true;
    }
    std::vector<GeometryPtr> outlines;
    bool decorated = false;
};

// The box a layout clips its drawing to (its sizes are never negative).
RectF Box(const TextSpriteCache::Key& key) {
    // Serves both as the clip when drawing and as the picture's bounds, so the two agree.
    return RectF::fromXYWH(key.origin.x, key.origin.y, std::max(0.f, key.width),
                           std::max(0.f, key.height));
}

} // namespace

// Transform, origin, paint and antialiasing count because they are baked into the pixels; a field
// left out here would let a stale picture be drawn.
bool TextSpriteCache::Key::operator==(const Key& o) const {
    const auto fontEqual = [](const TextFormatProperties& a, const TextFormatProperties& b) {
        return a.family == b.family && a.weight == b.weight && a.style == b.style &&
               a.size == b.size;
    };
    return text == o.text && fontEqual(font, o.font) && alignment == o.alignment &&
           paragraph == o.paragraph && wrapping == o.wrapping && width == o.width &&
           height == o.height && origin.x == o.origin.x && origin.y == o.origin.y &&
           transform == o.transform && solid == o.solid && paint == o.paint &&
           antialias == o.antialias;
}

// Hashing only some of the compared fields is enough: equal keys still hash alike, and the rest
// merely collide until operator== separates them.
size_t qHash(const TextSpriteCache::Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.font.family, key.font.size, key.width, key.origin.x,
                      key.origin.y, key.paint.color.r, key.paint.opacity);
}

void TextSpriteCache::draw(DeviceContext& dc, const QString& text, const TextFormat& format,
                           float width, float height, PointF origin, const Brush& brush) {
    // Values follow the order of Key's fields; the false and {} hold the places of solid and
    // paint, settled next.
    Key key{text,
            format.properties(),
            format.textAlignment(),
            format.paragraphAlignment(),
            format.wordWrapping(),
            width,
            height,
            origin,
            dc.deviceTransform(),
            false,
            {},
            dc.antialiasMode() == AntialiasMode::PerPrimitive};
    // This must precede the lookup, since both fields take part in it.
    key.solid = SolidPaint::of(brush, key.paint);
    const Sprite& sprite = sprites_.get(key, [&] { return make(dc, key, format, brush); });
    // No picture means either drawing the layout or, when the format was rejected, drawing
    // nothing.
    if (sprite.picture.pixels.isNull()) {
        if (sprite.layout)
            dc.drawTextLayout(origin, *sprite.layout, brush, true);
        return;
    }
    // Matches the clipping that the layout path requests with its last argument.
    dc.pushAxisAlignedClip(Box(key));
    sprite.picture.draw(dc);
    dc.popAxisAlignedClip();
}

TextSpriteCache::Sprite TextSpriteCache::make(DeviceContext& dc, const Key& key,
                                              const TextFormat& format, const Brush& brush) const {
    // The layout keeps its own format: the caller may change the alignments of its own later.
    auto own = TextFormat::create(format.properties());
    // A size that is not positive or finite ends here with an empty sprite.
    if (!own)
        return {};
    own->setTextAlignment(format.textAlignment());
    own->setParagraphAlignment(format.paragraphAlignment());
    own->setWordWrapping(format.wordWrapping());
    Sprite sprite{TextLayoutBox::create(key.text, own, key.width, key.height), {}};
    OutlineRecorder recorder;
    // Drawing at the key's origin puts that origin into the recorded outlines, so only the
    // transform remains to be applied.
    if (sprite.layout)
        sprite.layout->draw(recorder, &dc, key.origin);
    // Overlapping runs blended one by one round differently from one picture of them all.
    if (key.solid && FillPicture::canBlit(key.transform) && recorder.outlines.size() == 1 &&
        !recorder.decorated)
        sprite.picture = FillPicture::make(
            recorder.outlines.front()->path(), brush, key.transform, key.antialias,
            RectL::covering(key.transform.transformRect(Box(key))).inflated(1));
    return sprite;
}

} // namespace platform::render
