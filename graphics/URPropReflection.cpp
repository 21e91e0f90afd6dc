/*
 * Builds a reflection by passing a picture through a mask, an optional ripple, an optional blur
 * and a final 3-D transform. Each stage reads the output of the one before it through one running
 * result. ReflectionMatrix supplies the geometry of the last stage, and EaseTo blends the settings
 * between keyframes. The effects live in mutable members, so calls on one group reconfigure the
 * same objects.
 */
#include "graphics/URPropReflection.h"

#include "graphics/URCECircular.h"
#include "graphics/UREffectGroup.h"
#include "platform/render/StandardEffects.h"

#include <algorithm>

using namespace platform::render;

TRPropReflection::TRPropReflection() : TRPropBase(ptReflection) {}

void TRPropReflection::VisitFields(TRPropFields& fields) {
    fields.FloatIn("Offset", FOffset, 0, 300);
    fields.FloatIn("Blur", FBlur, 0, 20);
    fields.FloatIn("Effect", FEffect, 0, 100);
    fields.FloatIn("Opacity", FOpacity, 0, 1);
    fields.FloatIn("Height", FHeight, 0, 100);
}

void TRPropReflection::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    const auto* next = dynamic_cast<const TRPropReflection*>(to);
    auto* result = dynamic_cast<TRPropReflection*>(destination);
    if (!next || !result)
        return;
    const TREaseCase ease = EaseCaseOf(*this, *next);
    if (ease == TREaseCase::Neither)
        return;
    result->FOffset = EaseBlend(ease, FOffset, next->FOffset, pos);
    result->FBlur = EaseBlend(ease, FBlur, next->FBlur, pos);
    result->FEffect = EaseBlend(ease, FEffect, next->FEffect, pos);
    result->FHeight = EaseBlend(ease, FHeight, next->FHeight, pos);
    // Opacity is eased with 0 as its reference value, the opacity at which nothing shows; the
    // other settings have no such value.
    result->FOpacity = EaseToward(ease, FOpacity, next->FOpacity, pos, 0);
}

Matrix4x4 ReflectionMatrix(float width, float height, float offset,
                           const TRReflectionPlacement& placement) {
    // The factors apply from left to right: centre the picture on the origin, turn it, place it in
    // the scene, project, then return to picture coordinates. Mirroring top to bottom reverses
    // turns about X and Z but not about Y, hence the signs. With width 100, height 200, offset 10
    // and no placement, the bottom edge at y 200 goes to 210 and the top edge at 0 goes to 410.
    return Matrix4x4::translation(-width / 2, -height / 2, 0) *
           Matrix4x4::rotationX(-180 - placement.RotationX) *
           Matrix4x4::rotationY(placement.RotationY) * Matrix4x4::rotationZ(-placement.RotationZ) *
           Matrix4x4::translation(placement.X, placement.Y + height + offset, 0) *
           Matrix4x4::perspectiveProjection(1000) *
           Matrix4x4::translation(width / 2, height / 2, 0) *
           Matrix4x4::translation(-placement.X, -placement.Y, 0);
}

ImagePtr TRPropReflection::ComputeReflection(const ImagePtr& input, float, float opacity,
                                             float width, float height,
                                             const TRReflectionPlacement& placement) const {
    const EffectPtr& mask = SceneEffect(FCircularEffect, CLSID_CECircular);
    const EffectPtr& ripple = SceneEffect(FDisplacementEffect, effects::DisplacementMap);
    const EffectPtr& noise = SceneEffect(FTurbulenceEffect, effects::Turbulence);
    const EffectPtr& blur = SceneEffect(FDirBlurEffect, effects::DirectionalBlur);
    const EffectPtr& mirror = SceneEffect(FTransformEffect, effects::Transform3D);
    // All five effects are required, even when the ripple and blur stages would be skipped.
    if (!mask || !ripple || !noise || !blur || !mirror || !input)
        return input;
    mask->setInput(0, input);
    mask->setValue(0, 6.0f);
    // A height of 200 with FHeight 50 gives 100 pixels.
    mask->setValue(4, height * FHeight / 100);
    mask->setValue(8, FOpacity * opacity);
    mask->setValue(9, height);
    ImagePtr result = mask->output();
    if (FEffect != 0) {
        const float m = std::max(width, height);
        // The noise is a square of twice the longer side, so it covers the picture in either
        // orientation: 800 x 800 for 400 x 300.
        noise->setValue(effects::TurbulenceSize, Vector2{2 * m, 2 * m});
        ripple->setInput(0, result);
        ripple->setInput(1, noise->output());
        ripple->setValue(effects::DisplacementScale, FEffect);
        result = ripple->output();
    }
    if (FBlur != 0) {
        blur->setInput(0, result);
        blur->setValue(effects::DirectionalBlurStandardDeviation, FBlur);
        blur->setValue(effects::DirectionalBlurAngle, 90.0f);
        result = blur->output();
    }
    // The transform comes last so that the ripple and blur, made in the upright picture's
    // coordinates, turn with it.
    mirror->setInput(0, result);
    mirror->setValue(effects::Transform3DMatrix,
                     ReflectionMatrix(width, height, FOffset, placement));
    mirror->setValue(effects::Transform3DInterpolation, uint32_t(Interpolation::Cubic));
    return mirror->output();
}
