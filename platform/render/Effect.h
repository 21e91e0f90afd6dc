// The effect graph. An Effect is an image computed from numbered input images (bitmaps or other
// effects) by a pixel kernel, configured through indexed, typed properties. Nothing is computed
// when an effect is created, re-targeted or configured: pixels are produced at draw time, and
// only for the region being drawn.
//
// A graph is evaluated on one thread at a time (effects keep their pixel buffers from frame to
// frame); the kernels themselves spread their rows over every core.
//
// Adding an effect class: derive an EffectKernel (map output regions to the input regions they
// need; render an output region from the rendered input regions, in parallel rows), describe its
// inputs and properties in an EffectClass, and register that class with a Factory
// (platform/render/Factory.h) under a stable class id.
#pragma once

#include "platform/render/Image.h"
#include "platform/render/Types.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace platform::render {

enum class PropertyType { Float, Vector2, Vector3, Vector4, Matrix3x2, Matrix4x4, Enum };

/// A property value; the alternative's position is its PropertyType. Enums are uint32_t.
using PropertyValue =
    std::variant<float, Vector2, Vector3, Vector4, Matrix3x2, Matrix4x4, uint32_t>;

inline PropertyType typeOf(const PropertyValue& v) {
    return PropertyType(v.index());
}

struct PropertyInfo {
    QString name;
    PropertyValue initial; ///< also fixes the property's type
};

/// The pixel work of one effect instance. A kernel may keep state (a constant record filled
/// in prepare()); one kernel object exists per Effect.
class EffectKernel {
public:
    virtual ~EffectKernel();

    /// Called before every evaluation with the effect's current property values.
    virtual void prepare(std::span<const PropertyValue> properties);

    /// Where the output may be non-transparent, from the inputs' bounds (one per input; empty
    /// for a missing input). Default: input 0's bounds.
    virtual RectL outputBounds(std::span<const RectL> inputBounds) const;

    /// The region of each input needed to compute `output`. Default: `output` for every input.
    virtual void mapOutputToInputs(const RectL& output, std::span<RectL> inputRects) const;

    /// For kernels that only move or limit pixels: the output for `output` as a view of the
    /// input tiles (no pixel work; the tile's region must be exactly `output`), or nullopt to
    /// have render() called. Default: nullopt.
    virtual std::optional<ImageTile> passThrough(std::span<const ImageTile> inputs,
                                                 const RectL& output) const;

    /// Computes every pixel of `out.region` (`out.pixels` is allocated; its contents are
    /// undefined, possibly an earlier frame). `inputs[i]` covers exactly the rectangle
    /// mapOutputToInputs() asked for (but see takesUnpaddedInputs()). Kernels should split rows
    /// with parallelRows() (platform/render/Parallel.h).
    virtual void render(std::span<const ImageTile> inputs, ImageTile& out) const = 0;

    /// True for kernels whose work costs far more than comparing their inputs (blurs): the
    /// effect then keeps its last output and hands it out again while the property values, the
    /// inputs' bounds and pixels and the region asked for are all unchanged, so a static
    /// object's shadow is computed once. Such kernels must depend on nothing else. An input
    /// whose stamp (Image::stamp()) is the one it had then is unchanged without a look at its
    /// pixels; for the others the effect keeps a copy of the pixels to compare, brought up to
    /// date in place, but only where the copy can tell what the stamp cannot: never of an input
    /// whose stamp follows its pixels (another such effect), and of a bitmap only while the
    /// values and regions stay (a transition's frames, each computed afresh, copy nothing).
    /// Asked after prepare(), so the answer may depend on the property values. Default: false.
    virtual bool keepsLastOutput() const;

    /// True for kernels that keep their last output and read nothing of their inputs but the
    /// alpha (shadows): the kept output then also stands while only the inputs' colours
    /// changed, so the shadow of an opaque video is computed once, not for every frame.
    /// Default: false.
    virtual bool readsAlphaOnly() const;

    /// True for kernels that take every pixel outside their input tiles as transparent: they
    /// are then given each input as it rendered, cut to that input's bounds (possibly empty),
    /// instead of a copy padded out to the rectangle mapOutputToInputs() asked for. A blur's
    /// soft border asks for a rim of nothing around the whole picture, and the padded copy is
    /// a frame copy into memory of its own. Default: false.
    virtual bool takesUnpaddedInputs() const;

