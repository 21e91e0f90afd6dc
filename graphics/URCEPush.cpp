/*
 * Builds the sliding picture by steering two built-in effects wired in a chain, an offset feeding
 * a directional blur. Preparing turns the properties into a whole-pixel offset and blur settings;
 * the bounds, input mapping and rendering steps then rely on those. The bounds step also stores
 * the input's rectangle, which mapping and rendering read, so it has to run before them. The
 * source of the chain is attached just for the length of a call and detached again.
 */
#include "graphics/URCEPush.h"

#include "platform/render/BuiltinEffects.h"
#include "platform/render/StandardEffects.h"
#include "platform/render/TileImage.h"

#include <cmath>

using namespace platform::render;

namespace {

const TRShaderLibrary kNoShaders;

// Halves to the even neighbour (the default rounding mode), limited to a sane pixel range;
// 0 for a value that is not a number.
int32_t roundEven(double v) {
    // Infinities give 0 as well. The limit comes before the cast because converting a double
    // outside int32_t's range is undefined; 2.5 gives 2 and 3.5 gives 4.
    return std::isfinite(v) ? int32_t(std::clamp(std::nearbyint(v), -1e9, 1e9)) : 0;
}

} // namespace

TRCEPush::TRCEPush(Factory& factory)
    : TRCustomEffectOf(kNoShaders), offset_transform(factory.createEffect(effects::Offset)),
      blurr_effect(factory.createEffect(effects::DirectionalBlur)) {
    if (offset_transform && blurr_effect)
        blurr_effect->setInput(0, offset_transform->output());
}

const TRCustomEffectInfo& TRCEPush::Info() {
    // The sample's numbers 1 and 4 are positions in the property list above it, Size and Progress,
    // so reordering the list means renumbering them.
    static const TRCustomEffectInfo info{
        CLSID_CEPush,
        "Push",
        QUuid(),
        QString(),
        1,
        sizeof(TCE_PUSH_Buffer),
        {
            {"Type", "float", "", offsetof(TCE_PUSH_Buffer, WType), 0.0f},
            {"Size", "vector2", "", offsetof(TCE_PUSH_Buffer, Size), Vector2{0, 0}},
            {"Masked", "float", "", offsetof(TCE_PUSH_Buffer, Masked), 1.0f},
            {"BlurSize", "float", "", offsetof(TCE_PUSH_Buffer, Blursize), 0.0f},
            {"Progress", "float", "", offsetof(TCE_PUSH_Buffer, Progress), 0.0f},
        },
        // Type 0 halfway across a 2x2 frame: the right column moves to the left one.
        {{{1, Vector2{2, 2}}, {4, 0.5f}}, {0xff00ff00u, 0u, 0xffffffffu, 0u}}};
    return info;
}

void TRCEPush::RegisterEffect(Factory& factory, std::shared_ptr<const TRShaderLibrary>) {
    // The creating lambda holds `factory` by reference, so the factory has to outlive any use of
    // it.
    RegisterEffectFromString(factory, Info(), RegistrationText(Info()),
                             [&factory] { return std::make_unique<TRCEPush>(factory); });
}

int TRCEPush::slideType() const {
    // A value that is not a number fails both comparisons and gives -1; 7.5 rounds to 8 and is
    // refused too, while -0.5 rounds to zero and counts as type 0.
    const double k = std::nearbyint(double(Fbuffer.WType));
    return k >= 0 && k <= 7 ? int(k) : -1;
}

