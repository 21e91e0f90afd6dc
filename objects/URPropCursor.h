#pragma once
// The pointer of a screen recording: its size, the cursor effect, and the effects and
// sounds of left and right clicks.

#include "core/URPropBase.h"
#include "platform/render/Effect.h"
#include "platform/render/Image.h"

// The group's own values, apart so that easing can take them all at once.
struct TRCursorFields {
    float FScaleCursor = 100;
    bool FCEChecked = false;
    bool FCEExpanded = false;
    std::int32_t FCEId = 0;
    TColor FCEColor = 0xA0FFFF;
    float FCEOpacity = 0.5f;
    float FCESize = 30;
    float FCEZoom = 2;
    bool FLEChecked = true;
    bool FLEExpanded = false;
    std::int32_t FLEId = 0;
    TColor FLEColor = 0xFF0000;
    float FLEOpacity = 1;
    float FLESize = 30;
    float FLEThickness = 2;
    float FLEDuration = 300;
    bool FLSChecked = false;
    bool FLSExpanded = false;
    float FLSVolume = 100;
    bool FREChecked = true;
    bool FREExpanded = false;
    std::int32_t FREId = 0;
    TColor FREColor = 0x0000FF;
    float FREOpacity = 1;
    float FRESize = 30;
    float FREThickness = 2;
    float FREDuration = 300;
    bool FRSChecked = false;
    bool FRSExpanded = false;
    float FRSVolume = 100;
};

class TRPropCursor : public TRPropBase, public TRCursorFields {
public:
    TRPropCursor();

    void VisitFields(TRPropFields& fields) override;
    // Every field is taken from this keyframe; only the pointer's scale moves, an unchecked
    // keyframe counting as scale 0, so the pointer grows from or shrinks to nothing.
    void EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const override;

    // The cursor effect at the pointer (`x`, `y`, in the pixels of the picture painted;
    // `scaleX`, `scaleY` from recorded pixels to them) and the click effects `time` ms after the
    // click at (`x`, `y`). With `input` they are the distortion pass: a lens or a ripple wraps
    // the picture and its output comes back. Without one they are the overlay pass: the
    // highlight or the ring is filled on the scene context's current target and null comes
    // back. Whatever has nothing to do returns `input`.
    platform::render::ImagePtr DrawCursorEffect(const platform::render::ImagePtr& input,
                                                float scaleX, float scaleY, int x, int y) const;
    platform::render::ImagePtr DrawLeftClickEffect(const platform::render::ImagePtr& input,
                                                   float scaleX, float scaleY, int x, int y,
                                                   int time) const;
    platform::render::ImagePtr DrawRightClickEffect(const platform::render::ImagePtr& input,
                                                    float scaleX, float scaleY, int x, int y,
                                                    int time) const;

private:
    // The fields of one click effect.
    struct ClickLook {
        bool Checked;
        std::int32_t Id;
        TColor Color;
        float Opacity, Size, Thickness, Duration;
    };
    platform::render::ImagePtr DrawClickEffect(const platform::render::ImagePtr& input,
                                               const ClickLook& look,
                                               platform::render::EffectPtr& ripple, float scaleX,
                                               int x, int y, int time) const;

    // Made once per group on first use. Each click has a ripple of its own: the right click's
    // wraps the left one's output, and one effect cannot be its own input.
    mutable platform::render::EffectPtr FMagnifyEffect;
    mutable platform::render::EffectPtr FFisheyeEffect;
    mutable platform::render::EffectPtr FLeftRippleEffect;
    mutable platform::render::EffectPtr FRightRippleEffect;
};
