/*
 * Turns a context's drawing calls into QPainter work on the pixels of the target or of the
 * innermost open layer. The shape calls build a path and end in fillPath() or strokePath(); these,
 * like bitmaps, images and layer compositing, hand a callback to paint(), which picks the surface,
 * applies the clips and runs the callback over rows of pixels. The stack of clips and layers
 * decides where that lands, so pushes and pops must nest within one pass. Errors are not reported
 * at the call: they set a flag that lasts until endDraw() or the next beginDraw().
 */
#include "platform/render/DeviceContext.h"

#include "platform/render/Parallel.h"
#include "platform/render/PixelMemory.h"
#include "platform/render/RoundStroke.h"

#include <algorithm>
#include <cmath>

namespace platform::render {

namespace {

QPainterPath rectPath(const RectF& r) {
    QPainterPath path;
    path.addRect(r.toQRectF());
    return path;
}

// QPainterPath caches derived data lazily in its shared part; painters on other threads get
// a copy that shares nothing.
QPainterPath unshared(const QPainterPath& path) {
    QPainterPath copy;
    copy.setFillRule(path.fillRule());
    copy.addPath(path);
    return copy;
}

// Each band of a parallel paint walks the whole path (stroking it, mapping it, holding its
// outline) for its own rows. Past this many elements that walk outweighs the pixels: repeated in
// every band at once it multiplies the time and the memory, so such a path is painted in one
// pass over all rows, which gives the same pixels. A round stroke of more elements (a free-hand
// line) is covered segment by segment instead: the general stroker and rasteriser grow faster
// than its points where it crosses itself.
constexpr int kMostBandedPathElements = 4096;

// Takes the length of each mapped unit axis rather than m11 and m22 alone: turned by 45 degrees,
// m11 drops to 0.71 while the length stays 1.
float maxScale(const Matrix3x2& m) {
    return std::max(std::hypot(m.m11, m.m12), std::hypot(m.m21, m.m22));
}

// How far a stroke of `width` may reach beyond its path, in device pixels.
float strokeReach(float width, const StrokeStyle* style, const Matrix3x2& toDevice) {
    const float miter = style ? std::max(style->properties().miterLimit, 1.0f) : 10.0f;
    const bool fixed = style && style->properties().transformType != StrokeTransformType::Normal;
    const float w = fixed ? std::max(width, 1.0f) : width * maxScale(toDevice);
    // Corners of square caps reach about 0.71 widths from the end point, so the factor never falls
    // below 1.5 / 2. A stroke 4 wide without a style, under the identity, gets 4 * 10 / 2 + 2 = 22
    // pixels.
    return w * std::max(miter, 1.5f) / 2 + 2;
}

bool isFiniteTransform(const Matrix3x2& m) {
    return std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m21) &&
           std::isfinite(m.m22) && std::isfinite(m.dx) && std::isfinite(m.dy);
}

RectF inflate(const RectF& r, float by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

} // namespace

TextLayout::~TextLayout() = default;

std::shared_ptr<DeviceContext> DeviceContext::create(FactoryPtr factory) {
    // createEffect() dereferences the factory without a test, so no context is made without one.
    if (!factory)
        return nullptr;
    // The constructor is private and out of reach for std::make_shared, hence the plain new.
    return std::shared_ptr<DeviceContext>(new DeviceContext(std::move(factory)));
}

// Also forgets errors noted before the pass, such as a pop without a push. The transform, DPI and
// antialias mode carry over from earlier passes.
void DeviceContext::beginDraw() {
    drawing_ = true;
    failed_ = false;
}

// Returns false as well when no pass was open. Layers still on the stack are dropped without being
// composited, so what was drawn into them is lost.
bool DeviceContext::endDraw() {
    if (!stack_.empty()) {
        failed_ = true;
        dropStack();
    }
    // Whatever was drawn since the target's pixels were reached counts as a change.
    if (target_)
        target_->touch();
    const bool ok = drawing_ && !failed_;
    drawing_ = false;
    failed_ = false;
    return ok;
}

void DeviceContext::setTarget(BitmapPtr target) {
    // Clips and layer origins are in device pixels of the old target and mean nothing on another
    // one, so they go before the switch.
    if (!stack_.empty()) {
        failed_ = drawing_ || failed_;
        dropStack();
    }
    // A refused bitmap leaves the context without any target, not with the previous one; drawing
    // calls then fail in canDraw() until a usable target is set.
    if (target && !hasOption(target->options(), BitmapOptions::Target)) {
        failed_ = true;
        target = nullptr;
    }
    target_ = std::move(target);
    // With no target the last DPI stays in force. The transform is left alone in either case.
    if (target_)
        setDpi(target_->dpiX(), target_->dpiY());
}

SizeU DeviceContext::targetPixelSize() const {
    return target_ ? target_->pixelSize() : SizeU{};
}

SizeF DeviceContext::size() const {
    const SizeU px = targetPixelSize();
    // A target 300 pixels wide at 144 DPI is 300 * 96 / 144 = 200 DIPs wide.
    return {px.width * 96.0f / dpiX_, px.height * 96.0f / dpiY_};
}

void DeviceContext::setDpi(float dpiX, float dpiY) {
    // Takes both values or neither. Zero, negative and NaN values fail the test and keep the
    // previous DPI, so size() never divides by zero.
    if (dpiX > 0 && dpiY > 0) {
        dpiX_ = dpiX;
        dpiY_ = dpiY;
    }
}

Matrix3x2 DeviceContext::deviceTransform() const {
    // The DPI scale comes last and so applies to translations too: at 144 DPI a translation by 10
    // moves the drawing 15 pixels.
    return transform_ * Matrix3x2::scale(dpiX_ / 96, dpiY_ / 96);
}

// More than a query: a refusal also sets the flag that makes endDraw() return false. It has to
// come before surface(), which dereferences target_ without a test.
bool DeviceContext::canDraw() {
    if (!drawing_ || !target_)
        failed_ = true;
    return drawing_ && target_;
}

// Searches from the top of the stack, passing over clips, for the innermost layer. The returned
// pointer may point into stack_, so it holds only until the next push or pop.
DeviceContext::Surface DeviceContext::surface() {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if (it->isLayer)
            return {&it->layerPixels, it->layerOrigin};
    return {&target_->image(), QPoint(0, 0)};
}

// In device pixels, like the clips: a layer of 50 by 20 pixels with origin (100, 40) spans 100 to
// 150 across and 40 to 60 down.
RectL DeviceContext::surfaceBounds() {
    const Surface s = surface();
    return RectL::fromXYWH(s.origin.x(), s.origin.y(), s.pixels->width(), s.pixels->height());
}

// Clips pushed below an open layer count as well. Layer entries are skipped because their extent
// comes in through surfaceBounds(), which callers intersect where they need it.
RectL DeviceContext::currentClip() const {
    RectL clip = target_ ? target_->bounds() : RectL{};
    for (const StackEntry& e : stack_)
        if (!e.isLayer)
            clip = clip.intersected(e.clip);
    return clip;
}

// The hint chooses the rows to paint and must cover all that `work` touches, or rows are missing
// at the top or bottom. Within those rows only the clip limits the columns.
void DeviceContext::paint(const Matrix3x2& userToDevice, const RectF& deviceHint,
                          const std::function<void(QPainter&)>& work, int pathElements) {
    const Surface s = surface();
    const RectL clip = currentClip().intersected(surfaceBounds());
    const RectL area = clip.intersected(RectL::covering(deviceHint));
    if (area.isEmpty())
        return;
    const bool antialias = antialias_ == AntialiasMode::PerPrimitive;
    const QRect clipRect = clip.toQRect();
    const bool wholeSurface = clip == surfaceBounds();
    const qsizetype pitch = s.pixels->bytesPerLine();
    const int width = s.pixels->width();
    uchar* bits = s.pixels->bits(); // detached here, on this thread
    // From device rows to rows of the surface: an area starting at device row 100 in a layer whose
    // origin is at row 40 starts at its row 60.
    const int firstRow = area.top - s.origin.y();
    const auto pass = [&](int first, int last) {
        const int top = firstRow + first;
        // Wraps the rows of the surface in place, without a copy, so the painter writes straight
        // into it. Bands over separate rows can therefore run side by side without locking.
        QImage band(bits + top * pitch, width, last - first, pitch,
                    QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&band);
        painter.setRenderHint(QPainter::Antialiasing, antialias);
        // Moves device coordinates to the band. With the layer origin at row 40 and the band at
        // surface row 60, the shift is -(40 + 60), and device row 100 becomes row 0 of the band.
        const QTransform toBand = QTransform::fromTranslate(-s.origin.x(), -(s.origin.y() + top));
        if (!wholeSurface) { // clipping costs time and changes edge rounding: only when needed
            // The clip rectangle is in device pixels, so it is set under the band shift alone,
            // before the user transform is added below.
            painter.setTransform(toBand);
            painter.setClipRect(clipRect);
        }
        // Each band builds its own transform: a QTransform works out its kind lazily on first
        // use, writing it into itself, and bands reading one shared copy meanwhile could take it
        // for the identity and paint their rows unmoved.
        painter.setTransform(userToDevice.toQTransform() * toBand);
        work(painter);
    };
    if (pathElements > kMostBandedPathElements) {
        pass(0, int(area.height()));
        return;
    }
    parallelPainterPasses(int(area.height()), int(area.width()), pass);
}

void DeviceContext::clear(const ColorF& color) {
    if (!canDraw())
        return;
    ColorF c = color;
    // Only the target itself ignores alpha. Inside a layer the given alpha is kept, since it
    // decides how the layer blends when it is popped.
    if (target_->alphaMode() == AlphaMode::Ignore &&
        !std::any_of(stack_.begin(), stack_.end(), [](const StackEntry& e) { return e.isLayer; }))
        c.a = 1;
    const QColor qc = toQColor(c);
    const RectL clip = currentClip();
    paint({}, RectF::infinite(), [&](QPainter& p) {
        // Replaces the pixels instead of blending, so clearing to a transparent colour really
        // erases.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(clip.toQRect(), qc);
    });
}

void DeviceContext::fillPath(const QPainterPath& path, const Brush& brush) {
    if (!canDraw())
        return;
    const Matrix3x2 toDevice = deviceTransform();
    const QBrush qbrush = brush.toQBrush();
    // The box of the control points encloses the curves and needs no search for their extremes.
    // The extra pixel leaves room for antialiased edges.
    paint(
        toDevice, inflate(toDevice.transformRect(RectF::fromQRectF(path.controlPointRect())), 1),
        [&](QPainter& p) {
            p.setOpacity(brush.opacity());
            p.fillPath(unshared(path), qbrush);
        },
        path.elementCount());
}

// Tries the ways to stroke in turn: too many dashes fall back to a solid style, a style that needs
// its outline is filled as a shape, a very long round stroke goes through RoundStroke, and the
// rest is left to a QPen.
void DeviceContext::strokePath(const QPainterPath& path, const Brush& brush, float width,
                               const StrokeStyle* style) {
    const Matrix3x2 toDevice = deviceTransform();
    const float deviceScale = std::sqrt(std::abs(toDevice.determinant()));
    // NaN or infinity would spread into the path length, the dash count and the reach computed
    // below, so such a stroke draws nothing.
    if (!std::isfinite(width) || !isFiniteTransform(toDevice) || !isFinitePath(path))
        return;
    // Owns the replacement style for the rest of the call; `style` is only a raw pointer into it.
    StrokeStylePtr solid;
    if (style && style->tooManyDashes(path.length(), width, deviceScale, pixelsPerDip())) {
        solid = style->solid();
        style = solid.get();
    }
    // Done before canDraw() because fillPath() makes that check itself.
    if (style && style->needsOutline(width * deviceScale)) {
        fillPath(style->outline(path, width), brush);
        return;
    }
    if (!canDraw())
        return;
    // When fromPath() yields no stroke, control falls through to the pen below, which handles the
    // path in one pass because of its element count.
    if (path.elementCount() > kMostBandedPathElements && style && style->isRound() &&
        antialias_ == AntialiasMode::PerPrimitive)
        if (const std::optional<RoundStroke> round =
                RoundStroke::fromPath(path, toDevice.toQTransform(), width, style->pattern(),
                                      style->properties().dashOffset)) {
            fillCoverage(*round, brush, toDevice);
            return;
        }
    const QBrush qbrush = brush.toQBrush();
    const QPen pen =
        style ? style->toQPen(qbrush, width, pixelsPerDip()) : defaultPen(qbrush, width);
    const RectF reach = inflate(toDevice.transformRect(RectF::fromQRectF(path.controlPointRect())),
                                strokeReach(width, style, toDevice));
    paint(
        toDevice, reach,
        [&](QPainter& p) {
            p.setOpacity(brush.opacity());
            p.strokePath(unshared(path), pen);
        },
        path.elementCount());
}

// Builds the brush colours in an image of their own, multiplies them by the coverage and draws the
// result over the surface. Only the visible part of the stroke is computed.
void DeviceContext::fillCoverage(const RoundStroke& stroke, const Brush& brush,
                                 const Matrix3x2& toDevice) {
    const RectL area = currentClip()
                           .intersected(surfaceBounds())
                           .intersected(RectL::covering(RectF::fromQRectF(stroke.bounds())));
    if (area.isEmpty())
        return;
    const QImage coverage = stroke.coverage(area.toQRect());
    QImage pixels = recycledImage(coverage.size());
    if (coverage.isNull() || pixels.isNull())
        return;
    // The brush as a stroke would paint it where it covers a whole pixel, then weighed by the
    // coverage.
    pixels.fill(Qt::transparent);
    {
        // Keeps the brush in user space, so gradients and patterns sit where a normal stroke would
        // show them; only the origin moves to the corner of `area`.
        const QTransform toPixels =
            toDevice.toQTransform() * QTransform::fromTranslate(-area.left, -area.top);
        QPainter p(&pixels);
        p.setTransform(toPixels);
        p.setOpacity(brush.opacity());
        // The image rectangle is mapped back to user space so that, once transformed again, the
        // fill covers the whole image even under a rotation.
        p.fillRect(toPixels.inverted().mapRect(QRectF(pixels.rect())), brush.toQBrush());
        // Coverage is in image pixels and the brush opacity is already in the colours. Without
        // these resets it would be moved and weighed a second time.
        p.resetTransform();
        p.setOpacity(1);
        // Multiplies what is there by the alpha of the coverage: a brush at opacity 0.5 under
        // coverage 0.5 ends at 0.25.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, coverage);
    }
    paint({}, area.toRectF(),
          [&](QPainter& p) { p.drawImage(QPoint(area.left, area.top), pixels); });
}

void DeviceContext::fillRectangle(const RectF& rect, const Brush& brush) {
    fillPath(rectPath(rect), brush);
}

void DeviceContext::drawRectangle(const RectF& rect, const Brush& brush, float width,
                                  const StrokeStyle* style) {
    strokePath(rectPath(rect), brush, width, style);
}

void DeviceContext::fillRoundedRectangle(const RoundedRect& rect, const Brush& brush) {
    // The temporary geometry lives until the end of the full expression, so its path stays valid
    // throughout the call.
    fillPath(Geometry::roundedRectangle(rect)->path(), brush);
}

void DeviceContext::drawRoundedRectangle(const RoundedRect& rect, const Brush& brush, float width,
                                         const StrokeStyle* style) {
    strokePath(Geometry::roundedRectangle(rect)->path(), brush, width, style);
}

void DeviceContext::fillEllipse(const Ellipse& ellipse, const Brush& brush) {
    fillPath(Geometry::ellipse(ellipse)->path(), brush);
}

void DeviceContext::drawEllipse(const Ellipse& ellipse, const Brush& brush, float width,
                                const StrokeStyle* style) {
    strokePath(Geometry::ellipse(ellipse)->path(), brush, width, style);
}

void DeviceContext::drawLine(PointF p0, PointF p1, const Brush& brush, float width,
                             const StrokeStyle* style) {
    QPainterPath path(QPointF(p0.x, p0.y));
    path.lineTo(p1.x, p1.y);
    strokePath(path, brush, width, style);
}

void DeviceContext::fillGeometry(const Geometry& geometry, const Brush& brush) {
    fillPath(geometry.path(), brush);
}

void DeviceContext::drawGeometry(const Geometry& geometry, const Brush& brush, float width,
                                 const StrokeStyle* style) {
    strokePath(geometry.strokePath(), brush, width, style);
}

void DeviceContext::drawBitmap(const Bitmap& bitmap, std::optional<RectF> destRect, float opacity,
                               Interpolation interpolation, std::optional<RectF> sourceRect) {
    if (!canDraw())
        return;
    // A target cannot be read while it is being written, so drawing it into itself counts as an
    // error.
    if (!bitmap.canDraw() || &bitmap == target_.get()) {
        failed_ = true;
        return;
    }
    const SizeF dips = bitmap.size();
    const RectF dest = destRect.value_or(RectF{0, 0, dips.width, dips.height});
    const RectF src = sourceRect.value_or(RectF{0, 0, dips.width, dips.height});
    // QPainter takes the source rectangle in image pixels: at 192 DPI, source DIPs 10 to 20 become
    // pixels 20 to 40.
    const Matrix3x2 toPixels = Matrix3x2::scale(bitmap.dpiX() / 96, bitmap.dpiY() / 96);
    const QImage pixels = bitmap.alphaMode() == AlphaMode::Ignore
                              ? bitmap.render(bitmap.bounds()).pixels
                              : bitmap.image();
    const Matrix3x2 toDevice = deviceTransform();
    paint(toDevice, inflate(toDevice.transformRect(dest), 1), [&](QPainter& p) {
        p.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
        p.setRenderHint(QPainter::SmoothPixmapTransform, interpolation != Interpolation::Nearest);
        p.drawImage(dest.toQRectF(), pixels, toPixels.transformRect(src).toQRectF());
    });
}

void DeviceContext::drawImage(const Image& image, PointF offset, std::optional<RectL> imageRect,
                              Interpolation interpolation, float opacity) {
    opacity = opacity > 0 ? std::min(opacity, 1.0f) : 0.0f; // not a number: nothing
    if (!canDraw() || opacity == 0)
        return;
    // An image that is only its input weighed (an opacity effect) is its input drawn at the
    // product: one blending pass over the picture instead of a weighed copy and a blend.
    if (const auto* effect = dynamic_cast<const Effect*>(&image))
        if (const ImagePtr input = effect->input(0))
            if (const std::optional<float> weight = effect->inputWeight()) {
                // Nested opacity effects unfold one per call: drawing at 0.8 an effect of weight
                // 0.5 draws its input at 0.4. A product of zero stops at the test above.
                drawImage(*input, offset, imageRect, interpolation, opacity * *weight);
                return;
            }
    if (&image == target_.get()) {
        failed_ = true;
        return;
    }
    // The offset is applied first, so it is in DIPs and follows the context transform and the DPI.
    const Matrix3x2 toDevice = Matrix3x2::translation(offset.x, offset.y) * deviceTransform();
    Matrix3x2 fromDevice;
    // A transform that flattens the image to a line or point has no inverse and shows nothing, so
    // this is no error.
    if (!toDevice.invert(fromDevice))
        return;
    RectL wanted = image.bounds();
    if (imageRect)
        wanted = wanted.intersected(*imageRect);
    // Only what can land on the visible part of the surface, plus the filter's neighbours
    // unless the image lands on whole pixels unscaled.
    const RectL visible = currentClip().intersected(surfaceBounds());
    const bool whole = toDevice.m11 == 1 && toDevice.m22 == 1 && toDevice.m12 == 0 &&
                       toDevice.m21 == 0 && toDevice.dx == std::round(toDevice.dx) &&
                       toDevice.dy == std::round(toDevice.dy);
    // Maps the visible device area back into the image. At a scale of 2, visible columns 100 to
    // 200 need image columns 50 to 100, widened to 48 to 102 for the filter.
    wanted = wanted.intersected(
        RectL::covering(fromDevice.transformRect(visible.toRectF())).inflated(whole ? 0 : 2));
    if (wanted.isEmpty() || wanted.isInfinite())
        return;
    // Evaluated once, before painting starts; the bands then share the finished tile and only read
    // it.
    const ImageTile tile = image.render(wanted);
    paint(toDevice, inflate(toDevice.transformRect(wanted.toRectF()), 1), [&](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, interpolation != Interpolation::Nearest);
        p.setOpacity(opacity);
        p.drawImage(QPointF(wanted.left, wanted.top), tile.pixels);
    });
}

