// Every effect kernel over a full-HD frame, in megapixels of output per second, on all cores;
// the custom effects also at 3840 x 2160, beside the Gaussian blur on the same frames. Every
// run alternates two different frames of one size as the input, so that an effect keeping its
// last output (the blurs) computes it every time like the others; one run of the blur on a
// single frame shows what handing out the kept output costs.
// Each custom effect's frames alternate with the Gaussian blur of deviation 20 and with a plain
// copy of the same frames on the same cores (counters xBlur20 and xCopy), so that both ratios
// hold under whatever load the machine carries.
// The Gaussian blur runs beside two references on the same frame in the same run: a plain
// single-threaded separable blur over a QImage, and ffmpeg's gblur filter (when the ffmpeg
// program is found; its pixel-format conversion alone is measured too, so the filter's share
// can be read off).
#include "bench/support/FfmpegRawRun.h"
#include "bench/support/PixelCheck.h"
#include "bench/support/Stopwatch.h"
#include "graphics/URCEChromakey.h"
#include "graphics/URCECircular.h"
#include "graphics/URCEContrast.h"
#include "graphics/URCEDissolve.h"
#include "graphics/URCEFisheyelens.h"
#include "graphics/URCEGenie.h"
#include "graphics/URCEGrayscale.h"
#include "graphics/URCEMagnify.h"
#include "graphics/URCEOpacity.h"
#include "graphics/URCEPixelate.h"
#include "graphics/URCEPush.h"
#include "graphics/URCERadialblur.h"
#include "graphics/URCERipple.h"
#include "graphics/URCESpinBlur.h"
#include "graphics/URCESwirl.h"
#include "graphics/URCustomEffects.h"
#include "platform/render/Bitmap.h"
#include "platform/render/StandardEffects.h"

#include <QGuiApplication>
#include <QImage>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <optional>
#include <string>

using namespace platform::render;
namespace fx = platform::render::effects;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kFrameMegapixels = kWidth * kHeight / 1e6;

// An opaque pattern; another `shift` gives another frame of the same size.
QImage testPattern(int width = kWidth, int height = kHeight, int shift = 0) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xff000000u | uint32_t((x + shift) & 255) << 16 | uint32_t(y & 255) << 8 |
                     uint32_t((x ^ y) & 255);
    }
    return image;
}

const FactoryPtr& factory() {
    static const FactoryPtr f = [] {
        FactoryPtr made = Factory::create();
        QString tag;
        RegisterCustomEffects(tag, true, CustomEffectRegistrations(made));
        return made;
    }();
    return f;
}

void reportMegapixels(benchmark::State& state, double framesPerIteration = 1) {
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * framesPerIteration * kFrameMegapixels,
                           benchmark::Counter::kIsRate);
}

using Values = std::vector<std::pair<int, PropertyValue>>;

// The frame sizes of the custom effect runs.
struct FrameSize {
    const char* name;
    int width, height;
};
constexpr FrameSize kFrameSizes[] = {{"1920x1080", 1920, 1080}, {"3840x2160", 3840, 2160}};

// Two different frames of `size`.
const std::array<BitmapPtr, 2>& patternFrames(const FrameSize& size) {
    static std::map<int, std::array<BitmapPtr, 2>> frames;
    std::array<BitmapPtr, 2>& pair = frames[size.width];
    if (!pair[0])
        pair = {Bitmap::fromImage(testPattern(size.width, size.height)),
                Bitmap::fromImage(testPattern(size.width, size.height, 1))};
    return pair;
}

// Whether the runs feed one frame again and again (what a still picture costs once an effect
// keeps its output) or alternate two (what every new frame costs).
enum class Frames { Alternating, Same };

struct KernelCase {
    std::string name;
    QUuid id;
    Values values;
    const char* wholeFrame = nullptr; ///< for a cursor effect: its whole-frame run
    Frames frames = Frames::Alternating;
    bool hides = false; ///< set to hide the picture whole
};

