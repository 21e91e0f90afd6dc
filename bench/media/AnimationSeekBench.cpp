// Animations a user steps through: a frame forward, a frame back and a seek to a random frame in
// 600-frame 720p GIF and WebP animations of change frames, after the animation was played
// through once, as a player shows it. The animations are ffmpeg's test source at 10 frames per
// second, written by the ffmpeg command line once per run in a temporary folder: its GIF encoder
// writes each frame as the rectangle that changed with its unchanged pixels transparent, its
// animated WebP encoder (libwebp's) the rectangle that changed, blended or not. Every picture
// shown is checked against the one shown playing through (a hash of its pixels, outside the
// time measured). Seeks are also timed to a random frame of a clip just opened (before its
// survey: drawn whole, or within the bound of the thread that paints, the rest then drawn by the
// clip's thread outside the time measured) and of a clip surveyed, and the memory ten clips
// surveyed and shown hold together.
#include "bench/support/ResidentMemory.h"
#include "media/UVideoReader.h"
#include "media/UVideoReaderAnimated.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int FramePS = 10;
constexpr int Frames = 600;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The test source's animation written by ffmpeg with these output options; empty when ffmpeg is
// missing or fails.
QString makeAnimation(const QString& name, const QStringList& output) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return {};
    const QString path = folder().filePath(name);
    const QStringList arguments =
        QStringList{
            "-v",
            "error",
            "-y",
            "-f",
            "lavfi",
            "-i",
            QStringLiteral("testsrc=size=%1x%2:rate=%3").arg(Width).arg(Height).arg(FramePS),
            "-frames:v",
            QString::number(Frames)} +
        output + QStringList{path};
    return QProcess::execute("ffmpeg", arguments) == 0 ? path : QString();
}

const QString& gifAnimation() {
    static const QString path = makeAnimation("testsrc.gif", {});
    return path;
}

const QString& webPAnimation() {
    static const QString path =
        makeAnimation("testsrc.webp", {"-c:v", "libwebp_anim", "-q:v", "75", "-loop", "0"});
    return path;
}

// FNV-1a over the picture's 64-bit words.
uint64_t hashOf(const std::vector<uint8_t>& picture) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t at = 0; at + 8 <= picture.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, &picture[at], 8);
        hash = (hash ^ word) * 1099511628211ull;
    }
    return hash;
}

int middleOf(int frame) {
    return (frame * 1000 + 500) / FramePS;
}

enum class Step { Forward, Back, Random };

// The frame a user asks for after `frame`: forward from half-way to the end, back from the end
// to half-way (and again from where each starts), or any frame.
int nextFrame(Step step, int frame, std::mt19937& random) {
    switch (step) {
    case Step::Forward:
        return frame + 1 < Frames ? frame + 1 : Frames / 2;
    case Step::Back:
        return frame > Frames / 2 ? frame - 1 : Frames - 1;
    case Step::Random:
        break;
    }
    return int(random() % Frames);
}

bool isReadWhole(const QString& path, TVideoReaderEx& reader) {
    return !path.isEmpty() && reader.IsValid() && reader.GetDurationMs() == Frames * 1000 / FramePS;
}

// The hashes of the pictures `reader` shows played through once, as a player shows them.
std::vector<uint64_t> playThrough(TVideoReaderEx& reader, std::vector<uint8_t>& picture) {
    const TFrameTarget target{picture.data(), Width * 4, Width, Height};
    std::vector<uint64_t> played(Frames);
    for (int frame = 0; frame < Frames; ++frame) {
        reader.GetFrame(middleOf(frame), target);
        played[size_t(frame)] = hashOf(picture);
    }
    return played;
}

void survey(TVideoReaderEx& reader) {
    if (auto* animation = dynamic_cast<TVideoReaderAnimated*>(reader.Reader()))
        while (animation->SurveyStep()) {
        }
}

void stepInAnimation(benchmark::State& state, const QString& (*file)(), Step step) {
    const QString& path = file();
    TVideoReaderEx reader(path);
    if (!isReadWhole(path, reader)) {
        state.SkipWithError("the animation could not be made or read");
        return;
    }
    std::vector<uint8_t> picture(size_t(Width) * Height * 4);
    const TFrameTarget target{picture.data(), Width * 4, Width, Height};
    // Played through once, as a player shows it: the pictures every step must show again.
    const std::vector<uint64_t> played = playThrough(reader, picture);
    std::mt19937 random(7);
    int frame = Frames - 1;
    int wrong = 0;
    for (auto _ : state) {
        const int next = nextFrame(step, frame, random);
        // A step forward from the last frame starts again half-way, a step back from half-way
        // at the end: those jumps are not timed.
        const bool jump = step != Step::Random && next != frame + (step == Step::Forward ? 1 : -1);
        if (jump)
            state.PauseTiming();
        reader.GetFrame(middleOf(next), target);
        if (!jump)
            state.PauseTiming();
        wrong += hashOf(picture) != played[size_t(next)];
        state.ResumeTiming();
        frame = next;
    }
    if (wrong > 0)
        state.SkipWithError("a frame shown is not the frame shown playing through");
    state.counters["frames wrong"] = wrong;
}