    /// For kernels whose output is input 0 with every channel of every pixel weighed by one
    /// factor (an opacity): that factor in 0..1, asked after prepare(). A context draws such
    /// an effect as its input at that opacity in its one blending pass, instead of computing
    /// a weighed copy first. Default: nullopt.
    virtual std::optional<float> inputWeight() const;
};

/// A registered kind of effect: its id, inputs, properties and kernel maker.
struct EffectClass {
    QUuid id;
    QString displayName;
    int inputCount = 1;
    std::vector<PropertyInfo> properties;
    std::function<std::unique_ptr<EffectKernel>()> createKernel;
};

class Effect : public Image {
public:
    /// A new effect of `cls` with the initial property values; nullptr when `cls` is null or
    /// makes no kernel.
    static std::shared_ptr<Effect> create(std::shared_ptr<const EffectClass> cls);

    const EffectClass& effectClass() const { return *class_; }
    int inputCount() const { return int(inputs_.size()); }

    /// Sets input `index` (nullptr clears it: a missing input is an empty image). Refused
    /// (false) for a bad index or when `image` is or reads from this effect (a cycle).
    bool setInput(int index, ImagePtr image);
    ImagePtr input(int index) const;

    /// Sets property `index`; false for a bad index or a value of another type (nothing set).
    bool setValue(int index, const PropertyValue& value);
    /// The property value, or nullptr for a bad index.
    const PropertyValue* value(int index) const;
    template <class T> T valueAs(int index) const {
        const PropertyValue* v = value(index);
        return v && std::holds_alternative<T>(*v) ? std::get<T>(*v) : T{};
    }

    /// The effect's output image: the effect itself, valid while the effect lives.
    ImagePtr output() { return shared_from_this(); }

    RectL bounds() const override;
    ImageTile render(const RectL& region) const override;
    bool dependsOn(const Image* other) const override;
    /// A new stamp whenever a kernel that keeps its last output computes it (the same while it
    /// hands it out again); 0 for every other output.
    uint64_t stamp() const override { return stamp_; }
    bool stampFollowsPixels() const override { return true; }

    /// The kernel's weight of input 0 for the current property values (EffectKernel::
    /// inputWeight), or nullopt.
    std::optional<float> inputWeight() const;

private:
    Effect(std::shared_ptr<const EffectClass> cls, std::unique_ptr<EffectKernel> kernel);
    // An input as rendered for this evaluation: its pixels and the stamp they had.
    struct InputTile {
        ImageTile tile;
        uint64_t stamp = 0;
        bool stampFollowsPixels = false;
    };
    // What the last output was computed from for one input: the input's stamp and region, and
    // a copy of its pixels inside its bounds when one is kept (null pixels otherwise).
    struct KeptInput {
        uint64_t stamp = 0;
        RectL region;
        ImageTile copy;
    };
    // Everything the last output was computed from, and the output (null when it is not
    // kept).
    struct LastOutput {
        std::vector<PropertyValue> values;
        std::vector<RectL> inputBounds;
        std::vector<KeptInput> inputs;
        ImageTile output;
    };

    std::vector<RectL> inputBounds() const;
    InputTile renderInput(size_t index, const RectL& wanted) const;
    ImageTile renderArea(std::span<const ImageTile> tiles, const RectL& area) const;
    std::optional<ImageTile> keptOutput(std::span<const InputTile> inputs, const RectL& area,
                                        const std::vector<RectL>& inBounds) const;
    bool keptOutputHolds(std::span<const InputTile> inputs, const RectL& area,
                         const std::vector<RectL>& inBounds) const;
    bool keptOutputServes(std::span<const InputTile> inputs, const RectL& area,
                          const std::vector<RectL>& inBounds) const;
    static bool keptInputHolds(const KeptInput& kept, const InputTile& input, bool alphaOnly);
    static bool refreshKeptInput(KeptInput& kept, const InputTile& input, bool alphaOnly,
                                 bool settled);

    std::shared_ptr<const EffectClass> class_;
    std::unique_ptr<EffectKernel> kernel_;
    std::vector<ImagePtr> inputs_;
    std::vector<PropertyValue> values_;
    // Pixel buffers kept from frame to frame (re-used when nobody else holds them): one per
    // input for padding, and the output.
    mutable std::vector<QImage> inputScratch_;
    mutable QImage outputScratch_;
    // Only for kernels that keep their last output.
    mutable LastOutput lastOutput_;
    mutable uint64_t stamp_ = 0;
};

using EffectPtr = std::shared_ptr<Effect>;

} // namespace platform::render
