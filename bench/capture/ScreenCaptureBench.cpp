// Screen recording of a 1920 × 1080 screen that changes every frame at 60 fps into a
// screen-video file, on an X server of its own: CPU time per frame of the recorder together
// with the X server's, and the frame slots that got no picture. Beside it, ffmpeg grabbing the
// same screen with x11grab into lossless libx264rgb and into FFV1. The same for the live
// recorder's H.264 at 30 fps beside ffmpeg's libx264. The screen changes in two ways: a
// 256-pixel panel moving over a static desktop, and the whole screen (a desktop picture that
// slides sideways). The arguments are the recording's length in seconds and the change.
//
// Both sides count dropped slots alike, from the frame times of the file: the frame periods
// that passed without a picture, from the second frame to the end. The first frame stands
// alone on both sides (ffmpeg grabs one to learn the stream and then opens its encoder; the
// recorder stamps its first picture 0 whatever the time it took to set up), so the time up to
// the second frame is the set-up, reported apart as start_ms.
//
// The stall rows (BM_RecordScreenMp4Stalls beside BM_FfmpegX11grabH264Stalls) record the
// screen recorder's own H.264 track for a minute, quiet and under busy loops, and count the
// slots that got no new picture and where in the second their stalls begin;
// BM_RecordScreenMp4SlowDisk does the same on a slow disk (its fragments' writes held as long
// as such a disk takes).
//
// The CPU rows (BM_RecordScreenMp4Cpu beside BM_FfmpegX11grabH264Cpu) record twenty seconds at
// the program's defaults, quiet, and report the CPU seconds of each side's process.
//
// The mixed-load rows (BM_RecordScreenMp4MixedLoad beside BM_FfmpegX11grabH264MixedLoad) record
// the moving panel at the program's defaults on a machine loaded from every side: busy loops on
// every core, a disk writer, and a second X client drawing on the same screen (over and over the
// same pixels, so that the server works and reports changes while the picture stays the same).
// They count the new pictures each file keeps, not its frames, and how long before the end its
// last new picture came.
//
// The comparison rows (BM_ScreenRecordingBesideFfmpeg) record a screen that shows a counter with
// the recorder and with ffmpeg beside the same load, no process at real time, and compare the
// longest stretch without a new picture, the first picture's hold and the CPU per new picture.
// The recorder is switched on after the program's default countdown, as a take starts.
//
// The priority rows (BM_ScreenWorkerBesideBusySession) time the screen worker itself, at the live
// recorder's 30 pictures a second, while four busy loops per core of the benchmark's cores run in
// sessions of their own, two busy threads per core stand in the process for the program's
// encoders at work, and the screen changes every 5 ms (its painter and the X server at the normal
// priority, as a user's desktop without real-time rights): when the switch-on's picture reached
// the recorder, the longest stretch without a new picture handed over, and the pictures handed
// over a second.
// With 1 the worker's thread is raised as the system grants; with 0 the row first takes from its
// own thread the privilege to change priorities, which the recorder's threads inherit, as a user
// without real-time rights has none: the priority the program had before it asked for one.
#include "bench/support/DesktopContent.h"
#include "bench/support/LoadThread.h"
#include "capture/UMFScreenRecorder.h"
#include "capture/URVideoRecorder.h"
#include "media/UMFencoder.h"
#include "media/UVideoReaderTVC.h"
#include "platform/media/SinkWriter.h"
#include "platform/system/ThreadPriority.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/XPainter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Fps = 60;

// CPU seconds of a process from /proc (user + system).
double ProcessCpu(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Begin times in ms of the video frames of a file, in order, as ffprobe reads its packets.
std::vector<int> FrameTimesMs(const QString& file) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=pts_time", "-of", "csv=p=0", file});
    probe.waitForFinished(60000);
    std::vector<int> times;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(int(std::lround(line.trimmed().toDouble() * 1000)));
    std::sort(times.begin(), times.end());
    return times;
}

// Frame periods left without a picture between the frames from the second one on and up to
// endMs: a gap of n periods (to the nearest, as files keep whole milliseconds) misses n - 1.
int MissedPeriods(const std::vector<int>& timesMs, int endMs, int fps) {
    int missed = 0;
    for (std::size_t i = 1; i < timesMs.size(); ++i) {
        const int next = i + 1 < timesMs.size() ? timesMs[i + 1] : endMs;
        missed += std::max(0, int(std::lround(double(next - timesMs[i]) * fps / 1000)) - 1);
    }
    return missed;
}

// Frames, set-up time, empty slots after it and CPU per frame (with the X server's) of one
// recording's file, whose frames begin at timesMs and which ends at endMs.
void ReportRecording(benchmark::State& state, const std::vector<int>& timesMs, int endMs, int fps,
                     double cpu, double xcpu) {
    const int frames = int(timesMs.size());
    const int start = frames > 1 ? timesMs[1] : endMs;
    // The screen changes every frame period: a file of less than a picture a second recorded
    // next to nothing.
    if (frames < std::max(1, endMs / 1000))
        state.SkipWithError("the file holds less than a picture a second");
    state.counters["frames"] = frames;
    state.counters["start_ms"] = start;
    state.counters["dropped_slots"] = MissedPeriods(timesMs, endMs, fps);
    state.counters["cpu_ms_per_frame"] = 1000 * (cpu + xcpu) / std::max(1, frames);
    state.counters["xserver_cpu_ms_per_frame"] = 1000 * xcpu / std::max(1, frames);
}

double SelfCpu(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The times the threads of `who` left the processor, waiting or taken from it: each is a
// wake-up or a hand-over to another thread.
double SelfSwitches(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_nvcsw + usage.ru_nivcsw);
}

// The same of one thread of a process (`task` of `pid`; the threads of the process when
// `task` is 0), from /proc.
double TaskSwitches(pid_t pid, pid_t task = 0) {
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    double switches = 0;
    const auto add = [&switches](const std::string& status) {
        std::ifstream in(status);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                switches += std::stod(line.substr(line.find(':') + 1));
    };
    if (task != 0) {
        add(base + "/" + std::to_string(task) + "/status");
        return switches;
    }
    for (const auto& entry : std::filesystem::directory_iterator(base))
        add(entry.path().string() + "/status");
    return switches;
}

