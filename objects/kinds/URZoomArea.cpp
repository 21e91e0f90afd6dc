/*
 * Paints a magnified copy of one region of the scene inside a placed shape, and lets that region
 * be outlined, hit and moved. PaintOnScene drives a frame: the scene goes into FMediaBitmap, a
 * checked effect paints a processed version on the canvas, the region is enlarged into FBitmap,
 * and the composite is drawn at the placement. The effect and the enlargement both read
 * FMediaBitmap, so it must be filled first. The zoom transitions share one progress value, which
 * moves the picture between region and placement and fades the effect.
 */
#include "objects/kinds/URZoomArea.h"

#include "core/UREasing.h"
#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/URTimelineClip.h"
#include "graphics/URPropEffect.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropShape.h"
#include "objects/URPropZoomSource.h"
#include "objects/kinds/URKindHelpers.h"
#include "platform/render/ContextState.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace platform::render;

namespace {

const QColor SourceOutlineColor(255, 0, 0);
constexpr float SourceOutlineOpacity = 0.7f;

// The new area's source centre keeps this many project pixels from the top-left corner.
constexpr double NewSourceInsetX = 120;
constexpr double NewSourceInsetY = 67.5;

// A zoom factor of 0 magnifies nothing: it counts as 1.
float Magnification(float zoom) {
    return zoom == 0 ? 1.0f : zoom;
}

// The source region's centre in scene coordinates (origin at the canvas centre).
PointF SourceCentre(const TRPropZoomSource& source, QSize project) {
    // The stored centre is a fraction of half the project size: at 1920 pixels wide, an FCenterX
    // of -0.5 gives -480 here and 480 in SourcePixel.
    return {source.FCenterX * float(project.width()) / 2,
            source.FCenterY * float(project.height()) / 2};
}

// The same in the pixels of the project's re-render.
PointF SourcePixel(const TRPropZoomSource& source, QSize project) {
    const PointF c = SourceCentre(source, project);
    return {c.x + float(project.width()) / 2, c.y + float(project.height()) / 2};
}

// The effect's intensity multiplied by a factor for one scope, put back however it ends.
class ScaledIntensity {
public:
    ScaledIntensity(TRPropEffect& effect, float factor)
        : effect_(effect), saved_(effect.FIntensity) {
        if (factor != 1)
            effect_.FIntensity *= factor;
    }
    ~ScaledIntensity() { effect_.FIntensity = saved_; }
    ScaledIntensity(const ScaledIntensity&) = delete;
    ScaledIntensity& operator=(const ScaledIntensity&) = delete;

private:
    TRPropEffect& effect_;
    float saved_;
};

// The scene transform of a frame rendered at its own size: the origin at the centre pixel.
Matrix3x2 FrameOrigin(QSize size) {
    // Integer halves keep the origin on a whole pixel: a width of 1921 gives 960. CopyFrame
    // compares the canvas transform with this same matrix, so ReRender and CopyFrame must both
    // take it from here.
    return Matrix3x2::translation(float(size.width() / 2), float(size.height() / 2));
}

// Tests the point's side of each edge by a cross product, which is 0 on the edge itself, so a
// point on the border counts as inside. The corners must run clockwise on a screen whose y grows
// downwards; in the opposite order the sign flips and inner points fail.
bool Inside(const std::array<PointF, 4>& corners, float x, float y) {
    for (std::size_t i = 0; i < 4; ++i) {
        const PointF a = corners[i], b = corners[(i + 1) % 4];
        if (x * (a.y - b.y) - y * (a.x - b.x) + a.x * b.y - a.y * b.x < 0)
            return false;
    }
    return true;
}

} // namespace

TRZoomArea::TRZoomArea(TRProject* project, TRObjectType type) : TRDrawable(project, type) {
    FObjectName = QStringLiteral("Zoom Area ") + QString::number(FObjectId);
    if (TRPropBase* border = GetProperty(ptBackgroundBorder, true))
        border->SetChecked(true);
    if (auto* shape = Get<TRPropShape>(ptShape, true))
        shape->FRoundness = 0;
    const QSize size = ProjectSize();
    auto* source = Get<TRPropZoomSource>(ptZoomSource, true);
    if (source && size.width() != 0 && size.height() != 0) {
        const double w = size.width(), h = size.height();
        // The fraction is cut to two decimals: a width of 1920 gives 1800 * 100 / 1920 = 93.75,
        // cut to 93, so FCenterX becomes -0.93 and SourcePixel puts the centre at x = 67.2.
        source->FCenterX = float(-std::trunc((w - NewSourceInsetX) * 100 / w) / 100);
        source->FCenterY = float(-std::trunc((h - NewSourceInsetY) * 100 / h) / 100);
    }
    // CurrentZone recognises a zoom by exactly these names. A group with another name runs through
    // ApplyTransitionInOut instead, and the effect then stays at full strength.
    FTrIn->FName = QStringLiteral("Zoom In");
    FTrOut->FName = QStringLiteral("Zoom Out");
}

