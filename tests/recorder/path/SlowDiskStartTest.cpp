// A take started while every sync of the disk takes a second and a half: the start writes its
// breadcrumbs, and the recording must neither wait for them nor let its clock run ahead of its
// engines. The screen shows a clock (the shared counter's milliseconds as a row of black and
// white blocks), so each recorded picture tells the moment it shows, to be set against its time
// in the take.

#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "platform/system/Clock.h"
#include "recorder/URRecordingRun.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/EventPump.h"
#include "tests/support/RecordedPattern.h"
#include "tests/support/SlowSettingsDisk.h"
#include "tests/support/XPainter.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

const QRect ClockArea(0, 0, 640, 360);
constexpr int Bits = 24;
constexpr int FramePS = 30;
constexpr int64_t SlotMs = 1000 / FramePS + 1;

int64_t CounterMs() {
    return platform::system::performanceCounter() * 1000 /
           std::max<int64_t>(platform::system::performanceFrequency(), 1);
}

// Paints the counter's milliseconds since `base`, bit by bit from the left, every few ms.
class PaintedClock {
public:
    PaintedClock(const QByteArray& display, int64_t base)
        : thread([this, display, base] {
              XPainter painter(display);
              std::vector<uint32_t> blocks(Bits);
              while (!stop) {
                  const int64_t shown = CounterMs() - base;
                  for (int bit = 0; bit < Bits; ++bit)
                      blocks[size_t(bit)] = (shown >> (Bits - 1 - bit)) & 1 ? 0xFFFFFF : 0;
                  painter.PaintBlocks(ClockArea.left(), ClockArea.top(), Bits, blocks);
                  painted = true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(3));
              }
          }) {}
    ~PaintedClock() {
        stop = true;
        thread.join();
    }
    std::atomic<bool> painted{false};

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

// The milliseconds a recorded picture's clock shows.
int64_t ClockShown(const std::vector<uint8_t>& bgra, QSize size) {
    int64_t shown = 0;
    for (int bit = 0; bit < Bits; ++bit) {
        const int x = bit * XPainter::Block + XPainter::Block / 2, y = XPainter::Block / 2;
        const uint8_t* p = &bgra[(size_t(y) * size.width() + x) * 4];
        shown = shown << 1 | ((p[0] + p[1] + p[2]) / 3 > 128 ? 1 : 0);
    }
    return shown;
}

TEST(SlowDiskStart, TheTakeStartsWithItsEnginesAndNoPictureShowsALaterMoment) {
    const QByteArray display = qgetenv("DISPLAY");
    ASSERT_FALSE(display.isEmpty()) << "needs the X server of the test's own";
    const SlowSettingsDisk disk;
    InstallCaptureEngines();
    const auto restore = qScopeGuard([] { RemoveCaptureEngines(); });
    TSettingsRecord settings{};
    SetDefaultSettings(settings);
    settings.CaptureMode = 1;
    settings.CaptureRate = FramePS;
    QTemporaryDir folder;
    TRRunSetup setup;
    setup.DirTemp = folder.path() + "/";
    const int64_t base = CounterMs();
    PaintedClock clock(display, base);
    BusyLoops load(2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!clock.painted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(clock.painted) << "the clock was never painted";

    int64_t started = 0;
    {
        TRRecordingRun run(settings, setup); // its breadcrumbs are the settings' own
        const int64_t pressed = CounterMs();
        run.Start(true, ClockArea);
        started = run.StartTime() - base;
        EXPECT_LT(started - (pressed - base), SlowSettingsDisk::WriteTime.count())
            << "the start waited for a breadcrumb";
        Pump(1500);
        run.Pause();
        ASSERT_TRUE(run.Stop());
    }
    bool first = true;
    ForEachPicture(folder.filePath("screen.mp4"),
                   [&](int timeMs, const std::vector<uint8_t>& picture, QSize size) {
                       if (std::exchange(first, false)) {
                           EXPECT_LT(timeMs, SlotMs) << "the take's first picture";
                       }
                       const int64_t shown = ClockShown(picture, size) - started;
                       EXPECT_LE(shown, timeMs + SlotMs)
                           << "the picture at " << timeMs << " ms of the take shows its moment "
                           << shown;
                   });
}

} // namespace
