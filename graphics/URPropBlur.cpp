/*
 * Lists the blur's fields and passes them to BlurImage, FSize unscaled as the deviation, with the
 * group's own slot.
 */
#include "graphics/URPropBlur.h"

#include "graphics/URImageEffects.h"

using namespace platform::render;

TRPropBlur::TRPropBlur() : TRPropBase(ptBlur) {}

void TRPropBlur::VisitFields(TRPropFields& fields) {
    fields.FloatIn("Size", FSize, 0, 30);
    fields.Bool("Border", FBorder);
}

ImagePtr TRPropBlur::Draw(const ImagePtr& input) const {
    return BlurImage(FBlurEffect, input, FSize, FBorder);
}