QSize TRZoomArea::ProjectSize() const {
    std::int32_t w = 0, h = 0;
    if (FProject)
        FProject->GetProjectSize(w, h);
    return QSize(w, h);
}

// Finds the transition running at FTimePosition and how far it has come. The in transition is
// tested first, so it wins where the two overlap in a short clip. For a start of 1000 and a
// duration of 500, time 1250 gives Q = 0.5, and at 1500 the zone is over.
TRZoomArea::Zone TRZoomArea::CurrentZone() const {
    Zone zone;
    const double t = FTimePosition;
    if (FTrIn->Checked() && FTrIn->FDuration > 0 && t < double(FTimeStart) + FTrIn->FDuration) {
        zone = {FTrIn.get(), FTrIn->FName == QStringLiteral("Zoom In"), true,
                (t - FTimeStart) / FTrIn->FDuration};
    } else if (FTrOut->Checked() && FTrOut->FDuration > 0 &&
               t > double(FTimeEnd) - FTrOut->FDuration) {
        zone = {FTrOut.get(), FTrOut->FName == QStringLiteral("Zoom Out"), false,
                (t - (double(FTimeEnd) - FTrOut->FDuration)) / FTrOut->FDuration};
    }
    return zone;
}

// Gives 1 when the area is fully zoomed and 0 when it lies on its source. The out zone runs the
// eased value backwards; outside a zoom zone the answer is 1, so a resting area has its full
// effect.
float TRZoomArea::EffectProgress() const {
    const Zone zone = CurrentZone();
    if (!zone.Zoom)
        return 1;
    const auto eased = float(Ease(zone.Q, zone.Group->FEase, 0, 1));
    return zone.In ? eased : 1 - eased;
}

TRTransitionStep TRZoomArea::SceneTransition(const TRTransitionInput& input) {
    const Zone zone = CurrentZone();
    if (!zone.Zoom)
        return ApplyTransitionInOut(input);
    TRTransitionStep step;
    step.Output = input.Image;
    const auto* source = Get<TRPropZoomSource>(ptZoomSource);
    if (!source)
        return step;
    const float p = EffectProgress();
    // At progress 0 the picture is shrunk by the zoom factor, turned and moved onto the source
    // region; at 1 it stands at its placement. With a zoom of 2, z is 0.5 and k runs from 0.5
    // through 0.75 at half progress to 1.
    const float z = 1 / Magnification(source->FZoom);
    const float k = z + p * (1 - z);
    const float back = 1 - p;
    step.Rotation = source->FRotation * back;
    step.Transform =
        Matrix3x2::rotation(step.Rotation) * Matrix3x2::scale(k, k) *
        Matrix3x2::translation((source->FCenterX * input.ProjectWidth / 2 - input.PosX) * back,
                               (source->FCenterY * input.ProjectHeight / 2 - input.PosY) * back);
    return step;
}

ImagePtr TRZoomArea::FamilySteps(ImagePtr image, float, float) {
    // The border bitmap must be brought up to date before it is tested and composited; without one
    // the image passes through unchanged.
    CreateAndUpdateBitmapBorder();
    if (auto* border = dynamic_cast<TRBorderSource*>(GetProperty(ptBackgroundBorder));
        border && FBitmapBorder)
        image = border->DrawBlurAndComposite(image, FBitmapBorder);
    return image;
}

