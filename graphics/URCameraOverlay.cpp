/*
 * Works out where a replacement background goes behind the camera and draws it, fills in a
 * chroma-key effect's values, and computes the camera layer's opacity and corner radius. `Draw`
 * sends a moving background straight to `DrawPlaced`; a still one goes through `Keep`, which runs
 * the same `DrawPlaced` into an offscreen bitmap and reuses the result while the look is
 * unchanged. Both routes share one blur effect, created when a blur is first needed.
 */
#include "graphics/URCameraOverlay.h"

#include "platform/render/StandardEffects.h"

#include <algorithm>
#include <cmath>

using namespace platform::render;

TRBackgroundPlacement BackgroundPlacement(int pw, int ph, int W, int H, int mode) {
    TRBackgroundPlacement p;
    int width = W, height = H;
    if (pw > 0 && ph > 0) {
        const float sx = float(W) / float(pw), sy = float(H) / float(ph);
        p.ScaleX = sx;
        p.ScaleY = sy;
        if (mode == 1) {
            width = pw, height = ph;
            p.ScaleX = p.ScaleY = 1;
        } else if (mode == 2 || mode == 3) {
            // A 400 × 200 picture in 800 × 800 has sx 2 and sy 4: fit gives 800 × 400 at (0, 200),
            // fill gives 1600 × 800 at (-400, 0).
            const float s = mode == 2 ? std::min(sx, sy) : std::max(sx, sy);
            p.ScaleX = p.ScaleY = s;
            width = int(std::lrint(pw * double(s)));
            height = int(std::lrint(ph * double(s)));
        }
    }
    p.Rect = QRect((W - width) / 2, (H - height) / 2, width, height);
    return p;
}

float CameraOpacityFor(int percent) {
    return percent >= 10 && percent <= 100 ? float(percent) / 100 : 1.f;
}

// A tenth of the shorter side, rounded down: 48 for 640 × 480.
int CameraCornerRadius(int cameraW, int cameraH) {
    return std::min(cameraW, cameraH) / 10;
}

void SetChromaKey(Effect& key, int tolerancePercent, uint32_t color) {
    // Puts the tolerance on the 0..255 scale of the channels below: 20 percent becomes 51.
    key.setValue(0, float(tolerancePercent) * 255 / 100);
    key.setValue(1, float(color & 0xFF));
    key.setValue(2, float((color >> 8) & 0xFF));
    key.setValue(3, float((color >> 16) & 0xFF));
    key.setValue(4, 0.f);
}

TRCameraBackdrop::TRCameraBackdrop(FactoryPtr factory) : FFactory(std::move(factory)) {}

void TRCameraBackdrop::Draw(DeviceContext& dc, const BitmapPtr& background, bool still, int W,
                            int H, int mode, int blur) {
    if (!background || W <= 0 || H <= 0)
        return;
    const Look look{background, W, H, mode, std::max(blur, 0)};
    if (!still) {
        // Pixels that change in place leave the look equal, so a kept copy would go stale.
        Forget();
        DrawPlaced(dc, background, look);
        return;
    }
    if (Keep(background, look))
        dc.drawBitmap(*FKept, RectF::fromXYWH(0, 0, float(W), float(H)), 1, Interpolation::Nearest);
}

void TRCameraBackdrop::Forget() {
    FKept.reset();
    FKeptLook = {};
}

bool TRCameraBackdrop::Keep(const BitmapPtr& background, const Look& look) {
    if (FKept && FKeptLook == look)
        return true;
    // Forgetting first means a failure below leaves nothing kept, and the next call tries again.
    Forget();
    auto kept = Bitmap::create({uint32_t(look.W), uint32_t(look.H)},
                               {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    auto context = DeviceContext::create(FFactory);
    if (!kept || !context)
        return false;
    context->setTarget(kept);
    context->beginDraw();
    DrawPlaced(*context, background, look);
    if (!context->endDraw())
        return false;
    FKept = std::move(kept);
    FKeptLook = look;
    return true;
}

void TRCameraBackdrop::DrawPlaced(DeviceContext& dc, const BitmapPtr& background,
                                  const Look& look) {
    const auto size = background->pixelSize();
    const TRBackgroundPlacement p =
        BackgroundPlacement(int(size.width), int(size.height), look.W, look.H, look.mode);
    const Matrix3x2 remembered = dc.transform();
    if (look.blur > 0 && !FBlur)
        FBlur = FFactory->createEffect(effects::GaussianBlur);
    // Without a blur effect, even after a failed creation, the background is drawn sharp.
    if (look.blur > 0 && FBlur) {
        // The blur works in the background's own pixels; the transform then places it.
        FBlur->setInput(0, background);
        FBlur->setValue(effects::GaussianBlurBorderMode, uint32_t(effects::BorderHard));
        FBlur->setValue(effects::GaussianBlurStandardDeviation, float(look.blur));
        dc.setTransform(Matrix3x2::scale(p.ScaleX, p.ScaleY) * remembered);
        // The transform scales this offset too, so it is divided first: a left edge of 200 at
        // scale 2 is passed as 100.
        dc.drawImage(*FBlur, {float(p.Rect.left()) / p.ScaleX, float(p.Rect.top()) / p.ScaleY}, {},
                     Interpolation::Cubic);
        dc.setTransform(remembered);
        return;
    }
    dc.drawBitmap(*background,
                  RectF::fromXYWH(float(p.Rect.left()), float(p.Rect.top()), float(p.Rect.width()),
                                  float(p.Rect.height())),
                  1, Interpolation::Cubic);
}