void TRCEPush::prepare(std::span<const PropertyValue> values) {
    // Runs first, since the type and all the distances below are read from `Fbuffer`.
    TRCustomEffect::prepare(values);
    const int k = slideType();
    const double t = Fbuffer.Progress, w = Fbuffer.Size.x, h = Fbuffer.Size.y;
    // With type 4, a width of 200 and Progress 0.25, the offset is 200 x (0.25 - 1) x 0.5 = -75;
    // type 5 gives +75. Both reach 0 at Progress 1.
    const double half = k >= 4 ? 0.5 : 1.0;
    const double incoming = (t - 1) * half, outgoing = (1 - t) * half;
    switch (k) {
    case 0:
    case 4:
        offset_ = {roundEven(w * incoming), 0};
        break;
    case 1:
    case 5:
        offset_ = {roundEven(w * outgoing), 0};
        break;
    case 2:
    case 6:
        offset_ = {0, roundEven(h * incoming)};
        break;
    case 3:
    case 7:
        offset_ = {0, roundEven(h * outgoing)};
        break;
    default:
        break; // the previous offset stays
    }
    if (!offset_transform || !blurr_effect)
        return;
    offset_transform->setValue(effects::OffsetAmount, Vector2{float(offset_.x), float(offset_.y)});
    blurr_effect->setValue(effects::DirectionalBlurStandardDeviation,
                           float((1 - t) * Fbuffer.Blursize));
    blurr_effect->setValue(effects::DirectionalBlurAngle, k == 2 || k == 3 ? 90.0f : 0.0f);
}

RectL TRCEPush::outputBounds(std::span<const RectL> inputBounds) const {
    inputBounds_ = inputBounds[0];
    if (!blurr_effect)
        return {};
    // Only the bounds are wanted here, so the source is a tile without pixels that carries the
    // input's rectangle.
    offset_transform->setInput(0, TileImage::create({}, inputBounds_));
    const RectL moved = blurr_effect->bounds();
    offset_transform->setInput(0, nullptr);
    const int k = slideType();
    if (Fbuffer.Masked == 0 || k < 0)
        return moved;
    const int32_t w = roundEven(Fbuffer.Size.x), h = roundEven(Fbuffer.Size.y);
    // Both halves share this one rounded middle, so they meet without gap or overlap: a width of 5
    // gives 2, and types 5 and 4 show columns 0 to 2 and 2 to 5.
    const int32_t halfW = roundEven(Fbuffer.Size.x / 2.0), halfH = roundEven(Fbuffer.Size.y / 2.0);
    switch (k) {
    case 4:
        return {halfW, 0, w, h};
    case 5:
        return {0, 0, halfW, h};
    case 6:
        return {0, halfH, w, h};
    case 7:
        return {0, 0, w, halfH};
    default:
        return {0, 0, w, h};
    }
}

void TRCEPush::mapOutputToInputs(const RectL& output, std::span<RectL> inputRects) const {
    // The blur reads about three deviations along its axis; a few pixels more cover the
    // approximation's reach.
    const float sigma =
        blurr_effect ? blurr_effect->valueAs<float>(effects::DirectionalBlurStandardDeviation) : 0;
    // A deviation of 10 asks for 34 pixels on each side; the clamp holds the reach to 754.
    const auto reach = int32_t(std::ceil(3 * std::clamp(sigma, 0.0f, 250.0f))) + 4;
    const bool vertical =
        blurr_effect && blurr_effect->valueAs<float>(effects::DirectionalBlurAngle) == 90;
    const RectL grown{output.left - (vertical ? 0 : reach), output.top - (vertical ? reach : 0),
                      output.right + (vertical ? 0 : reach),
                      output.bottom + (vertical ? reach : 0)};
    // The picture was moved by `offset_`, so the source of an output pixel lies at its position
    // minus that offset.
    inputRects[0] = grown.translated(-offset_.x, -offset_.y).intersected(inputBounds_);
}

void TRCEPush::render(std::span<const ImageTile> inputs, ImageTile& out) const {
    // The moved picture may cover just part of the tile, or none of it; what it leaves uncovered
    // must be transparent.
    out.pixels.fill(Qt::transparent);
    if (!blurr_effect)
        return;
    offset_transform->setInput(0, TileImage::create(inputs[0], inputBounds_));
    // Only where the moved picture lies: asking for more would have the blur make a
    // transparent frame of its own around it, a new one every time.
    const RectL moved = out.region.intersected(blurr_effect->bounds());
    if (!moved.isEmpty())
        copyTileArea(blurr_effect->render(moved), out);
    offset_transform->setInput(0, nullptr);
}
