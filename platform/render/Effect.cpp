#include "platform/render/Effect.h"

#include "platform/render/Parallel.h"
#include "platform/render/PixelMemory.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::render {

namespace {

// Inputs larger than this are never rendered whole: a kernel asking for more is asking for
// an unbounded region.
constexpr int64_t kMaxTileArea = int64_t(1) << 28;

bool renderable(const RectL& r) {
    return !r.isInfinite() && r.area() <= kMaxTileArea;
}

// The kept copy of an input holds its pixels, or only their alpha (a byte a pixel) for a kernel
// that reads nothing else: a quarter of the memory to compare and copy for every frame.
QImage::Format keptFormat(bool alphaOnly) {
    return alphaOnly ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied;
}

// Whether a kept row matches `width` pixels of `source`.
bool sameRow(const uchar* kept, const uint32_t* source, int width, bool alphaOnly) {
    if (!alphaOnly)
        return std::memcmp(kept, source, size_t(width) * 4) == 0;
    uint32_t differ = 0; // no early exit: the loop stays vectorisable
    for (int x = 0; x < width; ++x)
        differ |= kept[x] ^ (source[x] >> 24);
    return differ == 0;
}

void copyRow(uchar* kept, const uint32_t* source, int width, bool alphaOnly) {
    if (!alphaOnly) {
        std::memcpy(kept, source, size_t(width) * 4);
        return;
    }
    for (int x = 0; x < width; ++x)
        kept[x] = uchar(source[x] >> 24);
}

// Brings `kept` (a copy of our own: inputs may be views of a bitmap drawn again later) up to
// the pixels of `tile`, in parallel bands of rows, into the memory it already has. Each band
// compares its rows up to the first that differs and copies from there on: a moving picture
// (a video) differs at once and costs one copy, a still one a comparison. Returns whether the
// pixels were all the same already. With `alphaOnly` (a kernel that reads only coverage) only
// the alpha is kept, so a video under a shadow keeps the shadow.
bool refreshCopy(ImageTile& kept, const ImageTile& tile, bool alphaOnly) {
    const QSize size(int(tile.region.width()), int(tile.region.height()));
    const bool fits = kept.region == tile.region && kept.pixels.size() == size &&
                      kept.pixels.format() == keptFormat(alphaOnly);
    if (!fits)
        kept = {recycledImage(size, keptFormat(alphaOnly)), tile.region};
    if (tile.region.isEmpty())
        return fits;
    // Taken once, on this thread: the bands write from several threads.
    uchar* const keptBits = kept.pixels.bits();
    const qsizetype keptStride = kept.pixels.bytesPerLine();
    std::atomic<bool> same = fits;
    parallelRows(size.height(), size.width(), [&](int first, int last) {
        bool bandSame = same;
        for (int i = first; i < last; ++i) {
            uchar* const row = keptBits + i * keptStride;
            const uint32_t* const source = tile.row(tile.region.top + i);
            bandSame = bandSame && sameRow(row, source, size.width(), alphaOnly);
            if (!bandSame)
                copyRow(row, source, size.width(), alphaOnly);
        }
        if (!bandSame)
            same = false;
    });
    return same;
}

// Whether `tile` lies inside the kept copy `kept` and has its pixels there, compared in
// parallel bands of rows.
bool sameWithin(const ImageTile& kept, const ImageTile& tile, bool alphaOnly) {
    if (tile.region.isEmpty())
        return true;
    if (!kept.region.contains(tile.region) || kept.pixels.format() != keptFormat(alphaOnly))
        return false;
    const int width = int(tile.region.width());
    const qsizetype offset = (tile.region.left - kept.region.left) * (alphaOnly ? 1 : 4);
    std::atomic<bool> same = true;
    parallelRows(int(tile.region.height()), width, [&](int first, int last) {
        for (int i = first; i < last && same; ++i) {
            const int32_t y = tile.region.top + i;
            const uchar* row = kept.pixels.constScanLine(y - kept.region.top) + offset;
            if (!sameRow(row, tile.row(y), width, alphaOnly))
                same = false;
        }
    });
    return same;
}

// The pixels of `wanted`: `inner`'s, transparent where the input has none, in `scratch` (a
// buffer kept for the next frame) unless `inner` covers all of it.
ImageTile padded(const ImageTile& inner, const RectL& wanted, QImage& scratch) {
    if (wanted.isEmpty() || inner.region == wanted)
        return wanted.isEmpty() ? ImageTile{QImage(), wanted} : inner;
    ImageTile tile = ImageTile::reuse(scratch, wanted);
    copyPadded(inner, tile);
    scratch = tile.pixels;
    return tile;
}

// The pixels of `area` (inside `tile`) without a copy: a read-only view that keeps the tile's
// pixels alive, so that whoever writes to the tile's memory afterwards gets memory of its own.
ImageTile partOf(const ImageTile& tile, const RectL& area) {
    const QImage& pixels = tile.pixels;
    const uchar* start =
        pixels.constScanLine(area.top - tile.region.top) + (area.left - tile.region.left) * 4;
    auto* held = new QImage(pixels); // a reference to the pixels, until the view goes
    return {QImage(
                start, int(area.width()), int(area.height()), pixels.bytesPerLine(),
                pixels.format(), [](void* image) { delete static_cast<QImage*>(image); }, held),
            area};
}

} // namespace

