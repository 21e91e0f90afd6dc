// Decoding speed of the video readers: a real 1080p30 H.264 clip (ffmpeg's testsrc2, moving
// colour, text and noise, x264 veryfast at 10 Mbit/s with B frames) decoded frame after frame
// to BGRA beside the ffmpeg command line decoding the same clip to raw BGRA into nothing with
// as many threads as our reader's decoder, the two alternated TAVRIN_BENCH_RUNS times (5 by
// default) and compared by their medians; random seeks; opening a one-hour file; and opening and
// playing the program's own 720p animated GIF and WebP; and opening and playing 720p WebP
// animations of 60 and 600 frames, opaque (the program's own) and with alpha (libwebp's
// animation encoder), and ffmpeg-made ones of 60 and 600 frames, opaque and with alpha, beside
// libwebp's own animation decoder on the same files. The clips and ffmpeg's animations are made
// by the ffmpeg command line, the other animations by the encoders, once per run in a temporary
// folder.
#include "bench/support/Alternation.h"
#include "bench/support/DesktopContent.h"
#include "bench/support/WebPPeer.h"
#include "media/UMFEncoderGif.h"
#include "media/UMFEncoderHeld.h"
#include "media/UMFencoderWEBP.h"
#include "media/UVideoReader.h"
#include "platform/system/Allocator.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <webp/encode.h>
#include <webp/mux.h>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int FramePS = 30;
// Long enough that the command line's start-up is a small part of its time.
constexpr int HdFrames = 600;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

bool haveFfmpeg() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// `file` in the run's folder made by ffmpeg from the lavfi `source` encoded with `codec`, or
// empty when it could not be made.
QString makeClip(const QString& file, const QString& source, const QStringList& codec) {
    const QString path = folder().filePath(file);
    const QStringList arguments =
        QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", source} + codec + QStringList{path};
    return haveFfmpeg() && QProcess::execute("ffmpeg", arguments) == 0 ? path : QString();
}

const QString& hdFile() {
    static const QString path = makeClip(
        "hd.mp4", QStringLiteral("testsrc2=size=%1x%2:rate=%3").arg(Width).arg(Height).arg(FramePS),
        {"-frames:v", QString::number(HdFrames), "-c:v", "libx264", "-preset", "veryfast", "-b:v",
         "10M", "-pix_fmt", "yuv420p", "-g", "60"});
    return path;
}

// One hour at 30 fps of tiny pictures: the frame table is what opening costs.
const QString& hourFile() {
    static const QString path =
        makeClip("hour.mp4", QStringLiteral("color=size=32x32:rate=%1:duration=3600").arg(FramePS),
                 {"-c:v", "mpeg4", "-g", "300"});
    return path;
}

int middleOfFrame(int k) {
    return (k * 1000 + 500) / FramePS;
}

// Whether a decoder wrote the picture (opaque BGRA has every alpha byte at 255, a buffer the
// reader left alone holds the zeros it was made with); zeros again for the next decode.
bool decodedThenCleared(std::vector<uint8_t>& picture) {
    for (size_t i = 3; i < picture.size(); i += 4)
        if (picture[i] != 255)
            return false;
    std::fill(picture.begin(), picture.end(), uint8_t(0));
    return true;
}

// Our reader's whole sequential decode of the clip to BGRA.
bool decodeAllFrames(const QString& file, std::vector<uint8_t>& picture) {
    TVideoReaderEx reader(file);
    if (!reader.IsValid())
        return false;
    const int first = reader.Reader()->GetBeginTime(1);
    for (int k = 0; k < HdFrames; ++k)
        reader.GetFrame(first + middleOfFrame(k), picture.data());
    benchmark::DoNotOptimize(picture.data());
    return decodedThenCleared(picture);
}

