/*
 * Makes a shadow in two steps: a blurred, single-colour copy of the picture, then a shift by an
 * offset at an angle. EaseTo prepares the settings between two keyframes, and ComputeShadow turns
 * the settings into effect values. Both effects are kept in mutable members and set again on each
 * successful call.
 */
#include "graphics/URPropShadow.h"

#include "graphics/UREffectGroup.h"
#include "platform/render/BuiltinEffects.h"
#include "platform/render/StandardEffects.h"

#include <cmath>
#include <numbers>

using namespace platform::render;

TRPropShadow::TRPropShadow() : TRPropBase(ptShadow, true, true, false) {}

void TRPropShadow::VisitFields(TRPropFields& fields) {
    fields.Color("Color", FColor);
    fields.FloatIn("Offset", FOffset, 0, 300);
    fields.FloatIn("Angle", FAngle, -180, 180);
    fields.FloatIn("Opacity", FOpacity, 0, 1);
    fields.FloatIn("Blur", FBlur, 0, 50);
}

void TRPropShadow::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    const auto* next = dynamic_cast<const TRPropShadow*>(to);
    auto* result = dynamic_cast<TRPropShadow*>(destination);
    if (!next || !result)
        return;
    const TREaseCase ease = EaseCaseOf(*this, *next);
    if (ease == TREaseCase::Neither)
        return;
    // The colour is chosen without pos, so it does not fade gradually from one keyframe to the
    // other.
    result->FColor = EaseHold(ease, FColor, next->FColor);
    result->FOffset = EaseBlend(ease, FOffset, next->FOffset, pos);
    result->FAngle = EaseBlend(ease, FAngle, next->FAngle, pos);
    result->FBlur = EaseBlend(ease, FBlur, next->FBlur, pos);
    result->FOpacity = EaseToward(ease, FOpacity, next->FOpacity, pos, 0);
}

ImagePtr TRPropShadow::ComputeShadow(const ImagePtr& input, float rotation, float opacity) const {
    const EffectPtr& shadow = SceneEffect(FShadowEffect, effects::Shadow);
    const EffectPtr& move = SceneEffect(FAffineTransform, effects::AffineTransform2D);
    if (!shadow || !move || !input)
        return input;
    const Vector3 rgb = ColorComponents(FColor);
    shadow->setInput(0, input);
    // The two opacities multiply into the colour's alpha: 0.5 for the shadow and 0.5 for the
    // object give 0.25.
    shadow->setValue(effects::ShadowColor, Vector4{rgb.x, rgb.y, rgb.z, FOpacity * opacity});
    shadow->setValue(effects::ShadowBlurStandardDeviation, FBlur);
    // Angle 0 points up, as y grows downwards, and larger angles turn anticlockwise. The default
    // -135 with rotation 0 gives 45 degrees, so an offset of 10 moves the shadow about 7.07 right
    // and 7.07 down.
    const double a = (-90 - (FAngle - rotation)) * std::numbers::pi / 180;
    move->setInput(0, shadow->output());
    move->setValue(effects::AffineMatrix, Matrix3x2::translation(float(FOffset * std::cos(a)),
                                                                 float(FOffset * std::sin(a))));
    return move->output();
}