EffectKernel::~EffectKernel() = default;

void EffectKernel::prepare(std::span<const PropertyValue>) {}

std::optional<ImageTile> EffectKernel::passThrough(std::span<const ImageTile>, const RectL&) const {
    return std::nullopt;
}

bool EffectKernel::keepsLastOutput() const {
    return false;
}

std::optional<float> EffectKernel::inputWeight() const {
    return std::nullopt;
}

bool EffectKernel::readsAlphaOnly() const {
    return false;
}

bool EffectKernel::takesUnpaddedInputs() const {
    return false;
}

RectL EffectKernel::outputBounds(std::span<const RectL> inputBounds) const {
    return inputBounds.empty() ? RectL{} : inputBounds[0];
}

void EffectKernel::mapOutputToInputs(const RectL& output, std::span<RectL> inputRects) const {
    for (RectL& r : inputRects)
        r = output;
}

Effect::Effect(std::shared_ptr<const EffectClass> cls, std::unique_ptr<EffectKernel> kernel)
    : class_(std::move(cls)), kernel_(std::move(kernel)) {
    inputs_.resize(size_t(std::max(class_->inputCount, 0)));
    inputScratch_.resize(inputs_.size());
    for (const PropertyInfo& p : class_->properties)
        values_.push_back(p.initial);
}

std::shared_ptr<Effect> Effect::create(std::shared_ptr<const EffectClass> cls) {
    if (!cls || !cls->createKernel)
        return nullptr;
    std::unique_ptr<EffectKernel> kernel = cls->createKernel();
    if (!kernel)
        return nullptr;
    return std::shared_ptr<Effect>(new Effect(std::move(cls), std::move(kernel)));
}

bool Effect::setInput(int index, ImagePtr image) {
    if (index < 0 || index >= inputCount() || (image && image->dependsOn(this)))
        return false;
    inputs_[size_t(index)] = std::move(image);
    return true;
}

ImagePtr Effect::input(int index) const {
    return index >= 0 && index < inputCount() ? inputs_[size_t(index)] : nullptr;
}

bool Effect::setValue(int index, const PropertyValue& value) {
    if (index < 0 || size_t(index) >= values_.size() ||
        values_[size_t(index)].index() != value.index())
        return false;
    values_[size_t(index)] = value;
    return true;
}

const PropertyValue* Effect::value(int index) const {
    return index >= 0 && size_t(index) < values_.size() ? &values_[size_t(index)] : nullptr;
}

std::vector<RectL> Effect::inputBounds() const {
    std::vector<RectL> out;
    for (const ImagePtr& in : inputs_)
        out.push_back(in ? in->bounds() : RectL{});
    return out;
}

std::optional<float> Effect::inputWeight() const {
    kernel_->prepare(values_);
    return kernel_->inputWeight();
}

RectL Effect::bounds() const {
    kernel_->prepare(values_);
    const std::vector<RectL> in = inputBounds();
    return kernel_->outputBounds(in);
}

ImageTile Effect::render(const RectL& region) const {
    kernel_->prepare(values_);
    const std::vector<RectL> inBounds = inputBounds();
    const RectL area = region.intersected(kernel_->outputBounds(inBounds));
    const uint64_t keptStamp = stamp_;
    stamp_ = 0;
    if (area.isEmpty() || !renderable(area))
        return ImageTile::transparent(region);
    std::vector<RectL> wanted(inputs_.size());
    kernel_->mapOutputToInputs(area, wanted);
    if (!std::all_of(wanted.begin(), wanted.end(), renderable))
        return ImageTile::transparent(region);
    std::vector<InputTile> rendered;
    rendered.reserve(inputs_.size());
    for (size_t i = 0; i < inputs_.size(); ++i)
        rendered.push_back(renderInput(i, wanted[i]));
    // The inputs' own pixels decide whether the kept output stands: the padding around them
    // follows from the regions, which the values and the inputs' bounds fix.
    std::optional<ImageTile> out;
    if (kernel_->keepsLastOutput())
        out = keptOutput(rendered, area, inBounds);
    if (out) {
        stamp_ = keptStamp;
    } else {
        std::vector<ImageTile> tiles;
        tiles.reserve(inputs_.size());
        for (size_t i = 0; i < inputs_.size(); ++i)
            tiles.push_back(kernel_->takesUnpaddedInputs()
                                ? rendered[i].tile
                                : padded(rendered[i].tile, wanted[i], inputScratch_[i]));
        out = kernel_->passThrough(tiles, area);
        if (!out) {
            out = renderArea(tiles, area);
            if (kernel_->keepsLastOutput())
                stamp_ = newImageStamp();
        }
    }
    if (area == region)
        return *out;
    ImageTile whole = ImageTile::transparent(region);
    copyTileArea(*out, whole);
    return whole;
}