void DecodeSequentialToBgra(benchmark::State& state) {
    const QString& file = hdFile();
    if (file.isEmpty()) {
        state.SkipWithError("ffmpeg is not installed or the clip could not be made");
        return;
    }
    std::vector<uint8_t> picture(size_t(Width) * Height * 4);
    // The reader's decoder uses as many threads as there are cores, up to 16.
    const QString threads =
        QString::number(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    CompareAlternately(
        state,
        {{"tavrin",
          [&](Measure& m) {
              return TimeInProcess([&] { return decodeAllFrames(file, picture); }, m);
          }},
         {"ffmpeg",
          [&](Measure& m) {
              return TimeProgram("ffmpeg",
                                 {"-v", "error", "-threads", threads, "-i", file, "-f", "rawvideo",
                                  "-pix_fmt", "bgra", "-y", "/dev/null"},
                                 m);
          }}},
        BenchRuns(5), {HdFrames, "frames/s"});
}
BENCHMARK(DecodeSequentialToBgra)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void RandomSeek(benchmark::State& state) {
    std::vector<uint8_t> picture(size_t(Width) * Height * 4);
    TVideoReaderEx reader(hdFile());
    if (!reader.IsValid()) {
        state.SkipWithError("the clip cannot be read");
        return;
    }
    const int first = reader.Reader()->GetBeginTime(1);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> frame(0, HdFrames - 1);
    for (auto _ : state) {
        reader.GetFrame(first + middleOfFrame(frame(random)), picture.data());
        benchmark::DoNotOptimize(picture.data());
    }
    if (!decodedThenCleared(picture))
        state.SkipWithError("the seeks decoded no picture");
    state.counters["seeks/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RandomSeek)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenOneHourMp4(benchmark::State& state) {
    TVideoReaderEx reader(hourFile());
    if (!reader.IsValid()) {
        state.SkipWithError("the one-hour file cannot be read");
        return;
    }
    for (auto _ : state) {
        TVideoReaderEx opened(hourFile());
        benchmark::DoNotOptimize(opened.GetDurationMs());
    }
    // Within a frame of the hour: the whole frame table was read.
    if (std::abs(reader.GetDurationMs() - 3600 * 1000) > 1000 / FramePS)
        state.SkipWithError("the file's duration is not the hour it holds");
}
BENCHMARK(OpenOneHourMp4)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int AnimationWidth = 1280;
constexpr int AnimationHeight = 720;
constexpr int AnimationFramePS = 10;
constexpr int AnimationFrames = 60;

// Frame `index` of an animation as BGRA, rows of AnimationWidth × 4 bytes.
using FrameSource = std::function<std::vector<uint8_t>(int index)>;

// A typical animation as an export writes it: desktop-like frames at 10 fps, each frame only the
// rectangle that changed. Empty when it could not be made.
QString makeAnimation(TMFEncoderHeld& encoder, const QString& name, int frames,
                      const FrameSource& frameAt) {
    encoder.UseChanges = true;
    encoder.SetParams(AnimationWidth, AnimationHeight, AnimationFramePS, 80, false, 44100, 16000,
                      folder().filePath(name));
    if (encoder.StartEncode() != MF_S_OK)
        return {};
    for (int k = 0; k < frames; ++k)
        encoder.AddVideoFrame(frameAt(k).data());
    return encoder.StopEncode() == MF_S_OK ? encoder.FileName() : QString();
}

QString makeAnimation(TMFEncoderHeld& encoder, const QString& name) {
    const DesktopContent content(AnimationWidth, AnimationHeight);
    return makeAnimation(encoder, name, AnimationFrames, [&](int k) { return content.frame(k); });
}

const QString& gifAnimation() {
    static const QString path = [] {
        TMFEncoderGIF gif;
        return makeAnimation(gif, "animation");
    }();
    return path;
}

const QString& webPAnimation() {
    static const QString path = [] {
        TMFEncoderWEBP webp;
        webp.Animation = true;
        return makeAnimation(webp, "animation");
    }();
    return path;
}

// The mean difference per colour channel between a shown picture and the frame it was made of.
double meanDifference(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& source) {
    int64_t sum = 0, channels = 0;
    for (size_t i = 0; i < shown.size(); i += 4)
        for (size_t c = 0; c < 3; ++c, ++channels)
            sum += std::abs(int(shown[i + c]) - int(source[i + c]));
    return channels ? double(sum) / double(channels) : 255.0;
}

// Opening the animation and showing each of its frames in order, as playback does: into the
// premultiplied target that the canvas hands the animated readers.
void playAnimation(benchmark::State& state, const QString& file) {
    std::vector<uint8_t> picture(size_t(AnimationWidth) * AnimationHeight * 4);
    const TFrameTarget target{picture.data(), AnimationWidth * 4, AnimationWidth, AnimationHeight};
    for (auto _ : state) {
        TVideoReaderEx reader(file);
        if (file.isEmpty() || !reader.IsValid()) {
            state.SkipWithError("the animation could not be made or read");
            return;
        }
        for (int k = 0; k < AnimationFrames; ++k)
            reader.GetFrame((k * 1000 + 500) / AnimationFramePS, target);
        benchmark::DoNotOptimize(picture.data());
    }
    // The last frame shown is the last frame made, within the formats' losses (a palette, lossy
    // VP8): a reader that decoded nothing leaves black, about 100 levels off this content.
    const double difference = meanDifference(
        picture, DesktopContent(AnimationWidth, AnimationHeight).frame(AnimationFrames - 1));
    if (difference > 12)
        state.SkipWithError("the frames shown are not the frames made");
    state.counters["difference"] = difference;
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * AnimationFrames,
                                                    benchmark::Counter::kIsRate);
}

void OpenAndPlayGif720p(benchmark::State& state) {
    playAnimation(state, gifAnimation());
}
BENCHMARK(OpenAndPlayGif720p)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenAndPlayWebP720p(benchmark::State& state) {
    playAnimation(state, webPAnimation());
}
BENCHMARK(OpenAndPlayWebP720p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The changes of an animation's frames: the desktop scrolls its text and a window is dragged
// across it (half the picture changes), or only a pointer moves over the still desktop.
enum class Motion { Desktop, Pointer };

// Frame `index` of the motion: a pointer is a dark square with a light edge, 40 pixels a side,
// that moves a few pixels a frame along a path over the whole picture.
std::vector<uint8_t> motionFrame(const DesktopContent& content, Motion motion, int index) {
    if (motion == Motion::Desktop)
        return content.frame(index);
    std::vector<uint8_t> frame = content.frame(0);
    constexpr int Side = 40;
    const int x = (index * 9) % (AnimationWidth - Side);
    const int y = (index * 5) % (AnimationHeight - Side);
    for (int row = 0; row < Side; ++row)
        for (int column = 0; column < Side; ++column) {
            const bool edge = row < 2 || column < 2 || row >= Side - 2 || column >= Side - 2;
            const uint32_t colour = edge ? 0xFFF0F0F0u : 0xFF202028u;
            std::memcpy(&frame[(size_t(y + row) * AnimationWidth + size_t(x + column)) * 4],
                        &colour, 4);
        }
    return frame;
}

// A see-through band over the top quarter of a frame: alpha 0x80 there, in straight alpha as
// libwebp's encoder takes it, or premultiplied as a reader gives it.
void seeThroughBand(std::vector<uint8_t>& frame, bool premultiplied) {
    for (size_t i = 0; i < frame.size() / 4; i += 4) {
        if (premultiplied)
            for (size_t c = 0; c < 3; ++c)
                frame[i + c] = uint8_t(frame[i + c] * 0x80 / 255);
        frame[i + 3] = 0x80;
    }
}

// The frames with alpha, written by libwebp's animation encoder (lossy, with an alpha chunk; each
// frame the rectangle that changed, blended over the one before or not, as it finds smaller).
// Empty when it could not be made.
QString makeSeeThroughAnimation(const QString& name, int frames, const FrameSource& frameAt) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        return {};
    config.quality = 80;
    config.method = 2;
    const std::unique_ptr<WebPAnimEncoder, void (*)(WebPAnimEncoder*)> encoder(
        WebPAnimEncoderNew(AnimationWidth, AnimationHeight, &options), WebPAnimEncoderDelete);
    bool added = encoder != nullptr;
    for (int k = 0; added && k < frames; ++k) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = AnimationWidth;
        picture.height = AnimationHeight;
        std::vector<uint8_t> pixels = frameAt(k);
        seeThroughBand(pixels, false);
        added = WebPPictureImportBGRA(&picture, pixels.data(), AnimationWidth * 4) &&
                WebPAnimEncoderAdd(encoder.get(), &picture, k * 1000 / AnimationFramePS, &config);
        WebPPictureFree(&picture);
    }
    WebPData data;
    WebPDataInit(&data);
    added = added &&
            WebPAnimEncoderAdd(encoder.get(), nullptr, frames * 1000 / AnimationFramePS, nullptr) &&
            WebPAnimEncoderAssemble(encoder.get(), &data);
    const QString path = folder().filePath(name);
    QFile file(path);
    added = added && file.open(QIODevice::WriteOnly) &&
            file.write(reinterpret_cast<const char*>(data.bytes), qint64(data.size)) ==
                qint64(data.size);
    WebPDataClear(&data);
    return added ? path : QString();
}