enum class Seek {
    BeforeTheSurvey,
    WithinTheBound, // before the survey, as the thread that paints asks
    Surveyed,
};

// A seek to a random frame of a clip just opened (the first seek, before any survey) or
// surveyed first (outside the time measured); each frame checked against the frame shown
// playing through. Within the bound, a frame the seek left is drawn as the clip's thread draws
// it, outside the time measured, and counted.
void seekInClip(benchmark::State& state, const QString& (*file)(), Seek seek) {
    const QString& path = file();
    TVideoReaderEx player(path);
    if (!isReadWhole(path, player)) {
        state.SkipWithError("the animation could not be made or read");
        return;
    }
    std::vector<uint8_t> picture(size_t(Width) * Height * 4);
    const TFrameTarget target{picture.data(), Width * 4, Width, Height};
    const std::vector<uint64_t> played = playThrough(player, picture);
    std::mt19937 random(7);
    int wrong = 0;
    int left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TVideoReaderEx reader(path);
        if (seek == Seek::Surveyed)
            survey(reader);
        const int frame = int(random() % Frames);
        bool shown = true;
        state.ResumeTiming();
        if (seek == Seek::WithinTheBound)
            shown = reader.GetFrameWithin(middleOf(frame), target, TVideoReaderAnimated::SeekWork);
        else
            reader.GetFrame(middleOf(frame), target);
        state.PauseTiming();
        if (!shown) {
            ++left;
            auto* animation = dynamic_cast<TVideoReaderAnimated*>(reader.Reader());
            while (animation->WorkStep() == TVideoReaderAnimated::Work::Drawn) {
            }
            shown = reader.GetFrameWithin(middleOf(frame), target, 0);
        }
        wrong += !shown || hashOf(picture) != played[size_t(frame)];
        state.ResumeTiming();
    }
    if (wrong > 0)
        state.SkipWithError("a frame shown is not the frame shown playing through");
    state.counters["frames wrong"] = wrong;
    if (seek == Seek::WithinTheBound)
        state.counters["left to the clip's thread"] = left;
}

// Ten clips of the animation open together, each surveyed and shown half-way: the peak memory
// above the start (the pictures each keeps to seek from, within the budget they share).
void tenClipsOpen(benchmark::State& state, const QString& (*file)()) {
    constexpr int Clips = 10;
    const QString& path = file();
    std::vector<uint8_t> picture(size_t(Width) * Height * 4);
    const TFrameTarget target{picture.data(), Width * 4, Width, Height};
    const double before = ResetPeakMemory();
    for (auto _ : state) {
        std::vector<std::unique_ptr<TVideoReaderEx>> clips;
        for (int i = 0; i < Clips; ++i) {
            clips.push_back(std::make_unique<TVideoReaderEx>(path));
            if (!isReadWhole(path, *clips.back())) {
                state.SkipWithError("the animation could not be made or read");
                return;
            }
            survey(*clips.back());
            clips.back()->GetFrame(middleOf(Frames / 2), target);
        }
    }
    state.counters["peak MB"] = StatusMB("VmHWM:") - before;
}

BENCHMARK_CAPTURE(stepInAnimation, GifForward720p, gifAnimation, Step::Forward)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(stepInAnimation, GifBack720p, gifAnimation, Step::Back)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(stepInAnimation, GifRandom720p, gifAnimation, Step::Random)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(stepInAnimation, WebPForward720p, webPAnimation, Step::Forward)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(stepInAnimation, WebPBack720p, webPAnimation, Step::Back)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(stepInAnimation, WebPRandom720p, webPAnimation, Step::Random)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seekInClip, GifBeforeSurvey720p, gifAnimation, Seek::BeforeTheSurvey)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seekInClip, GifBeforeSurveyWithinTheBound720p, gifAnimation, Seek::WithinTheBound)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seekInClip, GifSurveyed720p, gifAnimation, Seek::Surveyed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seekInClip, WebPBeforeSurvey720p, webPAnimation, Seek::BeforeTheSurvey)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seekInClip, WebPBeforeSurveyWithinTheBound720p, webPAnimation,
                  Seek::WithinTheBound)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(seekInClip, WebPSurveyed720p, webPAnimation, Seek::Surveyed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(tenClipsOpen, Gif720p, gifAnimation)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(tenClipsOpen, WebP720p, webPAnimation)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
