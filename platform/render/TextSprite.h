// TextSpriteCache: laid-out texts filled once into pictures of their own and blitted on later
// paints. Filling glyph outlines is what makes text-heavy controls slow to paint (every glyph is
// a curved path for the raster engine), while most of their texts stay put from one paint to
// the next. A picture is made for one text, format, box, solid brush, transform and origin,
// and blitting it gives exactly the pixels of the fill; a text that cannot be blitted that way
// (scaled or turned transform, gradient brush, several glyph runs that may overlap) is drawn as
// before. Pictures not drawn during one paint are forgotten at the next.
#pragma once

#include "platform/render/FillPicture.h"
#include "platform/render/Text.h"

#include <memory>

namespace platform::render {

class Brush;
class DeviceContext;

class TextSpriteCache {
public:
    /// Draws `text` laid out with `format` in a box of `width` x `height` with its top-left at
    /// `origin`, clipped to the box: the pixels of drawTextLayout(origin, *layout, brush, true)
    /// for the layout TextLayoutBox::create(text, format, width, height) gives.
    void draw(DeviceContext& dc, const QString& text, const TextFormat& format, float width,
              float height, PointF origin, const Brush& brush);
    /// Starts a paint: the pictures the previous paint did not draw are dropped.
    void nextPaint() { sprites_.next(); }
    /// The pictures kept (for tests of the cache's bounds).
    qsizetype size() const { return sprites_.size(); }

    struct Key {
        QString text;
        TextFormatProperties font;
        TextAlignment alignment;
        ParagraphAlignment paragraph;
        WordWrapping wrapping;
        float width, height;
        PointF origin;
        Matrix3x2 transform;
        bool solid;
        SolidPaint paint;
        bool antialias;
        bool operator==(const Key& o) const;
    };

private:
    struct Sprite {
        TextLayoutBoxPtr layout; // drawn directly when the picture is null
        FillPicture picture;
    };
    Sprite make(DeviceContext& dc, const Key& key, const TextFormat& format,
                const Brush& brush) const;

    PaintGenerations<Key, Sprite> sprites_;
};

size_t qHash(const TextSpriteCache::Key& key, size_t seed = 0);

} // namespace platform::render
