#include "platform/render/TextSprite.h"

#include "platform/render/Brush.h"
#include "platform/render/DeviceContext.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace platform::render {

namespace {

// Collects the glyph outlines a layout would fill, placed exactly as its own drawing places
// them; a decoration makes the text unfit for a picture.
class OutlineRecorder : public TextRenderer {
public:
    void drawGlyphRun(DeviceContext*, PointF origin, const GlyphRun& run,
                      const GlyphRunDescription&) override {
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

// A blit lands on the pixels of a fill only under a whole-pixel translation.
bool WholePixelShift(const Matrix3x2& m) {
    return m.m11 == 1 && m.m22 == 1 && m.m12 == 0 && m.m21 == 0 && m.dx == std::floor(m.dx) &&
           m.dy == std::floor(m.dy);
}

RectF Grown(const RectF& r) {
    return {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
}

// The box a layout clips its drawing to (its sizes are never negative).
RectF Box(const TextSpriteCache::Key& key) {
    return RectF::fromXYWH(key.origin.x, key.origin.y, std::max(0.f, key.width),
                           std::max(0.f, key.height));
}

} // namespace

bool TextSpriteCache::Key::operator==(const Key& o) const {
    const auto fontEqual = [](const TextFormatProperties& a, const TextFormatProperties& b) {
        return a.family == b.family && a.weight == b.weight && a.style == b.style &&
               a.size == b.size;
    };
    return text == o.text && fontEqual(font, o.font) && alignment == o.alignment &&
           paragraph == o.paragraph && wrapping == o.wrapping && width == o.width &&
           height == o.height && origin.x == o.origin.x && origin.y == o.origin.y &&
           transform == o.transform && solid == o.solid && color == o.color &&
           opacity == o.opacity && antialias == o.antialias;
}

size_t qHash(const TextSpriteCache::Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.font.family, key.font.size, key.width, key.origin.x,
                      key.origin.y, key.color.r, key.color.g, key.color.b);
}

void TextSpriteCache::nextPaint() {
    previous_ = std::move(current_);
    current_.clear();
}

void TextSpriteCache::draw(DeviceContext& dc, const QString& text, const TextFormat& format,
                           float width, float height, PointF origin, const Brush& brush) {
    const auto* solid = dynamic_cast<const SolidColorBrush*>(&brush);
    const Key key{text,
                  format.properties(),
                  format.textAlignment(),
                  format.paragraphAlignment(),
                  format.wordWrapping(),
                  width,
                  height,
                  origin,
                  dc.deviceTransform(),
                  solid != nullptr,
                  solid ? solid->color() : ColorF{},
                  brush.opacity(),
                  dc.antialiasMode() == AntialiasMode::PerPrimitive};
    auto found = current_.find(key);
    if (found == current_.end()) {
        const auto kept = previous_.find(key);
        if (kept != previous_.end()) {
            found = current_.insert(key, std::move(*kept));
            previous_.erase(kept);
        } else {
            found = current_.insert(key, make(dc, key, format, brush));
        }
    }
    if (found->pixels.isNull()) {
        if (found->layout)
            dc.drawTextLayout(origin, *found->layout, brush, true);
        return;
    }
    blit(dc, key, *found);
}

TextSpriteCache::Sprite TextSpriteCache::make(DeviceContext& dc, const Key& key,
                                              const TextFormat& format, const Brush& brush) const {
    // The layout keeps its own format: the caller may change the alignments of its own later.
    auto own = TextFormat::create(format.properties());
    if (!own)
        return {};
    own->setTextAlignment(format.textAlignment());
    own->setParagraphAlignment(format.paragraphAlignment());
    own->setWordWrapping(format.wordWrapping());
    Sprite sprite{TextLayoutBox::create(key.text, own, key.width, key.height), {}, {}};
    OutlineRecorder recorder;
    if (sprite.layout)
        sprite.layout->draw(recorder, &dc, key.origin);
    // Overlapping runs blended one by one round differently from one picture of them all.
    if (!key.solid || !WholePixelShift(key.transform) || recorder.outlines.size() != 1 ||
        recorder.decorated)
        return sprite;
    const QPainterPath& path = recorder.outlines.front()->path();
    // What a fill could touch (its bounds grown by a pixel of antialiasing) inside the box.
    const RectL area =
        RectL::covering(
            Grown(key.transform.transformRect(RectF::fromQRectF(path.controlPointRect()))))
            .intersected(RectL::covering(Grown(key.transform.transformRect(Box(key)))));
    if (area.isEmpty())
        return sprite;
    sprite.at = QPoint(area.left, area.top);
    sprite.pixels =
        QImage(int(area.width()), int(area.height()), QImage::Format_ARGB32_Premultiplied);
    sprite.pixels.fill(Qt::transparent);
    QPainter painter(&sprite.pixels);
    painter.setRenderHint(QPainter::Antialiasing, key.antialias);
    painter.setTransform(key.transform.toQTransform() *
                         QTransform::fromTranslate(-area.left, -area.top));
    painter.setOpacity(brush.opacity());
    painter.fillPath(path, brush.toQBrush());
    return sprite;
}

void TextSpriteCache::blit(DeviceContext& dc, const Key& key, const Sprite& sprite) const {
    // The picture's pixel offset in the user space the context paints in.
    const QPoint at(sprite.at.x() - int(key.transform.dx), sprite.at.y() - int(key.transform.dy));
    dc.pushAxisAlignedClip(Box(key));
    dc.paintWith(RectF::fromXYWH(float(at.x()), float(at.y()), float(sprite.pixels.width()),
                                 float(sprite.pixels.height())),
                 [&](QPainter& p) { p.drawImage(at, sprite.pixels); });
    dc.popAxisAlignedClip();
}

} // namespace platform::render