// One effect rendering whole frames of `size` (input 1, where there is one, gets the
// transitions' turbulence), fed the next input frame before each render.
class FrameRun {
public:
    FrameRun(const FrameSize& size, QUuid id, const Values& values, Frames frames)
        : inputs_(patternFrames(size)),
          effect_(factory()->createEffect(id)), whole_{0, 0, size.width, size.height},
          alternate_(frames == Frames::Alternating && effect_->inputCount() > 0) {
        for (int i = 0; i < effect_->inputCount(); ++i)
            effect_->setInput(i, inputs_[0]);
        if (effect_->inputCount() == 2) {
            const float m = 2.0f * float(std::max(size.width, size.height));
            const EffectPtr noise = factory()->createEffect(fx::Turbulence);
            noise->setValue(fx::TurbulenceSize, Vector2{m, m});
            noise->setValue(fx::TurbulenceBaseFrequency, Vector2{0.05f, 0.05f});
            effect_->setInput(1, noise);
        }
        for (const auto& [index, value] : values)
            effect_->setValue(index, value);
        // The first renders of a new effect fetch its buffers' memory from the system, page
        // by page (hundreds of milliseconds for a blur in 4K): the users make their effects
        // once and keep them, so that is left out.
        renderNext();
        renderNext();
    }

    // Renders the next frame; returns the seconds it took.
    double renderNext() {
        const Stopwatch clock;
        if (alternate_)
            effect_->setInput(0, inputs_[++frame_ & 1]);
        benchmark::DoNotOptimize(effect_->render(whole_));
        return clock.seconds();
    }

    // Whether the effect's output for the last frame shows anything.
    bool showsAnything() const { return ShowsAnything(*effect_, whole_); }

private:
    const std::array<BitmapPtr, 2>& inputs_;
    EffectPtr effect_;
    RectL whole_;
    bool alternate_;
    size_t frame_ = 0;
};

// Copies the frames of `size` in turn into a picture of their size, rows in parallel as the
// effects split them: what merely reading and writing a frame costs on the same cores.
class CopyRun {
public:
    explicit CopyRun(const FrameSize& size)
        : inputs_(patternFrames(size)), out_{QImage(size.width, size.height,
                                                    QImage::Format_ARGB32_Premultiplied),
                                             RectL{0, 0, size.width, size.height}} {
        copyNext(); // brings in the memory of the copy
    }

    // Copies the next frame; returns the seconds it took.
    double copyNext() {
        const ImageTile in = inputs_[++frame_ & 1]->render(out_.region);
        const Stopwatch clock;
        copyPadded(in, out_);
        benchmark::DoNotOptimize(out_.pixels.constBits());
        return clock.seconds();
    }

private:
    const std::array<BitmapPtr, 2>& inputs_;
    ImageTile out_;
    size_t frame_ = 0;
};

// Times `k` on whole frames of `size`, in megapixels of output per second (the benchmark's
// time is the effect's alone: register it with UseManualTime). With `besides`, a Gaussian blur
// of deviation 20 on the same frames renders between the effect's frames, for about as long in
// all, and a plain copy of the frame follows each of the effect's frames, so that all three see
// the same load on the machine; the counters xBlur20 and xCopy give the effect's time as a
// multiple of the blur's and the copy's. Returns the effect's seconds per frame.
double runOnFrame(benchmark::State& state, const FrameSize& size, const KernelCase& k,
                  bool besides = false) {
    FrameRun run(size, k.id, k.values, k.frames);
    std::optional<FrameRun> blur;
    std::optional<CopyRun> copy;
    if (besides) {
        blur.emplace(size, fx::GaussianBlur, Values{{fx::GaussianBlurStandardDeviation, 20.0f}},
                     Frames::Alternating);
        copy.emplace(size);
    }
    double seconds = 0, blurSeconds = 0, copySeconds = 0;
    int blurs = 0;
    for (auto _ : state) {
        const double s = run.renderNext();
        state.SetIterationTime(s);
        seconds += s;
        if (copy)
            copySeconds += copy->copyNext();
        if (blur && blurSeconds <= seconds) {
            blurSeconds += blur->renderNext();
            ++blurs;
        }
    }
    if (run.showsAnything() == k.hides)
        state.SkipWithError(k.hides ? "the effect left some of the picture it hides"
                                    : "the effect gave no picture");
    const auto frames = double(state.iterations());
    state.counters["MP/s"] =
        benchmark::Counter(frames * size.width * size.height / 1e6, benchmark::Counter::kIsRate);
    if (blurs > 0)
        state.counters["xBlur20"] = seconds / frames / (blurSeconds / blurs);
    if (copy)
        state.counters["xCopy"] = seconds / copySeconds;
    return seconds / frames;
}

