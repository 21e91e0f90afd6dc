// The editor playing a 1920 x 1080 project through its real clock, canvas and timeline in a
// shown window (needs DISPLAY and a sound server): a full-frame video with sound under a
// picture and ten shapes and texts, played from 0 for a few seconds of wall time. Reported per
// run:
// - fps: the canvas's paints of a new playhead position per second (not the clock's ticks), from
//   the first position after the start to the last painted, and of_goal, that rate over the 30
//   fps the clock publishes;
// - start_ms: from Play to the paint of that first position after the start: the start's own
//   paint, then one frame, which the clock waits for before it moves;
// - skipped: frames of the 30 fps grid from 0 to the playhead reached that were never painted;
//   skipped_in_transitions: those of them before the objects' transitions in end;
//   skipped_after_first: those after the first position painted after the start;
// - start_paint_ms, transition_paint_ms, steady_paint_ms: the median wall time of the paint of
//   the start position, of the paints during the objects' transitions in (after the start) and
//   of those from the playhead's first second on; each with the process's CPU time during it
//   (_cpu_ms: every thread, the video's decoder and the painting helpers as well): what a frame
//   costs where frames are skipped, against the 33 ms a frame may take; with each, the slowest
//   paint (_max_ms) and the paints over those 33 ms (_over_budget), summed over the runs;
// - timeline_paint_ms (with _cpu_ms, _max_ms, _over_budget): the timeline's paints during the
//   run, which follow the playhead on the same thread as the canvas's;
// - faults_per_s: the page faults of the process (pages the system handed it at their first
//   touch, each one zeroed) per second of the run;
// - steady_fps: the same rate from the playhead's first second on. Every object starts with its
//   transition in, whose blur and scale change each frame, so every object's shadow and blur
//   are computed afresh for each frame of the transitions; after them they are kept and only
//   the video's picture changes;
// - drift_ms / drift_max_ms: the video's sound (the time its player has played, from the
//   playhead where it started) minus the playhead the clock published at the moment the player
//   measured it, mean and largest size, sampled at every position the player reports; positive
//   means the sound is ahead. The clock publishes the start of the frame after the one it
//   stands in, so its playhead leads its own time by 17 to 50 ms (33 on average), and its time
//   starts a frame after the sound, which so keeps with the playhead; sound_vs_clock_ms is the
//   sound against the clock's own time (33 in step), sound_vs_wall_ms against the wall time
//   since Play; sound_vs_wall_spread_ms is how far the sound's pace strays from the wall clock
//   once it surely runs: the largest distance of that difference, from 600 ms of sound on, from
//   its median in the same run (one frame, 33 ms, is the most a viewer does not notice).
// - shown_drift_ms / shown_drift_max_ms: the sound against the picture on the screen when the
//   player measured it: the frame of the last paint finished by then, whose middle is the mark
//   (a frame stands for 33 ms of media, so a sound within the frame it shows is at most 17 ms
//   off). This is what the viewer hears against what they see: the published playhead leads the
//   clock, and the picture of a position is shown only once painted.
// The tests' null sink renders two seconds ahead while nothing plays and takes a new stream
// only after that, where a real device starts it at once; a quiet stream held open for the run
// keeps the sink in short blocks, so that the first run does not measure the sink.
// The same run without the video's frames and sound (picture, shapes and texts only) is the
// peer, so that the video's share of the frame budget shows in the same run.
#include "bench/editor/EditorBenchMain.h"
#include "bench/support/Alternation.h"
#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/URUtils.h"
#include "editor/UTimelinePlayer.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URScene.h"
#include "media/UAudioPlayer.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropText.h"
#include "objects/kinds/URVideo.h"
#include "platform/audio/Connection.h"
#include "platform/audio/Stream.h"
#include "platform/system/Clock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

constexpr int Width = 1920, Height = 1080;
constexpr int MediaSeconds = 8;
constexpr int PlayMs = 4000;
constexpr double GridMs = 1000.0 / 30;
// Past the objects' transitions in.
constexpr std::int32_t SteadyFromMs = 1000;

// The bench's own media: an H.264 video with an AAC tone, and a picture.
struct Media {
    QTemporaryDir Dir;
    QString Video = Dir.filePath("clip.mp4");
    QString Picture = Dir.filePath("picture.png");
    bool Made = false;