void TRZoomArea::PaintOnScene(bool mouseOver, bool) {
    DeviceContext* dc = SceneContext();
    auto* placement = Get<TRPropPlacement>(ptPlacement);
    if (!dc || !placement || FTimePosition < FTimeStart || FTimePosition > FTimeEnd)
        return;
    // The transform found on entry is the base for each step below and is put back at the end, as
    // the steps set their own.
    const Matrix3x2 s = dc->transform();
    const Matrix3x2 placed = placement->GetTransformMatrix() * s;
    const QSize size = ProjectSize();
    if (mouseOver) {
        dc->setTransform(placed);
        PaintHoverOutline();
        PaintSourceOutline(*dc, s);
    } else if (ReRender(*dc, size)) {
        PaintBackgroundEffect(*dc, s, size);
        if (Magnify(*dc, *placement, size)) {
            dc->setTransform(placed);
            PaintComposite(*dc, placed);
            // The outline is an editing aid, so it is left out during playback and export.
            // FProject needs no test here because ReRender fails without one.
            if (FProject->SelectedObject == this && !ScenePlaybackActive() && !FProject->Exporting)
                PaintSourceOutline(*dc, s);
        }
    }
    dc->setTransform(s);
}

bool TRZoomArea::ReRender(DeviceContext& dc, QSize size) {
    if (!FProject || size.width() <= 0 || size.height() <= 0 ||
        !EnsureTargetBitmap(FMediaBitmap,
                            SizeU{std::uint32_t(size.width()), std::uint32_t(size.height())}))
        return false;
    // Copying the canvas spares painting the whole scene a second time; when it is refused, the
    // scene is painted into FMediaBitmap below.
    if (CopyFrame(dc, size))
        return true;
    const ContextStateGuard guard(dc);
    dc.setTarget(FMediaBitmap);
    dc.beginDraw();
    dc.setTransform(FrameOrigin(size));
    // With the frame's background: the magnified region and the processed frame show it too.
    FProject->PaintOnScene(false, false, true, this);
    dc.endDraw();
    return true;
}

// Inside the project's frame loop, on a target set up as the re-render's own (project size,
// 96 dpi, origin at the centre, no layer or clip), the target already holds every pixel the
// re-render would paint.
bool TRZoomArea::CopyFrame(DeviceContext& dc, QSize size) {
    const BitmapPtr& target = dc.target();
    if (FProject->ObjectOverFrame() != this || !target || dc.hasLayersOrClips() ||
        target->alphaMode() != AlphaMode::Premultiplied || dc.dpiX() != 96 || dc.dpiY() != 96 ||
        !(target->pixelSize() == FMediaBitmap->pixelSize()) ||
        !(dc.transform() == FrameOrigin(size)))
        return false;
    return FMediaBitmap->copyFromBitmap({0, 0}, *target);
}

void TRZoomArea::PaintBackgroundEffect(DeviceContext& dc, const Matrix3x2& s, QSize size) {
    auto* effect = Get<TRPropEffect>(ptEffect);
    const auto* source = Get<TRPropZoomSource>(ptZoomSource);
    if (!effect || !effect->Checked() || !source)
        return;
    const PointF centre = SourcePixel(*source, size);
    ImagePtr processed;
    {
        // The factor applies only inside this block, so the effect grows and fades with the zoom
        // while the user's own FIntensity stays as set.
        const ScaledIntensity faded(*effect, EffectProgress());
        processed = effect->Draw(FMediaBitmap, TREffectPlace{centre.x, centre.y, false, 0, 0});
    }
    if (!processed)
        return;
    // The processed frame replaces what the canvas shows, except for Colorize, which is drawn over
    // the existing picture.
    if (effect->FEffectName != QStringLiteral("Colorize"))
        dc.clear({0, 0, 0, 0});
    dc.setTransform(s);
    // The offset uses the same integer halves as FrameOrigin, so the processed frame lands pixel
    // for pixel on the scene.
    dc.drawImage(*processed, {-float(size.width() / 2), -float(size.height() / 2)}, {},
                 Interpolation::Cubic);
}