void DeviceContext::drawTextLayout(PointF origin, const TextLayout& layout, const Brush& brush,
                                   bool clip) {
    if (canDraw())
        layout.draw(*this, origin, brush, clip);
}

void DeviceContext::paintWith(const RectF& boundsHint, const std::function<void(QPainter&)>& work) {
    if (!canDraw())
        return;
    const Matrix3x2 toDevice = deviceTransform();
    paint(toDevice, inflate(toDevice.transformRect(boundsHint), 1), work);
}

// Redirects drawing to a transparent buffer that covers only the part of the surface the layer can
// affect. Mask and opacity are stored now and applied in compositeLayer().
void DeviceContext::pushLayer(const LayerParameters& params) {
    if (!canDraw())
        return;
    const Matrix3x2 toDevice = deviceTransform();
    StackEntry layer;
    layer.isLayer = true;
    layer.opacity = std::clamp(params.opacity, 0.0f, 1.0f);
    layer.maskAntialias = params.maskAntialiasMode;
    RectL area = currentClip().intersected(surfaceBounds());
    // An infinite rectangle means no limit and is not put through the transform, where infinity
    // times zero would give NaN.
    if (params.contentBounds != RectF::infinite())
        area = area.intersected(RectL::covering(toDevice.transformRect(params.contentBounds)));
    if (params.geometricMask) {
        // The mask is fixed in device space here, so later changes of the transform do not move
        // it.
        layer.mask =
            (params.maskTransform * toDevice).toQTransform().map(params.geometricMask->path());
        area = area.intersected(
            RectL::covering(RectF::fromQRectF(layer.mask.boundingRect())).inflated(1));
    }
    if (!area.isEmpty()) {
        layer.layerPixels = layerBuffer(QSize(int(area.width()), int(area.height())));
        layer.layerPixels.fill(Qt::transparent);
    } else {
        // Nothing of this layer can be seen, yet an entry is still pushed so that the matching
        // popLayer() finds it. The single pixel gives surface() something valid to draw on, and
        // zero opacity makes compositeLayer() skip it.
        area = {};
        layer.layerPixels = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        layer.layerPixels.fill(Qt::transparent);
        layer.opacity = 0;
    }
    layer.layerOrigin = QPoint(area.left, area.top);
    stack_.push_back(std::move(layer));
}

