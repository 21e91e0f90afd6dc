#pragma once
// The camera overlay as the live recorder draws it into its output and the webcam preview shows
// it: its opacity, the corner of its rounded mask, the chroma key's settings, and the
// replacement background placed, blurred and drawn behind the keyed camera.

#include "platform/render/Bitmap.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Effect.h"
#include "platform/render/Factory.h"

#include <QRect>
#include <cstdint>

// A background of pw × ph pixels in a W × H picture by scale mode (0 stretch, 1 natural, 2 fit,
// 3 fill; any other value stretches): its centred rectangle and its two scales.
struct TRBackgroundPlacement {
    QRect Rect;
    float ScaleX = 1;
    float ScaleY = 1;
};
TRBackgroundPlacement BackgroundPlacement(int pw, int ph, int W, int H, int mode);

// The camera layer's opacity: the percentage, or 1 outside 10..100.
float CameraOpacityFor(int percent);
// The corner radius of the rounded camera mask.
int CameraCornerRadius(int cameraW, int cameraH);

// Sets the chroma-key effect to key out `color` (red in the low byte, then green, then blue)
// and every colour within `tolerancePercent` of it.
void SetChromaKey(platform::render::Effect& key, int tolerancePercent, uint32_t color);

// Draws a replacement background behind a keyed camera. A still background (a picture) is
// placed and blurred once and drawn again while the picture, the size, the mode and the blur
// stay: blurring a large picture on every camera frame would cost far more than the frame.
class TRCameraBackdrop {
public:
    explicit TRCameraBackdrop(platform::render::FactoryPtr factory);

    // Draws `background` placed into W × H by `mode`, under a Gaussian blur of `blur` pixels of
    // the background (0 or less: sharp), at the context's origin. `still` says the bitmap's
    // pixels do not change between calls (a video frame changes in place).
    void Draw(platform::render::DeviceContext& dc, const platform::render::BitmapPtr& background,
              bool still, int W, int H, int mode, int blur);
    // Drops the kept picture (the background is being replaced or freed).
    void Forget();

private:
    struct Look {
        // Held, so that no other picture can take its place at the same address.
        platform::render::BitmapPtr background;
        int W = 0, H = 0, mode = 0, blur = 0;
        bool operator==(const Look&) const = default;
    };
    void DrawPlaced(platform::render::DeviceContext& dc,
                    const platform::render::BitmapPtr& background, const Look& look);
    bool Keep(const platform::render::BitmapPtr& background, const Look& look);

    platform::render::FactoryPtr FFactory;
    platform::render::EffectPtr FBlur;
    platform::render::BitmapPtr FKept; // the still background as every frame draws it
    Look FKeptLook;
};
