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
    fields.Float("ScaleCursor", FScaleCursor);
    fields.Bool("CEChecked", FCEChecked);
    fields.Bool("CEExpanded", FCEExpanded);
    fields.Int("CEId", FCEId);
    fields.Color("CEColor", FCEColor);
    fields.Float("CEOpacity", FCEOpacity);
    fields.Float("CESize", FCESize);
    fields.Float("CEZoom", FCEZoom);
    fields.Bool("LEChecked", FLEChecked);
    fields.Bool("LEExpanded", FLEExpanded);
    fields.Int("LEId", FLEId);
    fields.Color("LEColor", FLEColor);
    fields.Float("LEOpacity", FLEOpacity);
    fields.Float("LESize", FLESize);
    fields.Float("LEThickness", FLEThickness);
    fields.Float("LEDuration", FLEDuration);
    fields.Bool("LSChecked", FLSChecked);
    fields.Bool("LSExpanded", FLSExpanded);
    fields.Float("LSVolume", FLSVolume);
    fields.Bool("REChecked", FREChecked);
    fields.Bool("REExpanded", FREExpanded);
    fields.Int("REId", FREId);
    fields.Color("REColor", FREColor);
    fields.Float("REOpacity", FREOpacity);
    fields.Float("RESize", FRESize);
    fields.Float("REThickness", FREThickness);
    fields.Float("REDuration", FREDuration);
    fields.Bool("RSChecked", FRSChecked);
    fields.Bool("RSExpanded", FRSExpanded);
    fields.Float("RSVolume", FRSVolume);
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