// Seconds per frame of the custom effect runs so far in this run, by name and frame size.
std::map<std::string, double>& secondsPerFrame() {
    static std::map<std::string, double> seconds;
    return seconds;
}

std::string customName(const std::string& effect, const FrameSize& size) {
    return effect + "/" + size.name;
}

// Reports `seconds` as a multiple of the time of the run `peer` on the same frame size, when
// that run has been made (the peers run first; a filter must let them through).
void reportWholeFrameRatio(benchmark::State& state, double seconds, const char* peer,
                           const FrameSize& size) {
    const auto found = secondsPerFrame().find(customName(peer, size));
    if (found != secondsPerFrame().end())
        state.counters["xWholeFrame"] = seconds / found->second;
}

// The reference: a direct separable convolution with the sampled Gaussian of reach 3 sigma,
// one thread, transparent beyond the edges.
QImage referenceBlur(const QImage& in, double sigma) {
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> weights;
    float sum = 0;
    for (int k = -reach; k <= reach; ++k)
        sum += weights.emplace_back(float(std::exp(-k * k / (2 * sigma * sigma))));
    for (float& w : weights)
        w /= sum;
    const int w = in.width(), h = in.height();
    std::vector<float> pass(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const uchar* row = in.constScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                float acc = 0;
                for (int k = -reach; k <= reach; ++k)
                    if (x + k >= 0 && x + k < w)
                        acc += weights[size_t(k + reach)] * row[(x + k) * 4 + c];
                pass[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = acc;
            }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                float acc = 0;
                for (int k = -reach; k <= reach; ++k)
                    if (y + k >= 0 && y + k < h)
                        acc += weights[size_t(k + reach)] *
                               pass[(size_t(y + k) * size_t(w) + size_t(x)) * 4 + size_t(c)];
                row[x * 4 + c] = uchar(std::min(acc + 0.5f, 255.0f));
            }
    }
    return out;
}

void BM_GaussianBlur_Engine(benchmark::State& state) {
    runOnFrame(
        state, kFrameSizes[0],
        {"", fx::GaussianBlur, {{fx::GaussianBlurStandardDeviation, float(state.range(0))}}});
}

void BM_GaussianBlur_QImageReference(benchmark::State& state) {
    const QImage in = testPattern();
    QImage out;
    for (auto _ : state) {
        out = referenceBlur(in, double(state.range(0)));
        benchmark::DoNotOptimize(out.constBits());
    }
    // Within the frame a blur keeps the pattern as opaque as it was.
    const int x = in.width() / 2, y = in.height() / 2;
    if (out.isNull() || std::abs(qAlpha(out.pixel(x, y)) - qAlpha(in.pixel(x, y))) > 1)
        state.SkipWithError("the blur lost the picture");
    reportMegapixels(state);
}

// ffmpeg reading 30 copies of the raw frame, through `filter`, into nothing.
void runFfmpeg(benchmark::State& state, const QString& filter) {
    constexpr int frames = 30;
    if (RunFfmpegOnRawFrames(state, testPattern(), {"-vf", filter}, frames))
        reportMegapixels(state, frames);
}

void BM_GaussianBlur_FfmpegGblur(benchmark::State& state) {
    runFfmpeg(state, QString("format=gbrap,gblur=sigma=%1").arg(state.range(0)));
}

void BM_Ffmpeg_ConversionOnly(benchmark::State& state) {
    runFfmpeg(state, "format=gbrap");
}

