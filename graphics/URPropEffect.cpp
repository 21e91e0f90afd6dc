/*
 * Draws a picture through one of a set of named effects and eases the settings between keyframes.
 * Draw looks FEffectName up in Branches, packs the group, input, place, effects and intensity into
 * a Pass and calls the function found, which sets up its effects and returns an output. The
 * effects stay in the group's Chain, so later draws set new values on the same objects. A null
 * input or an unknown name gives the input back.
 */
#include "graphics/URPropEffect.h"

#include "graphics/URCEDissolve.h"
#include "graphics/URCEFisheyelens.h"
#include "graphics/URCEGenie.h"
#include "graphics/URCEGrayscale.h"
#include "graphics/URCEMagnify.h"
#include "graphics/URCEPixelate.h"
#include "graphics/URCERadialblur.h"
#include "graphics/URCESpinBlur.h"
#include "graphics/URCESwirl.h"
#include "graphics/UREffectGroup.h"
#include "platform/render/BuiltinEffects.h"
#include "platform/render/StandardEffects.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace platform::render;

namespace {

// The object types that carry the group: shape, image, video, screen recording, video-effect
// region, text, sketch and zoom area; every other type offers no kind.
constexpr std::array<bool, ObjectTypeCount> Allowed(bool shape, bool image, bool video, bool blur,
                                                    bool zoomArea) {
    // The empty initialiser makes every type false until it is set below. The `video` flag also
    // decides for screen recordings, and `image` for text and sketches.
    std::array<bool, ObjectTypeCount> a{};
    a[otShape] = shape;
    a[otImage] = image;
    a[otVideo] = video;
    a[otScreenRecorder] = video;
    a[otBlur] = blur;
    a[otText] = image;
    a[otSketch] = image;
    a[otZoomArea] = zoomArea;
    return a;
}

constexpr auto Everywhere = Allowed(true, true, true, true, true);
constexpr auto NotZoomArea = Allowed(true, true, true, true, false);

} // namespace

// A name here must equal its key in Branches exactly, or Draw returns the picture unchanged for
// that kind.
const std::array<TREffectKind, 15> EffectKinds = {{
    {"Gaussian Blur", Everywhere},
    {"Directional Blur", Everywhere},
    {"Radial Blur", Everywhere},
    {"Spin Blur", NotZoomArea},
    {"Colorize", Everywhere},
    {"Grayscale", Everywhere},
    {"Sepia", Everywhere},
    {"Emboss", Everywhere},
    {"Vignette", Everywhere},
    {"Pixelate", Everywhere},
    {"Dissolve", Allowed(true, true, true, false, true)},
    {"Genie", Allowed(true, true, true, false, false)},
    {"Magnify", Allowed(false, true, false, true, false)},
    {"Swirl", NotZoomArea},
    {"Fisheye Lens", NotZoomArea},
}};

// The group's effects, made on the scene's device context when a kind first needs them.
struct TRPropEffect::Chain {
    // Kinds do not share a slot, so changing the kind keeps the effects already made. Dissolve
    // also needs turbulence, and Colorize uses flood and composite.
    EffectPtr blur, dirblur, pixelate, flood, grayscale, sepia, emboss, vignette, magnify, swirl,
        fisheyelens, radialblur, spinblur, dissolve, genie, turbulence, composite;
};

namespace {

// What every kind's branch works from.
struct Pass {
    // The members are references, so a Pass must not outlive the Draw call that builds it. Draw
    // has already checked that the input is not null, which PixelSize relies on.
    const TRPropEffect& group;
    const ImagePtr& input;
    const TREffectPlace& place;
    TRPropEffect::Chain& chain;
    // The group's FIntensity, which the functions below scale to the range of their effect.
    float I;