    Media() {
        QImage picture(800, 600, QImage::Format_ARGB32);
        picture.fill(QColor(30, 140, 220, 200));
        QPainter(&picture).fillRect(100, 100, 600, 400, QColor(240, 200, 40));
        const QString second = QString::number(MediaSeconds);
        // The encoder works on a fixed number of threads: how it splits its work between them
        // changes the bytes it writes, and the clip's pictures would differ with the cores.
        const QStringList args = {
            "-v",
            "error",
            "-y",
            "-f",
            "lavfi",
            "-i",
            QString("testsrc2=size=%1x%2:rate=30:duration=%3").arg(Width).arg(Height).arg(second),
            "-f",
            "lavfi",
            "-i",
            "sine=frequency=440:sample_rate=48000:duration=" + second,
            "-c:v",
            "libx264",
            "-preset",
            "veryfast",
            "-threads",
            "4",
            "-pix_fmt",
            "yuv420p",
            "-c:a",
            "aac",
            "-shortest",
            Video};
        Made = picture.save(Picture) && QProcess::execute("ffmpeg", args) == 0;
    }
};

Media& SharedMedia() {
    static Media media;
    return media;
}

void AddShapesAndTexts(TRProject& project) {
    for (int i = 0; i < 10; ++i) {
        TRObject* object =
            project.AddObject(CreateObjectOfType(&project, i % 2 ? otText : otShape));
        object->SetTimeEnd(MediaSeconds * 1000);
        auto* p = object->Get<TRPropPlacement>(ptPlacement, true);
        p->FPosition = QPointF(-760 + (i % 5) * 380, -300 + (i / 5) * 500);
        p->FSize = QSizeF(300, 160);
        if (auto* text = object->Get<TRPropText>(ptText, true))
            text->FText = QStringLiteral("Title %1").arg(i);
    }
}

// The bench's project: the video when asked for, the picture, and the shapes and texts over
// them. Returns the video.
TRVideo* FillProject(TRProject& project, const Media& media, bool withVideo) {
    project.SetProjectSize(Width, Height);
    std::int32_t w = 0, h = 0;
    TRVideo* video =
        withVideo ? dynamic_cast<TRVideo*>(project.AddMedia(otVideo, media.Video, w, h)) : nullptr;
    project.AddMedia(otImage, media.Picture, w, h);
    AddShapesAndTexts(project);
    project.SetTimeEnd(MediaSeconds * 1000);
    return video;
}

