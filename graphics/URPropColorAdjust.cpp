/*
 * Eases three picture adjustments between keyframes and applies them with two chained effects,
 * each kept in its own slot. Contrast and brightness share the first effect, whose output feeds
 * the saturation effect.
 */
#include "graphics/URPropColorAdjust.h"

#include "graphics/URCEContrast.h"
#include "graphics/UREffectGroup.h"
#include "platform/render/StandardEffects.h"

using namespace platform::render;

TRPropColorAdjust::TRPropColorAdjust() : TRPropBase(ptColorAdjust) {}

void TRPropColorAdjust::VisitFields(TRPropFields& fields) {
    fields.FloatIn("Brightness", FBrightness, -1, 1);
    fields.FloatIn("Contrast", FContrast, -0.25f, 2);
    fields.FloatIn("Saturation", FSaturation, 0, 1);
}

void TRPropColorAdjust::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    const auto* next = dynamic_cast<const TRPropColorAdjust*>(to);
    auto* result = dynamic_cast<TRPropColorAdjust*>(destination);
    if (!next || !result)
        return;
    const TREaseCase ease = EaseCaseOf(*this, *next);
    // Nothing is written when both keyframes are off.
    if (ease == TREaseCase::Neither)
        return;
    // The last argument is the value that changes nothing: 0 for brightness and contrast, but 1
    // for saturation. Halfway through a fade-out a saturation of 0.4 is therefore 0.7.
    result->FBrightness = EaseToward(ease, FBrightness, next->FBrightness, pos, 0);
    result->FContrast = EaseToward(ease, FContrast, next->FContrast, pos, 0);
    result->FSaturation = EaseToward(ease, FSaturation, next->FSaturation, pos, 1);
}

ImagePtr TRPropColorAdjust::Draw(const ImagePtr& input) const {
    const EffectPtr& contrast = SceneEffect(FContrastEffect, CLSID_CEContrast);
    const EffectPtr& saturation = SceneEffect(FSaturationEffect, effects::Saturation);
    // Both effects are required, so a picture is not returned with half of the adjustments.
    if (!contrast || !saturation || !input)
        return input;
    contrast->setInput(0, input);
    contrast->setValue(0, FContrast);
    contrast->setValue(1, FBrightness);
    saturation->setInput(0, contrast->output());
    saturation->setValue(effects::SaturationAmount, FSaturation);
    return saturation->output();
}
