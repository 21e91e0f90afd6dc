// Whole exports of a real 1080p30 clip with sound (ffmpeg's testsrc2 and a tone, H.264 at
// 10 Mbit/s) that fades in over its first second and out over its last, beside the ffmpeg
// command line doing the same job on the same clip:
// - MP4: x264 veryfast, High profile, no B frames, 10 Mbit/s, 4:2:0 BT.709 limited range, AAC
//   at 192 kbit/s, index first; ffmpeg transcodes the clip with the same settings, as it is and
//   ("ffmpeg fades") with its own fades and the colour re-encoding our export also does.
// - WebP at 10 fps: ffmpeg's libwebp_anim at the same quality.
// - GIF at 10 fps: ffmpeg's plain GIF and its palettegen/paletteuse pair.
// Each benchmark runs the program and its peers alternately TAVRIN_BENCH_RUNS times (3 by
// default) and reports the medians of wall time and CPU time (all threads; the peer's as a child
// process), their ratios and the files' sizes. TAVRIN_BENCH_EXPORT_SECONDS sets the clip's
// length (20 by default). The machine may be shared: compare the ratios, which come from runs
// made side by side, rather than the absolute times.
#include "bench/support/Alternation.h"
#include "bench/support/OffscreenMain.h"
#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/URScenePaint.h"
#include "core/URSettings.h"
#include "export/URExportRun.h"
#include "graphics/URDX12Base.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/render/Bitmap.h"
#include "platform/render/ContextState.h"
#include "platform/render/DeviceContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <numeric>
#include <sys/resource.h>

using namespace platform::render;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int FramePS = 30;
constexpr int AnimatedFramePS = 10;

class SilentReporter : public TRExportReporter {
public:
    void InitSteps(const QStringList&) override {}
    void StartStep(int) override {}
    void EndStep(int) override {}
    void SetProgress(int) override {}
    bool Canceled() override { return false; }
    bool RetryCopy(const QString&) override { return false; }
    void ShowUndelivered(const QString&, const QString&) override {}
};

int Seconds() {
    const int seconds = qEnvironmentVariableIntValue("TAVRIN_BENCH_EXPORT_SECONDS");
    return seconds > 0 ? seconds : 20;
}

// The clip and the project that shows it full-frame with a fade in and a fade out.
struct Setup {
    Setup() {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
        RegisterDrawableKinds();
        InitDX();
        QDir(dir.path()).mkpath("work");
        QDir(dir.path()).mkpath("out");
        const QString seconds = QString::number(Seconds());
        made =
            QProcess::execute("ffmpeg", {"-v",
                                         "error",
                                         "-y",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                                             .arg(Width)
                                             .arg(Height)
                                             .arg(FramePS)
                                             .arg(seconds),
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=frequency=440:sample_rate=44100:duration=" + seconds,
                                         "-c:v",
                                         "libx264",
                                         "-preset",
                                         "veryfast",
                                         "-b:v",
                                         "10M",
                                         "-pix_fmt",
                                         "yuv420p",
                                         "-c:a",
                                         "aac",
                                         "-shortest",
                                         Clip()}) == 0;
        project = std::make_unique<TRProject>();
        project->SetProjectSize(Width, Height);
        project->TempFolder = dir.filePath("work") + '/';
        std::int32_t w = 0, h = 0;
        TRObject* video = made ? project->AddMedia(otVideo, Clip(), w, h) : nullptr;
        made = video != nullptr;
        if (video) {
            for (TRPropTransition* fade :
                 std::initializer_list<TRPropTransition*>{video->TrIn(), video->TrOut()}) {
                fade->SetChecked(true);
                fade->FDuration = 1000;
            }
        }
        project->SetTimeEnd(Seconds() * 1000);
        TRProjectExportOptions& options = project->ExportOptions();
        options.FileName = QStringLiteral("bench");
        options.FilePath = dir.filePath("out") + '/';
        options.FramePS = FramePS;
        options.FramePSGIF = AnimatedFramePS;
    }
    QString Clip() const { return dir.filePath("clip.mp4"); }
    QString Peer(const QString& name) const { return dir.filePath("out/" + name); }

    // Our export in `format`: the delivered file's size.
    bool Export(int format, Measure& measure) {
        project->ExportOptions().Format = format;
        SilentReporter reporter;
        const double cpu = CpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        const TRExportOutcome outcome = ExportProjectToFile(project.get(), reporter);
        measure.Wall = double(timer.nsecsElapsed()) / 1e9;
        measure.Cpu = CpuSeconds(RUSAGE_SELF) - cpu;
        measure.Bytes = double(QFileInfo(outcome.File).size());
        return outcome.Delivered;
    }

    // ffmpeg on the clip with `arguments` writing `output`.
    bool Ffmpeg(const QStringList& arguments, const QString& output, Measure& measure) const {
        const double cpu = CpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-y", "-v", "error", "-i", Clip()} + arguments +
                                   QStringList{output});
        ffmpeg.waitForFinished(-1);
        measure.Wall = double(timer.nsecsElapsed()) / 1e9;
        measure.Cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu;
        measure.Bytes = double(QFileInfo(output).size());
        return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    }

    QTemporaryDir dir;
    bool made = false;
    std::unique_ptr<TRProject> project;
};