// Fills FBitmap with the enlarged region, clipped to the area's shape. It reads the frame ReRender
// left in FMediaBitmap rather than the processed one, so the background effect does not show
// inside the area.
bool TRZoomArea::Magnify(DeviceContext& dc, const TRPropPlacement& placement, QSize size) {
    const float bs = CreateBitmaps(false);
    const auto* source = Get<TRPropZoomSource>(ptZoomSource);
    if (!FBitmap || !source)
        return false;
    const SizeU b = FBitmap->pixelSize();
    const PointF centre = SourcePixel(*source, size);
    const float zoom = Magnification(source->FZoom);
    const ContextStateGuard guard(dc);
    dc.setTarget(FBitmap);
    dc.beginDraw();
    dc.clear({0, 0, 0, 0});
    dc.setTransform(Matrix3x2::translation(bs, bs));
    // The clipping shape is pushed under the plain bs offset, before the magnifying transform is
    // set, so zoom and rotation act on the picture and leave the shape alone.
    dc.pushLayer(LayerParameters{RectF::infinite(),
                                 ShapeOutline(*this, placement.GetZeroBoundsRect()),
                                 AntialiasMode::Aliased,
                                 {},
                                 1});
    // The source centre lands in the middle of the bitmap, magnified and turned upright.
    dc.setTransform(Matrix3x2::translation(std::trunc(-centre.x), std::trunc(-centre.y)) *
                    Matrix3x2::rotation(-source->FRotation) * Matrix3x2::scale(zoom, zoom) *
                    Matrix3x2::translation(float(b.width / 2), float(b.height / 2)));
    dc.drawImage(*FMediaBitmap, {}, {}, Interpolation::Cubic);
    dc.popLayer();
    dc.endDraw();
    return true;
}

void TRZoomArea::PaintSourceOutline(DeviceContext& dc, const Matrix3x2& s) {
    auto* placement = Get<TRPropPlacement>(ptPlacement);
    const auto* source = Get<TRPropZoomSource>(ptZoomSource);
    if (!TimelineControl() || !placement || !source)
        return;
    const float z = Magnification(source->FZoom);
    // The region is the placed size divided by the zoom: 400 pixels wide at a zoom of 2 gives a
    // half width of 100. One extra pixel on each side puts the outline just around it.
    const QSizeF half = placement->GetScaledSize() / (2 * double(z));
    const PointF c = SourceCentre(*source, ProjectSize());
    const QRectF region(c.x - half.width() - 1, c.y - half.height() - 1, 2 * half.width() + 2,
                        2 * half.height() + 2);
    dc.setTransform(Matrix3x2::rotation(source->FRotation, c) * s);
    // Dividing by the scene scale offsets the canvas scaling, which keeps the line about equally
    // thick at different view sizes.
    dc.drawGeometry(*ShapeOutline(*this, region),
                    *SolidBrush(SourceOutlineColor, SourceOutlineOpacity), 3 / SceneDesignScale());
}

TRHitScene TRZoomArea::TestHitOnScene(int x, int y, const Matrix3x2* matrix) {
    auto* placement = Get<TRPropPlacement>(ptPlacement);
    if (!placement || FTimePosition < FTimeStart || FTimePosition > FTimeEnd || !FVisibility)
        return hsNone;
    // The area itself is tested first, so it wins where it covers its own source region.
    if (TRDrawable::TestHitOnScene(x, y, matrix) == hsObject)
        return hsObject;
    const auto* source = Get<TRPropZoomSource>(ptZoomSource, true);
    if (!source)
        return hsNone;
    const QSizeF scaled = placement->GetScaledSize() / double(Magnification(source->FZoom));
    const float hw = float(scaled.width() / 2), hh = float(scaled.height() / 2);
    const PointF c = SourceCentre(*source, ProjectSize());
    const Matrix3x2 m = Matrix3x2::rotation(source->FRotation) * Matrix3x2::translation(c.x, c.y) *
                        (matrix ? *matrix : Matrix3x2{});
    // This corner order is the one Inside expects.
    const std::array<PointF, 4> corners{m.transformPoint({-hw, -hh}), m.transformPoint({hw, -hh}),
                                        m.transformPoint({hw, hh}), m.transformPoint({-hw, hh})};
    return Inside(corners, float(x), float(y)) ? hsZoomSource : hsNone;
}

void TRZoomArea::MoveZoomSource(float dx, float dy) {
    auto* source = Get<TRPropZoomSource>(ptZoomSource, true);
    const QSize size = ProjectSize();
    if (FInAnimation || !source || size.width() <= 0 || size.height() <= 0)
        return;
    // A drag in project pixels becomes a fraction of half the size: 96 pixels at a width of 1920
    // add 0.1. The clamp keeps the centre within the frame, though the region around it may reach
    // past the edge.
    source->FCenterX = std::clamp(source->FCenterX + dx * 2 / float(size.width()), -1.0f, 1.0f);
    source->FCenterY = std::clamp(source->FCenterY + dy * 2 / float(size.height()), -1.0f, 1.0f);
}