void DeviceContext::popLayer() {
    if (!drawing_ || stack_.empty() || !stack_.back().isLayer) {
        failed_ = true;
        return;
    }
    // The entry has to leave the stack before compositing: surface() would otherwise pick this
    // very layer as the place to draw. Now it finds the next layer below or the target.
    StackEntry layer = std::move(stack_.back());
    stack_.pop_back();
    compositeLayer(layer);
    keepLayerBuffer(std::move(layer.layerPixels));
}

// A layer pushed for every frame (a masked picture) would otherwise fault in fresh pages of a
// whole frame each time.
QImage DeviceContext::layerBuffer(QSize size) {
    // Only an exact match in size will do. The buffer still holds the pixels of its former layer,
    // which is why pushLayer() fills it before use.
    const auto kept = std::find_if(spareLayers_.begin(), spareLayers_.end(),
                                   [&](const QImage& image) { return image.size() == size; });
    if (kept == spareLayers_.end())
        return recycledImage(size);
    QImage buffer = std::move(*kept);
    spareLayers_.erase(kept);
    return buffer;
}

void DeviceContext::keepLayerBuffer(QImage&& buffer) {
    if (buffer.isNull())
        return;
    // Makes room by dropping the oldest buffer, so at most kSpareLayers are held between layers.
    if (spareLayers_.size() == kSpareLayers)
        spareLayers_.erase(spareLayers_.begin());
    spareLayers_.push_back(std::move(buffer));
}