// Holds a paused stream with a short latency on the default device for the bench's life and
// waits once for the null sink to leave the two-second block it renders while idle.
void KeepSinkInShortBlocks() {
    static const auto stream = [] {
        std::unique_ptr<platform::audio::PlaybackStream> quiet;
        try {
            quiet = std::make_unique<platform::audio::PlaybackStream>(
                platform::audio::defaultPlaybackFormat(), std::string(), 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        } catch (const platform::audio::AudioError&) {
        }
        return quiet;
    }();
}

// The editor's clock on the shared monotonic clock, remembering when a run's stopwatch started
// (the run's first reading of the time).
class StopwatchClock : public TTimelineClock {
public:
    double Now() override {
        const double now = SharedTimelineClock().Now();
        double unset = -1;
        Start.compare_exchange_strong(unset, now);
        return now;
    }
    void WaitUntil(double time, std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                   const std::function<bool()>& stopped) override {
        SharedTimelineClock().WaitUntil(time, lock, wake, stopped);
    }
    // The clock's own time at `time` of a run from 0 at normal speed: it starts one frame (33
    // ms) after its first reading, when the UI thread took the start and started the sound.
    double ClockTime(double time) const { return std::floor(time - Start.load() - 33); }
    // The playhead it publishes then at 30 fps: the start of the frame after the one it is in.
    double PlayHeadAt(double time) const {
        return std::nearbyint((std::nearbyint(ClockTime(time) / GridMs) + 1) * GridMs);
    }
    std::atomic<double> Start{-1};
};

// A mean and the largest size.
struct Spread {
    double Sum = 0, Max = 0;
    void Add(double value) {
        Sum += value;
        Max = std::max(Max, std::abs(value));
    }
    void Add(const Spread& other) {
        Sum += other.Sum;
        Max = std::max(Max, other.Max);
    }
};

// Pictures shown one after another, and the time from the first to the last.
struct Rate {
    int Frames = 0;
    double Ms = 0;
    void Add(const Rate& other) {
        Frames += other.Frames;
        Ms += other.Ms;
    }
    double PerSecond() const { return Ms > 0 ? 1000.0 * Frames / Ms : 0; }
};

// The milliseconds of CPU time this process's threads used so far.
double ProcessCpuMs() {
    return CpuSeconds(RUSAGE_SELF) * 1000;
}

// The page faults this process took so far: pages the system handed it at their first touch,
// each one zeroed.
double ProcessPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

// The sound's pace is compared from here on: by then the sink surely plays the new stream.
constexpr double PaceFromMs = 600;

// When the last of the objects' transitions in ends, in project time.
std::int32_t TransitionsEnd(TRProject& project) {
    std::int32_t end = 0;
    for (const auto& object : project.Objects())
        if (object->TrIn()->Checked())
            end = std::max(end, object->TimeStart() + object->TrIn()->FDuration);
    return end;
}

// The wall and CPU milliseconds of paints.
struct PaintCosts {
    std::vector<double> Wall, Cpu;
    void Add(double wall, double cpu) {
        Wall.push_back(wall);
        Cpu.push_back(cpu);
    }
    void Add(const PaintCosts& other) {
        Wall.insert(Wall.end(), other.Wall.begin(), other.Wall.end());
        Cpu.insert(Cpu.end(), other.Cpu.begin(), other.Cpu.end());
    }
    // "<name>_ms" and "<name>_cpu_ms", the medians; "<name>_max_ms", the slowest paint; and
    // "<name>_over_budget", the paints that took longer than a frame lasts.
    void Report(benchmark::State& state, const std::string& name) const {
        state.counters[name + "_ms"] = Median(Wall);
        state.counters[name + "_cpu_ms"] = Median(Cpu);
        state.counters[name + "_max_ms"] =
            Wall.empty() ? 0 : *std::max_element(Wall.begin(), Wall.end());
        state.counters[name + "_over_budget"] =
            double(std::count_if(Wall.begin(), Wall.end(), [](double ms) { return ms > GridMs; }));
    }
};

// What one run saw.
struct Tally {
    std::set<std::int32_t> Painted;
    std::int32_t LastPainted = -1;
    int Skipped = 0;
    Spread Drift, Shown, VsClock, VsWall;
    int DriftSamples = 0, ShownSamples = 0;
    // When each paint of a new project time finished (monotonic ms), and that time.
    std::map<double, std::int32_t> PaintEnds;
    // What the paints of the start, of the transitions in and of the steady frames cost.
    std::int32_t TransitionsEnd = 0;
    PaintCosts Start, Transitions, Steady, Timeline;

    void AddPaint(std::int32_t position, double wall, double cpu) {
        if (position == 0)
            Start.Add(wall, cpu);
        else if (position < TransitionsEnd)
            Transitions.Add(wall, cpu);
        else if (position >= SteadyFromMs)
            Steady.Add(wall, cpu);
    }

    // The project time of the picture on the screen at `time`, or nothing before the first.
    std::optional<std::int32_t> ShownAt(double time) const {
        auto after = PaintEnds.upper_bound(time);
        if (after == PaintEnds.begin())
            return std::nullopt;
        return std::prev(after)->second;
    }

    // The paints that followed the first paint of a position at or after `from`, up to the last.
    Rate RateFrom(std::int32_t from) const {
        const auto first = std::find_if(PaintEnds.begin(), PaintEnds.end(),
                                        [from](const auto& paint) { return paint.second >= from; });
        if (first == PaintEnds.end())
            return {};
        return {int(std::distance(first, PaintEnds.end())) - 1,
                PaintEnds.rbegin()->first - first->first};
    }
};

// A paint event that `filter` took from `watched`, sent on to it past the filter: when it
// ended (monotonic ms), and the wall and CPU milliseconds it took.
struct TimedPaint {
    double End, Wall, Cpu;
};
TimedPaint SendPast(QObject* filter, QObject* watched, QEvent* event) {
    watched->removeEventFilter(filter);
    const double start = platform::system::monotonicMilliseconds();
    const double cpu = ProcessCpuMs();
    QCoreApplication::sendEvent(watched, event);
    watched->installEventFilter(filter);
    const double end = platform::system::monotonicMilliseconds();
    return {end, end - start, ProcessCpuMs() - cpu};
}

// Counts the canvas's paints of a new project time, and stamps when each one finished: it runs
// the paint itself, then keeps the event from the canvas.
class PaintCounter : public QObject {
public:
    PaintCounter(TRProject& project, Tally& tally) : FProject(project), FTally(tally) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && FProject.TimePosition() != FTally.LastPainted) {
            const TimedPaint paint = SendPast(this, watched, event);
            FTally.AddPaint(FProject.TimePosition(), paint.Wall, paint.Cpu);
            FTally.PaintEnds.emplace(paint.End, FProject.TimePosition());
            FTally.LastPainted = FProject.TimePosition();
            FTally.Painted.insert(FTally.LastPainted);
            return true;
        }
        return false;
    }