// How the screen changes from one frame period to the next.
enum class Change {
    // A 256-pixel panel moves over a flat desktop: a small changed area.
    Panel,
    // A desktop with a scrolling document and a dragged window that also slides sideways by a
    // few pixels each period, as a full-screen video or a panning view changes every pixel.
    WholeScreen,
};

// The desktop the whole-screen change shows, made once on the benchmark's thread.
const DesktopContent& Desktop() {
    static const DesktopContent desktop(1920, 1080);
    return desktop;
}

// Picture `f` of the whole-screen change into `out`: the desktop's frame f slid sideways.
void SlidDesktop(int f, std::vector<uint8_t>& picture, std::vector<uint8_t>& out) {
    const DesktopContent& desktop = Desktop();
    desktop.frame(f, picture.data());
    const size_t pitch = size_t(desktop.width()) * 4;
    const size_t shift = size_t((f * 7) % desktop.width()) * 4;
    for (int y = 0; y < desktop.height(); ++y) {
        const uint8_t* row = picture.data() + pitch * size_t(y);
        uint8_t* target = out.data() + pitch * size_t(y);
        std::memcpy(target, row + shift, pitch - shift);
        std::memcpy(target + pitch - shift, row, shift);
    }
}

// Every change of the screen shows its number as CounterBits blocks along the screen's top-left
// corner, white for a one and black for a zero, lowest bit first: each picture of a recording
// tells which change it shows.
constexpr int CounterBits = 16;

std::vector<uint32_t> CounterBlocks(int f) {
    std::vector<uint32_t> blocks(CounterBits);
    for (int bit = 0; bit < CounterBits; ++bit)
        blocks[std::size_t(bit)] = (f >> bit & 1) != 0 ? 0xFFFFFFu : 0;
    return blocks;
}

// The counter of change `f` drawn into a picture of `width` BGRA pixels a row.
void StampCounter(int f, uint8_t* bgra, int width) {
    const std::vector<uint32_t> blocks = CounterBlocks(f);
    for (int y = 0; y < XPainter::Block; ++y)
        for (int x = 0; x < CounterBits * XPainter::Block; ++x)
            std::memcpy(bgra + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4,
                        &blocks[std::size_t(x / XPainter::Block)], 4);
}

// Changes the screen every frame period until stopped. The changes keep to a grid of periods,
// so the time spent painting does not stretch the period and leave frame slots without a
// change.
class ScreenChanger {
public:
    ScreenChanger(const QByteArray& display, Change change)
        : Thread([this, display, change, &desktop = Desktop()] {
              Task = pid_t(gettid());
              XPainter painter(display);
              painter.PaintBlocks(0, 0, 120, std::vector<uint32_t>(120 * 68, 0x3A6EA5));
              std::vector<uint8_t> picture(size_t(desktop.width()) * desktop.height() * 4);
              std::vector<uint8_t> slid(picture.size());
              const auto start = std::chrono::steady_clock::now();
              for (int f = 0; !Stop; ++f) {
                  if (change == Change::Panel) {
                      painter.PaintBlocks((f * 12) % 1600, 300 + (f * 5) % 500, 16,
                                          std::vector<uint32_t>(256, 0x101010u * uint32_t(f % 15)));
                      painter.PaintBlocks(0, 0, CounterBits, CounterBlocks(f));
                  } else {
                      SlidDesktop(f, picture, slid);
                      StampCounter(f, slid.data(), desktop.width());
                      painter.PaintPicture(0, 0, desktop.width(), desktop.height(), slid.data());
                  }
                  ++Painted;
                  std::this_thread::sleep_until(
                      start + std::chrono::microseconds(int64_t(f + 1) * 1000000 / Fps));
              }
              EndCpu = SelfCpu(RUSAGE_THREAD);
          }) {}
    ~ScreenChanger() { Finish(); }
    // Returns once the screen has begun to change (its painter connected and painted the
    // desktop), so that a recording started then sees changes from its first moment.
    void WaitUntilChanging() const {
        for (int i = 0; i < 2000 && Painted < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The CPU seconds the changing thread has used so far, while it changes the screen.
    double Cpu() {
        clockid_t clock{};
        timespec used{};
        if (pthread_getcpuclockid(Thread.native_handle(), &clock) != 0 ||
            clock_gettime(clock, &used) != 0)
            return 0;
        return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
    }
    // The times the changing thread has left the processor so far, while it changes the screen.
    double Switches() const { return TaskSwitches(getpid(), Task); }
    // Stops the changes; the CPU seconds the changing thread used.
    double Finish() {
        Stop = true;
        if (Thread.joinable())
            Thread.join();
        return EndCpu;
    }

private:
    std::atomic<bool> Stop{false};
    std::atomic<int> Painted{0};
    std::atomic<pid_t> Task{0};
    double EndCpu = 0;
    std::thread Thread;
};

// The change argument `at` of a row.
Change ChangeOf(const benchmark::State& state, int at = 1) {
    return state.range(at) != 0 ? Change::WholeScreen : Change::Panel;
}

// Starts the recorder, records for `seconds` and stops it as the program does; with
// `countdownMs`, the recording is switched on that long after the start, as the program's
// countdown does (the worker readies its pictures' memory meanwhile).
void RecordFor(TMFScreenRecorder& recorder, int seconds, int countdownMs = 0) {
    recorder.StartRecord();
    std::this_thread::sleep_for(std::chrono::milliseconds(countdownMs));
    recorder.SetStartTime(CaptureClockMs());
    recorder.SetRecording(true);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    recorder.SetRecording(false);
    recorder.SetPauseTime(CaptureClockMs());
    recorder.Terminate();
    recorder.StopRecord();
}

void BM_RecordScreenTvf(benchmark::State& state) {
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        OwnXServer server({}, "1920x1080x24");
        QTemporaryDir dir;
        const QString base = dir.filePath("screen");
        ScreenChanger changer(server.Display, ChangeOf(state));
        TMFScreenRecorder recorder;
        recorder.Display = server.Display;
        recorder.Breadcrumb = [](const QString&) {};
        recorder.SetParams(QRect(0, 0, 1920, 1080), base, ScreenModeTVF, false,
                           CaptureMethodChanges, Fps, 80, 0, nullptr);
        const double cpu0 = SelfCpu(), x0 = ProcessCpu(server.Pid());
        RecordFor(recorder, seconds);
        // The painting thread runs in this process; its share is not the recorder's.
        const double painting = changer.Finish();
        const double cpu = SelfCpu() - cpu0 - painting, xcpu = ProcessCpu(server.Pid()) - x0;
        TVideoReaderTVC reader;
        reader.OpenFile(base + ".tvf");
        std::vector<int> times;
        for (int i = 1; i <= reader.NrFrames(); ++i)
            times.push_back(reader.GetBeginTime(i));
        ReportRecording(state, times, reader.DurationMs(), Fps, cpu, xcpu);
    }
}

// ffmpeg grabbing the moving screen with x11grab at `fps` into `codec` arguments, for
// `seconds`: its CPU per frame together with the X server's, and the slots without a frame.
void RunFfmpegX11grab(benchmark::State& state, int seconds, int fps, const QStringList& codec) {
    OwnXServer server({}, "1920x1080x24");
    QTemporaryDir dir;
    ScreenChanger changer(server.Display, ChangeOf(state));
    const double x0 = ProcessCpu(server.Pid()), children0 = SelfCpu(RUSAGE_CHILDREN);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 QStringList{"-hide_banner", "-nostats", "-y", "-f", "x11grab", "-framerate",
                             QString::number(fps), "-video_size", "1920x1080", "-i",
                             QString::fromLatin1(server.Display), "-t", QString::number(seconds)} +
                     codec + QStringList{dir.filePath("peer.mkv")});
    ffmpeg.waitForFinished(seconds * 1000 + 60000);
    const double xcpu = ProcessCpu(server.Pid()) - x0;
    const double cpu = SelfCpu(RUSAGE_CHILDREN) - children0;
    const std::vector<int> times = FrameTimesMs(dir.filePath("peer.mkv"));
    ReportRecording(state, times, (times.empty() ? 0 : times.front()) + seconds * 1000, fps, cpu,
                    xcpu);
}

