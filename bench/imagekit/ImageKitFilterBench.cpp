// Every filter of the image kit over a full-HD frame on all cores, in megapixels of output per
// second, beside a plain reference doing the same job on the same frames in the same run: the
// 2-D engine's matching effect where there is one, else ffmpeg's filter (its pixel-format
// conversion alone timed apart), else a single-threaded loop of the formula. At the end a table
// gives each filter's ratio to its reference and the goal it has to meet, or "report" for a row
// measured without a goal.
//
// Kit and engine alternate between two pictures from one iteration to the next: the engine's
// blurs hand out their last output again while their input stays the same, and the kit keeps
// its output until a value changes, so a single picture would time a cache instead of a
// filter. Run with --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true on a
// busy machine: the table takes each benchmark's median.
#include "bench/support/FfmpegRawRun.h"
#include "graphics/URCEGrayscale.h"
#include "graphics/URCEPixelate.h"
#include "graphics/URCustomEffects.h"
#include "imagekit/IKContext.h"
#include "imagekit/IKFilter.h"
#include "imagekit/IKFilterCatalogue.h"
#include "platform/render/Bitmap.h"
#include "platform/render/BuiltinEffects.h"
#include "platform/render/Image.h"
#include "platform/render/StandardEffects.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

using namespace platform::render;
namespace fx = platform::render::effects;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kFrameMegapixels = kWidth * kHeight / 1e6;

// The opaque pattern, and the same pattern moved and made partly transparent (premultiplied),
// so that compositing has to blend.
QImage makePattern(int shift, bool translucent) {
    QImage made(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(made.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int sx = x + shift;
            const std::uint32_t a = translucent ? 128 + std::uint32_t((sx + y) & 127) : 255;
            const auto channel = [a](int value) { return std::uint32_t(value & 255) * a / 255; };
            row[x] = a << 24 | channel(sx) << 16 | channel(y) << 8 | channel(sx ^ y);
        }
    }
    return made;
}

const QImage& picture(int which) {
    static const std::array<QImage, 2> pictures{makePattern(0, false), makePattern(37, true)};
    return pictures[std::size_t(which)];
}

void reportMegapixels(benchmark::State& state, double framesPerIteration = 1) {
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * framesPerIteration * kFrameMegapixels,
                           benchmark::Counter::kIsRate);
}

// Whether some pixel of `picture`, looked at every 16th row and column, is not transparent.
bool anyPixelShown(const QImage& picture) {
    for (int y = 0; y < picture.height(); y += 16)
        for (int x = 0; x < picture.width(); x += 16)
            if (qAlpha(picture.pixel(x, y)) > 0)
                return true;
    return false;
}

// ---- The kit ------------------------------------------------------------------------------

using Values = std::vector<std::pair<const char*, TIKValue>>;

// Renders the named filter over the frame once per iteration, its input (and background)
// switching between the two pictures; one warm-up frame first, so that the targets are made.
void runKit(benchmark::State& state, const char* name, const Values& values) {
    IKRegisterFilters();
    const std::array inputs{TIKImage::CreateWithGPBitmap(picture(0)),
                            TIKImage::CreateWithGPBitmap(picture(1))};
    auto filter = TIKFilter::CreateWithName(name);
    for (const auto& [inputName, value] : values)
        filter->SetValue(inputName, value);
    const auto show = [&](int which) {
        for (const auto& [inputName, offset] :
             {std::pair{"InputImage", 0}, std::pair{"InputBackgroundImage", 1}})
            if (filter->PropertyExists(inputName))
                filter->SetValue(
                    inputName, TIKValue(static_cast<QObject*>(inputs[(which + offset) % 2].get())));
        // Generators have no picture: a changed value makes them render again.
        filter->ValueChanged();
        return filter->OutputImage();
    };
    TIKNullContext context;
    context.BeginDraw();
    show(1);
    int which = 0;
    TIKImage* shown = nullptr;
    for (auto _ : state) {
        shown = show(which);
        benchmark::DoNotOptimize(shown);
        which ^= 1;
    }
    context.EndDraw();
    // The filter rendered a picture that shows something.
    QImage pixels;
    if (shown && shown->Texture())
        shown->Texture()->AssignTo(pixels);
    if (!anyPixelShown(pixels))
        state.SkipWithError("the filter rendered no picture");
    reportMegapixels(state);
}