std::vector<KernelCase> kernels() {
    const Vector2 centre{kWidth / 2.0f, kHeight / 2.0f};
    const float radius = std::sqrt(float(kWidth * kWidth + kHeight * kHeight)) / 2;
    return {
        {"DirectionalBlur_0deg",
         fx::DirectionalBlur,
         {{fx::DirectionalBlurStandardDeviation, 10.0f}}},
        {"DirectionalBlur_30deg",
         fx::DirectionalBlur,
         {{fx::DirectionalBlurStandardDeviation, 10.0f}, {fx::DirectionalBlurAngle, 30.0f}}},
        {"Shadow", fx::Shadow, {{fx::ShadowBlurStandardDeviation, 10.0f}}},
        {"PerspectiveTransform3D",
         fx::PerspectiveTransform3D,
         {{fx::PerspectiveRotation, Vector3{0, 30, 0}},
          {fx::PerspectiveRotationOrigin, Vector3{centre.x, centre.y, 0}},
          {fx::PerspectiveOrigin, centre}}},
        {"Transform3D", fx::Transform3D, {{fx::Transform3DMatrix, Matrix4x4::rotationZ(10)}}},
        {"Scale",
         fx::Scale,
         {{fx::ScaleAmount, Vector2{1.5f, 1.5f}}, {fx::ScaleCenterPoint, centre}}},
        {"Turbulence",
         fx::Turbulence,
         {{fx::TurbulenceSize, Vector2{kWidth, kHeight}}, {fx::TurbulenceOctaves, uint32_t(1)}}},
        {"DisplacementMap", fx::DisplacementMap, {{fx::DisplacementScale, 20.0f}}},
        {"Flood", fx::Flood, {}},
        {"Sepia", fx::Sepia, {}},
        {"Emboss", fx::Emboss, {{fx::EmbossDirection, 45.0f}}},
        {"Vignette", fx::Vignette, {{fx::VignetteTransitionSize, 0.5f}}},
        {"Saturation", fx::Saturation, {}},
        {"CE_Opacity", CLSID_CEOpacity, {{0, 0.5f}}},
        {"CE_Contrast", CLSID_CEContrast, {{0, 0.5f}, {1, 0.1f}}},
        {"CE_Chromakey", CLSID_CEChromakey, {{0, 25.0f}, {2, 255.0f}, {4, 0.0f}}},
        {"CE_Pixelate", CLSID_CEPixelate, {{0, 16.0f}}},
        {"CE_Magnify", CLSID_CEMagnify, {{0, 0.5f}, {1, centre}, {2, 300.0f}}},
        {"CE_Swirl", CLSID_CESwirl, {{0, 6.0f}, {1, centre}, {2, radius}}},
        {"CE_Fisheyelens", CLSID_CEFisheyelens, {{0, 0.5f}, {1, centre}, {2, radius}}},
        {"CE_Radialblur", CLSID_CERadialblur, {{0, 0.5f}, {1, centre}, {2, radius}}},
        {"CE_SpinBlur", CLSID_CESpinBlur, {{0, 1.5f}, {1, centre}, {2, radius}}},
        {"CE_Grayscale", CLSID_CEGrayscale, {}},
        {"CE_Dissolve", CLSID_CEDissolve, {{0, 0.5f}}},
        {"CE_Genie", CLSID_CEGenie, {{0, 0.4f}, {1, 0.9f}}},
        {"CE_Circular", CLSID_CECircular, {{2, centre}, {3, 400.0f}, {4, 20.0f}, {7, 2.0f}}},
        {"CE_Push", CLSID_CEPush, {{1, Vector2{kWidth, kHeight}}, {3, 10.0f}, {4, 0.5f}}},
        {"CE_Ripple", CLSID_CERipple, {{4, centre.x}, {5, centre.y}, {3, 0.1f}}},
    };
}

