/*
 * Turns one moment of a transition into an image, a transform, a rotation and an opacity.
 * DrawTransition finds the branch for the group's kind, turns the progress into t, which runs
 * backwards on the way out, and passes everything on in a Frame. The branch feeds the picture into
 * an effect of the group's chain, sets the effect's values by index and puts the result in the
 * step. The chain stays with the group, so effect values last from one call to the next and a
 * branch must set those it depends on.
 */
#include "graphics/URTransitionDraw.h"

#include "core/UREasing.h"
#include "core/URScenePaint.h"
#include "graphics/URCECircular.h"
#include "graphics/URCEDissolve.h"
#include "graphics/URCEFisheyelens.h"
#include "graphics/URCEGenie.h"
#include "graphics/URCEMagnify.h"
#include "graphics/URCEPixelate.h"
#include "graphics/URCEPush.h"
#include "graphics/URCERadialblur.h"
#include "graphics/URCESpinBlur.h"
#include "graphics/URCESwirl.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/StandardEffects.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using namespace platform::render;

namespace {

// The effects of one group, made once on the scene's device context.
class TransitionChain : public TRTransitionEffects {
public:
    TransitionChain() = default; // no device context: every effect missing
    explicit TransitionChain(DeviceContext& dc)
        : circular(dc.createEffect(CLSID_CECircular)), push(dc.createEffect(CLSID_CEPush)),
          blur(dc.createEffect(effects::GaussianBlur)),
          dirblur(dc.createEffect(effects::DirectionalBlur)),
          pixelate(dc.createEffect(CLSID_CEPixelate)), dissolve(dc.createEffect(CLSID_CEDissolve)),
          genie(dc.createEffect(CLSID_CEGenie)),
          flip(dc.createEffect(effects::PerspectiveTransform3D)),
          magnify(dc.createEffect(CLSID_CEMagnify)), swirl(dc.createEffect(CLSID_CESwirl)),
          radialblur(dc.createEffect(CLSID_CERadialblur)),
          spinblur(dc.createEffect(CLSID_CESpinBlur)),
          fisheyelens(dc.createEffect(CLSID_CEFisheyelens)),
          turbulence(dc.createEffect(effects::Turbulence)) {}

