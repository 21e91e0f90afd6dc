#include "objects/URPropCursor.h"

#include "core/URScenePaint.h"
#include "graphics/URCEFisheyelens.h"
#include "graphics/URCEMagnify.h"
#include "graphics/URCERipple.h"
#include "graphics/URCursorEffects.h"
#include "graphics/UREffectGroup.h"

using namespace platform::render;

TRPropCursor::TRPropCursor() : TRPropBase(ptCursor, true, true, true) {}

void TRPropCursor::VisitFields(TRPropFields& fields) {
    fields.FloatIn("ScaleCursor", FScaleCursor, 100, 500);
    fields.Bool("CEChecked", FCEChecked);
    fields.Bool("CEExpanded", FCEExpanded);
    fields.IntIn("CEId", FCEId, 0, 2);
    fields.Color("CEColor", FCEColor);
    fields.FloatIn("CEOpacity", FCEOpacity, 0, 1);
    fields.FloatIn("CESize", FCESize, 0, 300);
    fields.FloatIn("CEZoom", FCEZoom, 1, 5);
    fields.Bool("LEChecked", FLEChecked);
    fields.Bool("LEExpanded", FLEExpanded);
    fields.IntIn("LEId", FLEId, 0, 1);
    fields.Color("LEColor", FLEColor);
    fields.FloatIn("LEOpacity", FLEOpacity, 0, 1);
    fields.FloatIn("LESize", FLESize, 0, 300);
    fields.FloatIn("LEThickness", FLEThickness, 1, 10);
    fields.FloatIn("LEDuration", FLEDuration, 100, 1000);
    fields.Bool("LSChecked", FLSChecked);
    fields.Bool("LSExpanded", FLSExpanded);
    fields.FloatIn("LSVolume", FLSVolume, 0, 200);
    fields.Bool("REChecked", FREChecked);
    fields.Bool("REExpanded", FREExpanded);
    fields.IntIn("REId", FREId, 0, 1);
    fields.Color("REColor", FREColor);
    fields.FloatIn("REOpacity", FREOpacity, 0, 1);
    fields.FloatIn("RESize", FRESize, 0, 300);
    fields.FloatIn("REThickness", FREThickness, 1, 10);
    fields.FloatIn("REDuration", FREDuration, 100, 1000);
    fields.Bool("RSChecked", FRSChecked);
    fields.Bool("RSExpanded", FRSExpanded);
    fields.FloatIn("RSVolume", FRSVolume, 0, 200);
}

void TRPropCursor::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    const auto* next = dynamic_cast<const TRPropCursor*>(to);
    auto* result = dynamic_cast<TRPropCursor*>(destination);
    if (!next || !result)
        return;
    static_cast<TRCursorFields&>(*result) = *this;
    if (Checked())
        result->FScaleCursor = Lerp(FScaleCursor, next->Checked() ? next->FScaleCursor : 0, pos);
    else if (next->Checked())
        result->FScaleCursor = pos * next->FScaleCursor;
}

ImagePtr TRPropCursor::DrawCursorEffect(const ImagePtr& input, float scaleX, float scaleY, int x,
                                        int y) const {
    if (!FCEChecked || !Checked())
        return input;
    const PointF at{float(x), float(y)};
    if (!input) {
        DeviceContext* dc = SceneContext();
        if (FCEId == 0 && dc)
            DrawCursorHighlight(*dc, at, FCESize * scaleX, FCESize * scaleY, FCEColor, FCEOpacity);
        return input;
    }
    const bool magnify = FCEId == 1;
    if (!magnify && FCEId != 2)
        return input;
    const EffectPtr& lens = magnify ? SceneEffect(FMagnifyEffect, CLSID_CEMagnify)
                                    : SceneEffect(FFisheyeEffect, CLSID_CEFisheyelens);
    if (!lens)
        return input;
    lens->setInput(0, input);
    if (magnify)
        SetMagnifyLens(*lens, at, FCEZoom, FCESize * scaleX);
    else
        SetFisheyeLens(*lens, at, FCEZoom, FCESize * scaleX);
    return lens->output();
}

ImagePtr TRPropCursor::DrawLeftClickEffect(const ImagePtr& input, float scaleX, float, int x, int y,
                                           int time) const {
    return DrawClickEffect(
        input, {FLEChecked, FLEId, FLEColor, FLEOpacity, FLESize, FLEThickness, FLEDuration},
        FLeftRippleEffect, scaleX, x, y, time);
}

ImagePtr TRPropCursor::DrawRightClickEffect(const ImagePtr& input, float scaleX, float, int x,
                                            int y, int time) const {
    return DrawClickEffect(
        input, {FREChecked, FREId, FREColor, FREOpacity, FRESize, FREThickness, FREDuration},
        FRightRippleEffect, scaleX, x, y, time);
}

ImagePtr TRPropCursor::DrawClickEffect(const ImagePtr& input, const ClickLook& look,
                                       EffectPtr& ripple, float scaleX, int x, int y,
                                       int time) const {
    if (!look.Checked || !Checked())
        return input;
    const PointF at{float(x), float(y)};
    if (!input) {
        const auto ring = ClickRingAt(float(time), look.Size, look.Thickness, look.Duration,
                                      look.Opacity, scaleX);
        DeviceContext* dc = SceneContext();
        if (look.Id == 0 && ring && dc)
            DrawClickRing(*dc, at, *ring, look.Color);
        return input;
    }
    const std::optional<float> progress = ClickProgressAt(float(time), look.Duration);
    if (look.Id != 1 || !progress || !SceneEffect(ripple, CLSID_CERipple))
        return input;
    ripple->setInput(0, input);
    SetRippleWave(*ripple, at, *progress);
    return ripple->output();
}
