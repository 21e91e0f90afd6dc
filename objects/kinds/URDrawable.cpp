/*
 * Composites an object's own bitmap onto the scene. PaintOnScene has the kind rebuild FBitmap
 * through UpdateBitmap, sets the placement's transform, and then draws either the hover outline
 * or, through PaintComposite, the full picture. PaintComposite passes the image from step to step
 * (effect and border, transition, rotation, opacity) and draws shadow and reflection beneath it.
 * SceneFamily and the virtual steps let each kind vary offsets and effects without changing that
 * order.
 */
#include "objects/kinds/URDrawable.h"

#include "core/URProject.h"
#include "graphics/URPropEffect.h"
#include "graphics/URPropReflection.h"
#include "graphics/URPropShadow.h"
#include "objects/URPropPlacement.h"
#include "platform/render/Bitmap.h"
#include "platform/render/DeviceContext.h"

#include <cmath>

using namespace platform::render;

namespace {

// The hover outline's colour.
const QColor HoverOutline(0, 120, 215);

bool Checked(const TRPropBase* group) {
    return group && group->Checked();
}

TRReflectionPlacement ReflectionPlacement(const TRPropPlacement& p) {
    return {float(p.FPosition.x()), float(p.FPosition.y()), p.FRotationX, p.FRotationY,
            p.FRotationZ};
}

// Whether `image`, drawn at `offset` under the context's transform, lands unscaled on whole
// pixels and covers the whole target with opaque pixels: nothing drawn before it can show.
bool CoversTargetOpaquely(const DeviceContext& dc, const Image& image, PointF offset) {
    // Only a plain bitmap can be judged: the output of an effect fails the cast, and the function
    // then answers no.
    const auto* bitmap = dynamic_cast<const Bitmap*>(&image);
    const Matrix3x2 m = Matrix3x2::translation(offset.x, offset.y) * dc.deviceTransform();
    if (!bitmap || m.m11 != 1 || m.m22 != 1 || m.m12 != 0 || m.m21 != 0 ||
        m.dx != std::round(m.dx) || m.dy != std::round(m.dy))
        return false;
    const SizeU size = bitmap->pixelSize();
    const SizeU target = dc.targetPixelSize();
    // A 1920 x 1080 bitmap drawn at -960, -540 under a shift of 960, 540 lands at 0, 0 and covers
    // a target of that size. Its opacity is asked only once the geometry fits.
    return m.dx <= 0 && m.dy <= 0 && m.dx + float(size.width) >= float(target.width) &&
           m.dy + float(size.height) >= float(target.height) && bitmap->isOpaque();
}

} // namespace

// Splits the work between FamilySteps, which skips the effects this accepts, and the code that
// fills the bitmap, which applies only those. Both sides must use this test, or an effect would
// run twice or not at all.
bool TRDrawable::EffectInBitmap(const TRPropBase* effect) {
    const auto* e = dynamic_cast<const TRPropEffect*>(effect);
    return e && e->Checked() && (e->FInvert || e->FEffectName == QStringLiteral("Colorize"));
}

void TRDrawable::PaintOnScene(bool mouseOver, bool) {
    if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd)
        return;
    DeviceContext* dc = SceneContext();
    if (!dc)
        return;
    // The hover outline needs no picture: the one made by this paint's pass stays.
    if (!mouseOver || !FBitmap)
        UpdateBitmap();
    auto* placement = Get<TRPropPlacement>(ptPlacement);
    if (!FBitmap || !placement)
        return;
    const Matrix3x2 saved = dc->transform();
    // The left matrix applies first: the placement moves the object within the scene, then the
    // scene's transform takes it to the target.
    const Matrix3x2 placed = placement->GetTransformMatrix() * saved;
    dc->setTransform(placed);
    if (mouseOver)
        PaintHoverOutline();
    else
        PaintComposite(*dc, placed);
    dc->setTransform(saved);
}

void TRDrawable::MakeTimelinePicture() {
    if (!WantsTimelinePicture())
        return;
    // Set before the attempt, so a picture that cannot be made is not tried again. UpdateBitmap
    // renders at the current time, hence the move to the start and back.
    FTimelinePictureAsked = true;
    const std::int32_t playhead = FTimePosition;
    SetTimePosition(FTimeStart);
    UpdateBitmap();
    SetTimePosition(playhead);
}