const TIKRect kFrame{0, 0, kWidth, kHeight};

#define KIT_BENCH(Name, filter, ...)                                                               \
    void BM_Kit_##Name(benchmark::State& state) {                                                  \
        runKit(state, filter, __VA_ARGS__);                                                        \
    }                                                                                              \
    BENCHMARK(BM_Kit_##Name)->Unit(benchmark::kMillisecond)->UseRealTime()

KIT_BENCH(Crop, "Crop", {{"InputRect", TIKValue(kFrame)}});
KIT_BENCH(AffineTransform, "AffineTransform", {{"InputTransform", TIKValue(IKRotationMatrix(30))}});
KIT_BENCH(AffineClamp, "AffineClamp",
          {{"InputTransform", TIKValue(IKRotationMatrix(30))}, {"InputRect", TIKValue(kFrame)}});
KIT_BENCH(Rotation, "Rotation", {{"InputAngle", TIKValue(30.0)}});
KIT_BENCH(GaussianBlur_5, "GaussianBlur", {{"InputRadius", TIKValue(5.0)}});
KIT_BENCH(GaussianBlur_50, "GaussianBlur", {{"InputRadius", TIKValue(50.0)}});
KIT_BENCH(GaussianBlurClamp_5, "GaussianBlurClamp", {{"InputRadius", TIKValue(5.0)}});
KIT_BENCH(BoxBlur, "BoxBlur", {{"InputRadius", TIKValue(2.0)}});
KIT_BENCH(ColorInvert, "ColorInvert", {});
KIT_BENCH(ColorMonochrome, "ColorMonochrome", {});
KIT_BENCH(ColorPosterize, "ColorPosterize", {});
KIT_BENCH(MaskToAlpha, "MaskToAlpha", {});
KIT_BENCH(SepiaTone, "SepiaTone", {});
KIT_BENCH(SourceOverCompositing, "SourceOverCompositing", {});
KIT_BENCH(Glow, "Glow", {});
KIT_BENCH(GlowClamp, "GlowClamp", {});
KIT_BENCH(Shadow, "Shadow", {{"InputRadius", TIKValue(5.0)}});
KIT_BENCH(ShadowClamp, "ShadowClamp", {{"InputRadius", TIKValue(5.0)}});
KIT_BENCH(CheckerboardGenerator, "CheckerboardGenerator", {{"InputRect", TIKValue(kFrame)}});
KIT_BENCH(ColorGenerator, "ColorGenerator", {{"InputRect", TIKValue(kFrame)}});
KIT_BENCH(RandomGenerator, "RandomGenerator", {{"InputRect", TIKValue(kFrame)}});
KIT_BENCH(ColorClamp, "ColorClamp", {});
KIT_BENCH(GammaAdjust, "GammaAdjust", {});
KIT_BENCH(HueAdjust, "HueAdjust", {{"InputAngle", TIKValue(90.0)}});
KIT_BENCH(Convolution3X3, "Convolution3X3", {});
KIT_BENCH(Pixellate, "Pixellate", {});
KIT_BENCH(Sharpen, "Sharpen", {});

// ---- The 2-D engine's effects ---------------------------------------------------------------

const FactoryPtr& factory() {
    static const FactoryPtr f = [] {
        FactoryPtr made = Factory::create();
        QString tag;
        RegisterCustomEffects(tag, true, CustomEffectRegistrations(made));
        return made;
    }();
    return f;
}

using EngineValues = std::vector<std::pair<int, PropertyValue>>;

// What the engine's output is measured as: the tile of the frame it renders; the tile of its
// whole output, for effects whose output reaches beyond the frame as the kit's does (a turned
// picture: the frame holds only part of it, and the kit draws all of it); or the frame's tile
// copied into a kept target of the frame's size, for effects whose tile can be a view of their
// input.
enum class EngineOutput { Tile, WholeOutput, CopiedIntoTarget };

// Renders the effect once per iteration, its inputs switching between the two pictures; one
// warm-up frame first.
void runEngine(benchmark::State& state, QUuid id, const EngineValues& values, int inputs = 1,
               EngineOutput output = EngineOutput::Tile) {
    const std::array bitmaps{Bitmap::fromImage(picture(0)), Bitmap::fromImage(picture(1))};
    const EffectPtr e = factory()->createEffect(id);
    for (const auto& [index, value] : values)
        e->setValue(index, value);
    const RectL whole{0, 0, kWidth, kHeight};
    QImage kept;
    const auto show = [&](int which) {
        for (int i = 0; i < std::min(inputs, e->inputCount()); ++i)
            e->setInput(i, bitmaps[std::size_t((which + i) % 2)]);
        if (output == EngineOutput::WholeOutput)
            return e->render(e->bounds());
        ImageTile tile = e->render(whole);
        if (output == EngineOutput::Tile)
            return tile;
        // The copy the engine's crop makes when its rectangle cuts the input, on all cores.
        ImageTile target = ImageTile::reuse(kept, whole);
        copyPadded(tile, target);
        kept = target.pixels;
        return target;
    };
    show(1);
    int which = 0;
    ImageTile shown;
    for (auto _ : state) {
        shown = show(which);
        benchmark::DoNotOptimize(shown);
        which ^= 1;
    }
    if (!anyPixelShown(shown.pixels))
        state.SkipWithError("the effect rendered no picture");
    reportMegapixels(state);
}

#define ENGINE_BENCH(Name, ...)                                                                    \
    void BM_Engine_##Name(benchmark::State& state) {                                               \
        runEngine(state, __VA_ARGS__);                                                             \
    }                                                                                              \
    BENCHMARK(BM_Engine_##Name)->Unit(benchmark::kMillisecond)->UseRealTime()

ENGINE_BENCH(GaussianBlur_5, fx::GaussianBlur, {{fx::GaussianBlurStandardDeviation, 5.0f}});
ENGINE_BENCH(GaussianBlur_50, fx::GaussianBlur, {{fx::GaussianBlurStandardDeviation, 50.0f}});
ENGINE_BENCH(AffineTransform, fx::AffineTransform2D,
             {{fx::AffineMatrix, Matrix3x2::rotation(30, {kWidth / 2.0f, kHeight / 2.0f})}}, 1,
             EngineOutput::WholeOutput);
// A crop covering its input hands the input's tile out as it is, which measures nothing: its
// pixels go into a target, as the kit's crop draws them into its output.
ENGINE_BENCH(Crop, fx::Crop, {{fx::CropRect, Vector4{0, 0, kWidth, kHeight}}}, 1,
             EngineOutput::CopiedIntoTarget);
ENGINE_BENCH(Composite, fx::Composite, {}, 2);
ENGINE_BENCH(Shadow, fx::Shadow, {{fx::ShadowBlurStandardDeviation, 5.0f}});
ENGINE_BENCH(Sepia, fx::Sepia, {});
// Both sides refill a kept target: the kit keeps its output texture while the size stays, the
// engine its output buffer.
ENGINE_BENCH(Flood, fx::Flood, {});
ENGINE_BENCH(CE_Grayscale, CLSID_CEGrayscale, {{0, 1.0f}});
ENGINE_BENCH(CE_Pixelate, CLSID_CEPixelate, {{0, 8.0f}, {1, float(kWidth)}, {2, float(kHeight)}});

// ---- ffmpeg's filters -----------------------------------------------------------------------

// ffmpeg reading 30 copies of the raw frame through `filter` into nothing.
void runFfmpeg(benchmark::State& state, const QString& filter) {
    constexpr int frames = 30;
    if (RunFfmpegOnRawFrames(state, picture(0), {"-vf", filter}, frames))
        reportMegapixels(state, frames);
}

#define FFMPEG_BENCH(Name, filter)                                                                 \
    void BM_Ffmpeg_##Name(benchmark::State& state) {                                               \
        runFfmpeg(state, filter);                                                                  \
    }                                                                                              \
    BENCHMARK(BM_Ffmpeg_##Name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)

FFMPEG_BENCH(ConversionOnly, "format=rgba");
FFMPEG_BENCH(Negate, "format=rgba,negate");
FFMPEG_BENCH(ColorChannelMixer,
             "format=rgba,colorchannelmixer=rr=0.2126:rg=0.7152:rb=0.0722:gr=0.2126:gg=0.7152:"
             "gb=0.0722:br=0.2126:bg=0.7152:bb=0.0722");
FFMPEG_BENCH(Hue, "format=rgba,hue=h=90");
FFMPEG_BENCH(LutrgbGamma, "format=rgba,lutrgb=r=gammaval(0.75):g=gammaval(0.75):b=gammaval(0.75)");
FFMPEG_BENCH(LutrgbPosterize, "format=rgba,lutrgb=r=floor(val/25.5)*25.5:g=floor(val/25.5)*25.5:"
                              "b=floor(val/25.5)*25.5");
FFMPEG_BENCH(LutrgbClamp, "format=rgba,lutrgb=r=clipval:g=clipval:b=clipval:a=clipval");
FFMPEG_BENCH(Convolution, "format=rgba,convolution=0m='0 0 0 0 1 0 0 0 0':1m='0 0 0 0 1 0 0 0 0':"
                          "2m='0 0 0 0 1 0 0 0 0':3m='0 0 0 0 1 0 0 0 0'");
FFMPEG_BENCH(ConvolutionSharpen,
             "format=rgba,convolution=0m='1 0 0 0 1 0 0 0 -1':1m='1 0 0 0 1 0 0 0 -1':"
             "2m='1 0 0 0 1 0 0 0 -1':3m='0 0 0 0 1 0 0 0 0'");
FFMPEG_BENCH(Avgblur, "format=rgba,avgblur=sizeX=6:sizeY=6");

// ---- Single-threaded loops of the formula ---------------------------------------------------

void BM_Loop_Checkerboard(benchmark::State& state) {
    QImage out(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                row[x] = ((x / 10 + y / 10) & 1) ? 0xff000000u : 0xffffffffu;
        }
        benchmark::DoNotOptimize(out.bits());
    }
    // Cells of 10 pixels, white first.
    if (out.pixel(9, 0) != qRgb(255, 255, 255) || out.pixel(10, 0) != qRgb(0, 0, 0))
        state.SkipWithError("the checkerboard is not made of 10-pixel cells");
    reportMegapixels(state);
}
BENCHMARK(BM_Loop_Checkerboard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Loop_Random(benchmark::State& state) {
    QImage out(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const auto frac = [](float v) { return v - std::floor(v); };
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
            const float v = (y + 0.5f) / kHeight;
            for (int x = 0; x < kWidth; ++x) {
                const float t = std::sin(12.9898f * ((x + 0.5f) / kWidth) + 78.233f * v);
                row[x] = 0xff000000u | std::uint32_t(frac(t * 43758.547f) * 255) << 16 |
                         std::uint32_t(frac(t * 65445.855f) * 255) << 8 |
                         std::uint32_t(frac(t * 12432.345f) * 255);
            }
        }
        benchmark::DoNotOptimize(out.bits());
    }
    if (qAlpha(out.pixel(kWidth - 1, kHeight - 1)) != 255 || out.pixel(0, 0) == out.pixel(1, 0))
        state.SkipWithError("the noise was not written");
    reportMegapixels(state);
}
BENCHMARK(BM_Loop_Random)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The ratios ------------------------------------------------------------------------------