    // An entry can be null. Use() tests the effect it is given; code that reaches an effect
    // directly has to test it first, as DrawFlip and DrawDissolve do.
    EffectPtr circular, push, blur, dirblur, pixelate, dissolve, genie, flip, magnify, swirl,
        radialblur, spinblur, fisheyelens, turbulence;
};

// What every kind's branch works from.
struct Frame {
    // These references are good for one DrawTransition call only. Although branches get a const
    // Frame, writing through `step` changes the caller's step.
    const TRPropTransition& group;
    TRPropertyType side;
    const TRTransitionInput& input;
    TransitionChain& chain;
    TRTransitionStep& step;
    float t;        // 0 hidden .. 1 undisturbed
    Vector2 center; // the kind's centre in the picture's pixels
    Vector3 colour; // the border colour
    int Mirrored(int d) const {
        if (side != ptTrOut)
            return d;
        // Swaps 1 with 4 and 2 with 3; 0 and 5 stay. A Custom picture with direction 1 enters from
        // positive x and leaves towards negative x, so it keeps moving the same way.
        static const int opposite[] = {0, 4, 3, 2, 1, 5};
        return d >= 0 && d <= 5 ? opposite[d] : d;
    }
    // Runs `effect` on the input (when it exists) and makes it the picture to draw.
    bool Use(const EffectPtr& effect) const {
        if (!effect)
            return false;
        // Branches set the effect's values after this call, so they rely on the output following
        // settings made later. On false the step still holds the untouched input.
        effect->setInput(0, input.Image);
        step.Output = effect->output();
        return true;
    }
};

float FarthestCornerDistance(const Frame& f) {
    // The larger distance on each axis leads to the farthest corner: centre (100, 50) in a 400 x
    // 300 picture gives hypot(300, 250), about 390.5.
    const float dx = std::max(f.center.x, f.input.Width - f.center.x);
    const float dy = std::max(f.center.y, f.input.Height - f.center.y);
    return std::hypot(dx, dy);
}

// The shift that puts the picture just outside the project, with PosX and PosY counted from the
// project's centre. For a project 1920 wide, a picture 400 wide, border size 10 and PosX 100,
// direction 1 gives 960 + 200 + 20 - 100 = 1080: the picture's centre lands at 1180 and its near
// edge at 980, 20 past the project's edge. Direction 5 starts from the project's centre.
Vector2 StartOffset(const Frame& f, int d) {
    const TRTransitionInput& in = f.input;
    const float b = 2 * f.group.FBorderSize;
    switch (d) {
    case 1:
        return {in.ProjectWidth / 2 + in.Width / 2 + b - in.PosX, 0};
    case 4:
        return {-in.ProjectWidth / 2 - in.Width / 2 - b - in.PosX, 0};
    case 2:
        return {0, -in.ProjectHeight / 2 - in.Height / 2 - b - in.PosY};
    case 3:
        return {0, in.ProjectHeight / 2 + in.Height / 2 + b - in.PosY};
    case 5:
        return {-in.PosX, -in.PosY};
    default:
        return {0, 0};
    }
}

void DrawCustom(const Frame& f) {
    const TRPropTransition& g = f.group;
    const float k = 1 - f.t;
    // The scale runs from FScale at t = 0 to 1 at t = 1: FScale 3 at t = 0.75 gives 0.25 * 2 + 1 =
    // 1.5.
    const float s = k * (g.FScale - 1) + 1;
    const float rot = g.FSpin ? k * -360 : 0;
    const int d = f.Mirrored(g.FMoveDirection);
    const Vector2 offset = StartOffset(f, d);
    if (g.FBorderSize > 0) {
        // A moving picture is blurred along one axis, a standing one evenly. The amount fades with
        // k, so nothing is left of it at t = 1.
        const EffectPtr& blur = d > 0 ? f.chain.dirblur : f.chain.blur;
        if (f.Use(blur)) {
            blur->setValue(0, k * g.FBorderSize);
            if (d > 0)
                blur->setValue(1, d == 2 || d == 3 ? rot + 90 : rot);
        }
    }
    f.step.Transform = Matrix3x2::rotation(rot) * Matrix3x2::scale(s, s) *
                       Matrix3x2::translation(k * offset.x, k * offset.y);
    f.step.Rotation = rot;
    f.step.Opacity = g.FFade ? f.t : 1;
}

// The border settings every mask of the Circular effect shares.
void SetMaskBorder(const Frame& f, float invert) {
    // The effect is used untested, so call this only after Use() has succeeded on it.
    const EffectPtr& e = f.chain.circular;
    e->setValue(4, f.group.FBorderSize);
    e->setValue(7, float(f.group.FBorderType));
    e->setValue(8, f.colour.x);
    e->setValue(9, f.colour.y);
    e->setValue(10, f.colour.z);
    e->setValue(5, invert);
}

// Whether the mask is inverted (the Close kinds, reversed when going out) and its size factor.
std::pair<bool, float> MaskOpening(const Frame& f, const char* closeName) {
    // Leaving flips the choice, so "Circle Close" is inverted coming in and "Circle Open" going
    // out. An inverted mask shrinks as t grows: at t = 0.25 the factor is 0.75, at t = 1 it is 0
    // and the mask covers nothing.
    const bool inv = (f.group.FName == QLatin1String(closeName)) != (f.side == ptTrOut);
    return {inv, inv ? 1 - f.t : f.t};
}

void DrawCircle(const Frame& f) {
    if (!f.Use(f.chain.circular))
        return;
    const auto [inv, factor] = MaskOpening(f, "Circle Close");
    const EffectPtr& e = f.chain.circular;
    // Circle, rectangle and wipes share this one effect, and value 0 selects the shape: 0 here, 1
    // for the rectangle, 2 to 5 for the wipes.
    e->setValue(0, 0.0f);
    e->setValue(2, f.center);
    e->setValue(3, FarthestCornerDistance(f) * factor);
    SetMaskBorder(f, inv ? 1 : 0);
}

void DrawRectangle(const Frame& f) {
    if (!f.Use(f.chain.circular))
        return;
    const auto [inv, factor] = MaskOpening(f, "Rectangle Close");
    const Vector2 c = f.center;
    // Half sizes reach the farther edge on each axis, so factor 1 covers the picture even with an
    // off-centre middle. Centre (100, 50) in 400 x 300 at factor 0.5 gives 150 and 125, a
    // rectangle from (-50, -75) to (250, 175).
    const float hx = std::max(std::abs(f.input.Width - c.x), c.x) * factor;
    const float hy = std::max(std::abs(f.input.Height - c.y), c.y) * factor;
    const EffectPtr& e = f.chain.circular;
    e->setValue(0, 1.0f);
    e->setValue(2, c);
    e->setValue(6, Vector4{c.x - hx, c.y - hy, c.x + hx, c.y + hy});
    SetMaskBorder(f, inv ? 1 : 0);
}

void DrawWipe(const Frame& f) {
    if (!f.Use(f.chain.circular))
        return;
    const float w = f.input.Width, h = f.input.Height, t = f.t;
    const EffectPtr& e = f.chain.circular;
    switch (f.Mirrored(f.group.FDirection)) {
    case 1:
        // The visible strip hangs on one edge and its width follows t: at t = 0.25 a picture 400
        // wide shows x from 300 to 400. Going out, direction 1 arrives here as 4, so the strip
        // shrinks towards the opposite edge.
        e->setValue(0, 3.0f);
        e->setValue(6, Vector4{w - w * t, 0, w, h});
        break;
    case 4:
        e->setValue(0, 2.0f);
        e->setValue(6, Vector4{0, 0, w * t, h});
        break;
    case 2:
        e->setValue(0, 4.0f);
        e->setValue(6, Vector4{0, 0, w, h * t});
        break;
    case 3:
        e->setValue(0, 5.0f);
        e->setValue(6, Vector4{0, h - h * t, w, h});
        break;
    default:
        break; // an unknown direction keeps the mask of the previous use
    }
    SetMaskBorder(f, 0);
}

void DrawSlide(const Frame& f) {
    if (!f.Use(f.chain.push))
        return;
    const int d = f.Mirrored(f.group.FDirection);
    // Directions 1 to 3 pass through as the type; 4 and anything else become 0.
    const float type = d == 1 ? 1 : d == 2 ? 2 : d == 3 ? 3 : 0;
    const EffectPtr& e = f.chain.push;
    e->setValue(0, type);
    e->setValue(1, Vector2{f.input.Width, f.input.Height});
    e->setValue(2, 1.0f);
    e->setValue(3, f.group.FBorderSize);
    e->setValue(4, f.t);
}

void DrawFlip(const Frame& f) {
    const EffectPtr& flip = f.chain.flip;
    const EffectPtr& blur = f.chain.dirblur;
    if (!flip)
        return;
    const int dir = f.group.FDirection;
    const float k = 1 - f.t;
    ImagePtr source = f.input.Image;
    // The blur is optional and comes before the turn, so the flip effect takes the blurred picture
    // as its input. Without the blur effect the picture still flips.
    if (f.group.FBorderSize > 0 && blur) {
        blur->setInput(0, source);
        blur->setValue(0, k * f.group.FBorderSize);
        blur->setValue(1, dir == 2 || dir == 3 ? 90.0f : 0.0f);
        source = blur->output();
    }
    // The direction is not mirrored here; the sign reverses the turn instead. Direction 1 at t =
    // 0.5 gives 45 coming in and -45 going out, and t = 1 gives 0 on both sides.
    const float sign = f.side == ptTrIn ? 1 : -1;
    Vector3 rotation{0, 0, 0};
    if (dir == 1 || dir == 4)
        rotation.y = (dir == 1 ? 90 : -90) * k * sign;
    else if (dir == 2 || dir == 3)
        rotation.x = (dir == 2 ? 90 : -90) * k * sign;
    flip->setInput(0, source);
    flip->setValue(effects::PerspectiveRotation, rotation);
    // The viewpoint is the project's centre in the picture's pixels (width 400 and PosX 100 give
    // 100), while the turn is about the picture's own centre.
    flip->setValue(effects::PerspectiveOrigin,
                   Vector2{f.input.Width / 2 - f.input.PosX, f.input.Height / 2 - f.input.PosY});
    flip->setValue(effects::PerspectiveRotationOrigin,
                   Vector3{f.input.Width / 2, f.input.Height / 2, 0});
    flip->setValue(effects::PerspectiveInterpolation, std::uint32_t(2));
    f.step.Output = flip->output();
}

void DrawPixelate(const Frame& f) {
    if (!f.Use(f.chain.pixelate))
        return;
    // The strength falls to 0 as t reaches 1: border size 40 at t = 0.75 gives 10.
    f.chain.pixelate->setValue(0, (1 - f.t) * f.group.FBorderSize);
    f.chain.pixelate->setValue(1, f.input.Width);
    f.chain.pixelate->setValue(2, f.input.Height);
}

void DrawGenie(const Frame& f) {
    if (!f.Use(f.chain.genie))
        return;
    f.chain.genie->setValue(0, 1 - f.t);
    f.chain.genie->setValue(1, f.group.FBorderSize / 100);
}

void DrawDissolve(const Frame& f) {
    // Use() comes last because it already replaces the output; a missing noise source must be
    // noticed before that.
    if (f.group.FBorderSize == 0 || !f.chain.turbulence || !f.Use(f.chain.dissolve))
        return;
    const float m = 2 * std::max(f.input.Width, f.input.Height);
    // Border size 10 gives a frequency of 0.05. The noise covers a square of twice the picture's
    // longer side.
    const float frequency = f.group.FBorderSize / 200;
    f.chain.turbulence->setValue(effects::TurbulenceSize, Vector2{m, m});
    f.chain.turbulence->setValue(effects::TurbulenceBaseFrequency, Vector2{frequency, frequency});
    f.chain.dissolve->setValue(0, f.t);
    f.chain.dissolve->setInput(1, f.chain.turbulence->output());
}

void DrawMagnify(const Frame& f) {
    if (!f.Use(f.chain.magnify))
        return;
    const float k = 1 - f.t;
    // Border size 100 at t = 0.5 gives 1 / (0.5 * 2 + 1) = 0.5; the value returns to 1 as the
    // picture settles.
    f.chain.magnify->setValue(0, k > 0 ? 1 / (k * f.group.FBorderSize / 50 + 1) : 1.0f);
    f.chain.magnify->setValue(1, f.center);
    f.chain.magnify->setValue(2, 0.0f);
}

// The radius of the lens kinds: the picture's larger side, or for a caller without a size the
// half diagonal of the input (twice the centre's larger coordinate beyond 1920 pixels).
float LensRadius(const Frame& f) {
    const float r = std::max(f.input.Width, f.input.Height);
    if (r != 0)
        return r;
    const RectL b = f.input.Image->bounds();
    const float half = std::hypot(float(b.right - b.left), float(b.bottom - b.top)) / 2;
    return half > 1920 ? 2 * std::max(f.center.x, f.center.y) : half;
}

// Size, Center and Radius of a lens kind, with the strength divided by `divisor`.
bool SetLens(const Frame& f, const EffectPtr& e, float divisor) {
    // The result tells the caller whether the effect exists. Values from index 3 on differ between
    // the lens kinds, so callers set them only after true.
    if (!f.Use(e))
        return false;
    e->setValue(0, (1 - f.t) * f.group.FBorderSize / divisor);
    e->setValue(1, f.center);
    e->setValue(2, LensRadius(f));
    return true;
}

void DrawSwirl(const Frame& f) {
    // With divisor 5, border size 50 at t = 0.5 gives a strength of 5; the blurs and the fisheye
    // divide by 100 and would get 0.25.
    if (!SetLens(f, f.chain.swirl, 5))
        return;
    f.chain.swirl->setValue(3, 0.0f);
    f.chain.swirl->setValue(4, f.input.Width);
    f.chain.swirl->setValue(5, f.input.Height);
}

void DrawRadialBlur(const Frame& f) {
    SetLens(f, f.chain.radialblur, 100);
}

void DrawSpinBlur(const Frame& f) {
    if (!SetLens(f, f.chain.spinblur, 100))
        return;
    f.chain.spinblur->setValue(3, f.input.Width);
    f.chain.spinblur->setValue(4, f.input.Height);
}

void DrawFisheye(const Frame& f) {
    if (SetLens(f, f.chain.fisheyelens, 100))
        f.chain.fisheyelens->setValue(3, 0.0f);
}

using TransitionBranch = void (*)(const Frame&);

const std::map<QString, TransitionBranch>& TransitionBranches() {
    // Names must match exactly, including case. The two Close names are repeated in the
    // MaskOpening() calls; changed only here, they would draw as their Open kinds.
    static const std::map<QString, TransitionBranch> branches = {
        {QStringLiteral("Custom"), DrawCustom},
        {QStringLiteral("Custom In"), DrawCustom},
        {QStringLiteral("Custom Out"), DrawCustom},
        {QStringLiteral("Circle Open"), DrawCircle},
        {QStringLiteral("Circle Close"), DrawCircle},
        {QStringLiteral("Rectangle Open"), DrawRectangle},
        {QStringLiteral("Rectangle Close"), DrawRectangle},
        {QStringLiteral("Reveal"), DrawWipe},
        {QStringLiteral("Wipe"), DrawWipe},
        {QStringLiteral("Slide"), DrawSlide},
        {QStringLiteral("Flip"), DrawFlip},
        {QStringLiteral("Pixelate"), DrawPixelate},
        {QStringLiteral("Genie"), DrawGenie},
        {QStringLiteral("Dissolve"), DrawDissolve},
        {QStringLiteral("Magnify"), DrawMagnify},
        {QStringLiteral("Swirl"), DrawSwirl},
        {QStringLiteral("Radial Blur"), DrawRadialBlur},
        {QStringLiteral("Spin Blur"), DrawSpinBlur},
        {QStringLiteral("Fisheye Lens"), DrawFisheye},
    };
    return branches;
}

TransitionChain& ChainOf(const TRPropTransition& group) {
    if (!group.FEffects) {
        DeviceContext* dc = SceneContext();
        if (!dc) {
            // The empty chain is not stored in the group, so a later call can still make the real
            // one once a device context exists.
            static TransitionChain none;
            return none;
        }
        group.FEffects = std::make_shared<TransitionChain>(*dc);
    }
    // The cast is unchecked: FEffects must hold nothing but a TransitionChain.
    return static_cast<TransitionChain&>(*group.FEffects);
}

} // namespace