Setup& setup() {
    static Setup prepared;
    return prepared;
}

// Runs the contestants alternately, TAVRIN_BENCH_RUNS rounds (3 by default), and reports each
// one's medians and its ratios to the first contestant (ours).
void Compare(benchmark::State& state, const std::vector<Contestant>& contestants) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || !setup().made) {
        state.SkipWithError("ffmpeg is not installed or the clip could not be made");
        return;
    }
    CompareAlternately(state, contestants, BenchRuns(3));
}

void Export_1080p30_MP4(benchmark::State& state) {
    Setup& s = setup();
    const QStringList settings{
        "-c:v",      "libx264",    "-preset",     "veryfast",     "-profile:v",
        "high",      "-bf",        "0",           "-b:v",         "10M",
        "-pix_fmt",  "yuv420p",    "-colorspace", "bt709",        "-color_primaries",
        "bt709",     "-color_trc", "bt709",       "-color_range", "tv",
        "-c:a",      "aac",        "-b:a",        "192k",         "-movflags",
        "+faststart"};
    // The same job as ours: the fades drawn and the clip's BT.601 colours re-encoded as BT.709.
    const QString fades = QString("fade=t=in:d=1,fade=t=out:st=%1:d=1,"
                                  "scale=in_color_matrix=bt601:out_color_matrix=bt709")
                              .arg(Seconds() - 1);
    Compare(state,
            {{"tavrin", [&](Measure& m) { return s.Export(1, m); }},
             {"ffmpeg", [&](Measure& m) { return s.Ffmpeg(settings, s.Peer("peer.mp4"), m); }},
             {"ffmpeg fades", [&](Measure& m) {
                  return s.Ffmpeg(QStringList{"-vf", fades} + settings, s.Peer("fades.mp4"), m);
              }}});
}

void Export_1080p10_WebP(benchmark::State& state) {
    Setup& s = setup();
    const QString quality = QString::number(s.project->ExportOptions().Quality);
    Compare(state, {{"tavrin", [&](Measure& m) { return s.Export(7, m); }},
                    {"ffmpeg libwebp_anim", [&](Measure& m) {
                         return s.Ffmpeg({"-vf", "fps=10", "-c:v", "libwebp_anim", "-quality",
                                          quality, "-loop", "0"},
                                         s.Peer("peer.webp"), m);
                     }}});
}

void Export_1080p10_GIF(benchmark::State& state) {
    Setup& s = setup();
    Compare(state,
            {{"tavrin", [&](Measure& m) { return s.Export(6, m); }},
             {"ffmpeg gif",
              [&](Measure& m) {
                  return s.Ffmpeg({"-vf", "fps=10"}, s.Peer("plain.gif"), m);
              }},
             {"ffmpeg palettegen", [&](Measure& m) {
                  return s.Ffmpeg({"-vf", "fps=10,split[a][b];[a]palettegen[p];[b][p]paletteuse"},
                                  s.Peer("palette.gif"), m);
              }}});
}

// Paints the frames `indices` of the MP4 run into one bitmap, without encoding, and reports
// their rate and the CPU time (all threads) each one took.
void PaintFrames(benchmark::State& state, const std::vector<int>& indices) {
    Setup& s = setup();
    if (!s.made) {
        state.SkipWithError("the clip could not be made");
        return;
    }
    const BitmapPtr bitmap =
        Bitmap::create(SizeU{Width, Height},
                       BitmapProperties{AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    DeviceContext& context = *SceneContext();
    s.project->Exporting = true;
    const double cpu = CpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        for (const int index : indices) {
            const ContextStateGuard guard(context);
            context.setTarget(bitmap);
            context.setTransform(Matrix3x2::translation(Width / 2, Height / 2));
            context.beginDraw();
            s.project->PaintOnVideo(index * 1000 / FramePS, 0);
            context.endDraw();
            benchmark::DoNotOptimize(bitmap->image().constBits());
        }
    }
    const double frames = double(state.iterations()) * double(indices.size());
    state.counters["CPU ms/frame"] = (CpuSeconds(RUSAGE_SELF) - cpu) * 1000 / frames;
    s.project->Exporting = false;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// The painting alone: every frame of the MP4 run.
void ExportRun_PaintStage(benchmark::State& state) {
    std::vector<int> indices(std::size_t(Seconds() * FramePS));
    std::iota(indices.begin(), indices.end(), 0);
    PaintFrames(state, indices);
}

// The frames of the fade in alone, the ones the export paints (the fade out costs the same):
// each round starts at a key frame, so the clip is decoded once, in order, as in the export.
void ExportRun_PaintFadeIn(benchmark::State& state) {
    std::vector<int> indices(FramePS);
    std::iota(indices.begin(), indices.end(), 0);
    PaintFrames(state, indices);
}

} // namespace

BENCHMARK(Export_1080p30_MP4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(Export_1080p10_WebP)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(Export_1080p10_GIF)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(ExportRun_PaintStage)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(ExportRun_PaintFadeIn)->Unit(benchmark::kSecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