// Prints the runs as usual and keeps each benchmark's megapixels per second.
class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            const auto rate = run.counters.find("MP/s");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                rate != run.counters.end())
                rates_[run.run_name.function_name].push_back(rate->second.value);
        }
        ConsoleReporter::ReportRuns(reports);
    }
    // The median of the benchmark's runs; 0 when it did not run.
    double rate(const std::string& name) const {
        const auto found = rates_.find("BM_" + name);
        if (found == rates_.end())
            return 0;
        std::vector<double> values = found->second;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> rates_;
};

// A filter, the reference it is measured against and the ratio it has to reach; a row without a
// ratio is only reported.
struct Goal {
    const char* kit;
    const char* reference;
    double ratio;
};

constexpr double kLoopGoal = 1.0;
constexpr double kFfmpegGoal = 1.0;
constexpr double kEngineGoal = 0.7;
constexpr double kBlurGoal = 0.5;
constexpr double kReported = 0;

const Goal kGoals[] = {
    {"Crop", "Engine_Crop", kEngineGoal},
    {"AffineTransform", "Engine_AffineTransform", kEngineGoal},
    {"AffineClamp", "Engine_AffineTransform", kEngineGoal},
    {"Rotation", "Engine_AffineTransform", kEngineGoal},
    {"GaussianBlur_5", "Engine_GaussianBlur_5", kBlurGoal},
    {"GaussianBlur_50", "Engine_GaussianBlur_50", kReported},
    {"GaussianBlurClamp_5", "Engine_GaussianBlur_5", kBlurGoal},
    {"BoxBlur", "Ffmpeg_Avgblur", kFfmpegGoal},
    {"ColorInvert", "Ffmpeg_Negate", kFfmpegGoal},
    {"ColorMonochrome", "Engine_CE_Grayscale", kEngineGoal},
    {"ColorPosterize", "Ffmpeg_LutrgbPosterize", kFfmpegGoal},
    {"MaskToAlpha", "Ffmpeg_ColorChannelMixer", kFfmpegGoal},
    {"SepiaTone", "Engine_Sepia", kEngineGoal},
    {"SourceOverCompositing", "Engine_Composite", kEngineGoal},
    {"Glow", "Engine_GaussianBlur_5", kBlurGoal},
    {"GlowClamp", "Engine_GaussianBlur_5", kBlurGoal},
    {"Shadow", "Engine_Shadow", kBlurGoal},
    {"ShadowClamp", "Engine_Shadow", kBlurGoal},
    {"CheckerboardGenerator", "Loop_Checkerboard", kLoopGoal},
    {"ColorGenerator", "Engine_Flood", kEngineGoal},
    {"RandomGenerator", "Loop_Random", kLoopGoal},
    {"ColorClamp", "Ffmpeg_LutrgbClamp", kFfmpegGoal},
    {"GammaAdjust", "Ffmpeg_LutrgbGamma", kFfmpegGoal},
    {"HueAdjust", "Ffmpeg_Hue", kFfmpegGoal},
    {"Convolution3X3", "Ffmpeg_Convolution", kFfmpegGoal},
    {"Pixellate", "Engine_CE_Pixelate", kEngineGoal},
    {"Sharpen", "Ffmpeg_ConvolutionSharpen", kFfmpegGoal},
};

void printRatios(const RateCollector& rates) {
    std::printf("\n%-24s %-28s %10s %10s %7s %5s\n", "kit filter", "reference", "kit MP/s",
                "ref MP/s", "ratio", "goal");
    for (const Goal& goal : kGoals) {
        const double kit = rates.rate("Kit_" + std::string(goal.kit));
        const double reference = rates.rate(goal.reference);
        if (kit <= 0 || reference <= 0)
            continue;
        const double ratio = kit / reference;
        std::printf("%-24s %-28s %10.1f %10.1f %7.2f ", goal.kit, goal.reference, kit, reference,
                    ratio);
        if (goal.ratio == kReported)
            std::printf("%5s report\n", "-");
        else
            std::printf("%5.1f %s\n", goal.ratio, ratio >= goal.ratio ? "met" : "SHORT");
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateCollector rates;
    benchmark::RunSpecifiedBenchmarks(&rates);
    benchmark::Shutdown();
    printRatios(rates);
    return 0;
}