// Draws the layer at its device position under the identity transform. The clips still on the
// stack apply through paint().
void DeviceContext::compositeLayer(StackEntry& layer) {
    if (layer.opacity <= 0)
        return;
    const RectF where = RectF::fromXYWH(layer.layerOrigin.x(), layer.layerOrigin.y(),
                                        layer.layerPixels.width(), layer.layerPixels.height());
    const bool maskAntialias = layer.maskAntialias == AntialiasMode::PerPrimitive;
    paint({}, where, [&](QPainter& p) {
        if (!layer.mask.isEmpty()) {
            p.setRenderHint(QPainter::Antialiasing, maskAntialias);
            // Intersects with the clip rectangle paint() may have set; replacing it would let the
            // layer spill past the open clips.
            p.setClipPath(unshared(layer.mask), Qt::IntersectClip);
        }
        p.setOpacity(layer.opacity);
        p.drawImage(layer.layerOrigin, layer.layerPixels);
    });
}

void DeviceContext::pushAxisAlignedClip(const RectF& rect, AntialiasMode) {
    if (!canDraw())
        return;
    const RectF device = deviceTransform().transformRect(rect);
    StackEntry clip;
    // Rounds each edge to the nearest pixel: 10.4 to 20.6 becomes 10 to 21. The clip is stored in
    // device pixels, so later transform changes leave it in place.
    clip.clip = {int32_t(std::lround(device.left)), int32_t(std::lround(device.top)),
                 int32_t(std::lround(device.right)), int32_t(std::lround(device.bottom))};
    stack_.push_back(std::move(clip));
}

void DeviceContext::popAxisAlignedClip() {
    // A layer on top means the pops are out of order. The stack is left as it is and the error
    // shows at endDraw().
    if (!drawing_ || stack_.empty() || stack_.back().isLayer) {
        failed_ = true;
        return;
    }
    stack_.pop_back();
}

void DeviceContext::dropStack() {
    stack_.clear();
}

// Reads the target itself, never an open layer, whose content arrives there only through
// popLayer(). Returns false without a target.
bool DeviceContext::copyFromTarget(Bitmap& dest, PointL destPoint, const RectL& srcRect) const {
    return target_ && dest.copyFromBitmap(destPoint, *target_, srcRect);
}

} // namespace platform::render
