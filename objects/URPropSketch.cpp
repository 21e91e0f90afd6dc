#include "objects/URPropSketch.h"

#include "core/UREasing.h"
#include "core/URSettings.h"
#include "graphics/URImageEffects.h"

TRPropSketch::TRPropSketch()
    : TRPropShapeBrush(ptSketch),
      FDrawTime(static_cast<float>(SettingsRecord.DefaultAnimationDuration)),
      FPauseTime(static_cast<float>(SettingsRecord.DefaultAnimationDuration)) {
    FShapeName = QStringLiteral("Check");
}

void TRPropSketch::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    TRPropShapeBrush::EaseTo(pos, to, destination);
    auto* result = dynamic_cast<TRPropSketch*>(destination);
    if (!to || !result)
        return;
    result->FBlur = FBlur;
    result->FFlipH = FFlipH;
    result->FFlipV = FFlipV;
    result->FDrawTime = FDrawTime;
    result->FParallel = FParallel;
    result->FLoop = FLoop;
    result->FRevert = FRevert;
    result->FEase = FEase;
    result->FPauseTime = FPauseTime;
}

void TRPropSketch::VisitFields(TRPropFields& fields) {
    TRPropShapeBrush::VisitFields(fields);
    fields.FloatIn("Blur", FBlur, 0, 20);
    fields.Bool("FlipH", FFlipH);
    fields.Bool("FlipV", FFlipV);
    fields.FloatIn("DrawTime", FDrawTime, 100, 5000);
    fields.Bool("Parallel", FParallel);
    fields.Bool("Loop", FLoop);
    fields.Bool("Revert", FRevert);
    fields.IntIn("Ease", FEase, INT32_MIN, INT32_MAX); // outside the table: Linear
    fields.FloatIn("PauseTime", FPauseTime, 0, 5000);
}

platform::render::ImagePtr TRPropSketch::DrawFlip(const platform::render::ImagePtr& input,
                                                  float width, float height) const {
    return MirrorImage(FFlipEffect, input, FFlipH, FFlipV, width, height);
}

platform::render::ImagePtr TRPropSketch::DrawBlur(const platform::render::ImagePtr& input) const {
    return FBlur == 0 ? input : BlurImage(FBlurEffect, input, FBlur, true);
}