    Vector2 Center() const { return {place.CenterX, place.CenterY}; }
    // The larger side of the input's pixel size, 0 for an unbounded input.
    float PixelSize(bool diagonal) const {
        const RectL b = input->bounds();
        if (b == RectL::infinite())
            return 0;
        const float w = float(b.width()), h = float(b.height());
        // With `diagonal` the result is half the diagonal instead: 1920 x 1080 gives about 1101,
        // against 1920 without it.
        return diagonal ? std::hypot(w, h) / 2 : std::max(w, h);
    }
    // The lens radius: the caller's, else half the input's diagonal, and beyond 1920 pixels
    // twice the centre's larger coordinate.
    float LensRadius() const {
        // A RadiusOut of 0 means that the caller sets no radius.
        if (place.RadiusOut != 0)
            return place.RadiusOut;
        const float half = PixelSize(true);
        // An input of 4000 x 3000 has a half diagonal of 2500, so with the centre at (960, 540)
        // the radius is 1920. An unbounded input gives 0.
        return half > 1920 ? 2 * std::max(place.CenterX, place.CenterY) : half;
    }
    // The effect in `slot` with the input as its input 0, or null when it cannot be made.
    Effect* Use(EffectPtr& slot, const QUuid& id) const {
        // The slot keeps the effect alive, so the plain pointer is good for as long as the slot is
        // not changed.
        Effect* e = SceneEffect(slot, id).get();
        if (e)
            e->setInput(0, input);
        return e;
    }
};

ImagePtr GaussianBlur(const Pass& p) {
    Effect* e = p.Use(p.chain.blur, effects::GaussianBlur);
    if (!e)
        return p.input;
    e->setValue(effects::GaussianBlurBorderMode, uint32_t(effects::BorderSoft));
    // Intensity 0.5 gives a deviation of 10.
    e->setValue(effects::GaussianBlurStandardDeviation, p.I * 20);
    return e->output();
}

ImagePtr DirectionalBlur(const Pass& p) {
    Effect* e = p.Use(p.chain.dirblur, effects::DirectionalBlur);
    if (!e)
        return p.input;
    e->setValue(effects::DirectionalBlurBorderMode, uint32_t(effects::BorderSoft));
    e->setValue(effects::DirectionalBlurStandardDeviation, p.I * 20);
    // The effect's angle starts a quarter turn away and runs the other way: 0 becomes 90, and 90
    // becomes 0.
    e->setValue(effects::DirectionalBlurAngle, 90 - p.group.FAngle);
    return e->output();
}

// A kind whose one effect takes one float at property 0.
template <EffectPtr TRPropEffect::Chain::*Slot>
ImagePtr OneValue(const Pass& p, const QUuid& id, float value) {
    Effect* e = p.Use(p.chain.*Slot, id);
    if (!e)
        return p.input;
    e->setValue(0, value);
    return e->output();
}

ImagePtr Emboss(const Pass& p) {
    Effect* e = p.Use(p.chain.emboss, effects::Emboss);
    if (!e)
        return p.input;
    e->setValue(effects::EmbossHeight, p.I * 10);
    e->setValue(effects::EmbossDirection, p.group.FAngle);
    return e->output();
}

ImagePtr Vignette(const Pass& p) {
    Effect* e = p.Use(p.chain.vignette, effects::Vignette);
    if (!e)
        return p.input;
    const Vector3 c = ColorComponents(p.group.FColor);
    // The alpha is fixed at 1 and the strength at a half, so intensity acts through the transition
    // size alone.
    e->setValue(effects::VignetteColor, Vector4{c.x, c.y, c.z, 1});
    e->setValue(effects::VignetteTransitionSize, p.I);
    e->setValue(effects::VignetteStrength, 0.5f);
    return e->output();
}

ImagePtr Genie(const Pass& p) {
    Effect* e = p.Use(p.chain.genie, CLSID_CEGenie);
    if (!e)
        return p.input;
    e->setValue(0, p.I);
    e->setValue(1, 0.9f);
    return e->output();
}

ImagePtr Dissolve(const Pass& p) {
    // The noise is the second input of the dissolve, so both effects must exist before anything is
    // set.
    const EffectPtr& noise = SceneEffect(p.chain.turbulence, effects::Turbulence);
    Effect* e = p.Use(p.chain.dissolve, CLSID_CEDissolve);
    if (!e || !noise)
        return p.input;
    float s = p.PixelSize(false);
    // A very large input takes its size from the centre instead: at (960, 540) that is 1920, and
    // the noise is declared 3840 x 3840.
    if (s > 3840)
        s = 2 * std::max(p.place.CenterX, p.place.CenterY);
    // The noise is only computed where the dissolve is drawn, however large it is declared.
    noise->setValue(effects::TurbulenceSize, Vector2{2 * s, 2 * s});
    noise->setValue(effects::TurbulenceBaseFrequency, Vector2{0.6f, 0.6f});
    // The value falls from 1 at intensity 0 to 0.35 at full intensity.
    e->setValue(0, 1 - p.I * 0.65f);
    e->setInput(1, noise->output());
    return e->output();
}

ImagePtr Colorize(const Pass& p) {
    const EffectPtr& flood = SceneEffect(p.chain.flood, effects::Flood);
    if (!flood)
        return p.input;
    const Vector3 c = ColorComponents(p.group.FColor);
    // The colour is premultiplied by the intensity, which is also its alpha: pure red at 0.5 is
    // {0.5, 0, 0, 0.5}.
    flood->setValue(effects::FloodColor, Vector4{p.I * c.x, p.I * c.y, p.I * c.z, p.I});
    const EffectPtr& over = SceneEffect(p.chain.composite, effects::Composite);
    // Without place.Image the caller gets the flood by itself, not laid on the picture; the same
    // happens when the composite effect cannot be made.
    if (!p.place.Image || !over)
        return flood->output();
    over->setInput(0, p.input);
    over->setInput(1, flood->output());
    return over->output();
}

ImagePtr Magnify(const Pass& p) {
    Effect* e = p.Use(p.chain.magnify, CLSID_CEMagnify);
    if (!e)
        return p.input;
    // The value is the inverse of the enlargement: intensity 0 gives 1, 0.2 gives 1/2 and 1 gives
    // 1/6.
    e->setValue(0, 1 / (p.I * 5 + 1));
    e->setValue(1, p.Center());
    e->setValue(2, 0.0f);
    return e->output();
}

// A lens kind: Size, Center and Radius, and the inner radius at `inner` when there is one.
ImagePtr Lens(const Pass& p, EffectPtr& slot, const QUuid& id, float size, int inner) {
    Effect* e = p.Use(slot, id);
    if (!e)
        return p.input;
    e->setValue(0, size);
    e->setValue(1, p.Center());
    e->setValue(2, p.LensRadius());
    // Property 0 is the size, so an `inner` of 0 can stand for no inner radius.
    if (inner > 0)
        e->setValue(inner, p.place.RadiusIn);
    return e->output();
}

using Branch = ImagePtr (*)(const Pass&);

const std::map<QString, Branch>& Branches() {
    // Built on the first call and then shared by all groups. The lambdas capture nothing, which
    // lets them be stored as plain function pointers.
    static const std::map<QString, Branch> branches = {
        {QStringLiteral("Gaussian Blur"), GaussianBlur},
        {QStringLiteral("Directional Blur"), DirectionalBlur},
        {QStringLiteral("Pixelate"),
         [](const Pass& p) {
             return OneValue<&TRPropEffect::Chain::pixelate>(p, CLSID_CEPixelate, p.I * 20);
         }},
        {QStringLiteral("Grayscale"),
         [](const Pass& p) {
             return OneValue<&TRPropEffect::Chain::grayscale>(p, CLSID_CEGrayscale, p.I);
         }},
        {QStringLiteral("Sepia"),
         [](const Pass& p) {
             return OneValue<&TRPropEffect::Chain::sepia>(p, effects::Sepia, p.I);
         }},
        {QStringLiteral("Emboss"), Emboss},
        {QStringLiteral("Vignette"), Vignette},
        {QStringLiteral("Genie"), Genie},
        {QStringLiteral("Dissolve"), Dissolve},
        {QStringLiteral("Colorize"), Colorize},
        {QStringLiteral("Magnify"), Magnify},
        {QStringLiteral("Swirl"),
         [](const Pass& p) { return Lens(p, p.chain.swirl, CLSID_CESwirl, p.I * 24, 3); }},
        {QStringLiteral("Fisheye Lens"),
         [](const Pass& p) { return Lens(p, p.chain.fisheyelens, CLSID_CEFisheyelens, p.I, 3); }},
        {QStringLiteral("Radial Blur"),
         [](const Pass& p) { return Lens(p, p.chain.radialblur, CLSID_CERadialblur, p.I, 0); }},
        {QStringLiteral("Spin Blur"),
         [](const Pass& p) { return Lens(p, p.chain.spinblur, CLSID_CESpinBlur, p.I * 3.14f, 0); }},
    };
    return branches;
}

} // namespace