void BM_FfmpegX11grab(benchmark::State& state) {
    for (auto _ : state)
        RunFfmpegX11grab(state, int(state.range(0)), Fps,
                         {"-c:v", "libx264rgb", "-qp", "0", "-preset", "ultrafast"});
}

// ffmpeg's own lossless codec for screens, FFV1 (version 3, sliced so that every core encodes),
// beside the screen-video file.
void BM_FfmpegX11grabFfv1(benchmark::State& state) {
    const QString threads = QString::number(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state)
        RunFfmpegX11grab(state, int(state.range(0)), Fps,
                         {"-c:v", "ffv1", "-level", "3", "-slices", "16", "-threads", threads});
}

// The live recorder writing H.264 at 30 fps from the whole screen (mode 255, with the cursor
// worker), beside ffmpeg's libx264 at the same bit rate.
constexpr int LiveFps = 30;

void BM_RecordScreenLiveH264(benchmark::State& state) {
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        OwnXServer server({}, "1920x1080x24");
        QTemporaryDir dir;
        ScreenChanger changer(server.Display, ChangeOf(state));
        TRVideoRecorderOptions o;
        o.RecordScreen = true;
        o.ScreenWidth = 1920, o.ScreenHeight = 1080;
        o.OutputFileName = dir.filePath("live");
        o.OutputFramePS = LiveFps;
        TRVideoRecorder recorder;
        recorder.Breadcrumb = [](const QString&) {};
        recorder.SetParams(o);
        const double cpu0 = SelfCpu(), x0 = ProcessCpu(server.Pid());
        recorder.Start();
        TMFScreenRecorder screen;
        screen.Display = server.Display;
        screen.Breadcrumb = [](const QString&) {};
        screen.SetParams(QRect(0, 0, 1920, 1080), o.OutputFileName, ScreenModeLive, false,
                         CaptureMethodChanges, LiveFps, 80, 0, recorder.VideoRecorderThread());
        screen.StartRecord();
        recorder.SetCursorRecorderThread(screen.CursorRecorderThread());
        const int64_t start = CaptureClockMs();
        screen.SetStartTime(start);
        recorder.SetStartTime(start);
        screen.SetRecording(true);
        recorder.SetRecording(true);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        recorder.SetCursorRecorderThread(nullptr);
        screen.Terminate();
        screen.StopRecord();
        recorder.Stop();
        const double painting = changer.Finish();
        const double cpu = SelfCpu() - cpu0 - painting, xcpu = ProcessCpu(server.Pid()) - x0;
        ReportRecording(state, FrameTimesMs(recorder.FileName()), seconds * 1000, LiveFps, cpu,
                        xcpu);
    }
}

void BM_FfmpegX11grabH264(benchmark::State& state) {
    const QString rate = QString::number(BitRateForHeight(1080));
    for (auto _ : state)
        RunFfmpegX11grab(state, int(state.range(0)), LiveFps,
                         {"-c:v", "libx264", "-preset", "ultrafast", "-b:v", rate});
}

// The screen recorder's own H.264 track (mode 1, the project's "screen.mp4") beside ffmpeg's
// x11grab and libx264 at the same rate, preset and bit rate, on a screen whose panel moves
// every 60th of a second, quiet and with busy loops on every core but two. Both files are
// judged alike, slot by slot of the frame rate: a slot without a new picture either has no
// picture at all (its time is missing from the track) or repeats the one before (its decoded
// pixels are those of the slot before). A stalled stretch is a run of such slots; a stall
// locked to the track's one-second fragment cut starts at the same phase of the second every
// time, so the runs are sorted into tenths of a second by where they start, and the fullest
// tenth is reported beside the count (an even spread puts a tenth of them in each).
constexpr int TrackFps = 30;
// The bit rate the recorder's H.264 takes at a quality above 0.
constexpr int RecorderBitRate = 10'000'000;

// A disk writer: a file of 256 MB written over and over in blocks of a megabyte, as a copy or a
// build beside the recording keeps the disk and its write-back busy.
void WriteDisk(const std::string& path, const std::atomic<bool>& stop) {
    std::vector<char> block(std::size_t(1) << 20, 'x');
    while (!stop) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 256 && !stop; ++i)
            out.write(block.data(), std::streamsize(block.size()));
    }
}