ImageTile Effect::renderArea(std::span<const ImageTile> tiles, const RectL& area) const {
    ImageTile out = ImageTile::reuse(outputScratch_, area);
    kernel_->render(tiles, out);
    outputScratch_ = out.pixels;
    if (kernel_->keepsLastOutput())
        lastOutput_.output = out;
    return out;
}

// The kept output for these inputs, values and area, if it is one. An image drawn in two places
// (a picture and its shadow) is asked for twice in a paint, the second time often for less of
// it (the part inside the target): that part of the kept output is handed out as it lies, and
// the kept copies of the inputs stay as they are for the next frame.
std::optional<ImageTile> Effect::keptOutput(std::span<const InputTile> inputs, const RectL& area,
                                            const std::vector<RectL>& inBounds) const {
    if (keptOutputHolds(inputs, area, inBounds))
        return partOf(lastOutput_.output, area);
    if (keptOutputServes(inputs, area, inBounds))
        return lastOutput_.output;
    return std::nullopt;
}

// Whether the kept output covers more than `area` and was computed from these values and
// inputs, compared where they are now asked for, without bringing the kept copies up to date.
bool Effect::keptOutputHolds(std::span<const InputTile> inputs, const RectL& area,
                             const std::vector<RectL>& inBounds) const {
    const LastOutput& last = lastOutput_;
    if (last.output.pixels.isNull() || last.output.region == area ||
        !last.output.region.contains(area) || last.values != values_ ||
        last.inputBounds != inBounds || last.inputs.size() != inputs.size())
        return false;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!keptInputHolds(last.inputs[i], inputs[i], kernel_->readsAlphaOnly()))
            return false;
    return true;
}

// Whether the kept output is the one for these inputs, values and area. Brings what is kept of
// the inputs and the values up to date on the way, so that the next frame is compared with
// this one, and lets go of an output that does not serve.
bool Effect::keptOutputServes(std::span<const InputTile> inputs, const RectL& area,
                              const std::vector<RectL>& inBounds) const {
    LastOutput& last = lastOutput_;
    const bool settled =
        last.values.empty() || (last.values == values_ && last.inputBounds == inBounds);
    bool fits = settled && !last.output.pixels.isNull() && last.output.region == area;
    last.inputs.resize(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        fits =
            refreshKeptInput(last.inputs[i], inputs[i], kernel_->readsAlphaOnly(), settled) && fits;
    last.values = values_;
    last.inputBounds = inBounds;
    if (!fits) // its pixels are the buffer to reuse
        last.output = {};
    return fits;
}

// Whether `input` lies inside what was kept of it and has the pixels it had there: the same
// stamp says so at once, a kept copy after a comparison.
bool Effect::keptInputHolds(const KeptInput& kept, const InputTile& input, bool alphaOnly) {
    if (input.stamp != 0 && input.stamp == kept.stamp && kept.region.contains(input.tile.region))
        return true;
    return sameWithin(kept.copy, input.tile, alphaOnly);
}

// Brings what is kept of an input up to `input` and returns whether its pixels are the ones it
// had. `settled` says whether the values stayed since the last evaluation: a copy of a bitmap
// is worth its memory traffic only then (a transition's values move every frame), as a bitmap's
// stamp changes whenever it is drawn into, also with the same pixels; a new stamp of an input
// whose stamp follows its pixels says alone that they changed. Without a copy, a changed stamp
// counts as changed pixels.
bool Effect::refreshKeptInput(KeptInput& kept, const InputTile& input, bool alphaOnly,
                              bool settled) {
    if (input.stamp != 0 && input.stamp == kept.stamp && kept.region == input.tile.region)
        return true;
    kept.stamp = input.stamp;
    kept.region = input.tile.region;
    if (input.stamp == 0 || (settled && !input.stampFollowsPixels))
        return refreshCopy(kept.copy, input.tile, alphaOnly);
    kept.copy = {};
    return false;
}

// The input's pixels of `wanted` (renderable) inside its bounds: the input renders only that
// part, and padded() fills in the rest. The stamp is taken after the render, which settles it.
Effect::InputTile Effect::renderInput(size_t index, const RectL& wanted) const {
    const Image* image = inputs_[index].get();
    const RectL inner = image ? wanted.intersected(image->bounds()) : RectL{};
    if (inner.isEmpty())
        return {ImageTile{QImage(), RectL{}}};
    ImageTile tile = image->render(inner);
    return {std::move(tile), image->stamp(), image->stampFollowsPixels()};
}

bool Effect::dependsOn(const Image* other) const {
    if (other == this)
        return true;
    for (const ImagePtr& in : inputs_)
        if (in && in->dependsOn(other))
            return true;
    return false;
}

} // namespace platform::render