private:
    TRProject& FProject;
    Tally& FTally;
};

// Times every paint of a widget.
class PaintTimer : public QObject {
public:
    explicit PaintTimer(PaintCosts& costs) : FCosts(costs) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        const TimedPaint paint = SendPast(this, watched, event);
        FCosts.Add(paint.Wall, paint.Cpu);
        return true;
    }

private:
    PaintCosts& FCosts;
};

// Arguments: 1 with the video (frames and sound), 0 without.
void BM_Playback(benchmark::State& state) {
    const bool withVideo = state.range(0) != 0;
    Media& media = SharedMedia();
    if (!media.Made) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    if (withVideo)
        KeepSinkInShortBlocks();
    Tally total;
    int skippedInTransitions = 0, skippedAfterFirst = 0;
    Rate moving, steady;
    double playFaults = 0;
    double startMs = 0;
    double paceSpread = 0;
    StopwatchClock clock;
    for (auto _ : state) {
        auto owned = std::make_unique<TRProject>();
        TRProject& project = *owned;
        TRVideo* video = FillProject(project, media, withVideo);
        if (withVideo && (!video || !video->AudioTrack().Player())) {
            state.SkipWithError("the clip did not open with sound");
            return;
        }
        TEditor editor;
        editor.Player = std::make_unique<TTimelinePlayer>(
            [&editor](std::int32_t v) { editor.PlayerProcedure(v); },
            [&editor](std::int32_t v) { editor.PlayerEndPlay(v); }, clock);
        clock.Start = -1;
        editor.resize(Width, Height);
        editor.show();
        editor.ClickProject(editor.AddProject(std::move(owned)));
        editor.SetPlayHead(0);
        QApplication::processEvents();

        Tally tally;
        tally.TransitionsEnd = TransitionsEnd(project);
        PaintCounter counter(project, tally);
        editor.Scene->installEventFilter(&counter);
        PaintTimer timelinePaints(tally.Timeline);
        editor.Timeline.installEventFilter(&timelinePaints);
        QElapsedTimer wall;
        std::vector<double> pace; // the sound less the wall time, from 600 ms of sound on
        if (video)
            video->AudioTrack().Player()->OnPosition = [&](TAudioPlayer* player, int64_t played) {
                const auto measured = double(player->PositionTime());
                const double waited = platform::system::monotonicMilliseconds() - measured;
                tally.Drift.Add(double(played) - clock.PlayHeadAt(measured));
                tally.VsClock.Add(double(played) - clock.ClockTime(measured));
                tally.VsWall.Add(double(played) - (double(wall.elapsed()) - waited));
                if (played >= PaceFromMs)
                    pace.push_back(double(played) - (double(wall.elapsed()) - waited));
                ++tally.DriftSamples;
                if (const auto shown = tally.ShownAt(measured)) {
                    tally.Shown.Add(double(played) - (*shown + GridMs / 2));
                    ++tally.ShownSamples;
                }
            };
        const double faults = ProcessPageFaults();
        wall.start();
        const double pressed = platform::system::monotonicMilliseconds();
        editor.Play();
        QEventLoop loop;
        QTimer::singleShot(PlayMs, &loop, &QEventLoop::quit);
        loop.exec();
        const std::int32_t reached = editor.GetPlayHead();
        playFaults += ProcessPageFaults() - faults;
        editor.Stop();
        editor.Scene->removeEventFilter(&counter);
        editor.Timeline.removeEventFilter(&timelinePaints);
        moving.Add(tally.RateFrom(1));
        steady.Add(tally.RateFrom(SteadyFromMs));
        if (const auto first = std::find_if(tally.PaintEnds.begin(), tally.PaintEnds.end(),
                                            [](const auto& paint) { return paint.second > 0; });
            first != tally.PaintEnds.end())
            startMs += first->first - pressed;
        if (video)
            video->AudioTrack().Player()->OnPosition = nullptr;
        if (!pace.empty()) {
            const double usual = Median(pace);
            for (const double offset : pace)
                paceSpread = std::max(paceSpread, std::abs(offset - usual));
        }

        total.Skipped += int(std::lround(reached / GridMs)) + 1 - int(tally.Painted.size());
        if (const auto first = tally.Painted.upper_bound(0); first != tally.Painted.end())
            skippedAfterFirst += int(std::lround((reached - *first) / GridMs)) + 1 -
                                 int(std::distance(first, tally.Painted.end()));
        const int dueInTransitions = int(std::ceil(tally.TransitionsEnd / GridMs));
        skippedInTransitions +=
            dueInTransitions - int(std::distance(tally.Painted.begin(),
                                                 tally.Painted.lower_bound(tally.TransitionsEnd)));
        total.Start.Add(tally.Start);
        total.Transitions.Add(tally.Transitions);
        total.Steady.Add(tally.Steady);
        total.Timeline.Add(tally.Timeline);
        total.Drift.Add(tally.Drift);
        total.Shown.Add(tally.Shown);
        total.VsClock.Add(tally.VsClock);
        total.VsWall.Add(tally.VsWall);
        total.DriftSamples += tally.DriftSamples;
        total.ShownSamples += tally.ShownSamples;
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["fps"] = moving.PerSecond();
    state.counters["of_goal"] = moving.PerSecond() / 30;
    state.counters["start_ms"] = startMs / double(state.iterations());
    state.counters["steady_fps"] = steady.PerSecond();
    state.counters["skipped"] = double(total.Skipped) / double(state.iterations());
    state.counters["skipped_in_transitions"] =
        double(skippedInTransitions) / double(state.iterations());
    state.counters["skipped_after_first"] = double(skippedAfterFirst) / double(state.iterations());
    state.counters["faults_per_s"] = playFaults * 1000 / PlayMs / double(state.iterations());
    total.Start.Report(state, "start_paint");
    total.Transitions.Report(state, "transition_paint");
    total.Steady.Report(state, "steady_paint");
    total.Timeline.Report(state, "timeline_paint");
    if (total.DriftSamples > 0) {
        const double n = total.DriftSamples;
        state.counters["drift_ms"] = total.Drift.Sum / n;
        state.counters["drift_max_ms"] = total.Drift.Max;
        if (total.ShownSamples > 0) {
            state.counters["shown_drift_ms"] = total.Shown.Sum / total.ShownSamples;
            state.counters["shown_drift_max_ms"] = total.Shown.Max;
        }
        state.counters["sound_vs_clock_ms"] = total.VsClock.Sum / n;
        state.counters["sound_vs_wall_ms"] = total.VsWall.Sum / n;
        state.counters["sound_vs_wall_spread_ms"] = paceSpread;
    }
}

// The editor's services saying that the timeline plays, so that the canvas paints what playback
// shows (the objects' transitions).
class PlayingServices : public TREditorServices {
public:
    PlayingServices() { InstallEditorServices(this); }
    ~PlayingServices() override { InstallEditorServices(nullptr); }
    TRProject* ActiveProject() const override { return nullptr; }
    void RepaintScene() override {}
    bool Playing() const override { return true; }
};

// With TAVRIN_BENCH_FRAMES naming a folder, the frames BM_FramePaint paints are written down
// there, one file per benchmark: each frame's project time and a digest of its bytes, in the
// order painted, and the first frames as pictures. Two builds that paint the same bytes write
// the same files, which is how a change to the paint is checked against the code before it.
class FrameLog {
public:
    explicit FrameLog(const benchmark::State& state) {
        const QString folder = qEnvironmentVariable("TAVRIN_BENCH_FRAMES");
        if (folder.isEmpty())
            return;
        FName = QDir(folder).filePath(QStringLiteral("frames-%1-%2-%3")
                                          .arg(state.range(0))
                                          .arg(state.range(1))
                                          .arg(state.range(2)));
        FDigests.setFileName(FName + ".txt");
        FDigests.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }
    void Add(std::int32_t time, const QImage& frame) {
        if (!FDigests.isOpen())
            return;
        const QByteArray bytes(reinterpret_cast<const char*>(frame.constBits()),
                               frame.sizeInBytes());
        FDigests.write(QByteArray::number(time) + ' ' +
                       QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\n');
        if (FPictures++ < kPictures)
            frame.save(QStringLiteral("%1-%2.png").arg(FName).arg(FPictures));
    }

private:
    static constexpr int kPictures = 3;
    QString FName;
    QFile FDigests;
    int FPictures = 0;
};

// One paint of the canvas per new frame of the same project outside the window, in frames per
// second, with the process's CPU time (cpu_ms: every thread, the painting helpers and the video's
// decoder as well) and page faults per frame: the budget behind the played rate. Arguments: the
// zoom in percent (100 as in the window, whose canvas cannot fit the frame at half size); 0 to turn
// every shadow off, showing their share; and 1 for the frames of the objects' transitions in (the
// first half second, painted as while playing: every object's blur and shadow change from frame to
// frame), 0 for the frames after them.
void BM_FramePaint(benchmark::State& state) {
    Media& media = SharedMedia();
    TRProject project;
    if (!media.Made || !FillProject(project, media, true)) {
        state.SkipWithError("the clip did not open");
        return;
    }
    if (state.range(1) == 0)
        for (const auto& object : project.Objects())
            if (TRPropBase* shadow = object->GetProperty(ptShadow))
                shadow->SetChecked(false);
    const bool transitions = state.range(2) != 0;
    std::optional<PlayingServices> playing;
    if (transitions)
        playing.emplace();
    const std::int32_t from = transitions ? 0 : SteadyFromMs;
    const std::int32_t span = transitions ? SteadyFromMs / 2 : MediaSeconds * 1000 - 100 - from;
    const float scale = float(state.range(0)) / 100;
    project.InterfaceOptions.DesignScale = scale;
    TRScene canvas(nullptr);
    canvas.resize(int(Width * scale), int(Height * scale));
    canvas.SetProject(&project);
    QImage frame(canvas.size(), QImage::Format_RGB32);
    FrameLog log(state);
    canvas.render(&frame); // the first paint makes the bitmaps and the objects' caches
    log.Add(project.TimePosition(), frame);
    std::int32_t step = 0;
    const double cpu = ProcessCpuMs(), faults = ProcessPageFaults();
    for (auto _ : state) {
        step = (step + 33) % span;
        project.SetTimePosition(from + step);
        canvas.render(&frame);
        log.Add(project.TimePosition(), frame);
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = (ProcessCpuMs() - cpu) / double(state.iterations());
    state.counters["faults"] = (ProcessPageFaults() - faults) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_FramePaint)
    ->Args({100, 1, 0})
    ->Args({100, 0, 0})
    ->Args({50, 1, 0})
    ->Args({50, 0, 0})
    ->Args({100, 1, 1})
    ->Args({100, 0, 1})
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Playback)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The projects' temporary folders, and the copies of the media in them, go with the run.
    QTemporaryDir temp;
    TempRoot = temp.filePath("Temp/");
    QDir().mkpath(TempRoot);
    // So are the default folders the editor's start page lists, as the program sets them up.
    DefaultVideosFolder = temp.filePath("Videos/");
    DefaultImagesFolder = temp.filePath("Images/");
    DefaultRecordingsFolder = temp.filePath("Recordings/");
    return RunEditorBenchmarks(argc, argv);
}