// A second X client that draws a thousand times a second on the screen's bottom-right corner,
// always the same colour: the X server works and reports damage for every drawing, while the
// picture there never changes.
void DrawTheSame(const QByteArray& display, const std::atomic<bool>& stop) {
    XPainter painter(display);
    const std::vector<uint32_t> same(16, 0x204060);
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; !stop; ++n) {
        painter.PaintBlocks(1920 - 4 * XPainter::Block, 1080 - 4 * XPainter::Block, 4, same);
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(n) * 1000));
    }
}

// Busy loops in a session of their own: `perCore` processes on each core this process may use,
// ended (and waited for) with the object.
unsigned CoresOfThisProcess() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    return unsigned(CPU_COUNT(&cores));
}

class BusySession {
public:
    explicit BusySession(int perCore) {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        sched_getaffinity(0, sizeof cores, &cores);
        for (int i = 0; i < perCore * CPU_COUNT(&cores); ++i) {
            const pid_t child = fork();
            if (child == 0) {
                // Only calls that are safe in the child of a process with threads.
                setsid();
                sched_setaffinity(0, sizeof cores, &cores);
                volatile unsigned spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (child > 0)
                Children.push_back(child);
        }
    }
    ~BusySession() {
        for (const pid_t child : Children)
            kill(child, SIGKILL);
        for (const pid_t child : Children)
            waitpid(child, nullptr, 0);
    }
    BusySession(const BusySession&) = delete;
    BusySession& operator=(const BusySession&) = delete;

private:
    std::vector<pid_t> Children;
};

// What runs beside a recording.
struct Beside {
    unsigned busyLoops = 0;      // busy threads in this process
    bool mixed = false;          // a disk writer and a second X client drawing on the screen
    int sessionLoopsPerCore = 0; // busy processes in a session of their own, per core of ours
};

// The load beside a recording, started on `display` and writing into `folder` as `beside` asks.
class Load {
public:
    Load(const Beside& beside, const QByteArray& display, const QString& folder)
        : Busy(beside.busyLoops), Session(beside.sessionLoopsPerCore) {
        if (!beside.mixed)
            return;
        Disk = std::make_unique<LoadThread>(
            [path = (folder + "/load.bin").toStdString()](const std::atomic<bool>& stop) {
                WriteDisk(path, stop);
            });
        Client = std::make_unique<LoadThread>(
            [display](const std::atomic<bool>& stop) { DrawTheSame(display, stop); });
    }

private:
    BusyLoops Busy;
    BusySession Session;
    std::unique_ptr<LoadThread> Disk, Client;
};

// Busy loops on every core but two when the row asks for them.
unsigned BusyLoopCount(const benchmark::State& state) {
    return state.range(1) != 0 ? std::max(1u, std::thread::hardware_concurrency() - 2) : 0;
}

// The pictures of a file's video track decoded small and grey, one vector per frame in order.
std::vector<std::vector<uint8_t>> SmallGreyFrames(const QString& file) {
    constexpr int Width = 240, Height = 135;
    QProcess decode;
    decode.start("ffmpeg", {"-v", "error", "-i", file, "-map", "0:v:0", "-vsync", "passthrough",
                            "-vf", QStringLiteral("scale=%1:%2,format=gray").arg(Width).arg(Height),
                            "-f", "rawvideo", "-"});
    QByteArray bytes;
    while (decode.waitForReadyRead(60000) || decode.state() == QProcess::Running)
        bytes += decode.readAllStandardOutput();
    decode.waitForFinished(60000);
    bytes += decode.readAllStandardOutput();
    std::vector<std::vector<uint8_t>> frames;
    for (qsizetype at = 0; at + Width * Height <= bytes.size(); at += Width * Height)
        frames.emplace_back(bytes.begin() + at, bytes.begin() + at + Width * Height);
    return frames;
}

// A decoded picture is new when a patch of it differs from the one before by more than the
// encoder's noise: the moving panel (32 × 32 pixels here) changes its colour by 16 levels or
// more from one change to the next, while a picture encoded again differs by a few levels in
// a few places.
bool SamePicture(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int changed = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        changed += std::abs(int(a[i]) - int(b[i])) > 8 ? 1 : 0;
    return changed <= 64;
}

// Slots without a new picture in a file whose track lasts until endMs, its stalled runs and
// where in the second they start, and when the second new picture came.
void ReportStalls(benchmark::State& state, const QString& file, int endMs, int fps) {
    const std::vector<int> times = FrameTimesMs(file);
    const std::vector<std::vector<uint8_t>> frames = SmallGreyFrames(file);
    if (times.empty() || frames.size() != times.size()) {
        state.SkipWithError("the track could not be read");
        return;
    }
    const double period = 1000.0 / fps;
    int gaps = 0, repeats = 0, runs = 0, longest = 0, run = 0, secondPicture = -1, lastNew = 0;
    std::array<int, 10> phases{};
    const auto stale = [&](double at) {
        if (run++ == 0) {
            ++runs;
            ++phases[std::size_t(int(std::lround(at)) % 1000 / 100)];
        }
        longest = std::max(longest, run);
    };
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (i > 0 && SamePicture(frames[i], frames[i - 1])) {
            ++repeats;
            stale(times[i]);
        } else {
            run = 0;
            lastNew = times[i];
            if (i > 0 && secondPicture < 0)
                secondPicture = times[i] - times.front();
        }
        const int next = i + 1 < times.size() ? times[i + 1] : endMs;
        const int missing = std::max(0, int(std::lround((next - times[i]) / period)) - 1);
        for (int m = 1; m <= missing; ++m, ++gaps)
            stale(times[i] + m * period);
    }
    const int slots = int(std::lround((endMs - times.front()) / period));
    state.counters["slots"] = slots;
    state.counters["new_pictures"] = double(times.size()) - repeats;
    state.counters["slots_without_new_picture"] = gaps + repeats;
    state.counters["slots_without_picture"] = gaps;
    state.counters["repeated_pictures"] = repeats;
    state.counters["stalls"] = runs;
    state.counters["longest_stall_slots"] = longest;
    state.counters["stalls_in_fullest_tenth"] = *std::max_element(phases.begin(), phases.end());
    state.counters["second_picture_ms"] = secondPicture;
    state.counters["last_new_picture_before_end_ms"] = endMs - lastNew;
}

