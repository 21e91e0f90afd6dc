// Docking the recorder tool bar beside the capture area: sides by room, the side remembered,
// the inside place, fixed sides and the way wholly onto a monitor (the tool bar is 446 x 100);
// and the tool bar itself following the frame until the user drags it away.

#include "recorder/URToolbarDocking.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"

#include <gtest/gtest.h>

namespace {

const QRect Monitor(0, 0, 1920, 1080);
const QRect Second(1920, 0, 1920, 1080);

TEST(ToolbarDockingTest, PlacementsByAlignmentAndState) {
    struct Case {
        const char* what;
        int alignment;
        TRDockState before;
        QPoint toolbar;
        QRect capture;
        QRect monitor;
        QPoint placed;
        TRDockState after;
        QRect areaMonitor = {}; // the monitor where room is measured, unless given
    };
    const Case cases[] = {
        // No side has room: inside, 35 px above the bottom, centred in the area.
        {"full screen, overlapping",
         taAuto,
         {},
         {100, 100},
         Monitor,
         Monitor,
         {737, 945},
         {true, DockInside}},
        // Centred in the area also on a monitor right of the first.
        {"second monitor, inside",
         taAuto,
         {},
         {2000, 100},
         Second,
         Second,
         {2657, 945},
         {true, DockInside}},
        {"auto, not touching, never docked",
         taAuto,
         {},
         {1400, 900},
         {100, 100, 800, 600},
         Monitor,
         {1400, 900},
         {false, taBottom}},
        {"auto, overlapping, room below",
         taAuto,
         {},
         {300, 300},
         {100, 100, 800, 600},
         Monitor,
         {100, 705},
         {true, taBottom}},
        // Once docked it follows the area to the side it used last, touching or not.
        {"auto, docked left before",
         taAuto,
         {true, taLeft},
         {1400, 900},
         {600, 100, 800, 600},
         Monitor,
         {149, 600},
         {true, taLeft}},
        {"auto, last side full, next in order",
         taAuto,
         {true, taLeft},
         {0, 0},
         {300, 100, 800, 600},
         Monitor,
         {300, 705},
         {true, taBottom}},
        {"top without room stays",
         taTop,
         {},
         {500, 300},
         {100, 50, 800, 600},
         Monitor,
         {500, 300},
         {false, taBottom}},
        {"top with room",
         taTop,
         {},
         {500, 300},
         {100, 300, 800, 600},
         Monitor,
         {100, 195},
         {true, taTop}},
        // Left and right stand on the area's bottom, kept above the monitor's bottom.
        {"left, kept on the monitor",
         taLeft,
         {},
         {0, 0},
         {600, 500, 800, 600},
         Monitor,
         {149, 980},
         {true, taLeft}},
        {"right", taRight, {}, {0, 0}, {100, 300, 800, 600}, Monitor, {905, 800}, {true, taRight}},
        {"none, off every monitor",
         taNone,
         {},
         {3000, 3000},
         {100, 100, 800, 600},
         Monitor,
         {1, 1},
         {false, taBottom}},
        // No control stays off the monitor it is most on.
        {"none, partly below its monitor",
         taNone,
         {},
         {1400, 1000},
         {100, 100, 800, 600},
         Monitor,
         {1400, 980},
         {false, taBottom}},
        {"none, more on the second monitor",
         taNone,
         {},
         {1700, 100},
         {100, 100, 800, 600},
         Monitor,
         {1920, 100},
         {false, taBottom}},
        {"auto, not touching, half below the monitor",
         taAuto,
         {},
         {1200, 1030},
         {100, 100, 800, 600},
         Monitor,
         {1200, 980},
         {false, taBottom}},
        // Docked beside the area, it moves along the area's edge onto the monitor.
        {"below a small area at the right edge",
         taAuto,
         {},
         {1750, 150},
         {1700, 100, 200, 200},
         Monitor,
         {1474, 305},
         {true, taBottom}},
        {"left of a short area at the top",
         taLeft,
         {},
         {0, 500},
         {600, 0, 800, 60},
         Monitor,
         {149, 0},
         {true, taLeft}},
        // Inside an area on a monitor narrower than the tool bar: on that monitor's left edge,
        // not on the monitor beside it.
        {"inside, narrow monitor",
         taAuto,
         {},
         {1950, 50},
         {1920, 0, 400, 300},
         QRect(1920, 0, 400, 300),
         {1920, 165},
         {true, DockInside}},
        // The settings' full-screen monitor is the first while the area is on the second (the
        // quick setup stores the first): room is measured on the first, the place stands where
        // it is wholly on a monitor and is moved onto the area's monitor where it hangs off.
        {"second monitor's area, room below",
         taAuto,
         {},
         {2600, 200},
         {2500, 100, 854, 480},
         Monitor,
         {2500, 585},
         {true, taBottom},
         Second},
        {"second monitor's area at its right edge",
         taAuto,
         {},
         {3500, 200},
         {3500, 100, 300, 300},
         Monitor,
         {3394, 405},
         {true, taBottom},
         Second},
        {"second monitor's area, room on the first",
         taAuto,
         {},
         {2000, 100},
         Second,
         Monitor,
         {1469, 980},
         {true, taLeft},
         Second},
        // Left of an area near the second monitor's left edge the place hangs across both
        // monitors; moved onto the area's monitor it would lie on the area: it goes onto the
        // monitor where the room was found, beside the area. The same on the right with the
        // monitors' parts swapped.
        {"second monitor's area near the first, recording start",
         taAuto,
         {true, taBottom},
         {2500, 500},
         {2000, 40, 1200, 1000},
         Monitor,
         {1474, 940},
         {true, taLeft},
         Second},
        {"second monitor's area near the first, fixed left side",
         taLeft,
         {},
         {0, 0},
         {2000, 40, 1200, 1000},
         Monitor,
         {1474, 940},
         {true, taLeft},
         Second},
        {"first monitor's area near the second, room on the second",
         taAuto,
         {true, taBottom},
         {800, 500},
         {700, 40, 1200, 1000},
         Second,
         {1920, 940},
         {true, taRight},
         Monitor},
        {"second monitor's area, fixed right side",
         taRight,
         {},
         {0, 0},
         {2500, 100, 854, 480},
         Second,
         {3359, 480},
         {true, taRight},
         Second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRDockState state = c.before;
        const QRect areaMonitor = c.areaMonitor.isNull() ? c.monitor : c.areaMonitor;
        const TRDockPlace place{QRect(c.toolbar, QSize(446, 100)),
                                c.capture,
                                c.monitor,
                                areaMonitor,
                                {Monitor, Second}};
        EXPECT_EQ(TryRePosition(place, c.alignment, state), QRect(c.placed, QSize(446, 100)));
        EXPECT_EQ(state.reposition, c.after.reposition);
        EXPECT_EQ(state.lastreposition, c.after.lastreposition);
    }
}

TEST(ToolbarDockingTest, RoomIsCountedWithAFivePixelGap) {
    // 105 px above the area: not enough for 100 px and the gap; 106 px is.
    const auto fits = [](int top) {
        return DockFitsOnSide(
            {QRect(0, 0, 446, 100), QRect(100, top, 400, 300), Monitor, Monitor, {}}, taTop);
    };
    EXPECT_FALSE(fits(105));
    EXPECT_TRUE(fits(106));
    EXPECT_FALSE(
        DockFitsOnSide({QRect(0, 0, 446, 100), Monitor, Monitor, Monitor, {}}, DockInside));
}

} // namespace

namespace {

class RecorderDockingTest : public ::testing::Test {
protected:
    RecorderDockingTest() {
        SetDefaultSettings(SettingsRecord);
        SettingsRecord.ToolbarAlignment = taAuto;
        SettingsRecord.FullScreen = 0;
    }
    ~RecorderDockingTest() override { SettingsRecord = saved; }

    TSettingsRecord saved = SettingsRecord;
    TRRecorder recorder;
};

TEST_F(RecorderDockingTest, DocksBelowTheAreaFollowsItAndStaysWhereTheUserDragsIt) {
    TrecordWindow* frame = recorder.Frame();
    frame->SetCaptureBoundsRect(QRect(100, 50, 400, 200));
    frame->ShowFrame(true);
    recorder.setGeometry(150, 100, 300, 60);
    recorder.show();
    recorder.TryRePosition(); // overlapping: below the area, 5 px under its bottom edge
    EXPECT_EQ(recorder.frameGeometry().topLeft(), QPoint(100, 255));
    EXPECT_TRUE(recorder.DockState().reposition);
    frame->SetCaptureBoundsRect(QRect(150, 80, 400, 200)); // the docked tool bar follows
    EXPECT_EQ(recorder.frameGeometry().topLeft(), QPoint(150, 285));
    recorder.move(10, 400); // the user's drag
    EXPECT_FALSE(recorder.DockState().reposition);
    frame->SetCaptureBoundsRect(QRect(100, 50, 400, 200));
    EXPECT_EQ(recorder.frameGeometry().topLeft(), QPoint(10, 400));
    frame->ShowFrame(false);
}

} // namespace