// The image effect group's custom effects as it sets them at `intensity`, centred on the frame
// with the lens radius half its diagonal (beyond 1920 pixels, twice the centre's larger
// coordinate), named after the effect and the intensity in hundredths.
std::vector<KernelCase> imageEffects(const FrameSize& size, float intensity) {
    const float w = float(size.width), h = float(size.height), i = intensity;
    const Vector2 c{w / 2, h / 2};
    const float half = std::hypot(w, h) / 2;
    const float lens = half > 1920 ? 2 * std::max(c.x, c.y) : half;
    auto named = [i](const char* effect) {
        return "Image_" + std::string(effect) + "_" + std::to_string(int(std::lround(i * 100)));
    };
    return {
        {named("Pixelate"), CLSID_CEPixelate, {{0, i * 20}}},
        {named("Grayscale"), CLSID_CEGrayscale, {{0, i}}},
        // At progress 1 the picture is gone into its point.
        {named("Genie"), CLSID_CEGenie, {{0, i}, {1, 0.9f}}, nullptr, Frames::Alternating, i >= 1},
        {named("Dissolve"), CLSID_CEDissolve, {{0, 1 - i * 0.65f}}},
        {named("Magnify"), CLSID_CEMagnify, {{0, 1 / (i * 5 + 1)}, {1, c}, {2, 0.0f}}},
        {named("Swirl"), CLSID_CESwirl, {{0, i * 24}, {1, c}, {2, lens}, {3, 0.0f}}},
        {named("Fisheyelens"), CLSID_CEFisheyelens, {{0, i}, {1, c}, {2, lens}, {3, 0.0f}}},
        {named("Radialblur"), CLSID_CERadialblur, {{0, i}, {1, c}, {2, lens}}},
        {named("SpinBlur"), CLSID_CESpinBlur, {{0, i * 3.14f}, {1, c}, {2, lens}}},
    };
}