struct WebPKind {
    int frames;
    bool seeThrough;
    Motion motion;
    auto operator<=>(const WebPKind&) const = default;
};

// The 720p WebP of this kind, made once: opaque by the program's encoder, with alpha by
// libwebp's.
const QString& webPOf(const WebPKind& kind) {
    static std::map<WebPKind, QString> made;
    if (!made.count(kind)) {
        const DesktopContent content(AnimationWidth, AnimationHeight);
        const FrameSource frameAt = [&](int k) { return motionFrame(content, kind.motion, k); };
        // The program's encoder gives its file the extension.
        const QString name =
            QStringLiteral("%1-%2-%3").arg(kind.frames).arg(kind.seeThrough).arg(int(kind.motion));
        if (kind.seeThrough) {
            made[kind] = makeSeeThroughAnimation(name + ".webp", kind.frames, frameAt);
        } else {
            TMFEncoderWEBP webp;
            webp.Animation = true;
            made[kind] = makeAnimation(webp, name, kind.frames, frameAt);
        }
    }
    return made[kind];
}

// Our reader opens the file and shows each frame of `frameMs` in order into the premultiplied
// target a player hands it.
bool playWithReader(const QString& file, int frames, int frameMs, Played& played) {
    std::vector<uint8_t>& picture = played.Last;
    picture.assign(size_t(AnimationWidth) * AnimationHeight * 4, 0);
    played.Hashes.clear();
    const TFrameTarget target{picture.data(), AnimationWidth * 4, AnimationWidth, AnimationHeight};
    TVideoReaderEx reader(file);
    if (!reader.IsValid() || reader.GetDurationMs() != frames * frameMs)
        return false;
    for (int k = 0; k < frames; ++k) {
        reader.GetFrame(k * frameMs + frameMs / 2, target);
        played.Check(k, frames, picture.data(), picture.size());
    }
    benchmark::DoNotOptimize(picture.data());
    return true;
}

