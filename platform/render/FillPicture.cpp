/*
 * Paints a solid rounded rectangle from a picture of it in device pixels, so that an unchanged one
 * need not be filled again. The cache is asked with a key of what shapes those pixels and a maker
 * that rasterizes the path. Fills that cannot be kept this way go straight to the context.
 */
#include "platform/render/FillPicture.h"

#include "platform/render/Brush.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Geometry.h"
#include "platform/render/PixelMemory.h"

#include <QPainter>
#include <cmath>

namespace platform::render {

namespace {

RectF Grown(const RectF& r) {
    return {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
}

} // namespace

// A whole-pixel shift puts each picture pixel on exactly one target pixel, without resampling: dx
// = 3 passes, dx = 3.5 fails because its floor is 3.
bool FillPicture::canBlit(const Matrix3x2& m) {
    return m.m11 == 1 && m.m22 == 1 && m.m12 == 0 && m.m21 == 0 && m.dx == std::floor(m.dx) &&
           m.dy == std::floor(m.dy);
}

FillPicture FillPicture::make(const QPainterPath& path, const Brush& brush,
                              const Matrix3x2& transform, bool antialias, const RectL& limit) {
    // What the fill could touch: its bounds grown by a pixel of antialiasing.
    const RectL area =
        RectL::covering(Grown(transform.transformRect(RectF::fromQRectF(path.controlPointRect()))))
            .intersected(limit);
    if (area.isEmpty())
        return {};
    FillPicture picture{recycledImage(QSize(int(area.width()), int(area.height()))),
                        QPoint(area.left, area.top), transform};
    // fillPath() blends over what is there, so the image has to start out transparent.
    picture.pixels.fill(Qt::transparent);
    QPainter painter(&picture.pixels);
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    // The left matrix applies first: user space to device, then the area's corner to the image
    // origin. With area.left = 10, device x 12 lands in column 2.
    painter.setTransform(transform.toQTransform() *
                         QTransform::fromTranslate(-area.left, -area.top));
    painter.setOpacity(brush.opacity());
    painter.fillPath(path, brush.toQBrush());
    return picture;
}

// Expects the context to have the transform the picture was made with, which adds the offset back:
// at.x = 15 and dx = 5 give user x 10, painted at 15.
void FillPicture::draw(DeviceContext& dc) const {
    if (pixels.isNull())
        return;
    // The picture's pixel offset in the user space the context paints in.
    const QPoint user(at.x() - int(transform.dx), at.y() - int(transform.dy));
    dc.paintWith(RectF::fromXYWH(float(user.x()), float(user.y()), float(pixels.width()),
                                 float(pixels.height())),
                 [&](QPainter& p) { p.drawImage(user, pixels); });
}

bool SolidPaint::of(const Brush& brush, SolidPaint& paint) {
    const auto* solid = dynamic_cast<const SolidColorBrush*>(&brush);
    if (solid)
        paint = {solid->color(), brush.opacity()};
    return solid != nullptr;
}

bool FillPictureCache::Key::operator==(const Key& o) const {
    return rect.rect == o.rect.rect && rect.radiusX == o.rect.radiusX &&
           rect.radiusY == o.rect.radiusY && paint == o.paint && transform == o.transform &&
           antialias == o.antialias && target == o.target;
}

// Covers part of the key: two keys that differ just in radius or transform share a hash, and
// operator== tells them apart.
size_t qHash(const FillPictureCache::Key& key, size_t seed) {
    return qHashMulti(seed, key.rect.rect.left, key.rect.rect.top, key.rect.rect.right,
                      key.rect.rect.bottom, key.paint.color.r, key.paint.opacity);
}

void FillPictureCache::fillRoundedRectangle(DeviceContext& dc, const RoundedRect& rect,
                                            const Brush& brush) {
    const BitmapPtr& target = dc.target();
    Key key{rect,
            {},
            dc.deviceTransform(),
            dc.antialiasMode() == AntialiasMode::PerPrimitive,
            target ? target->bounds() : RectL{}};
    // SolidPaint::of() also fills key.paint, so it has to run before the lookup.
    if (!target || !SolidPaint::of(brush, key.paint) || !FillPicture::canBlit(key.transform)) {
        dc.fillRoundedRectangle(rect, brush);
        return;
    }
    pictures_
        .get(key,
             [&] {
                 return FillPicture::make(Geometry::roundedRectangle(rect)->path(), brush,
                                          key.transform, key.antialias, key.target);
             })
        .draw(dc);
}

} // namespace platform::render