// What one recording of a track cost: the CPU seconds and the times its threads left the
// processor, of the recording's process (ours without the thread that paints the screen, which
// runs in it) and of the X server, and the pictures the recorder left out because its encoder
// was behind.
struct Spent {
    double cpu = 0, xcpu = 0;
    double switches = 0, xswitches = 0;
    int64_t leftOut = 0;
};

// What one recording of a track left: its file and its cost.
using TrackSink = std::function<void(const QString& file, const Spent& spent)>;

// The screen recorder's own track of the whole screen at the program's defaults (30 fps, quality
// 80, grabs driven by the changes) for `seconds`, beside the load `beside`.
void RecordScreenMp4(int seconds, Change change, const Beside& beside, const TrackSink& done) {
    OwnXServer server({}, "1920x1080x24");
    QTemporaryDir dir;
    const QString base = dir.filePath("screen");
    ScreenChanger changer(server.Display, change);
    Load load(beside, server.Display, dir.path());
    changer.WaitUntilChanging();
    TMFScreenRecorder recorder;
    recorder.Display = server.Display;
    Spent spent;
    // The stop tells the pictures left out in a breadcrumb ending in "_dropped_<count>".
    recorder.Breadcrumb = [&spent](const QString& step) {
        if (const qsizetype at = step.lastIndexOf(QStringLiteral("_dropped_")); at >= 0)
            spent.leftOut = step.mid(at + 9).toLongLong();
    };
    recorder.SetParams(QRect(0, 0, 1920, 1080), base, ScreenModeMP4, false, CaptureMethodChanges,
                       TrackFps, 80, 0, nullptr);
    const double cpu0 = SelfCpu() - changer.Cpu(), x0 = ProcessCpu(server.Pid());
    const double switches0 = SelfSwitches() - changer.Switches();
    const double xswitches0 = TaskSwitches(server.Pid());
    // The program's default countdown of 3 seconds.
    RecordFor(recorder, seconds, 3000);
    spent.cpu = SelfCpu() - changer.Cpu() - cpu0;
    spent.xcpu = ProcessCpu(server.Pid()) - x0;
    spent.switches = SelfSwitches() - changer.Switches() - switches0;
    spent.xswitches = TaskSwitches(server.Pid()) - xswitches0;
    done(base + ".mp4", spent);
}

// ffmpeg grabbing the same screen with x11grab at the track's rate for `seconds` into an MP4
// file with the `output` options, beside the load `beside`.
void RecordFfmpegTrack(int seconds, Change change, const Beside& beside, const QStringList& output,
                       const TrackSink& done) {
    OwnXServer server({}, "1920x1080x24");
    QTemporaryDir dir;
    ScreenChanger changer(server.Display, change);
    Load load(beside, server.Display, dir.path());
    changer.WaitUntilChanging();
    const QString file = dir.filePath("peer.mp4");
    const double x0 = ProcessCpu(server.Pid()), children0 = SelfCpu(RUSAGE_CHILDREN);
    const double switches0 = SelfSwitches(RUSAGE_CHILDREN);
    const double xswitches0 = TaskSwitches(server.Pid());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 QStringList{"-hide_banner", "-nostats", "-y", "-f", "x11grab", "-framerate",
                             QString::number(TrackFps), "-video_size", "1920x1080", "-i",
                             QString::fromLatin1(server.Display), "-t", QString::number(seconds)} +
                     output + QStringList{file});
    // Beside a heavy load ffmpeg encodes what it grabbed long after the grab ended.
    ffmpeg.waitForFinished(seconds * 1000 + 600000);
    done(file, {.cpu = SelfCpu(RUSAGE_CHILDREN) - children0,
                .xcpu = ProcessCpu(server.Pid()) - x0,
                .switches = SelfSwitches(RUSAGE_CHILDREN) - switches0,
                .xswitches = TaskSwitches(server.Pid()) - xswitches0});
}

// ffmpeg's libx264 at the track's bit rate with the `encoder` options.
QStringList Libx264(const QStringList& encoder) {
    return QStringList{"-c:v", "libx264"} + encoder +
           QStringList{"-b:v", QString::number(RecorderBitRate)};
}

// The stall rows' recording of the screen recorder's own track, beside `busyLoops` busy loops.
void RecordScreenMp4Stalls(benchmark::State& state, unsigned busyLoops) {
    const int seconds = int(state.range(0));
    for (auto _ : state)
        RecordScreenMp4(seconds, Change::Panel, {.busyLoops = busyLoops},
                        [&](const QString& file, const Spent&) {
                            ReportStalls(state, file, seconds * 1000, TrackFps);
                        });
}

void BM_RecordScreenMp4Stalls(benchmark::State& state) {
    RecordScreenMp4Stalls(state, BusyLoopCount(state));
}

// A disk that writes `bytesPerSecond`: each write of a recording's fragments takes as long as it
// would on such a disk (a slow one, or one that dirty-page throttling holds back).
class SlowDisk {
public:
    explicit SlowDisk(int64_t bytesPerSecond) {
        platform::media::SinkWriter::setFragmentWriteCheck(
            [this, bytesPerSecond](int64_t, int64_t bytes) {
                Written += bytes;
                std::this_thread::sleep_for(
                    std::chrono::microseconds(bytes * 1'000'000 / bytesPerSecond));
                return 0;
            });
    }
    ~SlowDisk() { platform::media::SinkWriter::setFragmentWriteCheck({}); }
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    std::atomic<int64_t> Written{0}; // bytes of fragments
};

// The quiet stall row on a disk of range(1) kB a second.
void BM_RecordScreenMp4SlowDisk(benchmark::State& state) {
    SlowDisk disk(state.range(1) << 10);
    RecordScreenMp4Stalls(state, 0);
    state.counters["fragments_kb_per_second"] =
        double(disk.Written.load() >> 10) / double(state.range(0));
}

void BM_FfmpegX11grabH264Stalls(benchmark::State& state) {
    const int seconds = int(state.range(0));
    for (auto _ : state)
        RecordFfmpegTrack(seconds, Change::Panel, {.busyLoops = BusyLoopCount(state)},
                          Libx264({"-preset", "ultrafast", "-tune", "zerolatency"}),
                          [&](const QString& file, const Spent&) {
                              const std::vector<int> times = FrameTimesMs(file);
                              ReportStalls(state, file,
                                           (times.empty() ? 0 : times.front()) + seconds * 1000,
                                           TrackFps);
                          });
}