// Every custom effect as the transitions set it halfway (t = 0.5) with their defaults (border
// size 10, centre in the middle, white border of the alpha gradient type), as the image effect
// group sets them at its default intensity 0.1 and at its largest, 1 (and the spin blur at Size
// 1.5 between them), and the cursor effects as the cursor lens (zoom 2, size 100) and the click
// ripple set them; and whole-frame versions of the cursor effects. Beside them, on the same
// frames, the Gaussian blur of deviation 20 (and 2, the image effect's default): no custom
// effect should cost more than twice the blur of deviation 20 (counter xBlur20), a cursor effect
// no more than a fifth of its whole-frame version (xWholeFrame), a colour map no more than three
// copies of the frame (xCopy).
std::vector<KernelCase> customEffects(const FrameSize& size) {
    const float w = float(size.width), h = float(size.height);
    const Vector2 c{w / 2, h / 2};
    const float lens = std::max(w, h), far = std::hypot(w, h) / 2;
    constexpr float t = 0.5f, border = 10;
    const Values circularBorder{{4, border}, {7, 0.0f}, {8, 1.0f}, {9, 1.0f}, {10, 1.0f}};
    auto with = [](Values v, const Values& more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    return {
        {"GaussianBlur_20", fx::GaussianBlur, {{fx::GaussianBlurStandardDeviation, 20.0f}}},
        {"GaussianBlur_2", fx::GaussianBlur, {{fx::GaussianBlurStandardDeviation, 2.0f}}},
        {"GaussianBlur_20_SameFrame",
         fx::GaussianBlur,
         {{fx::GaussianBlurStandardDeviation, 20.0f}},
         nullptr,
         Frames::Same},
        {"Opacity", CLSID_CEOpacity, {{0, 0.5f}}},
        {"Contrast", CLSID_CEContrast, {{0, 0.5f}, {1, 0.1f}}},
        {"Chromakey", CLSID_CEChromakey, {{0, 25.0f}, {2, 255.0f}, {4, 0.0f}}},
        {"Grayscale", CLSID_CEGrayscale, {{0, 1.0f}}},
        {"Pixelate", CLSID_CEPixelate, {{0, (1 - t) * border}, {1, w}, {2, h}}},
        {"Magnify", CLSID_CEMagnify, {{0, 1 / ((1 - t) * border / 50 + 1)}, {1, c}, {2, 0.0f}}},
        {"Swirl",
         CLSID_CESwirl,
         {{0, (1 - t) * border / 5}, {1, c}, {2, lens}, {3, 0.0f}, {4, w}, {5, h}}},
        {"Radialblur", CLSID_CERadialblur, {{0, (1 - t) * border / 100}, {1, c}, {2, lens}}},
        {"SpinBlur",
         CLSID_CESpinBlur,
         {{0, (1 - t) * border / 100}, {1, c}, {2, lens}, {3, w}, {4, h}}},
        {"SpinBlur_Size1.5", CLSID_CESpinBlur, {{0, 1.5f}, {1, c}}},
        {"Fisheyelens",
         CLSID_CEFisheyelens,
         {{0, (1 - t) * border / 100}, {1, c}, {2, lens}, {3, 0.0f}}},
        {"Dissolve", CLSID_CEDissolve, {{0, t}}},
        {"Genie", CLSID_CEGenie, {{0, 1 - t}, {1, border / 100}}},
        {"Circular_CircleOpen", CLSID_CECircular,
         with({{0, 0.0f}, {2, c}, {3, far * t}, {5, 0.0f}}, circularBorder)},
        {"Circular_Wipe", CLSID_CECircular,
         with({{0, 2.0f}, {6, Vector4{0, 0, w * t, h}}, {5, 0.0f}}, circularBorder)},
        {"Push_Slide",
         CLSID_CEPush,
         {{0, 0.0f}, {1, Vector2{w, h}}, {2, 1.0f}, {3, border}, {4, t}}},
        {"Cursor_Magnify_WholeFrame", CLSID_CEMagnify, {{0, 0.5f}, {1, c}, {2, far}}},
        {"Cursor_Magnify_r100",
         CLSID_CEMagnify,
         {{0, 0.5f}, {1, c}, {2, 100.0f}},
         "Cursor_Magnify_WholeFrame"},
        {"Cursor_Fisheyelens_WholeFrame",
         CLSID_CEFisheyelens,
         {{0, 0.25f}, {1, c}, {2, far}, {3, 0.0f}}},
        {"Cursor_Fisheyelens_r100",
         CLSID_CEFisheyelens,
         {{0, 0.25f}, {1, c}, {2, 100.0f}, {3, 0.0f}},
         "Cursor_Fisheyelens_WholeFrame"},
        {"Cursor_Ripple", CLSID_CERipple, {{4, c.x}, {5, c.y}}},
    };
}

std::vector<KernelCase> allCustomEffects(const FrameSize& size) {
    std::vector<KernelCase> all = customEffects(size);
    for (const float intensity : {0.1f, 1.0f})
        for (KernelCase& k : imageEffects(size, intensity))
            all.push_back(std::move(k));
    return all;
}

} // namespace

// A deviation of 20 must cost no more than 10 (a transition's border blur) or 2: the wide blurs
// run on the halved picture, and their box passes do not grow with the radius. Deviations 2 and
// 3 filter the whole picture with the sampled kernel.
BENCHMARK(BM_GaussianBlur_Engine)
    ->Arg(2)
    ->Arg(3)
    ->Arg(10)
    ->Arg(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlur_QImageReference)
    ->Arg(2)
    ->Arg(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlur_FfmpegGblur)
    ->Arg(2)
    ->Arg(20)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ffmpeg_ConversionOnly)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    for (const FrameSize& size : kFrameSizes)
        for (const KernelCase& k : allCustomEffects(size))
            benchmark::RegisterBenchmark(
                ("BM_Custom/" + k.name + "/" + size.name).c_str(),
                [k, size](benchmark::State& state) {
                    const double seconds = runOnFrame(state, size, k, true);
                    secondsPerFrame()[customName(k.name, size)] = seconds;
                    if (k.wholeFrame)
                        reportWholeFrameRatio(state, seconds, k.wholeFrame, size);
                })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (const KernelCase& k : kernels())
        benchmark::RegisterBenchmark(
            ("BM_Kernel/" + k.name).c_str(),
            [k](benchmark::State& state) { runOnFrame(state, kFrameSizes[0], k); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
