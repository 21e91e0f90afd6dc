// The program's resident memory over twenty takes in one session: each take records the whole
// 1920 × 1080 screen of an X server of its own into a project's tracks (the screen as an MP4
// track at 30 fps, the program's defaults) for two seconds through the recording run, as the
// tool bar drives it, while a panel moves on the screen; then the run stops and goes. The
// allocator keeps freed pictures as the program sets it up at start-up. Reported: the resident
// memory before the first take, after the first and after the last, and the peak.
#include "bench/support/LoadThread.h"
#include "bench/support/OffscreenMain.h"
#include "bench/support/ResidentMemory.h"
#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "recorder/URRecordingRun.h"
#include "tests/support/EventPump.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/XPainter.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Repaints a 256-pixel panel at another place every 16 ms until stopped.
void MovePanel(const QByteArray& display, const std::atomic<bool>& stop) {
    XPainter painter(display);
    for (int f = 0; !stop; ++f) {
        painter.PaintBlocks((f * 12) % 1600, 300 + (f * 5) % 500, 16,
                            std::vector<uint32_t>(256, 0x101010u * uint32_t(f % 15)));
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

// One take of `ms` into a folder of its own, stopped and dropped as the tool bar does; whether
// it recorded that long and left a screen track.
bool Take(TSettingsRecord& settings, int ms) {
    QTemporaryDir folder;
    TRRunSetup setup;
    setup.RecordingsFolder = folder.path();
    setup.DirTemp = folder.path() + "/";
    setup.Names = {"Recording", "Camera", "Voice", "Sound"};
    TRRecordingRun run(settings, setup);
    run.Breadcrumb = [](const QString&) {};
    run.Start(true, QRect(0, 0, 1920, 1080));
    Pump(ms);
    const bool longEnough = run.RecordedMs() >= ms;
    run.Pause();
    run.Stop();
    return longEnough && QFileInfo(folder.filePath("screen.mp4")).size() > 0;
}

void BM_TakesInOneSession(benchmark::State& state) {
    const int takes = int(state.range(0));
    for (auto _ : state) {
        OwnXServer server({}, "1920x1080x24");
        qputenv("DISPLAY", server.Display);
        TSettingsRecord settings{};
        SetDefaultSettings(settings);
        InstallCaptureEngines();
        LoadThread panel(
            [&server](const std::atomic<bool>& stop) { MovePanel(server.Display, stop); });
        const double before = ResetPeakMemory();
        double first = 0;
        int recorded = 0;
        for (int i = 0; i < takes; ++i) {
            recorded += Take(settings, 2000) ? 1 : 0;
            if (i == 0)
                first = StatusMB("VmRSS:");
        }
        state.counters["rss_mb_before"] = before;
        state.counters["rss_mb_after_first_take"] = first;
        state.counters["rss_mb_after_last_take"] = StatusMB("VmRSS:");
        state.counters["peak_rss_mb"] = StatusMB("VmHWM:");
        RemoveCaptureEngines();
        if (recorded != takes)
            state.SkipWithError("a take recorded no screen track of its length");
        state.counters["takes_recorded"] = recorded;
    }
}

BENCHMARK(BM_TakesInOneSession)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