// The CPU counters of one recording.
TrackSink ReportCpu(benchmark::State& state) {
    return [&state](const QString& file, const Spent& spent) {
        state.counters["cpu_s"] = spent.cpu;
        state.counters["xserver_cpu_s"] = spent.xcpu;
        const std::size_t frames = FrameTimesMs(file).size();
        if (frames == 0)
            state.SkipWithError("the file holds no picture");
        state.counters["frames"] = double(frames);
    };
}

// The CPU rows: a recording at the program's defaults (the screen recorder's H.264 track of the
// whole 1920 × 1080 screen at 30 fps, quality 80, grabs driven by the screen's changes) beside
// ffmpeg's x11grab and libx264 with the track's encoder settings (preset, tune, profile, no B
// frames, 4:2:0 pictures, bit rate), on a quiet machine. Each reports the CPU seconds of the
// recording's process (ours without the thread that paints the screen, which runs in it) and of the
// X server.
void BM_RecordScreenMp4Cpu(benchmark::State& state) {
    for (auto _ : state)
        RecordScreenMp4(int(state.range(0)), ChangeOf(state), {}, ReportCpu(state));
}

// ffmpeg's libx264 with the track's encoder settings (preset, tune, profile, no B frames, 4:2:0
// pictures).
const QStringList TrackSettings{"-preset", "veryfast", "-tune", "zerolatency", "-profile:v",
                                "high",    "-bf",      "0",     "-pix_fmt",    "yuv420p"};

void BM_FfmpegX11grabH264Cpu(benchmark::State& state) {
    for (auto _ : state)
        RecordFfmpegTrack(int(state.range(0)), ChangeOf(state), {}, Libx264(TrackSettings),
                          ReportCpu(state));
}

// The counters of a mixed-load row: the new pictures and stalls of the file over `seconds` from
// its first frame and the X server's CPU seconds (ours runs the load's threads in its process,
// so its own CPU says nothing here).
TrackSink ReportMixedLoad(benchmark::State& state, int seconds) {
    return [&state, seconds](const QString& file, const Spent& spent) {
        const std::vector<int> times = FrameTimesMs(file);
        ReportStalls(state, file, (times.empty() ? 0 : times.front()) + seconds * 1000, TrackFps);
        state.counters["xserver_cpu_s"] = spent.xcpu;
    };
}

// Busy loops on every core beside the disk writer and the second X client.
unsigned MixedBusyLoops() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void BM_RecordScreenMp4MixedLoad(benchmark::State& state) {
    const int seconds = int(state.range(0));
    for (auto _ : state)
        RecordScreenMp4(seconds, Change::Panel, {.busyLoops = MixedBusyLoops(), .mixed = true},
                        ReportMixedLoad(state, seconds));
}

void BM_FfmpegX11grabH264MixedLoad(benchmark::State& state) {
    const int seconds = int(state.range(0));
    for (auto _ : state)
        RecordFfmpegTrack(seconds, Change::Panel, {.busyLoops = MixedBusyLoops(), .mixed = true},
                          Libx264(TrackSettings), ReportMixedLoad(state, seconds));
}

// The counter each picture of a file shows, in order; -1 for a picture whose counter blocks are
// not each black or white.
std::vector<int> CountersShown(const QString& file) {
    constexpr int Width = CounterBits * XPainter::Block, Height = XPainter::Block;
    QProcess decode;
    decode.start("ffmpeg",
                 {"-v", "error", "-i", file, "-map", "0:v:0", "-vsync", "passthrough", "-vf",
                  QStringLiteral("crop=%1:%2:0:0,format=gray").arg(Width).arg(Height), "-f",
                  "rawvideo", "-"});
    QByteArray bytes;
    while (decode.waitForReadyRead(60000) || decode.state() == QProcess::Running)
        bytes += decode.readAllStandardOutput();
    decode.waitForFinished(60000);
    bytes += decode.readAllStandardOutput();
    std::vector<int> counters;
    for (qsizetype at = 0; at + Width * Height <= bytes.size(); at += Width * Height) {
        int counter = 0;
        for (int bit = 0; bit < CounterBits && counter >= 0; ++bit) {
            // The middle of the block, away from the encoder's blur at its edges.
            const auto grey = uint8_t(
                bytes[at + Height / 2 * Width + bit * XPainter::Block + XPainter::Block / 2]);
            if (grey >= 192)
                counter |= 1 << bit;
            else if (grey > 64)
                counter = -1;
        }
        counters.push_back(counter);
    }
    return counters;
}

// What a recording of the counted screen shows over `seconds` from its first picture.
struct Shown {
    int frames = 0;
    int newPictures = 0;
    int longestMs = 0; // the longest stretch without a new picture, up to the end
    int secondMs = -1; // from the first picture to the second new one (or the end)
    std::string error; // empty when every picture shows a whole counter, never going back
};

Shown ReadShown(const QString& file, int seconds) {
    const std::vector<int> times = FrameTimesMs(file);
    const std::vector<int> counters = CountersShown(file);
    Shown shown;
    if (times.empty() || counters.size() != times.size()) {
        shown.error = "the track could not be read: " + std::to_string(times.size()) + " frames, " +
                      std::to_string(counters.size()) + " pictures";
        return shown;
    }
    shown.frames = int(times.size());
    int lastNew = times.front();
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (counters[i] < 0) {
            shown.error = "picture " + std::to_string(i) + " shows no whole counter";
            return shown;
        }
        if (i > 0 && counters[i] < counters[i - 1]) {
            shown.error =
                "picture " + std::to_string(i) + " shows an older screen than the one before";
            return shown;
        }
        if (i > 0 && counters[i] == counters[i - 1])
            continue;
        ++shown.newPictures;
        shown.longestMs = std::max(shown.longestMs, times[i] - lastNew);
        lastNew = times[i];
        if (shown.newPictures == 2)
            shown.secondMs = times[i] - times.front();
    }
    const int endMs = times.front() + seconds * 1000;
    shown.longestMs = std::max(shown.longestMs, endMs - lastNew);
    // A first picture never followed by another was held to the end.
    if (shown.secondMs < 0)
        shown.secondMs = endMs - times.front();
    return shown;
}