void DrawTransition(const TRPropTransition& group, TRPropertyType type, float position,
                    const TRTransitionInput& input, TRTransitionStep& step) {
    step = TRTransitionStep{};
    step.Output = input.Image;
    if (!input.Image)
        return;
    const auto branch = TransitionBranches().find(group.FName);
    if (branch == TransitionBranches().end())
        return;
    // A group of type ptTransitionObj brings a position that is used as it is; others are eased
    // here. Easing comes before the reversal, so an eased 0.3 on the way out becomes t = 0.7.
    float t =
        group.PropType() == ptTransitionObj ? position : float(Ease(position, group.FEase, 0, 1));
    if (type == ptTrOut)
        t = 1 - t;
    // The lowest byte is the first component: 0xFF8000 gives 0, about 0.5 and 1.
    const TColor c = group.FColor;
    // FCenterX and FCenterY run from -1 to 1 across the picture, 0 being the middle: 0.5 on a
    // width of 400 gives 300.
    const Frame frame{
        group,
        type,
        input,
        ChainOf(group),
        step,
        t,
        {input.Width * (group.FCenterX + 1) / 2, input.Height * (group.FCenterY + 1) / 2},
        {float(c & 0xFF) / 255, float((c >> 8) & 0xFF) / 255, float((c >> 16) & 0xFF) / 255}};
    branch->second(frame);
}

void InstallTransitionDraw() {
    TransitionDrawHook = DrawTransition;
}
