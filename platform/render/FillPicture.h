// FillPicture: one fill of a path with a solid brush made into a picture of its own, and the
// blit that puts it back. Filling a path over transparent pixels and blending that picture
// over the target gives exactly the pixels of filling the path on the target (both blend the
// brush's colour at each pixel's coverage once), as long as the blit lands on whole pixels. Such
// pictures let a control that paints the same shapes paint after paint blit them instead: the
// raster engine's fills of curved or many-row paths cost far more than a copy.
//
// FillPictureCache keeps the pictures of rounded rectangles for the paints of a control.
#pragma once

#include "platform/render/Types.h"

#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPoint>

namespace platform::render {

class Brush;
class DeviceContext;

struct FillPicture {
    QImage pixels; // null: nothing to draw, or the fill cannot be blitted
    QPoint at;     // device position of the picture's top-left pixel
    Matrix3x2 transform;

    /// Whether fills under `transform` (the device transform) can be blitted: whole-pixel
    /// translations only.
    static bool canBlit(const Matrix3x2& transform);
    /// `path` (user space) filled as DeviceContext::fillGeometry fills it under `transform`,
    /// cut to the pixels of `limit` (device pixels; what the fill may touch anyway).
    static FillPicture make(const QPainterPath& path, const Brush& brush,
                            const Matrix3x2& transform, bool antialias, const RectL& limit);
    /// Blends the picture onto the context, whose device transform must be the one it was made
    /// under.
    void draw(DeviceContext& dc) const;
};

/// The solid colour and opacity of a brush, when it has nothing else.
struct SolidPaint {
    ColorF color;
    float opacity = 1;
    bool operator==(const SolidPaint&) const = default;
    /// False for gradients and bitmaps.
    static bool of(const Brush& brush, SolidPaint& paint);
};

/// What a control made during its last two paints: what the paint before the last drew and
/// the last did not is dropped when the next starts.
template <class Key, class Value> class PaintGenerations {
public:
    /// The value of `key`, made with `make()` when neither of the paints drew it.
    template <class Make> const Value& get(const Key& key, Make make) {
        auto found = current_.find(key);
        if (found != current_.end())
            return *found;
        const auto kept = previous_.find(key);
        if (kept == previous_.end())
            return *current_.insert(key, make());
        found = current_.insert(key, std::move(*kept));
        previous_.erase(kept);
        return *found;
    }
    void next() {
        previous_ = std::move(current_);
        current_.clear();
    }
    qsizetype size() const { return current_.size() + previous_.size(); }

private:
    QHash<Key, Value> current_, previous_;
};

/// Pictures of filled rounded rectangles, keyed on the rectangle, the brush and the transform;
/// pictures left undrawn for a paint are dropped at the next.
class FillPictureCache {
public:
    /// Fills `rect` with `brush` as DeviceContext::fillRoundedRectangle does.
    void fillRoundedRectangle(DeviceContext& dc, const RoundedRect& rect, const Brush& brush);
    /// Starts a paint.
    void nextPaint() { pictures_.next(); }
    qsizetype size() const { return pictures_.size(); }

    struct Key {
        RoundedRect rect;
        SolidPaint paint;
        Matrix3x2 transform;
        bool antialias;
        // The target's pixels: a picture holds only what can land on them, so that a
        // rectangle far larger than the control (a long clip on a zoomed-in timeline) still
        // makes a picture of a size an image can have.
        RectL target;
        bool operator==(const Key& o) const;
    };

private:
    PaintGenerations<Key, FillPicture> pictures_;
};

size_t qHash(const FillPictureCache::Key& key, size_t seed = 0);

} // namespace platform::render