// Without CAP_SYS_NICE in the calling thread's effective set while it lives: the threads it
// starts meanwhile inherit the lack. Put back at the end.
class NoPriorityPrivilege {
public:
    NoPriorityPrivilege() {
        Header.version = _LINUX_CAPABILITY_VERSION_3;
        syscall(SYS_capget, &Header, Saved);
        __user_cap_data_struct lowered[2] = {Saved[0], Saved[1]};
        lowered[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
        syscall(SYS_capset, &Header, lowered);
    }
    ~NoPriorityPrivilege() { syscall(SYS_capset, &Header, Saved); }
    NoPriorityPrivilege(const NoPriorityPrivilege&) = delete;
    NoPriorityPrivilege& operator=(const NoPriorityPrivilege&) = delete;

private:
    __user_cap_header_struct Header{};
    __user_cap_data_struct Saved[2]{};
};

// The comparison rows: the same counted screen recorded beside the same load, no process at
// real time: the screen recorder's own track at the program's defaults, and ffmpeg's x11grab of
// the same area at the same frame rate into MP4 with `-fps_mode vfr`, with the track's encoder
// settings (the same encoder work, so that only the capture's cost differs) and with a user's
// default settings; with range(3) 1 also plain (a constant rate), both ways. Each side records
// with an X server, a painter and a load of its own, on the benchmark's cores, in the
// benchmark's session (the X server's and the painter's too: ours, ffmpeg, the X server and the
// painter share one scheduling group against the loops' sessions); the order of the sides turns
// round from one repetition to the next, so that neither side always follows the other. The
// recorder runs without the privilege to raise its threads, which ffmpeg never asks for: as a
// user without real-time rights runs it. Each side's longest stretch without a new picture, the
// time from its first picture to its second new one (the first stands alone on both sides), its
// CPU per new picture (of the recording's process, and with the X server's), the times per new
// picture its threads and the X server's left the processor (wake-ups and hand-overs), and ours
// over each of ffmpeg's. The arguments are the seconds, the busy processes per core of the
// benchmark's cores (in a session of their own, as another user's work), the change (0 the
// panel, 1 the whole screen) and whether the plain sides run too.
void BM_ScreenRecordingBesideFfmpeg(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const Beside beside{.sessionLoopsPerCore = int(state.range(1))};
    const Change change = ChangeOf(state, 2);
    struct Side {
        std::string name;
        std::function<void(const TrackSink&)> record;
    };
    const auto ffmpeg = [&](const QStringList& output) {
        return [&, output](const TrackSink& done) {
            RecordFfmpegTrack(seconds, change, beside, output, done);
        };
    };
    std::vector<Side> sides{
        {"ours", [&](const TrackSink& done) { RecordScreenMp4(seconds, change, beside, done); }},
        {"ffmpeg_vfr_our_encoder",
         ffmpeg(QStringList{"-fps_mode", "vfr"} + Libx264(TrackSettings))},
        {"ffmpeg_vfr", ffmpeg({"-fps_mode", "vfr"})}};
    if (state.range(3) != 0) {
        sides.push_back({"ffmpeg_our_encoder", ffmpeg(Libx264(TrackSettings))});
        sides.push_back({"ffmpeg", ffmpeg({})});
    }
    const NoPriorityPrivilege refused;
    static int repetition = 0;
    const bool reversed = repetition++ % 2 == 1;
    for (auto _ : state) {
        // Longest, second, CPU per new picture, by side.
        std::vector<std::optional<std::array<double, 3>>> measured(sides.size());
        for (std::size_t n = 0; n < sides.size(); ++n) {
            const std::size_t at = reversed ? sides.size() - 1 - n : n;
            const Side& side = sides[at];
            side.record([&](const QString& file, const Spent& spent) {
                const Shown shown = ReadShown(file, seconds);
                if (!shown.error.empty()) {
                    state.SkipWithError((side.name + ": " + shown.error).c_str());
                    return;
                }
                const double news = shown.newPictures;
                const double perNew = 1000 * spent.cpu / news;
                state.counters[side.name + "_frames"] = shown.frames;
                state.counters[side.name + "_new_pictures"] = news;
                state.counters[side.name + "_longest_without_new_picture_ms"] = shown.longestMs;
                state.counters[side.name + "_second_picture_ms"] = shown.secondMs;
                state.counters[side.name + "_cpu_ms_per_new_picture"] = perNew;
                state.counters[side.name + "_with_xserver_cpu_ms_per_new_picture"] =
                    1000 * (spent.cpu + spent.xcpu) / news;
                state.counters[side.name + "_switches_per_new_picture"] = spent.switches / news;
                state.counters[side.name + "_xserver_switches_per_new_picture"] =
                    spent.xswitches / news;
                state.counters[side.name + "_left_out"] = double(spent.leftOut);
                measured[at] = {double(shown.longestMs), double(shown.secondMs), perNew};
            });
        }
        if (!std::all_of(measured.begin(), measured.end(), [](const auto& m) { return m; }))
            continue;
        for (std::size_t peer = 1; peer < sides.size(); ++peer) {
            const std::string vs = "_vs_" + sides[peer].name;
            state.counters["longest_without_new_picture" + vs] =
                (*measured[0])[0] / (*measured[peer])[0];
            state.counters["second_picture" + vs] = (*measured[0])[1] / (*measured[peer])[1];
            state.counters["cpu_per_new_picture" + vs] = (*measured[0])[2] / (*measured[peer])[2];
        }
    }
}

// The live recorder's mailbox that notes when each picture arrives, on the shared clock.
class TimedMailbox : public TRBufferMailbox {
public:
    void SetScreenData(const uint8_t*, int, int, int) override {
        const std::lock_guard lock(Lock);
        Times.push_back(CaptureClockMs());
    }
    void SetScreenPicture(std::shared_ptr<const uint8_t>, int, int, int) override {
        SetScreenData(nullptr, 0, 0, 0);
    }
    std::vector<int64_t> Taken() {
        const std::lock_guard lock(Lock);
        return Times;
    }

private:
    std::mutex Lock;
    std::vector<int64_t> Times;
};

// What the thread priority the recorder's threads would get now is.
platform::system::RaisedPriority PriorityGranted() {
    platform::system::RaisedPriority raised{};
    std::thread([&] { raised = platform::system::raiseToMultimediaPriority(); }).join();
    return raised;
}

void BM_ScreenWorkerBesideBusySession(benchmark::State& state) {
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        // The X server and the painter run at the normal priority, as a desktop's do for a user
        // without real-time rights: they meet the load as the worker does.
        OwnXServer server({}, "1920x1080x24");
        // The screen changes every 5 ms while the painter gets the processor.
        std::atomic<int> painted{0};
        const LoadThread painter([&](const std::atomic<bool>& stop) {
            XPainter paint(server.Display);
            for (uint32_t f = 0; !stop; ++f, ++painted) {
                paint.PaintBlocks(0, 0, 16, std::vector<uint32_t>(256, 0x010101u * (f % 200)));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        while (painted < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const BusySession busy(4);
        // The program's own work beside the worker, as its encoders busy on a loaded machine.
        const BusyLoops encoders(2 * std::max(1u, CoresOfThisProcess()));
        std::optional<NoPriorityPrivilege> refused;
        if (state.range(1) == 0)
            refused.emplace();
        state.counters["raised_as"] = double(PriorityGranted());
        TimedMailbox mailbox;
        TMFScreenRecorder recorder;
        recorder.Display = server.Display;
        recorder.Breadcrumb = [](const QString&) {};
        recorder.SetParams(QRect(0, 0, 640, 360), QString(), ScreenModeLive, false,
                           CaptureMethodChanges, 30, 80, 0, &mailbox);
        recorder.StartRecord();
        const int64_t on = CaptureClockMs();
        recorder.SetStartTime(on);
        recorder.SetRecording(true);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        recorder.SetRecording(false);
        const int64_t off = CaptureClockMs();
        recorder.SetPauseTime(off);
        recorder.Terminate();
        recorder.StopRecord();
        const std::vector<int64_t> times = mailbox.Taken();
        if (times.empty()) {
            state.SkipWithError("no picture was handed over");
            continue;
        }
        int64_t longest = times.front() - on;
        for (std::size_t i = 1; i < times.size(); ++i)
            longest = std::max(longest, times[i] - times[i - 1]);
        longest = std::max(longest, off - times.back());
        state.counters["first_picture_handed_over_ms"] = double(times.front() - on);
        state.counters["longest_without_new_picture_ms"] = double(longest);
        state.counters["pictures_per_second"] = double(times.size()) * 1000 / double(off - on);
    }
}

// Each kind of change has its rows side by side, ours first: the arguments are the seconds and
// 0 for the moving panel, 1 for the whole screen.
void RegisterRows() {
    // Ten seconds of each side, quiet and beside four busy processes per core, of the moving
    // panel and of the whole screen changing; the vfr sides alone, and with the plain ones.
    for (const int plain : {0, 1})
        for (const int change : {0, 1})
            for (const int loops : {0, 4})
                benchmark::RegisterBenchmark("BM_ScreenRecordingBesideFfmpeg",
                                             BM_ScreenRecordingBesideFfmpeg)
                    ->Args({10, loops, change, plain})
                    ->Iterations(1)
                    ->Unit(benchmark::kSecond)
                    ->UseRealTime();
    // Ten seconds of the screen worker beside a busy session, its priority refused (0) and
    // granted (1), twice.
    for (int round = 0; round < 2; ++round)
        for (const int raised : {0, 1})
            benchmark::RegisterBenchmark("BM_ScreenWorkerBesideBusySession",
                                         BM_ScreenWorkerBesideBusySession)
                ->Args({10, raised})
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
    // A minute of recording holds sixty fragment cuts: enough for a stall locked to them to
    // stand out of the spread. Quiet (0) and busy (1), ours first.
    const std::pair<const char*, void (*)(benchmark::State&)> stalls[] = {
        {"BM_RecordScreenMp4Stalls", BM_RecordScreenMp4Stalls},
        {"BM_FfmpegX11grabH264Stalls", BM_FfmpegX11grabH264Stalls}};
    for (const int busy : {0, 1})
        for (const auto& [name, run] : stalls)
            benchmark::RegisterBenchmark(name, run)
                ->Args({60, busy})
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
    // Twenty seconds of the moving panel (0) and of the whole screen changing (1), ours first.
    const std::pair<const char*, void (*)(benchmark::State&)> cpu[] = {
        {"BM_RecordScreenMp4Cpu", BM_RecordScreenMp4Cpu},
        {"BM_FfmpegX11grabH264Cpu", BM_FfmpegX11grabH264Cpu}};
    for (const int change : {0, 1})
        for (const auto& [name, run] : cpu)
            benchmark::RegisterBenchmark(name, run)
                ->Args({20, change})
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
    // Twenty seconds of the moving panel under the mixed load, ours and ffmpeg's in turn, twice.
    const std::pair<const char*, void (*)(benchmark::State&)> mixed[] = {
        {"BM_RecordScreenMp4MixedLoad", BM_RecordScreenMp4MixedLoad},
        {"BM_FfmpegX11grabH264MixedLoad", BM_FfmpegX11grabH264MixedLoad}};
    for (int round = 0; round < 2; ++round)
        for (const auto& [name, run] : mixed)
            benchmark::RegisterBenchmark(name, run)
                ->Args({20})
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
    // The same on a disk of 64 kB a second: each fragment of this screen (about 20 kB) takes
    // about a third of a second to write, as a megabyte of a busier screen's on a disk of 3 MB
    // a second.
    benchmark::RegisterBenchmark("BM_RecordScreenMp4SlowDisk", BM_RecordScreenMp4SlowDisk)
        ->Args({60, 64})
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    const std::pair<const char*, void (*)(benchmark::State&)> rows[] = {
        {"BM_RecordScreenTvf", BM_RecordScreenTvf},
        {"BM_FfmpegX11grab", BM_FfmpegX11grab},
        {"BM_FfmpegX11grabFfv1", BM_FfmpegX11grabFfv1},
        {"BM_RecordScreenLiveH264", BM_RecordScreenLiveH264},
        {"BM_FfmpegX11grabH264", BM_FfmpegX11grabH264}};
    for (const int change : {0, 1})
        for (const auto& [name, run] : rows)
            benchmark::RegisterBenchmark(name, run)
                ->Args({10, change})
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    RegisterRows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