// Opens and plays `file`, `frames` frames of `frameMs` each, with our reader beside libwebp's
// animation decoder, alternately: both must show the same checked frames, byte for byte. Our
// last picture, or empty (with the reason on `state`) when they differ or a run failed.
std::vector<uint8_t> playBesideLibwebp(benchmark::State& state, const QString& file, int frames,
                                       int frameMs) {
    Played ours, theirs;
    if (!CompareAlternately(
            state,
            {{"tavrin",
              [&](Measure& m) {
                  return TimeInProcess([&] { return playWithReader(file, frames, frameMs, ours); },
                                       m);
              }},
             {"libwebp",
              [&](Measure& m) {
                  return TimeInProcess([&] { return PlayWithLibwebp(file, frames, theirs); }, m);
              }}},
            BenchRuns(5), {double(frames), "frames/s"}))
        return {};
    if (ours.Hashes != theirs.Hashes || ours.Last != theirs.Last) {
        state.SkipWithError("our frames are not libwebp's");
        return {};
    }
    return ours.Last;
}

// Opening and playing a 720p WebP of change frames, our reader beside libwebp's animation
// decoder, alternately. Arguments: the frames; whether they have alpha; whether the desktop
// scrolls and a window is dragged (half the picture changes a frame) or a pointer moves (a
// rectangle of some 50 pixels a side changes). Both must show the same frames, byte for byte,
// and the last must be the last frame made.
void OpenAndPlayWebPBesideLibwebp(benchmark::State& state) {
    const WebPKind kind{int(state.range(0)), state.range(1) != 0,
                        state.range(2) != 0 ? Motion::Desktop : Motion::Pointer};
    const QString& file = webPOf(kind);
    if (file.isEmpty()) {
        state.SkipWithError("the animation could not be made");
        return;
    }
    const std::vector<uint8_t> ours =
        playBesideLibwebp(state, file, kind.frames, 1000 / AnimationFramePS);
    if (ours.empty())
        return;
    // Within the lossy formats' losses.
    std::vector<uint8_t> made =
        motionFrame(DesktopContent(AnimationWidth, AnimationHeight), kind.motion, kind.frames - 1);
    if (kind.seeThrough)
        seeThroughBand(made, true);
    const double difference = meanDifference(ours, made);
    if (difference > 12)
        state.SkipWithError("the frames shown are not the frames made");
    state.counters["difference"] = difference;
}
BENCHMARK(OpenAndPlayWebPBesideLibwebp)
    ->ArgsProduct({{60, 600}, {0, 1}, {0, 1}})
    ->ArgNames({"frames", "alpha", "desktop"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Opening and playing an ffmpeg-made 720p WebP, our reader beside libwebp's animation decoder,
// alternately. Arguments: the frames; whether they have alpha. Each frame after the first is a
// rectangle with alpha, blended over the one before (opaque) or replacing it (with alpha).
void OpenAndPlayFfmpegWebPBesideLibwebp(benchmark::State& state) {
    const int frames = int(state.range(0));
    const QString file = FfmpegWebP(folder().path(), frames, state.range(1) != 0);
    if (file.isEmpty()) {
        state.SkipWithError("ffmpeg is not installed or could not make the animation");
        return;
    }
    playBesideLibwebp(state, file, frames, 1000 / FfmpegFramePS);
}
BENCHMARK(OpenAndPlayFfmpegWebPBesideLibwebp)->Apply(OverFfmpegWebPs);

} // namespace

int main(int argc, char** argv) {
    platform::system::keepFreedMemory(); // as the program does
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
