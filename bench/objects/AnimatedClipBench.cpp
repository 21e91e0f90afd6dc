// Opening and playing an ffmpeg-made 720p animated WebP (60 and 600 frames, opaque and with
// alpha) the way the editor does, beside libwebp's animation decoder playing the same file,
// the two alternated TAVRIN_BENCH_RUNS times (5 by default) and compared by their medians of
// the process's CPU time (every thread: the clip's survey thread too) and wall time. Ours: the
// video clip imports the file (a copy into the project's folder), opens its reader with the
// first frame shown and starts its survey thread, then the scene, playing, asks it for each
// frame in order, as the thread that paints does (within that thread's bound); the run ends
// once the clip went through every frame of its survey, and closes it. Both sides must show the
// same frames byte for byte at four points of the play, the last frame among them.
#include "bench/objects/KindsScene.h"
#include "bench/support/Alternation.h"
#include "bench/support/WebPPeer.h"
#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "media/UVideoReader.h"
#include "media/UVideoReaderAnimated.h"
#include "objects/kinds/URVideo.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The editor's services while the scene plays; the repaints the clip's thread asks for come as
// events of the application.
struct PlayingEditor : TREditorServices {
    PlayingEditor() { InstallEditorServices(this); }
    ~PlayingEditor() override { InstallEditorServices(nullptr); }
    TRProject* ActiveProject() const override { return nullptr; }
    void RepaintScene() override {}
    bool Playing() const override { return true; }
};

// Waits until the clip shows the frame of `time` whole: a fetch the thread that paints left
// short is finished by the clip's thread, which then asks for a repaint, and the repaint fetches
// it again.
void showWhole(TRVideo& clip, TVideoReaderAnimated& reader, std::int32_t time,
               std::vector<uint8_t>& scratch) {
    const TFrameTarget probe{scratch.data(), FfmpegWebPWidth * 4, FfmpegWebPWidth,
                             FfmpegWebPHeight};
    // Asking with no work draws nothing: true when the reader holds the frame.
    while (!reader.GetFrameWithin(time, probe, 0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    clip.UpdateMediaFrame();
}

// The editor's clip opens `file` and plays its `frames` frames in order.
bool playClip(const QString& file, int frames, Played& played) {
    constexpr int FrameMs = 1000 / FfmpegFramePS;
    const size_t bytes = size_t(FfmpegWebPWidth) * FfmpegWebPHeight * 4;
    played.Hashes.clear();
    std::vector<uint8_t> scratch(bytes);
    const PlayingEditor editor;
    TRProject project;
    project.TempFolder = folder().filePath("project") + QLatin1Char('/');
    if (!QDir().mkpath(project.TempFolder))
        return false;
    bool shown = false;
    {
        TRVideo clip(&project, otVideo);
        std::int32_t width = 0, height = 0;
        if (!clip.LoadMedia(file, width, height, QString()))
            return false;
        auto* reader = dynamic_cast<TVideoReaderAnimated*>(clip.Reader()->Reader());
        const QImage& pixels = clip.MediaBitmap()->image();
        if (!reader || size_t(pixels.sizeInBytes()) != bytes)
            return false;
        for (int k = 0; k < frames; ++k) {
            const std::int32_t time = k * FrameMs + FrameMs / 2;
            clip.SetTimePosition(time);
            clip.UpdateMediaFrame();
            if (Played::IsChecked(k, frames)) {
                showWhole(clip, *reader, time, scratch);
                played.Check(k, frames, pixels.constBits(), bytes);
            }
        }
        while (!reader->Surveyed())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        played.Last.assign(pixels.constBits(), pixels.constBits() + bytes);
        shown = true;
    }
    // The copy the import made is not the play's: it goes untimed by the next run's.
    return shown && QDir(project.TempFolder).removeRecursively();
}

// Arguments: the frames; whether they have alpha.
void OpenAndPlayFfmpegWebPClipBesideLibwebp(benchmark::State& state) {
    static const kindsbench::KindsRegistered registered;
    const int frames = int(state.range(0));
    const QString file = FfmpegWebP(folder().path(), frames, state.range(1) != 0);
    if (file.isEmpty()) {
        state.SkipWithError("ffmpeg is not installed or could not make the animation");
        return;
    }
    Played ours, theirs;
    if (!CompareAlternately(
            state,
            {{"tavrin",
              [&](Measure& m) {
                  return TimeInProcess([&] { return playClip(file, frames, ours); }, m);
              }},
             {"libwebp",
              [&](Measure& m) {
                  return TimeInProcess([&] { return PlayWithLibwebp(file, frames, theirs); }, m);
              }}},
            BenchRuns(5), {double(frames), "frames/s"}))
        return;
    if (ours.Hashes != theirs.Hashes || ours.Last != theirs.Last)
        state.SkipWithError("our frames are not libwebp's");
}
BENCHMARK(OpenAndPlayFfmpegWebPClipBesideLibwebp)->Apply(OverFfmpegWebPs);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