TRPropEffect::TRPropEffect() : TRPropBase(ptEffect) {}

// Defined here, where Chain is a complete type, because destroying FChain has to delete one.
TRPropEffect::~TRPropEffect() = default;

void TRPropEffect::VisitFields(TRPropFields& fields) {
    fields.Text("EffectName", FEffectName);
    fields.FloatIn("Intensity", FIntensity, 0, 1);
    fields.FloatIn("Angle", FAngle, 0, 360);
    fields.Color("Color", FColor);
    fields.Bool("Invert", FInvert);
}

void TRPropEffect::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    const auto* next = dynamic_cast<const TRPropEffect*>(to);
    auto* result = dynamic_cast<TRPropEffect*>(destination);
    if (!next || !result)
        return;
    const TREaseCase ease = EaseCaseOf(*this, *next);
    // With both keyframes off the destination is left untouched.
    if (ease == TREaseCase::Neither)
        return;
    // A kind cannot blend: with both on, this keyframe's kind stays while its intensity moves
    // towards the next one's. During a fade-in the next keyframe's kind applies from the start.
    result->FEffectName = EaseHold(ease, FEffectName, next->FEffectName);
    result->FColor = EaseHold(ease, FColor, next->FColor);
    result->FInvert = EaseHold(ease, FInvert, next->FInvert);
    // The angle blends as a plain number, so 350 to 10 passes through 180; during a fade it stands
    // still.
    result->FAngle = EaseBlend(ease, FAngle, next->FAngle, pos);
    // Fading moves the intensity alone, to or from 0: 0.8 is 0.6 a quarter of the way through a
    // fade-out.
    result->FIntensity = EaseToward(ease, FIntensity, next->FIntensity, pos, 0);
}

ImagePtr TRPropEffect::Draw(const ImagePtr& input, const TREffectPlace& place) const {
    const auto branch = Branches().find(FEffectName);
    if (!input || branch == Branches().end())
        return input;
    // Made only once a known kind is drawn on a real input, so a group that never draws holds no
    // effects.
    if (!FChain)
        FChain = std::make_unique<Chain>();
    return branch->second(Pass{*this, input, place, *FChain, FIntensity});
}