float TRDrawable::ShadowRotation(const TRPropPlacement& placement,
                                 const TRTransitionStep& step) const {
    // The context is already turned by the transition, so its angle is taken off again. With a
    // placement at 30 and a step at 10 the result is 20, or -10 for families whose shadow ignores
    // the placement.
    return SceneFamily().ShadowTurnsWithPlacement ? placement.FRotationZ - step.Rotation
                                                  : -step.Rotation;
}

float TRDrawable::SceneDesignScale() const {
    // Falls back to 1, so callers can divide by the result.
    return FProject && FProject->InterfaceOptions.DesignScale > 0
               ? FProject->InterfaceOptions.DesignScale
               : 1.0f;
}

void TRDrawable::PaintHoverOutline() {
    // At a zoom of 2 the line is 0.5 scene pixels wide, which is one pixel on the screen.
    PaintMouseOverRectangle(*SolidBrush(HoverOutline, 1), 1 / SceneDesignScale());
}

TRTransitionStep TRDrawable::SceneTransition(const TRTransitionInput& input) {
    return ApplyTransitionInOut(input);
}

ImagePtr TRDrawable::FamilySteps(ImagePtr image, float w, float h) {
    TRPropBase* effect = GetProperty(ptEffect);
    if (Checked(effect) && !EffectInBitmap(effect))
        image = static_cast<TRPropEffect*>(effect)->Draw(
            image, TREffectPlace{w / 2, h / 2, SceneFamily().EffectOverImage, 0, 0});
    // The border comes after the effect, so a scene-side effect does not alter it.
    if (auto* border = dynamic_cast<TRBorderSource*>(GetProperty(ptBackgroundBorder));
        border && FBitmapBorder)
        image = border->DrawBlurAndComposite(image, FBitmapBorder);
    return image;
}

void TRDrawable::PaintComposite(DeviceContext& dc, const Matrix3x2& placed) {
    const float w = float(FBitmap->pixelSize().width);
    const float h = float(FBitmap->pixelSize().height);
    ImagePtr image = FamilySteps(FBitmap, w, h);
    auto* placement = Get<TRPropPlacement>(ptPlacement);
    TRTransitionStep step;
    step.Output = image;
    // Transitions run only during playback or export; while editing, the object is drawn without
    // them.
    if (ScenePlaybackActive() || (FProject && FProject->Exporting)) {
        std::int32_t projectWidth = 0, projectHeight = 0;
        if (FProject)
            FProject->GetProjectSize(projectWidth, projectHeight);
        step = SceneTransition(TRTransitionInput{image, float(placement->FPosition.x()),
                                                 float(placement->FPosition.y()), w, h,
                                                 float(projectWidth), float(projectHeight)});
        dc.setTransform(step.Transform * placed);
        image = step.Output;
    }
    const float opacity = placement->FOpacity * step.Opacity;
    ImagePtr reflection;
    // Taken from the image before DrawRotations turns it, since the rotation angles are handed
    // over separately.
    if (auto* group = dynamic_cast<TRPropReflection*>(GetProperty(ptReflection)); Checked(group))
        reflection = group->ComputeReflection(image, -step.Rotation, opacity, w, h,
                                              ReflectionPlacement(*placement));
    image = placement->DrawRotations(image, int(w), int(h));
    // For a width of 101 the whole offset is -50 and the exact one -50.5. WholePixelShadow moves
    // the object to whole pixels too, because offset falls back to centred.
    const PointF whole{-std::trunc(w / 2), -std::trunc(h / 2)};
    const PointF centred = SceneFamily().WholePixelShadow ? whole : PointF{-w / 2, -h / 2};
    const PointF offset = SceneFamily().WholePixelOffset ? whole : centred;
    auto* shadow = dynamic_cast<TRPropShadow*>(GetProperty(ptShadow));
    // A full-frame opaque picture (a video filling the frame) hides its shadow and reflection.
    if ((Checked(shadow) || reflection) &&
        (!image || opacity != 1 || !CoversTargetOpaquely(dc, *image, offset))) {
        if (Checked(shadow))
            if (const ImagePtr sh =
                    shadow->ComputeShadow(image, ShadowRotation(*placement, step), opacity))
                dc.drawImage(*sh, centred, {}, Interpolation::Cubic);
        if (reflection)
            dc.drawImage(*reflection, centred, {}, Interpolation::Cubic);
    }
    // The test uses the product, so the placement's own opacity is enough to enter here even when
    // the transition leaves the image at full strength.
    if (opacity != 1)
        image = placement->DrawOpacity(image, step.Opacity);
    if (image)
        dc.drawImage(*image, offset, {}, Interpolation::Cubic);
}
